// The main window's progress pane against pelion-sim over loopback TCP,
// offscreen: a slowed receive shows its steps in the status bar and stops
// at Cancel or Escape without an error box; a connect to a meter that never
// answers shows its attempts and stops at the first Cancel.
#include "gui/gui_helpers.h"
#include "gui/screen_capture.h"

#include "app/desktop_shell_window.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "link/traffic.h"
#include "meter/block_protocol.h"
#include "meter/meter.h"
#include "platform/progress_pane.h"
#include "platform/pump.h"
#include "platform/qt_host.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void typeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// The selection and connection dialogs answered for `sim`; the message box
// that follows (if any) gets OK.
void scriptConnect(gui::ModalScript& script, const SimProcess& sim, int modelIndex, QStringList* boxes)
{
    script.then([modelIndex](QDialog* d) {
        gui::child<QComboBox>(d, "modelList")->setCurrentIndex(modelIndex);
        gui::child<QPushButton>(d, "okButton")->click();
    });
    script.then([&sim](QDialog* d) {
        gui::child<QRadioButton>(d, "tcpip")->click();
        typeInto(gui::child<QLineEdit>(d, "ipAddress"), sim.host());
        typeInto(gui::child<QLineEdit>(d, "numberField"), QString::number(sim.port()));
        gui::child<QPushButton>(d, "connectButton")->click();
    });
    if (boxes) {
        script.then([boxes](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            *boxes << box->text();
            box->button(QMessageBox::Ok)->click();
        });
    }
}

ProgressPane* paneOf(CMainFrame& frame) { return frame.statusBar()->findChild<ProgressPane*>(); }

// What the pane showed while the work ran, and the operator's cancel once
// `ready` holds for it.
struct PaneWatch {
    QString text;
    int value = -1;
    int maximum = -1;
    bool cancelled = false;
    bool cancelEnabled = false;
};

void watchAndCancel(CMainFrame& frame, QTimer& timer, PaneWatch& seen, bool escape,
                    const std::function<bool(ProgressPane*)>& ready)
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&frame, &seen, escape, ready, &timer] {
        ProgressPane* pane = paneOf(frame);
        if (seen.cancelled || !pane || !pane->isVisible() || !ready(pane))
            return;
        seen.text = pane->label()->toolTip();
        seen.value = pane->bar()->value();
        seen.maximum = pane->bar()->maximum();
        seen.cancelEnabled = pane->cancelButton()->isEnabled();
        seen.cancelled = true;
        if (escape)
            QTest::keyClick(&frame, Qt::Key_Escape);
        else
            QTest::mouseClick(pane->cancelButton(), Qt::LeftButton);
        timer.stop();
    });
    timer.start();
}

}  // namespace

TEST(ProgressPane, ASlowedReceiveShowsItsStepsAndStopsAtCancelOrEscape)
{
    struct Case {
        const char* model;
        int modelIndex;
        int steps;           // of a whole receive
        bool escape;
        bool receiveAgain;   // the 3640's whole receive takes seconds; its resume is tested in process
    };
    const Case cases[] = {{"3640", 1, 9, false, false}, {"2930", 2, 9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SimProcess sim;
        ASSERT_TRUE(sim.startTcp(QString::fromLatin1(c.model), {QStringLiteral("--faults"), QStringLiteral("delay=60%100")}))
            << sim.error().toStdString();
        DesktopShell shell(testenv::freshDir(QStringLiteral("progress")));
        shell.show();
        CMainFrame& frame = shell.frame();
        QStringList boxes;
        {
            gui::ModalScript script;
            scriptConnect(script, sim, c.modelIndex, &boxes);
            frame.action(cmd::Connect)->trigger();
        }
        ASSERT_TRUE(shell.app().connected()) << boxes.join('|').toStdString();
        EXPECT_EQ(paneOf(frame) ? paneOf(frame)->isVisible() : false, false) << "hidden when the work ended";

        PaneWatch seen;
        QTimer timer;
        watchAndCancel(frame, timer, seen, c.escape, [](ProgressPane* p) { return p->bar()->value() >= 2; });
        {
            gui::ModalScript none;   // a message box here fails the test
            frame.refreshCommands();
            frame.action(cmd::Receive)->trigger();
        }
        ASSERT_TRUE(seen.cancelled) << "the pane never showed two steps";
        EXPECT_TRUE(seen.cancelEnabled);
        EXPECT_EQ(seen.maximum, c.steps);
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Receiving parameters \u2013 "))) << seen.text.toStdString();
        EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Cancelled."));
        EXPECT_FALSE(paneOf(frame)->isVisible());
        EXPECT_FALSE(shell.app().meter()->parametersValid()) << "nothing of the receive was kept";
        EXPECT_TRUE(shell.app().connected());

        // The meter answers the next receive as usual. An operator's next
        // click comes after the late answer to the abandoned request.
        if (!c.receiveAgain)
            continue;
        QTest::qWait(300);
        {
            gui::ModalScript script;
            script.then([](QDialog* d) {
                auto* box = qobject_cast<QMessageBox*>(d);
                ASSERT_NE(box, nullptr);
                EXPECT_TRUE(box->text().startsWith(QStringLiteral("Parameters have been received"))) << box->text().toStdString();
                box->button(QMessageBox::No)->click();
            });
            frame.action(cmd::Receive)->trigger();
        }
        EXPECT_TRUE(shell.app().meter()->parametersValid());
    }
}

TEST(ProgressPane, AConnectToASilentMeterShowsItsAttemptAndStopsAtCancel)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp(QStringLiteral("3640"), {QStringLiteral("--faults"), QStringLiteral("drop%100")}))
        << sim.error().toStdString();
    DesktopShell shell(testenv::freshDir(QStringLiteral("silent")));
    shell.show();
    CMainFrame& frame = shell.frame();

    std::vector<int> sent;
    const int observer = traffic::addObserver([&sent](const traffic::Record& r) {
        if (r.direction != traffic::Direction::Sent || r.bytes.size() != block::kFrameBytes)
            return;
        const auto request = block::decodeFrame(std::span(reinterpret_cast<const uint8_t*>(r.bytes.constData()), 16));
        sent.push_back(request ? request->command : 0);
    });
    PaneWatch seen;
    QTimer timer;
    watchAndCancel(frame, timer, seen, false,
                   [](ProgressPane* p) { return p->label()->toolTip().contains(QStringLiteral("attempt 1 of 10")); });
    {
        gui::ModalScript script;
        scriptConnect(script, sim, 1, nullptr);   // no "not verified" box follows
        frame.action(cmd::Connect)->trigger();
    }
    traffic::removeObserver(observer);
    ASSERT_TRUE(seen.cancelled);
    EXPECT_EQ(seen.text, QStringLiteral("Connecting to the meter \u2013 waiting for the meter: attempt 1 of 10"));
    EXPECT_EQ(seen.maximum, 10);
    EXPECT_FALSE(shell.app().connected());
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Cancelled."));
    // one attention, no second attempt, and the resume
    EXPECT_EQ(sent, (std::vector<int>{block::Attention, block::Resume}));
}

