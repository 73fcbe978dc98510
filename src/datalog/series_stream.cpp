#include "datalog/series_stream.h"

#include "base/regular_file.h"
#include "datalog/bin_record.h"
#include "datalog/field_parser.h"
#include "datalog/time_stamp.h"
#include "params/records.h"
#include "platform/ole_date.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), as QDate counts them.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

const int64_t kOleEpochDays = daysFromCivil(1899, 12, 30);

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

int utcOffsetAtNoon(const QDate& day) { return QDateTime(day, QTime(12, 0)).offsetFromUtc(); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ParseTimeStamp over bytes, for texts of plain ASCII.
struct StampFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool parseAsciiStamp(std::string_view t, StampFields& f)
{
    std::size_t i = 0;
    const std::size_t n = t.size();
    auto number = [&](int maxDigits, int* digitsOut = nullptr) {
        int value = 0, digits = 0;
        while (i < n && isDigit(t[i]) && digits < maxDigits) {
            value = value * 10 + (t[i] - '0');
            ++i;
            ++digits;
        }
        if (digitsOut)
            *digitsOut = digits;
        return digits == 0 ? -1 : value;
    };
    auto take = [&](char c) {
        if (i < n && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto skipBlanks = [&] {
        while (i < n && t[i] == ' ')
            ++i;
    };
    skipBlanks();
    f.month = number(2);
    if (f.month < 0 || !take('/'))
        return false;
    f.day = number(2);
    if (f.day < 0 || !take('/'))
        return false;
    int yearDigits = 0;
    f.year = number(4, &yearDigits);
    if (f.year < 0 || (yearDigits != 2 && yearDigits != 4))
        return false;
    if (yearDigits == 2)
        f.year += f.year < 70 ? 2000 : 1900;
    skipBlanks();
    if (i < n && isDigit(t[i])) {
        f.hour = number(2);
        if (!take(':'))
            return false;
        f.minute = number(2);
        if (f.minute < 0)
            return false;
        if (take(':')) {
            f.second = number(2);
            if (f.second < 0)
                return false;
        }
        skipBlanks();
        std::size_t a = i, b = n;
        while (a < b && isAsciiSpace(t[a]))
            ++a;
        while (b > a && isAsciiSpace(t[b - 1]))
            --b;
        if (b - a == 2 && (t[a + 1] == 'M' || t[a + 1] == 'm')) {
            const char c = t[a];
            const bool am = c == 'A' || c == 'a', pm = c == 'P' || c == 'p';
            if (am || pm) {
                if (f.hour < 1 || f.hour > 12)
                    return false;
                f.hour = (f.hour % 12) + (pm ? 12 : 0);
                i = n;
            }
        }
    }
    skipBlanks();
    return i == n;
}

// LeadingNumber's value for the plain forms series files hold ("-12.345",
// "7") as a float: at most 15 digits, so the digits and the power of ten are
// exact and one division rounds as the full conversion does. nullopt sends
// anything else to LeadingNumber.
std::optional<float> plainDecimal(std::string_view t)
{
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    const std::size_t intStart = i;
    while (i < n && isDigit(t[i])) {
        m = m * 10 + uint64_t(t[i++] - '0');
        ++digits;
    }
    if (i == intStart)
        return std::nullopt;
    if (i < n && t[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < n && isDigit(t[i])) {
            m = m * 10 + uint64_t(t[i++] - '0');
            ++digits;
            ++fraction;
        }
        if (i == fracStart)
            return std::nullopt;
    }
    if (digits > 15 || (i < n && (t[i] == 'e' || t[i] == 'E')))
        return std::nullopt;
    const float v = FloatOfDecimal(m, fraction);
    return negative ? -v : v;
}

float valueOf(std::string_view field)
{
    if (const auto v = plainDecimal(field))
        return *v;
    if (const auto v = LeadingNumber(field))
        return float(*v);
    return NoValue;
}

// Eight bytes "dd?dd?dd": digits with `separator` at 2 and 5.
bool twoDigitGroups(const char* p, char separator)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t u;
        std::memcpy(&u, p, 8);
        constexpr uint64_t digitBytes = 0xFFFF00FFFF00FFFFull;
        constexpr uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0ull & digitBytes, threes = 0x3030303030303030ull & digitBytes;
        const uint64_t separators = uint64_t(uint8_t(separator)) << 16 | uint64_t(uint8_t(separator)) << 40;
        // '0'..'9' are 0x30..0x39: high nibble 3, and still 3 after adding 6.
        // A byte that could carry into the next fails one of the tests itself.
        return (u & ~digitBytes) == separators && (u & highNibbles) == threes &&
               ((u + 0x0606060606060606ull) & highNibbles) == threes;
    } else {
        bool ok = p[2] == separator && p[5] == separator;
        for (int k : {0, 1, 3, 4, 6, 7})
            ok = ok && isDigit(p[k]);
        return ok;
    }
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

float FloatOfDecimal(uint64_t digits, int fraction)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr double kInverse[] = {1e-0, 1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    if (fraction <= 0 || fraction > 15)
        return float(double(digits) / kPowers[std::clamp(fraction, 0, 15)]);
    // The product is within three units of the last place of the rounded
    // quotient, and rounds to the same float unless it lies that close to
    // halfway between two floats (the double's low 29 bits near 2^28).
    const double near = double(digits) * kInverse[fraction];
    const uint64_t low = std::bit_cast<uint64_t>(near) & ((uint64_t(1) << 29) - 1);
    constexpr uint64_t kHalf = uint64_t(1) << 28;
    if (low - (kHalf - 8) > 16)
        return float(near);
    return float(double(digits) / kPowers[fraction]);
}

const double* COleDayCache::dayFractions()
{
    // As the date classes' milliseconds give it, worked out once rather than divided per line.
    static const std::unique_ptr<double[]> table = [] {
        auto t = std::make_unique<double[]>(86400);
        for (int i = 0; i < 86400; ++i)
            t[size_t(i)] = double(i * 1000) / 86400000.0;
        return t;
    }();
    return table.get();
}

int COleDayCache::noonOffset(int64_t days)
{
    for (const NoonOffset& o : m_offsets)
        if (o.days == days)
            return o.offset;
    constexpr int64_t kJulianDayOf1970 = 2440588;
    const int offset = utcOffsetAtNoon(QDate::fromJulianDay(days + kJulianDayOf1970));
    m_offsets[m_nextOffset] = {days, offset};
    m_nextOffset = (m_nextOffset + 1) % 4;
    return offset;
}

bool COleDayCache::toOleOnNewDay(int year, int month, int day, int hour, int minute, int second, double& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    if (year != m_year || month != m_month || day != m_day) {
        // Only a valid date is ever cached, so the same day needs no check.
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
            return false;
        m_year = year;
        m_month = month;
        m_day = day;
        const int64_t unixDays = daysFromCivil(year, unsigned(month), unsigned(day));
        m_days = unixDays - kOleEpochDays;
        // A change of the UTC offset between the noons around this day can
        // move or refuse a local time on it: such days take the slow road.
        const int here = noonOffset(unixDays);
        m_irregular = noonOffset(unixDays - 1) != here || noonOffset(unixDays + 1) != here;
    }
    if (m_irregular) {
        const QDateTime when(QDate(year, month, day), QTime(hour, minute, second));
        if (!when.isValid())
            return false;
        out = oleDateFromDateTime(when);
        return true;
    }
    const double days = double(m_days);
    const double fraction = m_fractions[hour * 3600 + minute * 60 + second];
    out = days >= 0 ? days + fraction : days - fraction;
    return true;
}

bool OleDateOfStampBytes(std::string_view text, COleDayCache& days, double& out)
{
    // The two forms the writers use, "MM/DD/YY HH:MM:SS" and "MM/DD/YYYY
    // HH:MM:SS", read straight; every other text the general way.
    const std::size_t n = text.size();
    if (n == 17 || n == 19) {
        const char* p = text.data();
        const std::size_t y = 6, t = n == 17 ? 9 : 11;
        bool plain = p[t - 1] == ' ' && twoDigitGroups(p, '/') && twoDigitGroups(p + t, ':');
        if (n == 19)
            plain = plain && isDigit(p[8]) && isDigit(p[9]);
        if (plain) {
            int year = n == 17 ? twoDigits(p + y) : twoDigits(p + y) * 100 + twoDigits(p + y + 2);
            if (n == 17)
                year += year < 70 ? 2000 : 1900;
            return days.toOle(year, twoDigits(p), twoDigits(p + 3), twoDigits(p + t), twoDigits(p + t + 3),
                              twoDigits(p + t + 6), out);
        }
    }
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (!ascii) {
        // Other characters follow the text rules of the date-time classes.
        const auto when = ParseTimeStamp(QString::fromUtf8(text.data(), qsizetype(text.size())));
        if (!when || !when->isValid())
            return false;
        out = oleDateFromDateTime(*when);
        return true;
    }
    StampFields f;
    if (!parseAsciiStamp(text, f))
        return false;
    return days.toOle(f.year, f.month, f.day, f.hour, f.minute, f.second, out);
}

std::optional<double> OleDateOfStampBytes(std::string_view text, COleDayCache& days)
{
    double out;
    if (OleDateOfStampBytes(text, days, out))
        return out;
    return std::nullopt;
}

// ---- text series ----

CTextSeriesStream::CTextSeriesStream(const QString& path, std::vector<int> fields, const QString& folder)
    : m_path(path), m_folder(folder), m_fields(std::move(fields))
{
    for (int f : m_fields)
        m_lastField = std::max(m_lastField, f);
}

CTextSeriesStream::~CTextSeriesStream() = default;

bool CTextSeriesStream::open()
{
    // A pipe or a device would never end; a link may lead out of the data set.
    if (!OpenRegularFile(m_file, m_path, m_folder))
        return false;
    m_size = m_file.size();
    m_buffer.resize(std::size_t(kBlock + kMaxLine + 1));
    return true;
}

namespace {
constexpr int kCommaSlots = 64;

// Commas of a line, the first `cap` of them.
int findCommas(std::string_view line, std::size_t* commas, int cap)
{
    int found = 0;
    for (std::size_t at = 0; found < cap;) {
        const void* hit = std::memchr(line.data() + at, ',', line.size() - at);
        if (!hit)
            break;
        const std::size_t c = std::size_t(static_cast<const char*>(hit) - line.data());
        commas[found++] = c;
        at = c + 1;
    }
    return found;
}

// The line end at or after `p` (before `end`) or nullptr, and the first
// `cap` commas before it, counted from `p`: one pass for both.
const char* scanLine(const char* p, const char* end, std::size_t* commas, int cap, int& found)
{
    const char* const start = p;
    found = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(',');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned nl = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)));
        unsigned cm = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, comma)));
        if (nl)
            cm &= (nl & -nl) - 1;  // only the commas before the line end
        while (cm && found < cap) {
            commas[found++] = std::size_t(p - start) + unsigned(__builtin_ctz(cm));
            cm &= cm - 1;
        }
        if (nl)
            return p + __builtin_ctz(nl);
        p += 16;
        if (found == cap) {
            const void* hit = std::memchr(p, '\n', std::size_t(end - p));
            return static_cast<const char*>(hit);
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n')
            return p;
        if (*p == ',' && found < cap)
            commas[found++] = std::size_t(p - start);
    }
    return nullptr;
}
}  // namespace

