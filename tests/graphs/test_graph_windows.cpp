// "Data Selection" and "Graph Settings", driven through their widgets
// offscreen: which boxes a model and a data set offer, the two axis groups
// and what OK stores; what the settings dialog shows of a graph, writes back
// and refuses.
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/live_record.h"
#include "graphs/chart_dialog.h"
#include "graphs/dgraph_ctrl_window.h"
#include "graphs/graph_data_select_dialog.h"
#include "gui/gui_helpers.h"
#include "base/file_utils.h"
#include "base/inistore.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"
#include "params/section_masks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the data selection and graph settings dialogs through their child widgets and checks what
// ends up in the settings file or in the graph control. The Selection tests seed words in the
// Graph\Data section of a file in a fresh start folder, open the dialog on a meter and read the
// words back. The Settings tests copy a graph's state into the dialog and compare the graph after
// OK or Cancel. A modal run blocks its caller, so its clicks are queued with gui::onNextModal, and
// its question answers on the scripted host, before the dialog is opened.
struct Selection : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    // Must stay below center, whose address it takes: members are built in order and destroyed in
    // reverse, so the comm center outlives the meter.
    C2930MB meter2930{&center};
    QString start = testenv::freshDir(QStringLiteral("start"));
    // Built from start, so it has to follow it. store and stored use this file directly, while the
    // dialog reaches it through the start folder.
    QString settings = start + QStringLiteral("/Pelion32.set");

    // Runs after the members are built, so meter2930 exists before the start folder is set; the
    // meters created inside the tests come after it.
    void SetUp() override { setStartFolder(start); }
    // Options for a dialog that has no data set to examine. With startEmpty the stored words are
    // not ticked, which is how NothingSelectedAsksAndCancelStoresNothing gets an empty selection
    // although sectp holds 1.
    GraphSelectOptions realTime(CMeter& m, bool startEmpty)
    {
        GraphSelectOptions o;
        o.meter = &m;
        o.caption = QStringLiteral("Real Time Data Selection");
        o.skipQualification = true;
        o.startEmpty = startEmpty;
        o.allowed = kAllowEverything;
        return o;
    }
    void store(const char* key, int value) { SetInteger(QStringLiteral("Graph\\Data"), QLatin1String(key), value, settings); }
    // Gives -1 for a key that is not in the file, which keeps "not written" apart from a stored 0.
    int stored(const char* key) { return GetInteger(QStringLiteral("Graph\\Data"), QLatin1String(key), -1, settings); }
    static void click(QWidget* d, const char* name) { gui::child<QPushButton>(d, name)->click(); }
};

TEST_F(Selection, SectionFiveAndUpperChannelsOnlyForThe2930)
{
    C3640 m3640(&center);
    C2930P m2930p(&center);
    for (CMeter* m : {static_cast<CMeter*>(&meter2930), static_cast<CMeter*>(&m3640), static_cast<CMeter*>(&m2930p)}) {
        CGraphDataSelect d(realTime(*m, true), nullptr);
        const bool shown = m->modelCode() == 2;
        // Section five has boxes 5, 10 and 15, the last of three groups of five starting at 1, 6
        // and 11. The dialog is not shown here, so isVisible would be false for every box;
        // isHidden reports just those hidden on purpose.
        for (int k : {5, 10, 15, 20, 21, 22, 23})
            EXPECT_EQ(d.box(k)->isHidden(), !shown) << m->modelCode() << " " << k;
        for (int k : {0, 4, 9, 14, 16, 19, 24, 73})
            EXPECT_FALSE(d.box(k)->isHidden()) << k;
        // The dialog opens on the left axis, and the button of the axis on view is disabled.
        EXPECT_FALSE(gui::child<QPushButton>(&d, "leftAxisButton")->isEnabled());
        EXPECT_TRUE(gui::child<QPushButton>(&d, "rightAxisButton")->isEnabled());
    }
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
    // This text is posted even though qualification is skipped. "Ready..." has replaced it by now,
    // so it has to be looked up in the history.
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Qualifying dataset...Please be patient")));
}

