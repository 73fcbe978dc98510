// The download of a 3640 log into a data set over a meter served in the test
// process: the directory step, the block range, storing blocks (read back
// with the meter's own data-set reader), appending, overwriting, cancel and
// failures, and meter settings that must be refused.
#include "common/fake_log_meter.h"
#include "common/read_all.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "base/file_utils.h"
#include "datalog/data_set.h"
#include "datalog/log_retrieval.h"
#include "link/comm_center.h"
#include "meter/c3640.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace logvar;
constexpr int32_t bit(int b) { return int32_t(1) << b; }
// Sections and paths are numbered from 1 but mask bits from 0, so section(1) is 1, section(3) is
// 4, and path(1) is the bit at kPathShift3640 itself. Passing 0 would give a negative shift for a
// section.
constexpr int32_t section(int s) { return bit(s - 1); }
constexpr int32_t path(int p) { return bit(kPathShift3640 + p - 1); }

// The date is taken as local time, so the seconds depend on the machine's time zone. The expected
// stamps in the tests hold as long as the code that prints them also works in local time.
int64_t at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

// Splits at LF only, so each CR stays at the end of its line and the expected texts below can
// check for it. The empty piece after a final LF is dropped, which makes the list size the number
// of records in the file.
QList<QByteArray> linesOf(const QString& path)
{
    QList<QByteArray> lines = readAll(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each test gets its own fixture object, and so its own scripted host, meter and start folder;
// answers queued or blocks counted in one test do not reach the next.
class Retrieval : public ::testing::Test {
protected:
    void SetUp() override
    {
        start = testenv::freshDir(QStringLiteral("start"));
        setStartFolder(start);
        QDir().mkpath(DataRoot());
        // Only the data root is created, not this folder. A test that wants the question about an
        // existing data set, or an append, has to make the folder first.
        folder = DataRoot() + QStringLiteral("/plant");
    }
    // Runs a whole retrieval as the dialog does; the steps taken.
    std::vector<CLogRetrieval::Step> run(CLogRetrieval& r)
    {
        // An empty result means that prepare() or start() refused, or that there was no block to
        // fetch. finish() runs in each of these cases too, so a refused run is closed like a
        // complete one.
        std::vector<CLogRetrieval::Step> steps;
        r.setFolder(folder);
        if (r.prepare() && r.start())
            while (r.hasNext())
                steps.push_back(r.next());
        r.finish();
        return steps;
    }
    // The standard main file: N = 5, sections 1 and 2, flow and level, 15 min.
    void standard(int64_t records, int64_t from)
    {
        // N is 5 because the time takes column 0 of each record, followed by flow and level for
        // section 1 (columns 1 and 2) and for section 2 (columns 3 and 4). A block of 16380 values
        // therefore holds 3276 whole records.
        meter.configure(LogFile::Main, false, bit(SectionFlow) | bit(SectionLevel), section(1) | section(2), 900);
        meter.fill(LogFile::Main, records, from);
    }

    // The target that run() hands to the retrieval. Tests reassign it between runs to aim the next
    // one at another data set.
    QString start, folder;
    ScriptedHost host;
    FakeLogMeter meter;
};

TEST_F(Retrieval, DirectoryStepAndEveryBlockStored)
{
    // 100,000 values over 16380 per block is a little more than 6, hence 7 blocks, and 20000
    // records of 15 minutes are the 5000 hours in the summary line.
    standard(20000, at(2024, 3, 15, 14, 5, 10));   // 100,000 values: 7 blocks
    CLogRetrieval r(meter);
    ASSERT_TRUE(r.readDirectory());
    EXPECT_EQ(r.plan().summaryLine(), QStringLiteral("  7 Blocks Saved = 5000.0 Hours"));
    EXPECT_FALSE(r.singleBlockRead());
    EXPECT_EQ(host.statusTexts(),
              (QStringList{"Getting datalog directory...", "Retrieving the current Datalog parameters...",
                           "Getting the Firmware version...", "Retrieving the Real-Time Clock parameters...",
                           "Ready..."}));
    EXPECT_EQ(meter.resumes, 1) << "the meter is not left stopped after the directory";

    r.choice().allData = true;
    const auto steps = run(r);
    EXPECT_EQ(steps, std::vector<CLogRetrieval::Step>(7, CLogRetrieval::Step::Stored));
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // Asking for all data also fills in the block count, so the choice shows the 7 blocks that
    // were really fetched.
    EXPECT_EQ(r.choice().recentBlocks, 7);
    EXPECT_EQ(r.prefix(), QStringLiteral("03152024"));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(" | ").toStdString();

    const QString q1 = folder + QStringLiteral("/03152024 Q1.csv");
    const auto lines = linesOf(q1);
    ASSERT_EQ(lines.size(), 20000);
    // The fake meter's values tell where they came from: the record index plus a hundredth of the
    // column. Record 0 has 0.010 and 0.020 for section 1, and record 1 has 1.030 and 1.040 for
    // section 2, so a shifted column or record shows in the text.
    EXPECT_EQ(lines[0], QByteArray("03/15/2024 14:05:10,0.010,0.020\r"));
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q2.csv"))[1], QByteArray("03/15/2024 14:20:10,1.030,1.040\r"));
    // Neither status nor totals are in the variable mask, and a file without logged variables is
    // not created at all.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/03152024 E.csv")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/03152024 T1.csv")));

    // The meter's own reader takes them back.
    CCommCenter center;
    C3640 reader(&center);
    reader.setDataSetKind(int32_t(DataSetKind::Csv));
    ASSERT_EQ(reader.OpenDataSet(folder), 20000);
    // The record numbers sit on the seams: 3276 is the last record of block 0 and 3277 the first
    // of block 1, while 20000 ends the short last block. The reader counts from 1 and the fake
    // meter from 0, hence n - 1.
    for (int n : {1, 3276, 3277, 19999, 20000}) {
        ASSERT_EQ(reader.ReadDataSetRecord(n, 1), n);
        EXPECT_FLOAT_EQ(reader.liveData().SectionFlow[1], FakeLogMeter::value(n - 1, 3)) << n;
        EXPECT_FLOAT_EQ(reader.liveData().SectionLevel[1], FakeLogMeter::value(n - 1, 4)) << n;
    }
}

TEST_F(Retrieval, MostRecentBlocksOldestFirst)
{
    standard(20000, at(2024, 3, 15, 14, 5, 10));
    CLogRetrieval r(meter);
    r.choice().recentBlocks = 3;
    const auto steps = run(r);
    EXPECT_EQ(steps.size(), 3u);
    // With 7 blocks in the log, the 3 most recent are 4, 5 and 6. They are fetched in rising order
    // so that the lines in the files stay in time order.
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{4, 5, 6}));
    // The last block holds 344 records; the data set names itself after block 4's first.
    EXPECT_EQ(linesOf(folder + QStringLiteral("/") + r.prefix() + QStringLiteral(" Q1.csv")).size(), 2 * 3276 + 344);
    // Index 4 * 16380 is the time column of block 4's first record, number 13104 from 0. That is
    // 136.5 days after the start of the log, so the prefix differs from the one a full retrieval
    // gets.
    EXPECT_EQ(r.prefix(), LogDataSetPrefix(meter.mainLog[size_t(4 * 16380)]));
    // More than there are: all of them.
    meter.blocksRead.clear();
    CLogRetrieval again(meter);
    again.choice().recentBlocks = 12;
    // A new folder is needed because the first run created the old one, and an existing data set
    // would bring up the overwrite question.
    folder = DataRoot() + QStringLiteral("/second");
    run(again);
    EXPECT_EQ(meter.blocksRead.size(), 7u);
}