void CTextSeriesStream::takeLine(std::string_view line, SeriesBlock& block)
{
    std::size_t commas[kCommaSlots];
    const int found = findCommas(line, commas, std::min(m_lastField + 1, kCommaSlots));
    takeLine(line, block, commas, found);
}

void CTextSeriesStream::takeLine(std::string_view line, SeriesBlock& block, const std::size_t* commas, int found)
{
    // Field k lies between comma k and comma k + 1; only the first commas matter.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    auto field = [&](int k) -> std::optional<std::string_view> {
        // With no comma the line has no fields at all.
        if (found == 0 || k > found)
            return std::nullopt;
        const std::size_t begin = k > 0 ? commas[k - 1] + 1 : 0;
        const std::size_t end = k < found ? commas[k] : line.size();
        return line.substr(begin, end - begin);
    };
    bool valid = false;
    double time = 0.0;
    if (const auto stamp = field(0); stamp && !stamp->empty()) {
        valid = OleDateOfStampBytes(*stamp, m_days, time);
        if (!valid)
            time = 0.0;
    }
    block.timeValid.push_back(valid ? 1 : 0);
    block.time.push_back(time);
    for (int f : m_fields) {
        float v = NoValue;
        if (f >= 1 && f < 64) {
            if (const auto text = field(f))
                v = valueOf(*text);
        } else if (f >= 64) {
            v = LineFields(line).value(f);
        }
        block.values.push_back(v);
    }
}

