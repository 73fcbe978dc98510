/*
 * Splits one series line by noting its comma positions once, in the constructor, and cutting a
 * view out of the line only when a field is asked for. The typed accessors go through `field()`
 * and then through the two free functions below, which convert the number at the start of a text
 * and ignore whatever follows it. No text is copied except for the time, so the other results stay
 * tied to the caller's buffer.
 */
#include "datalog/field_parser.h"

#include "params/records.h"

#include <algorithm>
#include <charconv>
#include <limits>

LineFields::LineFields(std::string_view line) : m_line(line)
{
    while (!m_line.empty() && (m_line.back() == '\n' || m_line.back() == '\r'))
        m_line.remove_suffix(1);
    // Comma positions are stored as uint32_t, so a longer line is cut to what they can address.
    if (m_line.size() > UINT32_MAX)
        m_line = m_line.substr(0, UINT32_MAX);
    int commas = 0;
    for (size_t i = 0; i < m_line.size(); ++i) {
        if (m_line[i] != ',')
            continue;
        // The first 32 positions go into the member array, so an ordinary line needs no heap
        // allocation.
        if (commas < kKnownCommas)
            m_commas[commas] = uint32_t(i);
        else
            m_moreCommas.push_back(uint32_t(i));
        if (commas < INT32_MAX - 1)
            ++commas;
    }
    m_count = commas == 0 ? 0 : commas + 1;
}

std::optional<std::string_view> LineFields::field(int k) const
{
    if (k < 0 || k >= m_count)
        return std::nullopt;
    // Field k starts after comma k (counted from 1).
    const size_t begin = k > 0 ? commaAt(k - 1) + 1 : 0;
    // For "t,1.5,2" the commas are at 1 and 5, so field 1 begins at 2 and ends at 5, giving "1.5".
    // A line ending in a comma has a last field that begins at the line's end and comes out empty.
    const size_t end = k + 1 < m_count ? commaAt(k) : std::string_view::npos;
    return m_line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::optional<QString> LineFields::time() const
{
    const auto f = field(0);
    if (!f || f->empty())
        return std::nullopt;
    return QString::fromUtf8(f->data(), qsizetype(f->size()));
}

float LineFields::value(int k) const
{
    if (k < 1)
        return NoValue;
    const auto f = field(k);
    if (!f)
        return NoValue;
    const auto v = LeadingNumber(*f);
    return v ? float(*v) : NoValue;
}

int32_t LineFields::integer(int k) const
{
    if (k < 1)
        return 0;
    const auto f = field(k);
    if (!f)
        return 0;
    return LeadingInteger(*f).value_or(0);
}

namespace {
size_t skipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}

std::optional<double> LeadingNumber(std::string_view text)
{
    size_t i = skipBlanks(text);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "." or a lone sign is not.
    if (digits == 0)
        return std::nullopt;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // `j` looks ahead and is taken over only when an exponent is complete; "3e" or "3 m"
        // therefore still yields 3.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    std::string_view number = text.substr(start, i - start);
    // `std::from_chars` rejects a leading plus sign.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small underflows to zero, too large overflows to infinity.
        const size_t e = number.find_first_of("eE");
        // `from_chars` leaves `v` unset here, so the result is built by hand: "1e-400" gives 0 and
        // "-1e400" gives minus infinity.
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return number.front() == '-' ? -magnitude : magnitude;
    }
    if (r.ec != std::errc())
        return std::nullopt;
    return v;
}

std::optional<int32_t> LeadingInteger(std::string_view text)
{
    size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i]))
        return std::nullopt;
    int64_t v = 0;
    while (i < text.size() && isDigit(text[i])) {
        // Digits stop being added once `v` reaches 2^33, which keeps it within int64 yet beyond
        // int32, so the clamps below still see an overflow. "99999999999" stops at 9999999999 and
        // returns 2147483647.
        if (v < int64_t(1) << 33)
            v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
