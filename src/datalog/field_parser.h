#pragma once
// One line of a series file split into fields, as every reader takes them:
// field 0 is the text before the first comma (none for a line without a
// comma or one starting with a comma); field k (k >= 1) is the text between
// comma k and comma k+1, the last field everything after the last comma.
// A value field is the decimal number at its start; an empty field, one
// without a number at its start, or one beyond the last comma gives NoValue.
// An integer field gives 0 in those cases and saturates at the int32 range.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class LineFields {
public:
    // The line without its line end; a trailing "\r" or "\n" is dropped anyway.
    // The fields point into `line`, which must outlive this object.
    explicit LineFields(std::string_view line);

    // Number of fields: commas + 1, or 0 for a line without a comma.
    int count() const { return m_count; }
    // Field 0 when present.
    std::optional<QString> time() const;
    // Raw text of field k; nullopt beyond the last field.
    std::optional<std::string_view> field(int k) const;
    float value(int k) const;
    int32_t integer(int k) const;

private:
    static constexpr int kKnownCommas = 32;  // more than any series line has
    std::string_view m_line;
    int m_count = 0;
    uint32_t m_commas[kKnownCommas] = {};  // positions of the first commas
    std::vector<uint32_t> m_moreCommas;      // and of the others, if any
    size_t commaAt(int i) const { return i < kKnownCommas ? m_commas[i] : m_moreCommas[size_t(i - kKnownCommas)]; }
};

// The number at the start of a text (leading blanks skipped): optional sign,
// digits with an optional decimal point, optional exponent. nullopt without one.
std::optional<double> LeadingNumber(std::string_view text);
// The decimal integer at the start of a text, saturated to int32.
std::optional<int32_t> LeadingInteger(std::string_view text);
