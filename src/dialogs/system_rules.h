#pragma once
// The system parameters dialog's rules, apart from its widgets: what each
// control shows of SystemParams and MeterInfo, and what pressing Apply makes
// of the controls again.
//
// The clock and analog output lists stand for codes (ClockCode,
// OutputTypeCode) and for values (SysClock in Hz, AnalogOutScale). A list
// that still shows what it was filled with keeps the stored value as it was,
// so a clock kept in MHz (10.0) is not turned into another unit or another
// clock when only some other control was changed.
#include "dialogs/dialog_fields.h"
#include "params/records.h"

#include <QString>
#include <optional>

namespace sysrules {

inline const QString kGetFailed = QStringLiteral("An error occurred getting the system parameters");
inline const QString kSendFailed = QStringLiteral("An error occurred attempting to send system parameters");
inline const QString kTransferring = QStringLiteral("Transferring System Parameters");
inline const QString kVolumeCancelled = QStringLiteral(
    "You have chosen to not define appropriate volume scaling for this flow scale\n\n"
    "The current Volume Scale will be defined as unknown\nand the Volume Scaling will be 1");

// The list entry of a clock: SysClock in Hz or in MHz when it is one of the
// three clocks, else the stored ClockCode (nullopt when that names none).
std::optional<int> ClockIndexOf(float sysClock, int32_t clockCode);
// 10000000, 5000000, 2000000 for entries 0, 1 and any other.
float SysClockOfIndex(int index);
// The analog output entry: AnalogOutScale 1.0, 0.5, 0.25, else OutputTypeCode.
std::optional<int> AnalogOutIndexOf(float scale, int32_t outputTypeCode);
// 0.25 for model code 2; otherwise 1.0, 0.5, 0.25 for entries 0, 1, other.
float AnalogOutScaleOf(ModelCode model, int index);
// 2 for model code 2, else the entry.
int32_t OutputTypeCodeOf(ModelCode model, int index);
// Spin range of "Number of Sections": 1 .. 4 for the 3640, 1 .. 5 otherwise.
dlg::SpinRange SectionCountRange(ModelCode model);
inline constexpr dlg::SpinRange kNumAccumRange{1, 16};

// "Firmware Version: ..." (a 3640 number of 0 reads 82712000).
QString FirmwareText(ModelCode model, float firmware);

// What the controls show.
struct SystemView {
    int pipeOC = 0;                     // "Pipe" 0 / "Compound" 1
    int englishMetric = 0;              // "English" 0 / "Metric" 1
    std::optional<int> dataLogEn;       // entries of the lists; nullopt: none selected
    std::optional<int> analogOut;
    std::optional<int> clock;
    std::optional<int> avgPeriod;
    std::optional<int> detection;
    std::optional<int> displayUnits;
    std::optional<int> isMode;
    int numAccum = 1;                   // spin positions (clamped to the ranges)
    int sectionCount = 1;
    QString repRate;                    // "Repetition Interval (Secs)"
    bool autoStore = false;
    QString firmware;
    QString flowMeterId;                // 3640
};

SystemView ViewOf(ModelCode model, const SystemParams& sys, const MeterInfo& info, const QString& flowMeterId);

// The controls' state at Apply: list indexes with -1 for none, and the
// factors of the chosen flow and volume scales (nullopt when no valid entry
// is chosen: the stored factor stays).
struct SystemControls {
    int pipeOC = 0;
    int englishMetric = 0;
    int dataLogEn = -1, analogOut = -1, clock = -1, avgPeriod = -1, detection = -1, displayUnits = -1, isMode = -1;
    int numAccum = 1;
    int sectionCount = 1;
    QString repRate;
    int flowIndex = -1;
    int volumeIndex = -1;
    std::optional<float> flowFactor;
    std::optional<float> volumeFactor;
};

// Apply: the controls into the records. `filled` is what the controls were
// filled with (a list still showing it keeps the stored value).
void Store(ModelCode model, const SystemControls& c, const SystemView& filled, SystemParams& sys, MeterInfo& info);

// "English" / "Metric": the display units entry the choice selects (3 or 0).
int DisplayUnitsForUnits(int englishMetric);

}  // namespace sysrules
