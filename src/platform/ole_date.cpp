/*
 * Converts between local date-times and day numbers, handling whole days and the time of day
 * separately because the fraction's sign follows the day's.
 */
#include "platform/ole_date.h"

#include <cmath>

namespace {
constexpr qint64 kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);
// The range OLE dates cover (years 100 to 9999).
constexpr double kMinOle = -657434.0;
constexpr double kMaxOle = 2958466.0;
}

double oleDateFromDateTime(const QDateTime& dateTime)
{
    // An invalid input gives the same number as the epoch's midnight.
    if (!dateTime.isValid())
        return 0.0;
    const QDateTime local = dateTime.toLocalTime();
    const double days = double(kEpoch.daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime dateTimeFromOleDate(double oleDate)
{
    if (!std::isfinite(oleDate) || oleDate < kMinOle || oleDate >= kMaxOle)
        return {};
    const double whole = std::trunc(oleDate);
    qint64 ms = qint64(std::llround(std::fabs(oleDate - whole) * double(kMsPerDay)));
    QDate date = kEpoch.addDays(qint64(whole));
    // Rounding can fill a whole day: 0.999999999 gives 86400000 ms, beyond QTime's range, so it
    // becomes 00:00 of the next day.
    if (ms >= kMsPerDay) {
        date = date.addDays(1);
        ms -= kMsPerDay;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}