TEST_F(Retrieval, EveryFileInItsOrderAndFormat)
{
    // Status, every variable, sections 1 and 3, paths 2 and 4, temporary file.
    meter.configure(LogFile::Temporary, true, kAll, section(1) | section(3) | path(2) | path(4), 60);
    meter.twelveHourClock = true;
    meter.fill(LogFile::Temporary, 100, at(2024, 3, 15, 14, 5, 10));
    CLogRetrieval r(meter);
    r.choice().allData = true;
    ASSERT_TRUE(r.readDirectory());
    EXPECT_TRUE(r.twelveHour());
    // The 42 values are the time, 3 for status, 4 for each of two sections, 2 totals, 10 for each
    // of two paths and 8 levels. The column numbers below follow from this order.
    EXPECT_EQ(r.plan().n, 1 + 3 + 2 * 4 + 2 + 2 * 10 + 8);
    run(r);
    const QString base = folder + QStringLiteral("/03152024 ");
    // value(0) gives an empty line when the file has none, so a missing file fails the comparison
    // instead of reading past the end of the list.
    const auto first = [&](const char* code) { return linesOf(base + QLatin1String(code) + ".csv").value(0); };
    // Record 0: status 0 1 2; section 1: columns 4-7; section 3: 8-11; totals
    // 12-13; path 2: 14-23 (velocity 14); path 4: 24-33 (velocity 24); levels 34-41.
    const QByteArray stamp = "03/15/2024 02:05:10 PM";
    EXPECT_EQ(first("E"), stamp + ",0,1,2\r");
    EXPECT_EQ(first("Q1"), stamp + ",0.040,0.050\r");
    EXPECT_EQ(first("T1"), stamp + ",0,0.070\r");
    EXPECT_EQ(first("Q3"), stamp + ",0.080,0.090\r");
    EXPECT_EQ(first("T3"), stamp + ",0,0.110\r");
    EXPECT_EQ(first("S"), stamp + ",0.120,0\r");
    // Paths keep their place in the velocity file: 1 and 3 are not selected and leave empty
    // fields, and the line ends after path 4, the highest one selected.
    EXPECT_EQ(first("V"), stamp + ",,0.140,,0.240\r");
    // A path has ten columns, but its first, the velocity in column 14, goes to the V file. Its
    // own file takes the other nine, columns 15 to 23.
    EXPECT_EQ(first("P2"), stamp + ",0.150,0.160,0.170,0.180,0.190,0.200,0.210,0.220,0.230\r");
    EXPECT_EQ(first("P4"), stamp + ",0.250,0.260,0.270,0.280,0.290,0.300,0.310,0.320,0.330\r");
    EXPECT_EQ(first("L"), stamp + ",0.340,0.350,0.360,0.370,0,0,0,0\r");
    // Record 99 lies 99 minutes after 14:05:10, at 15:44:10. The first four levels keep three
    // decimals while the last four are written as whole numbers, so 99.380 becomes 99.
    EXPECT_EQ(linesOf(base + "L.csv").value(99), QByteArray("03/15/2024 03:44:10 PM,99.340,99.350,99.360,99.370,99,99,99,99\r"));
    for (const char* missing : {"Q2", "T2", "Q4", "P1", "P3", "P5"})
        EXPECT_FALSE(QFile::exists(base + QLatin1String(missing) + ".csv")) << missing;
}

