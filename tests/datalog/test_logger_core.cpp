// The arithmetic of the meter's data logger: values per record, the capacity
// line, the block plan and its refusals, LogTimeWords, start times and the
// append count, the 2930 extraction count, and the value formatting the
// series writers use.
#include "common/test_env.h"
#include "datalog/fixed_format.h"
#include "datalog/log_block.h"
#include "datalog/log_time.h"
#include "datalog/logger_settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <charconv>
#include <random>
#include <thread>

namespace {

using namespace logvar;

// The literal is widened to int32_t before the shift so the result has the type of the variable
// and channel masks. It expects b from 0 to 31.
constexpr int32_t bit(int b) { return int32_t(1) << b; }
// Sections are numbered from 1 but bits from 0, hence the minus one: section 2 becomes mask 2.
// Passing 0 would shift by a negative count, which is undefined.
constexpr int32_t section3640(int s) { return bit(s - 1); }
// Paths share the channel mask with the sections and start at the shift constant, so path 1 lands
// exactly on bit kPathShift3640.
constexpr int32_t path3640(int p) { return bit(kPathShift3640 + p - 1); }
constexpr int32_t section2930(int s) { return bit(s - 1); }
// Same layout idea as path3640 but with the 2930's own shift, so a path mask must be built with
// the helper of the meter it is meant for.
constexpr int32_t path2930(int p) { return bit(kPathShift2930 + p - 1); }

TEST(LoggerSettings, ValuesPerRecordCountsEachSelectedValue)
{
    // Each count starts at 1 for the time word. Two section variables on two sections add 4,
    // giving 5, and the status flag adds 3 more, giving 8. EnvelopeTime takes two values per path
    // and PathVelocity one, so two paths give 1 + 2 * 3 = 7. Sums and levels need no channel, and
    // channels without variables add nothing, which leaves the last case at 1.
    struct Case {
        bool status;
        int32_t variables, channels;
        int n;
    } cases[] = {
        {false, bit(SectionFlow) | bit(SectionLevel), section3640(1) | section3640(2), 5},
        {true, bit(SectionFlow) | bit(SectionLevel), section3640(1) | section3640(2), 8},
        {false, bit(TravelTime), path3640(10), 3},   // two per path
        {false, bit(EnvelopeTime) | bit(PathVelocity), path3640(1) | path3640(2), 7},
        {false, bit(SumOfFlows) | bit(SumOfVolumes), 0, 3},
        {false, bit(LevelInput) | bit(LevelBits), 0, 9},
        {true, kAll, kChannelMask3640, 1 + 3 + 4 * 4 + 2 + 10 * 10 + 8},
        {false, 0, kChannelMask3640, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValuesPerRecord(c.status, c.variables, c.channels), c.n) << c.variables << " " << c.channels;
}

TEST(LoggerSettings, CapacityLine)
{
    // The main file holds 196,560 values, so 5 per record leave 39,312 records. At 15 minutes each
    // that is 9,828 hours, or 409.5 days: 58 weeks, 3 days and 12 hours.
    EXPECT_EQ(CapacityLine(LogFile::Main, 15 * 60, 5), QStringLiteral("Memory Capacity = 58 Weeks, 3 Days, 12 Hours. 5 Variables Chosen"));
    // The temporary file holds 16,380 values: 3,276 records of 15 minutes make 819 hours, which is
    // 34 days and 3 hours.
    EXPECT_EQ(CapacityLine(LogFile::Temporary, 15 * 60, 5), QStringLiteral("Memory Capacity = 4 Weeks, 6 Days, 3 Hours. 5 Variables Chosen"));
    // With an interval of 0 every time part is 0, so just the variable count remains after the
    // equals sign.
    EXPECT_EQ(CapacityLine(LogFile::Main, 0, 5), QStringLiteral("Memory Capacity = 5 Variables Chosen"));
    // A part that is 0 is left out; 196,560 records of 24 h do not overflow.
    EXPECT_EQ(CapacityLine(LogFile::Main, 3600, 196560), QStringLiteral("Memory Capacity = 1 Hours. 196560 Variables Chosen"));
    // The span is 196,560 * 86,400 = 16,982,784,000 seconds, more than 32 bits can hold, so the
    // product has to be formed in a wider type. It divides into whole weeks, so no days or hours
    // are printed.
    EXPECT_EQ(CapacityLine(LogFile::Main, 86400, 1), QStringLiteral("Memory Capacity = 28080 Weeks, 1 Variables Chosen"));
    // Zero values per record must not reach a division; the line then carries no duration at all.
    EXPECT_EQ(CapacityLine(LogFile::Main, 900, 0), QStringLiteral("Memory Capacity = 0 Variables Chosen"));
}

TEST(LoggerSettings, ExtractionCount)
{
    // Unlike ValuesPerRecord, this count has no time word: one flow on one section is 1, and an
    // empty selection is 0.
    EXPECT_EQ(ExtractionCount(false, section2930(5), bit(SectionFlow)), 1);
    EXPECT_EQ(ExtractionCount(false, 0, bit(LevelBits)), 8);
    EXPECT_EQ(ExtractionCount(false, 0, 0), 0);
    // The flag alone accounts for three values, the same number that the status adds to a record
    // in ValuesPerRecord.
    EXPECT_EQ(ExtractionCount(true, 0, 0), 3);
    const int32_t channels = path2930(3);
    // The count with GainDb alone is taken as a baseline, so the next check pins what PathVelocity
    // adds without fixing how many values the gain itself needs.
    const int before = ExtractionCount(false, channels, bit(GainDb));
    EXPECT_EQ(ExtractionCount(false, channels, bit(GainDb) | bit(PathVelocity)), before + 1);
    // Travel time gives two values per path, so paths 3 and 10 together give 4.
    EXPECT_EQ(ExtractionCount(false, path2930(3) | path2930(10), bit(TravelTime)), 4);
}

TEST(LoggerSettings, VariablesByNameOrNumber)
{
    // The result is an optional. Comparing it with a plain value passes just when it holds that
    // value, so an unknown name fails here too.
    EXPECT_EQ(LoggedVariableBit(QStringLiteral("Path travel time")), TravelTime);
    EXPECT_EQ(LoggedVariableBit(QStringLiteral("gain (%)")), GainPct);
    EXPECT_EQ(LoggedVariableBit(QStringLiteral("15")), LevelBits);
    // Numbers end at 15, and a word that is just part of a variable's name is not accepted as a
    // match.
    EXPECT_FALSE(LoggedVariableBit(QStringLiteral("16")));
    EXPECT_FALSE(LoggedVariableBit(QStringLiteral("Flow")));
}

TEST(LoggerSettings, StoringAFileKeepsTheOtherFilesWords)
{
    // The fields are given distinct non-zero values first, so that a store which clears or
    // overwrites too much shows up in the checks below.
    DatalogParams d{};
    d.Unnamed1 = 7;
    d.Unnamed2 = 9;
    d.TempInterval = 123;
    LogFileSettings s;
    s.logStatus = true;
    s.hours = 1;
    s.minutes = 2;
    s.seconds = 3;
    s.variables = bit(SectionFlow);
    s.channels = section3640(2);
    StoreFileSettings(d, LogFile::Main, s);
    // 1 hour, 2 minutes and 3 seconds are 3600 + 120 + 3 = 3723 seconds.
    EXPECT_EQ(d.MainInterval, 3723);
    // The settings never had their value count filled in; storing derives it from the masks: 1
    // time word, 3 status values and 1 flow make 5.
    EXPECT_EQ(d.MainNumParameters, 5);
    // Storing the main file zeroes Unnamed1 and leaves Unnamed2 alone; storing the temporary file
    // below is what zeroes Unnamed2.
    EXPECT_EQ(d.Unnamed1, 0);
    EXPECT_EQ(d.Unnamed2, 9);
    EXPECT_EQ(d.TempInterval, 123);
    const LogFileSettings back = FileSettings(d, LogFile::Main);
    EXPECT_EQ(back.intervalSeconds(), 3723);
    EXPECT_EQ(back.valuesPerRecord, 5);
    EXPECT_EQ(back.channels, section3640(2));
    StoreFileSettings(d, LogFile::Temporary, s);
    EXPECT_EQ(d.Unnamed2, 0);
    EXPECT_EQ(d.TempNumParameters, 5);
}

// ---- the block plan ----

DatalogParams params(LogFile file, bool status, int32_t variables, int32_t channels, int minutes)
{
    // Everything starts at zero, so the file that is not chosen keeps empty settings. TempMain
    // selects the file: 1 for main, 0 for temporary. The value count comes from StoreFileSettings,
    // which keeps it consistent with the masks until a test changes it.
    DatalogParams d{};
    d.TempMain = file == LogFile::Main ? 1 : 0;
    LogFileSettings s;
    s.logStatus = status;
    s.minutes = minutes;
    s.variables = variables;
    s.channels = channels;
    StoreFileSettings(d, file, s);
    return d;
}

LogDirectory directory(uint32_t main, uint32_t temp)
{
    // The directory gives the number of words logged per file, main in word 0 and temporary in
    // word 1.
    LogDirectory d;
    d.words[0] = main;
    d.words[1] = temp;
    return d;
}

TEST(LogPlan, MainFileOf100000Values)
{
    const auto d = params(LogFile::Main, false, bit(SectionFlow) | bit(SectionLevel), section3640(1) | section3640(2), 15);
    // With 5 values per record a block of 16,380 words holds 3,276 whole records. 100,000 words
    // need 7 blocks: six full ones take 98,280 words and the last has 1,720, which is 344 records.
    const LogPlan p = PlanOf(d, directory(100000, 0));
    EXPECT_TRUE(CheckLogPlan(p).isEmpty());
    EXPECT_EQ(p.n, 5);
    EXPECT_EQ(p.blockLength, 16380);
    EXPECT_EQ(p.recordsPerBlock(), 3276);
    EXPECT_EQ(p.blocks, 7);
    EXPECT_EQ(p.wordsOfBlock(6), 1720);
    EXPECT_EQ(p.wordsOfBlock(6) / p.n, 344);
    EXPECT_EQ(p.wordsOfBlock(0), 16380);
    // Block indexes run from 0 to 6 here; an index past the end yields 0 words.
    EXPECT_EQ(p.wordsOfBlock(7), 0);
    // 100,000 words are 20,000 records, and at four records an hour that is 5,000 hours.
    EXPECT_EQ(p.summaryLine(), QStringLiteral("  7 Blocks Saved = 5000.0 Hours"));
    EXPECT_EQ(p.log(), 1);
}

TEST(LogPlan, TemporaryFileTakesItsOwnWords)
{
    auto d = params(LogFile::Temporary, false, bit(SectionFlow) | bit(SectionLevel), section3640(1) | section3640(2), 15);
    d.MainNumParameters = 77;   // the other file's words play no part
    // The main count of 196,560 is there to be ignored. The temporary file uses blocks of 4,095
    // words, or 819 records, so 10,000 words take two full blocks and a third of 10,000 - 8,190 =
    // 1,810.
    const LogPlan p = PlanOf(d, directory(196560, 10000));
    EXPECT_TRUE(CheckLogPlan(p).isEmpty());
    EXPECT_EQ(p.blockLength, 4095);
    EXPECT_EQ(p.recordsPerBlock(), 819);
    EXPECT_EQ(p.blocks, 3);
    EXPECT_EQ(p.wordsOfBlock(2), 1810);
    EXPECT_EQ(p.log(), 0);
}

TEST(LogPlan, SettingsThatCannotDescribeTheLogAreRefused)
{
    // This baseline makes 5 values per record: time, three status values and one flow. Each case
    // below breaks a single thing in it, so the refusal can be traced to that change. The count
    // 0xFFFFFFF0 would read as -16 in a signed type and slip under the upper limit, so it must be
    // compared unsigned or in a wider type.
    const auto good = params(LogFile::Main, true, bit(SectionFlow), section3640(1), 15);
    struct Case {
        const char* what;
        std::function<void(DatalogParams&, LogDirectory&)> change;
        const char* says;
    } cases[] = {
        {"N of 0", [](DatalogParams& d, LogDirectory&) { d.MainNumParameters = 0; }, "reports 0 values per record"},
        {"N against the masks", [](DatalogParams& d, LogDirectory&) { d.MainNumParameters = 6; }, "logs make 5"},
        {"negative N", [](DatalogParams& d, LogDirectory&) { d.MainNumParameters = -5; }, "reports -5 values"},
        {"more values than memory", [](DatalogParams&, LogDirectory& dir) { dir.words[0] = 196561; },
         "which holds at most 196560"},
        {"count beyond 32 bits signed", [](DatalogParams&, LogDirectory& dir) { dir.words[0] = 0xFFFFFFF0u; },
         "which holds at most"},
        {"negative interval", [](DatalogParams& d, LogDirectory&) { d.MainMinute = -15; }, "logging interval"},
    };
    for (const Case& c : cases) {
        // Both structures are built afresh in each round, so one case's damage does not carry into
        // the next.
        DatalogParams d = good;
        LogDirectory dir = directory(1000, 0);
        c.change(d, dir);
        const QString why = CheckLogPlan(PlanOf(d, dir));
        EXPECT_TRUE(why.contains(QLatin1String(c.says))) << c.what << ": " << why.toStdString();
        // Whatever the reason, the refusal must close by telling the user that nothing is
        // collected.
        EXPECT_TRUE(why.endsWith(QLatin1String("No data will be collected"))) << c.what;
    }
    // An interval of 0 is a setting, not a fault.
    DatalogParams zero = good;
    // Just the minute field changes; MainInterval still holds the 900 seconds stored by params.
    // The 0.0 hours expected below therefore show that the plan takes its interval from the
    // separate time fields.
    zero.MainMinute = 0;
    const LogPlan p = PlanOf(zero, directory(1000, 0));
    EXPECT_TRUE(CheckLogPlan(p).isEmpty());
    EXPECT_EQ(p.hours, 0.0);
}

TEST(LogPlan, ColumnTablePutsTheVelocitiesTogether)
{
    // Entry i of the table is the record position that goes to output column i. The two
    // velocities, 6 and 10, move next to each other after the section and sum values, and
    // everything else keeps its record order.
    LogFileSettings s;
    s.logStatus = true;
    s.variables = bit(SectionFlow) | bit(SumOfFlows) | bit(PathVelocity) | bit(PathSoundVelocity) | bit(TravelTime) |
                  bit(LevelInput);
    s.channels = section3640(1) | path3640(2) | path3640(5);
    // Record: 0 time, 1-3 status, 4 flow s1, 5 total flow, path 2: 6 v, 7 c,
    // 8-9 travel; path 5: 10 v, 11 c, 12-13 travel; 14-17 level inputs.
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(ColumnTable(s), expected);
    EXPECT_EQ(int(expected.size()), ValuesPerRecord(s));
    // With no velocity selected there is nothing to regroup, so the table must be the identity.
    s.variables &= ~bit(PathVelocity);
    const std::vector<int> plain = ColumnTable(s);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], int(i));
}

