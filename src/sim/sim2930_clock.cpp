/*
 * Converts between date-times and packed clock words, and keeps the meter's clock as a millisecond
 * offset from the PC time passed in, so it advances without being updated.
 */
#include "sim/sim2930_clock.h"

namespace sim2930 {

ClockWords encodeClock(const QDateTime& t, bool fourDigitYear)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return map2930::packClock({d.day(), d.month(), fourDigitYear ? d.year() : d.year() % 100, tm.hour(), tm.minute(),
                               tm.second()});
}

std::optional<QDateTime> decodeClock(const ClockWords& w)
{
    const map2930::ClockFields c = map2930::unpackClock(w);
    int year = c.year;
    // Two-digit years pivot at 70: 69 becomes 2069, 70 becomes 1970, while 2024 stays unchanged.
    if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    const QDate date(year, c.month, c.day);
    const QTime time(c.hours, c.minutes, c.seconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

ClockWords MeterClock::read(const QDateTime& pcNow) const
{
    return encodeClock(pcNow.addMSecs(m_offsetMs), m_fourDigitYear);
}

bool MeterClock::set(const ClockWords& w, const QDateTime& pcNow)
{
    const auto t = decodeClock(w);
    if (!t)
        return false;
    m_offsetMs = pcNow.msecsTo(*t);
    // Later reads answer in the year format last written; a rejected time changes neither offset
    // nor format.
    m_fourDigitYear = map2930::unpackClock(w).year >= 100;
    return true;
}

}
