/*
 * Carries the time between a ClockRecord and the dialog's controls without keeping state. ViewOf
 * turns a record into a ClockView, SwitchForm changes that view between the 12- and 24-hour forms,
 * and ReadBack puts it into the record again.
 */
#include "dialogs/clock_rules.h"

namespace clockrules {

ClockRecord FromLocalTime(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    ClockRecord r;
    r.hundredths = 0;
    r.seconds = t.second();
    r.minutes = t.minute();
    r.hours = t.hour();
    // Sunday's 7 becomes 0, the first weekday index.
    r.weekday = d.dayOfWeek() % 7;   // Qt counts Monday 1 .. Sunday 7
    r.day = d.day();
    r.month = d.month();
    r.year = d.year() < 2000 ? d.year() - 1900 : d.year() - 2000;
    r.twelveHour = 0;
    r.afternoon = t.hour() >= 12 ? 1 : 0;
    return r;
}

int YearShown(int32_t yearWord)
{
    if (yearWord < 70)
        return 2000 + yearWord;
    if (yearWord < 1900)
        return 1900 + yearWord;
    return yearWord;
}

// 1990 gives 90 and 2050 gives 50. Years within kYearLow .. kYearHigh fall on the right side of
// YearShown's limit of 70, so they survive the round trip.
int32_t YearWord(int yearSpin) { return yearSpin >= 2000 ? yearSpin - 2000 : yearSpin - 1900; }

ClockView ViewOf(const ClockRecord& r)
{
    ClockView v;
    v.year = YearShown(r.year);
    v.monthIndex = r.month >= 1 && r.month <= 12 ? r.month - 1 : -1;
    v.weekdayIndex = r.weekday >= 0 && r.weekday <= 6 ? r.weekday : -1;
    v.day = r.day;
    v.hours = r.hours;
    v.minutes = r.minutes;
    v.seconds = r.seconds;
    v.use24Hour = r.twelveHour != 1;
    v.pm = v.use24Hour ? r.hours >= 12 : r.afternoon == 1;
    return v;
}

void ReadBack(const ClockView& v, ClockRecord& r)
{
    r.year = YearWord(v.year);
    if (v.monthIndex >= 0 && v.monthIndex <= 11)
        r.month = v.monthIndex + 1;
    if (v.weekdayIndex >= 0 && v.weekdayIndex <= 6)
        r.weekday = v.weekdayIndex;
    r.day = v.day;
    r.hours = v.hours;
    r.minutes = v.minutes;
    r.seconds = v.seconds;
    r.twelveHour = v.use24Hour ? 0 : 1;
    r.afternoon = (v.use24Hour ? v.hours >= 12 : v.pm) ? 1 : 0;
}

void SwitchForm(ClockView& v, bool use24Hour)
{
    // Converting twice would lose the half of the day: 1 PM would turn into 1 AM.
    if (use24Hour == v.use24Hour)
        return;
    if (use24Hour) {
        // 12 % 12 is 0, so 12 AM gives 0 and 12 PM gives 12.
        v.hours = v.hours % 12 + (v.pm ? 12 : 0);
    } else {
        // Taken before the hour is reduced.
        v.pm = v.hours >= 12;
        const int h = v.hours % 12;
        v.hours = h == 0 ? 12 : h;
    }
    v.use24Hour = use24Hour;
    if (use24Hour)
        v.pm = v.hours >= 12;
}

}  // namespace clockrules
