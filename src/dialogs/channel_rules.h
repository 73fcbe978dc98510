#pragma once
// Rules of the level input, analog output and relay dialogs apart from their
// widgets: stepping between channels, the formats of the edits, the On Error
// choice and which relay controls a relay function uses.
#include "dialogs/dialog_fields.h"
#include "params/records.h"

#include <optional>

namespace levelrules {

inline const QString kSendFailed = QStringLiteral("An error has occurred attempting to send level parameters");
inline const QString kGetFailed = QStringLiteral("An error has occurred attempting to get level parameters");
inline const QString kNoChannel = QStringLiteral(
    "None of the level inputs of this section is one of this meter's inputs.\n\n"
    "Channel One is shown.");
inline constexpr const char* kFormat = "%.4f";
inline constexpr dlg::SpinRange kFilterRange{0, 4};

// 4 for the 3640, 8 otherwise.
int ChannelsOf(ModelCode model);
// "Channel One Level Parameters" .. (channel from 0).
QString TitleOf(int channel);
// Bits of `mask` that name one of the meter's channels.
int32_t UsableMask(int32_t mask, int channels);
// The lowest channel of the mask below `channels`, or nullopt (the dialog
// then shows channel 1 and says so).
std::optional<int> FirstChannel(int32_t mask, int channels);
// From `current` one step up (+1) or down (-1), wrapping, on to the next
// channel of the mask. `current` itself when the mask holds no other (or
// none at all): stepping always ends.
int StepChannel(int current, int direction, int32_t mask, int channels);

struct LevelEdits {
    QString ma4, ma20, minmA, resistor;
};
LevelEdits EditsOf(const LevelParams& p, const LevelEdits& before = {});
void ReadBack(const LevelEdits& e, int filterSpin, LevelParams& p);

}  // namespace levelrules

namespace outrules {

inline const QString kSendFailed = QStringLiteral("An error has occurred attempting to send analog parameters");
inline const QString kGetFailed = QStringLiteral("An error has occurred attempting to get analog parameters");
inline const QString kFineSendFailed = QStringLiteral("An error has occurred attempting to set the fine adjustment");
inline const QString kFineGetFailed = QStringLiteral("An error has occurred attempting to get the fine adjustment");
inline constexpr const char* kFormat = "%f";

QString TitleOf(int output);   // "Analog Output Channel %d" (output from 0)

enum class OnError { Hold = 0, FourmA = 1, ZeromA = 2 };
// The radio a record checks; nullopt for a pair that none stands for.
std::optional<OnError> OnErrorOf(const OutputParams& p);
// A checked radio into the record; nullopt (none checked) keeps both fields.
void StoreOnError(std::optional<OnError> choice, OutputParams& p);

struct OutputEdits {
    QString ma4, ma20, overrideValue;
};
OutputEdits EditsOf(const OutputParams& p, const OutputEdits& before = {});

}  // namespace outrules

namespace relayrules {

inline const QString kSendFailed = QStringLiteral("An error has occurred attempting to send relay parameters");
inline const QString kGetFailed = QStringLiteral("An error has occurred attempting to get relay parameters");
inline constexpr const char* kThresholdFormat = "%.f";
inline constexpr dlg::SpinRange kDelayRange{1, 511};

QString TitleOf(int relay);   // "Settings for Relay #%d" (relay from 0)
// One step up or down from relay `current` (from 0), wrapping 16 <-> 1.
int StepRelay(int current, int direction);
// "Threshold to Energize" as shown: a whole number followed by ".0".
QString ThresholdText(float threshold, const QString& before = {});

// The controls a relay function leaves enabled; nullopt for no function
// selected (the controls stay as they are).
struct RelayEnabling {
    bool assign = false;
    bool threshold = false;
    bool delay = false;        // "Energize Relay after", its spin and "Measurement Cycles"
    bool polarity = false;
};
std::optional<RelayEnabling> EnablingOf(int function);

}  // namespace relayrules
