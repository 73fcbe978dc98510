// The level input, analog output and relay dialogs, offscreen, through their
// real controls on offline meter objects.
#include "dialog_test_helpers.h"

#include "dialogs/ana_out_par_dialog.h"
#include "dialogs/level_par_dialog.h"
#include "dialogs/relay_para_dialog.h"

#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace dlgtest;

// Channels count from 0 in the meter object and in currentChannel(), but from 1 in the title and
// the spin box: level(3) is "Channel Four".
TEST(LevelParDialog, ChannelsOfTheMaskWithWrap)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    LevelParams l = m.level(3);
    // Differs from the 3.9 of the untouched channel, so the text shows which channel is loaded.
    l.Min_mA = 4.25f;
    m.setLevel(3, l);
    CLevelPar d(m.get(), 0b1010);   // channels 2 and 4
    ASSERT_TRUE(d.opened());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Channel Two Level Parameters"));
    EXPECT_EQ(find<QSpinBox>(&d, "selectInputChannel")->value(), 2);
    EXPECT_EQ(text(&d, "minimummA"), QStringLiteral("3.9"));   // 3.9000, trimmed
    EXPECT_FALSE(enabled(&d, "applyButton"));
    arrow(&d, "selectInputChannel", true);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Channel Four Level Parameters"));
    EXPECT_EQ(find<QSpinBox>(&d, "selectInputChannel")->value(), 4);
    EXPECT_EQ(text(&d, "minimummA"), QStringLiteral("4.25"));
    EXPECT_TRUE(enabled(&d, "applyButton"));   // showing another channel counts as a change
    // Up from channel 4 wraps to channel 2, index 1, and down from there wraps back to index 3;
    // channels 1 and 3 are outside the mask and are passed over.
    arrow(&d, "selectInputChannel", true);
    EXPECT_EQ(d.currentChannel(), 1);
    arrow(&d, "selectInputChannel", false);
    EXPECT_EQ(d.currentChannel(), 3);
}

TEST(LevelParDialog, AMaskWithoutAnInputOfTheMeterShowsChannelOneAndSaysSo)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CLevelPar d(m.get(), 0x30);   // inputs 5 and 6: a 3640 has four
    ASSERT_TRUE(d.opened());
    EXPECT_EQ(d.currentChannel(), 0);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Channel One Level Parameters"));
    ASSERT_EQ(host.messages().size(), 1);
    EXPECT_TRUE(host.messages()[0].contains("Channel One is shown"));
    // 0x30 sets bits 4 and 5, while the four inputs are bits 0 to 3. A search that ran on until it
    // met a channel of the mask would not end here.
    arrow(&d, "selectInputChannel", true);   // ends at once
    arrow(&d, "selectInputChannel", false);
    EXPECT_EQ(d.currentChannel(), 0);
    EXPECT_EQ(find<QSpinBox>(&d, "selectInputChannel")->maximum(), 4);
}

// Makes the same edit twice, once cancelled and once confirmed with OK, and reads the meter object
// after each.
TEST(LevelParDialog, ApplyStoresEveryChannelAndCancelNothing)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    const LevelParams before = m.level(0);
    {
        // The inner block destroys the cancelled dialog before the next one is opened on the same
        // meter object.
        CLevelPar d(m.get(), 0b11);
        type(&d, "resistor", "250");
        click(&d, "cancelButton");
    }
    EXPECT_TRUE(same(m.level(0), before));
    CLevelPar d(m.get(), 0b11);
    type(&d, "resistor", "250");
    arrow(&d, "levelFilter", true);
    // Leaves channel 1 with its edits made; OK, pressed while channel 2 is shown, has to store
    // both channels.
    arrow(&d, "selectInputChannel", true);
    type(&d, "level20mA", "");
    click(&d, "okButton");
    EXPECT_EQ(m.level(0).Resistor, 250.0f);
    EXPECT_EQ(m.level(0).LevelFilter, before.LevelFilter + 1);
    EXPECT_EQ(m.level(1).MA20, 0.0f);   // an empty edit stores 0
}

