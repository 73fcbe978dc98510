// "Section Parameters" and the path dialog, offscreen, through their real
// controls on offline meter objects, with a real transducers.set.
#include "dialog_test_helpers.h"

#include "base/inistore.h"
#include "dialogs/path_par_dialog.h"
#include "dialogs/sect_par_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace dlgtest;

namespace {

// Changes only PipeOC and writes the whole system record back, so the other system values stay as
// the meter had them. The tests call it before they construct the dialog.
void openChannel(Meter& m, bool open = true)
{
    SystemParams s = m.sys();
    s.PipeOC = open ? 1 : 0;
    m.setSys(s);
}

// Writes a transducer list of two entries with the delay in seconds: 0.000006 is the 6
// microseconds of W1000, 0.000009 the 9 of W500. The numbers in the group names are also the
// positions in the path dialog's list, where 0 is "Unknown".
void writeTransducers(const QString& path)
{
    QFile f(path);
    // ASSERT_TRUE needs a function returning void and on failure leaves this helper, not the
    // calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Transducers\\Models]\r\ncount=2\r\n"
            "[Transducers\\Ducer-1]\r\nModel=W1000\r\nFreq=1000000\r\nSigdy=0.000006\r\n"
            "[Transducers\\Ducer-2]\r\nModel=W500\r\nFreq=500000\r\nSigdy=0.000009\r\n");
}

// `path` counts from 1, as the control names do, while currentPath() and Meter::path() count from
// 0.
bool radioEnabled(QWidget* d, int path)
{
    // The name stays in a local because constData() points into it.
    const QByteArray name = "path" + QByteArray::number(path);
    return enabled(d, name.constData());
}

}  // namespace

// Section 1 has its paths taken away and section 3 gets some, so the dialog has to pass over the
// first two sections when it opens.
TEST(SectParDialog, OpensAtTheFirstSectionWithPaths)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    SectionParams s1 = m.section(0);
    s1.PathEnable = 0;
    m.setSection(0, s1);
    SectionParams s3 = m.section(2);
    // 0x13 is binary 10011: bit 0 stands for path 1, so paths 1, 2 and 5 are on. That is why path5
    // is expected checked and path3 not.
    s3.PathEnable = 0x13;
    s3.PipeArea = 7.25f;
    m.setSection(2, s3);
    MeterInfo info = m.info();
    info.SectionCount = 3;
    m.setInfo(info);
    CSectPar d(m.get());
    ASSERT_TRUE(d.opened());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Section 3 Parameters"));
    EXPECT_TRUE(find<QRadioButton>(&d, "section3")->isChecked());
    EXPECT_EQ(text(&d, "pipeArea"), QStringLiteral("7.25"));
    EXPECT_TRUE(find<QCheckBox>(&d, "path5")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(&d, "path3")->isChecked());
    EXPECT_TRUE(shown(&d, "section5"));
    EXPECT_TRUE(shown(&d, "level8"));
    EXPECT_FALSE(enabled(&d, "section4"));   // beyond the sections in use
    EXPECT_FALSE(enabled(&d, "applyButton"));
    EXPECT_FALSE(shown(&d, "sendButton"));

    // The same dialog on a 3640 hides the fifth section and the fifth level input, which the 2930
    // shows.
    Meter m3640(ModelCode::M3640);
    CSectPar d3640(m3640.get());
    EXPECT_FALSE(shown(&d3640, "section5"));
    EXPECT_FALSE(shown(&d3640, "level5"));
    EXPECT_EQ(d3640.windowTitle(), QStringLiteral("Section 1 Parameters"));
}

// PipeOC is left as the meter object starts out, so this also pins the default: a pipe. The
// controls stay visible and are only disabled; rows beyond the number of layers are hidden
// instead.
TEST(SectParDialog, APipeMeterDisablesTheOpenChannelControls)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CSectPar d(m.get());
    for (const char* name : {"levelFull", "minSubmersion", "bottomFriction", "topWeight", "lowLevelCutoff",
                             "manualLevel", "manningRoughness", "manningSlope", "manningMax", "trapezoidal",
                             "pipeIntegration", "manualLevelOverride", "useManning", "numberOfLayers", "width1",
                             "elevation2", "level1", "levelConfigure"})
        EXPECT_FALSE(enabled(&d, name)) << name;
    EXPECT_TRUE(enabled(&d, "pipeArea"));
    EXPECT_TRUE(enabled(&d, "pathConfigure"));
    EXPECT_TRUE(shown(&d, "width2"));
    EXPECT_FALSE(shown(&d, "width3"));   // two layers
}

