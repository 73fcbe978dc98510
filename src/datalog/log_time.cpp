/*
 * Converts a log record's packed time word to stamp text and to seconds since 1970, and reads the
 * stamp on a data set's last line back into such seconds, so that an append knows where to go on.
 * Both ways to seconds end in LocalCalendarTime(), which takes the fields as the computer's local
 * time and keeps per-thread caches to spare time zone lookups. Fields that give no usable time
 * come back as an empty optional.
 */
#include "datalog/log_time.h"

#include "base/file_utils.h"
#include "base/regular_file.h"
#include "platform/host.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>

// Unpacks the bit fields without range checks; a second of 150 or a month of 15 can come out, and
// LocalCalendarTime() refuses them later. Seconds are logged in tens. Example: 0x306F0DA7 gives
// 03/15/2024, 1:45:30, afternoon set.
LogTimeFields DecodeLogTimeWord(uint32_t w)
{
    LogTimeFields t;
    t.afternoon = (w & 1u) != 0;
    t.second = 10 * int((w >> 1) & 0xFu);
    t.minute = int((w >> 5) & 0x3Fu);
    t.hour = int((w >> 11) & 0x1Fu);
    t.day = int((w >> 16) & 0x1Fu);
    t.month = int((w >> 21) & 0xFu);
    const int yy = int((w >> 25) & 0x7Fu);
    // The seven bits split at 70: 24 is 2024, 69 is 2069, 70 is 1970 and 99 is 1999.
    t.year = yy < 70 ? 2000 + yy : 1900 + yy;
    return t;
}

namespace {
// "%.<width>d" of a value 0..99999 (wider values print all their digits).
char* padded(char* p, int v, int width)
{
    char tmp[12];
    int n = 0;
    unsigned u = v < 0 ? 0u : unsigned(v);
    // Digits come out lowest first and are copied back reversed: 7 at width 2 is held as 7, 0 and
    // written as 07.
    do {
        tmp[n++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n < width)
        tmp[n++] = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}
}

char* FormatFieldStamp(int month, int day, int year, int hour, int minute, int second, char* p)
{
    p = padded(p, month, 2);
    *p++ = '/';
    p = padded(p, day, 2);
    *p++ = '/';
    p = padded(p, year, 4);
    *p++ = ' ';
    p = padded(p, hour, 2);
    *p++ = ':';
    p = padded(p, minute, 2);
    *p++ = ':';
    return padded(p, second, 2);
}

// Returns the length and writes no terminating zero. The buffer needs 23 characters: 19 for the
// stamp, 3 for the marker, and 1 for a three-digit second such as 150.
int FormatLogTimeStamp(uint32_t word, bool twelveHour, char* out)
{
    const LogTimeFields t = DecodeLogTimeWord(word);
    char* p = FormatFieldStamp(t.month, t.day, t.year, t.hour, t.minute, t.second, out);
    if (twelveHour) {
        const char* marker = t.afternoon ? " PM" : " AM";
        for (int i = 0; i < 3; ++i)
            *p++ = marker[i];
    }
    return int(p - out);
}

QString LogTimeStampText(uint32_t word, bool twelveHour)
{
    char buf[kLogStampChars];
    return QString::fromLatin1(buf, FormatLogTimeStamp(word, twelveHour, buf));
}

namespace {
// The local offset is the same through an hour unless a clock change falls
// inside it, so one conversion serves every record of that hour.
struct HourCache {
    int year = -1, month = -1, day = -1, hour = -1;
    int64_t start = 0;
    bool whole = false;  // no clock change inside the hour
};

constexpr int64_t kJulianDayOf1970 = 2440588;

std::optional<int64_t> convert(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime when(date, time);
    if (!when.isValid())
        return std::nullopt;
    return when.toSecsSinceEpoch();
}

// A day whose neighbours' noons have its own UTC offset has no clock change:
// its local times are its local midnight's plus the seconds since. The zone
// is asked once a day for a log read day after day.
struct DayCache {
    int year = -1, month = -1, day = -1;
    bool regular = false;
    int64_t midnight = 0;  // seconds since 1970 of its local midnight
    // A day needs its own noon and both neighbours', so reading on to the following day finds two
    // of them here and asks the zone once.
    struct Noon {
        int64_t julianDay = INT64_MIN;
        int offset = 0;
    } noons[4];
    int next = 0;

    int noonOffset(int64_t julianDay)
    {
        for (const Noon& n : noons)
            if (n.julianDay == julianDay)
                return n.offset;
        const int offset = QDateTime(QDate::fromJulianDay(julianDay), QTime(12, 0)).offsetFromUtc();
        noons[next] = {julianDay, offset};
        next = (next + 1) % 4;
        return offset;
    }
};
}

std::optional<int64_t> LocalCalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    // Checked first because the sums below would turn a minute of 75 into a time in the next hour.
    if (minute < 0 || minute > 59 || second < 0 || second > 59 || hour < 0 || hour > 23)
        return std::nullopt;
    thread_local DayCache days;
    if (days.year != year || days.month != month || days.day != day) {
        const QDate date(year, month, day);
        days.year = year;
        days.month = month;
        days.day = day;
        days.regular = false;
        if (date.isValid()) {
            const int64_t j = date.toJulianDay();
            const int here = days.noonOffset(j);
            days.regular = days.noonOffset(j - 1) == here && days.noonOffset(j + 1) == here;
            // Local midnight is UTC midnight less the offset: 2 January 1970 at one hour east is
            // 86400 - 3600 = 82800.
            days.midnight = (j - kJulianDayOf1970) * 86400 - here;
        }
    }
    if (days.regular) {
        const int64_t t = days.midnight + hour * 3600 + minute * 60 + second;
        if (t < 0)
            return std::nullopt;
        return t;
    }
    thread_local HourCache cache;
    // Reached only for days that are not regular. If the hour's last second is not 3599 after its
    // first, each time in it is converted singly.
    if (cache.year != year || cache.month != month || cache.day != day || cache.hour != hour) {
        const auto start = convert(year, month, day, hour, 0, 0);
        if (!start)
            return std::nullopt;
        const auto end = convert(year, month, day, hour, 59, 59);
        cache = {year, month, day, hour, *start, end && *end - *start == 3599};
    }
    std::optional<int64_t> t;
    if (cache.whole)
        t = cache.start + minute * 60 + second;
    else
        t = convert(year, month, day, hour, minute, second);
    if (!t || *t < 0)
        return std::nullopt;
    return t;
}