bool CTextSeriesStream::readBlock(SeriesBlock& block)
{
    block.clear();
    block.fields = int(m_fields.size());
    // Series lines are rarely shorter than 24 bytes.
    const std::size_t rows = std::size_t(kBlock / 24 + 2);
    block.timeValid.reserve(rows);
    block.time.reserve(rows);
    block.values.reserve(rows * m_fields.size());
    if (m_done || !m_file.isOpen())
        return false;
    char* buf = m_buffer.data();
    const qint64 got = m_file.read(buf + m_carry, kBlock);
    if (got < 0) {
        m_failed = true;
        m_done = true;
        return false;
    }
    m_position += got;
    std::size_t end = m_carry + std::size_t(got);
    std::size_t start = 0;
    if (m_skipping) {
        // Still inside a long line: nothing of it is kept until its end.
        const void* nl = std::memchr(buf, '\n', end);
        if (!nl) {
            m_carry = 0;
            if (got == 0)
                m_done = true;
            return !m_done;
        }
        m_skipping = false;
        start = std::size_t(static_cast<const char*>(nl) - buf) + 1;
    }
    const int cap = std::min(m_lastField + 1, kCommaSlots);
    std::size_t commas[kCommaSlots];
    while (start < end) {
        int found = 0;
        const char* nl = scanLine(buf + start, buf + end, commas, cap, found);
        if (!nl)
            break;
        const std::size_t stop = std::size_t(nl - buf);
        takeLine(std::string_view(buf + start, stop - start), block, commas, found);
        start = stop + 1;
    }
    const std::size_t rest = end - start;
    if (got == 0) {
        // The last line needs no line end.
        if (rest > 0)
            takeLine(std::string_view(buf + start, rest), block);
        m_carry = 0;
        m_done = true;
        return false;
    }
    if (rest > std::size_t(kMaxLine)) {
        // The kept part of an overlong line counts as the line.
        takeLine(std::string_view(buf + start, std::size_t(kMaxLine)), block);
        m_skipping = true;
        m_carry = 0;
    } else {
        std::memmove(buf, buf + start, rest);
        m_carry = rest;
    }
    return true;
}