// Opening the channel is not enough for every control: the manual level and the Manning values
// also wait for their own check boxes, and the level configuration needs at least one level input.
TEST(SectParDialog, OpenChannelControlsFollowTheirBoxes)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    openChannel(m);
    CSectPar d(m.get());
    EXPECT_TRUE(enabled(&d, "levelFull"));
    EXPECT_TRUE(enabled(&d, "levelConfigure"));
    EXPECT_FALSE(enabled(&d, "manualLevel"));
    EXPECT_FALSE(enabled(&d, "manningRoughness"));
    click(&d, "manualLevelOverride");
    EXPECT_TRUE(enabled(&d, "manualLevel"));
    click(&d, "useManning");
    EXPECT_TRUE(enabled(&d, "manningMax"));
    EXPECT_TRUE(enabled(&d, "applyButton"));
    click(&d, "level1");   // the only level input of the section goes
    EXPECT_FALSE(enabled(&d, "levelConfigure"));
    click(&d, "okButton");
    // The Manning switch is kept in the meter's info, one word per section, while the level
    // settings below are in the section's own record. OK has to write both.
    EXPECT_EQ(m.info().ManningInUse[0], 1);
    EXPECT_EQ(m.section(0).LevelEnable, 0);
    EXPECT_EQ(m.section(0).LevelManual, 1);
}

// The rows are computed from the pipe area alone. An area of 3.1416 is a circle of radius 1, so
// the elevations run from 0 to the diameter, 2.0, and the widths mirror each other around the
// middle.
TEST(SectParDialog, TheLayersButtonGivesTheCircularPipeRows)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    openChannel(m);
    CSectPar d(m.get());
    type(&d, "pipeArea", "3.1416");
    click(&d, "layersButton");
    EXPECT_EQ(find<QSpinBox>(&d, "numberOfLayers")->value(), 8);
    const char* elevations[] = {"0.0", "0.1", "0.4", "0.8", "1.2", "1.6", "1.9", "2.0"};
    const char* widths[] = {"0.232", "0.944", "1.646", "1.986", "1.986", "1.646", "0.944", "0.232"};
    for (int row = 1; row <= 8; ++row) {
        const QByteArray e = "elevation" + QByteArray::number(row);
        const QByteArray w = "width" + QByteArray::number(row);
        EXPECT_TRUE(shown(&d, e.constData()));
        // Only the leading characters are compared, so further decimals in the edit do not matter.
        EXPECT_EQ(text(&d, e.constData()).left(3), QString::fromLatin1(elevations[row - 1]).left(3)) << row;
        EXPECT_EQ(text(&d, w.constData()).left(5), QString::fromLatin1(widths[row - 1])) << row;
    }
    // Down to three layers hides rows 4 to 8.
    for (int i = 0; i < 5; ++i)
        arrow(&d, "numberOfLayers", false);
    EXPECT_EQ(find<QSpinBox>(&d, "numberOfLayers")->value(), 3);
    EXPECT_TRUE(shown(&d, "width3"));
    for (const char* hidden : {"width4", "width5", "elevation6", "width8"})
        EXPECT_FALSE(shown(&d, hidden)) << hidden;
    click(&d, "applyButton");
    const SectionParams s = m.section(0);
    EXPECT_EQ(s.Layers, 3);
    // Index 7 is row 8, which is hidden by now: reducing the layers changes the count but leaves
    // the values of the hidden rows to be stored with the rest.
    EXPECT_NEAR(s.LayerElevation[7], 2.0f, 1e-5);
    EXPECT_NEAR(s.LayerWidth[1], 0.944f, 1e-5);
    EXPECT_EQ(s.PipeArea, 3.1416f);
}

