#pragma once
#include <cstdint>

// The meter's real-time clock as GetClock and SetClock pass it.
struct ClockRecord {
    int32_t hundredths = 0;
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t weekday = 0;     // Sunday = 0
    int32_t day = 0;         // day of the month
    int32_t month = 0;       // January = 1
    int32_t year = 0;        // two digits: 2000 + y below 70, else 1900 + y
    int32_t twelveHour = 0;  // 1 when the meter's clock runs in 12-hour mode
    int32_t afternoon = 0;   // 1 "PM", 0 "AM"

    // Full calendar year of the two-digit year word.
    static int fullYear(int32_t twoDigit) { return twoDigit < 70 ? 2000 + twoDigit : 1900 + twoDigit; }
};
static_assert(sizeof(ClockRecord) == 40);