// On a twelve-hour clock 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13; hours outside 1 to
// 12 are refused. Otherwise the afternoon bit is ignored.
std::optional<int64_t> LogRecordTime(uint32_t word, bool twelveHour)
{
    const LogTimeFields t = DecodeLogTimeWord(word);
    int hour = t.hour;
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (t.afternoon ? 12 : 0);
    }
    return LocalCalendarTime(t.year, t.month, t.day, hour, t.minute, t.second);
}

std::optional<int64_t> StartTimeOfStamp(const QString& stamp)
{
    // Each number is the decimal number right after the previous separator.
    static const char separators[] = {'/', '/', ' ', ':', ':'};
    int fields[6] = {};
    qsizetype at = 0;
    for (int k = 0; k < 6; ++k) {
        if (k > 0) {
            at = stamp.indexOf(QLatin1Char(separators[k - 1]), at);
            if (at < 0)
                return std::nullopt;
            ++at;
        }
        qsizetype i = at;
        int64_t v = 0;
        // The limit stops after six digits, so the value fits an int; the search for the next
        // separator skips the rest.
        while (i < stamp.size() && stamp[i] >= QLatin1Char('0') && stamp[i] <= QLatin1Char('9') && v < 100000)
            v = v * 10 + (stamp[i++].unicode() - '0');
        if (i == at)
            return std::nullopt;
        fields[k] = int(v);
        at = i;
    }
    int year = fields[2];
    if (year <= 1900)
        year += 1900;
    int hour = fields[3];
    // The stamp's own text, not the meter's present clock setting, decides whether its hour is a
    // twelve-hour one.
    const bool marker = stamp.contains(QLatin1Char('M'), Qt::CaseInsensitive);
    if (marker) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (stamp.contains(QLatin1Char('P'), Qt::CaseInsensitive) ? 12 : 0);
    }
    if (year < 1970)
        return std::nullopt;
    return LocalCalendarTime(year, fields[0], fields[1], hour, fields[4], fields[5]);
}

std::optional<int64_t> LastLineStartTime(const QString& path, bool* readError, const QString& folder)
{
    if (readError)
        *readError = false;
    QFile file;
    const auto failed = [&] {
        if (readError)
            *readError = true;
        return std::nullopt;
    };
    // A pipe or a link out of the data set under a series file's name is not read.
    if (!OpenRegularFile(file, path, folder))
        return failed();
    const int64_t size = file.size();
    // Only the tail of a larger file is read. The first line found there may be cut, so the last
    // line must be shorter than 500 bytes.
    if (size > 1000 && !file.seek(size - 500))
        return failed();
    QByteArray last;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(1 << 16);
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return failed();
        if (!line.isEmpty())
            last = std::move(line);
    }
    if (file.error() != QFileDevice::NoError)
        return failed();
    const qsizetype comma = last.indexOf(',');
    // Also covers a line without a comma. The result is empty but readError stays false, which
    // tells a missing stamp from a failed read.
    if (comma <= 1)
        return std::nullopt;
    return StartTimeOfStamp(QString::fromLatin1(last.left(comma)));
}

DataSetStart DataSetStartTime(const QString& folder)
{
    DataSetStart result;
    QString file;
    if (!FirstFileInTree(folder, file))
        return result;
    result.kind = DataSetStart::NoStartTime;
    result.firstFile = file;
    // Such a file is not searched for a stamp: the set counts as having files but no start time.
    if (file.endsWith(QStringLiteral("ifv"), Qt::CaseInsensitive))
        return result;
    bool readError = false;
    const auto t = LastLineStartTime(file, &readError, folder);
    if (readError)
        host().message(QStringLiteral("File System Error: Unable to find last saved record time stamp"));
    if (t) {
        result.kind = DataSetStart::Found;
        result.time = *t;
    }
    return result;
}

int64_t AppendBlockCount(int64_t now, int64_t start, int64_t interval, int64_t recordsPerBlock, int64_t blocks)
{
    if (interval <= 0 || recordsPerBlock <= 0)
        return std::max<int64_t>(blocks, 1);
    const int64_t span = interval * recordsPerBlock;
    // With 60 s and 1,000 records a block spans 60,000 s; 150,000 s since the last record give 2 +
    // 1 = 3, the extra one for the part block. A clock behind the last record still gives 1
    // through the limit below.
    const int64_t count = (now - start) / span + 1;
    return std::max<int64_t>(count, 1);
}