// Section 5 has no Manning switch in the meter's info. The dialog remembers the box while it is
// open, but OK must leave the info as it was and store only the section's own values, such as
// ManningMax.
TEST(SectParDialog, TheFifthSectionOfA2930WritesNoManningWord)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    openChannel(m);
    MeterInfo info = m.info();
    info.SectionCount = 5;
    // All words start at 0, so a 1 written for section 5 into a neighbour's word would show in the
    // comparison at the end.
    for (int& w : info.ManningInUse)
        w = 0;
    m.setInfo(info);
    const MeterInfo before = m.info();
    CSectPar d(m.get());
    click(&d, "section5");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Section 5 Parameters"));
    EXPECT_FALSE(find<QCheckBox>(&d, "useManning")->isChecked());
    click(&d, "useManning");
    EXPECT_TRUE(enabled(&d, "manningMax"));   // the box still works for the dialog
    type(&d, "manningMax", "4.5");
    click(&d, "section4");
    // Section 4 must not take over the box just set for section 5; going back then shows that
    // section 5 kept it.
    EXPECT_FALSE(find<QCheckBox>(&d, "useManning")->isChecked());
    click(&d, "section5");
    EXPECT_TRUE(find<QCheckBox>(&d, "useManning")->isChecked());
    click(&d, "okButton");
    EXPECT_TRUE(same(m.info(), before));
    EXPECT_EQ(m.section(4).ManningMax, 4.5f);
}

// The dialog works on its own copy of the sections. Switching moves the shown edits into that
// copy, and only OK brings them to the meter, for every section edited and not just the one shown.
TEST(SectParDialog, SwitchingSectionsKeepsEditsUntilCancel)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    MeterInfo info = m.info();
    info.SectionCount = 4;
    m.setInfo(info);
    const SectionParams before = m.section(0);
    {
        // The block ends the first dialog before a second one opens on the same meter.
        CSectPar d(m.get());
        type(&d, "pipeArea", "9");
        click(&d, "section2");
        EXPECT_EQ(text(&d, "pipeArea"), QStringLiteral("3.1416"));
        click(&d, "path3");
        click(&d, "section1");
        // "9" was typed; "9.0" shows that the edit was filled again from the kept number.
        EXPECT_EQ(text(&d, "pipeArea"), QStringLiteral("9.0"));
        click(&d, "cancelButton");
    }
    EXPECT_TRUE(same(m.section(0), before));
    EXPECT_EQ(m.section(1).PathEnable, 0);
    CSectPar d(m.get());
    type(&d, "pipeArea", "9");
    click(&d, "section2");
    click(&d, "path3");
    click(&d, "okButton");
    EXPECT_EQ(m.section(0).PipeArea, 9.0f);
    // Path 3 is bit 2, so the mask is 4.
    EXPECT_EQ(m.section(1).PathEnable, 4);
}

// The second argument is a mask with bit 0 for path 1. The dialog opens at the lowest path in it
// and disables the buttons of the others.
TEST(PathParDialog, OnlyTheSectionsPathsCanBeChosen)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeTransducers(m.transducers());
    CPathPar d(m.get(), 0b10011);   // paths 1, 2 and 5
    ASSERT_TRUE(d.opened());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Flowmeter Path One"));
    EXPECT_EQ(d.currentPath(), 0);
    for (int p = 1; p <= 10; ++p)
        EXPECT_EQ(radioEnabled(&d, p), p == 1 || p == 2 || p == 5) << p;
    EXPECT_EQ(text(&d, "pathLength"), QStringLiteral("10.0"));
    EXPECT_EQ(text(&d, "pathWeight"), QStringLiteral("0.5"));
    EXPECT_EQ(entries(&d, "transducerModel"), (QStringList{"Unknown", "W1000", "W500"}));
    click(&d, "path5");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Flowmeter Path Five"));
}