// ---- binary log ----

CBinSeriesStream::CBinSeriesStream(const QString& path, std::vector<int> series, const QString& folder)
    : m_path(path), m_folder(folder), m_series(std::move(series))
{
}

CBinSeriesStream::~CBinSeriesStream() = default;

bool CBinSeriesStream::open()
{
    if (!OpenRegularFile(m_file, m_path, m_folder))
        return false;
    m_size = m_file.size();
    m_buffer.resize(std::size_t(kRecordsPerBlock) * BinRecordBytes);
    return true;
}

bool CBinSeriesStream::readBlock(SeriesBlock& block)
{
    block.clear();
    block.fields = int(m_series.size());
    if (m_done || !m_file.isOpen())
        return false;
    const qint64 got = m_file.read(m_buffer.data(), qint64(m_buffer.size()));
    if (got < 0) {
        m_failed = true;
        m_done = true;
        return false;
    }
    m_position += got;
    const qint64 records = got / BinRecordBytes;
    for (qint64 k = 0; k < records; ++k) {
        const BinRecord r = DecodeBinRecord(reinterpret_cast<const uint8_t*>(m_buffer.data()) + k * BinRecordBytes);
        int year = int(r.dateWord & 0xFFFFu);
        if (year < 2000)
            year += 2000;
        // A field that prints wider than its stamp's form does not read back.
        const int month = int((r.dateWord >> 16) & 0xFFu), day = int(r.dateWord >> 24);
        const int hour = int((r.timeWord >> 8) & 0xFFu), minute = int((r.timeWord >> 16) & 0xFFu),
                  second = int(r.timeWord >> 24);
        double ole = 0.0;
        const bool valid = m_days.toOle(year, month, day, hour, minute, second, ole);
        block.timeValid.push_back(valid ? 1 : 0);
        block.time.push_back(valid ? ole : 0.0);
        for (int series : m_series)
            block.values.push_back(BinSeriesValue(r.live, series));
    }
    // A short read before the end of the file is a part record: the log ends there.
    if (got < qint64(m_buffer.size()))
        m_done = true;
    return !m_done;
}
