// Reading data sets back through the meter objects: CSV, legacy and binary
// kinds, missing files and lines, the status files of both families, and
// series files that change between reads.
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"
#include "platform/ole_date.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cstring>
#include <numeric>
#include <random>

namespace {

// Creates the folders on the way and replaces the content of an existing file in place. The file
// is closed when the function returns, so a reader started afterwards sees all of it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// `count` lines "<stamp n>,<fields(n)>\r\n".
QByteArray lines(int count, const std::function<QString(int)>& fields)
{
    // The day is n % 28 + 1 and so stays valid for any count; record 7 is stamped 01/08/2024.
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += QStringLiteral("01/%1/2024 10:00:00,%2\r\n").arg(n % 28 + 1, 2, 10, QLatin1Char('0')).arg(fields(n)).toUtf8();
    return out;
}

// Both meters look at the same folder, so a test can read one data set as either family. The
// meters are given a pointer to the comm center and stand after it, so they are destroyed first.
class DataSetReader : public ::testing::Test {
protected:
    ScriptedHost ui;
    CCommCenter center;
    C3640 m3640{&center};
    C2930MB m2930{&center};
    QString dir = testenv::freshDir("set");
    QString file(const QString& name) { return dir + QLatin1Char('/') + name; }
};

TEST_F(DataSetReader, CsvRecordOf2930WithMissingFilesAndColumns)
{
    const QString p = "03152024";
    // Section 1 has Q and T; section 2 has neither. Paths 1, 2 and 5 in V, a P file for path 2 only.
    writeFile(file(p + " Q1.csv"), lines(120, [](int n) { return QString("%1.5,%2.25").arg(n).arg(n); }));
    writeFile(file(p + " T1.csv"), lines(120, [](int n) { return QString("%1,20.5").arg(1000 + n); }));
    // Ten columns, of which 1, 2 and 5 are filled. The first is the record number, which shows
    // that the right line was read.
    writeFile(file(p + " V.csv"), lines(120, [](int n) { return QString("%1,2,,,5,,,,,").arg(n); }));
    writeFile(file(p + " P2.csv"), lines(120, [](int) { return QString("1480,30,50,20,40,41,100,101,150"); }));
    writeFile(file(p + " S.csv"), lines(120, [](int n) { return QString("%1,99").arg(n * 2); }));
    // Eight values and then eight bit columns, where the 7 and the 9 stand. It has one line less
    // than the other files, so the last record finds no levels.
    writeFile(file(p + " L.csv"), lines(119, [](int) { return QString("1.5,,3.5,,,,,,7,,9,,,,,"); }));
    writeFile(file(p + " ES.csv"), lines(120, [](int) { return QString("1,2,3,4,5"); }));
    writeFile(file(p + " EP.csv"), lines(120, [](int) { return QString("1,0,0,0,5,0,0,0,0,17"); }));
    writeFile(file(p + " EL.csv"), lines(120, [](int) { return QString("0,1,2,3,4,5,6,7"); }));

    m2930.setDataSetKind(int32_t(DataSetKind::Csv));
    // Any of the 120-line files would give this number; the shorter L sorts after EL and does not
    // lower it.
    ASSERT_EQ(m2930.OpenDataSet(dir), 120);  // the lines of the first file, " EL.csv"
    EXPECT_EQ(m2930.filePrefix(), p);
    EXPECT_EQ(m2930.dataSetFolder(), dir);

    ASSERT_EQ(m2930.ReadDataSetRecord(7, 0), 7);
    const LiveData& d = m2930.liveData();
    EXPECT_EQ(m2930.recordTimeText(), "01/08/2024 10:00:00");
    // Record 7 has its own number in the flow, 7.5, in the volume, 1000 + 7, and twice its number
    // in the total flow, 14.
    EXPECT_EQ(d.SectionFlow[0], 7.5f);
    EXPECT_EQ(d.SectionLevel[0], 7.25f);
    EXPECT_EQ(d.SectionVolumeTotal[0], 1007.0f);
    EXPECT_EQ(d.SectionTemperature[0], 20.5f);
    // 0 and NoValue mean different things here: 0 is a section that was not asked for, NoValue one
    // that was asked for and has no data.
    EXPECT_EQ(d.SectionFlow[1], 0.0f);  // other sections are cleared, not read
    EXPECT_EQ(d.TotalFlow, 14.0f);
    EXPECT_EQ(d.TotalVolume, 99.0f);
    // Empty columns come out as NoValue, not as 0 and not shifted to the left.
    const float velocity[10] = {7, 2, NoValue, NoValue, 5, NoValue, NoValue, NoValue, NoValue, NoValue};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(d.PathVelocity[i], velocity[i]) << i;
    EXPECT_EQ(d.PathVSound[1], 1480.0f);
    EXPECT_EQ(d.PathDeltaTime[1], 150.0f);   // as stored, no rescaling
    EXPECT_EQ(d.PathTravelRev[1], 101.0f);
    EXPECT_EQ(d.PathVSound[0], NoValue);     // no P1 file
    EXPECT_EQ(d.PathGainDb[9], NoValue);
    const float level[8] = {1.5f, NoValue, 3.5f, NoValue, NoValue, NoValue, NoValue, NoValue};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(d.LevelValue[c], level[c]) << c;
    EXPECT_EQ(d.LevelBits[0], 0);  // the bit columns are not read back
    EXPECT_EQ(d.SectionStatus[4], 5);
    EXPECT_EQ(d.PathStatus[4], 5);
    EXPECT_EQ(d.PathStatus[9], 17);
    EXPECT_EQ(d.LevelStatus[7], 7);

    // Section 2 has no Q or T file: its four values are no value.
    ASSERT_EQ(m2930.ReadDataSetRecord(120, 1), 120);
    EXPECT_EQ(d.SectionFlow[1], NoValue);
    EXPECT_EQ(d.SectionLevel[1], NoValue);
    EXPECT_EQ(d.SectionVolumeTotal[1], NoValue);
    EXPECT_EQ(d.SectionTemperature[1], NoValue);
    // A file that ends too early costs only its own values; the status files still deliver record
    // 120.
    EXPECT_EQ(d.LevelValue[0], NoValue);  // L has 119 lines
    EXPECT_EQ(d.LevelStatus[7], 7);
    EXPECT_EQ(d.SectionStatus[4], 5);

    // Record 121 of 120: every value no value, status words 0, result 0.
    EXPECT_EQ(m2930.ReadDataSetRecord(121, 0), 0);
    EXPECT_EQ(m2930.recordTimeText(), "No Date");
    EXPECT_EQ(d.SectionFlow[0], NoValue);
    EXPECT_EQ(d.TotalVolume, NoValue);
    EXPECT_EQ(d.PathVelocity[0], NoValue);
    EXPECT_EQ(d.PathEnvelopeFwd[1], NoValue);
    EXPECT_EQ(d.LevelValue[0], NoValue);
    EXPECT_EQ(d.SectionStatus[0], 0);
    EXPECT_EQ(d.PathStatus[9], 0);
    // Records count from 1, so 0 is out of range just like a negative number.
    for (int bad : {0, -3})
        EXPECT_EQ(m2930.ReadDataSetRecord(bad, 0), 0) << bad;
    // The five sections have the indexes 0 to 4; both neighbours are refused.
    for (int badSection : {-1, 5})
        EXPECT_EQ(m2930.ReadDataSetRecord(1, badSection), 0) << badSection;
    // Missing files, short files and numbers out of range are normal answers and raise no message
    // to the user.
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DataSetReader, StatusFilesOfThe2930)
{
    const QString p = "01012025";
    // The kind is set once and holds for each folder opened below.
    m2930.setDataSetKind(int32_t(DataSetKind::Csv));
    struct Case {
        const char* name;
        // A case may use fewer than three files; the slots left over have an empty name and are
        // skipped when the files are written.
        QByteArray files[3][2];  // name suffix and content
        int32_t section0, path0, path9, level0;
    };
    const QByteArray t = "01/01/2025 00:00:00,";
    QByteArray combined = t;
    // The 23 words are 5 for the sections, 10 for the paths and 8 for the levels. As each word is
    // its own position, section 1 must read 1, path 1 reads 6, path 10 reads 15 and level 1 reads
    // 16.
    for (int i = 1; i <= 23; ++i)
        combined += QByteArray::number(i) + (i < 23 ? "," : "\r\n");
    // The first two cases use the same name, E.csv, for different content: 23 ready words are
    // taken as they are, while the three packed words 1024, 16, 0 become path status 5 and section
    // status 2. In the last case both EP and PS exist and the 7 and 8 of EP are used, not the 3
    // and 4 of PS. It has no section status file, so that word is 0.
    const Case cases[] = {
        {"combined 23 words", {{" E.csv", combined}}, 1, 6, 15, 16},
        {"three 3640 words, converted", {{" E.csv", t + "1024,16,0\n"}}, 2, 5, 0, 0},
        {"older separate names", {{" ES.csv", t + "9,0,0,0,0\n"}, {" PS.csv", t + "3,0,0,0,0,0,0,0,0,4\n"}, {" LS.csv", t + "2\n"}},
         9, 3, 4, 2},
        {"written names win", {{" EP.csv", t + "7,,,,,,,,,8\n"}, {" PS.csv", t + "3,0,0,0,0,0,0,0,0,4\n"}, {" EL.csv", t + "1\n"}},
         0, 7, 8, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own fresh folder, because a status file left from the case before
        // would change which one is used.
        const QString folder = testenv::freshDir("status");
        for (const auto& f : c.files)
            if (!f[0].isEmpty())
                writeFile(folder + "/" + p + QString::fromLatin1(f[0]), f[1]);
        ASSERT_EQ(m2930.OpenDataSet(folder), 1) << c.name;
        EXPECT_EQ(m2930.ReadDataSetRecord(1, 0), 1) << c.name;
        const LiveData& d = m2930.liveData();
        EXPECT_EQ(d.SectionStatus[0], c.section0) << c.name;
        EXPECT_EQ(d.PathStatus[0], c.path0) << c.name;
        EXPECT_EQ(d.PathStatus[9], c.path9) << c.name;
        EXPECT_EQ(d.LevelStatus[0], c.level0) << c.name;
        // None of these sets has a Q file, so the time of the record has to come from a status
        // file.
        EXPECT_EQ(m2930.recordTimeText(), "01/01/2025 00:00:00") << c.name;
    }
    // The combined file is the first one and counts the records: longer files
    // hold nothing beyond its last line, neither values nor separate status words.
    const QString folder = testenv::freshDir("status");
    writeFile(folder + "/" + p + " Q1.csv", t + "1,2\n" + t + "3,4\n");
    writeFile(folder + "/" + p + " E.csv", combined);
    writeFile(folder + "/" + p + " ES.csv", t + "9,9,9,9,9\n" + t + "9,9,9,9,9\n");
    ASSERT_EQ(m2930.OpenDataSet(folder), 1);  // "E.csv" is the first file
    // Q1 and ES do have a second line, but E.csv sorts first and has one.
    EXPECT_EQ(m2930.ReadDataSetRecord(2, 0), 0);
    EXPECT_EQ(m2930.liveData().SectionStatus[0], 0);
    EXPECT_EQ(m2930.liveData().SectionFlow[0], NoValue);
    EXPECT_EQ(m2930.recordTimeText(), "No Date");
}

TEST_F(DataSetReader, CsvRecordOf3640ReadsThePackedWords)
{
    // The same three words that the 2930 converts are kept packed by this family.
    writeFile(file("02022024 E.csv"), "02/02/24 08:00:00,1024,16,7\r\n");
    // Read as four values followed by four bit columns. That is why input 4 gives 4 and the 5 in
    // the next column must not appear as a fifth level.
    writeFile(file("02022024 L.csv"), "02/02/24 08:00:00,1,2,3,4,5,6,7,8\r\n");
    m3640.setDataSetKind(int32_t(DataSetKind::Csv));
    ASSERT_EQ(m3640.OpenDataSet(dir), 1);
    ASSERT_EQ(m3640.ReadDataSetRecord(1, 3), 1);
    const LiveData& d = m3640.liveData();
    EXPECT_EQ(d.PathWord, 1024);
    EXPECT_EQ(d.SectionWord, 16);
    EXPECT_EQ(d.LevelWord, 7);
    EXPECT_EQ(d.PathStatus[0], 0);  // the 3640 keeps its own words
    EXPECT_EQ(d.LevelValue[3], 4.0f);
    EXPECT_EQ(d.LevelValue[4], 0.0f);  // the 3640 has four channels
    // No Q file for section 4 exists, yet the record counts as read because E.csv has it.
    EXPECT_EQ(d.SectionFlow[3], NoValue);
    EXPECT_EQ(m3640.ReadDataSetRecord(1, 4), 0);  // the 3640 has four sections
    // The 3640 has no binary kind.
    m3640.setDataSetKind(int32_t(DataSetKind::Binary));
    // 652 bytes are exactly one record, so the 0 below is due to the family and not to a log that
    // is too short.
    writeFile(file("log.bin"), QByteArray(652, '\0'));
    EXPECT_EQ(m3640.OpenDataSet(dir), 0);
}

TEST_F(DataSetReader, LegacyLayoutForBothFamilies)
{
    // Q, T and V lie in a folder for each section, while P, E and L lie beside these folders. The
    // names have no extension, and the P files count from 0 to 9.
    const QString p = "11302001";
    writeFile(file("sect1/" + p + "Q1"), "11/30/01 12:00:00,4.5,1.25\n");
    writeFile(file("sect1/" + p + "T1"), "11/30/01 12:00:00,300,12.5\n");
    writeFile(file("sect1/" + p + "V1"), "11/30/01 12:00:00,1,2,3,4,5,6,7,8,9,10\n");
    writeFile(file(p + "P0"), "11/30/01 12:00:00,1400,1,2,3,4,5,6,7,8\n");
    writeFile(file(p + "P9"), "11/30/01 12:00:00,1500,1,2,3,4,5,6,7,8\n");
    writeFile(file(p + "E"), "11/30/01 12:00:00,1024,16,0\n");
    writeFile(file(p + "L"), "11/30/01 12:00:00,2.5,,,\n");

    // One data set is read through the common base by both families; they must differ only in what
    // they make of the status words.
    for (CMeter* m : {static_cast<CMeter*>(&m3640), static_cast<CMeter*>(&m2930)}) {
        m->setDataSetKind(int32_t(DataSetKind::Legacy));
        // The E file in the main folder gives the count; the section folders are not needed for
        // it.
        ASSERT_EQ(m->OpenDataSet(dir), 1) << m->modelCode();  // first file: "<prefix>E"
        EXPECT_EQ(m->filePrefix(), p);
        ASSERT_EQ(m->ReadDataSetRecord(1, 0), 1);
        const LiveData& d = m->liveData();
        EXPECT_EQ(d.SectionFlow[0], 4.5f);
        EXPECT_EQ(d.SectionTemperature[0], 12.5f);
        EXPECT_EQ(d.PathVelocity[9], 10.0f);
        EXPECT_EQ(d.PathVSound[0], 1400.0f);   // P0 is path 1
        EXPECT_EQ(d.PathVSound[9], 1500.0f);
        EXPECT_EQ(d.PathVSound[1], NoValue);
        EXPECT_EQ(d.LevelValue[0], 2.5f);
        EXPECT_EQ(m->recordTimeText(), "11/30/01 12:00:00");
        // Section 2 has no sub-folder: no value for it, the rest still read.
        ASSERT_EQ(m->ReadDataSetRecord(1, 1), 1);
        EXPECT_EQ(d.SectionFlow[1], NoValue);
        // In this layout V belongs to a section, so a missing section folder takes the velocities
        // with it. In the CSV layout V is one file for the whole set.
        EXPECT_EQ(d.PathVelocity[0], NoValue);  // V lives beside the section's Q
    }
    EXPECT_EQ(m3640.liveData().PathWord, 1024);
    EXPECT_EQ(m3640.liveData().PathStatus[0], 0);
    // 1024 and 16 become 5 for path 1 and 2 for section 1, the same result as from a CSV set,
    // while the 3640 above keeps the packed 1024.
    EXPECT_EQ(m2930.liveData().PathStatus[0], 5);     // converted
    EXPECT_EQ(m2930.liveData().SectionStatus[0], 2);
}

TEST_F(DataSetReader, FoldersWithoutSeriesFiles)
{
    // Section folders without any file in them do not make a data set.
    QDir().mkpath(dir + "/sect1");
    QDir().mkpath(dir + "/sect2");
    m3640.setDataSetKind(int32_t(DataSetKind::Legacy));
    EXPECT_EQ(DetectDataSetKind(dir), DataSetKind::Legacy);
    EXPECT_EQ(m3640.OpenDataSet(dir), 0);
    EXPECT_EQ(m3640.OpenDataSet(dir + "/not-there"), 0);
    m2930.setDataSetKind(int32_t(DataSetKind::Csv));
    EXPECT_EQ(m2930.OpenDataSet(dir), 0);
    // Reading after an open that found nothing must give 0 and not a record of an earlier set.
    EXPECT_EQ(m2930.ReadDataSetRecord(1, 0), 0);
    m2930.setDataSetKind(int32_t(DataSetKind::Binary));
    EXPECT_EQ(m2930.OpenDataSet(dir), 0);
    EXPECT_FALSE(m2930.OpenBinSeries(dir));
    // An empty or missing folder is reported by the count alone, without a message.
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DataSetReader, KindDetection)
{
    // Legacy is the answer when nothing else fits, even for an empty folder. The later steps show
    // the order: a CSV file outweighs that, and a binary log outweighs the CSV file beside it.
    EXPECT_EQ(DetectDataSetKind(dir), DataSetKind::Legacy);
    // The extension is matched whatever its case, and for the kind the name need not be that of a
    // series file.
    writeFile(file("a.CSV"), "x\n");
    EXPECT_EQ(DetectDataSetKind(dir), DataSetKind::Csv);
    // The log is empty and still decides the kind; whether it holds records is found out only on
    // opening.
    writeFile(file("b.bin"), "");
    EXPECT_EQ(DetectDataSetKind(dir), DataSetKind::Binary);
}

// Every record of a file, read in any order, is its own line; also across
// the index's stride, with mixed line ends and a last line without one.
TEST_F(DataSetReader, AnyRecordInAnyOrder)
{
    QByteArray content;
    const int count = 1000;
    // Each third line ends in a bare line feed, the others in CRLF, and the last in nothing. Each
    // line names its own number twice, as stamp and as value.
    for (int n = 1; n <= count; ++n)
        content += QStringLiteral("t%1,%1").arg(n).toUtf8() + (n == count ? "" : n % 3 ? "\r\n" : "\n");
    writeFile(file("01012024 Q1.csv"), content);
    m2930.setDataSetKind(int32_t(DataSetKind::Csv));
    ASSERT_EQ(m2930.OpenDataSet(dir), count);
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 1);
    // The fixed seed makes a failing order come up again in the next run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Starts with the last record and then the first, so the reader has to go back at once. The
    // others lie on both sides of 32 and 64.
    order.insert(order.begin(), {count, 1, 32, 33, 31, 64, 65});
    for (int n : order) {
        ASSERT_EQ(m2930.ReadDataSetRecord(n, 0), n);
        ASSERT_EQ(m2930.liveData().SectionFlow[0], float(n)) << n;
        // The stamp is passed on as the text in the file; "t7" is no date and is still returned.
        ASSERT_EQ(m2930.recordTimeText(), QStringLiteral("t%1").arg(n));
    }
    EXPECT_EQ(m2930.ReadDataSetRecord(count + 1, 0), 0);
}

TEST_F(DataSetReader, FilesThatGrowOrAreRewrittenBetweenReads)
{
    const QString s = file("01012024 Q1.csv");
    // The line cut off in the middle counts as record 41 and reads as 4, the part of the number
    // that is there so far.
    writeFile(s, lines(40, [](int n) { return QString::number(n); }) + "01/01/2024 10:00:00,4");  // partial last line
    m2930.setDataSetKind(int32_t(DataSetKind::Csv));
    ASSERT_EQ(m2930.OpenDataSet(dir), 41);
    ASSERT_EQ(m2930.ReadDataSetRecord(41, 0), 41);
    EXPECT_EQ(m2930.liveData().SectionFlow[0], 4.0f);
    {
        // The block closes the file, so all appended lines are on disk before the next read.
        QFile f(s);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("1\r\n");
        for (int n = 42; n <= 100; ++n)
            f.write(QStringLiteral("01/01/2024 10:00:00,%1\r\n").arg(n).toUtf8());
    }
    // Record 41 was read before as 4 and now has to be 41. A reader that remembers line positions
    // or contents may not keep what it knew about the former end of the file.
    ASSERT_EQ(m2930.ReadDataSetRecord(41, 0), 41);
    EXPECT_EQ(m2930.liveData().SectionFlow[0], 41.0f);
    // The set was opened with 41 records, yet record 100 is found without opening it again, so the
    // count taken at opening is no fixed limit.
    ASSERT_EQ(m2930.ReadDataSetRecord(100, 0), 100);
    EXPECT_EQ(m2930.liveData().SectionFlow[0], 100.0f);

    // Rewritten in place with other line lengths (same file, same size or longer).
    writeFile(s, lines(150, [](int n) { return QString::number(n * 10) + "        "; }));
    ASSERT_EQ(m2930.ReadDataSetRecord(100, 0), 100);
    EXPECT_EQ(m2930.liveData().SectionFlow[0], 1000.0f);
    ASSERT_EQ(m2930.ReadDataSetRecord(150, 0), 150);
    // Shrunk.
    writeFile(s, lines(5, [](int n) { return QString::number(-n); }));
    // Record 6 existed a moment ago and must now be refused, while record 5 gives the new -5.
    EXPECT_EQ(m2930.ReadDataSetRecord(6, 0), 0);
    ASSERT_EQ(m2930.ReadDataSetRecord(5, 0), 5);
    EXPECT_EQ(m2930.liveData().SectionFlow[0], -5.0f);
}

// ---- Binary logs ----

QByteArray binRecord(int year, int month, int day, int hour, int minute, int second, float totalFlow)
{
    // All members that are not set below are zero.
    QByteArray r(BinRecordBytes, '\0');
    // Packs date and time as BinTimeStamp takes them apart: year, month and day in one word, hour,
    // minute and second in the upper three bytes of the other.
    const uint32_t date = uint32_t(year) | uint32_t(month) << 16 | uint32_t(day) << 24;
    const uint32_t time = uint32_t(hour) << 8 | uint32_t(minute) << 16 | uint32_t(second) << 24;
    std::memcpy(r.data(), &date, 4);
    std::memcpy(r.data() + 4, &time, 4);
    std::memcpy(r.data() + 8 + 100, &totalFlow, 4);
    const float velocity = totalFlow / 2;
    // 8 + 108 + 12 is byte 128. The velocity is half the total flow, so a value read from the
    // wrong place can be told from the right one.
    std::memcpy(r.data() + 8 + 108 + 4 * 3, &velocity, 4);  // PathVelocity[3]
    const int32_t status = 9;
    // This is PathStatus[0], the first of the ten path words.
    std::memcpy(r.data() + 8 + 508, &status, 4);
    return r;
}

TEST_F(DataSetReader, BinaryLogRecordsCountsAndSpan)
{
    QByteArray log;
    // Ten records one second apart, from 14:05:09 to 14:05:18, with the flows 1 to 10.
    for (int i = 0; i < 10; ++i)
        log += binRecord(24, 3, 15, 14, 5, 9 + i, float(i + 1));
    // Only whole records count: 6,600 / 652 is a little over 10, so the 80 bytes at the end change
    // neither the count nor the span.
    for (int extra : {0, 80}) {  // 6,520 and 6,600 bytes
        const QString folder = testenv::freshDir("bin");
        writeFile(folder + "/LOG0001.bin", log + QByteArray(extra, 'x'));
        m2930.setDataSetKind(int32_t(DataSetKind::Binary));
        ASSERT_EQ(m2930.OpenDataSet(folder), 10) << extra;
        EXPECT_EQ(m2930.filePrefix(), "LOG0001.bin");
        ASSERT_EQ(m2930.ReadDataSetRecord(10, 0), 10);
        EXPECT_EQ(m2930.recordTimeText(), "03/15/2024 14:05:18");
        EXPECT_EQ(m2930.liveData().TotalFlow, 10.0f);
        EXPECT_EQ(m2930.liveData().PathStatus[0], 9);
        EXPECT_EQ(m2930.ReadDataSetRecord(11, 0), 0);
        EXPECT_EQ(m2930.recordTimeText(), "No Date");
        // The span is taken from the first and the last whole record.
        EXPECT_EQ(m2930.GetBinTimeSpan(folder + "/LOG0001.bin"), "03/15/2024 14:05:09 to 03/15/2024 14:05:18");
    }
    EXPECT_TRUE(ui.messages().isEmpty());
    // A file of less than one record has no span; a missing one says why.
    writeFile(dir + "/short.bin", QByteArray(100, '\0'));
    // An empty text alone does not tell a short file from a missing one; the message is the
    // difference.
    EXPECT_EQ(m2930.GetBinTimeSpan(dir + "/short.bin"), "");
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(m2930.GetBinTimeSpan(dir + "/none.bin"), "");
    ASSERT_EQ(ui.messages().size(), 1);
    // Code 2 is the system error for a file that does not exist.
    EXPECT_EQ(ui.messages()[0], "Error code 2 encountered opening file\n" + dir + "/none.bin");
}

TEST_F(DataSetReader, BinaryBytesAndSeriesReading)
{
    QByteArray log;
    // The flows 10, 20 and 30 give the velocities 5, 10 and 15, and the stamps run up to the last
    // second of the year.
    for (int i = 0; i < 3; ++i)
        log += binRecord(2024, 12, 31, 23, 59, 57 + i, float(10 * (i + 1)));
    writeFile(file("a.bin"), log + QByteArray(100, 'z'));

    char buf[8];
    // The offset of one record lands on the head of the second, whose date word comes first.
    EXPECT_TRUE(m2930.ReadBinBytes(file("a.bin"), buf, 8, BinRecordBytes));
    uint32_t date;
    std::memcpy(&date, buf, 4);
    EXPECT_EQ(date, 2024u | 12u << 16 | 31u << 24);
    // The file has 3 * 652 + 100 = 2056 bytes. Eight bytes from 2052 on would end at 2060, four
    // too far, and a partial read counts as a failure.
    EXPECT_FALSE(m2930.ReadBinBytes(file("a.bin"), buf, 8, log.size() + 96));  // runs past the end
    EXPECT_FALSE(m2930.ReadBinBytes(file("a.bin"), buf, 8, -1));
    EXPECT_FALSE(m2930.ReadBinBytes(file("a.bin"), buf, -8, 0));
    EXPECT_FALSE(m3640.ReadBinBytes(file("a.bin"), buf, 8, 0));  // a 2930-only operation

    // Odd starting values, so it can be seen whether a failed call writes to them.
    double t = 5, v = 6;
    EXPECT_FALSE(m2930.ReadNextBinPoint(0, t, v));  // nothing open: untouched
    EXPECT_EQ(t, 5);
    EXPECT_EQ(v, 6);
    EXPECT_FALSE(m2930.CloseBinSeries());

    // Takes the folder, not the file, and starts at the first record. Each successful read moves
    // on by one record.
    ASSERT_TRUE(m2930.OpenBinSeries(dir));
    for (int i = 0; i < 3; ++i) {
        // The velocities begin at series 24, so 24 + 3 is path 4, the one binRecord fills.
        ASSERT_TRUE(m2930.ReadNextBinPoint(24 + 3, t, v)) << i;  // velocity of path 4
        EXPECT_EQ(v, 5.0 * (i + 1));
        EXPECT_EQ(dateTimeFromOleDate(t), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 57 + i)));
    }
    EXPECT_FALSE(m2930.ReadNextBinPoint(0, t, v));  // the 100 trailing bytes are no record
    // At the end of the log time and value are set to 0, unlike before with no log open. The
    // result has to be checked, since a real value may be 0 too.
    EXPECT_EQ(t, 0);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(m2930.CloseBinSeries());
    // Closing answers whether there was something to close, so the second call is false.
    EXPECT_FALSE(m2930.CloseBinSeries());

    // A record whose date does not form one gives time 0 and still its value.
    writeFile(file("a.bin"), binRecord(24, 13, 40, 0, 0, 0, 3.0f));
    ASSERT_TRUE(m2930.OpenBinSeries(dir));
    // A bad date does not end the reading or skip the record; month 13 and day 40 cost only the
    // time.
    ASSERT_TRUE(m2930.ReadNextBinPoint(0, t, v));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(v, 3.0);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DataSetReader, The2930PlusReadsAsThe2930)
{
    C2930P plus{&center};
    writeFile(file("x.bin"), binRecord(25, 1, 2, 3, 4, 5, 1.0f));
    plus.setDataSetKind(int32_t(DataSetKind::Binary));
    ASSERT_EQ(plus.OpenDataSet(dir), 1);
    // Index 4 is the fifth section, which the 3640 would refuse. The year 25 in the record comes
    // out as 2025.
    ASSERT_EQ(plus.ReadDataSetRecord(1, 4), 1);
    EXPECT_EQ(plus.recordTimeText(), "01/02/2025 03:04:05");
}

}  // namespace

