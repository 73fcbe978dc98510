// Screenshots of the main window, the connection dialog and the processed
// signal viewer for the README, taken from a real X server
// (tools/screenshots.sh runs this under xvfb-run with PELION_SHOT_DIR set).
// Skipped in ordinary runs.
#include "shell_fixture.h"
#include "screen_capture.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "link/connect_dialog.h"
#include "link/link_types.h"
#include "live/scope_dialog.h"
#include "meter/c3640.h"
#include "meter/test_3640_peer.h"
#include "platform/tick_clock.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

TEST(Screenshots, MainWindowAndConnectionDialog)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Shell s;
    s.willChooseModel(2);
    s.trigger(cmd::ChangeModel);
    shots::capture(s.frame.get(), QStringLiteral("main_window.png"));

    // The Operate menu open over the window.
    QMenu* operate = nullptr;
    for (QAction* a : s.frame->menuBar()->actions())
        if (a->text() == QStringLiteral("&Operate"))
            operate = a->menu();
    ASSERT_NE(operate, nullptr);
    s.frame->menuBar()->setActiveAction(operate->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(operate));
    shots::capture(s.frame.get(), QStringLiteral("main_window_menu.png"));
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
    shots::capture(&dialog, QStringLiteral("connection_dialog.png"));
}

// The processed signal viewer after a sweep of path 2 with the read-outs on,
// over the simulated meter in this process (its waits in virtual time).
TEST(Screenshots, ProcessedSignalViewer)
{
    if (!shots::wanted())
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
        shots::capture(&viewer, QStringLiteral("scope_viewer.png"));
        viewer.restoreConfig();
        meter.Disconnect();
    }
    setTickSource(nullptr);
}
