// Stepping between level channels and relays, the On Error choice and the
// relay functions' controls.
#include "dialogs/channel_rules.h"

#include <gtest/gtest.h>

TEST(LevelRules, StepsGoToTheNextChannelOfTheMaskAndWrap)
{
    using namespace levelrules;
    // The functions count channels from 0 and the titles from 1, so bits 1 and 3 are the channels
    // named Two and Four.
    const int32_t mask = 0b1010;   // channels 2 and 4
    EXPECT_EQ(FirstChannel(mask, 8), 1);
    EXPECT_EQ(TitleOf(1), QStringLiteral("Channel Two Level Parameters"));
    EXPECT_EQ(StepChannel(1, +1, mask, 8), 3);
    // From 3 upwards the search passes the clear bits 4 to 7, starts again at 0 and stops at bit
    // 1.
    EXPECT_EQ(StepChannel(3, +1, mask, 8), 1);
    EXPECT_EQ(StepChannel(1, -1, mask, 8), 3);
    EXPECT_EQ(StepChannel(3, -1, mask, 4), 1);
    EXPECT_EQ(TitleOf(7), QStringLiteral("Channel Eight Level Parameters"));
}

TEST(LevelRules, AMaskWithoutAChannelOfTheMeterStillEndsTheStep)
{
    using namespace levelrules;
    // A 3640 has four inputs; this mask holds only channels 5 and 6.
    EXPECT_FALSE(FirstChannel(0x30, 4).has_value());
    EXPECT_FALSE(FirstChannel(0, 8).has_value());
    // With no usable bit the step returns the channel it started from. The search has to give up
    // after one round, or it would never end on such a mask.
    EXPECT_EQ(StepChannel(0, +1, 0x30, 4), 0);
    EXPECT_EQ(StepChannel(0, -1, 0, 8), 0);
    // A single channel stays where it is.
    EXPECT_EQ(StepChannel(2, +1, 0b100, 8), 2);
    // Bits beyond the meter's inputs are dropped: four inputs leave the low four bits.
    EXPECT_EQ(UsableMask(int32_t(0xFFFFFFFF), 4), 0xF);
}

TEST(LevelRules, EditsShowFourDecimalsTrimmed)
{
    LevelParams p{0.0f, 16.0f, 100.0f, 3.9f, 2};
    const auto e = levelrules::EditsOf(p);
    EXPECT_EQ(e.minmA, QStringLiteral("3.9"));
    EXPECT_EQ(e.ma20, QStringLiteral("16.0"));
    EXPECT_EQ(e.ma4, QStringLiteral("0.0"));
    LevelParams back{};
    // The texts come in the order 4 mA, 20 mA, minimum mA, resistor, while the record filled above
    // has the resistor before the minimum. Empty text and text that is no number are both stored
    // as 0.
    levelrules::ReadBack({QStringLiteral("1.25"), QStringLiteral(""), QStringLiteral("4"), QStringLiteral("x")}, 3, back);
    EXPECT_EQ(back.MA4, 1.25f);
    EXPECT_EQ(back.MA20, 0.0f);
    EXPECT_EQ(back.Min_mA, 4.0f);
    EXPECT_EQ(back.Resistor, 0.0f);
    EXPECT_EQ(back.LevelFilter, 3);
}

TEST(OutputRules, OnErrorRadiosAndTheirFields)
{
    using namespace outrules;
    // Two fields stand for three radios: 0 mA is HoldOnError 0 with OutErr 1, 4 mA has both at 0,
    // and Hold is HoldOnError 1 whatever OutErr holds. OnErrorOf must therefore look at
    // HoldOnError first.
    OutputParams p{};
    StoreOnError(OnError::ZeromA, p);
    EXPECT_EQ(p.HoldOnError, 0);
    EXPECT_EQ(p.OutErr, 1);
    EXPECT_EQ(OnErrorOf(p), OnError::ZeromA);
    StoreOnError(OnError::Hold, p);
    EXPECT_EQ(p.HoldOnError, 1);
    EXPECT_EQ(p.OutErr, 1);   // left as it was
    EXPECT_EQ(OnErrorOf(p), OnError::Hold);
    StoreOnError(OnError::FourmA, p);
    EXPECT_EQ(p.HoldOnError, 0);
    EXPECT_EQ(p.OutErr, 0);
    // A pair that no radio stands for shows none and is kept.
    p.HoldOnError = 0;
    p.OutErr = 5;
    EXPECT_FALSE(OnErrorOf(p).has_value());
    // Storing no choice must write nothing, or opening and closing the dialog would replace the
    // unknown pair.
    StoreOnError(std::nullopt, p);
    EXPECT_EQ(p.OutErr, 5);
    EXPECT_EQ(TitleOf(2), QStringLiteral("Analog Output Channel 3"));
}

TEST(RelayRules, TheRelaySpinWrapsAndTheThresholdShowsWhole)
{
    using namespace relayrules;
    // Relays run from 0 to 15 here and from 1 to 16 in the titles, so a step down from 0 gives 15,
    // shown as #16.
    EXPECT_EQ(StepRelay(0, -1), 15);
    EXPECT_EQ(TitleOf(StepRelay(0, -1)), QStringLiteral("Settings for Relay #16"));
    EXPECT_EQ(StepRelay(15, +1), 0);
    EXPECT_EQ(StepRelay(3, +1), 4);
    EXPECT_EQ(ThresholdText(10.6f), QStringLiteral("11.0"));
    // A missing value gives back the text passed in, so the edit keeps what it showed.
    EXPECT_EQ(ThresholdText(NoValue, QStringLiteral("kept")), QStringLiteral("kept"));
}

TEST(RelayRules, EachFunctionEnablesItsControls)
{
    using relayrules::EnablingOf;
    struct Row {
        int function;
        bool assign, threshold, delay, polarity;
    };
    // The columns follow the members: function, assign, threshold, delay, polarity. Function 0
    // turns everything off, function 7 leaves only the polarity, and the threshold belongs to 1, 2
    // and 6 alone.
    const Row rows[] = {
        {0, false, false, false, false}, {1, true, true, true, true},   {2, true, true, true, true},
        {3, true, false, true, true},    {4, true, false, true, true},  {5, true, false, false, true},
        {6, true, true, true, true},     {7, false, false, false, true},
    };
    for (const Row& r : rows) {
        const auto e = EnablingOf(r.function);
        ASSERT_TRUE(e.has_value()) << r.function;
        EXPECT_EQ(e->assign, r.assign) << r.function;
        EXPECT_EQ(e->threshold, r.threshold) << r.function;
        EXPECT_EQ(e->delay, r.delay) << r.function;
        EXPECT_EQ(e->polarity, r.polarity) << r.function;
    }
    // -1 and 8 lie just outside the table and give no answer instead of a row with everything off.
    EXPECT_FALSE(EnablingOf(-1).has_value());
    EXPECT_FALSE(EnablingOf(8).has_value());
}
