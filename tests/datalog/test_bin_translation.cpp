// Translating 2930 binary logs into CSV data sets: counting, the files and
// their lines (read back with the 2930 reader), interval thinning, appending
// after a data set's last record, the refusals and the file errors.
#include "common/read_all.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "base/file_utils.h"
#include "datalog/bin_record.h"
#include "datalog/bin_translation.h"
#include "datalog/data_set.h"
#include "datalog/logger_settings.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace logvar;
constexpr int32_t bit(int b) { return int32_t(1) << b; }
// Sections and paths are numbered from 1 as in the file names, so section(2) | section(5) is 2 +
// 16 = 18; path bits start at kPathShift2930.
constexpr int32_t section(int s) { return bit(s - 1); }
constexpr int32_t path(int p) { return bit(kPathShift2930 + p - 1); }

// The defaults are the first record's time, 03/15/2024 14:05:09. The year is kept as 24, as the
// log stores it; the translation prints it as 2024.
struct Rec {
    int year = 24, month = 3, day = 15, hour = 14, minute = 5, second = 9;
};

// Record r's values: every float field i-th of its kind is r + i / 100 plus
// the field's base, status words r + i.
LiveData liveOf(int r)
{
    // Values differ by record and by channel, so a mixed-up index shows in the output. Record 1,
    // section 2 has flow 1.02, volume 1100, temperature 21.01 and level 4.001, the numbers
    // expected in Q2 and T2 below.
    LiveData d{};
    for (int i = 0; i < 5; ++i) {
        d.SectionFlow[i] = float(r + 0.01 * (i + 1));
        d.SectionVolumeTotal[i] = float(1000 * r + 100 * i);
        d.SectionTemperature[i] = float(20 + i + r / 100.0);
        d.SectionLevel[i] = float(3 + i + r / 1000.0);
        d.SectionStatus[i] = r + i;
    }
    d.TotalFlow = float(r * 1.5);
    // The fraction shows the rounding to whole units: 1000.4 for record 1 is expected as 1000 in
    // the S file.
    d.TotalVolume = float(r * 1000 + 0.4);
    for (int p = 0; p < 10; ++p) {
        d.PathVelocity[p] = float(1 + p / 10.0 + r / 1000.0);
        d.PathVSound[p] = float(1480 + p);
        // Gains end in .25 and .75, exact in binary and halfway at one decimal, so the expected
        // text shows ties going to the even digit: 42.25 gives 42.2 and 57.75 gives 57.8.
        d.PathGainDb[p] = float(40.25 + p);
        d.PathGainPct[p] = float(55.75 + p);
        d.PathSnr[p] = float(20 + p);
        d.PathEnvelopeFwd[p] = float(100 + p);
        d.PathEnvelopeRev[p] = float(101 + p);
        d.PathTravelFwd[p] = float(98 + p);
        d.PathTravelRev[p] = float(99 + p);
        // The P files carry this value times 1000: path 3 has 0.0375 here and 37.500 in its line.
        d.PathDeltaTime[p] = float(0.0125 * (p + 1));   // microseconds
        d.PathStatus[p] = r * 10 + p;
    }
    for (int c = 0; c < 8; ++c) {
        d.LevelValue[c] = float(2 + c / 10.0);
        d.LevelBits[c] = 1000 + c;
        d.LevelStatus[c] = c;
    }
    return d;
}

