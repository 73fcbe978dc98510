// The pieces every data-set reader and writer shares: field splitting and
// number parsing, the time-stamp forms, the status words, the binary record.
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/field_parser.h"
#include "datalog/live_record.h"
#include "datalog/status_words.h"
#include "datalog/time_stamp.h"
#include "platform/ole_date.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// Field 0 is the time stamp and the value fields count from 1. Numbers are read by their leading
// part, so text after a number does no harm, and a field that yields no number reads as NoValue
// through value().
TEST(LineFields, SplitsAtCommasAndReadsNumbers)
{
    const LineFields f("03/15/24 14:05:09,1.5,,-2e3,  7x,abc,\r\n");
    // Six commas make seven fields: the text after the last comma counts as a field though it
    // holds only the line end.
    EXPECT_EQ(f.count(), 7);
    EXPECT_EQ(f.time(), QString("03/15/24 14:05:09"));
    EXPECT_EQ(f.value(1), 1.5f);
    // An empty field and one past the end read alike through value(); only count() tells them
    // apart.
    EXPECT_EQ(f.value(2), NoValue);        // empty
    EXPECT_EQ(f.value(3), -2000.0f);
    EXPECT_EQ(f.value(4), 7.0f);           // leading part that forms a number
    EXPECT_EQ(f.value(5), NoValue);        // no number at its start
    EXPECT_EQ(f.value(6), NoValue);        // empty last field
    EXPECT_EQ(f.value(7), NoValue);        // beyond the last comma
    // integer() answers 0, not NoValue, for an empty field (2) and for one past the end (9). It
    // also stops at the first character that is no digit, so "-2e3" is -2 here while value(3)
    // gives -2000.
    EXPECT_EQ(f.integer(2), 0);
    EXPECT_EQ(f.integer(3), -2);
    EXPECT_EQ(f.integer(9), 0);
}

TEST(LineFields, LinesWithoutATimeStamp)
{
    struct Case { const char* line; int count; bool time; };
    // A line needs a comma to have fields at all: without one the count is 0, not 1, and the text
    // is not taken for a stamp. In ",1,2" the three fields are there but the empty first one gives
    // no time. "t," has a second field that is empty.
    for (const Case c : {Case{"no comma at all", 0, false}, Case{",1,2", 3, false}, Case{"", 0, false},
                         Case{"t,", 2, true}, Case{"t,1", 2, true}}) {
        const LineFields f(c.line);
        EXPECT_EQ(f.count(), c.count) << c.line;
        EXPECT_EQ(f.time().has_value(), c.time) << c.line;
    }
    // A line without a comma has no value fields either.
    EXPECT_EQ(LineFields("12.5").value(1), NoValue);
}

TEST(LineFields, ManyFields)
{
    // Builds "t,1,2,...,100", so field k holds the number k and a wrong index shows up as a wrong
    // number.
    std::string line = "t";
    for (int i = 1; i <= 100; ++i) {
        line += ',';
        line += std::to_string(i);
    }
    const LineFields f(line);
    EXPECT_EQ(f.count(), 101);
    // The indexes lie around 32, at 64 and at the end, so a field table that stops at a fixed size
    // would fail here.
    for (int k : {1, 31, 32, 33, 64, 99, 100})
        EXPECT_EQ(f.integer(k), k) << k;
    EXPECT_EQ(f.field(100), std::string_view("100"));
    // Field 100 is the last one, as the stamp is field 0; asking for the next gives a result that
    // tests false.
    EXPECT_FALSE(f.field(101));
}

