#pragma once
// The clock dialog's rules apart from its widgets.
//
// The hours spin always shows the time of day as 0 .. 23 when "Use 24 Hour
// Clock" is checked, and as 1 .. 12 with "AM" / "PM" when it is not. The box
// stands for the meter's 12-hour flag the other way round: checked means the
// 24-hour clock, which is flag 0; unchecked is flag 1, and then the hours
// word holds 1 .. 12 as the 3640 keeps it (12 AM is midnight, 12 PM noon).
#include "params/clock_record.h"

#include <QDateTime>
#include <QString>

namespace clockrules {

inline const QString kSetOk = QStringLiteral("Flowmeter Clock Set Successfully");
inline const QString kSetFailed = QStringLiteral("Communication failed\n\nFlowmeter Time not set");
inline const QString kGetFailed = QStringLiteral("An error occurred while interrogating the flowmeter for RTC settings");
inline constexpr int kYearLow = 1990;
inline constexpr int kYearHigh = 2050;

// The record of the PC's local time: hundredths 0, hours 0 .. 23, the year
// in two digits, 12-hour flag 0, afternoon flag 1 from 12:00 on.
ClockRecord FromLocalTime(const QDateTime& now);

// The year spin of a stored year word: 2000 + y below 70, 1900 + y up to
// 1899, y itself otherwise (four-digit years come through unchanged).
int YearShown(int32_t yearWord);
// The year word of the spin: two digits.
int32_t YearWord(int yearSpin);

// What the clock controls show.
struct ClockView {
    int year = 2000;
    int monthIndex = 0;      // list entries (month - 1, weekday); -1 for a word that
    int weekdayIndex = 0;    // names none, which reads back unchanged
    int day = 1;
    int hours = 0;           // 0 .. 23 with the 24-hour box, else 1 .. 12
    int minutes = 0;
    int seconds = 0;
    bool use24Hour = true;   // the box: checked when the 12-hour flag is not 1
    bool pm = false;         // follows the hour in the 24-hour form
};
ClockView ViewOf(const ClockRecord& r);
// The controls back into the record; the hundredths stay as they are.
void ReadBack(const ClockView& v, ClockRecord& r);

// The hour as the other form shows it, when the box is toggled: 13 becomes
// 1 PM, 12 AM becomes 0, and so on. `pm` follows the hour in the 24-hour form.
void SwitchForm(ClockView& v, bool use24Hour);

}  // namespace clockrules