// ---- time words ----

TEST(LogTime, TimeWordsInBothClockModes)
{
    // The word packs, from the top, the year from bit 25, month from 21, day from 16, hour from
    // 11, minute from 5, tens of seconds from 1, and the afternoon flag in bit 0. 0x306F70A2 holds
    // 24, 3, 15, 14, 5 and 1, hence 14:05:10.
    EXPECT_EQ(LogTimeStampText(0x306F70A2u, false), QStringLiteral("03/15/2024 14:05:10"));
    EXPECT_EQ(LogDataSetPrefix(0x306F70A2u), QStringLiteral("03152024"));
    // Here the hour field is 2 and bit 0 is set, giving 02:05:10 PM; the next word differs just in
    // that bit and reads as AM.
    EXPECT_EQ(LogTimeStampText(0x306F10A3u, true), QStringLiteral("03/15/2024 02:05:10 PM"));
    EXPECT_EQ(LogTimeStampText(0x306F10A2u, true), QStringLiteral("03/15/2024 02:05:10 AM"));

    // The expected instants go through local time, as the decoded ones must, so the checks hold in
    // whatever zone the test runs.
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
    };
    EXPECT_EQ(LogRecordTime(0x306F70A2u, false), at(2024, 3, 15, 14, 5, 10));
    EXPECT_EQ(LogRecordTime(0x306F10A3u, true), at(2024, 3, 15, 14, 5, 10));
    // 24-hour mode ignores the afternoon flag.
    EXPECT_EQ(LogRecordTime(0x306F70A3u, false), at(2024, 3, 15, 14, 5, 10));
    // 12 AM is midnight and 12 PM noon.
    const uint32_t twelve = (24u << 25) | (3u << 21) | (15u << 16) | (12u << 11);
    EXPECT_EQ(LogRecordTime(twelve, true), at(2024, 3, 15, 0, 0, 0));
    EXPECT_EQ(LogRecordTime(twelve | 1u, true), at(2024, 3, 15, 12, 0, 0));
    // Words that name no instant.
    EXPECT_FALSE(LogRecordTime(0, false));                                         // month 0
    EXPECT_FALSE(LogRecordTime((24u << 25) | (13u << 21) | (1u << 16), false));    // month 13
    EXPECT_FALSE(LogRecordTime((24u << 25) | (2u << 21) | (30u << 16), false));    // 30 February
    // The hour limit depends on the clock mode: 25 is out of range for 24-hour words, while 13 on
    // the next line is refused just because the mode is 12-hour.
    EXPECT_FALSE(LogRecordTime((24u << 25) | (3u << 21) | (1u << 16) | (25u << 11), false));
    EXPECT_FALSE(LogRecordTime((24u << 25) | (3u << 21) | (1u << 16) | (13u << 11), true));
    EXPECT_FALSE(LogRecordTime((24u << 25) | (3u << 21) | (1u << 16) | (7u << 1), false));   // 70 seconds
    // Years: below 70 in this century, else the last.
    EXPECT_EQ(DecodeLogTimeWord(69u << 25).year, 2069);
    EXPECT_EQ(DecodeLogTimeWord(70u << 25).year, 1970);
    // The year field has 7 bits and so reaches 127; values from 70 up are added to 1900, which
    // puts 127 at 2027.
    EXPECT_EQ(DecodeLogTimeWord(127u << 25).year, 2027);
}

