// What the editing dialogs show in their edits and what they read back.
#include "dialogs/dialog_fields.h"

#include <gtest/gtest.h>
#include <limits>

using namespace dlg;

TEST(DialogFields, NumbersAreFormattedThenTrimmed)
{
    struct Case {
        float value;
        const char* format;
        const char* shown;
    };
    // Each value is printed with its printf format, loses its trailing zeros and keeps at least
    // one decimal. 0.00001 with two decimals prints as 0.00 and ends as 0.0. Only zeros after the
    // point may go: 10 must become 10.0, not 1.0.
    const Case cases[] = {
        {3.9f, "%.4f", "3.9"},            // 3.9000 trimmed
        {10.6f, "%.f", "11.0"},           // relay threshold: a whole number and ".0"
        {10.0f, "%.f", "10.0"},
        {3.1416f, "%f", "3.1416"},
        {0.0f, "%f", "0.0"},
        {-2.5f, "%.3f", "-2.5"},
        {0.00001f, "%.2f", "0.0"},
        {123.45678f, "%.5f", "123.45678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto text = FieldText(c.value, c.format);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toStdString(), c.shown);
    }
    // A value the meter did not report leaves the edit as it was.
    EXPECT_FALSE(FieldText(NoValue, "%f").has_value());
}

TEST(DialogFields, EditsReadTheirLeadingDecimalNumber)
{
    struct Case {
        const char* text;
        float value;
    };
    // Reading stops at the first character that cannot belong to a decimal number, so 1e gives 1
    // and 0x10 gives 0. The words nan and inf count as no number, although the C library's strtod
    // takes them. The largest float is about 3.4028e38, so 3.4e38 still fits.
    const Case cases[] = {
        {"", 0.0f}, {"abc", 0.0f}, {"  12.5", 12.5f}, {"12.5 m", 12.5f}, {"-3e2", -300.0f}, {"1e", 1.0f},
        {".5", 0.5f}, {"+7", 7.0f}, {"nan", 0.0f}, {"inf", 0.0f}, {"0x10", 0.0f},
        {"1e39", 0.0f},   // does not fit a float: stored as a non-number would be
        {"3.4e38", 3.4e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadFieldFloat(QString::fromLatin1(c.text)), c.value);
    }
    EXPECT_EQ(ReadFieldInt(QStringLiteral("-42 x")), -42);
    // The integer reading ends at the point, so 7.9 gives 7 and is not rounded up.
    EXPECT_EQ(ReadFieldInt(QStringLiteral("7.9")), 7);
    // Integers beyond 32 bits stop at the nearest limit, unlike a float that is too large, which
    // becomes 0.
    EXPECT_EQ(ReadFieldInt(QStringLiteral("99999999999")), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ReadFieldInt(QStringLiteral("-99999999999")), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ReadFieldInt(QStringLiteral("x1")), 0);
    // A negative number has no unsigned form and is stored as 0.
    EXPECT_EQ(ReadFieldUnsigned(QStringLiteral("-5")), 0);
    EXPECT_EQ(ReadFieldUnsigned(QStringLiteral(" 30")), 30);
}

TEST(DialogFields, TheCommandLineFormsRefuseWhatAnEditWouldTakeAsZero)
{
    // Blanks around the number are allowed, but the rest of the text must belong to it: 2.5m is
    // refused here while an edit would read 2.5.
    EXPECT_EQ(ParseNumber(QStringLiteral(" 2.5 ")), 2.5f);
    EXPECT_EQ(ParseNumber(QStringLiteral("1e3")), 1000.0f);
    for (const char* bad : {"", "abc", "2.5m", "nan", "inf", "1e39", "1,5"})
        EXPECT_FALSE(ParseNumber(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(ParseInteger(QStringLiteral("-12")), -12);
    // A number that does not fit is refused here and not brought to the limit as ReadFieldInt
    // does.
    for (const char* bad : {"", "1.5", "12a", "99999999999"})
        EXPECT_FALSE(ParseInteger(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(DialogFields, AListKeepsAValueItHasNoEntryFor)
{
    // The detection list has three entries, so 2 is the last index and 3 the first value without
    // one.
    const QStringList& entries = Choices::detection();
    EXPECT_EQ(EntryOf(2, entries), 2);
    EXPECT_FALSE(EntryOf(3, entries).has_value());
    EXPECT_FALSE(EntryOf(-1, entries).has_value());
    EXPECT_EQ(StoredEntry(1, 3, 7), 1);
    // Nothing chosen (index -1) stores the value the list was filled with.
    EXPECT_EQ(StoredEntry(-1, 3, 7), 7);
    // An index equal to the count is already past the end and is treated like no choice.
    EXPECT_EQ(StoredEntry(3, 3, 7), 7);
}
