/*
 * Turns INI-style text into a two-level hash of lower-cased group and key names, then looks values
 * up and converts their leading numeric part. Duplicates are settled while loading, so a lookup
 * only has to trim and lower-case its names the same way and search the hash. The conversions
 * report no errors: text without a number gives 0, and numbers too large are saturated or become
 * infinite. loadText replaces the earlier contents, whereas a loadFile that fails leaves them in
 * place.
 */
#include "params/ini_reader.h"

#include "base/regular_file.h"

#include <QFile>
#include <QSet>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
}

bool IniReader::loadFile(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    // A parameter file is a few kilobytes; anything far larger (or a device
    // that never ends) is not one.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    // The read asked for one byte beyond the limit, so a file of exactly 16 MiB passes and a
    // longer one is known by its extra byte.
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileBytes)
        return false;
    loadText(bytes);
    return true;
}

void IniReader::loadText(const QByteArray& text)
{
    m_groups.clear();
    QSet<QByteArray> seenGroups;
    QHash<QByteArray, QByteArray>* current = nullptr;   // null: before a group or in a repeated one
    for (QByteArray line : text.split('\n')) {
        // Trimming also takes off the CR of a CR LF line end and lets indented groups and comments
        // be recognised by their first character.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            // In "[Path 1]" the bracket is at 7, so six characters from position 1 are taken.
            // Without a closing bracket the rest of the line is the name.
            const QByteArray name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            if (seenGroups.contains(name)) {
                current = nullptr;
            } else {
                seenGroups.insert(name);
                // Inserting into a QHash may move its values, so the pointer is taken again for
                // each new group and m_groups gets no insertion while it is in use.
                current = &m_groups[name];
            }
            continue;
        }
        const int eq = line.indexOf('=');
        // Covers both a line without "=" (-1) and one that starts with it (0). Only the first "="
        // splits, so a value may contain more of them.
        if (eq <= 0 || current == nullptr)
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        if (!key.isEmpty() && !current->contains(key))
            current->insert(key, line.mid(eq + 1).trimmed());
    }
}

std::optional<QByteArray> IniReader::value(const QByteArray& group, const QByteArray& key) const
{
    const auto g = m_groups.constFind(group.trimmed().toLower());
    if (g == m_groups.constEnd())
        return std::nullopt;
    const auto k = g->constFind(key.trimmed().toLower());
    if (k == g->constEnd())
        return std::nullopt;
    // A line such as "key=" gives an empty value here, not nullopt, so the readers do not use
    // their defaults for it.
    return *k;
}

double IniReader::leadingDouble(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    const char* begin = t.constData();
    const char* end = begin + t.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // std::from_chars accepts a minus itself, so without this test "--5" would be read as 5
    // instead of 0.
    if (begin == end || *begin == '-' || *begin == '+')
        return 0.0;
    double value = 0.0;
    // Takes the longest numeric prefix, whatever the locale: "1.5abc" gives 1.5.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: keep the sign of what was written.
        value = 0.0;
        // from_chars leaves `value` alone when out of range but still sets ptr behind the number,
        // so the exponent's sign tells the cases apart: "1e999" becomes infinite and "1e-999"
        // stays 0.
        const QByteArray digits(begin, int(result.ptr - begin));
        const int e = digits.toLower().indexOf('e');
        if (e >= 0 && !digits.mid(e + 1).startsWith('-'))
            value = std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

int32_t IniReader::leadingInt(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        value = value * 10 + (t[i] - '0');
        // The cap is one above the largest int32_t so that -2147483648 can still be reached; a
        // positive 2147483648 is brought down to 2147483647 after the sign is applied.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;   // saturate, never overflow
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

float IniReader::readFloat(const QByteArray& group, const QByteArray& key, const char* defaultText) const
{
    const std::optional<QByteArray> v = value(group, key);
    return floatOf(v ? *v : QByteArray(defaultText));
}

float IniReader::floatOf(const QByteArray& value)
{
    // The cut comes before the conversion and can drop an exponent: "1." with 17 zeros and then
    // "e5" converts as 1. Default texts from readFloat are cut the same way.
    const double d = leadingDouble(value.left(kFloatChars));
    // Beyond the range of a single the conversion would be undefined. What
    // rounds to the largest single is that single ("3.4028235e+38"); from
    // half a step above it on it is infinite.
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr double overflow = 3.4028235677973366e+38;   // 2^128 - 2^103
    const float sign = d < 0 ? -1.0f : 1.0f;
    if (std::fabs(d) >= overflow)
        return sign * std::numeric_limits<float>::infinity();
    if (std::fabs(d) > largest)
        return sign * std::numeric_limits<float>::max();
    return static_cast<float>(d);   // NaN stays NaN
}

int32_t IniReader::readInt(const QByteArray& group, const QByteArray& key, int32_t defaultValue) const
{
    const std::optional<QByteArray> v = value(group, key);
    // The default stands in only for a missing key; a value that is present but not numeric gives
    // 0.
    return v ? leadingInt(*v) : defaultValue;
}

QByteArray IniReader::readText(const QByteArray& group, const QByteArray& key,
                               const QByteArray& defaultText, int maxChars) const
{
    const std::optional<QByteArray> v = value(group, key);
    // The limit counts bytes and applies to the default text as well.
    return (v ? *v : defaultText).left(maxChars);
}