TEST_F(Retrieval, ThePathFileOfASelectedPathHoldsNineColumnsEvenWithoutItsVariables)
{
    // Path 10 is selected, but no path variable is in the mask. Its file is still written, with
    // nine empty fields after the stamp, while the velocity file is left out.
    meter.configure(LogFile::Main, false, bit(SumOfFlows) | bit(LevelBits), path(10), 60);
    meter.fill(LogFile::Main, 10, at(2024, 3, 15, 14, 5, 10));
    CLogRetrieval r(meter);
    run(r);
    const QString base = folder + QStringLiteral("/03152024 ");
    EXPECT_EQ(linesOf(base + "P10.csv").value(0), QByteArray("03/15/2024 14:05:10,,,,,,,,,\r"));
    // Only one of the two totals is logged. The other leaves an empty field, so the number of
    // fields does not change with the mask; the level file does the same for its first four
    // columns.
    EXPECT_EQ(linesOf(base + "S.csv").value(0), QByteArray("03/15/2024 14:05:10,0.010,\r"));
    EXPECT_EQ(linesOf(base + "L.csv").value(0), QByteArray("03/15/2024 14:05:10,,,,,0,0,0,0\r"));
    EXPECT_FALSE(QFile::exists(base + "V.csv"));
}

TEST_F(Retrieval, AppendingLeavesOutWhatTheDataSetHolds)
{
    // 33 records at 15 minutes span 32 intervals, which is 8 hours.
    standard(33, at(2024, 3, 15, 6, 0));   // 06:00 to 14:00
    QDir().mkpath(folder);
    {
        QFile f(folder + QStringLiteral("/03152024 Q1.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("03/15/2024 09:45:00,1.000,2.000\r\n03/15/2024 10:00:00,1.000,2.000\r\n");
    }
    // The clock stands four hours after the last stamp in the data set. That is 16 records of 15
    // minutes, far less than the 3276 in a block, so one block is enough.
    meter.now = at(2024, 3, 15, 14, 0);
    CLogRetrieval r(meter);
    r.setAppend(true);
    r.choice().recentBlocks = 5;
    r.setFolder(folder);
    ASSERT_TRUE(r.readDirectory());
    ASSERT_TRUE(r.chooseDataSet());
    EXPECT_EQ(r.appendCount(), 1);
    // The count worked out for the append replaces the 5 blocks asked for above.
    EXPECT_EQ(r.choice().recentBlocks, 1);
    EXPECT_EQ(r.startTime(), at(2024, 3, 15, 10, 0));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.next(), CLogRetrieval::Step::Stored);
    r.finish();
    auto lines = linesOf(folder + QStringLiteral("/03152024 Q1.csv"));
    // The one block brings all 33 records. The 17 from 06:00 to 10:00 are left out, the one at
    // exactly 10:00 included, and the 16 from 10:15 on follow the two lines already there.
    ASSERT_EQ(lines.size(), 2 + 16);
    EXPECT_TRUE(lines[2].startsWith("03/15/2024 10:15:00,")) << lines[2].toStdString();
    EXPECT_TRUE(lines.last().startsWith("03/15/2024 14:00:00,"));
    // Q2 did not exist: it gets the new records only, under the data set's prefix.
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q2.csv")).size(), 16);

    // Again: the start time is found anew, nothing is written twice.
    ASSERT_TRUE(r.prepare() && r.start());
    EXPECT_EQ(r.next(), CLogRetrieval::Step::Stored);
    r.finish();
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q1.csv")).size(), 18);
    // The count belongs to one run: the first wrote 16 records, and the second starts from 0
    // again. A block whose records are all left out still counts as Stored.
    EXPECT_EQ(r.recordsWritten(), 0);
}

TEST_F(Retrieval, AppendingWithoutAnIntervalTakesEveryBlock)
{
    standard(20000, at(2024, 3, 15, 6, 0));
    // With both interval fields at 0, the time since the last stamp cannot be turned into a number
    // of records. All 7 blocks are then taken, rather than a guess that might leave a gap.
    meter.params.MainMinute = 0;
    meter.params.MainInterval = 0;
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/03152024 Q1.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("03/15/2024 10:00:00,1.000,2.000\r\n");
    // QFile buffers what is written, so the file must be closed before the retrieval looks for the
    // last stamp in it.
    f.close();
    CLogRetrieval r(meter);
    r.setAppend(true);
    r.setFolder(folder);
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(r.appendCount(), 7);
    EXPECT_EQ(r.choice().recentBlocks, 7);
}

TEST_F(Retrieval, ADataSetWithoutAStartTime)
{
    standard(100, at(2024, 3, 15, 6, 0));
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/03152024 Q1.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The year has two digits here, where a retrieved line has four, and no start time is found
    // from it.
    f.write("03/15/24 10:00:00,1.000000,2.000000\r\n");   // live logging's form
    f.close();
    CLogRetrieval r(meter);
    r.setAppend(true);
    r.setFolder(folder);
    host.answerYes();
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(host.questions(),
              QStringList{"Unable to determine a start time for appending the data\n\nDo you want to collect all blocks?"});
    // A yes turns the append into a plain retrieval of all blocks, but not into an overwrite: the
    // live line stays and the 100 records join it, which makes 101.
    EXPECT_FALSE(r.appending());
    EXPECT_TRUE(r.choice().allData);
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.next(), CLogRetrieval::Step::Stored);
    r.finish();
    // lines go to the files of the block's own prefix, beside the live ones
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q1.csv")).size(), 101);

    // An empty folder has no file to take a time from.
    const QString empty = DataRoot() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    CLogRetrieval e(meter);
    e.setAppend(true);
    e.setFolder(empty);
    // Without any file there is nothing to collect beside, so prepare() fails and asks for a new
    // name.
    EXPECT_FALSE(e.prepare());
    EXPECT_EQ(host.messages().last(), QStringLiteral("Unable to determine a start time\n\nPlease enter a new name for this Data set"));
}

