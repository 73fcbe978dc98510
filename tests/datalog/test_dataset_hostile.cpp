// Data sets that are not what they seem: series files of different lengths,
// names that give no prefix, pipes, devices and links out of the folder
// where series files belong, and a disk that fills while a poll is logged.
#include "base/save_file.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/test_files.h"
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/data_set_session.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace testfiles;

// Gives `count` CRLF lines with the same fields in each. The minute is n % 60, so from the 60th
// line on the stamps start over and do not identify a line.
QByteArray lines(int count, const char* fields)
{
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += QStringLiteral("03/15/2024 10:%1:00,%2\r\n").arg(n % 60, 2, 10, QLatin1Char('0')).arg(fields).toUtf8();
    return out;
}

// A new fixture is built for each test. The members are destroyed in reverse order, so the meter,
// which is given a pointer to the comm center, goes before it.
class DataSetHostile : public ::testing::Test {
protected:
    ScriptedHost ui;
    CCommCenter center;
    C2930MB m2930{&center};
    QString dir = testenv::freshDir("set");
    QString file(const QString& name) { return dir + QLatin1Char('/') + name; }

    // What the meter opens and reads, next to the count the command line uses.
    int open(DataSetKind kind = DataSetKind::Csv)
    {
        // The kind has to be set before the folder is opened, since the meter takes it from there,
        // while CountDataSet is handed kind and family. Each call thus also checks that both ways
        // of counting agree.
        m2930.setDataSetKind(int32_t(kind));
        const int records = m2930.OpenDataSet(dir);
        EXPECT_EQ(CountDataSet(dir, kind, Family::F2930).records, records);
        return records;
    }
};

}  // namespace

