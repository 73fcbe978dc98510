// The streaming series readers against the line-by-line readers they stand
// in for: every time stamp form (and what is not one), in a zone without and
// one with daylight saving, every line shape of a series file across block
// boundaries, and binary records with odd date and time words.
#include "datalog/bin_record.h"
#include "datalog/field_parser.h"
#include "datalog/series_stream.h"
#include "datalog/time_stamp.h"
#include "platform/ole_date.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace {

// What the line-by-line readers make of field 0.
std::optional<double> referenceStamp(const QString& text)
{
    // A text that does not parse and one that parses to an invalid date time both end as nullopt,
    // so a wall clock time that the zone skips counts as no stamp at all.
    const auto when = ParseTimeStamp(text);
    if (!when || !when->isValid())
        return std::nullopt;
    return oleDateFromDateTime(*when);
}

// Sets the time zone of the whole process for one scope and puts the former one back at its end.
// Two of them may only be nested or follow each other, since each restores what it found when it
// was made.
struct Zone {
    explicit Zone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        // Keeps a TZ that was not set apart from one set to an empty text; the destructor unsets
        // the first and writes back the second.
        m_had = old != nullptr;
        // The text is copied because the pointer from getenv need not survive the setenv that
        // follows.
        if (old)
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Zone()
    {
        // The C library takes up a changed TZ for certain only at tzset, so the restoring ends
        // with that call just as the constructor does.
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    bool m_had = false;
    std::string m_old;
};

// Each stamp goes through both readers, and only their agreement counts, so no expected result
// stands here. The year 1899 entries lie on both sides of day zero of an OLE date, 12/30/1899.
// Where a digit follows \xA0 the literal is split in two, because a hex escape would otherwise
// swallow the digits after it.
const char* const kStamps[] = {
    "03/15/24 14:05:09", "03/15/2024 14:05:09", "3/5/24 4:05", "03/15/2024 02:05:09 PM", "03/15/2024 12:00:00 am",
    "03/15/2024 12:00:00 PM", " 03/15/24  14:05:09 ", "03/15/24", "03/15/2024 14:05", "12/31/69 23:59:59",
    "01/01/70 00:00:00", "02/29/24 10:00:00", "02/29/23 10:00:00", "02/29/2000 01:00:00", "02/29/1900 01:00:00",
    "13/01/24 00:00:00", "00/10/24 00:00:00", "01/32/24 00:00:00", "01/01/24 24:00:00", "01/01/24 23:60:00",
    "01/01/24 23:59:60", "01/01/024 10:00:00", "01/01/20245 10:00:00", "01/01/0000 10:00:00", "12/30/1899 00:00:00",
    "12/29/1899 06:00:00", "01/01/0001 00:00:01", "12/31/9999 23:59:59", "01/01/24 13:00:00 PM",
    "01/01/24 00:30:00 AM", "01/01/24 10:00:00 XM", "01/01/24 10:00:00 pm\t", "01/01/24 10:00:00\tPM",
    "01/01/24 10:00:00 P M", "01/01/24 10:00:00x", "01/01/24 10", "01/01/24 10:", "01/01/24 10:5:", "01/01/24 :10",
    "1//24", "/1/24", "01/01/", "abc", "", " ", "01/01/24 10:00:00\r", "0x/01/24", "01-01-24 10:00:00", "00/00/0000 00:00:00", "00/00/00 00:00:00",
    // Around the changes of the clock in the zone with daylight saving.
    "03/10/2024 01:59:59", "03/10/2024 02:00:00", "03/10/2024 02:30:00", "03/10/2024 03:00:00",
    "11/03/2024 00:59:59", "11/03/2024 01:30:00", "11/03/2024 02:00:00", "03/09/2024 23:59:59",
    "03/11/2024 00:00:00", "11/02/2024 12:00:00",
    // Characters beyond ASCII.
    "03/15/24\xC2\xA0" "14:05:09", "03/15/24 14:05:09\xC2\xA0", "\xD9\xA3/15/24 14:05:09", "03/15/24 14:05:09 \xC3\xA9",
};

// Compares both readers in whatever zone is set at the time. An ASSERT that fails here leaves only
// this function, so the caller still goes on to its next zone.
void expectStampsAgree()
{
    // One cache serves all stamps of a call, so a day kept from one stamp is also tried against
    // other days and refused texts. It is made anew in each call, so nothing found in one zone can
    // reach the next.
    COleDayCache days;
    for (const char* stamp : kStamps) {
        const auto want = referenceStamp(QString::fromUtf8(stamp));
        const auto got = OleDateOfStampBytes(stamp, days);
        ASSERT_EQ(got.has_value(), want.has_value()) << stamp;
        if (want) {
            // The doubles must be equal to the last bit; no tolerance is allowed for the faster
            // way of computing them.
            EXPECT_EQ(*got, *want) << stamp;
        }
    }
    // The two forms the writers use with one byte changed, every byte
    // through the characters next to the digits and the separators.
    for (std::string form : {std::string("03/15/24 14:05:09"), std::string("03/15/2024 14:05:09")}) {
        // The forms have 17 and 19 characters and 14 replacements are tried at each place, which
        // makes 504 stamps. Some replacements leave the stamp valid, such as '0' for the first
        // digit, so the accepted side is covered too.
        for (std::size_t at = 0; at < form.size(); ++at)
            for (const char c : {'/', ':', ' ', '.', '0', '9', char('0' - 1), char('9' + 1), 'A', '\xFF', '\x80', '\xF9',
                                 '\xFA', '\x0A'}) {
                std::string s = form;
                s[at] = c;
                // A single byte from 0x80 up is not valid UTF-8, so the reference sees a
                // replacement character where the byte reader sees the raw byte. Both still have
                // to come to the same verdict.
                const auto want = referenceStamp(QString::fromUtf8(s.data(), qsizetype(s.size())));
                const auto got = OleDateOfStampBytes(s, days);
                ASSERT_EQ(got.has_value(), want.has_value()) << s << " at " << at;
                if (want) {
                    ASSERT_EQ(*got, *want) << s;
                }
            }
    }
    // And random texts made of the characters that matter.
    std::mt19937 rng(3);
    // The digits 0 to 3, the slash and the colon stand here twice and are drawn twice as often,
    // which makes texts shaped like a stamp less rare. The index leaves out the closing zero byte:
    // 27 bytes, 26 characters.
    const char alphabet[] = "0123456789/: APMapm\t/0123:";
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        // Lengths run from 0 to 23, just enough for the longest full form, which has 22 characters
        // with a four-digit year and AM or PM.
        const int len = int(rng() % 24);
        for (int i = 0; i < len; ++i)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        const auto want = referenceStamp(QString::fromStdString(s));
        const auto got = OleDateOfStampBytes(s, days);
        ASSERT_EQ(got.has_value(), want.has_value()) << s;
        if (want) {
            ASSERT_EQ(*got, *want) << s;
        }
    }
    // Valid stamps through two years, one every 97 minutes, hitting every day.
    QDateTime t(QDate(2023, 1, 1), QTime(0, 0, 7));
    // This makes 10837 stamps. A day has 1440 minutes and shares no factor with 97, so the time of
    // day keeps shifting instead of repeating daily. Odd steps use the 12-hour form with a
    // four-digit year, even ones the 24-hour form with two digits.
    for (int n = 0; n < 2 * 365 * 24 * 60 / 97; ++n, t = t.addSecs(97 * 60)) {
        const QString text = t.toString(n % 2 ? QStringLiteral("MM/dd/yyyy hh:mm:ss AP") : QStringLiteral("MM/dd/yy HH:mm:ss"));
        const QByteArray bytes = text.toLatin1();
        const auto want = referenceStamp(text);
        const auto got = OleDateOfStampBytes(std::string_view(bytes.constData(), size_t(bytes.size())), days);
        ASSERT_EQ(got.has_value(), want.has_value()) << bytes.constData();
        if (want) {
            ASSERT_EQ(*got, *want) << bytes.constData();
        }
    }
}

