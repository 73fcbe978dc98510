// The processed signal viewer's window, offscreen, over a real C3640 and the
// simulated meter in this process (meter waits in virtual time): the
// control-state table through a live session, single and continuous sweeps
// with "Pause", build history and the read-outs, the radio choice and zoom on
// the wire, save and open, print, file mode, and leaving: "Close" only after
// the restore, a failed restore, and the title bar's close offering it.
#include "test_path_vars_fixture.h"

#include "common/test_env.h"
#include "live/scope_dialog.h"
#include "live/scope_test_support.h"
#include "live/scope_window.h"
#include "params/param_compare.h"
#include "widgets/window_print.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <ostream>
#include <span>

namespace {

using live::StepScript;
using Fault = InProcess3640::Fault;

// Which controls are enabled, by the rows of the control-state table.
struct States {
    // Seven controls that must switch together are folded into one number. The value -1 occurs in
    // none of the rows below, so a group that is half switched fails against any of them.
    int sweep;      // zoom, path, radios, "Single Sweep", "Continuous", "Restore Config" (-1: mixed)
    bool save, history, display, pause, print, open, close;
    // Compares member by member, so a test can check a whole row with one EXPECT_EQ.
    bool operator==(const States&) const = default;
};
// googletest finds this by the argument's namespace and uses it in failure messages, which would
// otherwise show the struct as raw bytes.
void PrintTo(const States& s, std::ostream* os)
{
    *os << "{sweep " << s.sweep << " save " << s.save << " history " << s.history << " display " << s.display
        << " pause " << s.pause << " print " << s.print << " open " << s.open << " close " << s.close << "}";
}
// The state between construction and start. Even "Close" is off until it is known whether scope
// mode was entered.
const States kNothing{0, false, false, false, false, false, false, false};
// "Close" is off although nothing is running: the meter has to get its parameters back first,
// through "Restore Config".
const States kIdle{1, true, true, true, false, true, true, false};          // L
// "Restore Config" belongs to the sweep group, so it is off here and the operator has to pause
// before restoring.
const States kRunning{0, false, true, true, true, false, false, false};     // L and R
const States kRestored{0, true, false, false, false, true, true, true};     // the last sweep can still be saved
const States kFileMode{0, false, false, false, false, true, true, true};    // F
// Nothing was entered, so there is nothing to restore and "Close" is the one control left on.
const States kNotEntered{0, false, false, false, false, false, false, true};

States statesOf(CScopeDlg& d)
{
    // The result of findChild is used directly, so the names here must match the object names of
    // the dialog. Renaming a widget means changing them too.
    auto on = [&](const char* name) { return d.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(); };
    int enabled = 0, all = 0;
    for (const char* name : {"zoomBox", "pathBox", "waveformRadio", "envelopeRadio", "singleSweepButton",
                             "continuousButton", "restoreButton"}) {
        ++all;
        enabled += on(name) ? 1 : 0;
    }
    // All 7 of 7 enabled gives 1, none gives 0, and 3 of 7 would give -1. The values must stay in
    // the order of the members of States, since they are assigned by position.
    return {enabled == all ? 1 : enabled == 0 ? 0 : -1, on("saveButton"), on("buildHistory"), on("displayVariables"),
            on("pauseButton"), on("printButton"), on("openButton"), on("closeButton")};
}

// The default type covers buttons that are just clicked. Spin boxes, radio buttons and check boxes
// need their type named when their value or checked state is used.
template <class T = QAbstractButton>
T* control(CScopeDlg& d, const char* name)
{
    return d.findChild<T*>(QString::fromLatin1(name));
}

// A file that cannot be opened gives an empty array, so a comparison with the expected text fails
// instead of stopping the run.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds a planted parameter set and a file for the saved parameters to the connected meter. Most
// tests follow one pattern: enter scope mode, sweep, restore, then compare the meter with the copy
// taken in SetUp.
class ScopeDialog : public testing::Test, protected scopetest::Connected3640 {
protected:
    void SetUp() override
    {
        folder = testenv::freshDir(QStringLiteral("start"));
        // Handed to the dialogs as the place for the saved parameters. Whether this file exists
        // tells the tests if a restore is still owed.
        temp = folder + QStringLiteral("/TempScopePar.acd");
        peer.device.params() = scopetest::plantSet();
        // Copied before any dialog exists, so this is the set that a later restore has to bring
        // back.
        original = peer.device.params();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // connection.
        ASSERT_TRUE(connect());
    }
    // Runs the dialog; `action` once it has started (the script ends it on time-out).
    int runStarted(CScopeDlg& d, std::function<void()> action)
    {
        StepScript script;
        // Ends the dialog if it never starts. The action has then not run, and the check of done()
        // below fails.
        script.onTimeout([&] { d.done(0); });
        script.when([&] { return d.started(); }, std::move(action));
        const int result = d.exec();
        EXPECT_TRUE(script.done());
        return result;
    }
    // Counts the waveform requests sent. A sweep makes one, so tests use this as the number of
    // sweeps.
    int waveforms() const { return sent(block::Waveform); }
    // Bytes 7 (envelope) and 14 (zoom) of the last waveform request.
    std::pair<int, int> lastWaveformArguments() const
    {
        // Searches from the newest message back, because other commands, such as the resume after
        // a sweep, may follow the last waveform request.
        for (auto it = peer.link.sent.rbegin(); it != peer.link.sent.rend(); ++it) {
            // The length is capped at one frame and also at the size of the message, so a short
            // message is not read past its end.
            const auto r = block::decodeFrame(std::span(reinterpret_cast<const uint8_t*>(it->constData()),
                                                        std::min<size_t>(size_t(it->size()), block::kFrameBytes)));
            // Short messages, frames that do not decode and other commands are passed over.
            if (it->size() >= block::kFrameBytes && r && r->command == block::Waveform)
                return {r->extra, r->selector};
        }
        // Not a pair that a test expects, so a missing request shows up as a failed comparison.
        return {-1, -1};
    }
    bool meterAsOriginally() const { return compareParameters(original, peer.device.params()).isEmpty(); }