TEST(LogTime, StartTimeOfALastLine)
{
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
    };
    EXPECT_EQ(StartTimeOfStamp(QStringLiteral("03/15/2024 10:00:00")), at(2024, 3, 15, 10, 0, 0));
    EXPECT_EQ(StartTimeOfStamp(QStringLiteral("03/15/2024 02:05:10 PM")), at(2024, 3, 15, 14, 5, 10));
    // Twelve is the special hour: PM leaves it at 12 and AM turns it into 0, where other PM hours
    // gain 12.
    EXPECT_EQ(StartTimeOfStamp(QStringLiteral("03/15/2024 12:30:00 PM")), at(2024, 3, 15, 12, 30, 0));
    EXPECT_EQ(StartTimeOfStamp(QStringLiteral("03/15/2024 12:30:00 AM")), at(2024, 3, 15, 0, 30, 0));
    EXPECT_FALSE(StartTimeOfStamp(QStringLiteral("03/15/24 10:00:00")));     // live logging's two-digit year
    EXPECT_FALSE(StartTimeOfStamp(QStringLiteral("03/15/2024")));
    EXPECT_FALSE(StartTimeOfStamp(QStringLiteral("13/15/2024 10:00:00")));
    EXPECT_FALSE(StartTimeOfStamp(QStringLiteral("03/15/2024 24:00:00")));
    // An hour above 12 together with PM contradicts itself and is refused rather than read as
    // 13:00.
    EXPECT_FALSE(StartTimeOfStamp(QStringLiteral("03/15/2024 13:00:00 PM")));

    const QString dir = testenv::freshDir(QStringLiteral("start"));
    // The start is the stamp on the last line, so the first case gives 10:00 and not 09:45. The
    // last case puts 2,000 characters before that line, which must not keep it from being found.
    struct Case {
        const char* name;
        QByteArray text;
        DataSetStart::Kind kind;
        int64_t time;
    } cases[] = {
        {"03152024 E.csv", "03/15/2024 09:45:00,0,0,0\r\n03/15/2024 10:00:00,0,0,0\r\n", DataSetStart::Found,
         at(2024, 3, 15, 10, 0, 0)},
        {"03152024 Q1.csv", "03/15/24 09:45:00,1.0,2.0\r\n", DataSetStart::NoStartTime, 0},
        {"03152024 S.csv", "03/15/2024 10:00:00\r\n", DataSetStart::NoStartTime, 0},           // no comma
        {"03152024.IFV", "03/15/2024 10:00:00,1\r\n", DataSetStart::NoStartTime, 0},
        {"03152024 V.csv", QByteArray(2000, 'x') + "\r\n03/16/2024 11:00:00,1.5\r\n", DataSetStart::Found,
         at(2024, 3, 16, 11, 0, 0)},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case gets a folder of its own, because DataSetStartTime is given a folder and must
        // find just this one file in it.
        const QString folder = dir + QStringLiteral("/set%1").arg(i++);
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + QLatin1String(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        // The file is closed before the lookup so that buffered text has reached the disk.
        f.close();
        const DataSetStart s = DataSetStartTime(folder);
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_EQ(s.time, c.time) << c.name;
    }
    QDir().mkpath(dir + QStringLiteral("/empty"));
    // A folder without files is reported apart from one whose file gives no usable stamp.
    EXPECT_EQ(DataSetStartTime(dir + QStringLiteral("/empty")).kind, DataSetStart::NoFile);
}

