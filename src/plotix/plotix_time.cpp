/*
 * Converts between OLE day numbers and calendar dates with integer arithmetic, then hands the
 * result to strftime. A date to print goes through toBrokenDown, which rejects what is out of
 * range and fills a std::tm through civilFromDays; the current time goes the other way through
 * daysFromCivil. Both directions meet at kOleEpochDays, which shifts between days since 1970 and
 * OLE days. The replaceable time source is one shared, unlocked function object.
 */
#include "plotix/plotix_time.h"

#include <QDateTime>
#include <cmath>
#include <ctime>

namespace plotix {
namespace {

// A function-local static is built on first use, so the source can be set or read even during
// static initialisation elsewhere.
std::function<double()>& nowSource()
{
    static std::function<double()> source;
    return source;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as months of the previous year, which puts the leap day at the
    // year's end. 1970-01-01 becomes year 1969, era 4, doy 306, doe 135080, and the result is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil over the same March-based years; day 0 gives doe 135080, mp 10 and so
// 1970-01-01.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// OLE day 0 is 1899-12-30.
const long long kOleEpochDays = daysFromCivil(1899, 12, 30);

// The range the OLE date type itself accepts: years 100 to 9999.
constexpr double kMinOleDate = -657434.0;
// The last fraction is 86399.136 seconds and rounds down to 23:59:59, so the carry in toBrokenDown
// cannot reach year 10000.
constexpr double kMaxOleDate = 2958465.99999;

bool toBrokenDown(double ole, std::tm& tm)
{
    if (!std::isfinite(ole) || ole < kMinOleDate || ole > kMaxOleDate)
        return false;
    // The integer part counts days; the fraction's magnitude is the time of day
    // (also for dates before the epoch). Rounded to the nearest second.
    double whole = std::trunc(ole);
    // For -1.25 this gives 21600 seconds on day -1: 06:00 on 1899-12-29.
    long long seconds = std::llround(std::fabs(ole - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += 1;  // the next calendar day, also before the epoch
    }
    long long days = static_cast<long long>(whole) + kOleEpochDays;
    long long y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    tm = std::tm{};
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(seconds / 3600);
    tm.tm_min = static_cast<int>(seconds / 60 % 60);
    tm.tm_sec = static_cast<int>(seconds % 60);
    tm.tm_wday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - daysFromCivil(y, 1, 1));
    tm.tm_isdst = -1;
    return true;
}

}  // namespace

std::string FormatOleDate(double oleDate, const char* pattern)
{
    std::tm tm;
    if (!toBrokenDown(oleDate, tm))
        return "Invalid DateTime";
    std::string fmt(pattern ? pattern : "");
    for (std::size_t i = 0; i + 1 < fmt.size(); ++i) {
        if (fmt[i] == '%') {
            if (fmt[i + 1] == '#')
                fmt[i + 1] = '-';
            // Skipping the character after '%' keeps "%%#" a literal percent sign followed by '#'.
            ++i;
        }
    }
    if (fmt.empty())
        return {};
    char buf[256];
    // strftime returns 0 when the text does not fit, which yields an empty string.
    const std::size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tm);
    return std::string(buf, n);
}

double OleNow()
{
    if (nowSource())
        return nowSource()();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const double days = static_cast<double>(daysFromCivil(date.year(), date.month(), date.day()) - kOleEpochDays);
    return days + time.msecsSinceStartOfDay() / 86400000.0;
}

void SetOleNowSource(std::function<double()> source) { nowSource() = std::move(source); }

}  // namespace plotix
