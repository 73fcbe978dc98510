// "System Parameters" and "Custom Scale Factor Entry", offscreen, driven
// through their real controls, on offline meter objects of each family with
// the scale lists in a real scaling.set.
#include "dialog_test_helpers.h"

#include "base/inistore.h"
#include "dialogs/custom_dialog.h"
#include "dialogs/sys_par_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace dlgtest;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. A before and after
// comparison therefore also catches a dialog that creates a file where there was none, once it has
// content.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Volume scales belong to a flow scale: CFS has two, GPM and l/s have one each. The factors are
// relative to gallons, so GPM and gal are 1. With two English flows, a newly added one becomes
// Flow-3, the section that later tests read.
void writeLists(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[English\\Flows]\r\ncount=2\r\n"
            "[English\\Flow-1]\r\nlbl=CFS\r\nval=448.83\r\nvolcnt=2\r\nvlbl-1=ft^3\r\nvval-1=7.4805\r\n"
            "vlbl-2=AF\r\nvval-2=325851\r\n"
            "[English\\Flow-2]\r\nlbl=GPM\r\nval=1\r\nvolcnt=1\r\nvlbl-1=gal\r\nvval-1=1\r\n"
            "[Metric\\Flows]\r\ncount=1\r\n"
            "[Metric\\Flow-1]\r\nlbl=l/s\r\nval=15.85\r\nvolcnt=1\r\nvlbl-1=m^3\r\nvval-1=264.17\r\n");
}

QComboBox* list(QWidget* d, const char* name) { return find<QComboBox>(d, name); }

}  // namespace

TEST(SysParDialog, ControlsFollowTheFamily)
{
    ScriptedHost host;
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus}) {
        // Adds the model number to the failure text, since the same checks run for three models.
        SCOPED_TRACE(int(model));
        Meter m(model);
        CSysPar d(m.get());
        ASSERT_TRUE(d.opened());
        const bool is3640 = model == ModelCode::M3640;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("System Parameters"));
        EXPECT_EQ(shown(&d, "rs232Output"), is3640);
        EXPECT_EQ(shown(&d, "flowMeterId"), is3640);
        EXPECT_EQ(shown(&d, "isMode"), !is3640);
        EXPECT_EQ(shown(&d, "moreButton"), !is3640);
        EXPECT_EQ(enabled(&d, "analogOutScaling"), is3640);
        EXPECT_FALSE(shown(&d, "sendButton"));    // not connected
        EXPECT_FALSE(shown(&d, "receiveButton"));
        // Apply stays disabled until a control is changed.
        EXPECT_FALSE(enabled(&d, "applyButton"));
        EXPECT_EQ(find<QSpinBox>(&d, "sectionCount")->maximum(), is3640 ? 4 : 5);
        EXPECT_EQ(find<QSpinBox>(&d, "numAccum")->maximum(), 16);
        EXPECT_EQ(text(&d, "firmware"), is3640 ? QStringLiteral("Firmware Version: 82712000")
                                               : QStringLiteral("Firmware Version: 0.0"));
        EXPECT_EQ(entries(&d, "displayUnits").at(5), QStringLiteral("Englis CFS,AF"));
    }
    // A second host collects the message of the null meter apart from anything said during the
    // loop.
    ScriptedHost h;
    CSysPar none(nullptr);
    EXPECT_FALSE(none.opened());
    EXPECT_EQ(h.messages(), QStringList{"A flowmeter type must be chosen first"});
}