TEST(LogTime, AppendCount)
{
    const int64_t start = 1710496800;   // 10:00
    const int64_t now = start + 4 * 3600;
    // Four hours are 16 records of 900 seconds, less than one block of 3,276, so one block covers
    // them. The count is the number of whole blocks elapsed plus one.
    EXPECT_EQ(AppendBlockCount(now, start, 900, 3276, 7), 1);
    // Exactly three blocks' worth of time gives 3 + 1 = 4.
    EXPECT_EQ(AppendBlockCount(start + 3 * 900 * 3276, start, 900, 3276, 7), 4);
    // Forty years on, the clock stands at 2,971,936,800, beyond signed 32 bits, so the times need
    // 64. The 14,600 daily records still fit in one block of 16,380.
    EXPECT_EQ(AppendBlockCount(start + 40LL * 365 * 86400, start, 86400, 16380, 12), 1 + 40LL * 365 / 16380);
    EXPECT_EQ(AppendBlockCount(start - 10000, start, 900, 3276, 7), 1);   // meter clock behind the data
    // A zero interval, like zero records per block below, would make a division by zero, so the
    // full count of 7 blocks is returned instead.
    EXPECT_EQ(AppendBlockCount(now, start, 0, 3276, 7), 7);              // no interval: every block
    EXPECT_EQ(AppendBlockCount(now, start, 900, 0, 7), 7);
}