TEST(SeriesStream, TimeStampsGiveTheDatesOfTheLineReaders)
{
    {
        // Each zone has a block of its own so that its destructor has run before the next zone
        // reads the old TZ.
        Zone utc("UTC");
        expectStampsAgree();
    }
    {
        Zone dst("America/New_York");
        // The zone really is in effect: the spring gap refuses 02:30.
        EXPECT_FALSE(QDateTime(QDate(2024, 3, 10), QTime(2, 30)).isValid());
        expectStampsAgree();
    }
    {
        // A shift of 30 minutes shows up arithmetic that takes every change of the clock to be a
        // whole hour.
        Zone south("Australia/Lord_Howe");  // half-hour changes
        expectStampsAgree();
    }
}

// An owned copy of one row, in the same shape for both readers, so that whole files can be
// compared after reading.
struct Row {
    bool timeValid;
    double time;
    std::vector<float> values;
    bool operator==(const Row& o) const
    {
        // The time is compared even when timeValid is false, so a row without a stamp must carry
        // the same 0.0 that referenceRows gives it. The sizes are compared first because memcmp
        // below reads as many floats as the left side has.
        if (timeValid != o.timeValid || time != o.time || values.size() != o.values.size())
            return false;
        // Comparing bytes keeps 0.0 and -0.0 apart and lets a NaN equal itself, which == on floats
        // would not do.
        return std::memcmp(values.data(), o.values.data(), values.size() * sizeof(float)) == 0;
    }
};

