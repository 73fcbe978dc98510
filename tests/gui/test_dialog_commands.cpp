// The shell's commands "System Parameters", "Set Flowmeter Clock" and "Set
// Volume" open the editing dialogs, in the desktop shell as pelion32 builds
// it, with pelion-sim as the meter.
#include "dialog_test_helpers.h"

#include "app/desktop_shell_window.h"

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace dlgtest;

// Drives the desktop shell through its menu actions, first without a meter and then connected to a
// simulator over TCP. Handlers queued in one modal script answer the dialogs in the order they
// open, so each must be queued before the action that needs it. The scripted host supplies the
// connection choice and collects messages.
TEST(DialogCommands, TheShellOpensTheEditingDialogs)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp(QStringLiteral("2930"))) << sim.error().toStdString();
    const QString start = testenv::freshDir(QStringLiteral("shell"));
    setStartFolder(start);
    DesktopShell shell(start);
    ScriptedHost host;   // in place of the shell's message boxes
    shell.show();
    CMainFrame& frame = shell.frame();

    // One trigger of System Parameters uses both of the next steps: with no meter yet, the model
    // selection comes first and the parameter dialog follows it.
    gui::ModalScript script;
    script.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Flowmeter Selection"));
        gui::child<QComboBox>(d, "modelList")->setCurrentIndex(2);
        gui::child<QPushButton>(d, "okButton")->click();
    });
    script.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("System Parameters"));
        EXPECT_FALSE(shown(d, "sendButton"));   // not connected yet
        click(d, "cancelButton");
    });
    frame.refreshCommands();
    frame.action(cmd::SystemParams)->trigger();
    ASSERT_NE(shell.app().meter(), nullptr);

    host.queueConnection(sim.tcpChoice());
    frame.refreshCommands();
    frame.action(cmd::Connect)->trigger();
    ASSERT_TRUE(shell.app().connected()) << host.messages().join('|').toStdString();

    script.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("System Parameters"));
        EXPECT_TRUE(shown(d, "sendButton"));
        click(d, "cancelButton");
    });
    script.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Set Flowmeter Clock"));
        EXPECT_TRUE(enabled(d, "setButton"));
        click(d, "closeButton");
    });
    script.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Set Volume"));
        EXPECT_TRUE(shown(d, "setSection5"));
        click(d, "cancelButton");
    });
    // The ids stand in the same order as the three steps queued above. Commands are refreshed
    // before each check so that the enabled state is current.
    for (int id : {cmd::SystemParams, cmd::SetClock, cmd::SetVolume}) {
        frame.refreshCommands();
        ASSERT_TRUE(frame.action(id)->isEnabled()) << id;
        frame.action(id)->trigger();
    }
    // Two dialogs before connecting and three after it make five; a dialog that failed to open
    // would leave the count short.
    EXPECT_EQ(script.seen().size(), 5u);
    EXPECT_FALSE(host.messages().contains(QStringLiteral("This function is not available in this build of Pelion32.")));
    shell.app().meter()->Disconnect();
}