// ---- value texts ----

std::string printfText(float v, int decimals)
{
    // The longest text asked for is the largest negative float with 9 decimals: a sign, 39 digits,
    // the point and 9 decimals, 50 characters in all.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, double(v));
    return buf;
}

std::string fastText(float v, int decimals)
{
    char buf[kFixedChars];
    // FormatFixed returns the length written, and the string is built from that, so no terminating
    // zero is relied on.
    return std::string(buf, FormatFixed(v, decimals, buf));
}

TEST(FixedFormat, MatchesPrintfForEveryKindOfFloat)
{
    // These aim at the hard spots: signed zeros, exact ties such as 2.5 at 0 decimals, 999.9995
    // carrying into a fourth digit before the point, subnormals, 2^33 and above, NaN and
    // infinities of both signs, and -0.0004, which keeps its minus sign when rounded to -0.000.
    const float special[] = {0.0f, -0.0f, 0.0625f, 0.0005f, 2.5f, 3.5f, -2.5f, 0.05f, 0.15f, 1.0005f, 999.9995f,
                             1e-40f, -1e-45f, 1e9f, 8589934592.0f, 1e20f, 3.4028235e38f, -3.4028235e38f,
                             std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 123456.789f, -0.0004f};
    for (float v : special)
        for (int d : {0, 1, 3, 6, 9})
            EXPECT_EQ(fastText(v, d), printfText(v, d)) << std::bit_cast<uint32_t>(v) << " %." << d << "f";
    // The fixed seed makes a failure repeatable on the next run.
    std::mt19937 rng(7);
    // Odd rounds take raw bits. Even rounds scale a number between -0.5 and 0.5 by 2^-10 up to
    // 2^29, so magnitudes stay within 2^28.
    for (int i = 0; i < 200000; ++i) {
        // random bit patterns cover every exponent; scaled values cover the logged range
        const float v = i % 2 ? std::bit_cast<float>(uint32_t(rng()))
                              : float(std::ldexp(double(rng()) / 4294967296.0 - 0.5, int(rng() % 40) - 10));
        // The second rng() is a fresh draw, so 0 decimals come up in about 4 of 16 rounds, 1
        // decimal in 3 and 3 decimals in 9.
        const int d = int(rng() % 4 == 0 ? 0 : rng() % 4 == 1 ? 1 : 3);
        ASSERT_EQ(fastText(v, d), printfText(v, d)) << std::bit_cast<uint32_t>(v) << " %." << d << "f";
    }
}