TEST_F(Retrieval, OverwriteRemovesOnlyTheSeriesFilesInsideTheDataRoot)
{
    standard(50, at(2024, 3, 15, 6, 0));
    QDir().mkpath(folder + QStringLiteral("/keep"));
    // Three names have a date prefix and a known series code, and those go whatever their date. X
    // is not a series code and plan.csv has no date, so both stay, as do the text file and the
    // subfolder.
    for (const char* name : {"03152024 Q1.csv", "03142024 V.csv", "03142024 P10.csv", "notes.txt", "03152024 X.csv",
                             "plan.csv"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("01/01/2024 00:00:00,9\r\n");
    }
    CLogRetrieval r(meter);
    host.answerYes();   // "Data set plant already exists": Overwrite
    const auto steps = run(r);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(host.questions(), QStringList{"Data set plant already exists\n\nPress Yes to Overwrite or No to Append"});
    const QString said = host.messages().value(0);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Removed 3 series files from ") + folder)) << said.toStdString();
    EXPECT_TRUE(said.contains("03142024 P10.csv"));
    for (const char* kept : {"notes.txt", "03152024 X.csv", "plan.csv", "keep"})
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kept))) << kept;
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/03142024 V.csv")));
    // 50 lines and not 51: the old Q1 file was removed, not added to.
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q1.csv")).size(), 50);

    // No appends instead.
    meter.now = at(2024, 3, 15, 20, 0);
    host.answerNo();
    run(r);
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q1.csv")).size(), 50);

    // Outside the data root, or named with "..": refused, nothing removed, nothing read.
    const QString outside = testenv::freshDir(QStringLiteral("elsewhere"));
    QFile victim(outside + QStringLiteral("/03152024 Q1.csv"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    // The second target begins with the text of the data root and leaves it through "..", so
    // comparing the start of the path alone would let it pass.
    for (const QString& target : {outside, DataRoot() + QStringLiteral("/../../") + QFileInfo(outside).fileName()}) {
        meter.blocksRead.clear();
        folder = target;
        host.answerYes();
        CLogRetrieval fresh(meter);
        EXPECT_TRUE(run(fresh).empty());
        EXPECT_TRUE(host.messages().last().endsWith(QStringLiteral("Nothing was removed"))) << host.messages().last().toStdString();
        EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/03152024 Q1.csv")));
        EXPECT_TRUE(meter.blocksRead.empty());
    }
}

TEST_F(Retrieval, CancelDuringTheSecondBlockKeepsTheFirst)
{
    standard(20000, at(2024, 3, 15, 6, 0));
    CLogRetrieval r(meter);
    r.choice().recentBlocks = 3;
    // The cancel arrives in the middle of block 5, from inside the read itself, as a press of the
    // button would while next() is still running.
    meter.onSubBlock = [&](int block, int sub) {
        if (block == 5 && sub == 2)
            r.cancel();
    };
    const auto steps = run(r);
    EXPECT_EQ(steps, (std::vector<CLogRetrieval::Step>{CLogRetrieval::Step::Stored, CLogRetrieval::Step::Cancelled}));
    EXPECT_EQ(meter.cancels, 1);
    // Block 5 counts as read because its transfer had begun, but none of its records reach the
    // files: Q1 holds the 3276 lines of block 4 alone.
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{4, 5}));
    const QStringList status = host.statusTexts();
    EXPECT_TRUE(status.contains(QStringLiteral("User has cancelled transfer...Exiting loop")));
    EXPECT_EQ(status.last(), QStringLiteral("Ready..."));
    const QString q1 = folder + QLatin1Char('/') + r.prefix() + QStringLiteral(" Q1.csv");
    EXPECT_EQ(linesOf(q1).size(), 3276);

    // The next retrieval runs to its end, appending after what the first stored.
    meter.onSubBlock = nullptr;
    meter.now = -1;
    host.answerNo();   // exists: append
    // The same object is used again, so the earlier cancel must not carry over into this run.
    const auto again = run(r);
    EXPECT_EQ(again.back(), CLogRetrieval::Step::Stored);
    // Blocks 0 to 4 cover the first 16380 records. The remaining 3620 are blocks 5 and 6, so the
    // cancelled block is fetched again in full, with no gap and no line twice.
    EXPECT_EQ(linesOf(q1).size(), 3276 + (20000 - 5 * 3276));
}