// Builds a log image of fixed-size records: two little-endian time words, then the live values
// from offset 8. The extraBytes are zeros after the last record, standing for an incomplete one.
QByteArray binOf(const std::vector<Rec>& recs, int extraBytes = 0)
{
    QByteArray out(int(recs.size()) * BinRecordBytes + extraBytes, '\0');
    for (size_t r = 0; r < recs.size(); ++r) {
        char* p = out.data() + r * BinRecordBytes;
        const Rec& t = recs[r];
        // Year in the low 16 bits, then month and day: 03/15 of year 24 packs to 0x0F030018.
        qToLittleEndian(uint32_t(t.year) | uint32_t(t.month) << 16 | uint32_t(t.day) << 24, p);
        // The hour starts at bit 8 and the lowest byte stays 0: 14:05:09 packs to 0x09050E00.
        qToLittleEndian(uint32_t(t.hour) << 8 | uint32_t(t.minute) << 16 | uint32_t(t.second) << 24, p + 4);
        const LiveData d = liveOf(int(r));
        // Only the leading k2930Bytes of LiveData belong to a 2930 record; copying the whole
        // struct could run into the next record.
        std::memcpy(p + 8, &d, LiveData::k2930Bytes);
    }
    return out;
}

// Records every `step` seconds from 14:05:09.
std::vector<Rec> every(int count, int step, int from = 14 * 3600 + 5 * 60 + 9)
{
    std::vector<Rec> out;
    for (int i = 0; i < count; ++i) {
        // Seconds since midnight. The date never advances, so a series has to end before 24:00;
        // the longest here, 2500 records 10 s apart, ends at 21:01:39.
        const int t = from + i * step;
        Rec r;
        r.hour = t / 3600;
        r.minute = t / 60 % 60;
        r.second = t % 60;
        out.push_back(r);
    }
    return out;
}