// Builds the expected rows one line at a time through LineFields. The values come in the order of
// the fields asked for, so {3, 1} puts field 3 first.
std::vector<Row> referenceRows(const QString& path, const std::vector<int>& fields)
{
    QFile f(path);
    // EXPECT is used in these helpers because ASSERT needs a function that returns void.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<Row> rows;
    while (!f.atEnd()) {
        // readLine leaves the line end in the text, so LineFields gets it too. The line has to
        // outlive lf, which is built on a view of its bytes.
        const QByteArray line = f.readLine();
        const LineFields lf(std::string_view(line.constData(), size_t(line.size())));
        Row r{false, 0.0, {}};
        if (const auto t = lf.time())
            if (const auto ole = referenceStamp(*t)) {
                r.timeValid = true;
                r.time = *ole;
            }
        for (int k : fields)
            r.values.push_back(lf.value(k));
        rows.push_back(r);
    }
    return rows;
}

// Collects all rows of the block reader and, if asked, the number of blocks that were delivered.
std::vector<Row> streamRows(const QString& path, const std::vector<int>& fields, int* blocks = nullptr)
{
    CTextSeriesStream s(path, fields);
    EXPECT_TRUE(s.open());
    std::vector<Row> rows;
    int n = 0;
    auto take = [&](const SeriesRow& r) {
        // r.values points to one float for each wanted field. They are copied during the call, so
        // the result does not depend on how long the reader keeps its buffer.
        rows.push_back({r.timeValid, r.time, std::vector<float>(r.values, r.values + fields.size())});
    };
    // A false return ends the loop both at the end of the file and on an error, which is why
    // failed() and the position are checked afterwards.
    while (s.readBlock(take))
        ++n;
    EXPECT_FALSE(s.failed());
    EXPECT_EQ(s.position(), s.size());
    if (blocks)
        *blocks = n;
    return rows;
}

