// The system dialog's records <-> controls rules.
#include "dialogs/system_rules.h"

#include <gtest/gtest.h>

using namespace sysrules;

namespace {

// Clock and output scale are parameters because the tests match them against list entries. The
// remaining values are fixed starting points that later checks expect to find unchanged.
SystemParams system(float clock, float outScale)
{
    SystemParams s{};
    s.FlowScaling = 1.0f;
    s.VolScaling = 43560.0f;
    s.RepRate = 2;
    s.SysClock = clock;
    s.AnalogOutScale = outScale;
    s.NumAccum = 4;
    s.FlowAvgPeriod = 1;
    s.DisplayUnits = 3;
    return s;
}

// Plays a dialog that was filled and not touched. A view value without a list entry becomes -1,
// meaning nothing selected, which Store takes as "keep the record". The flow and volume choices
// are not copied and stay at the defaults of SystemControls, so the factors are kept too.
SystemControls controlsOf(const SystemView& v)
{
    SystemControls c;
    c.pipeOC = v.pipeOC;
    c.englishMetric = v.englishMetric;
    c.dataLogEn = v.dataLogEn.value_or(-1);
    c.analogOut = v.analogOut.value_or(-1);
    c.clock = v.clock.value_or(-1);
    c.avgPeriod = v.avgPeriod.value_or(-1);
    c.detection = v.detection.value_or(-1);
    c.displayUnits = v.displayUnits.value_or(-1);
    c.isMode = v.isMode.value_or(-1);
    c.numAccum = v.numAccum;
    c.sectionCount = v.sectionCount;
    c.repRate = v.repRate;
    return c;
}

}  // namespace

TEST(SystemRules, TheFiveMegahertzClockStoresHertzAndItsCode)
{
    SystemParams sys = system(10000000.0f, 1.0f);
    MeterInfo info{};
    const SystemView filled = ViewOf(ModelCode::M3640, sys, info, QString());
    EXPECT_EQ(filled.clock, 0);
    SystemControls c = controlsOf(filled);
    c.clock = 1;   // "5 MHz"
    // Store gets the filled view next to the controls, so it can tell a changed selection from one
    // that is merely shown.
    Store(ModelCode::M3640, c, filled, sys, info);
    EXPECT_EQ(sys.SysClock, 5000000.0f);
    EXPECT_EQ(info.ClockCode, 1);
    // The view passed is still the first one with clock 0, so entry 2 counts as a change although
    // the record already holds 5 MHz.
    c.clock = 2;
    Store(ModelCode::M3640, c, filled, sys, info);
    EXPECT_EQ(sys.SysClock, 2000000.0f);
    EXPECT_EQ(info.ClockCode, 2);
}

TEST(SystemRules, AClockInMegahertzIsShownAndKeptAsItIs)
{
    // The 3640's own default is 10.0 (MHz); its derived code says "other".
    SystemParams sys = system(10.0f, 0.25f);
    MeterInfo info{};
    // The code contradicts the clock on purpose: 10.0 must select entry 0 by its value, not entry
    // 2 by the code.
    info.ClockCode = 2;
    const SystemView filled = ViewOf(ModelCode::M3640, sys, info, QString());
    EXPECT_EQ(filled.clock, 0);
    SystemControls c = controlsOf(filled);
    c.numAccum = 8;   // something else changed
    Store(ModelCode::M3640, c, filled, sys, info);
    EXPECT_EQ(sys.SysClock, 10.0f);
    // The code follows the shown entry and goes from 2 to 0, while SysClock keeps 10.0 and is not
    // turned into 10000000.
    EXPECT_EQ(info.ClockCode, 0);
    EXPECT_EQ(sys.NumAccum, 8);
    // A clock of none of the three shows the code it has, and stays while the list is untouched.
    sys.SysClock = 7000000.0f;
    info.ClockCode = 2;
    const SystemView odd = ViewOf(ModelCode::M3640, sys, info, QString());
    EXPECT_EQ(odd.clock, 2);
    Store(ModelCode::M3640, controlsOf(odd), odd, sys, info);
    // Writing the shown entry 2 back would have stored 2000000 and lost the real clock.
    EXPECT_EQ(sys.SysClock, 7000000.0f);
}