namespace {

TEST(DataSetSpan, FirstAndLastTimeStampOfASeriesFile)
{
    const QString dir = testenv::freshDir("span");
    struct Case { QByteArray content; bool ok; const char* first; const char* last; };
    const QByteArray longLine(5000, 'x');
    // The stamp is whatever stands before the first comma, date or not. The first line decides
    // about success: without a comma there the result is false even if later lines have stamps. A
    // last line without a stamp leaves only `last` empty.
    const Case cases[] = {
        {"01/02/24 10:00:00,1\r\n01/02/24 10:01:00,2\r\n", true, "01/02/24 10:00:00", "01/02/24 10:01:00"},
        {"a,1\nb,2\nc,3", true, "a", "c"},                  // no line end on the last line
        {"a,1\n", true, "a", "a"},
        {"a,1\n" + longLine + "\nz," + longLine + "\n", true, "a", "z"},  // a last line longer than the window
        {"a,1\n,2\n", true, "a", ""},                        // the last line has no stamp
        {"no stamp\n01/02/24 10:00:00,1\n", false, "", ""},
        {"", false, "", ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case has a file of its own, so nothing known about an earlier one can be used
        // again.
        const QString path = dir + QString("/%1.csv").arg(i++);
        writeFile(path, c.content);
        QString first, last;
        // Starts as true, so the false expected below must have been written by the call. An empty
        // file or one without a stamp is not a read error.
        bool readError = true;
        EXPECT_EQ(FirstAndLastTimeStamp(path, first, last, &readError), c.ok) << c.content.left(40).toStdString();
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_FALSE(readError);
    }
    QString first, last;
    EXPECT_FALSE(FirstAndLastTimeStamp(dir + "/missing.csv", first, last));
    // The file a kind is counted by: a series file, not any "*.csv".
    QString path;
    // The folder is full of files such as "0.csv" by now, and none of them has the name of a
    // series.
    EXPECT_FALSE(FirstSeriesFile(dir, DataSetKind::Csv, path));
    writeFile(dir + "/03152024 S.csv", "a,1\n");
    writeFile(dir + "/03152024 P1.csv", "a,1\n");
    EXPECT_TRUE(FirstSeriesFile(dir, DataSetKind::Csv, path));
    // P1 was written after S and is still the first, because the order goes by name.
    EXPECT_EQ(path, dir + "/03152024 P1.csv");
    EXPECT_FALSE(FirstSeriesFile(dir, DataSetKind::Binary, path));
}

}  // namespace