TEST(SysParDialog, AFactorCloseToAnEntrySelectsItAndWritesNothing)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeLists(m.scaling());
    SystemParams sys = m.sys();
    // This is 0.001 away from the listed 448.83. The dialog has to accept it as CFS, because an
    // exact comparison would add an "Unknown" entry to the file.
    sys.FlowScaling = 448.831f;
    sys.VolScaling = 325851.0f;
    m.setSys(sys);
    const QByteArray before = bytesOf(m.scaling());
    CSysPar d(m.get());
    EXPECT_EQ(list(&d, "flowScaling")->currentText(), QStringLiteral("CFS"));
    // The volume list holds the volumes of the chosen flow, so gal, which belongs to GPM, is not
    // in it.
    EXPECT_EQ(entries(&d, "volumeScaling"), (QStringList{"ft^3", "AF"}));
    EXPECT_EQ(list(&d, "volumeScaling")->currentText(), QStringLiteral("AF"));
    // Opening the dialog may write to the scaling file when a factor is not found, so the bytes
    // are compared, not just the selection.
    EXPECT_EQ(bytesOf(m.scaling()), before);
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST(SysParDialog, AFactorWithoutAnEntryShowsTheUnknownEntry)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    writeLists(m.scaling());
    SystemParams sys = m.sys();
    // Neither English flow is near 2.5, so the dialog appends a third flow named "Unknown". That
    // flow has a volume list of its own, which holds just the unknown volume of 9.
    sys.FlowScaling = 2.5f;
    sys.VolScaling = 9.0f;
    m.setSys(sys);
    {
        CSysPar d(m.get());
        EXPECT_EQ(entries(&d, "flowScaling"), (QStringList{"CFS", "GPM", "Unknown"}));
        EXPECT_EQ(list(&d, "flowScaling")->currentIndex(), 2);
        EXPECT_EQ(entries(&d, "volumeScaling"), QStringList{"Unknown"});
        // The entry is in the file as soon as the dialog opens, before Apply.
        EXPECT_EQ(GetFloat("English\\Flow-3", "val", 0.0f, m.scaling()), 2.5f);
        EXPECT_EQ(GetFloat("English\\Flow-3", "vval-1", 0.0f, m.scaling()), 9.0f);
        // Apply stores the entry's factor and its place in the list.
        QTest::keyClicks(find<QLineEdit>(&d, "repRate"), "0");
        click(&d, "applyButton");
        // Derived[0] and Derived[1] keep the zero-based places in the flow and volume lists:
        // "Unknown" is third among the flows and first among its volumes.
        EXPECT_EQ(m.info().Derived[0], 2);
        EXPECT_EQ(m.info().Derived[1], 0);
        EXPECT_EQ(m.sys().FlowScaling, 2.5f);
        // The typed "0" lands behind the shown "2", which makes 20.
        EXPECT_EQ(m.sys().RepRate, 20);
    }
    // Another factor without an entry reuses the "Unknown" entry.
    sys = m.sys();
    sys.FlowScaling = 6.0f;
    m.setSys(sys);
    MeterInfo info = m.info();
    // A place of -1 stands for no saved choice. Left at 2 it would still point to the "Unknown"
    // entry, and the lookup by factor would not be what is tested.
    info.Derived[0] = -1;
    m.setInfo(info);
    CSysPar again(m.get());
    EXPECT_EQ(entries(&again, "flowScaling"), (QStringList{"CFS", "GPM", "Unknown"}));
    // Flow-3 is overwritten, 2.5 becoming 6, and the list keeps three entries; otherwise each new
    // factor would make it longer.
    EXPECT_EQ(GetFloat("English\\Flow-3", "val", 0.0f, m.scaling()), 6.0f);
}

TEST(SysParDialog, SavedListPlacesThatNoLongerExistAreLookedUpAgain)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeLists(m.scaling());
    SystemParams sys = m.sys();
    sys.FlowScaling = 1.0f;
    sys.VolScaling = 1.0f;
    m.setSys(sys);
    MeterInfo info = m.info();
    // The flow list has two entries, so the valid places are 0 and 1. One saved place is too high
    // and the other negative, to cover both ends of the range check.
    info.Derived[0] = 7;    // beyond the list
    info.Derived[1] = -9;
    m.setInfo(info);
    CSysPar d(m.get());
    // With the places rejected, the factors decide: 1.0 is GPM, and among GPM's volumes 1.0 is
    // gal.
    EXPECT_EQ(list(&d, "flowScaling")->currentText(), QStringLiteral("GPM"));
    EXPECT_EQ(list(&d, "volumeScaling")->currentText(), QStringLiteral("gal"));
}

TEST(SysParDialog, ADamagedListIsReportedAndTheFactorsStay)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    QFile f(m.scaling());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A negative count makes the list unusable, and the dialog must neither loop over it nor
    // repair it.
    f.write("[English\\Flows]\r\ncount=-2\r\n");
    // Closing writes the buffered text out before the dialog reads the file by its path.
    f.close();
    const QByteArray before = bytesOf(m.scaling());
    const SystemParams sysBefore = m.sys();
    CSysPar d(m.get());
    ASSERT_TRUE(d.opened());
    // Flow and volume both depend on the damaged list, but the user is told once.
    ASSERT_EQ(host.messages().size(), 1);
    EXPECT_TRUE(host.messages()[0].contains("damaged")) << host.messages()[0].toStdString();
    EXPECT_EQ(list(&d, "flowScaling")->count(), 0);
    // Edit and New would write to the damaged file, so they are disabled.
    EXPECT_FALSE(enabled(&d, "flowEdit"));
    EXPECT_FALSE(enabled(&d, "volumeNew"));
    // OK stores nothing without a change, so an unrelated setting is moved first. That makes OK
    // really store, and shows that the empty lists do not overwrite the two factors.
    arrow(&d, "numAccum", true);
    click(&d, "okButton");
    EXPECT_EQ(m.sys().FlowScaling, sysBefore.FlowScaling);
    EXPECT_EQ(m.sys().VolScaling, sysBefore.VolScaling);
    EXPECT_EQ(m.sys().NumAccum, 2);
    EXPECT_EQ(bytesOf(m.scaling()), before);
}