// The values are checked before the path is left. On a refusal the dialog stays on the old path
// and the radio button, already moved by the click, has to go back to it.
TEST(PathParDialog, AZeroVelocityRefusesThePathChange)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CPathPar d(m.get(), 0b11);
    type(&d, "maxVelocity", "0");
    click(&d, "path2");
    EXPECT_EQ(host.messages(),
              QStringList{"Maximum Velocity or Maximum velocity change settings\nthe current values will produce "
                          "unexpected results\n\nValues greater than zero are expected"});
    EXPECT_EQ(d.currentPath(), 0);
    EXPECT_TRUE(find<QRadioButton>(&d, "path1")->isChecked());
    EXPECT_EQ(text(&d, "maxVelocity"), QStringLiteral("0"));   // the edit keeps what was typed
    type(&d, "maxVelocity", "12");
    click(&d, "path2");
    EXPECT_EQ(d.currentPath(), 1);
}

// 750000 with 7.5 matches neither entry of the list, so the path shows as "Unknown".
TEST(PathParDialog, AnUnknownTransducerKeepsThePathsOwnValues)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeTransducers(m.transducers());
    PathParams p = m.path(0);
    p.Freq = 750000.0f;
    p.SigDelay = 7.5f;   // microseconds in the 2930
    m.setPath(0, p);
    CPathPar d(m.get(), 1);
    EXPECT_EQ(find<QComboBox>(&d, "transducerModel")->currentText(), QStringLiteral("Unknown"));
    EXPECT_EQ(text(&d, "frequencyText"), QStringLiteral("Frequency 750000 Khz"));
    EXPECT_EQ(text(&d, "delayText"), QStringLiteral("Delay 7.5 Microseconds"));
    EXPECT_FALSE(enabled(&d, "transducerEdit"));
    // An edit unrelated to the transducer makes OK store the path; frequency and delay must come
    // through unchanged.
    type(&d, "pathLength", "12.5");
    click(&d, "okButton");
    EXPECT_EQ(m.path(0).Freq, 750000.0f);
    EXPECT_EQ(m.path(0).SigDelay, 7.5f);
    EXPECT_EQ(m.path(0).Length, 12.5f);
    EXPECT_EQ(m.info().PathWords[0], 0);
}

// The list gives the delay in seconds and the label shows microseconds for both models. The stored
// value differs: the 3640 keeps seconds, 0.000009, and the 2930 Plus microseconds, 9.0.
TEST(PathParDialog, AChosenTransducerGivesItsValuesInTheFamilysUnit)
{
    ScriptedHost host;
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930Plus}) {
        SCOPED_TRACE(int(model));
        Meter m(model);
        writeTransducers(m.transducers());
        CPathPar d(m.get(), 0b110);
        EXPECT_EQ(d.currentPath(), 1);
        choose(&d, "transducerModel", 2);
        EXPECT_EQ(text(&d, "frequencyText"), QStringLiteral("Frequency 500000 Khz"));
        EXPECT_EQ(text(&d, "delayText"), QStringLiteral("Delay 9.0 Microseconds"));
        EXPECT_TRUE(enabled(&d, "applyButton"));
        click(&d, "path3");   // path 2 kept, path 3 shown
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Flowmeter Path Three"));
        click(&d, "okButton");
        EXPECT_EQ(m.path(1).Freq, 500000.0f);
        EXPECT_FLOAT_EQ(m.path(1).SigDelay, model == ModelCode::M3640 ? 0.000009f : 9.0f);
        // The chosen position in the list is kept per path, here 2 for W500.
        EXPECT_EQ(m.info().PathWords[1], 2);
        EXPECT_EQ(m.info().InfoValid, 0);
    }
}