// On a real X server: the main window at 1024 x 700 during a receive, the
// pane captured, then Cancel clicked with xdotool. QT_SCALE_FACTOR=2 gives
// the second picture.
TEST(ProgressPane, ScreenshotDuringAReceive)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp(QStringLiteral("3640"), {QStringLiteral("--faults"), QStringLiteral("delay=200%100")}))
        << sim.error().toStdString();
    DesktopShell shell(testenv::freshDir(QStringLiteral("shot")));
    shell.show();
    CMainFrame& frame = shell.frame();
    frame.resize(1024, 700);
    QStringList boxes;
    {
        gui::ModalScript script;
        scriptConnect(script, sim, 1, &boxes);
        frame.action(cmd::Connect)->trigger();
    }
    ASSERT_TRUE(shell.app().connected()) << boxes.join('|').toStdString();
    const bool doubled = qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2");
    const QString name = doubled ? QStringLiteral("progress_cancel_scale2.png") : QStringLiteral("progress_cancel.png");
    bool shot = false;
    int clicked = -1;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ProgressPane* pane = paneOf(frame);
        if (shot || !pane || !pane->isVisible() || pane->bar()->value() < 3)
            return;
        shot = true;
        timer.stop();
        shots::capture(&frame, name);
        // a click on the real server, where the button is on the screen
        const qreal ratio = frame.devicePixelRatioF();
        const QPoint at = pane->cancelButton()->mapToGlobal(pane->cancelButton()->rect().center()) * ratio;
        clicked = runExecutable(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("1")})
                      .exitCode;
    });
    timer.start();
    {
        gui::ModalScript none;
        frame.refreshCommands();
        frame.action(cmd::Receive)->trigger();
    }
    ASSERT_TRUE(shot);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Cancelled."));
    EXPECT_FALSE(shell.app().meter()->parametersValid());
}

// Work inside a modal window (a download, a translation, a historical load)
// cannot be reached in the blocked main window: its pane comes with the
// modal window, and Escape there cancels the work instead of closing it.
TEST(ProgressPane, WorkInAModalWindowGetsItsPaneThere)
{
    QMainWindow main;
    main.show();
    QtHost qtHost(&main);
    Host* before = &host();
    setHost(&qtHost);
    QDialog dialog(&main);
    dialog.resize(300, 120);
    int stepsRun = 0;
    bool cancelled = false;
    bool paneSeenInDialog = false;
    QTimer::singleShot(0, &dialog, [&] {
        {
            ProgressScope scope(QStringLiteral("Translating"), 50);
            for (; stepsRun < 50 && !CancelRequested(); ++stepsRun) {
                scope.step(stepsRun, QStringLiteral("chunk"));
                PumpDelay(20);
            }
            cancelled = CancelWasRequested();
        }
        dialog.accept();
    });
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&] {
        ProgressPane* pane = qtHost.progressPane();
        if (!pane || !pane->isVisible() || !QApplication::activeWindow())
            return;
        paneSeenInDialog = pane->parentWidget() == &dialog && pane->isWindow();
        press.stop();
        // Escape as the operator presses it: in whichever of the two windows is active
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    });
    press.start();
    EXPECT_EQ(dialog.exec(), QDialog::Accepted) << "Escape cancelled the work, it did not close the window";
    setHost(before);
    EXPECT_TRUE(paneSeenInDialog);
    EXPECT_TRUE(cancelled);
    EXPECT_LT(stepsRun, 50);
    // Nothing of it is left in the main window's status bar.
    for (ProgressPane* pane : main.findChildren<ProgressPane*>())
        EXPECT_TRUE(pane->isHidden() || pane->parentWidget() == &dialog);
}