QList<QByteArray> linesOf(const QString& path)
{
    // The final newline leaves an empty last piece, dropped so that size() is the number of lines.
    // The CR stays, hence the \r in the expected texts.
    QList<QByteArray> lines = readAll(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Gives each test a fresh start folder and its own ScriptedHost, so the messages checked come from
// that test alone. The start folder is set before DataRoot() is asked for, since the data is kept
// by it.
class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        start = testenv::freshDir(QStringLiteral("start"));
        setStartFolder(start);
        QDir().mkpath(DataRoot());
    }
    QString writeBin(const QString& name, const QByteArray& bytes)
    {
        const QString path = start + QLatin1Char('/') + name;
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. An existing file of the same name is replaced.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString start;
    ScriptedHost host;
};

TEST_F(Translation, CountingAndTheDialogLines)
{
    CBinTranslation t;
    ASSERT_TRUE(t.chooseInput(writeBin("ten.bin", binOf(every(10, 60)))));
    EXPECT_EQ(t.recordCount(), 10);
    EXPECT_EQ(t.recordsLine(), QStringLiteral("Records to be Translated: 10 from 03/15/2024 14:05:09 to 03/15/2024 14:14:09"));
    EXPECT_EQ(t.inputLine(), QStringLiteral("Input File: ten"));
    EXPECT_EQ(t.destination(), DataRoot() + QStringLiteral("/Data-1"));
    EXPECT_EQ(t.destinationLine(), QStringLiteral("Destination Folder: ") + DataRoot() + QStringLiteral("/Data-1"));
    // A record is 652 bytes, so 6,600 bytes hold ten and 80 left over, which are not counted.
    ASSERT_TRUE(t.chooseInput(writeBin("odd.bin", binOf(every(10, 60), 80))));   // 6,600 bytes
    EXPECT_EQ(t.recordCount(), 10);
    // One byte short of a record: the file is accepted without a message and simply counts none.
    ASSERT_TRUE(t.chooseInput(writeBin("short.bin", QByteArray(651, 'x'))));
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(host.messages().isEmpty());

    // A file that cannot be opened: the platform's text, then the real path.
    const QString missing = start + QStringLiteral("/gone.bin");
    EXPECT_FALSE(t.chooseInput(missing));
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(host.messages(), (QStringList{QString::fromLocal8Bit(std::strerror(ENOENT)),
                                            QStringLiteral("Error %1 Opening file: %2").arg(ENOENT).arg(missing)}));
}

TEST_F(Translation, EveryFileAndItsLineIntoANewDataSet)
{
    CBinTranslation t;
    ASSERT_TRUE(t.chooseInput(writeBin("log.bin", binOf(every(3, 60)))));
    CBinTranslation::Choice c;
    c.logStatus = true;
    // Channels with gaps between them, so that a column or file chosen by position instead of by
    // number would show.
    c.channels = section(2) | section(5) | path(1) | path(3);
    c.variables = kAll;
    std::vector<std::pair<int64_t, int64_t>> chunks;
    ASSERT_TRUE(t.translate(c, [&](int64_t a, int64_t b) { chunks.push_back({a, b}); }));
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(" | ").toStdString();
    // The callback gets the first and last record index of a chunk, counted from 0 and both
    // included; three records fit in one chunk.
    EXPECT_EQ(chunks, (std::vector<std::pair<int64_t, int64_t>>{{0, 2}}));
    EXPECT_EQ(t.prefix(), QStringLiteral("03150024"));   // the year field as stored
    EXPECT_EQ(t.resultLine(), QStringLiteral("Records Translated: 3"));
    const QString base = t.destination() + QStringLiteral("/03150024 ");
    // Looks at the second record by default. value() yields an empty array when the line does not
    // exist, so a short file fails the comparison instead of reading out of range.
    const auto line = [&](const char* code, int n = 1) { return linesOf(base + QLatin1String(code) + ".csv").value(n); };
    const QByteArray stamp = "03/15/2024 14:06:09";
    // The status files ES, EP and EL list every section, path and level channel, although only two
    // sections and two paths were chosen.
    EXPECT_EQ(line("ES"), stamp + ",1,2,3,4,5\r");
    EXPECT_EQ(line("EP"), stamp + ",10,11,12,13,14,15,16,17,18,19\r");
    EXPECT_EQ(line("EL"), stamp + ",0,1,2,3,4,5,6,7\r");
    EXPECT_EQ(line("Q2"), stamp + ",1.020,4.001\r");
    EXPECT_EQ(line("T2"), stamp + ",1100,21.010\r");
    EXPECT_EQ(line("Q5"), stamp + ",1.050,7.001\r");
    // V keeps all ten path columns and leaves the unchosen ones empty, so a path's column never
    // moves: path 3 stays third.
    EXPECT_EQ(line("V"), stamp + ",1.001,,1.201,,,,,,,\r");
    EXPECT_EQ(line("P3"), stamp + ",1482.000,42.2,57.8,22.000,102.000,103.000,100.000,101.000,37.500\r");
    EXPECT_EQ(line("S"), stamp + ",1.500,1000\r");
    EXPECT_EQ(line("L"), stamp + ",2.000,2.100,2.200,2.300,2.400,2.500,2.600,2.700,1000,1001,1002,1003,1004,1005,1006,1007\r");
    for (const char* absent : {"Q1", "T1", "Q3", "P2", "P10", "E"})
        EXPECT_FALSE(QFile::exists(base + QLatin1String(absent) + ".csv")) << absent;

    // The 2930 reader takes it back, status words included.
    CCommCenter center;
    C2930MB reader(&center);
    reader.setDataSetKind(int32_t(DataSetKind::Csv));
    ASSERT_EQ(reader.OpenDataSet(t.destination()), 3);
    ASSERT_EQ(reader.ReadDataSetRecord(3, 1), 3);
    EXPECT_EQ(reader.recordTimeText(), QStringLiteral("03/15/2024 14:07:09"));
    EXPECT_FLOAT_EQ(reader.liveData().SectionFlow[1], 2.02f);
    EXPECT_EQ(reader.liveData().PathStatus[9], 29);
    EXPECT_EQ(reader.liveData().SectionStatus[4], 6);
    // The reader keeps the number as written: 37.5, not the 0.0375 of the binary record.
    EXPECT_FLOAT_EQ(reader.liveData().PathDeltaTime[2], 37.5f);
}

TEST_F(Translation, OnlyTheChosenVariablesAndNoChoiceAtAll)
{
    CBinTranslation t;
    ASSERT_TRUE(t.chooseInput(writeBin("log.bin", binOf(every(2, 60)))));
    CBinTranslation::Choice c;
    c.channels = section(1) | path(2);
    // One variable from each of several files: a file is written as soon as one of its variables
    // is chosen, and the others leave empty columns, as the flow does before the level in Q1.
    c.variables = bit(SectionLevel) | bit(SectionVolume) | bit(SumOfVolumes) | bit(GainDb) | bit(LevelBits);
    ASSERT_TRUE(t.translate(c));
    const QString base = t.destination() + QStringLiteral("/03150024 ");
    EXPECT_EQ(linesOf(base + "Q1.csv").value(0), QByteArray("03/15/2024 14:05:09,,3.000\r"));
    EXPECT_EQ(linesOf(base + "T1.csv").value(0), QByteArray("03/15/2024 14:05:09,0,\r"));
    EXPECT_EQ(linesOf(base + "S.csv").value(0), QByteArray("03/15/2024 14:05:09,,0\r"));
    EXPECT_EQ(linesOf(base + "P2.csv").value(0), QByteArray("03/15/2024 14:05:09,,41.2,,,,,,,\r"));
    EXPECT_EQ(linesOf(base + "L.csv").value(0), QByteArray("03/15/2024 14:05:09,,,,,,,,,1000,1001,1002,1003,1004,1005,1006,1007\r"));
    // Path 2 is chosen but PathVelocity is not, so there is no V file; without logStatus there are
    // no status files.
    EXPECT_FALSE(QFile::exists(base + "V.csv"));
    EXPECT_FALSE(QFile::exists(base + "ES.csv"));

    // A choice with nothing set is refused with a message, even though the input is still loaded.
    CBinTranslation::Choice none;
    EXPECT_FALSE(t.translate(none));
    EXPECT_EQ(host.messages(), QStringList{"No variables chosen!!!"});
}

TEST_F(Translation, IntervalThinning)
{
    // Records every 10 s for 5 minutes, then a 3-minute gap, then 10 s again.
    std::vector<Rec> recs = every(30, 10);
    // The first run ends at 14:09:59; this one covers 14:13:09 to 14:14:59.
    const std::vector<Rec> later = every(12, 10, 14 * 3600 + 13 * 60 + 9);
    recs.insert(recs.end(), later.begin(), later.end());
    CBinTranslation t;
    ASSERT_TRUE(t.chooseInput(writeBin("log.bin", binOf(recs))));
    CBinTranslation::Choice c;
    c.channels = section(1);
    c.variables = bit(SectionFlow);
    c.minutes = 1;
    c.seconds = 0;
    ASSERT_TRUE(t.translate(c));
    // Each written record moves the next-write time on by one interval, not to its own time. After
    // 14:09:09 it is 14:10:09; the records at 14:13:09, :19, :29 and :39 move it to 14:11:09,
    // 14:12:09, 14:13:09 and 14:14:09, so the next one written is 14:14:09.
    QStringList stamps;
    for (const QByteArray& l : linesOf(t.destination() + QStringLiteral("/03150024 Q1.csv")))
        stamps << QString::fromLatin1(l.left(l.indexOf(',')));
    // 14:05:09 and each minute after it; after the gap one after another
    // until the next-write time (14:10:09 + 1 min steps) has caught up.
    EXPECT_EQ(stamps, (QStringList{"03/15/2024 14:05:09", "03/15/2024 14:06:09", "03/15/2024 14:07:09",
                                   "03/15/2024 14:08:09", "03/15/2024 14:09:09", "03/15/2024 14:13:09",
                                   "03/15/2024 14:13:19", "03/15/2024 14:13:29", "03/15/2024 14:13:39",
                                   "03/15/2024 14:14:09"}));

    // The same input again keeps the next-write times: nothing twice.
    ASSERT_TRUE(t.translate(c));
    // The next-write time is now 14:15:09, past the last record at 14:14:59, so the second run
    // adds no line.
    EXPECT_EQ(linesOf(t.destination() + QStringLiteral("/03150024 Q1.csv")).size(), 10);

    // A seconds setting of 1 writes every record.
    CBinTranslation all;
    // A new object is needed, since t would go on from its own next-write times.
    ASSERT_TRUE(all.chooseInput(writeBin("log.bin", binOf(recs))));
    c.minutes = 0;
    c.seconds = 1;
    EXPECT_EQ(c.intervalSeconds(), 0);
    ASSERT_TRUE(all.translate(c));
    // An interval of 0 thins nothing: 30 + 12 records give 42 lines.
    EXPECT_EQ(linesOf(all.destination() + QStringLiteral("/03150024 Q1.csv")).size(), 42);
}

TEST_F(Translation, AppendingTakesTheChoicesAndTheStartTimeFromTheDataSet)
{
    const QString dest = DataRoot() + QStringLiteral("/old");
    QDir().mkpath(dest);
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dest + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Q1 ends at 14:06:09 and V at 14:09:09, so the start time found below tells which file it was
    // read from.
    write("03150024 Q1.csv", "03/15/2024 14:04:09,1.000,2.000\r\n03/15/2024 14:06:09,1.000,2.000\r\n");
    write("03150024 V.csv", "03/15/2024 14:04:09,1.000,2.000,,,,,,,,\r\n03/15/2024 14:09:09,1.000,2.000,,,,,,,,\r\n");
    CBinTranslation t;
    ASSERT_TRUE(t.chooseInput(writeBin("log.bin", binOf(every(5, 60)))));
    EXPECT_TRUE(CBinTranslation::holdsDataSet(dest));
    EXPECT_EQ(CBinTranslation::existingQuestion(dest),
              QStringLiteral("The folder old already exists\nDo you wish to append to the existing files\n\nClick YES to "
                             "append\nClick NO to overwrite any existing files\nClick Cancel to abort the translation"));
    ASSERT_TRUE(t.changeDestination(dest, CBinTranslation::Existing::Append));
    EXPECT_TRUE(t.appending());
    // Worked out from the files present and their filled columns: Q1 gives section 1 with flow and
    // level, and the first two columns of V give paths 1 and 2 with velocity.
    EXPECT_EQ(t.channels(), section(1) | path(1) | path(2));
    EXPECT_EQ(t.variables(), bit(SectionFlow) | bit(SectionLevel) | bit(PathVelocity));
    EXPECT_EQ(t.startTime(), QDateTime(QDate(2024, 3, 15), QTime(14, 6, 9)).toSecsSinceEpoch());   // Q1 lists first

    CBinTranslation::Choice c;
    c.channels = t.channels();
    c.variables = t.variables();
    ASSERT_TRUE(t.translate(c));
    const auto q1 = linesOf(dest + QStringLiteral("/03150024 Q1.csv"));
    // Of the five records from 14:05:09 on, only those later than 14:06:09 are added; the one at
    // exactly that time is already there. The first added is record 2, hence 2.010 and 3.002.
    ASSERT_EQ(q1.size(), 2 + 3);   // 14:07, 14:08, 14:09
    EXPECT_TRUE(q1[2].startsWith("03/15/2024 14:07:09,2.010,3.002"));
    // One start time holds for all files, so V gets the same three records as Q1.
    EXPECT_EQ(linesOf(dest + QStringLiteral("/03150024 V.csv")).size(), 2 + 3);

    // Cancel closes; overwrite removes only series files, and only inside the data root.
    EXPECT_FALSE(t.changeDestination(dest, CBinTranslation::Existing::Cancel));
    // Not a series file, so overwriting has to leave it in place while Q1 and V go.
    write("readme.txt", "keep me\r\n");
    ASSERT_TRUE(t.changeDestination(dest, CBinTranslation::Existing::Overwrite));
    EXPECT_EQ(ListFolder(dest + QStringLiteral("/*.*")), QStringList{"readme.txt"});
    EXPECT_TRUE(host.messages().last().startsWith(QStringLiteral("Removed 2 series files from ") + dest));
    const QString outside = testenv::freshDir(QStringLiteral("outside"));
    // Opening the temporary QFile creates an empty file, and its destructor closes it at the end
    // of the statement.
    QFile(outside + QStringLiteral("/03150024 Q1.csv")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(t.changeDestination(outside, CBinTranslation::Existing::Overwrite));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/03150024 Q1.csv")));
    // A refused folder leaves the previous destination in force.
    EXPECT_EQ(t.destination(), dest);
}

TEST_F(Translation, AnOutputFileThatCannotBeOpenedIsReportedOnce)
{
    CBinTranslation t;
    // A chunk holds 1000 records, so 2500 make chunks of 1000, 1000 and 500.
    ASSERT_TRUE(t.chooseInput(writeBin("log.bin", binOf(every(2500, 10)))));   // three chunks
    // A folder with the name of the ES file makes opening that file for writing fail.
    QDir().mkpath(t.destination() + QStringLiteral("/03150024 ES.csv"));
    CBinTranslation::Choice c;
    c.logStatus = true;
    c.channels = section(1);
    c.variables = bit(SectionFlow);
    int chunks = 0;
    ASSERT_TRUE(t.translate(c, [&](int64_t, int64_t) { ++chunks; }));
    EXPECT_EQ(chunks, 3);
    // The failure is reported for the first chunk only, and translate() still returns true because
    // the remaining files are written.
    ASSERT_EQ(host.messages().size(), 1) << host.messages().join(" | ").toStdString();
    EXPECT_TRUE(host.messages()[0].contains(t.destination() + QStringLiteral("/03150024 ES.csv")));
    // EP and EL follow ES: not written; the others are.
    EXPECT_FALSE(QFile::exists(t.destination() + QStringLiteral("/03150024 EP.csv")));
    EXPECT_EQ(linesOf(t.destination() + QStringLiteral("/03150024 Q1.csv")).size(), 2500);
}


// A cancel stops between chunks: the chunks written stay, as after a read
// error; the result says it was cancelled, not that something failed.
TEST_F(Translation, ACancelStopsBetweenChunksAndKeepsWhatWasWritten)
{
    CBinTranslation t;
    ASSERT_TRUE(t.chooseInput(writeBin("long.bin", binOf(every(2500, 1)))));
    CBinTranslation::Choice c;
    c.channels = section(1);
    c.variables = kAll;
    // The cancel takes effect after one chunk: the callback has run once and Q1 holds 1000 lines.
    host.cancelAtStep(1);
    int chunks = 0;
    EXPECT_FALSE(t.translate(c, [&](int64_t, int64_t) { ++chunks; }));
    EXPECT_TRUE(t.cancelled());
    EXPECT_EQ(chunks, 1);
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(" | ").toStdString();
    EXPECT_EQ(host.cancelledReports(), QStringList{"Cancelled."});
    const QString q1 = t.destination() + QLatin1Char('/') + t.prefix() + QStringLiteral(" Q1.csv");
    EXPECT_EQ(linesOf(q1).size(), 1000) << "the first chunk's records, one a second";
    // Progress counts records from 1, so 1001 is the start of the second chunk: its text was
    // shown, but none of its records were written.
    EXPECT_TRUE(host.progressTexts().contains(QStringLiteral("Translating long \u2013 record 1001 of 2500")));

    // The next translation runs to its end.
    CBinTranslation again;
    // This run uses the same host, whose cancel does not strike a second time.
    ASSERT_TRUE(again.chooseInput(writeBin("long.bin", binOf(every(2500, 1)))));
    EXPECT_TRUE(again.translate(c));
    EXPECT_FALSE(again.cancelled());
}
}  // namespace