TEST_F(Retrieval, AFailedBlockReadEndsTheRunAndKeepsWhatWasStored)
{
    standard(20000, at(2024, 3, 15, 6, 0));
    meter.failBlockRead = 5;
    CLogRetrieval r(meter);
    r.choice().recentBlocks = 3;
    const auto steps = run(r);
    EXPECT_EQ(steps, (std::vector<CLogRetrieval::Step>{CLogRetrieval::Step::Stored, CLogRetrieval::Step::Failed}));
    EXPECT_EQ(host.messages(), QStringList{"Block transfer failed\n\nCommunication lost"});
    EXPECT_EQ(linesOf(folder + QLatin1Char('/') + r.prefix() + QStringLiteral(" Q2.csv")).size(), 3276);
    // The first resume follows the directory step and the second the block transfer, so a failed
    // read does not leave the meter stopped either.
    EXPECT_EQ(meter.resumes, 2);
}

TEST_F(Retrieval, ConfirmationPerBlockAndTheSingleReadFirmware)
{
    standard(20000, at(2024, 3, 15, 6, 0));
    meter.firmwareText = QStringLiteral("81500000");
    int runs = 0;
    CLogRetrieval r(meter);
    r.choice().recentBlocks = 3;
    r.choice().confirmEachBlock = true;
    // The answers are used up in the order they are queued. The folder does not exist yet, so no
    // overwrite question takes the first one, and the three belong to blocks 4, 5 and 6.
    host.answerYes();
    host.answerNo();
    host.answerYes();
    meter.onSubBlock = [&](int, int) { ++runs; };
    const auto steps = run(r);
    EXPECT_EQ(steps, (std::vector<CLogRetrieval::Step>{CLogRetrieval::Step::Stored, CLogRetrieval::Step::Skipped,
                                                        CLogRetrieval::Step::Stored}));
    EXPECT_EQ(host.questions(), QStringList(3, QStringLiteral("Retrieve Next Block?")));
    EXPECT_TRUE(r.singleBlockRead());
    EXPECT_EQ(runs, 0) << "firmware 8... reads each block in one piece";
    // The question comes before the transfer: the block that was declined is not read, and the run
    // goes on with the next one.
    EXPECT_EQ(meter.blocksRead, (std::vector<int>{4, 6}));
}