QString writeFile(const QByteArray& bytes)
{
    const QString path = testenv::freshDir(QStringLiteral("stream")) + QStringLiteral("/x Q1.csv");
    // The destructor flushes and closes the file on return, so the reader that the caller opens
    // finds every byte.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

TEST(SeriesStream, LinesAndFieldsAsTheFieldParserReadsThem)
{
    const QByteArray small =
        "03/15/24 14:05:09,1.5,2.25\r\n"
        "03/15/24 14:06:09,,7\n"          // empty first value
        "03/15/24 14:07:09,abc,1e3\n"     // no number
        "\n"                              // empty line
        "no comma here\n"
        ",4,5\n"                          // no time
        "garbage,6,\n"                    // time that does not parse, empty last field
        "03/15/24 14:08:09,  -2.5e-3x,8,9,10\n"
        "03/15/24 14:09:09,1e999,-1e999\n"
        "03/15/24 14:10:09,3.40282347e+38,0x10\r\r\n"
        "03/15/24 14:11:09,9";             // last line without a line end
    const QString path = writeFile(small);
    // The lists cover a single field, several, a descending order, and field 70, which no line
    // has. Comparing with the reference settles what a missing field gives.
    for (const std::vector<int>& fields : {std::vector<int>{1}, {2}, {1, 2}, {3, 1}, {70}}) {
        const auto want = referenceRows(path, fields);
        const auto got = streamRows(path, fields);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(got[i] == want[i]) << "line " << i + 1 << " field " << fields[0];
    }
    // An empty file has no lines.
    EXPECT_TRUE(streamRows(writeFile({}), {1}).empty());
}

TEST(SeriesStream, LongFilesAcrossBlocks)
{
    // Lines of many lengths, so that block ends fall into time stamps,
    // fields, carriage returns and line ends.
    QByteArray bytes;
    std::mt19937 rng(17);
    QDateTime t(QDate(2024, 2, 28), QTime(23, 0));
    // More than three blocks of text are written, so at least two block ends fall inside the data.
    // The clock starts an hour before midnight on 28 February of a leap year and moves 61 seconds
    // a line, so the rows also run into 29 February.
    while (bytes.size() < 3 * CTextSeriesStream::kBlock + 12345) {
        QByteArray line = t.toString(QStringLiteral("MM/dd/yy HH:mm:ss")).toLatin1();
        const int fields = 1 + int(rng() % 12);
        for (int k = 0; k < fields; ++k) {
            line += ',';
            // About one field in seven stays empty; the others get zero to six decimals.
            if (rng() % 7)
                line += QByteArray::number(double(rng() % 100000) / 1000.0, 'f', int(rng() % 7));
        }
        line += rng() % 2 ? "\r\n" : "\n";
        bytes += line;
        t = t.addSecs(61);
    }
    const QString path = writeFile(bytes);
    // The last field wanted early in the line, or far into it.
    for (const std::vector<int>& fields : {std::vector<int>{1, 5, 11}, {2}}) {
        int blocks = 0;
        const auto want = referenceRows(path, fields);
        const auto got = streamRows(path, fields, &blocks);
        EXPECT_GE(blocks, 3);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_TRUE(got[i] == want[i]) << "line " << i + 1;
    }
}

TEST(SeriesStream, AnOverlongLineKeepsItsStartAndTheNextLineFollows)
{
    QByteArray bytes = "03/15/24 14:05:09,1,2\n03/15/24 14:06:09,3,";
    // The run of digits is twice the longest line that is kept, so field 1 lies before the cut and
    // field 3 after it.
    bytes += QByteArray(int(CTextSeriesStream::kMaxLine) * 2, '5');
    bytes += ",4\n03/15/24 14:07:09,6,7\n";
    const auto got = streamRows(writeFile(bytes), {1, 3});
    // Three rows mean that the cut-off rest was skipped up to its line end and did not come out as
    // a row of its own.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].values[0], 3.0f);
    EXPECT_EQ(got[1].values[1], NoValue);  // beyond the kept part
    EXPECT_EQ(got[2].values[0], 6.0f);
    EXPECT_TRUE(got[2].timeValid);
}

TEST(SeriesStream, MissingFileDoesNotOpen)
{
    CTextSeriesStream s(testenv::freshDir() + QStringLiteral("/none.csv"), {1});
    EXPECT_FALSE(s.open());
    // Reading after a failed open must return false without calling back; the callback reports a
    // failure if it runs at all.
    EXPECT_FALSE(s.readBlock([](const SeriesRow&) { ADD_FAILURE(); }));
    CBinSeriesStream b(testenv::freshDir() + QStringLiteral("/none.bin"), {1});
    EXPECT_FALSE(b.open());
}

TEST(SeriesStream, BinaryRecordsAsReadNextBinPointGivesThem)
{
    // Date and time words of every kind, including fields that do not make
    // a date; values of every series index; a part record at the end.
    std::mt19937 rng(23);
    // One full block and 777 records more, so the reader has to carry on into a second, shorter
    // block.
    const int records = CBinSeriesStream::kRecordsPerBlock + 777;
    QByteArray bytes(records * BinRecordBytes + 300, '\0');
    for (int n = 0; n < records; ++n) {
        uint8_t* rec = reinterpret_cast<uint8_t*>(bytes.data()) + n * BinRecordBytes;
        uint32_t date, time;
        if (n % 5 == 0) {
            date = rng();
            time = rng();
        } else {
            // The year fills the low 16 bits, the month the next 8 and the day the top 8: 15 March
            // of year 24 is 0x0F030018. Years go up to 10999, which needs five digits, and any
            // month may get day 31.
            const uint32_t year = n % 3 ? 24 : 2000 + rng() % 9000;
            date = year | (1 + rng() % 12) << 16 | (1 + rng() % 31) << 24;
            // Hour, minute and second take the three upper bytes. The low byte is random, so both
            // ways of reading must treat it alike.
            time = (rng() % 24) << 8 | (rng() % 60) << 16 | (rng() % 60) << 24 | (rng() & 0xFF);
        }
        std::memcpy(rec, &date, 4);
        std::memcpy(rec + 4, &time, 4);
        for (int i = 8; i < BinRecordBytes; i += 4) {
            // Multiples of 1/8 from -1250 to 1250 are exact in a float, so the comparison below
            // needs no tolerance.
            const float v = float(int(rng() % 20001) - 10000) / 8.0f;
            std::memcpy(rec + i, &v, 4);
        }
    }
    const QString path = testenv::freshDir(QStringLiteral("bin")) + QStringLiteral("/log.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const std::vector<int> series = {0, 5, 23, 24, 40, 53, 63, 73, 74 + 17};
    CBinSeriesStream s(path, series);
    ASSERT_TRUE(s.open());
    int n = 0;
    // n both counts the rows and finds the matching record in memory, so the rows must come in
    // file order with none left out. The time is compared for undatable records too.
    auto check = [&](const SeriesRow& r) {
        const BinRecord rec = DecodeBinRecord(reinterpret_cast<const uint8_t*>(bytes.constData()) + n * BinRecordBytes);
        const double want = OleDateOfTimeStamp(BinTimeStamp(rec.dateWord, rec.timeWord));
        EXPECT_EQ(r.time, want) << n;
        EXPECT_EQ(r.timeValid, bool(ParseTimeStamp(BinTimeStamp(rec.dateWord, rec.timeWord)))) << n;
        for (size_t i = 0; i < series.size(); ++i)
            EXPECT_EQ(r.values[i], BinSeriesValue(rec.live, series[i])) << n;
        ++n;
    };
    while (s.readBlock(check)) {
    }
    EXPECT_FALSE(s.failed());
    // The 300 bytes after the last full record must not turn into a row.
    EXPECT_EQ(n, records);
}

}  // namespace

TEST(SeriesStream, PlainDecimalsRoundAsTheDivisionDoes)
{
    // The quotient rounded to a double, then to a float, for every number
    // of decimals: random digits of every length, and digits whose quotient
    // lies as close as can be to halfway between two floats.
    auto reference = [](uint64_t m, int k) {
        static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // Powers of ten up to 10^15 and numbers below 2^53 are exact in a double, so the division
        // rounds once and the cast to float once more. FloatOfDecimal has to reproduce both
        // roundings, not the single correctly rounded float.
        return float(double(m) / powers[k]);
    };
    std::mt19937_64 rng(17);
    int checked = 0;
    for (int k = 0; k <= 15; ++k) {
        const double scale = std::pow(10.0, k);
        for (int digits = 1; digits <= 15; ++digits) {
            const uint64_t top = uint64_t(std::pow(10.0, digits));
            for (int i = 0; i < 2000; ++i) {
                const uint64_t m = rng() % top;
                ASSERT_EQ(std::bit_cast<uint32_t>(FloatOfDecimal(m, k)), std::bit_cast<uint32_t>(reference(m, k)))
                    << m << " / 10^" << k;
                ++checked;
            }
        }
        // Halfway between a float and the next one, times 10^k, and its neighbours.
        for (int i = 0; i < 20000; ++i) {
            // These bit patterns are the positive floats from 2^-43 up to just below 2^49.
            const float f = std::bit_cast<float>(uint32_t(0x2A000000u + rng() % 0x2E000000u));
            // The midpoint of two neighbouring floats needs only one bit more than a float has, so
            // the double holds it exactly.
            const double half = (double(f) + double(std::nextafter(f, INFINITY))) / 2;
            const double scaled = std::nearbyint(half * scale);
            // Below 2 the subtraction of 2 would wrap around in the unsigned m; from 1e15 on the
            // number has more than 15 digits.
            if (!(scaled >= 2) || scaled >= 1e15)
                continue;
            for (uint64_t m = uint64_t(scaled) - 2; m <= uint64_t(scaled) + 2; ++m) {
                ASSERT_EQ(std::bit_cast<uint32_t>(FloatOfDecimal(m, k)), std::bit_cast<uint32_t>(reference(m, k)))
                    << m << " / 10^" << k;
                ++checked;
            }
        }
    }
    // Exact halves, where ties go to even: 2^-1 .. 2^-15 in decimals, and 16777217 (2^24 + 1).
    for (int k = 1; k <= 15; ++k) {
        // m is 5^k, so m / 10^k is exactly 2^-k: 5 / 10 is 0.5 and 25 / 100 is 0.25.
        const uint64_t m = uint64_t(std::llround(std::pow(10.0, k) / std::pow(2.0, k)));
        EXPECT_EQ(FloatOfDecimal(m, k), reference(m, k)) << k;
    }
    // 16777217 lies midway between the floats 16777216 and 16777218, and the tie goes to the one
    // with the even mantissa.
    EXPECT_EQ(FloatOfDecimal(16777217, 0), 16777216.0f);
    EXPECT_EQ(FloatOfDecimal(167772170, 1), reference(167772170, 1));
    EXPECT_EQ(std::bit_cast<uint32_t>(FloatOfDecimal(0, 3)), 0u);
    // The random digits alone make 16 * 15 * 2000 = 480000 checks, so this also proves that the
    // halfway loop did not skip nearly everything.
    EXPECT_GT(checked, 500000);
}
