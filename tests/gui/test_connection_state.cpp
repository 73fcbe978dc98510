// The main window's connection pane against pelion-sim over loopback TCP:
// it names the family, link and meter id while connected and says "not
// connected" otherwise; a failed Connect of any family says why.
#include "shell_fixture.h"

#include "app/connection_pane_window.h"
#include "common/sim_process.h"
#include "link/link_types.h"

#include <QStatusBar>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Calls refreshCommands() first so the pane shows the current state when it is read. The checks
// are EXPECT because a fatal ASSERT cannot be used in a function that returns a value; a missing
// pane therefore gives an empty string.
QString paneText(Shell& s)
{
    s.frame->refreshCommands();
    auto* pane = s.frame->statusBar()->findChild<CConnectionPane*>(QStringLiteral("connectionPane"));
    EXPECT_NE(pane, nullptr);
    EXPECT_TRUE(pane && pane->isVisible());
    return pane ? pane->text() : QString();
}

// The name serves twice: it starts the simulator and it is the prefix expected in the pane.
struct Model {
    int code;
    const char* name;
    const char* idSuffix;   // the 3640 on a point-to-point link has no meter id
};
// The suffixes carry their own comma, so they can follow the port number directly.
const Model kModels[] = {{1, "3640", ""}, {2, "2930", ", meter id 1"}, {3, "2930+", ", meter id 1"}};

} // namespace

TEST(ConnectionPane, FollowsConnectAndDisconnectOfEachFamily)
{
    // Each family gets its own simulator and shell, so no connection or chosen model carries over.
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        SimProcess sim;
        ASSERT_TRUE(sim.startTcp(QString::fromLatin1(m.name))) << sim.error().toStdString();
        Shell s;
        EXPECT_EQ(paneText(s), QStringLiteral("No meter: not connected"));

        s.willChooseModel(m.code);
        s.host.queueConnection(sim.tcpChoice());
        s.trigger(cmd::Connect);
        ASSERT_TRUE(s.app->connected()) << s.host.messages().join(" | ").toStdString();
        EXPECT_EQ(paneText(s), QStringLiteral("%1: TCP/IP 127.0.0.1:%2%3")
                                   .arg(QString::fromLatin1(m.name)).arg(sim.port()).arg(QString::fromLatin1(m.idSuffix)));

        s.trigger(cmd::Disconnect);
        // The family stays chosen after a disconnect, so the text does not go back to "No meter".
        EXPECT_EQ(paneText(s), QStringLiteral("%1: not connected").arg(QString::fromLatin1(m.name)));
    }
}

TEST(ConnectionPane, AFailedConnectSaysWhyAndStaysNotConnected)
{
    // Listening without a port number makes the system pick a free one; closing the probe leaves
    // nobody listening there, so the connect is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        Shell s;
        s.willChooseModel(m.code);
        ConnectionChoice c;
        c.protocol = LinkTcpIp;
        c.ipAddress = 0x7F000001;
        c.serverPort = port;
        c.meterId = 1;   // what the dialog gives for TCP/IP
        s.host.queueConnection(c);
        s.trigger(cmd::Connect);
        EXPECT_FALSE(s.app->connected());
        // Fatal, because the next check indexes the first message.
        ASSERT_EQ(s.host.messages().size(), 1) << s.host.messages().join(" | ").toStdString();
        EXPECT_TRUE(s.host.messages()[0].contains(QStringLiteral("127.0.0.1:%1 was refused").arg(port)))
            << s.host.messages()[0].toStdString();
        EXPECT_EQ(paneText(s), QStringLiteral("%1: not connected").arg(QString::fromLatin1(m.name)));
    }
}
