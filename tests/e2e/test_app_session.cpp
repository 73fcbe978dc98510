// A whole operator session in the desktop shell as pelion32 builds it: the
// Qt host with its real message boxes and file dialogs, the connection
// dialog, and pelion-sim as the 2930 meter over loopback TCP.
#include "gui/gui_helpers.h"

#include "app/desktop_shell_window.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "meter/meter.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Plays an operator at the desktop shell, from connecting to closing the window, and also starts
// the built program on its own. Dialog steps are queued before an action is triggered, because
// modal dialogs run inside trigger(), which returns only when they are closed. The message box
// step notes the text and clicks the chosen button; it keeps a reference to the caller's list, so
// that list must outlive the script. The collected texts then show which boxes appeared and in
// what order.
gui::ModalScript::Step messageBox(QStringList& texts, QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    return [&texts, answer](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr) << d->windowTitle().toStdString();
        texts << box->text();
        box->button(answer)->click();
    };
}

// Sends real key events, so validators and edit signals act as they do for a user, which setText()
// would bypass. Selecting and deleting first removes any preset text.
void typeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

}  // namespace

TEST(AppSession, ConnectReceiveSaveDisconnectAgainstTheSimulator)
{
    // Declared outside the inner block so that it outlives the shell and can be checked after the
    // shell is gone.
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp(QStringLiteral("2930"))) << sim.error().toStdString();
    const QString start = testenv::freshDir(QStringLiteral("session"));

    {
        // Assembled exactly as pelion32's main() does it.
        DesktopShell shell(start);
        shell.show();
        CPelion32App& app = shell.app();
        CMainFrame& frame = shell.frame();

        QStringList texts;
        const QString saved = start + QStringLiteral("/received.cfg");
        {
            // The steps follow the order in which the dialogs open: model, connection,
            // confirmation.
            gui::ModalScript script;
            script.then([](QDialog* d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Flowmeter Selection"));
                // Entry 2 of the list is the 2930, as the window title checked below confirms.
                gui::child<QComboBox>(d, "modelList")->setCurrentIndex(2);
                gui::child<QPushButton>(d, "okButton")->click();
            });
            script.then([&](QDialog* d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Connection Dialog"));
                // TCP is chosen before the fields are filled, so that the address and port are
                // entered for that kind of link.
                gui::child<QRadioButton>(d, "tcpip")->click();
                typeInto(gui::child<QLineEdit>(d, "ipAddress"), sim.host());
                typeInto(gui::child<QLineEdit>(d, "numberField"), QString::number(sim.port()));
                gui::child<QPushButton>(d, "connectButton")->click();
            });
            script.then(messageBox(texts));  // connection confirmed
            // All three dialogs have been handled by the time this returns, so the result can be
            // checked at once.
            frame.action(cmd::Connect)->trigger();
            ASSERT_TRUE(app.connected()) << texts.join('|').toStdString();
            EXPECT_EQ(frame.windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface"));
        }
        {
            gui::ModalScript script;
            // Yes is what brings up the file dialog for the next step.
            script.then(messageBox(texts, QMessageBox::Yes));  // received: save them?
            script.then([&](QDialog* d) {
                auto* files = qobject_cast<QFileDialog*>(d);
                // A failed ASSERT leaves only this step, not the test around it.
                ASSERT_NE(files, nullptr);
                files->selectFile(saved);
                // Called through the QDialog pointer, where accept() is public; QFileDialog's own
                // override is protected but still runs.
                d->accept();  // as the Save button does
            });
            script.then(messageBox(texts));  // saved
            // Brings the enabled states up to date after connecting. A disabled action ignores
            // trigger(), and the script would then wait for dialogs that never open.
            frame.refreshCommands();
            ASSERT_TRUE(frame.action(cmd::Receive)->isEnabled());
            frame.action(cmd::Receive)->trigger();
        }
        EXPECT_EQ(texts, (QStringList{"Connection to meter confirmed",
                                      "Parameters have been received\n\nWould you like to save them?",
                                      "Parameters successfully Saved"}));
        EXPECT_TRUE(QFileInfo(saved).size() > 0);
        EXPECT_EQ(app.currentFile(), saved);
        // The title takes the file's base name, without folder or extension.
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface - received"));

        frame.refreshCommands();
        frame.action(cmd::Disconnect)->trigger();
        EXPECT_FALSE(app.connected());
        // The meter object remains after a disconnect and can still be asked for its state.
        EXPECT_FALSE(app.meter()->IsConnected());
        frame.refreshCommands();
        EXPECT_TRUE(frame.action(cmd::Connect)->isEnabled());

        // No script is active here, so a question about saving would find nobody to answer it.
        frame.close();  // saved, so no question
        EXPECT_FALSE(frame.isVisible());
    }
    EXPECT_TRUE(sim.isRunning());
}

TEST(AppSession, TheProgramStartsOffscreenInItsStartFolder)
{
    const QString start = testenv::freshDir(QStringLiteral("program"));
    QProcess program;
    // The data folder is looked for under this directory, so a fresh one proves that this run
    // created it.
    program.setWorkingDirectory(start);
    program.setProgram(testenv::binDir() + QStringLiteral("/pelion32"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program run without a display; the rest of the environment is inherited.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    // Start-up makes the data folder; the program then waits for commands.
    for (int i = 0; i < 200 && !QFileInfo(start + QStringLiteral("/Data")).isDir(); ++i)
        QTest::qWait(25);
    // The loop above waits at most 200 times 25 ms, about five seconds, and this check decides
    // whether the folder appeared.
    EXPECT_TRUE(QFileInfo(start + QStringLiteral("/Data")).isDir());
    // False can mean a timeout or a process that had already ended, so the state is checked as
    // well.
    EXPECT_FALSE(program.waitForFinished(500));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    program.waitForFinished(5000);
}