TEST(FixedFormat, IntegersAsToChars)
{
    // Every length of number, both signs, the ends of the range, and random words.
    std::vector<int32_t> values = {0, -1, 1, 9, 10, 99, 100, -100, 2147483647, -2147483647 - 1};
    // The neighbours of each power of ten, such as 999, 1000 and 1001, are where the digit count
    // changes. The counter is 64-bit because the final step reaches 10,000,000,000.
    for (int64_t p = 1; p <= 1000000000; p *= 10)
        for (int64_t d : {-1, 0, 1})
            values.push_back(int32_t(p + d)), values.push_back(int32_t(-(p + d)));
    std::mt19937 rng(9);
    // Shifting right by 0 to 30 bits spreads the values over all lengths; unshifted random words
    // would nearly all have nine or ten digits.
    for (int i = 0; i < 100000; ++i)
        values.push_back(int32_t(rng()) >> (rng() % 31));
    for (int32_t v : values) {
        // The longest result, -2147483648, takes 11 characters. Neither text is treated as
        // zero-terminated: one ends at the returned pointer, the other at the returned length.
        char want[16], got[16];
        const std::string a(want, std::to_chars(want, want + sizeof want, v).ptr);
        ASSERT_EQ(std::string(got, FormatInt(v, got)), a);
    }
}

}  // namespace

