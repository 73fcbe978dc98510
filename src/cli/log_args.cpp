/*
 * Parses the logger arguments of a command line: channel lists and variable lists into bit words,
 * and an interval into hours, minutes and seconds. One bad part makes the whole text fail, so no
 * partial result is returned.
 */
#include "cli/log_args.h"

#include "cli/cli_common.h"
#include "datalog/logger_settings.h"

#include <QStringList>

// Channel n sets bit shift + n - 1: "1-3,5" with shift 0 gives 0x17, and "1-2" with shift 4 gives
// 0x30. Callers must keep shift + max within 32.
std::optional<int32_t> parseChannelList(const QString& text, int max, int shift)
{
    int32_t word = 0;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return word;
    for (const QString& part : t.split(QLatin1Char(','))) {
        const QStringList range = part.trimmed().split(QLatin1Char('-'));
        if (range.size() > 2)
            return std::nullopt;
        const auto a = parseInteger(range[0].trimmed(), 1, max);
        const auto b = range.size() == 2 ? parseInteger(range[1].trimmed(), 1, max) : a;
        // Refuses a reversed range such as "3-1"; repeated channels do no harm.
        if (!a || !b || *b < *a)
            return std::nullopt;
        for (long long n = *a; n <= *b; ++n)
            word |= int32_t(1) << (shift + n - 1);
    }
    return word;
}

std::optional<int32_t> parseVariableList(const QString& text, QString* bad)
{
    int32_t word = 0;
    if (text.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return word;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const auto bit = LoggedVariableBit(part);
        if (!bit) {
            // `bad` is written only on failure, with the first unknown name.
            if (bad)
                *bad = part.trimmed();
            return std::nullopt;
        }
        word |= int32_t(1) << *bit;
    }
    return word;
}

std::optional<HoursMinutesSeconds> parseInterval(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    // All three parts are required: "0:15:0" is fifteen minutes, "15:0" fails.
    if (parts.size() != 3)
        return std::nullopt;
    const auto h = parseInteger(parts[0], 0, 24);
    const auto m = parseInteger(parts[1], 0, 59);
    const auto s = parseInteger(parts[2], 0, 59);
    if (!h || !m || !s)
        return std::nullopt;
    return HoursMinutesSeconds{int(*h), int(*m), int(*s)};
}
