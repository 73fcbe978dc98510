// A Connect that fails says why in a message box, for every family: the
// port refused, nobody answered, a meter of the other family answered, or
// something answered that speaks neither protocol.
#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "common/scripted_host.h"
#include "common/sim_peer.h"
#include "link/comm_center.h"
#include "meter/meter.h"
#include "meter/meter_models.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Makes Connect fail in several ways for three meter models and checks the one message box each
// failure leaves. The table holds, per model, the wording expected and which simulator stands in
// for the other family. Each test queues a connection choice in the scripted host, creates a meter
// on a CCommCenter and passes both to failedConnect, which returns the text. The first line tells
// whether the link failed to open or opened without a verified meter, and the rest must name the
// cause. All but the refused-port test run on a manual clock with fake or simulated peers.
struct FamilyCase {
    int32_t model;
    const char* name;
    const char* other;          // the simulator model of the other family
    const char* failedOpen;     // first line when the link did not open
    const char* notVerified;    // first line when nothing verified it
};

const FamilyCase kFamilies[] = {
    {1, "3640", "2930", "Not able to connect to meter", "Connection to meter not verified"},
    {2, "2930", "3640", "Unable to connect", "Unable to verify connection"},
    {3, "2930+", "3640", "Unable to connect", "Unable to verify connection"},
};

ConnectionChoice tcpChoice(uint16_t port)
{
    ConnectionChoice c;
    c.protocol = LinkTcpIp;
    c.ipAddress = 0x7F000001;
    c.serverPort = port;
    c.meterId = 1;
    return c;
}

// The one message a failed Connect left, or a test failure.
QString failedConnect(ScriptedHost& ui, CMeter& meter, const ConnectionChoice& choice)
{
    // Messages from an earlier round are dropped first, so that the count of one below covers this
    // Connect alone.
    ui.clear();
    ui.queueConnection(choice);
    EXPECT_FALSE(meter.Connect());
    EXPECT_FALSE(meter.IsConnected());
    EXPECT_EQ(ui.messages().size(), 1) << ui.messages().join("|").toStdString();
    // With no message the text is empty, so the caller's comparisons fail in the ordinary way and
    // last() is not called on an empty list.
    return ui.messages().isEmpty() ? QString() : ui.messages().last();
}

// Text without a line break comes back whole.
QString firstLine(const QString& text) { return text.section('\n', 0, 0); }

} // namespace