TEST_F(Retrieval, MeterSettingsThatCannotDescribeTheLogAreRefusedBeforeAnyBlock)
{
    struct Case {
        const char* what;
        std::function<void(FakeLogMeter&)> spoil;
        const char* says;
    } cases[] = {
        {"N of 0", [](FakeLogMeter& m) { m.params.MainNumParameters = 0; }, "reports 0 values per record"},
        {"N against the masks", [](FakeLogMeter& m) { m.params.MainNumParameters = 4; }, "logs make 5"},
        {"too many values", [](FakeLogMeter& m) { m.mainLog.resize(196565); }, "holds at most 196560"},
    };
    for (const Case& c : cases) {
        // Configures and fills the meter anew, so that what the previous case spoiled does not
        // reach this one.
        standard(100, at(2024, 3, 15, 6, 0));
        c.spoil(meter);
        meter.blocksRead.clear();
        host.clear();
        folder = DataRoot() + QStringLiteral("/") + QLatin1String(c.what);
        CLogRetrieval r(meter);
        r.choice().allData = true;
        EXPECT_TRUE(run(r).empty()) << c.what;
        EXPECT_FALSE(r.directoryKnown());
        // Two messages are expected: the first names the setting that does not fit, the second
        // says that the collection is given up.
        ASSERT_EQ(host.messages().size(), 2) << c.what;
        EXPECT_TRUE(host.messages()[0].contains(QLatin1String(c.says))) << host.messages()[0].toStdString();
        EXPECT_EQ(host.messages()[1], QStringLiteral("Unable to retrieve the Datalog Directory\n\nCollection is aborted"));
        EXPECT_TRUE(meter.blocksRead.empty()) << c.what;
        // The refusal comes before anything is written, so not even an empty data set folder is
        // left behind.
        EXPECT_FALSE(QFileInfo::exists(folder)) << c.what;
    }
}