TEST(SysParDialog, MetricSelectsItsDisplayUnitsAndItsScales)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    writeLists(m.scaling());
    CSysPar d(m.get());
    // One click has to move three lists: the display units, the flow scales and the volume scales
    // of the new flow.
    click(&d, "metric");
    EXPECT_EQ(list(&d, "displayUnits")->currentText(), QStringLiteral("Metric l/s, m^3"));
    EXPECT_EQ(entries(&d, "flowScaling"), QStringList{"l/s"});
    EXPECT_EQ(list(&d, "volumeScaling")->currentText(), QStringLiteral("m^3"));
    EXPECT_TRUE(enabled(&d, "applyButton"));
    click(&d, "okButton");
    EXPECT_EQ(m.sys().EnglishMetric, 1);
    EXPECT_EQ(m.sys().DisplayUnits, 0);
    // The factors stored are those of the list entries, so the meter object gets 15.85 and 264.17
    // without anything being picked by hand.
    EXPECT_EQ(m.sys().FlowScaling, 15.85f);
    EXPECT_EQ(m.sys().VolScaling, 264.17f);
}

TEST(SysParDialog, TheClockEntryStoresHertzAndItsCode)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    const SystemParams before = m.sys();
    EXPECT_EQ(before.SysClock, 10.0f);
    CSysPar d(m.get());
    // The 3640's 10.0 is the 10 MHz clock, whatever its derived code says.
    EXPECT_EQ(list(&d, "sysClock")->currentText(), QStringLiteral("10 MHz"));
    // Index 1 is the 5 MHz entry. Storing it replaces the old 10.0 by a value in hertz, 5000000,
    // and the list index becomes the clock code.
    choose(&d, "sysClock", 1);
    click(&d, "applyButton");
    EXPECT_EQ(m.sys().SysClock, 5000000.0f);
    EXPECT_EQ(m.info().ClockCode, 1);
}

TEST(SysParDialog, TheModel2930StoresTheNewerOutputBoard)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    MeterInfo info = m.info();
    // Starts from a code other than the expected 2, so that the check below shows that OK wrote
    // it.
    info.OutputTypeCode = 0;
    m.setInfo(info);
    CSysPar d(m.get());
    EXPECT_FALSE(enabled(&d, "analogOutScaling"));
    // setCurrentIndex works on a disabled list too. It gives the list a choice which the stored
    // result must not follow.
    list(&d, "analogOutScaling")->setCurrentIndex(0);   // whatever the list shows
    // Without a real change OK would store nothing, and the output board would keep code 0.
    choose(&d, "avgPeriod", 3);
    click(&d, "okButton");
    // The scale of 0.25 and code 2 are stored together, whatever the disabled list was set to.
    EXPECT_EQ(m.sys().AnalogOutScale, 0.25f);
    EXPECT_EQ(m.info().OutputTypeCode, 2);
    EXPECT_EQ(m.sys().FlowAvgPeriod, 3);
    EXPECT_EQ(m.sys().SysClock, 10.0f);   // the 2930 keeps MHz
}

TEST(SysParDialog, OkWithoutAChangeStoresNothingAndCancelDropsChanges)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930Plus);
    const SystemParams sys = m.sys();
    {
        CSysPar d(m.get());
        click(&d, "okButton");
    }
    // The snapshot is taken after the first dialog because its lookups may have changed the saved
    // list places. Taken earlier, it would differ from the later state for a reason unrelated to
    // Cancel.
    const MeterInfo info = m.info();   // the lookups' Unknown entries are stored once
    EXPECT_TRUE(same(m.sys(), sys));
    {
        CSysPar d(m.get());
        click(&d, "compound");
        choose(&d, "detectionMethod", 2);
        type(&d, "repRate", "9");
        // Apply being enabled proves that the dialog noticed the changes, so that Cancel has
        // something to drop.
        EXPECT_TRUE(enabled(&d, "applyButton"));
        click(&d, "cancelButton");
    }
    EXPECT_TRUE(same(m.sys(), sys));
    EXPECT_TRUE(same(m.info(), info));
    {
        // The same change is now made with OK, which shows that the values above stayed because of
        // Cancel and not because the controls had no effect.
        CSysPar d(m.get());
        click(&d, "compound");
        find<QCheckBox>(&d, "autoStore")->click();
        click(&d, "okButton");
    }
    EXPECT_EQ(m.sys().PipeOC, 1);
    EXPECT_EQ(m.sys().AutoStore, 0);
}

