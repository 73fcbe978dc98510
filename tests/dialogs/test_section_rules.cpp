// The section dialog's enabling rules and the circular pipe profile.
#include "dialogs/section_rules.h"

#include <gtest/gtest.h>
#include <limits>

using namespace sectrules;

namespace {
// All fields not set here are zero. Layers starts at 2, so the 8 that ApplyPipeProfile puts there
// is visible as a change.
SectionParams section(int32_t paths, int32_t levels)
{
    SectionParams s{};
    s.PathEnable = paths;
    s.LevelEnable = levels;
    s.Layers = 2;
    return s;
}
}  // namespace

TEST(SectionRules, TheLayersButtonGivesTheEightRowsOfACircularPipe)
{
    SectionParams sec = section(1, 1);
    ApplyPipeProfile(sec, 3.1416f);   // r = 1.0
    EXPECT_EQ(sec.Layers, 8);
    EXPECT_EQ(sec.PipeArea, 3.1416f);
    // Elevations run from the bottom at 0 to the top at 2r = 2.0. The widths mirror each other
    // around the middle (rows 0 and 7 both 0.232, rows 3 and 4 both 1.986).
    const float rows[8][2] = {{0, 0.232f}, {0.1f, 0.944f}, {0.4f, 1.646f}, {0.8f, 1.986f},
                              {1.2f, 1.986f}, {1.6f, 1.646f}, {1.9f, 0.944f}, {2.0f, 0.232f}};
    for (int i = 0; i < 8; ++i) {
        // 3.1416 is slightly more than pi, so r is about 1.0000012 and the top row about
        // 2.0000023; the tolerance of 1e-5 absorbs that.
        EXPECT_NEAR(sec.LayerElevation[i], rows[i][0], 1e-5) << i;
        EXPECT_NEAR(sec.LayerWidth[i], rows[i][1], 1e-5) << i;
    }
    // Four times the area doubles the radius.
    const auto big = PipeLayerProfile(4 * 3.1416f);
    // The top row lies at 2r: an area of 4 * 3.1416 gives r = 2 and so 4.0.
    EXPECT_NEAR(big[7].elevation, 4.0f, 1e-4);
    // No area (an empty edit reads 0), a negative one or none at all: a flat profile, never NaN.
    for (float a : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
        for (const LayerRow& r : PipeLayerProfile(a)) {
            EXPECT_EQ(r.elevation, 0.0f);
            EXPECT_EQ(r.width, 0.0f);
        }
}

TEST(SectionRules, APipeMeterDisablesTheOpenChannelControls)
{
    SystemParams pipe{};
    pipe.PipeOC = 0;
    MeterInfo info{};
    info.SectionCount = 3;
    // The two flags for manual level and Manning are passed as true, and LevelEnable is 1, to show
    // that a pipe overrides them.
    const SectionEnabling e = EnablingOf(ModelCode::M2930, pipe, info, section(0x13, 1), 3, true, true);
    EXPECT_FALSE(e.openChannelControls);
    EXPECT_FALSE(e.manualLevel);
    EXPECT_FALSE(e.manning);
    EXPECT_FALSE(e.layerRowsEnabled);
    EXPECT_EQ(e.layerRowsShown, 3);
    EXPECT_EQ(e.levelBoxesEnabled, 0);
    // Paths do not depend on the open channel setting: a PathEnable that is not zero is enough
    // here, even for a pipe.
    EXPECT_TRUE(e.pathConfigure);
    EXPECT_FALSE(e.levelConfigure);
    EXPECT_EQ(e.sectionRadiosEnabled, 3);
}

TEST(SectionRules, OpenChannelControlsFollowTheirBoxes)
{
    SystemParams open{};
    open.PipeOC = 1;
    MeterInfo info{};
    info.SectionCount = 9;
    struct Case {
        bool manual, manning;
    };
    // All four combinations, so that neither box can switch the control of the other.
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        const SectionEnabling e = EnablingOf(ModelCode::M3640, open, info, section(0, 2), 8, c.manual, c.manning);
        EXPECT_TRUE(e.openChannelControls);
        EXPECT_EQ(e.manualLevel, c.manual);
        EXPECT_EQ(e.manning, c.manning);
        EXPECT_TRUE(e.layerRowsEnabled);
        EXPECT_EQ(e.levelBoxesEnabled, 4);
        EXPECT_FALSE(e.pathConfigure);   // no paths
        EXPECT_TRUE(e.levelConfigure);
        EXPECT_EQ(e.sectionRadiosEnabled, 4);   // the smaller of SectionCount and the sections
    }
    // The number of level boxes depends on the model: 5 here against 4 for the M3640 above.
    EXPECT_EQ(EnablingOf(ModelCode::M2930, open, info, section(1, 0), 1, false, false).levelBoxesEnabled, 5);
    EXPECT_EQ(EnablingOf(ModelCode::M2930, open, info, section(1, 0), 1, false, false).layerRowsShown, 2);
}

TEST(SectionRules, OnlySectionsOneToFourHaveAManningWord)
{
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(ManningWordOf(s), s);
    // Sections are counted from 0, so 4 is the fifth one, which has no word of its own.
    EXPECT_FALSE(ManningWordOf(4).has_value());
    EXPECT_FALSE(ManningWordOf(-1).has_value());
    SectionParams secs[5] = {section(0, 0), section(0, 0), section(0x20, 0), section(1, 0), section(0, 0)};
    // The lowest index with any path bit set wins: 0x20 at index 2 comes before 1 at index 3.
    EXPECT_EQ(FirstSection(secs, 5), 2);
    secs[2].PathEnable = 0;
    secs[3].PathEnable = 0;
    // Without any paths the result is 0 rather than -1, so it still indexes the array.
    EXPECT_EQ(FirstSection(secs, 5), 0);
}