TEST(LineFields, NumbersAtTheEdges)
{
    // Too large for a double, whose greatest value is about 1.8e308, so the result is infinity and
    // not a refusal. The next line is the opposite case: too small for a double, it ends at zero.
    // As -0.0 and 0.0 compare equal, the sign of that zero is not part of the check.
    EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber("-1e-400"), -0.0);
    EXPECT_EQ(LeadingNumber("+.5"), 0.5);
    EXPECT_EQ(LeadingNumber("5e"), 5.0);       // an exponent without digits is not part of it
    // At least one digit is required. The words "nan" and "inf", which strtod takes for numbers,
    // are refused as well, so such text in a field becomes NoValue.
    EXPECT_FALSE(LeadingNumber("."));
    EXPECT_FALSE(LeadingNumber("nan"));
    EXPECT_FALSE(LeadingNumber("inf"));
    // Integers stop at the ends of the 32-bit range instead of wrapping. This text is about 1e20,
    // too large even for 64 bits, so the limit has to hold while the digits are gathered;
    // narrowing a finished 64-bit number would come too late.
    EXPECT_EQ(LeadingInteger("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(LeadingInteger("-99999999999"), INT32_MIN);
    // The negative end is one further from zero than the positive one, so 2147483648 is valid with
    // a minus sign and cut to INT32_MAX without it.
    EXPECT_EQ(LeadingInteger("-2147483648"), INT32_MIN);
    EXPECT_EQ(LeadingInteger("12.9"), 12);
    EXPECT_FALSE(LeadingInteger("-"));
    // NoValue as "%f" writes it reads back as NoValue.
    EXPECT_EQ(float(*LeadingNumber(FixedText(double(NoValue), 6).toStdString())), NoValue);
}

// Blanks and tabs before a number, overflow to either infinity, and the
// exact ends of the integer range.
TEST(LineFields, BlanksOverflowAndSaturation)
{
    struct NumberCase { const char* text; double value; };
    // HUGE_VAL is positive infinity for a double. Several blanks and tabs may be mixed before the
    // sign, but the sign and the digits have to follow each other directly in these texts.
    for (const NumberCase c : {NumberCase{"\t5", 5}, {" \t -2.5", -2.5}, {"\t\t1e2", 100},
                               {"-1e400", -HUGE_VAL}, {"\t-1e400", -HUGE_VAL}, {"1e400", HUGE_VAL}}) {
        const auto v = LeadingNumber(c.text);
        // Stops the test when there is no number, because the next line reads through the optional
        // and that is undefined when it is empty.
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // A vertical tab counts as white space for isspace and strtod, so a parser built on either
    // would accept this text.
    EXPECT_FALSE(LeadingNumber("\v5"));  // only blanks and tabs are skipped
    struct IntCase { const char* text; int32_t value; };
    // Pairs the last value that fits with the first that does not: 2147483647 is kept and
    // 2147483648 comes out as the same INT32_MAX; -2147483648 is kept and -2147483649 is raised to
    // it.
    for (const IntCase c : {IntCase{"\t7", 7}, {" \t-12", -12}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
                            {"-2147483648", INT32_MIN}, {"-2147483649", INT32_MIN}, {"+2147483648", INT32_MAX}}) {
        const auto v = LeadingInteger(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // The same through the fields of a line.
    const LineFields f("t,\t3.5,\t-1e400,\t2147483648");
    EXPECT_EQ(f.value(1), 3.5f);
    // The infinity found as a double stays one when it is narrowed to float; it does not turn into
    // NoValue.
    EXPECT_EQ(f.value(2), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.integer(3), INT32_MAX);
    // The same field that reads 3.5 as a value reads 3 as an integer, cut at the point and not
    // rounded.
    EXPECT_EQ(f.integer(1), 3);
}

TEST(TimeStamps, EveryWrittenFormParses)
{
    struct Case { const char* text; int y, mo, d, h, mi, s; };
    // A part of the time that is left out is zero, so a bare date is midnight. With a marker, 12
    // AM is hour 0 and 12 PM stays 12, and the marker may be in small letters. Two-digit years
    // turn at 70: 69 gives 2069 and 70 gives 1970. Four digits are taken literally, so "0070" is
    // the year 70.
    for (const Case c : {Case{"03/15/24 14:05:09", 2024, 3, 15, 14, 5, 9},
                         Case{"03/15/2024 14:05:10", 2024, 3, 15, 14, 5, 10},
                         Case{"03/15/2024 02:05:10 PM", 2024, 3, 15, 14, 5, 10},
                         Case{"03/15/2024 12:00:00 AM", 2024, 3, 15, 0, 0, 0},
                         Case{"03/15/2024 12:30:00 pm", 2024, 3, 15, 12, 30, 0},
                         Case{"12/31/99 23:59:59", 1999, 12, 31, 23, 59, 59},
                         Case{"1/2/2025", 2025, 1, 2, 0, 0, 0},
                         // One or two digits a field, the century of a two-digit
                         // year, a four-digit year as written.
                         Case{"3/5/24 1:2:3", 2024, 3, 5, 1, 2, 3},
                         Case{"03/05/24 10:20", 2024, 3, 5, 10, 20, 0},
                         Case{"01/01/69 00:00:00", 2069, 1, 1, 0, 0, 0},
                         Case{"01/01/70 00:00:00", 1970, 1, 1, 0, 0, 0},
                         Case{"01/01/00", 2000, 1, 1, 0, 0, 0},
                         Case{"01/01/0070", 70, 1, 1, 0, 0, 0},
                         Case{"03/15/2024 1:05 AM", 2024, 3, 15, 1, 5, 0},
                         Case{"03/15/2024 12:59:59 PM", 2024, 3, 15, 12, 59, 59}}) {
        const auto t = ParseTimeStamp(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(*t, QDateTime(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s))) << c.text;
    }
    // The date must exist in the calendar, so February 30 fails, and hour 24 is not taken as the
    // next midnight. With a marker the hour runs from 1 to 12, which rules out "13:00:00 PM" as
    // well as hour 0. A year has two or four digits, so "124" is refused.
    for (const char* bad : {"", "No Date", "13/01/2024 00:00:00", "02/30/2024 00:00:00", "03/15/2024 24:00:00",
                            "03/15/2024 13:00:00 PM", "03/15/124 10:00:00", "03/15/2024 10:00:00 XM",
                            // a digit too many in each field
                            "003/15/2024 10:00:00", "03/015/2024 10:00:00", "03/15/20245 10:00:00",
                            "03/15/2 10:00:00", "03/15/2024 010:00:00", "03/15/2024 10:000:00", "03/15/2024 10:00:000",
                            // a separator with no number after it
                            "03/", "03/15/", "03//2024", "03/15/2024 10:", "03/15/2024 10:30:",
                            "03/15/2024 10:30: PM", "03/15/2024 :30",
                            // no hour 0 with a marker
                            "03/15/2024 00:30:00 AM", "03/15/2024 00:00 PM"})
        EXPECT_FALSE(ParseTimeStamp(bad)) << bad;
    // Digits of other scripts are no digits here, in any field.
    for (const QString& bad : {QStringLiteral("\u0660\u0663/15/2024 10:00:00"), QStringLiteral("03/\uFF11\uFF15/2024"),
                               QStringLiteral("03/15/\u0968\u0966\u0968\u096A"), QStringLiteral("03/15/2024 \u0661\u0660:00"),
                               QStringLiteral("03/15/2024 10:\u0663\u0660"), QStringLiteral("03/15/2024 10:30:\u0665")})
        EXPECT_FALSE(ParseTimeStamp(bad)) << bad.toStdString();
    // Text that is no stamp gives 0.0. An OLE date counts days from 12/30/1899, so 12/31/1899 is
    // 1.0, and 0.0 is also what midnight of the starting day would be.
    EXPECT_EQ(OleDateOfTimeStamp("garbage"), 0.0);
    EXPECT_DOUBLE_EQ(OleDateOfTimeStamp("12/31/1899 00:00:00"), 1.0);
}

TEST(TimeStamps, WrittenForms)
{
    // Each part but the year has one digit, so a form that forgot to pad with zeros would show.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(LiveTimeStamp(t), "03/05/24 07:08:09");
    // The prefix has the year in four digits although the stamps in the files carry two.
    EXPECT_EQ(LiveDataSetPrefix(t.date()), "03052024");
    // The marker is passed with its own leading blank and is appended as it stands. The hour is
    // written as given, with no change between 12 and 24 hours.
    EXPECT_EQ(FieldTimeStamp(3, 15, 2024, 2, 5, 10, " PM"), "03/15/2024 02:05:10 PM");
    // The live form reads back to the same second.
    EXPECT_EQ(ParseTimeStamp(LiveTimeStamp(t)), t);
}

TEST(BinRecord, TimeStampPrefixAndLayout)
{
    // The date word holds the year in its low 16 bits, the month in bits 16-23 and the day in bits
    // 24-31. The time word holds hour, minute and second in its second, third and fourth bytes.
    const uint32_t date = 24u | 3u << 16 | 15u << 24;
    const uint32_t time = 0xAAu | 14u << 8 | 5u << 16 | 9u << 24;  // bits 0-7 are ignored
    EXPECT_EQ(BinTimeStamp(date, time), "03/15/2024 14:05:09");
    // The prefix pads the year to four digits without adding a century, so 24 becomes "0024",
    // while the stamp above turns it into 2024. A year stored as 2031 is left alone.
    EXPECT_EQ(BinDataSetPrefix(date), "03150024");
    EXPECT_EQ(BinTimeStamp(2031u | 1u << 16 | 2u << 24, 0), "01/02/2031 00:00:00");

    uint8_t bytes[BinRecordBytes];
    // Fills the record with a pattern that is mostly non-zero, so a member that must come out as 0
    // cannot do so by being copied from the bytes.
    for (int i = 0; i < BinRecordBytes; ++i)
        bytes[i] = uint8_t(i * 7);
    const float flow = 12.5f;
    const int32_t level = 6;
    // The data follow the two 4-byte words of date and time, hence the 8; element 1 lies 4 bytes
    // further. memcpy is used because the byte buffer need not be aligned for a float.
    std::memcpy(bytes + 8 + 4, &flow, 4);        // SectionFlow[1]
    // 8 + 612 + 28 is 648, so this word fills the last four bytes of a 652-byte record, and an
    // offset wrong anywhere before it would show.
    std::memcpy(bytes + 8 + 612 + 28, &level, 4); // LevelStatus[7]
    const BinRecord r = DecodeBinRecord(bytes);
    EXPECT_EQ(r.live.SectionFlow[1], 12.5f);
    EXPECT_EQ(r.live.LevelStatus[7], 6);
    EXPECT_EQ(r.live.PathWord, 0);  // not part of the record
}

TEST(BinRecord, SeriesIndexSelectsTheVariable)
{
    // Gives one element of each array its own number from 1 to 10, so a series index that lands in
    // the wrong array or on the wrong element finds 0 or another number.
    LiveData live{};
    live.TotalFlow = 1;
    live.SectionFlow[4] = 2;
    live.SectionTemperature[0] = 3;
    live.SectionLevel[2] = 4;
    live.LevelValue[7] = 5;
    live.PathVelocity[9] = 6;
    live.PathGainDb[0] = 7;
    live.PathGainPct[5] = 8;
    live.PathSnr[3] = 9;
    live.PathVSound[9] = 10;
    struct Case { int series; float value; };
    // Series 0 is the total flow. Then follow five flows (1-5), five temperatures (6-10), five
    // levels (11-15), eight level inputs (16-23) and ten values each for velocity, both gains, SNR
    // and sound speed, ending at 73. Indexes outside wrap round: 74 is 0 again, 147 is 73, and -1
    // is 73 too, where a plain C remainder would stay negative.
    for (const Case c : {Case{0, 1}, Case{5, 2}, Case{6, 3}, Case{13, 4}, Case{23, 5}, Case{33, 6}, Case{34, 7},
                         Case{49, 8}, Case{57, 9}, Case{73, 10}, Case{74, 1}, Case{74 + 73, 10}, Case{-1, 10}})
        EXPECT_EQ(BinSeriesValue(live, c.series), c.value) << c.series;
}

TEST(StatusWords, ThreeWordConversion)
{
    LiveData live{};
    // The conversion has to overwrite old words, not add bits to them; any 77 that stays fails the
    // loops below.
    std::fill(std::begin(live.SectionStatus), std::end(live.SectionStatus), 77);
    ConvertThreeWordStatus(1024, 16, 0, live);
    // 1024 is bit 10, path 1 out of water. That sets 4, and the path being active adds 1, so the
    // word is 5. Bit 4 of the second word, 16, fails section 1 and gives 2 with no in-use bit.
    EXPECT_EQ(live.PathStatus[0], 5);     // out of water (and so active)
    EXPECT_EQ(live.SectionStatus[0], 2);  // failed
    for (int p = 1; p < 10; ++p)
        EXPECT_EQ(live.PathStatus[p], 0) << p;
    for (int s = 1; s < 5; ++s)
        EXPECT_EQ(live.SectionStatus[s], 0) << s;
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(live.LevelStatus[c], 0) << c;

    // Every bit lands where it belongs: path 10 fail, velocity error, "ZC";
    // section 4 in use, substitution, learn, full and method 5; level 4 code 6.
    ConvertThreeWordStatus(1 << 9 | 1 << 29, 1 << 3 | 1 << 11 | 1 << 15 | 5 << 25 | 1 << 31, 6 << 9 | 1 << 21, live);
    // Three faults give 2, 8 and 16; the 1 for an active path comes with them, as it did for path
    // 1.
    EXPECT_EQ(live.PathStatus[9], 1 | 2 | 8 | 16);
    // The integration method is moved up five bits, clear of the single flags below it: 5 << 5 is
    // 160.
    EXPECT_EQ(live.SectionStatus[3], 1 | 4 | 8 | 16 | 5 << 5);
    EXPECT_EQ(live.LevelStatus[3], 6);
    // Section 5 stays 0 although the words are full of set bits.
    EXPECT_EQ(live.SectionStatus[4], 0);
    EXPECT_EQ(LevelStatusName(3), "NG Paths");
    EXPECT_EQ(LevelStatusName(7), "Unknown");
    EXPECT_EQ(IntegrationMethodName(5), "Multiple Path");
    // Method 4 lies below a known method and still has no name, so the names cannot be assumed to
    // run without gaps.
    EXPECT_EQ(IntegrationMethodName(4), "Unknown");
}

TEST(SeriesFileNames, CsvAndLegacyLayouts)
{
    // The CSV name puts a blank between prefix and code. The number is used for codes with one
    // file per section or path; EP is one file for all paths, so the 3 passed with it does not
    // appear.
    EXPECT_EQ(SeriesFileName("/d", "03152024", SeriesCode::Q, 5), "/d/03152024 Q5.csv");
    EXPECT_EQ(SeriesFileName("/d", "03152024", SeriesCode::P, 10), "/d/03152024 P10.csv");
    EXPECT_EQ(SeriesFileName("/d", "03152024", SeriesCode::EP, 3), "/d/03152024 EP.csv");
    // The legacy name has no blank and no extension. V lies in the folder of its section, while P
    // and E stay in the main folder and P counts paths from 0.
    EXPECT_EQ(LegacyFileName("/d", "0315", SeriesCode::V, 2), "/d/sect2/0315V2");
    EXPECT_EQ(LegacyFileName("/d", "0315", SeriesCode::P, 0), "/d/0315P0");
    EXPECT_EQ(LegacyFileName("/d", "0315", SeriesCode::E), "/d/0315E");
    // Only digits at the very start count, so a name that starts with its series code has an empty
    // prefix.
    EXPECT_EQ(LeadingDigits("03152024 Q1.csv"), "03152024");
    EXPECT_EQ(LeadingDigits("Q1.csv"), "");
}

}  // namespace