TEST_F(Selection, StoredWordsShowTheirBoxesAndTheCaptionComesLater)
{
    // Keys ending in p belong to the left axis, those ending in s to the right. Bit 0 of an xpath
    // word is box 54.
    store("xpathp", 1);
    store("npathp", 0);
    // In the sect words bit n is box n, so 1 << 3 is box 3.
    store("sects", 1 << 3);
    CGraphDataSelect d(realTime(meter2930, false), nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Data Selection"));
    EXPECT_TRUE(d.box(54)->isChecked());            // "Signal to Noise", "Path 1"
    EXPECT_EQ(d.box(54)->text(), QStringLiteral("Path 1"));
    for (int k = 24; k < 34; ++k)
        EXPECT_FALSE(d.box(k)->isChecked()) << k;  // no "Velocity"
    EXPECT_FALSE(d.box(3)->isChecked());           // that is the right axis's
    // The caption is applied once the event loop has run; without this wait the title would still
    // be the default one.
    QTest::qWait(20);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Real Time Data Selection"));
    // Both axes share one set of boxes, so switching pages reloads the ticks: box 3 comes from
    // sects, and box 54 goes clear because xpaths was not stored.
    click(&d, "rightAxisButton");
    EXPECT_TRUE(d.box(3)->isChecked());
    EXPECT_FALSE(d.box(54)->isChecked());
}

TEST_F(Selection, BothAxesKeepTheirTicksAndOkStoresAllSixKeys)
{
    store("npaths", 1 << 4);   // Velocity-5 on the right, stored before
    CGraphDataSelect d(realTime(meter2930, false), nullptr);
    d.box(0)->setChecked(true);
    click(&d, "rightAxisButton");
    // The npath words start at box 24, so bit 4 is box 24 + 4 = 28.
    EXPECT_TRUE(d.box(28)->isChecked());
    EXPECT_FALSE(d.box(0)->isChecked());
    d.box(1)->setChecked(true);
    click(&d, "leftAxisButton");
    EXPECT_TRUE(d.box(0)->isChecked());            // the left page kept its tick
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Box 0 was ticked on the left, giving 1 << 0 = 1, and box 1 on the right, giving 1 << 1 = 2.
    EXPECT_EQ(stored("sectp"), 1);
    EXPECT_EQ(stored("sects"), 2);
    EXPECT_EQ(stored("npaths"), 1 << 4);           // closing on the left page kept the right one
    // This key and the two below were not stored beforehand, so reading 0 instead of -1 shows that
    // OK writes empty words too.
    EXPECT_EQ(stored("npathp"), 0);
    EXPECT_EQ(stored("xpathp"), 0);
    EXPECT_EQ(stored("xpaths"), 0);
}

TEST_F(Selection, NothingSelectedAsksAndCancelStoresNothing)
{
    store("sectp", 1);
    // No keeps the dialog open; Yes ends it as cancelled and the stored words stay.
    host.answerNo();
    // The first OK click takes the No and the second takes this Yes, so the order of the two calls
    // matters.
    host.answerYes();
    gui::onNextModal([](QDialog* d) {
        click(d, "okButton");
        EXPECT_TRUE(d->isVisible());
        click(d, "okButton");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(CGraphDataSelect::run(realTime(meter2930, true), nullptr), QDialog::Rejected);
    EXPECT_EQ(host.questions(),
              QStringList(2, QStringLiteral("Nothing has been selected to plot\n\nIs this what you want?")));
    EXPECT_EQ(stored("sectp"), 1);
    // Cancel after ticking: nothing is written.
    gui::onNextModal([](QDialog* d) {
        // The modal dialog that run opens is the CGraphDataSelect itself, which makes the cast
        // valid. Had OK been pressed, box 7 would have turned sectp into 1 << 7 = 128.
        static_cast<CGraphDataSelect*>(d)->box(7)->setChecked(true);
        gui::child<QPushButton>(d, "cancelButton")->click();
    });
    EXPECT_EQ(CGraphDataSelect::run(realTime(meter2930, true), nullptr), QDialog::Rejected);
    EXPECT_EQ(stored("sectp"), 1);
    // Still missing from the file, so neither of the two rejected runs created the key.
    EXPECT_EQ(stored("sects"), -1);

    // Without a meter the dialog does not come up.
    host.clear();
    // The meter is left unset. The host was cleared just before, so the message list compared
    // below holds this run's message alone.
    GraphSelectOptions none;
    EXPECT_EQ(CGraphDataSelect::run(none, nullptr), QDialog::Rejected);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A flowmeter type must be chosen first")});
}

TEST_F(Selection, QualificationEnablesWhatTheDataSetHolds)
{
    const QString folder = start + QStringLiteral("/Data/Data-1");
    QDir().mkpath(folder);
    SectionMasks m;
    m.sections = 5;
    m.levels = 8;
    // Sections 1 and 2 alone get path bits: 0x3 is paths 1 and 2, 0xC is paths 3 and 4. The
    // expected boxes follow these bits and not the section count of 5.
    m.pathEnable[0] = 0x3;
    m.pathEnable[1] = 0xC;
    LiveData live{};
    for (const SeriesLine& line : LiveRecordLines(Family::F2930, live, m, folder, QStringLiteral("03152024"),
                                                  QStringLiteral("03/15/24 14:05:09"))) {
        QFile f(line.path);
        // Append keeps earlier text if several lines name the same path. The file closes at the
        // end of each turn, so the records are on disk before the dialog reads them.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(line.text.toUtf8());
    }
    // Ticks box 1, which the data set does hold, so finding it clear below is not a side effect of
    // the box being disabled.
    store("sectp", 1 << 1);
    C3640 m3640(&center);
    GraphSelectOptions o;
    o.meter = &m3640;
    o.kind = DataSetKind::Csv;
    o.folder = folder;
    o.caption = QStringLiteral("Data Set Data-1: x");
    CGraphDataSelect d(o, nullptr);
    // Box 0, then sections 1 and 2 in the groups starting at 1, 6 and 11, then paths 1 to 4 (0x3 |
    // 0xC = 0xF) in the five groups of ten starting at 24, 34, 44, 54 and 64. Boxes 16 to 23 stay
    // disabled although levels is 8.
    const std::set<int> enabled = {0, 1, 2, 6, 7, 11, 12, 24, 25, 26, 27, 34, 35, 36, 37,
                                   44, 45, 46, 47, 54, 55, 56, 57, 64, 65, 66, 67};
    for (int k = 0; k < kGraphVariables; ++k) {
        EXPECT_EQ(d.box(k)->isEnabled(), enabled.count(k) == 1) << k;
        EXPECT_FALSE(d.box(k)->isChecked()) << k;  // qualification clears the boxes
    }
    // The list lookup compares whole entries, so the number of dots has to match exactly.
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Qualifying dataset, Please be patient.") +
                                            QString(23, QLatin1Char('.'))));
}

// ---------------------------------------------------------------- settings

struct Settings : testing::Test {
    ScriptedHost host;
    QWidget parent;
    // Declared after parent so that it is destroyed first, while the widget it was created in
    // still exists.
    CDgraph_ctrl graph;

    void SetUp() override
    {
        parent.resize(640, 480);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a graph without its control.
        ASSERT_TRUE(graph.Create(&parent, QRect(0, 0, 640, 480))) << graph.errorString().toStdString();
        // The real-time graph's look.
        graph.SetGraphTitle(QStringLiteral("Real Time Graph"));
        graph.SetBackColor(0x3F3F3F);
        graph.SetChartColor(0xBFBFBF);
        graph.SetAxisType(0, 3);
        graph.SetGridColor(1, 0x3F3F3F);
        graph.SetAxisMin(1, 5);
        graph.SetAxisMax(1, 25);
    }
    void TearDown() override
    {
        // The choosers are static and outlive a test. One of them captures a local vector by
        // reference, so leaving it installed would give later tests a dangling reference.
        CChartDlg::setColorChooser({});
        CChartDlg::setFontChooser({});
    }
    template <class T>
    static T* in(QWidget* d, const char* name) { return gui::child<T>(d, name); }
};

TEST_F(Settings, ShowsWhatTheGraphHolds)
{
    CChartDlg d(ReadChartSettings(graph), nullptr);
    EXPECT_EQ(in<QLineEdit>(&d, "titleEdit")->text(), QStringLiteral("Real Time Graph"));
    // Colours are shown in decimal: 0xBFBFBF is 12566463 and 0x3F3F3F is 4144959.
    EXPECT_EQ(in<QLineEdit>(&d, "chartColor")->text(), QStringLiteral("12566463"));
    EXPECT_EQ(in<QLineEdit>(&d, "backColor")->text(), QStringLiteral("4144959"));
    EXPECT_EQ(in<QComboBox>(&d, "borderList")->currentText(), QStringLiteral("Bump"));
    EXPECT_EQ(in<QComboBox>(&d, "axis0Type")->currentText(), QStringLiteral("Real-Time"));
    EXPECT_EQ(in<QComboBox>(&d, "axis1Type")->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(in<QLineEdit>(&d, "axis1Min")->text(), QStringLiteral("5.0"));
    EXPECT_EQ(in<QLineEdit>(&d, "axis1Max")->text(), QStringLiteral("25.0"));
    EXPECT_EQ(in<QLineEdit>(&d, "axis1Grid")->text(), QStringLiteral("4144959"));
    EXPECT_TRUE(in<QLineEdit>(&d, "axis0Increment")->isHidden());
    EXPECT_FALSE(in<QCheckBox>(&d, "panEnable")->isHidden());
    EXPECT_FALSE(in<QCheckBox>(&d, "zoomEnable")->isHidden());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Graph Settings"));
}

TEST_F(Settings, SunkenBorderAndColoursGoBackOnOk)
{
    // The chooser receives the current colour by reference, changes it in place and returns true
    // to accept it.
    CChartDlg::setColorChooser([](uint32_t& c, QWidget*) {
        EXPECT_EQ(c, 4144959u);  // the grid colour edit of axis 1
        c = 0x123456;
        return true;
    });
    gui::onNextModal([](QDialog* d) {
        auto* border = gui::child<QComboBox>(d, "borderList");
        border->setCurrentIndex(border->findText(QStringLiteral("Sunken")));
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the signal is sent by hand.
        emit border->activated(border->currentIndex());
        gui::child<QPushButton>(d, "axis1GridButton")->click();
        EXPECT_EQ(gui::child<QLineEdit>(d, "axis1Grid")->text(), QString::number(0x123456));
        gui::child<QLineEdit>(d, "titleEdit")->setText(QStringLiteral("Pumps"));
        gui::child<QPushButton>(d, "okButton")->click();
    });
    graph.EditGraphSettings(nullptr);
    EXPECT_EQ(graph.GetBorderType(), 10);
    EXPECT_EQ(graph.GetGridColor(1), 0x123456u);
    EXPECT_EQ(graph.GetGraphTitle(), QStringLiteral("Pumps"));
    // Values that were not edited must survive the round trip through the dialog.
    EXPECT_EQ(graph.GetAxisType(0), 3);
    EXPECT_EQ(graph.GetAxisMin(1), 5);
}

TEST_F(Settings, FontChooserStartsFromTheFontsHeightAndCancelChangesNothing)
{
    std::vector<ChartFont> seen;
    CChartDlg::setFontChooser([&](ChartFont& f, QWidget*) {
        // Records the font as the dialog passed it in, before the lines below overwrite it.
        seen.push_back(f);
        f.face = QStringLiteral("DejaVu Serif");
        f.size = 180;
        f.color = 0xFF;
        return true;
    });
    gui::onNextModal([&](QDialog* d) {
        gui::child<QPushButton>(d, "titleFontButton")->click();
        gui::child<QPushButton>(d, "axis3FontButton")->click();
        // The height expected below depends on this resolution.
        EXPECT_EQ(d->logicalDpiY(), 96);
        gui::child<QPushButton>(d, "cancelButton")->click();
    });
    graph.EditGraphSettings(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].face, QStringLiteral("Microsoft Sans Serif"));
    EXPECT_EQ(seen[0].size, 140);
    // Sizes are in tenths of a point: 140 is 14 pt, and 14 * 96 / 72 = 18.67 rounds to 19. The
    // minus sign marks a character height, as in a Windows font description.
    EXPECT_EQ(seen[0].height, -19);  // 14 pt on a 96-dpi screen
    EXPECT_EQ(seen[1].size, 100);
    // Cancelled: the graph keeps its fonts.
    EXPECT_EQ(graph.GetTitleFontName(), QStringLiteral("Microsoft Sans Serif"));
    EXPECT_EQ(graph.GetTitleFontSz(), 140);

    // The same choice again, ended with OK this time, so the contrast with the cancelled run shows
    // that OK is what writes the font.
    gui::onNextModal([&](QDialog* d) {
        gui::child<QPushButton>(d, "titleFontButton")->click();
        gui::child<QPushButton>(d, "okButton")->click();
    });
    graph.EditGraphSettings(nullptr);
    EXPECT_EQ(graph.GetTitleFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(graph.GetTitleFontSz(), 180);
    EXPECT_EQ(graph.GetTitleFontClr(), 0xFFu);
}

TEST_F(Settings, LogarithmicAxisAndInvertedRange)
{
    // On a logarithmic axis the label, the limits and their automatic boxes are disabled; axis 1
    // keeps its own type and stays editable.
    graph.SetAxisType(3, 2);
    CChartDlg d(ReadChartSettings(graph), nullptr);
    for (const char* name : {"axis3Label", "axis3Min", "axis3Max"})
        EXPECT_FALSE(in<QLineEdit>(&d, name)->isEnabled()) << name;
    for (const char* name : {"axis3AutoMin", "axis3AutoMax"})
        EXPECT_FALSE(in<QCheckBox>(&d, name)->isEnabled()) << name;
    EXPECT_TRUE(in<QLineEdit>(&d, "axis1Min")->isEnabled());

    // A minimum typed above its maximum is refused with a message.
    in<QLineEdit>(&d, "axis1Min")->setText(QStringLiteral("30"));
    // The maximum is still 25 from SetUp, so 30 is refused and the dialog stays unaccepted.
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("The Minimum of the Primary Y-Axis is greater than its Maximum")});
    // The number is read up to the first character that does not fit, so "40x" counts as 40, and
    // 30 to 40 is a valid range.
    in<QLineEdit>(&d, "axis1Max")->setText(QStringLiteral("40x"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.settings().axes[1].minimum, 30);
    EXPECT_EQ(d.settings().axes[1].maximum, 40);
    // Accepting just fills settings(); the graph changes when they are written to it here.
    WriteChartSettings(graph, d.settings());
    EXPECT_EQ(graph.GetAxisMin(1), 30);
    EXPECT_EQ(graph.GetAxisMax(1), 40);
}

}  // namespace
