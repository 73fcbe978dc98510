#pragma once
// The arguments the log and translate verbs share: lists of channel numbers
// ("1,3-5", "none"), variable lists (box names or bit numbers) and H:M:S
// intervals.
#include <QString>
#include <cstdint>
#include <optional>

// Bits `shift` + n - 1 for each number n of the list, every n within 1..max.
std::optional<int32_t> parseChannelList(const QString& text, int max, int shift);
// The LoggedVariables word of "Section Flow,Gain (dB),12" or "none"; `bad`
// gets the entry that is neither a box name nor a bit number.
std::optional<int32_t> parseVariableList(const QString& text, QString* bad);
struct HoursMinutesSeconds {
    int hours = 0, minutes = 0, seconds = 0;
};
// "H:M:S" with hours 0-24, minutes and seconds 0-59.
std::optional<HoursMinutesSeconds> parseInterval(const QString& text);
