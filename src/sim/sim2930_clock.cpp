/*
 * Packs and unpacks the clock's two register values, and keeps the meter's time as an offset from
 * the PC time passed in, so the clock runs on without a timer.
 */
#include "sim/sim2930_clock.h"

namespace sim2930 {

ClockWords encodeClock(const QDateTime& t, bool fourDigitYear)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    const uint32_t year = uint32_t(fourDigitYear ? d.year() : d.year() % 100) & 0xFFF;
    ClockWords w;
    // 5 March 2024 with a two-digit year packs to 0x05030018.
    w.date = (uint32_t(d.day()) << 24) | (uint32_t(d.month()) << 16) | year;
    w.time = (uint32_t(tm.second()) << 24) | (uint32_t(tm.minute()) << 16) | (uint32_t(tm.hour()) << 8);
    return w;
}

std::optional<QDateTime> decodeClock(const ClockWords& w)
{
    // The masks drop bits outside each field; impossible values that remain, such as month 13, are
    // caught by the validity check below.
    const int day = int((w.date >> 24) & 0x1F);
    const int month = int((w.date >> 16) & 0x0F);
    int year = int(w.date & 0xFFF);
    if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    const int second = int((w.time >> 24) & 0x3F);
    const int minute = int((w.time >> 16) & 0x3F);
    const int hour = int((w.time >> 8) & 0x1F);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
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
    // Remembers the form of the written year so that later reads answer in the same form.
    m_fourDigitYear = (w.date & 0xFFF) >= 100;
    return true;
}

}
