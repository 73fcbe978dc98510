#pragma once
// The path dialog's rules apart from its widgets: the formats of its edits,
// the check before a path is kept, and what keeping it makes of the record.
#include "dialogs/dialog_fields.h"
#include "dialogs/transducer_list.h"
#include "params/records.h"

#include <optional>

namespace pathrules {

inline const QString kNoTransducer =
    QStringLiteral("Transducer model is not valid\nPlease choose the correct transducer model");
inline const QString kBadVelocity = QStringLiteral(
    "Maximum Velocity or Maximum velocity change settings\nthe current values will produce unexpected results\n\n"
    "Values greater than zero are expected");
inline const QString kSendFailed = QStringLiteral("An error has occurred attempting to send path parameters");
inline const QString kGetFailed = QStringLiteral("An error has occurred attempting to get path parameters");

// printf formats of the edits.
inline constexpr const char* kLengthFormat = "%.3f";
inline constexpr const char* kAngleFormat = "%.3f";
inline constexpr const char* kWeightFormat = "%.5f";
inline constexpr const char* kElevationFormat = "%.3f";
inline constexpr const char* kVelocityFormat = "%.2f";

// "Flowmeter Path One" .. "Flowmeter Path Ten" (path from 1).
QString TitleOf(int path);

// nullopt when both limits are above 0, else the message.
std::optional<QString> CheckVelocities(float maxVelocity, float maxVelocityChange);

// The texts below the transducer list ("Frequency %.0f Khz", "Delay %.1f
// Microseconds"); empty without an entry.
QString FrequencyText(const std::optional<TransducerEntry>& e);
QString DelayText(const std::optional<TransducerEntry>& e);

// A path's own frequency and delay as an entry (delay in seconds), for
// "Unknown", which stands for the values the path already has.
TransducerEntry OwnValues(Family family, const PathParams& path);

// The edits as typed.
struct PathEdits {
    QString length, angle, weight, elevation, maxBadMeasures, maxVelocityChange, maxVelocity;
};
PathEdits EditsOf(const PathParams& p, const PathEdits& before = {});

// Keeps the current path: the edits into the record and the chosen
// transducer's frequency and delay (in the family's unit). Transducer 0
// ("Unknown") or one that the list does not hold keeps the path's own
// frequency and delay. nullopt on success; else the message of the check
// that failed, and the record is left as it was.
std::optional<QString> Keep(Family family, const PathEdits& edits, int transducer,
                            const std::optional<TransducerEntry>& entry, PathParams& path);

// The transducer entry a path shows: its word of MeterInfo when that is 0
// ("Unknown") or names an entry that holds the path's values, else the
// lookup of its values.
int TransducerOf(int32_t word, int listCount, const QVector<TransducerEntry>& entries, Family family,
                 const PathParams& path);

}  // namespace pathrules
