// The clock dialog's record: the PC's time, the year words and the 12- and
// 24-hour forms.
#include "dialogs/clock_rules.h"

#include <gtest/gtest.h>

using namespace clockrules;

TEST(ClockRules, ThePcClockFillsTheRecord)
{
    struct Case {
        int hour, minute;
        int32_t afternoon;
    };
    // The cases sit on both sides of noon and midnight: 12:30 already counts as afternoon, 0:30
    // does not.
    for (Case c : {Case{13, 5, 1}, Case{12, 30, 1}, Case{0, 30, 0}, Case{11, 59, 0}, Case{23, 0, 1}}) {
        const ClockRecord r = FromLocalTime(QDateTime(QDate(2024, 3, 15), QTime(c.hour, c.minute, 42)));
        // The record keeps the 24-hour value and sets the afternoon flag besides, so 13:05 gives
        // hours 13 and afternoon 1.
        EXPECT_EQ(r.hours, c.hour);
        EXPECT_EQ(r.afternoon, c.afternoon) << c.hour << ":" << c.minute;
        EXPECT_EQ(r.twelveHour, 0);
        EXPECT_EQ(r.hundredths, 0);
        EXPECT_EQ(r.seconds, 42);
        EXPECT_EQ(r.minutes, c.minute);
        EXPECT_EQ(r.weekday, 5);   // a Friday
        EXPECT_EQ(r.day, 15);
        EXPECT_EQ(r.month, 3);
        EXPECT_EQ(r.year, 24);
        const ClockView v = ViewOf(r);
        EXPECT_TRUE(v.use24Hour);
        EXPECT_EQ(v.pm, c.afternoon == 1);
    }
    EXPECT_EQ(FromLocalTime(QDateTime(QDate(1999, 12, 31), QTime(8, 0))).year, 99);
    // Qt numbers Sunday 7, while the record's week starts with Sunday as 0, so only this day shows
    // whether the number is wrapped.
    EXPECT_EQ(FromLocalTime(QDateTime(QDate(2007, 1, 7), QTime(8, 0))).weekday, 0);   // Sunday
}

TEST(ClockRules, YearWordsAndTheYearSpin)
{
    // Small year words get their century on display: 19 becomes 2019 and 95 becomes 1995. YearWord
    // goes the other way and keeps the last two digits.
    EXPECT_EQ(YearShown(19), 2019);
    EXPECT_EQ(YearShown(95), 1995);
    EXPECT_EQ(YearShown(0), 2000);
    EXPECT_EQ(YearShown(2019), 2019);   // a four-digit year word
    EXPECT_EQ(YearWord(2050), 50);
    EXPECT_EQ(YearWord(1995), 95);
    EXPECT_EQ(YearWord(2000), 0);
}

TEST(ClockRules, TheBoxIsCheckedForTheTwentyFourHourClockWhichIsFlagZero)
{
    ClockRecord r{};
    r.hours = 14;
    r.month = 6;
    r.day = 1;
    r.year = 24;
    r.twelveHour = 0;
    ClockView v = ViewOf(r);
    EXPECT_TRUE(v.use24Hour);
    // The record's afternoon flag is still 0 here. In the 24-hour form pm comes from the hour, 14,
    // and ReadBack then writes the flag to match.
    EXPECT_TRUE(v.pm);
    ReadBack(v, r);
    EXPECT_EQ(r.twelveHour, 0);
    EXPECT_EQ(r.afternoon, 1);
    EXPECT_EQ(r.hours, 14);

    // The meter's 12-hour mode: 2 PM is hours 2 with the afternoon flag.
    r.twelveHour = 1;
    r.hours = 2;
    r.afternoon = 1;
    // In the 12-hour form the hour 2 says nothing about the half of the day, so pm has to come
    // from the flag.
    v = ViewOf(r);
    EXPECT_FALSE(v.use24Hour);
    EXPECT_TRUE(v.pm);
    EXPECT_EQ(v.hours, 2);
    ClockRecord back = r;
    ReadBack(v, back);
    EXPECT_EQ(back.twelveHour, 1);
    EXPECT_EQ(back.hours, 2);
    EXPECT_EQ(back.afternoon, 1);

    // Checking the box turns the hour into the 24-hour form, and back.
    SwitchForm(v, true);
    EXPECT_EQ(v.hours, 14);
    // ReadBack stores the hour as the view holds it; the conversion has already happened in
    // SwitchForm, which must run first.
    ReadBack(v, back);
    EXPECT_EQ(back.twelveHour, 0);
    EXPECT_EQ(back.hours, 14);
    SwitchForm(v, false);
    EXPECT_EQ(v.hours, 2);
    EXPECT_TRUE(v.pm);
}

TEST(ClockRules, NoonAndMidnightInBothForms)
{
    struct Case {
        int h24, h12;
        bool pm;
    };
    // Hours 0 and 12 are the odd ones: both show as 12, and only pm tells them apart. Taking 12
    // away from afternoon hours would turn noon into 0.
    for (Case c : {Case{0, 12, false}, Case{12, 12, true}, Case{1, 1, false}, Case{13, 1, true}, Case{23, 11, true}}) {
        ClockView v;
        v.use24Hour = true;
        v.hours = c.h24;
        SwitchForm(v, false);
        EXPECT_EQ(v.hours, c.h12) << c.h24;
        EXPECT_EQ(v.pm, c.pm) << c.h24;
        // The way back relies on the pm that the first switch set: 11 with pm gives 23, and 12
        // without pm gives 0.
        SwitchForm(v, true);
        EXPECT_EQ(v.hours, c.h24);
    }
}

TEST(ClockRules, WordsWithoutAListEntryReadBackUnchanged)
{
    ClockRecord r{};
    r.month = 13;
    r.weekday = 9;
    r.hundredths = 55;
    const ClockView v = ViewOf(r);
    EXPECT_EQ(v.monthIndex, -1);
    EXPECT_EQ(v.weekdayIndex, -1);
    // The copy starts with the odd words, so the test passes only if ReadBack leaves a word alone
    // when its index is -1.
    ClockRecord back = r;
    ReadBack(v, back);
    EXPECT_EQ(back.month, 13);
    EXPECT_EQ(back.weekday, 9);
    EXPECT_EQ(back.hundredths, 55);
}