    QString folder, temp;
    ParameterSet original{Family::F3640};
};

// One session from start to "Close". Each script step waits for the state the step before it
// brings about: started, four sweeps seen, then acquisition ended.
TEST_F(ScopeDialog, ALiveSessionThroughTheControlStates)
{
    CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Scope "));
    EXPECT_EQ(statesOf(d), kNothing);
    EXPECT_FALSE(d.readoutsShown());
    EXPECT_TRUE(control<QRadioButton>(d, "waveformRadio")->isChecked());
    EXPECT_EQ(control<QSpinBox>(d, "zoomBox")->maximum(), 8);
    EXPECT_EQ(control<QSpinBox>(d, "pathBox")->maximum(), 10);
    // Set inside the script and compared after exec() has returned, so it has to live outside the
    // steps.
    int sweepsAtPause = 0;
    StepScript script;
    script.onTimeout([&] { d.done(0); });
    script
        .when([&] { return d.started(); },
              [&] {
                  EXPECT_EQ(d.windowTitle(), QStringLiteral("Processed Signal Viewer"));
                  EXPECT_TRUE(d.session().entered());
                  EXPECT_EQ(ui.lastStatus(), QStringLiteral("Ready..."));
                  EXPECT_EQ(statesOf(d), kIdle);
                  control(d, "helpButton")->click();
                  EXPECT_EQ(ui.helpTopics(), QStringList{"scopemode"});
                  EXPECT_EQ(d.forwardPane()->pane().title(), QStringLiteral("Forward"));
                  EXPECT_EQ(d.reversePane()->pane().title(), QStringLiteral("Reverse"));
                  // Both rectangles are in the coordinates of the parent, so this checks that the
                  // forward pane lies wholly above the reverse one.
                  EXPECT_LT(d.forwardPane()->geometry().bottom(), d.reversePane()->geometry().top());
                  control(d, "singleSweepButton")->click();
                  EXPECT_EQ(d.windowTitle(), QStringLiteral("Processed Signal Viewer Live Data"));
                  EXPECT_EQ(d.forwardPane()->pane().traceCount(), 1);
                  EXPECT_EQ(d.reversePane()->pane().traceCount(), 1);
                  EXPECT_EQ(statesOf(d), kIdle);
                  EXPECT_EQ(waveforms(), 1);
                  // The next step waits for four waveform requests: the single sweep above and at
                  // least three from continuous running.
                  control(d, "continuousButton")->click();
              })
        .when([&] { return d.acquiring() && waveforms() >= 4; },
              [&] {
                  EXPECT_EQ(statesOf(d), kRunning);
                  // The end of the acquisition is not expected at once. The following step waits
                  // for it before it looks at the controls.
                  control(d, "pauseButton")->click();
              })
        .when([&] { return !d.acquiring(); },
              [&] {
                  EXPECT_EQ(statesOf(d), kIdle);
                  // Taken after the acquisition has ended, so a sweep still under way at the click
                  // is counted.
                  sweepsAtPause = waveforms();
                  EXPECT_EQ(peer.commands.back(), int(block::Resume)) << "the meter resumes after the last sweep";
                  // Pausing does not put the parameters back. That takes the restore below.
                  EXPECT_FALSE(meterAsOriginally());
                  control(d, "restoreButton")->click();
                  EXPECT_EQ(statesOf(d), kRestored);
                  EXPECT_TRUE(meterAsOriginally());
                  // Once the meter has its own set again the saved copy is removed, so a later
                  // session has nothing left to offer.
                  EXPECT_FALSE(QFileInfo::exists(temp));
                  control(d, "closeButton")->click();
              });
    d.exec();
    EXPECT_TRUE(script.done());
    // Neither the restore nor the closing may start another sweep.
    EXPECT_EQ(waveforms(), sweepsAtPause);
    EXPECT_EQ(ui.messages(), QStringList{});
}

TEST_F(ScopeDialog, HistoryReadoutsAndTheChoicesOnTheWire)
{
    CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
    runStarted(d, [&] {
        auto* history = control<QCheckBox>(d, "buildHistory");
        auto* display = control<QCheckBox>(d, "displayVariables");
        history->setChecked(true);
        // With history on, sweeps add up: three of them leave three traces in the pane.
        for (int i = 0; i < 3; ++i)
            d.singleSweep();
        EXPECT_EQ(d.forwardPane()->pane().traceCount(), 3) << "traces overlay";
        EXPECT_FALSE(d.readoutsShown());
        history->setChecked(false);
        d.singleSweep();
        EXPECT_EQ(d.forwardPane()->pane().traceCount(), 1) << "unticked: the panes clear";

        display->click();
        EXPECT_TRUE(d.readoutsShown());
        // Zoom, path and envelope are set before the sweep, which carries them to the meter. The
        // next check reads them from the request itself.
        control<QSpinBox>(d, "zoomBox")->setValue(4);
        control<QSpinBox>(d, "pathBox")->setValue(2);
        control<QRadioButton>(d, "envelopeRadio")->click();
        d.singleSweep();
        // The first value is 1 for the envelope, the second is the zoom of 4.
        EXPECT_EQ(lastWaveformArguments(), std::make_pair(1, 4));
        EXPECT_EQ(d.readoutTexts(), ScopeReadoutTexts(d.session().readouts()));
        EXPECT_TRUE(d.readoutTexts()[0].startsWith(QStringLiteral("Velocity: ")));
        EXPECT_EQ(d.session().lastPath(), 2);
        const ScopeTrace& t = d.session().trace();
        EXPECT_NEAR(t.window.end - t.window.start, 200.0, 1e-9) << "zoom 4 at 10 MHz";
        // The axis starts at the first grid step inside the window.
        const ScopeAxis& axis = d.forwardPane()->pane().horizontalAxis();
        // Together these two checks put the axis start within one step after the window start.
        // With a window from 130 and a step of 50, for example, 150 would pass, but 100 and 200
        // would not.
        EXPECT_GE(axis.min, t.window.start - 1e-9);
        EXPECT_LT(axis.min - t.window.start, axis.step);
        control<QRadioButton>(d, "waveformRadio")->click();
        d.singleSweep();
        // Going back to the waveform changes the first value to 0 and leaves the zoom at 4.
        EXPECT_EQ(lastWaveformArguments(), std::make_pair(0, 4));
        display->click();
        EXPECT_FALSE(d.readoutsShown());
        EXPECT_TRUE(d.restoreConfig());
        d.done(0);
    });
    EXPECT_TRUE(meterAsOriginally());
}

TEST_F(ScopeDialog, SaveOpenAndPrint)
{
    // Given without an extension on purpose: the saved file is later looked for under this name
    // plus ".csv".
    const QString saved = testenv::freshDir(QStringLiteral("traces")) + QStringLiteral("/plant");
    const QString pdf = testenv::freshDir(QStringLiteral("print")) + QStringLiteral("/scope.pdf");
    QByteArray dat;
    // A single column of 1000 samples, 500 of 200 and then 500 of 60, with no header and no time
    // column.
    for (int i = 0; i < 1000; ++i)
        dat += QByteArray::number(i < 500 ? 200 : 60) + "\r\n";
    const QString datFile = testenv::freshDir(QStringLiteral("dat")) + QStringLiteral("/trace.DAT");
    {
        QFile f(datFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dat);
    }
    const QString bad = testenv::freshDir(QStringLiteral("bad")) + QStringLiteral("/short.csv");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Twelve header fields followed by a single row of two values, which the dialog must
        // refuse.
        f.write("1,2,3,4,5,6,7,8,9,10,60,10\r\n1.0,2.0\r\n");
    }
    // Takes the place of the printer choice: it sends the output to a PDF file and returns true,
    // so printing goes ahead with nobody at the screen.
    SetPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });

    CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
    StepScript script;
    script.onTimeout([&] { d.done(0); });
    script.when([&] { return d.started(); }, [&] {
        control<QCheckBox>(d, "displayVariables")->click();
        d.singleSweep();
        const QStringList shown = d.readoutTexts();
        // A copy and not a reference, since the files opened later must be compared with the trace
        // as it was when saved.
        const ScopeTrace live = d.session().trace();

        // The answer has to be queued before the click, because the save asks for its file name
        // during that call.
        ui.queueSaveFile(saved);
        control(d, "saveButton")->click();
        // A failed ASSERT leaves this lambda only. The dialog then stays open until the time-out
        // ends it.
        ASSERT_EQ(ui.fileRequests().size(), 1u);
        EXPECT_EQ(ui.fileRequests()[0].filter, QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"));
        EXPECT_EQ(ui.fileRequests()[0].defaultExtension, QStringLiteral("csv"));
        const QByteArray text = readAll(saved + QStringLiteral(".csv"));
        EXPECT_EQ(text, ScopeTraceText(live));

        // Open it again over a cleared read-out row: traces, window and read-outs come back.
        control<QCheckBox>(d, "displayVariables")->click();
        // The read-outs were switched off just above, so finding them shown after the open proves
        // that the file brought them back.
        ui.queueOpenFile(saved + QStringLiteral(".csv"));
        control(d, "openButton")->click();
        EXPECT_EQ(ui.fileRequests()[1].filter,
                  QStringLiteral("CSV Files (*.csv)|*.csv|DAT Files (*.dat)|*.dat|All Files (*.*)|*.*||"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Processed Signal Viewer File: plant"));
        EXPECT_TRUE(d.readoutsShown());
        EXPECT_EQ(d.readoutTexts(), shown);
        // After opening, the axis limits are the window edges rounded to whole numbers.
        EXPECT_EQ(d.forwardPane()->pane().horizontalMin(), std::round(live.window.start));
        EXPECT_EQ(d.reversePane()->pane().horizontalMax(), std::round(live.window.end));
        EXPECT_EQ(d.forwardPane()->pane().traceCount(), 1);

        // A file that is refused leaves the panes as they were.
        ui.queueOpenFile(bad);
        control(d, "openButton")->click();
        // This is the first message of the test, so the save and the open before it were silent.
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Unable to display the waveform file ") + bad));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Processed Signal Viewer File: plant"));
        EXPECT_EQ(d.forwardPane()->pane().horizontalMin(), std::round(live.window.start));

        // The single-column file, named in capitals.
        ui.queueOpenFile(datFile);
        control(d, "openButton")->click();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Processed Signal Viewer File: trace"));
        EXPECT_EQ(d.forwardPane()->pane().horizontalMin(), 0.0);
        // The file gives no window of its own, so the 1000 samples are shown from 0 to 50.
        EXPECT_EQ(d.forwardPane()->pane().horizontalMax(), 50.0);
        EXPECT_EQ(d.readoutTexts(), shown) << "a .dat file has no read-outs";

        // Saving where no file can be made.
        ui.queueSaveFile(testenv::freshDir() + QStringLiteral("/no/such/t.csv"));
        control(d, "saveButton")->click();
        EXPECT_TRUE(ui.messages().last().startsWith(QStringLiteral("Unable to open file for writing: ")));

        control(d, "printButton")->click();
        d.restoreConfig();
        d.done(0);
    });
    d.exec();
    // The chooser set above refers to the local pdf path, so it must be replaced before the test
    // returns. The new one declines.
    SetPrinterChooser([](QPrinter&) { return false; });
    EXPECT_TRUE(script.done());
    QProcess info;
    // Needs the pdfinfo tool on the machine. If it cannot be started, the wait below returns false
    // and the test stops there.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Title:\\s+ScopeMode")))) << out.toStdString();
    // The word boundary keeps a count such as 12 from passing as 1.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << out.toStdString();
}

