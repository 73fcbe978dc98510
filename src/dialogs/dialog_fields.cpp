/*
 * Converts between stored parameter values and what the dialogs' edits and lists show. The lenient
 * readers skip leading blanks, measure the number with one shared scanner and convert just that
 * slice, falling back to 0. The strict parsers use the same scanner but demand that it covers the
 * whole trimmed text, and answer nullopt otherwise. For lists, the position of an entry is the
 * stored value, with a fallback for values that no entry stands for.
 */
#include "dialogs/dialog_fields.h"
#include "base/file_utils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace dlg {

// NoValue is matched exactly, before any formatting. The format must hold one conversion for a
// double, since nothing here checks it against the argument.
std::optional<QString> FieldText(float value, const char* format)
{
    if (value == NoValue)
        return std::nullopt;
    QString text = QString::asprintf(format, double(value));
    // Text that ends in anything else, such as the unit in "%.2f m", stays as printed. The empty
    // test comes first because back() needs at least one character.
    if (!text.isEmpty() && (text.back().isDigit() || text.back() == QLatin1Char('.')))
        TrimNumberText(text);
    return text;
}

QString IntegerText(int32_t value) { return QString::number(value); }

namespace {

// Length of the leading decimal number of `s` from `i` (0 when none).
qsizetype numberPrefix(const QString& s, qsizetype i, bool allowFraction)
{
    // The returned length includes the sign. From 0, "-12.5e3x" gives 7 with fractions allowed and
    // 3 ("-12") without.
    const qsizetype start = i;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    // isDigit() also accepts digits of other scripts. The limit of 128 keeps the ASCII ones, which
    // survive toLatin1() and which strtod and strtoll can read.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (allowFraction && i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so ".5" and "5." are numbers while "-" and
    // "." are not.
    if (digits == 0)
        return 0;
    if (allowFraction && i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        // The exponent is scanned with its own index and taken over only when it has a digit:
        // "3e+2" gives 4, but "3e+" gives 1 and reads as 3.
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        qsizetype expDigits = 0;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            i = j;
    }
    return i - start;
}

qsizetype skipBlanks(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

std::optional<double> toDouble(const QString& digits)
{
    const QByteArray latin = digits.toLatin1();
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(latin.constData(), &end);
    if (end == latin.constData())
        return std::nullopt;
    return v;
}

// The range is tested before the cast, because converting a double beyond the float range is
// undefined. "1e39" is refused here, and so is the infinity strtod returns for "1e400".
std::optional<float> asFloat(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(v);
}

// Two limits apply. "3000000000" fits a long long and is cut to 2147483647 by the comparison
// below; a number too long even for 64 bits sets ERANGE, and its sign then picks the limit. errno
// has to be cleared first because strtoll leaves it alone on success.
int32_t saturate(const QString& digits)
{
    const QByteArray latin = digits.toLatin1();
    errno = 0;
    const long long v = std::strtoll(latin.constData(), nullptr, 10);
    if (errno == ERANGE)
        return latin.startsWith('-') ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

// "  12.5 m" gives 12.5. A number too large for a float gives 0, not the largest float, unlike the
// integer readers, which saturate.
float ReadFieldFloat(const QString& text)
{
    const qsizetype at = skipBlanks(text, 0);
    const qsizetype n = numberPrefix(text, at, true);
    if (n == 0)
        return 0.0f;
    const auto v = toDouble(text.mid(at, n));
    const auto f = v ? asFloat(*v) : std::nullopt;
    return f.value_or(0.0f);
}

// Scanning stops at a decimal point, so "12.7" stores 12 without rounding.
int32_t ReadFieldInt(const QString& text)
{
    const qsizetype at = skipBlanks(text, 0);
    const qsizetype n = numberPrefix(text, at, false);
    return n == 0 ? 0 : saturate(text.mid(at, n));
}

int32_t ReadFieldUnsigned(const QString& text)
{
    const qsizetype at = skipBlanks(text, 0);
    // numberPrefix would accept a sign, so it is turned away here: both "-5" and "+5" store 0.
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        return 0;
    const qsizetype n = numberPrefix(text, at, false);
    return n == 0 ? 0 : saturate(text.mid(at, n));
}

std::optional<float> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype n = numberPrefix(t, 0, true);
    // The test for 0 is needed for blank text, where the length found and the text size are both 0
    // and would otherwise compare as a full match.
    if (n == 0 || n != t.size())
        return std::nullopt;
    const auto v = toDouble(t);
    return v ? asFloat(*v) : std::nullopt;
}

std::optional<int32_t> ParseInteger(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype n = numberPrefix(t, 0, false);
    if (n == 0 || n != t.size())
        return std::nullopt;
    // An integer outside the 32-bit range makes toInt fail and is refused, whereas ReadFieldInt
    // would saturate it.
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return int32_t(v);
}

// ---- lists ------------------------------------------------------------------

#define PELION_CHOICES(name, ...)                              \
    const QStringList& Choices::name()                         \
    {                                                          \
        static const QStringList entries{__VA_ARGS__};         \
        return entries;                                        \
    }

// Each list is built on its first call and lives until the program ends, so the returned reference
// stays valid. Entry order is part of the stored data: moving or inserting an entry changes what
// existing values mean.
PELION_CHOICES(dataLogEn, "Off", "QRV on Comm1", "Heliot on Comm3", "Morvan on Comm3")
PELION_CHOICES(analogOut, "3640 Non-Isolated", "3640 Isolated", "3640 Plus")
PELION_CHOICES(sysClock, "10 MHz", "5 MHz", "2 MHz")
PELION_CHOICES(avgPeriod, "No Averaging", "1 Minute", "2 Minutes", "3 Minutes", "4 Minutes")
PELION_CHOICES(detection, "Automatic", "1st Negative", "Envelope")
PELION_CHOICES(displayUnits, "Metric l/s, m^3", "Metric MLD, ML", "Metric CMS, m^3", "English CFS, ft^3",
               "English MGD, MG", "Englis CFS,AF", "Metric CMH,m^3")
PELION_CHOICES(isMode, "Non-IS-Pulse", "IS-Pulse", "Burst")
PELION_CHOICES(outputSource, "Sum of Sections", "Section 1", "Section 2", "Section 3", "Section 4", "Section 5")
PELION_CHOICES(outputVariable, "Flow", "Level", "Average Velocity", "Temperature")
PELION_CHOICES(onError, "Hold Last Value", "4mA", "0mA")
PELION_CHOICES(relayFunction, "Off", "Flow Over Max", "Level Over Max", "Path Substitution Active", "Section Fail",
               "Section Volume Totalizer", "Sum of Flows Over Max", "Sum of Volumes Totalizer")
PELION_CHOICES(relayAssign, "System", "Section 1", "Section 2", "Section 3", "Section 4", "Section 5")
PELION_CHOICES(relayPolarity, "Close", "Open")
PELION_CHOICES(weekdays, "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday")
PELION_CHOICES(months, "January", "February", "March", "April", "May", "June", "July", "August", "September",
               "October", "November", "December")

#undef PELION_CHOICES

std::optional<int> EntryOf(int32_t value, const QStringList& entries)
{
    if (value < 0 || value >= entries.size())
        return std::nullopt;
    return int(value);
}

// With three entries and a stored 9, EntryOf selects nothing, the list reports -1, and 9 is
// returned here unchanged. Once the user picks the second entry, 1 is returned instead.
int32_t StoredEntry(int currentIndex, int entryCount, int32_t filledValue)
{
    return currentIndex >= 0 && currentIndex < entryCount ? currentIndex : filledValue;
}

// Words are indexed from n - 1; 0, negative numbers and 11 upwards come out as digits.
QString NumberWord(int n)
{
    static const char* const words[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};
    return n >= 1 && n <= 10 ? QString::fromLatin1(words[n - 1]) : QString::number(n);
}

}  // namespace dlg
