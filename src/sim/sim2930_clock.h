#pragma once
// The real-time clock of a simulated 2930: the PC's local time plus an
// offset that the master sets by writing the clock registers (their bit
// layout is map2930's).
#include "meter/map_2930.h"

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <utility>

namespace sim2930 {

using ClockWords = map2930::ClockValues;

// `fourDigitYear` selects the year form of the first value: the clock
// dialog writes two digits, a script may write four.
ClockWords encodeClock(const QDateTime& t, bool fourDigitYear);
// nullopt for a date or time that does not exist. Two-digit years are
// 2000 + y below 70, else 1900 + y.
std::optional<QDateTime> decodeClock(const ClockWords& w);

class MeterClock {
public:
    ClockWords read(const QDateTime& pcNow) const;
    // Sets the clock; false (unchanged) when the words name no valid time.
    bool set(const ClockWords& w, const QDateTime& pcNow);

private:
    qint64 m_offsetMs = 0;
    bool m_fourDigitYear = false;
};

}
