// Screenshots of the main window, the connection dialog and the processed
// signal viewer for the README, taken from a real X server
// (tools/screenshots.sh runs this under xvfb-run with PELION_SHOT_DIR set).
// Skipped in ordinary runs.
#include "shell_fixture.h"
#include "screen_capture.h"

#include "common/manual_clock.h"
#include "common/scripted_host.h"
#include "common/sim_peer.h"
#include "common/test_env.h"
#include "link/comm.h"
#include "link/comm_center.h"
#include "link/connect_dialog.h"
#include "link/link_types.h"
#include "link/traffic_window.h"
#include "live/scope_dialog.h"
#include "meter/block_protocol.h"
#include "meter/c3640.h"
#include "meter/register_protocol.h"
#include "meter/test_3640_peer.h"
#include "platform/tick_clock.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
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

// The traffic window over a 2930's reads (one reply with a damaged CRC) and
// a 3640's item whose echo came twice.
TEST(Screenshots, TrafficWindow)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Shell s;
    QAction* item = gui::child<QAction>(s.frame.get(), "actionTraffic");
    ASSERT_TRUE(item);
    item->trigger();
    CTrafficWindow* window = s.frame->trafficWindow();
    ASSERT_TRUE(window);
    {
        ManualClock clock;
        SimPeer sim;
        ASSERT_TRUE(sim.startSerial(QStringLiteral("2930"), {QStringLiteral("--faults"), QStringLiteral("badcrc@2")}))
            << sim.error().toStdString();
        CComm link;
        link.m_baud = 9600;
        ASSERT_TRUE(link.OpenLink(LinkRs232));
        uint32_t values[62];
        ASSERT_TRUE(ReadHoldingValues(link, 62, 1, values, 1));
        ASSERT_TRUE(ReadHoldingValues(link, 13, 1, values, 125));
        ASSERT_TRUE(ReadInputValues(link, 20, 1, values, 1));
        link.CloseLink();
    }
    {
        ManualClock clock;
        SimPeer sim;
        ASSERT_TRUE(sim.startTcp(QStringLiteral("3640"))) << sim.error().toStdString();
        CComm link;
        ASSERT_TRUE(link.OpenLink(LinkTcpIp));
        CBlockProtocol proto;
        sim.frameFaultAt(2, SimPeer::FrameFault::Repeat);
        uint8_t system[52];
        ASSERT_TRUE(proto.ReceiveItem(link, block::ReadSystem, system));
        link.CloseLink();
    }
    shots::capture(window, QStringLiteral("traffic_window.png"));
}

// The processed signal viewer after a sweep of path 2 with the read-outs on,
// over the simulated meter in this process (its waits in virtual time).
TEST(Screenshots, ProcessedSignalViewer)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    {
        ManualClock clock(5000);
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
}