// Real sockets: a loopback port nobody listens on refuses at once.
TEST(ConnectFailure, ARefusedPortIsNamedWithTheAddress)
{
    // Listening without naming a port lets the system choose a free one. Closing the socket before
    // the loop leaves a number at which nothing listens, so the refusal comes at once and no real
    // timeout has to run out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const uint16_t port = probe.serverPort();
    probe.close();

    for (const FamilyCase& f : kFamilies) {
        SCOPED_TRACE(f.name);
        ScriptedHost ui;
        CCommCenter center;
        auto meter = CreateMeter(f.model, &center);
        const QString text = failedConnect(ui, *meter, tcpChoice(port));
        EXPECT_EQ(firstLine(text), QString::fromLatin1(f.failedOpen));
        EXPECT_TRUE(text.contains(QStringLiteral("The connection to TCP/IP 127.0.0.1:%1 was refused").arg(port)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Check the IP address and the server port")) << text.toStdString();
        // A link left behind in the center would still count as a connection after the meter has
        // given up on it.
        EXPECT_EQ(center.Count(), 0) << "the failed link is not kept";
    }
}

class ConnectFailureScripted : public ::testing::Test {
protected:
    ManualClock clock;   // first: the timeouts run on virtual time
    ScriptedHost ui;
    CCommCenter center;
};

TEST_F(ConnectFailureScripted, ASilentPeerIsNoAnswer)
{
    for (const FamilyCase& f : kFamilies) {
        SCOPED_TRACE(f.name);
        // A new peer for each model, so that the count of sends below starts from zero.
        FakeLink peer;   // answers nothing
        auto meter = CreateMeter(f.model, &center);
        const QString text = failedConnect(ui, *meter, tcpChoice(502));
        EXPECT_EQ(firstLine(text), QString::fromLatin1(f.notVerified));
        EXPECT_TRUE(text.contains(QStringLiteral("The link TCP/IP 127.0.0.1:502 opened, but no %1 meter answered").arg(f.name)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("meter ID")) << "says what to check";
        // More than one write must have gone out before the meter is reported as silent.
        EXPECT_GT(peer.sent.size(), 1u);
    }
}

TEST_F(ConnectFailureScripted, AMeterOfTheOtherFamilyIsNamed)
{
    for (const FamilyCase& f : kFamilies) {
        // Both transports are tried, because the other family has to be recognised over TCP and
        // over a serial line alike.
        for (bool tcp : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(f.name, tcp ? "TCP" : "serial").toStdString());
            SimPeer sim;
            ASSERT_TRUE(tcp ? sim.startTcp(f.other) : sim.startSerial(f.other)) << sim.error().toStdString();
            auto meter = CreateMeter(f.model, &center);
            ConnectionChoice choice = tcpChoice(502);
            if (!tcp)
                choice.protocol = LinkRs232;
            const QString text = failedConnect(ui, *meter, choice);
            EXPECT_EQ(firstLine(text), QString::fromLatin1(f.notVerified));
            // The simulator runs as a 2930 when the 3640 connects, but the message names 2930 and
            // 2930+ together. The other two models both expect to read 3640.
            const QString other = f.model == 1 ? QStringLiteral("2930 or 2930+") : QStringLiteral("3640");
            EXPECT_TRUE(text.contains(QStringLiteral("answers as a %1 meter, not as a %2").arg(other, f.name)))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Change Flowmeter Model"));
        }
    }
}

// Bytes that are neither family's frames: a device of some other kind, or
// a line at the wrong speed.
TEST_F(ConnectFailureScripted, AnAnswerInNoKnownProtocolIsNotThisFamily)
{
    for (const FamilyCase& f : kFamilies) {
        SCOPED_TRACE(f.name);
        FakeLink peer;
        // Each write gets 20 equal bytes back after 5 ms. The peer is therefore not silent, and
        // the message must differ from the one for no answer.
        peer.setResponder([](FakeLink& p, const QByteArray&) { p.reply(QByteArray(20, char(0xA5)), 5); });
        auto meter = CreateMeter(f.model, &center);
        ConnectionChoice choice = tcpChoice(502);
        // Serial is chosen because the advice checked below, on speed and parity, concerns a
        // serial line.
        choice.protocol = LinkRs232;
        const QString text = failedConnect(ui, *meter, choice);
        EXPECT_EQ(firstLine(text), QString::fromLatin1(f.notVerified));
        EXPECT_TRUE(text.contains(QStringLiteral("answered, but not as a %1 meter does").arg(f.name))) << text.toStdString();
        EXPECT_TRUE(text.contains("speed and parity"));
    }
}

TEST_F(ConnectFailureScripted, ALinkThatDoesNotOpenSaysWhy)
{
    // failure pairs a reason with an optional detail, such as a device path or the modem's own
    // reply, which the expected text repeats. Where the detail is empty, as for NoPermission, the
    // text names the link itself, RS-232 COM1.
    struct Case {
        LinkFailure failure;
        int32_t protocol;
        bool modem;
        const char* expected;
    };
    const Case cases[] = {
        {{LinkFailure::NoAnswer, {}}, LinkTcpIp, false, "did not answer the connection request"},
        {{LinkFailure::NoDevice, QStringLiteral("/dev/ttyUSB3")}, LinkRs232, false, "The serial device /dev/ttyUSB3 does not exist"},
        {{LinkFailure::DeviceBusy, QStringLiteral("/dev/ttyS0")}, LinkRs232, false, "device /dev/ttyS0 is in use by another program"},
        {{LinkFailure::NoPermission, {}}, LinkRs232, false, "may not open the serial device RS-232 COM1"},
        {{LinkFailure::DialFailed, QStringLiteral("BUSY")}, LinkRs232, true, "the modem answered \"BUSY\""},
        {{LinkFailure::DialNoAnswer, {}}, LinkRs232, true, "was not answered in time"},
    };
    for (const FamilyCase& f : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(f.name, c.expected).toStdString());
            FakeLink peer;
            // The peer refuses to open and hands over the prepared reason, so no frames are
            // exchanged and the first line is the one for a link that did not open.
            peer.failOpen = true;
            peer.openFailure = c.failure;
            auto meter = CreateMeter(f.model, &center);
            ConnectionChoice choice = tcpChoice(502);
            choice.protocol = c.protocol;
            choice.modem = c.modem;
            // The phone number is set in every case, but its place in the message is checked only
            // when modem is on.
            choice.phone = QStringLiteral("5551234");
            const QString text = failedConnect(ui, *meter, choice);
            EXPECT_EQ(firstLine(text), QString::fromLatin1(f.failedOpen));
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.expected))) << text.toStdString();
            if (c.modem) {
                EXPECT_TRUE(text.contains("modem 5551234 on COM1")) << text.toStdString();
            }
        }
    }
}

TEST_F(ConnectFailureScripted, APortHeldByAnotherMeterIsNamed)
{
    for (const FamilyCase& f : kFamilies) {
        SCOPED_TRACE(f.name);
        SimPeer sim;
        ASSERT_TRUE(sim.startSerial(f.name)) << sim.error().toStdString();
        ConnectionChoice choice = tcpChoice(502);
        choice.protocol = LinkRs232;
        choice.portNumber = 1;
        // Both meters use the same center, which is how the second one can learn that the port is
        // taken. The first has to stay connected while the second tries.
        auto first = CreateMeter(f.model, &center);
        ui.queueConnection(choice);
        ASSERT_TRUE(first->Connect()) << ui.messages().join("|").toStdString();
        auto second = CreateMeter(f.model, &center);
        const QString text = failedConnect(ui, *second, choice);
        // The text is compared in lower case, so a difference in capitals between the models does
        // not matter here.
        EXPECT_EQ(firstLine(text).toLower(), QStringLiteral("a problem has occurred connecting to the comm center"));
        EXPECT_TRUE(text.contains("COM1 is in use by another connection of this program")) << text.toStdString();
        // The center is shared by all rounds of the loop, so COM1 has to be given up before the
        // next model connects to it.
        first->Disconnect();
    }
}