TEST_F(DataSetHostile, EveryRecordTheCountGivesIsReadAndNoOther)
{
    const QString p = "03152024";
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> files;
        int records;
    };
    // The first series file in name order sets the number of records. " E.csv" sorts before "
    // Q1.csv" and " S.csv", so the first set has 20 records and not 21 or 3000. "00 notes.csv"
    // sorts before the series files too, but its 50 lines do not count because its name is not a
    // series name.
    const Case cases[] = {
        {"a series file longer than the first",
         {{p + " E.csv", lines(20, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23")},
          {p + " Q1.csv", lines(21, "1.5,2.5")},
          {p + " S.csv", lines(3000, "9,9")}},
         20},
        {"names that give no prefix",
         {{"..Q1.csv", lines(5, "1,2")}, {"..S.csv", lines(5, "1,2")}},
         0},
        {"a stray file before the series files",
         {{"00 notes.csv", lines(50, "x")}, {p + " Q1.csv", lines(4, "1,2")}},
         4},
        {"a blank prefix is a prefix",
         {{" Q1.csv", lines(2, "1,2")}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the folder with its files, so no file of the case before can take part in the
        // count.
        QDir(dir).removeRecursively();
        for (const auto& [name, bytes] : c.files)
            writeAll(file(name), bytes);
        ASSERT_EQ(open(), c.records);
        for (int n = 1; n <= c.records; ++n) {
            // Of 20 records this reads 1, 2, 3, 19 and 20.
            if (n > 3 && n < c.records - 1)
                continue;   // the first and the last few are enough
            EXPECT_EQ(m2930.ReadDataSetRecord(n, 0), n) << n;
        }
        for (int n : {c.records + 1, c.records + 2, 2999, 3000, 3001}) {
            EXPECT_EQ(m2930.ReadDataSetRecord(n, 0), 0) << n;
            // A refused read also overwrites the live data, so the values of the good record read
            // just before cannot be mistaken for this one.
            EXPECT_EQ(m2930.liveData().SectionFlow[0], NoValue);
            EXPECT_EQ(m2930.liveData().TotalFlow, NoValue);
            EXPECT_EQ(m2930.liveData().SectionStatus[0], 0);
            EXPECT_EQ(m2930.recordTimeText(), "No Date");
        }
    }
}

TEST_F(DataSetHostile, PipesDevicesAndLinksOutOfTheFolderAreNotRead)
{
    const QString p = "03152024";
    const QString outside = testenv::freshDir("outside");
    writeAll(outside + "/elsewhere.csv", lines(3, "77,77"));
    // Opening a pipe for reading waits until somebody writes to it, and nobody does here. As the
    // first name it would also be the file that gives the count.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(p + " E.csv")).constData(), 0600), 0);   // first in name order
    writeAll(file(p + " Q1.csv"), lines(3, "1.5,2.5"));
    ASSERT_TRUE(QFile::link(outside + "/elsewhere.csv", file(p + " T1.csv")));
    ASSERT_TRUE(QFile::link("/etc/passwd", file(p + " V.csv")));
    // This device delivers zero bytes without end, so a search for the next line end in it would
    // never finish.
    ASSERT_TRUE(QFile::link("/dev/zero", file(p + " S.csv")));
    ASSERT_TRUE(QFile::link(file(p + " Q1.csv"), file(p + " L.csv")));   // a link inside is followed

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(open(), 3);   // counted by Q1: the pipe does not count
    EXPECT_EQ(m2930.ReadDataSetRecord(3, 0), 3);
    const LiveData& d = m2930.liveData();
    // Each value belongs to one of the files above: the flow to Q1, the volume to T1, the velocity
    // to V, the total to S and the level to L. L leads to Q1 inside the folder, so its first
    // column gives the same 1.5. The piped E leaves the status at 0.
    EXPECT_EQ(d.SectionFlow[0], 1.5f);
    EXPECT_EQ(d.SectionVolumeTotal[0], NoValue);   // not the 77 outside
    EXPECT_EQ(d.PathVelocity[0], NoValue);
    EXPECT_EQ(d.TotalFlow, NoValue);
    EXPECT_EQ(d.LevelValue[0], 1.5f);
    EXPECT_EQ(d.SectionStatus[0], 0);
    // Bounds the time spent on the devices. An open that blocked on the pipe would not reach this
    // line but hang the run.
    EXPECT_LT(clock.elapsed(), 5000);
    QString first, last;
    // With a folder as the last argument the link out of it is refused; without one the same link
    // is followed.
    EXPECT_FALSE(FirstAndLastTimeStamp(file(p + " T1.csv"), first, last, nullptr, dir));
    EXPECT_TRUE(FirstAndLastTimeStamp(file(p + " T1.csv"), first, last));

    // A binary log that leads to a device, and one that leads out.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::link("/dev/zero", file("a.bin")));
    // Three whole records, so a count of 3 instead of 0 below would mean that the link was
    // followed.
    writeAll(outside + "/log.bin", QByteArray(3 * BinRecordBytes, '\0'));
    ASSERT_TRUE(QFile::link(outside + "/log.bin", file("b.bin")));
    EXPECT_EQ(open(DataSetKind::Binary), 0);
    uint8_t bytes[BinRecordBytes];
    // Refused although no folder is named here and the device could deliver the bytes asked for.
    EXPECT_FALSE(ReadFileBytes(file("a.bin"), bytes, BinRecordBytes, 0));
    EXPECT_FALSE(m2930.OpenBinSeries(dir));
    // This name sorts after both links, so being chosen as the log shows that they were passed
    // over and did not end the search.
    writeAll(file("c.bin"), QByteArray(2 * BinRecordBytes, '\0'));
    EXPECT_EQ(open(DataSetKind::Binary), 2);
    EXPECT_EQ(m2930.filePrefix(), "c.bin");
}

TEST_F(DataSetHostile, AFullDiskTakesThePollOutOfEveryFile)
{
    C3640 m{&center};
    // The parameters are read first and written back with one member changed, so the others keep
    // their values. 0x3 enables paths 1 and 2.
    SectionParams sp{};
    ASSERT_TRUE(m.GetSectionParams(&sp, sizeof sp, 0, false));
    sp.PathEnable = 0x3;
    ASSERT_TRUE(m.SetSectionParams(&sp, sizeof sp, 0, false));
    const QString prefix = "03152024";
    // The poll before any fault creates each file with one line. That is the state to which every
    // failed poll below must return.
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    const QStringList files = QDir(dir).entryList(QDir::Files);
    ASSERT_GE(files.size(), 6);

    using savefile_testing::Stage;
    // The faults are a full disk while writing, a read-only file system while creating, and an I/O
    // error while flushing to disk.
    for (const savefile_testing::Fault& fault : {savefile_testing::Fault{Stage::Write, ENOSPC, 3},
                                                 savefile_testing::Fault{Stage::Create, EROFS, 5},
                                                 savefile_testing::Fault{Stage::Sync, EIO, 1}}) {
        // Drops the messages of the previous round, so that exactly one can be expected for this
        // fault.
        ui.clear();
        savefile_testing::injectFault(fault);
        EXPECT_FALSE(m.AppendLiveRecord(dir, prefix));
        savefile_testing::clearFault();
        // A poll goes into all files or into none. The files that got their line before the fault
        // must have lost it again, or record n would no longer mean the same poll in each file.
        // The list of names compared below also shows any extra file left behind.
        for (const QString& f : files)
            EXPECT_EQ(fileLines(file(f)).size(), 1) << f.toStdString();
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), files);
        if (fault.stage != Stage::Create) {
            ASSERT_EQ(ui.messages().size(), 1);
            EXPECT_TRUE(ui.messages()[0].startsWith("File System Error: Unable to write data record to file\n" + dir + "/"));
        }
    }
    // A failed poll must not hinder the next one: each file now gets its second line.
    ASSERT_TRUE(m.AppendLiveRecord(dir, prefix));
    for (const QString& f : files)
        EXPECT_EQ(fileLines(file(f)).size(), 2) << f.toStdString();
}
