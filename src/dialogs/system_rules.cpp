/*
 * Translates two parameter records into what a settings dialog's controls show, and back again.
 * ViewOf() reads both records into a SystemView, and Store() writes a SystemControls into the same
 * records with that earlier view beside it. The view is how Store() tells a list the user moved
 * from one still showing its old entry, so it must be the view the controls were last filled from.
 * The functions work on their arguments alone and touch neither widgets nor a meter.
 */
#include "dialogs/system_rules.h"
#include "base/file_utils.h"

namespace sysrules {

std::optional<int> ClockIndexOf(float sysClock, int32_t clockCode)
{
    // Both units are compared exactly: 5000000.0 and 5.0 each give entry 1, while 4.9 matches
    // neither table and leaves the answer to clockCode.
    static constexpr float hz[] = {10000000.0f, 5000000.0f, 2000000.0f};
    static constexpr float mhz[] = {10.0f, 5.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
        if (sysClock == hz[i] || sysClock == mhz[i])
            return i;
    return dlg::EntryOf(clockCode, dlg::Choices::sysClock());
}

float SysClockOfIndex(int index)
{
    return index == 0 ? 10000000.0f : index == 1 ? 5000000.0f : 2000000.0f;
}

std::optional<int> AnalogOutIndexOf(float scale, int32_t outputTypeCode)
{
    // Exact comparison works because 1.0, 0.5 and 0.25 have exact binary forms. A scale such as
    // 0.3 falls through to outputTypeCode.
    if (scale == 1.0f)
        return 0;
    if (scale == 0.5f)
        return 1;
    if (scale == 0.25f)
        return 2;
    return dlg::EntryOf(outputTypeCode, dlg::Choices::analogOut());
}

float AnalogOutScaleOf(ModelCode model, int index)
{
    if (model == ModelCode::M2930)
        return 0.25f;
    return index == 0 ? 1.0f : index == 1 ? 0.5f : 0.25f;
}

int32_t OutputTypeCodeOf(ModelCode model, int index) { return model == ModelCode::M2930 ? 2 : index; }

dlg::SpinRange SectionCountRange(ModelCode model) { return {1, model == ModelCode::M3640 ? 4 : 5}; }

QString FirmwareText(ModelCode model, float firmware)
{
    // "%.0f" prints all the digits with no exponent. A float holds 82712000 exactly, as it is a
    // multiple of 8.
    if (model == ModelCode::M3640)
        return QString::asprintf("Firmware Version: %.0f", double(firmware == 0.0f ? 82712000.0f : firmware));
    return QStringLiteral("Firmware Version: ") + NumberText(firmware);
}

SystemView ViewOf(ModelCode model, const SystemParams& sys, const MeterInfo& info, const QString& flowMeterId)
{
    using dlg::Choices;
    using dlg::EntryOf;
    SystemView v;
    // A stray code still has to select one of two buttons: a stored 7 shows as "Pipe" here and as
    // "Metric" on the next line.
    v.pipeOC = sys.PipeOC == 1 ? 1 : 0;
    v.englishMetric = sys.EnglishMetric == 0 ? 0 : 1;
    v.dataLogEn = EntryOf(sys.DataLogEn, Choices::dataLogEn());
    v.analogOut = model == ModelCode::M2930 ? std::optional<int>(2) : AnalogOutIndexOf(sys.AnalogOutScale, info.OutputTypeCode);
    v.clock = ClockIndexOf(sys.SysClock, info.ClockCode);
    v.avgPeriod = EntryOf(sys.FlowAvgPeriod, Choices::avgPeriod());
    v.detection = EntryOf(sys.DetectionMethod, Choices::detection());
    v.displayUnits = EntryOf(sys.DisplayUnits, Choices::displayUnits());
    v.isMode = EntryOf(info.ISMode, Choices::isMode());
    v.numAccum = kNumAccumRange.clamp(sys.NumAccum);
    // A count outside the model's range shows as the nearest end: 5 sections on a 3640 show as 4,
    // and Store() then writes whatever the control holds.
    v.sectionCount = SectionCountRange(model).clamp(info.SectionCount);
    v.repRate = QString::number(sys.RepRate);
    v.autoStore = sys.AutoStore == 1;
    v.firmware = FirmwareText(model, info.Firmware);
    v.flowMeterId = flowMeterId;
    return v;
}

void Store(ModelCode model, const SystemControls& c, const SystemView& filled, SystemParams& sys, MeterInfo& info)
{
    using dlg::StoredEntry;
    sys.RepRate = dlg::ReadFieldUnsigned(c.repRate);
    sys.NumAccum = c.numAccum;
    info.SectionCount = c.sectionCount;
    sys.FlowAvgPeriod = StoredEntry(c.avgPeriod, int(dlg::Choices::avgPeriod().size()), sys.FlowAvgPeriod);
    sys.DisplayUnits = StoredEntry(c.displayUnits, int(dlg::Choices::displayUnits().size()), sys.DisplayUnits);
    sys.DetectionMethod = StoredEntry(c.detection, int(dlg::Choices::detection().size()), sys.DetectionMethod);
    sys.DataLogEn = StoredEntry(c.dataLogEn, int(dlg::Choices::dataLogEn().size()), sys.DataLogEn);
    sys.EnglishMetric = c.englishMetric;
    sys.PipeOC = c.pipeOC;

    const int outputs = int(dlg::Choices::analogOut().size());
    const int clocks = int(dlg::Choices::sysClock().size());
    // An index of -1, or one past the list's end, counts as no choice and leaves both the code and
    // its value alone.
    const bool outputChosen = c.analogOut >= 0 && c.analogOut < outputs;
    const bool clockChosen = c.clock >= 0 && c.clock < clocks;
    if (model == ModelCode::M2930)
        info.OutputTypeCode = 2;
    else if (outputChosen)
        info.OutputTypeCode = c.analogOut;
    if (clockChosen)
        info.ClockCode = c.clock;
    // Both indexes are written without a range check, so -1 is passed on too.
    info.Derived[0] = c.flowIndex;
    info.Derived[1] = c.volumeIndex;
    info.ISMode = StoredEntry(c.isMode, int(dlg::Choices::isMode().size()), info.ISMode);

    if (model == ModelCode::M2930)
        sys.AnalogOutScale = 0.25f;
    else if (outputChosen && filled.analogOut != c.analogOut)
        sys.AnalogOutScale = AnalogOutScaleOf(model, c.analogOut);
    // The code above follows the list at each Apply, but the clock value only when the entry
    // moved. With SysClock 10.0 the list shows entry 0 and an untouched list keeps 10.0; choosing
    // entry 1 writes 5000000.0. If nothing was selected at filling, filled.clock is nullopt and
    // differs from any entry, so a choice is stored.
    if (clockChosen && filled.clock != c.clock)
        sys.SysClock = SysClockOfIndex(c.clock);

    // This tests whether a factor is present, not its value, so a factor of 0 would be stored as
    // well.
    if (c.flowFactor)
        sys.FlowScaling = *c.flowFactor;
    if (c.volumeFactor)
        sys.VolScaling = *c.volumeFactor;
}

int DisplayUnitsForUnits(int englishMetric) { return englishMetric == 0 ? 3 : 0; }

}  // namespace sysrules