// A saved position counts only if that entry's values agree with the path's; otherwise the list is
// searched by value. Path 1 has the useless position 99 but W1000's values, so W1000 is found.
TEST(PathParDialog, ASavedTransducerIsShownAndAStaleOneLookedUp)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeTransducers(m.transducers());
    PathParams p = m.path(0);
    p.Freq = 1000000.0f;
    p.SigDelay = 6.0f;
    m.setPath(0, p);
    // `p` still holds path 1's record, so path 2 becomes a copy of it with W500's values.
    p.Freq = 500000.0f;
    p.SigDelay = 9.0f;
    m.setPath(1, p);
    MeterInfo info = m.info();
    info.InfoValid = 0;
    info.PathWords[0] = 99;   // not in the list
    info.PathWords[1] = 2;    // W500, which path 2 has
    info.PathWords[2] = 1;    // W1000, which path 3 does not have
    m.setInfo(info);
    CPathPar d(m.get(), 0b111);
    EXPECT_EQ(find<QComboBox>(&d, "transducerModel")->currentText(), QStringLiteral("W1000"));
    click(&d, "path2");
    EXPECT_EQ(find<QComboBox>(&d, "transducerModel")->currentText(), QStringLiteral("W500"));
    click(&d, "path3");
    // Path 3 has the same delay as W1000, 6.0, but a frequency of 1000 instead of 1000000. One
    // differing value is enough for "Unknown".
    EXPECT_EQ(find<QComboBox>(&d, "transducerModel")->currentText(), QStringLiteral("Unknown"));
    type(&d, "pathLength", "11");
    click(&d, "okButton");
    EXPECT_EQ(m.path(2).Length, 11.0f);
    EXPECT_EQ(m.path(2).Freq, 1000.0f);   // its own values, not W1000's
    EXPECT_EQ(m.path(2).SigDelay, 6.0f);
}

// A count of 5000 is refused with one message while the dialog is being constructed. The dialog
// remains usable, but nothing can be added to the list or edited.
TEST(PathParDialog, ADamagedTransducerListOffersOnlyUnknown)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    ASSERT_TRUE(SetInteger("Transducers\\Models", "count", 5000, m.transducers()));
    CPathPar d(m.get(), 1);
    ASSERT_EQ(host.messages().size(), 1);
    EXPECT_TRUE(host.messages()[0].contains("damaged"));
    EXPECT_EQ(entries(&d, "transducerModel"), QStringList{"Unknown"});
    EXPECT_FALSE(enabled(&d, "transducerNew"));
    EXPECT_FALSE(enabled(&d, "transducerEdit"));
}

TEST(PathParDialog, ANewTransducerIsChosenAtOnce)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CPathPar d(m.get(), 1);
    d.show();
    // Set up before the click, because the click does not return until the entry dialog has been
    // closed.
    gui::onNextModal([](QDialog* c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral("New Transducer Entry"));
        type(c, "firstEdit", "X200");
        type(c, "secondEdit", "200000");
        type(c, "thirdEdit", "0.00002");
        click(c, "okButton");
    }, &d);
    click(&d, "transducerNew");
    EXPECT_EQ(find<QComboBox>(&d, "transducerModel")->currentText(), QStringLiteral("X200"));
    // The entry was typed in seconds: 0.00002 is 20 microseconds. The 3640 stores it in seconds
    // again.
    EXPECT_EQ(text(&d, "delayText"), QStringLiteral("Delay 20.0 Microseconds"));
    click(&d, "okButton");
    EXPECT_EQ(m.path(0).Freq, 200000.0f);
    EXPECT_EQ(m.path(0).SigDelay, 0.00002f);
}

// OK is pressed with path 2 shown, so the angle of path 1 can only come from what the dialog kept
// when that path was left.
TEST(PathParDialog, EditsOfAPathLeftForAnotherAreStoredByOk)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    CPathPar d(m.get(), 0b11);
    type(&d, "pathAngle", "30");
    click(&d, "path2");
    click(&d, "okButton");
    EXPECT_EQ(m.path(0).Angle, 30.0f);
}

// The meter holds mask 1 and the click adds bit 3, so the path dialog must get binary 1001: paths
// 1 and 4 can be chosen, path 2 cannot. With the stored mask path 4 would be disabled.
TEST(PathParDialog, TheSectionDialogOpensItWithTheShownMask)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    SectionParams s = m.section(0);
    s.PathEnable = 0b1;
    m.setSection(0, s);
    CSectPar d(m.get());
    click(&d, "path4");   // not stored yet, but the path dialog gets it
    gui::onNextModal([](QDialog* p) {
        EXPECT_TRUE(radioEnabled(p, 1));
        EXPECT_TRUE(radioEnabled(p, 4));
        EXPECT_FALSE(radioEnabled(p, 2));
        click(p, "cancelButton");
    }, &d);
    click(&d, "pathConfigure");
}