TEST(SysParDialog, TheFlowMeterIdReachesTheMeterObject)
{
    ScriptedHost host;
    Meter m(ModelCode::M3640);
    CSysPar d(m.get());
    type(&d, "flowMeterId", "PLANT-7 EAST");   // the edit takes ten characters
    // The text has twelve characters, so the last two are dropped while typing and the meter
    // object gets what the edit shows.
    EXPECT_EQ(text(&d, "flowMeterId"), QStringLiteral("PLANT-7 EA"));
    click(&d, "okButton");
    QString id;
    EXPECT_EQ(m->GetFlowMeterIdText(id), QStringLiteral("PLANT-7 EA"));
}

TEST(SysParDialog, ANewFlowScaleWhoseVolumeIsCancelledGetsAnUnknownVolumeOfOne)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeLists(m.scaling());
    CSysPar d(m.get());
    d.show();
    // The steps run in order, one for each modal dialog: the flow entry first, then the volume
    // entry that follows it. They have to be ready before the click on "flowNew", which does not
    // return until both dialogs are closed.
    gui::ModalScript script;
    script.then([](QDialog* c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Custom Scale Factor Entry"));
        EXPECT_EQ(text(c, "heading"), QStringLiteral("Define New Label and Conversion Factor for Flow"));
        EXPECT_FALSE(shown(c, "thirdEdit"));
        type(c, "firstEdit", "MGD");
        type(c, "secondEdit", "0.646317");
        click(c, "okButton");
    });
    script.then([](QDialog* c) {
        EXPECT_EQ(text(c, "heading"), QStringLiteral("Define New Label and Conversion Factor for Volume"));
        // Cancelling the volume does not undo the flow scale accepted just before. The new flow
        // still needs one volume, so it gets "Unknown" with a factor of 1.
        click(c, "cancelButton");
    });
    click(&d, "flowNew");
    EXPECT_EQ(list(&d, "flowScaling")->currentText(), QStringLiteral("MGD"));
    EXPECT_EQ(entries(&d, "volumeScaling"), QStringList{"Unknown"});
    EXPECT_EQ(list(&d, "volumeScaling")->currentIndex(), 0);
    EXPECT_EQ(host.messages(),
              QStringList{"You have chosen to not define appropriate volume scaling for this flow scale\n\nThe "
                          "current Volume Scale will be defined as unknown\nand the Volume Scaling will be 1"});
    // The factor is kept as the text that was typed, not printed again from a float.
    EXPECT_EQ(GetString("English\\Flow-3", "val", {}, m.scaling()), QStringLiteral("0.646317"));
    // The count must grow from 2 to 3 along with the new section, since it decides how many flows
    // are listed.
    EXPECT_EQ(GetInteger("English\\Flows", "count", 0, m.scaling()), 3);
    EXPECT_EQ(GetFloat("English\\Flow-3", "vval-1", 0.0f, m.scaling()), 1.0f);
    EXPECT_EQ(GetInteger("English\\Flow-3", "volcnt", 0, m.scaling()), 1);
    EXPECT_TRUE(enabled(&d, "applyButton"));
    click(&d, "okButton");
    // The file was changed as soon as the entry dialog closed, but the meter object takes the
    // factors on OK.
    EXPECT_EQ(m.sys().FlowScaling, 0.646317f);
    EXPECT_EQ(m.sys().VolScaling, 1.0f);
}

TEST(SysParDialog, EditingAScaleKeepsThatScaleChosen)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    writeLists(m.scaling());
    SystemParams sys = m.sys();
    sys.FlowScaling = 448.83f;
    m.setSys(sys);
    CSysPar d(m.get());
    d.show();
    ASSERT_EQ(list(&d, "flowScaling")->currentText(), QStringLiteral("CFS"));
    // Registered before the click because the entry dialog is modal and holds the click until it
    // closes.
    gui::onNextModal([](QDialog* c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Custom Scale Factor Entry"));
        EXPECT_EQ(text(c, "heading"), QStringLiteral("Edit Label and Conversion Factor for Flow"));
        EXPECT_EQ(text(c, "firstEdit"), QStringLiteral("CFS"));
        EXPECT_EQ(text(c, "secondEdit"), QStringLiteral("448.829987"));   // the float, "%f"
        // The meter object still holds 448.83 at this point, while the entry becomes 448.9. The
        // selection therefore has to follow the edited entry, not a new lookup of the old factor.
        type(c, "secondEdit", "448.9");
        click(c, "okButton");
    }, &d);
    click(&d, "flowEdit");
    EXPECT_EQ(list(&d, "flowScaling")->currentText(), QStringLiteral("CFS"));
    click(&d, "okButton");
    EXPECT_EQ(m.sys().FlowScaling, 448.9f);
}

