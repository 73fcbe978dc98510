// Screenshots of the main window, the connection dialog and the processed
// signal viewer for the README, taken from a real X server
// (tools/screenshots.sh runs this under xvfb-run with PELION_SHOT_DIR set).
// Skipped in ordinary runs.
#include "shell_fixture.h"

#include "common/program_run.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "link/connect_dialog.h"
#include "link/link_types.h"
#include "live/scope_dialog.h"
#include "meter/c3640.h"
#include "meter/test_3640_peer.h"
#include "platform/tick_clock.h"

#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QString shotDir() { return qEnvironmentVariable("PELION_SHOT_DIR"); }

// The screen area of a window, captured by ImageMagick from the X server.
void capture(QWidget* window, const QString& name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    const QRect r = window->frameGeometry();
    const QString path = shotDir() + QLatin1Char('/') + name;
    const ProgramRun import = runExecutable(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
         QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()), path},
        {}, 20000);
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), r.size());
}
}

TEST(Screenshots, MainWindowAndConnectionDialog)
{
    if (shotDir().isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb"))
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Shell s;
    s.willChooseModel(2);
    s.trigger(cmd::ChangeModel);
    capture(s.frame.get(), QStringLiteral("main_window.png"));

    // The Operate menu open over the window.
    QMenu* operate = nullptr;
    for (QAction* a : s.frame->menuBar()->actions())
        if (a->text() == QStringLiteral("&Operate"))
            operate = a->menu();
    ASSERT_NE(operate, nullptr);
    s.frame->menuBar()->setActiveAction(operate->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(operate));
    capture(s.frame.get(), QStringLiteral("main_window_menu.png"));
    operate->close();

    // The dialog as a 2930's Connect opens it, switched to TCP/IP.
    ConnectionChoice given;
    given.modelCode = 2;
    given.meterId = 1;
    given.ipAddress = 0x7F000001;
    given.serverPort = 502;
    CConnect dialog(given, s.settings(), s.frame.get());
    dialog.show();
    gui::child<QRadioButton>(&dialog, "tcpip")->click();
    capture(&dialog, QStringLiteral("connection_dialog.png"));
}

// The processed signal viewer after a sweep of path 2 with the read-outs on,
// over the simulated meter in this process (its waits in virtual time).
TEST(Screenshots, ProcessedSignalViewer)
{
    if (shotDir().isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb"))
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ManualTickSource clock(5000);
    setTickSource(&clock);
    {
        ScriptedHost ui;
        InProcess3640 peer;
        CCommCenter center;
        C3640 meter(&center);
        ConnectionChoice c;
        c.protocol = LinkRs232;
        c.portNumber = 1;
        ui.queueConnection(c);
        ASSERT_TRUE(meter.Connect());
        CScopeDlg viewer(meter, CScopeDlg::Mode::Live, nullptr, testenv::freshDir() + QStringLiteral("/TempScopePar.acd"));
        viewer.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.started(); }, 5000));
        ASSERT_TRUE(viewer.session().entered());
        gui::child<QCheckBox>(&viewer, "displayVariables")->click();
        gui::child<QSpinBox>(&viewer, "pathBox")->setValue(2);
        viewer.singleSweep();
        capture(&viewer, QStringLiteral("scope_viewer.png"));
        viewer.restoreConfig();
        meter.Disconnect();
    }
    setTickSource(nullptr);
}
