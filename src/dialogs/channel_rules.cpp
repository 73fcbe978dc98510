/*
 * Steps between channels and translates record fields to what the dialogs show and back, in plain
 * functions that keep no state. For level inputs, EditsOf and ReadBack form a pair around
 * LevelEdits; for analog outputs, OnErrorOf and StoreOnError map two record fields to one choice
 * and back. Channels, outputs and relays count from 0 here, and the titles add 1.
 */
#include "dialogs/channel_rules.h"

namespace levelrules {

int ChannelsOf(ModelCode model) { return countsOf(familyOf(model)).levels; }

QString TitleOf(int channel)
{
    return QStringLiteral("Channel %1 Level Parameters").arg(dlg::NumberWord(channel + 1));
}

int32_t UsableMask(int32_t mask, int channels)
{
    // Shifting a 32-bit 1 by 32 is undefined, hence the separate case. With 4 channels the mask is
    // 0xF, so 0x13 becomes 0x03; with 0 channels no bit is left.
    const uint32_t all = channels >= 32 ? ~0u : ((1u << channels) - 1u);
    return int32_t(uint32_t(mask) & all);
}

std::optional<int> FirstChannel(int32_t mask, int channels)
{
    const uint32_t m = uint32_t(UsableMask(mask, channels));
    for (int c = 0; c < channels; ++c)
        if (m & (1u << c))
            return c;
    return std::nullopt;
}

int StepChannel(int current, int direction, int32_t mask, int channels)
{
    // Also keeps the modulo below from dividing by zero.
    if (channels <= 0)
        return current;
    const uint32_t m = uint32_t(UsableMask(mask, channels));
    const int step = direction < 0 ? -1 : 1;
    int c = current;
    // At most one round: a mask without any other channel leaves `current`.
    for (int i = 0; i < channels; ++i) {
        // The remainder of a negative number is negative in C++, so the count is added before the
        // second modulo: from 0 down with 8 channels, -1 becomes 7. With channels 0 and 3 in the
        // mask, a step up from 0 passes 1 and 2 and returns 3.
        c = ((c + step) % channels + channels) % channels;
        if (m & (1u << c))
            return c;
    }
    return current;
}

// A value that FieldText gives no text for keeps its text from `before`.
LevelEdits EditsOf(const LevelParams& p, const LevelEdits& before)
{
    LevelEdits e;
    e.ma4 = dlg::FieldText(p.MA4, kFormat).value_or(before.ma4);
    e.ma20 = dlg::FieldText(p.MA20, kFormat).value_or(before.ma20);
    e.minmA = dlg::FieldText(p.Min_mA, kFormat).value_or(before.minmA);
    e.resistor = dlg::FieldText(p.Resistor, kFormat).value_or(before.resistor);
    return e;
}

// filterSpin is stored as given, so its range is the caller's to keep.
void ReadBack(const LevelEdits& e, int filterSpin, LevelParams& p)
{
    p.MA4 = dlg::ReadFieldFloat(e.ma4);
    p.MA20 = dlg::ReadFieldFloat(e.ma20);
    p.Min_mA = dlg::ReadFieldFloat(e.minmA);
    p.Resistor = dlg::ReadFieldFloat(e.resistor);
    p.LevelFilter = filterSpin;
}

}  // namespace levelrules

namespace outrules {

QString TitleOf(int output) { return QStringLiteral("Analog Output Channel %1").arg(output + 1); }

// Hold wins whatever OutErr says. HoldOnError 0 with OutErr 2, for instance, matches no radio.
std::optional<OnError> OnErrorOf(const OutputParams& p)
{
    if (p.HoldOnError == 1)
        return OnError::Hold;
    if (p.HoldOnError == 0 && p.OutErr == 0)
        return OnError::FourmA;
    if (p.HoldOnError == 0 && p.OutErr == 1)
        return OnError::ZeromA;
    return std::nullopt;
}

void StoreOnError(std::optional<OnError> choice, OutputParams& p)
{
    if (!choice)
        return;
    switch (*choice) {
    case OnError::Hold:
        // OutErr is left alone, since OnErrorOf does not look at it while HoldOnError is 1.
        p.HoldOnError = 1;
        break;
    case OnError::FourmA:
        p.HoldOnError = 0;
        p.OutErr = 0;
        break;
    case OnError::ZeromA:
        p.HoldOnError = 0;
        p.OutErr = 1;
        break;
    }
}

OutputEdits EditsOf(const OutputParams& p, const OutputEdits& before)
{
    OutputEdits e;
    e.ma4 = dlg::FieldText(p.MA4, kFormat).value_or(before.ma4);
    e.ma20 = dlg::FieldText(p.MA20, kFormat).value_or(before.ma20);
    e.overrideValue = dlg::FieldText(p.ManualOutputValue, kFormat).value_or(before.overrideValue);
    return e;
}

}  // namespace outrules

namespace relayrules {

QString TitleOf(int relay) { return QStringLiteral("Settings for Relay #%1").arg(relay + 1); }

int StepRelay(int current, int direction)
{
    const int step = direction < 0 ? -1 : 1;
    // Relay 0 stepped down gives -1, then 15 with 16 relays. A direction of 0 counts as up.
    return ((current + step) % RelayCount + RelayCount) % RelayCount;
}

QString ThresholdText(float threshold, const QString& before)
{
    return dlg::FieldText(threshold, kThresholdFormat).value_or(before);
}

std::optional<RelayEnabling> EnablingOf(int function)
{
    // The values stand for assign, threshold, delay and polarity, in that order: 3 and 4 drop only
    // the threshold, 5 drops the delay as well, and 7 leaves just the polarity.
    switch (function) {
    case 0: return RelayEnabling{false, false, false, false};
    case 1:
    case 2:
    case 6: return RelayEnabling{true, true, true, true};
    case 3:
    case 4: return RelayEnabling{true, false, true, true};
    case 5: return RelayEnabling{true, false, false, true};
    case 7: return RelayEnabling{false, false, false, true};
    default: return std::nullopt;
    }
}

}  // namespace relayrules