namespace {
// The instant of local calendar fields as the date classes give it, an hour
// at a time: the hour's start plus the seconds when the hour is 3,599 seconds
// long, else the fields themselves (a repeated time resolves as its hour's start does).
std::optional<int64_t> classTime(int y, int mo, int d, int h, int mi, int s)
{
    auto convert = [&](int m, int sec) -> std::optional<int64_t> {
        const QDateTime when(QDate(y, mo, d), QTime(h, m, sec));
        if (!when.isValid())
            return std::nullopt;
        return when.toSecsSinceEpoch();
    };
    if (!QDate(y, mo, d).isValid())
        return std::nullopt;
    const auto start = convert(0, 0), end = convert(59, 59);
    if (!start)
        return std::nullopt;
    // A span of 3,599 seconds from the first to the last second means no clock change falls inside
    // the hour, so 5 minutes 10 seconds is simply start + 310. Otherwise the exact fields are
    // converted on their own.
    const auto t = end && *end - *start == 3599 ? std::optional<int64_t>(*start + mi * 60 + s) : convert(mi, s);
    // Instants before 1970 count as no time, which matters because the random years below start at
    // 1960.
    if (!t || *t < 0)
        return std::nullopt;
    return t;
}
}  // namespace

TEST(LogTime, CalendarTimesAsTheDateClassesGiveThemInEveryZone)
{
    // Minute after minute through two years (their clock changes included),
    // then random fields, in zones without, with and with half-hour daylight
    // saving. Each zone in a thread of its own: the conversions cache per thread.
    for (const char* tz : {"UTC", "America/New_York", "Australia/Lord_Howe", "Europe/Dublin"}) {
        const char* old = std::getenv("TZ");
        // The value is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        const std::string saved = old ? old : "";
        ::setenv("TZ", tz, 1);
        ::tzset();
        int mismatches = 0, checked = 0;
        std::string first;
        std::thread worker([&] {
            auto check = [&](int y, int mo, int d, int h, int mi, int s) {
                const auto want = classTime(y, mo, d, h, mi, s);
                const auto got = LocalCalendarTime(y, mo, d, h, mi, s);
                ++checked;
                // Each mismatch is counted, but the fields are kept just for the first, since the
                // old count is 0 only then.
                if (got != want && mismatches++ == 0)
                    first = QStringLiteral("%1-%2-%3 %4:%5:%6").arg(y).arg(mo).arg(d).arg(h).arg(mi).arg(s).toStdString();
            };
            // The walk runs in UTC so that its steps stay even across clock changes; the local
            // fields are derived from it at each step.
            QDateTime t(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
            const QDateTime end(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
            // The step is 433 seconds, which shares no factor with 3,600, so the minutes and
            // seconds visited keep shifting from hour to hour.
            for (; t < end; t = t.addSecs(7 * 60 + 13)) {
                const QDateTime local = t.toLocalTime();
                check(local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
                      local.time().minute(), local.time().second());
                // The same wall-clock fields an hour on: into gaps and repeated hours.
                const QTime later = local.time().addSecs(3600);
                // QTime wraps at midnight while the date stays, so 23:30 is checked as 00:30 of
                // the same day.
                check(local.date().year(), local.date().month(), local.date().day(), later.hour(), later.minute(),
                      later.second());
            }
            std::mt19937 rng(21);
            // Days up to 31 are drawn for each month, so dates that do not exist, such as 30
            // February, also occur, and both sides must return nothing for them.
            for (int i = 0; i < 20000; ++i)
                check(1960 + int(rng() % 120), 1 + int(rng() % 12), 1 + int(rng() % 31), int(rng() % 24),
                      int(rng() % 60), int(rng() % 60));
        });
        // The join must come before TZ is restored, since the zone belongs to the whole process,
        // and before the counters the worker wrote are read.
        worker.join();
        if (old)
            ::setenv("TZ", saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        EXPECT_EQ(mismatches, 0) << tz << ", first at " << first;
        // This guards against a loop that checks too little: 145,863 steps with two checks each
        // plus 20,000 random ones make 311,726.
        EXPECT_GT(checked, 200000) << tz;
    }
}