TEST_F(ScopeDialog, FileModeOnlyOpensPrintsAndCloses)
{
    const QString pdf = testenv::freshDir(QStringLiteral("print")) + QStringLiteral("/file.pdf");
    SetPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    CScopeDlg::run(nullptr, CScopeDlg::Mode::File, nullptr);
    EXPECT_EQ(ui.messages(), QStringList{"A flowmeter type must be chosen first"});
    ui.clear();
    // Disconnected before the dialog is built, to show that viewing files needs no connection.
    meter.Disconnect();
    QByteArray dat;
    for (int i = 0; i < 1000; ++i)
        dat += "128\n";
    const QString datFile = testenv::freshDir(QStringLiteral("dat")) + QStringLiteral("/flat.dat");
    {
        QFile f(datFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dat);
    }
    CScopeDlg d(meter, CScopeDlg::Mode::File, nullptr, temp);
    EXPECT_TRUE(d.fileMode());
    runStarted(d, [&] {
        EXPECT_EQ(statesOf(d), kFileMode);
        EXPECT_FALSE(d.session().entered());
        ui.queueOpenFile(datFile);
        EXPECT_TRUE(d.openTrace());
        EXPECT_EQ(d.forwardPane()->pane().traceCount(), 1);
        // Having a trace on show does not switch on "Save" or the sweep controls in file mode.
        EXPECT_EQ(statesOf(d), kFileMode);
        EXPECT_TRUE(d.print());
        control(d, "closeButton")->click();
    });
    // Drops the chooser that refers to the local pdf path before that path goes away.
    SetPrinterChooser([](QPrinter&) { return false; });
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(peer.commands.empty()) << "file mode never talks to the meter";
    // Scope mode was not entered, so no parameters had to be kept.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

// Scope mode that could not be entered changed nothing: "Close" is free.
TEST_F(ScopeDialog, WithoutEntryOnlyCloseWorks)
{
    // Set before the dialog starts, so that reading the current parameters fails and scope mode is
    // not entered.
    peer.faultItems(Fault::Drop);
    CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
    // exec() returns Accepted, so this ending came from "Close" and not from the time-out, which
    // would give 0.
    EXPECT_EQ(runStarted(d, [&] {
        EXPECT_EQ(statesOf(d), kNotEntered);
        EXPECT_EQ(ui.messages().last(),
                  QStringLiteral("Communication Problem\n\nUnable to retrieve current flowmeter parameters"));
        control(d, "closeButton")->click();
    }), int(QDialog::Accepted));
}

TEST_F(ScopeDialog, AFailedRestoreKeepsCloseDisabledUntilItIsDone)
{
    CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
    runStarted(d, [&] {
        d.singleSweep();
        ui.clear();
        // The fault comes after entry and a sweep, so it is the restore that fails, with the meter
        // already changed.
        peer.faultItems(Fault::Drop);
        control(d, "restoreButton")->click();
        EXPECT_EQ(ui.messages().last(), CScopeSession::restoreFailedText());
        EXPECT_EQ(statesOf(d), kIdle) << "still in scope mode; Close stays disabled";
        // The saved set must outlive a failed restore, since the second attempt depends on it.
        EXPECT_TRUE(QFileInfo::exists(temp));
        peer.clearFaults();
        // The same button tries again, and success moves the dialog on to the state where "Close"
        // is enabled.
        control(d, "restoreButton")->click();
        EXPECT_EQ(statesOf(d), kRestored);
        EXPECT_TRUE(meterAsOriginally());
        control(d, "closeButton")->click();
    });
}

// The title bar's close (or Escape) while scope mode is entered: the restore
// is offered; declined twice, the dialog stays; declined and confirmed, it
// goes and the file stays for later.
TEST_F(ScopeDialog, ClosingTheWindowOffersTheRestore)
{
    const QString restoreQuestion =
        QStringLiteral("Scope mode has changed the flowmeter parameters.\n\nRestore them to the flowmeter now?");
    {
        CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
        EXPECT_EQ(runStarted(d, [&] {
            d.singleSweep();
            // Two answers for one attempt to close: the first declines the restore, the second
            // declines leaving without it.
            ui.answerNo();
            ui.answerNo();
            d.reject();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(ui.questions().first(), restoreQuestion);
            ui.answerYes();
            // The second attempt takes one answer. Yes restores the parameters and the dialog then
            // closes as accepted.
            d.reject();
        }), int(QDialog::Accepted));
        EXPECT_TRUE(meterAsOriginally());
        // Two questions from the first attempt and one from the second.
        EXPECT_EQ(ui.questions().size(), 3);
    }
    // Empties the recorded questions, so the count in the next part starts from zero.
    ui.clear();
    {
        CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
        runStarted(d, [&] {
            d.singleSweep();
            ui.answerNo();
            // Yes to the second question confirms leaving without a restore, where the first part
            // of the test answered No.
            ui.answerYes();
            d.reject();
        });
        ASSERT_EQ(ui.questions().size(), 2);
        // The confirmation names the file with the saved parameters, so the operator knows where
        // they are kept.
        EXPECT_TRUE(ui.questions()[1].contains(temp));
        EXPECT_FALSE(meterAsOriginally()) << "left as the operator chose";
        // The next dialog finds this file and offers to send it back, which the last part of the
        // test relies on.
        EXPECT_TRUE(QFileInfo::exists(temp));
    }
    // While acquiring, leaving first stops the acquisition.
    ui.clear();
    ui.answerYes();   // the earlier run's file goes back to the meter
    {
        CScopeDlg d(meter, CScopeDlg::Mode::Live, nullptr, temp);
        StepScript script;
        script.onTimeout([&] { d.done(0); });
        script.when([&] { return d.started(); }, [&] {
                  // Checked before the first sweep of this dialog: the Yes queued above sent the
                  // kept parameters back to the meter.
                  EXPECT_TRUE(meterAsOriginally());
                  d.continuous();
              })
            .when([&] { return d.acquiring(); },
                  [&] {
                      // Refused while a sweep may be running, but the request also stops the
                      // acquisition: the next step waits for that without pressing "Pause".
                      EXPECT_FALSE(d.offerLeave());
                      EXPECT_TRUE(ui.messages().last().startsWith(QStringLiteral("Scope mode is busy")));
                  })
            .when([&] { return !d.acquiring(); },
                  [&] {
                      // Queued only now because the refused attempt ended in the busy message.
                      // This second attempt asks about the restore and may then leave.
                      ui.answerYes();
                      EXPECT_TRUE(d.offerLeave());
                  });
        d.exec();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(meterAsOriginally());
    }
}

} // namespace