// Gives outputs 2 and 3 different error settings, visits them in one dialog and checks that OK
// stores what was chosen and leaves the rest.
TEST(AnaOutParDialog, OnErrorChoices)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    OutputParams o = m.output(1);
    // output(1) is the output titled "Channel 2"; the meter object counts from 0.
    o.HoldOnError = 1;
    m.setOutput(1, o);
    o = m.output(2);
    // The copy now comes from output 3, so nothing of output 2's settings is carried into it.
    o.HoldOnError = 0;
    o.OutErr = 7;   // no radio stands for it
    m.setOutput(2, o);
    CAnaOutPar d(m.get());
    ASSERT_TRUE(d.opened());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Analog Output Channel 1"));
    EXPECT_TRUE(find<QRadioButton>(&d, "error4mA")->isChecked());
    click(&d, "error0mA");
    click(&d, "output2");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Analog Output Channel 2"));
    EXPECT_TRUE(find<QRadioButton>(&d, "holdLastValue")->isChecked());
    click(&d, "output3");
    for (const char* r : {"holdLastValue", "error4mA", "error0mA"})
        EXPECT_FALSE(find<QRadioButton>(&d, r)->isChecked()) << r;
    // Changes another field of output 3, so that this output is stored with no radio checked; its
    // error code of 7 must come through that.
    type(&d, "output20mA", "18.5");
    click(&d, "okButton");
    EXPECT_EQ(m.output(0).HoldOnError, 0);
    // The 0 mA radio is stored as hold off and error code 1.
    EXPECT_EQ(m.output(0).OutErr, 1);
    EXPECT_EQ(m.output(1).HoldOnError, 1);
    EXPECT_EQ(m.output(2).OutErr, 7);   // kept
    EXPECT_EQ(m.output(2).MA20, 18.5f);
}

// Goes through three models: the fine adjustment fields appear for the 2930+ alone, while the
// source list has six entries for each.
TEST(AnaOutParDialog, FineAdjustmentOnlyWithPlusFeatures)
{
    ScriptedHost host;
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus}) {
        SCOPED_TRACE(int(model));
        Meter m(model);
        CAnaOutPar d(m.get());
        const bool plus = model == ModelCode::M2930Plus;
        EXPECT_EQ(shown(&d, "fine4mA"), plus);
        EXPECT_EQ(shown(&d, "fine20mALabel"), plus);
        EXPECT_EQ(entries(&d, "outputSource").size(), 6);
        // The other two models do not show the fields typed into below.
        if (!plus)
            continue;
        // Output 4 is index 3 in the adjustment arrays. The second value is negative to show that
        // the sign is kept.
        click(&d, "output4");
        type(&d, "fine4mA", "10950");
        type(&d, "fine20mA", "-3");
        click(&d, "okButton");
        EXPECT_EQ(m.plus().FineAdjust4mA[3], 10950);
        EXPECT_EQ(m.plus().FineAdjust20mA[3], -3);
    }
}

// Toggling the override with its value left alone must count as a change; otherwise OK would have
// nothing to store.
TEST(AnaOutParDialog, OnlyOverrideToggledIsStoredByOk)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CAnaOutPar d(m.get());
    EXPECT_FALSE(enabled(&d, "overrideValue"));
    click(&d, "overrideOutput");
    EXPECT_TRUE(enabled(&d, "overrideValue"));
    EXPECT_TRUE(enabled(&d, "overrideLabel"));
    click(&d, "okButton");
    EXPECT_EQ(m.output(0).ManualOutputEnable, 1);
}

// Unlike the level dialog, where showing another channel enables Apply, switching outputs here
// must leave it disabled until a value is changed.
TEST(AnaOutParDialog, ShowingAnOutputNeverEnablesApply)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    CAnaOutPar d(m.get());
    click(&d, "output5");
    click(&d, "output6");
    EXPECT_FALSE(enabled(&d, "applyButton"));
    choose(&d, "variable", 2);
    EXPECT_TRUE(enabled(&d, "applyButton"));
    // Apply stores output 6, index 5, and goes back to disabled until the next change.
    click(&d, "applyButton");
    EXPECT_EQ(m.output(5).Variable, 2);
    EXPECT_FALSE(enabled(&d, "applyButton"));
}

