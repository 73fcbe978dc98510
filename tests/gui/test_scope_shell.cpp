// The viewer in pelion32's shell: "Display Saved Waveforms" opens it in file
// mode, "Scope Mode" in live mode after its warning, and closing the main
// window while scope mode is entered first offers the restore. Real message
// boxes, offscreen; the 3640 is simulated in this process (virtual time).
// Also the controller's guard itself: disconnecting, changing the model and
// closing wait for every guard's consent.
#include "gui_helpers.h"
#include "shell_fixture.h"

#include "app/desktop_shell_window.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "link/link_types.h"
#include "live/scope_dialog.h"
#include "meter/c3640.h"
#include "meter/test_3640_peer.h"
#include "params/param_compare.h"
#include "platform/tick_clock.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct VirtualTime {
    VirtualTime() { setTickSource(&clock); }
    ~VirtualTime() { setTickSource(nullptr); }
    ManualTickSource clock{5000};
};

ConnectionChoice serialChoice()
{
    ConnectionChoice c;
    c.protocol = LinkRs232;
    c.portNumber = 1;
    return c;
}

void chooseModel(gui::ModalScript& modals, int code)
{
    modals.then([code](QDialog* d) {
        gui::child<QComboBox>(d, "modelList")->setCurrentIndex(code);
        gui::child<QPushButton>(d, "okButton")->click();
    });
}

// Runs `action` on the viewer once it has started, from a timer of its own.
void whenStarted(CScopeDlg* scope, std::function<void(CScopeDlg*)> action)
{
    auto* timer = new QTimer(scope);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, scope, [timer, scope, action] {
        if (!scope->started())
            return;
        timer->stop();
        action(scope);
    });
    timer->start();
}

TEST(ScopeShell, BothCommandsOpenTheViewerAndClosingTheProgramOffersTheRestore)
{
    VirtualTime time;
    InProcess3640 peer;
    SectionParams sec = peer.device.params().record<SectionParams>(0);
    sec.PathEnable = 0x1F;
    peer.device.params().put(0, sec);
    const ParameterSet original = peer.device.params();

    const QString start = testenv::freshDir(QStringLiteral("start"));
    DesktopShell shell(start);
    shell.show();
    EXPECT_TRUE(shell.app().hasCommandDialog(cmd::ScopeMode));
    EXPECT_TRUE(shell.app().hasCommandDialog(cmd::DisplaySavedWaveforms));
    {
        gui::ModalScript modals;
        chooseModel(modals, 1);
        shell.app().run(cmd::ChangeModel);
        ASSERT_NE(shell.app().meter(), nullptr);

        // Not connected: the saved-waveform viewer.
        bool fileMode = false;
        modals.then([&](QDialog* d) {
            auto* scope = qobject_cast<CScopeDlg*>(d);
            ASSERT_NE(scope, nullptr);
            fileMode = scope->fileMode();
            whenStarted(scope, [](CScopeDlg* s) { gui::child<QPushButton>(s, "closeButton")->click(); });
        });
        EXPECT_TRUE(shell.app().run(cmd::DisplaySavedWaveforms));
        EXPECT_TRUE(fileMode);
    }

    {
        ScriptedHost connecting;   // answers the connection dialog, then hands back to the shell's host
        connecting.queueConnection(serialChoice());
        shell.app().run(cmd::Connect);
    }
    ASSERT_TRUE(shell.app().connected());

    // Scope mode: the warning, the viewer, a sweep; then the program is
    // closed. Each dialog is answered once it is up; the viewer coming back
    // to the front under the offer is none of them.
    QString warning, offer;
    bool closedAtOnce = true;
    gui::onNextModal([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        warning = box->text();
        box->button(QMessageBox::Yes)->click();
        gui::onNextModal([&](QDialog* d) {
            auto* scope = qobject_cast<CScopeDlg*>(d);
            ASSERT_NE(scope, nullptr);
            EXPECT_FALSE(scope->fileMode());
            whenStarted(scope, [&](CScopeDlg* s) {
                ASSERT_TRUE(s->session().entered());
                s->singleSweep();
                EXPECT_FALSE(compareParameters(original, peer.device.params()).isEmpty());
                gui::onNextModal(
                    [&](QDialog* d) {   // the guard's offer
                        auto* box = qobject_cast<QMessageBox*>(d);
                        ASSERT_NE(box, nullptr);
                        offer = box->text();
                        box->button(QMessageBox::Yes)->click();
                    },
                    s);
                closedAtOnce = shell.frame().close();
            });
        });
    });
    shell.app().run(cmd::ScopeMode);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("The flowmeter parameters will be changed when scope mode is\nentered.")));
    EXPECT_EQ(offer, QStringLiteral("Scope mode has changed the flowmeter parameters.\n\nRestore them to the flowmeter now?"));
    EXPECT_FALSE(closedAtOnce) << "the close waits for the viewer's command to end";
    EXPECT_FALSE(shell.frame().isVisible()) << "and then goes through";
    EXPECT_TRUE(shell.app().closing());
    EXPECT_EQ(compareParameters(original, peer.device.params()).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(start + QStringLiteral("/TempScopePar.acd")));
}

TEST(ScopeShell, TheControllerAsksItsGuardsBeforeDisconnectingOrClosing)
{
    VirtualTime time;
    InProcess3640 peer;
    Shell s;
    s.willChooseModel(1);
    s.host.queueConnection(serialChoice());
    s.trigger(cmd::Connect);
    ASSERT_TRUE(s.app->connected());

    bool allow = false;
    int asked = 0;
    const int id = s.app->addLeaveGuard([&] {
        ++asked;
        return allow;
    });
    s.trigger(cmd::Disconnect);
    EXPECT_TRUE(s.app->connected());
    EXPECT_TRUE(s.app->meter()->IsConnected());
    s.host.answerYes();   // "Are you sure??"
    CMeter* before = s.app->meter();
    s.trigger(cmd::ChangeModel);
    EXPECT_EQ(s.app->meter(), before);
    EXPECT_FALSE(s.close());
    EXPECT_FALSE(s.app->closing());
    EXPECT_EQ(asked, 3);

    allow = true;
    s.trigger(cmd::Disconnect);
    EXPECT_FALSE(s.app->connected());
    EXPECT_EQ(asked, 4);
    s.app->removeLeaveGuard(id);
    EXPECT_TRUE(s.close());
    EXPECT_EQ(asked, 4);
}

} // namespace