TEST(SystemRules, TheModel2930AlwaysHasTheNewerOutputBoard)
{
    // Every entry and "nothing selected" must end the same way, whatever the control reports.
    for (int shown : {0, 1, 2, -1}) {
        SystemParams sys = system(10.0f, 1.0f);
        MeterInfo info{};
        info.OutputTypeCode = 0;
        const SystemView filled = ViewOf(ModelCode::M2930, sys, info, QString());
        // A scale of 1.0 selects entry 0 on the 3640, as checked further down; for the 2930 the
        // value is ignored and entry 2 is shown.
        EXPECT_EQ(filled.analogOut, 2);
        SystemControls c = controlsOf(filled);
        c.analogOut = shown;
        Store(ModelCode::M2930, c, filled, sys, info);
        EXPECT_EQ(sys.AnalogOutScale, 0.25f) << shown;
        EXPECT_EQ(info.OutputTypeCode, 2) << shown;
    }
    // The 3640 takes the entry's scale when another entry is chosen.
    SystemParams sys = system(10.0f, 1.0f);
    MeterInfo info{};
    const SystemView filled = ViewOf(ModelCode::M3640, sys, info, QString());
    // Each entry has its own scale: 1.0 is entry 0 and 0.5 is entry 1.
    EXPECT_EQ(filled.analogOut, 0);
    SystemControls c = controlsOf(filled);
    c.analogOut = 1;
    Store(ModelCode::M3640, c, filled, sys, info);
    EXPECT_EQ(sys.AnalogOutScale, 0.5f);
    EXPECT_EQ(info.OutputTypeCode, 1);
}

TEST(SystemRules, ListsWithoutAnEntryForTheValueKeepIt)
{
    SystemParams sys = system(10.0f, 0.25f);
    sys.DetectionMethod = 9;   // "any other value: envelope"
    sys.DisplayUnits = 42;
    sys.FlowAvgPeriod = -1;
    MeterInfo info{};
    info.ISMode = 3;           // IS burst has no entry
    const SystemView filled = ViewOf(ModelCode::M2930, sys, info, QString());
    // No entry gives an empty optional, which controlsOf turns into -1. Choosing a default entry
    // instead would make an untouched dialog overwrite the 9 and the 3.
    EXPECT_FALSE(filled.detection.has_value());
    EXPECT_FALSE(filled.isMode.has_value());
    SystemControls c = controlsOf(filled);
    Store(ModelCode::M2930, c, filled, sys, info);
    EXPECT_EQ(sys.DetectionMethod, 9);
    EXPECT_EQ(sys.DisplayUnits, 42);
    EXPECT_EQ(sys.FlowAvgPeriod, -1);
    EXPECT_EQ(info.ISMode, 3);
    // No scale chosen keeps the factors; the saved list positions say "none".
    EXPECT_EQ(sys.FlowScaling, 1.0f);
    EXPECT_EQ(sys.VolScaling, 43560.0f);
    // Derived[0] holds the position in the flow list, Derived[1] the one in the volume list.
    EXPECT_EQ(info.Derived[0], -1);
    EXPECT_EQ(info.Derived[1], -1);
    // Index and factor travel together: the factor goes into the system record, the index into
    // Derived. Volume index 0 is a real choice, unlike -1.
    c.flowIndex = 2;
    c.flowFactor = 448.83f;
    c.volumeIndex = 0;
    c.volumeFactor = 7.4805f;
    c.repRate = QStringLiteral("-3");
    Store(ModelCode::M2930, c, filled, sys, info);
    EXPECT_EQ(sys.FlowScaling, 448.83f);
    EXPECT_EQ(sys.VolScaling, 7.4805f);
    EXPECT_EQ(info.Derived[0], 2);
    EXPECT_EQ(info.Derived[1], 0);
    // The typed -3 is limited to 0; a plain conversion to an unsigned field would wrap round to a
    // huge number.
    EXPECT_EQ(sys.RepRate, 0);   // unsigned
}

TEST(SystemRules, ShownTextsAndRanges)
{
    // A version of 0 shows the text for 82712000 instead of a zero.
    EXPECT_EQ(FirmwareText(ModelCode::M3640, 0.0f), QStringLiteral("Firmware Version: 82712000"));
    // A float of this size moves in steps of 8, and 82815000 is a multiple of 8, so all its digits
    // survive.
    EXPECT_EQ(FirmwareText(ModelCode::M3640, 82815000.0f), QStringLiteral("Firmware Version: 82815000"));
    EXPECT_EQ(FirmwareText(ModelCode::M2930, 2.15f), QStringLiteral("Firmware Version: 2.15"));
    EXPECT_EQ(SectionCountRange(ModelCode::M3640).high, 4);
    EXPECT_EQ(SectionCountRange(ModelCode::M2930Plus).high, 5);
    EXPECT_EQ(DisplayUnitsForUnits(0), 3);
    EXPECT_EQ(DisplayUnitsForUnits(1), 0);
    SystemParams sys = system(10.0f, 0.25f);
    sys.NumAccum = 40;
    MeterInfo info{};
    info.SectionCount = 0;
    const SystemView v = ViewOf(ModelCode::M3640, sys, info, QStringLiteral("PLANT 7"));
    // The view limits what it shows: 40 accumulations come down to 16, and a section count of 0
    // goes up to 1.
    EXPECT_EQ(v.numAccum, 16);
    EXPECT_EQ(v.sectionCount, 1);
    EXPECT_EQ(v.flowMeterId, QStringLiteral("PLANT 7"));
}