// 10.6 is shown as 11.0, and what is shown is what gets stored: once the relay is left, the meter
// object holds 11.0.
TEST(RelayParaDialog, TheThresholdShowsWholeAndIsReadBackSo)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    RelayParams r = m.relay(0);
    r.Threshold = 10.6f;
    // With function 0, "Off", the polarity list is disabled, so a function is set for the choice
    // below to be possible.
    r.Type = 1;
    m.setRelay(0, r);
    CRelayPara d(m.get());
    ASSERT_TRUE(d.opened());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings for Relay #1"));
    EXPECT_EQ(text(&d, "threshold"), QStringLiteral("11.0"));
    choose(&d, "polarity", 1);   // a change, so switching relays stores them
    arrow(&d, "selectRelay", true);
    EXPECT_EQ(m.relay(0).Threshold, 11.0f);
    EXPECT_EQ(m.relay(0).Polarity, 1);
}

// Down from relay 1 goes to relay 16, index 15, and up from there returns to relay 1.
TEST(RelayParaDialog, TheRelaySpinWrapsRound)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CRelayPara d(m.get());
    arrow(&d, "selectRelay", false);
    EXPECT_EQ(d.currentRelay(), 15);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings for Relay #16"));
    EXPECT_EQ(find<QSpinBox>(&d, "selectRelay")->value(), 16);
    arrow(&d, "selectRelay", true);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings for Relay #1"));
}

// Follows one relay through functions 0, 5 and 1 and checks which controls each leaves usable.
TEST(RelayParaDialog, TheFunctionEnablesItsControls)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    CRelayPara d(m.get());
    EXPECT_EQ(find<QComboBox>(&d, "relayFunction")->currentText(), QStringLiteral("Off"));
    // Labels are in the list too, as a caption is greyed together with its field.
    for (const char* c : {"assignRelayTo", "threshold", "delay", "cyclesLabel", "polarity", "energizedLabel"})
        EXPECT_FALSE(enabled(&d, c)) << c;
    EXPECT_TRUE(enabled(&d, "relayFunction"));
    EXPECT_TRUE(enabled(&d, "selectRelay"));
    EXPECT_TRUE(enabled(&d, "okButton"));
    // This function uses an assignment and a polarity but no threshold or delay.
    choose(&d, "relayFunction", 5);   // "Section Volume Totalizer"
    EXPECT_TRUE(enabled(&d, "assignRelayTo"));
    EXPECT_TRUE(enabled(&d, "polarity"));
    EXPECT_FALSE(enabled(&d, "threshold"));
    EXPECT_FALSE(enabled(&d, "delay"));
    choose(&d, "relayFunction", 1);
    for (const char* c : {"assignRelayTo", "threshold", "delay", "polarity"})
        EXPECT_TRUE(enabled(&d, c)) << c;
    EXPECT_TRUE(enabled(&d, "applyButton"));
}

// Moving to another relay stores the one being left if it was changed, so Cancel can drop only the
// edits of the relay on show.
TEST(RelayParaDialog, ARelayLeftWhileApplyWasEnabledStaysStoredAfterCancel)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    const RelayParams fourBefore = m.relay(3);
    CRelayPara d(m.get());
    // Two steps from relay 1 reach relay 3, index 2.
    arrow(&d, "selectRelay", true);
    arrow(&d, "selectRelay", true);
    ASSERT_EQ(d.currentRelay(), 2);
    choose(&d, "relayFunction", 2);
    type(&d, "threshold", "42.5");
    arrow(&d, "selectRelay", true);   // to relay 4: relay 3 goes to the meter object
    // A pending edit of relay 4, which Cancel has to discard; it is compared with the copy taken
    // at the start.
    choose(&d, "relayFunction", 4);
    click(&d, "cancelButton");
    EXPECT_EQ(m.relay(2).Type, 2);
    EXPECT_EQ(m.relay(2).Threshold, 42.5f);
    EXPECT_TRUE(same(m.relay(3), fourBefore));
}
