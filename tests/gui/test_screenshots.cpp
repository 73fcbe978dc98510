// Screenshots of the main window and the connection dialog for the README,
// taken from a real X server (tools/screenshots.sh runs this under
// xvfb-run with PELION_SHOT_DIR set). Skipped in ordinary runs.
#include "shell_fixture.h"
#include "screen_capture.h"

#include "link/connect_dialog.h"

#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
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