TEST_F(Retrieval, DirectoryAndParameterFailures)
{
    standard(100, at(2024, 3, 15, 6, 0));
    meter.directoryCode = 0;
    CLogRetrieval r(meter);
    EXPECT_FALSE(r.readDirectory());
    // An answer of 0 is asked for again, three reads in all, before the log is called empty. An
    // answer of -1 ends the step after one read.
    EXPECT_EQ(meter.directoryReads, 3);
    EXPECT_EQ(host.messages(), QStringList{"No Data Available for Collection"});
    meter.directoryCode = -1;
    meter.directoryReads = 0;
    EXPECT_FALSE(r.readDirectory());
    EXPECT_EQ(meter.directoryReads, 1);
    meter.directoryCode = 1;
    meter.failGetParams = true;
    host.clear();
    EXPECT_FALSE(r.readDirectory());
    EXPECT_EQ(host.messages(),
              QStringList{"Communications with Flowmeter Failed\n\nUnable to retrieve current Flowmeter parameters"});
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
}

TEST_F(Retrieval, AFileThatCannotBeOpenedIsReportedOnceAndTheOthersAreWritten)
{
    standard(20000, at(2024, 3, 15, 14, 5, 10));
    QDir().mkpath(folder + QStringLiteral("/03152024 Q1.csv"));   // a folder where the file should be
    CLogRetrieval r(meter);
    r.choice().recentBlocks = 7;
    host.answerYes();   // exists: overwrite (the folder named like a series file stays)
    const auto steps = run(r);
    EXPECT_EQ(steps.size(), 7u);
    // Each of the 7 blocks has lines for Q1, yet the failure is reported once and not once per
    // block.
    const QStringList failures = host.messages().filter(QStringLiteral("Unable to write data record"));
    ASSERT_EQ(failures.size(), 1) << host.messages().join(" | ").toStdString();
    EXPECT_TRUE(failures[0].contains(folder + QStringLiteral("/03152024 Q1.csv")));
    EXPECT_EQ(r.failures().count(), 1);
    // Q2 is complete, so one file that cannot be opened does not cost the others any of their
    // records.
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q2.csv")).size(), 20000);
}

TEST_F(Retrieval, APipeUnderASeriesFileNameNeitherBlocksNorTakesLines)
{
    standard(100, at(2024, 3, 15, 6, 0));
    QDir().mkpath(folder);
    // Opening a pipe normally waits until its other end is opened too. Code that opened this one
    // like a plain file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/03152024 Q1.csv")).constData(), 0600), 0);
    CLogRetrieval r(meter);
    r.setAppend(true);
    host.answerYes();   // no start time: collect all blocks
    const auto steps = run(r);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(host.messages().value(0), QStringLiteral("File System Error: Unable to find last saved record time stamp"));
    // The pipe is met twice, when the append looks for the last stamp and when the lines are
    // written, and each time gives one message.
    ASSERT_EQ(host.messages().size(), 2);
    EXPECT_TRUE(host.messages()[1].startsWith(QStringLiteral("File System Error: Unable to write data record to file")));
    EXPECT_TRUE(host.messages()[1].contains(folder + QStringLiteral("/03152024 Q1.csv")));
    EXPECT_EQ(linesOf(folder + QStringLiteral("/03152024 Q2.csv")).size(), 100);
}

}  // namespace