TEST(CustomDialog, OkWithoutTypingChangesNoFileAndAZeroFactorIsRefused)
{
    ScriptedHost host;
    const QString file = testenv::freshDir() + QStringLiteral("/scaling.set");
    writeLists(file);
    const QByteArray before = bytesOf(file);
    // Accepting an untouched entry must end as Rejected in all four modes, so that a caller sees
    // no new or edited scale.
    for (CCustomDlg::Mode mode : {CCustomDlg::NewFlow, CCustomDlg::NewVolume, CCustomDlg::EditFlow,
                                  CCustomDlg::EditVolume}) {
        CCustomDlg d(mode, file, 0, 1, 1, 0);
        d.show();
        click(&d, "okButton");
        EXPECT_EQ(d.result(), QDialog::Rejected) << int(mode);
    }
    EXPECT_EQ(bytesOf(file), before);

    CCustomDlg d(CCustomDlg::NewFlow, file, 0, 0, 0, 0);
    d.show();
    type(&d, "firstEdit", "Zero");
    type(&d, "secondEdit", "0.000");
    click(&d, "okButton");
    // After a refusal the dialog stays open with its text, so the user can correct the factor.
    EXPECT_TRUE(d.isVisible());
    // The list is compared as a whole, which also shows that the four untouched dialogs above gave
    // no message.
    EXPECT_EQ(host.messages(), QStringList{"The scale factor must be a number other than 0"});
    EXPECT_EQ(bytesOf(file), before);
    // Only the factor is typed again. The label "Zero" from the first try is still there and is
    // stored with it.
    type(&d, "secondEdit", "2");
    click(&d, "okButton");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(GetString("English\\Flow-3", "lbl", {}, file), QStringLiteral("Zero"));
}

TEST(CustomDialog, TransducerEntries)
{
    ScriptedHost host;
    const QString file = testenv::freshDir() + QStringLiteral("/transducers.set");
    {
        CCustomDlg d(CCustomDlg::NewTransducer, file, 0, 0, 0, 0);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Transducer Entry"));
        EXPECT_TRUE(shown(&d, "thirdEdit"));
        type(&d, "firstEdit", "W1000");
        type(&d, "secondEdit", "1000000");
        type(&d, "thirdEdit", "0.0000065");
        click(&d, "okButton");
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Transducers are numbered from 1, as in the section name Ducer-1, and the edit dialog
        // below is given this number.
        EXPECT_EQ(d.transducer(), 1);
    }
    EXPECT_EQ(GetString("Transducers\\Ducer-1", "Model", {}, file), QStringLiteral("W1000"));
    EXPECT_EQ(GetFloat("Transducers\\Ducer-1", "Sigdy", 0.0f, file), 0.0000065f);
    CCustomDlg edit(CCustomDlg::EditTransducer, file, 0, 0, 0, 1);
    edit.show();
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Transducer Entry"));
    // The model name cannot be changed when editing; the last check confirms that it is still
    // stored.
    EXPECT_FALSE(enabled(&edit, "firstEdit"));
    EXPECT_EQ(text(&edit, "secondEdit"), QStringLiteral("1000000"));
    EXPECT_EQ(text(&edit, "thirdEdit"), QStringLiteral("0.000006"));   // "%f", trimmed
    // Typing in one field must store that field alone. Writing back both shown texts would turn
    // the delay of 0.0000065 into 0.000006.
    type(&edit, "secondEdit", "500000");
    click(&edit, "okButton");
    EXPECT_EQ(GetFloat("Transducers\\Ducer-1", "Freq", 0.0f, file), 500000.0f);
    // The delay was not typed: it keeps its stored value, not the rounded text shown.
    EXPECT_EQ(GetFloat("Transducers\\Ducer-1", "Sigdy", 0.0f, file), 0.0000065f);
    EXPECT_EQ(GetString("Transducers\\Ducer-1", "Model", {}, file), QStringLiteral("W1000"));
}
