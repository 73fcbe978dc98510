// The real transports: a serial link and a modem call over a socat pty pair,
// a TCP link against a loopback server (with the reconnect after the peer
// closes), and the bounds of a connect and a call.
#include "link/comm.h"
#include "link/serial_backend.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include "common/pty_pair.h"
#include "common/scripted_host.h"
#include "full_listen_queue.h"

#include <gtest/gtest.h>

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <functional>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>

namespace {

// Opens CComm over a pseudo-terminal pair and over loopback TCP, moves bytes both ways and checks
// how opens and calls fail. The link and its far end share one thread, so the far end's readyRead
// handlers run only while events are pumped. A case therefore sends, pumps until the peer holds
// what it expects, lets the peer write, and reads with WaitForBytes. Both fixtures prepare the far
// end and the link's address first, leave OpenLink to the test, and close the link at the end.
// Result words and dial strings are also checked without a port.
bool waitFor(const std::function<bool()>& done, int64_t ms = 3000)
{
    const int64_t deadline = TickCount() + ms;
    while (!done() && TickCount() < deadline)
        PumpWaitUntil(std::min(deadline, TickCount() + 10));
    // Asked once more, so a condition that came true during the last wait still counts.
    return done();
}

// The far end of a pty pair, collecting what the link sends.
struct PtyPeer {
    QSerialPort port;
    QByteArray received;
    // Called after the new bytes are appended, so it sees everything received so far and not just
    // the last piece.
    std::function<void(PtyPeer&)> onData;

    bool open(const QString& path)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        // The handler holds a pointer to this object, which must stay in place while the port can
        // signal.
        QObject::connect(&port, &QSerialPort::readyRead, [this] {
            received.append(port.readAll());
            if (onData)
                onData(*this);
        });
        return true;
    }
};

class SerialTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test opens a device
        // that isn't there.
        ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
        ASSERT_TRUE(peer.open(pty.endB()));
        link.m_devicePath = pty.endA();
    }
    // Also runs after a failed assertion in the test, and closes the link while the pty and its
    // peer still exist.
    void TearDown() override { link.CloseLink(); }

    ScriptedHost host;
    PtyPair pty;
    PtyPeer peer;
    CComm link;
};

TEST_F(SerialTransport, BytesBothWaysAndThePortIsLocked)
{
    link.m_baud = 9600;
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    EXPECT_EQ(link.m_linkState, LinkOpenSerial);
    // The length is passed because the data holds zero bytes; as a C string it would end after two
    // bytes.
    link.SendBytes("\x01\x03\x00\x00", 4);
    ASSERT_TRUE(waitFor([&] { return peer.received.size() >= 4; }));
    EXPECT_EQ(peer.received, QByteArray("\x01\x03\x00\x00", 4));

    peer.port.write("reply");
    char out[5];
    EXPECT_EQ(link.WaitForBytes(out, 5, 2000, false), 5u);
    EXPECT_EQ(QByteArray(out, 5), "reply");

    // The first link still holds the device, so the second open must fail, and must succeed once
    // that link is closed.
    CComm second;
    second.m_devicePath = pty.endA();
    EXPECT_FALSE(second.OpenLink(LinkRs232));
    link.CloseLink();
    EXPECT_TRUE(second.OpenLink(LinkRs232));
}

TEST_F(SerialTransport, FlushDiscardsWhatThePortHoldsButNotWhatComesLater)
{
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    char out[8];
    // The round without a flush is the control: it shows that the four bytes really were waiting,
    // so zero bytes in the other round are the flush's doing.
    for (const bool flush : {false, true}) {
        link.ClearReceive();
        peer.port.write("junk");
        // Pushes the bytes out without running the event loop, so the link has no chance to read
        // them before the flush.
        ASSERT_TRUE(peer.port.waitForBytesWritten(1000));
        // The bytes reach the port while nothing is dispatched.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (flush)
            link.FlushInput();
        EXPECT_EQ(link.WaitForBytes(out, 4, 300, true), flush ? 0u : 4u);
    }
    // A flush discards once and leaves nothing switched off: bytes written afterwards arrive.
    peer.port.write("late");
    EXPECT_EQ(link.WaitForBytes(out, 4, 1000, false), 4u);
    EXPECT_EQ(QByteArray(out, 4), "late");
}

TEST_F(SerialTransport, PortNumberGoesThroughTheResolver)
{
    // SetUp filled in a path; it is cleared so that the port number has to be resolved.
    link.m_devicePath.clear();
    const QString path = pty.endA();
    // An empty path is the answer for an unknown port, which makes the open of port 6 fail.
    SetPortPathResolver([path](int32_t port) { return port == 7 ? path : QString(); });
    link.m_comPort = 6;
    EXPECT_FALSE(link.OpenLink(LinkRs232));
    link.m_comPort = 7;
    EXPECT_TRUE(link.OpenLink(LinkRs485));
    EXPECT_EQ(link.m_comPort, 7);
    // The resolver is set for the whole process and would otherwise reach later tests.
    SetPortPathResolver({});
}

TEST_F(SerialTransport, ModemCallsAndTheirOutcomes)
{
    struct Case { QByteArray answer; bool connected; };
    for (const Case& c : {Case{"\r\nCONNECT 9600\r\n", true}, Case{"\r\nBUSY\r\n", false},
                          Case{"NO CARRIER\r\n", false}, Case{"NO DIALTONE\r\n", false}}) {
        peer.received.clear();
        peer.onData = [&c](PtyPeer& p) {
            // The command may arrive in pieces, so the answer waits for the carriage return that
            // ends it.
            if (p.received.endsWith('\r'))
                p.port.write(c.answer);
        };
        link.m_phone = QStringLiteral("555 1234");
        // With a single attempt, a failed call leaves exactly one ATDT command in received.
        link.m_dialAttempts = 1;
        EXPECT_EQ(link.OpenLink(LinkModem), c.connected) << c.answer.constData();
        // The blank in the phone number is gone: "555 1234" is dialled as 5551234.
        EXPECT_EQ(peer.received, "ATDT5551234\r");
        // An answered call counts as LinkOpenNetwork, although its bytes run through a serial
        // device.
        EXPECT_EQ(link.m_linkState, c.connected ? LinkOpenNetwork : LinkClosed);
        if (c.connected) {
            // The call carries bytes like a line; the result line is not data.
            peer.onData = nullptr;
            peer.received.clear();
            link.SendBytes("ping", 4);
            ASSERT_TRUE(waitFor([&] { return peer.received == "ping"; }));
            peer.port.write("pong");
            char out[4];
            EXPECT_EQ(link.WaitForBytes(out, 4, 1000, false), 4u);
            EXPECT_EQ(QByteArray(out, 4), "pong");
        }
        link.CloseLink();
    }
}

TEST_F(SerialTransport, SilentModemEndsAtTheBoundAndNumbersCannotCarryCommands)
{
    // No onData is set, so the peer stays silent and only this bound can end the call.
    link.m_dialTimeoutMs = 300;
    link.m_phone = QStringLiteral("5551234");
    const int64_t start = TickCount();
    EXPECT_FALSE(link.OpenLink(LinkModem));
    EXPECT_TRUE(link.m_dialFailed);
    EXPECT_LT(TickCount() - start, 3000);

    peer.received.clear();
    link.m_phone = QStringLiteral("555;ATH0\rATZ");
    const int64_t refusedAt = TickCount();
    EXPECT_FALSE(link.OpenLink(LinkModem));
    // Finishing sooner than one redial pause shows that a number which can't be dialled isn't
    // tried again.
    EXPECT_LT(TickCount() - refusedAt, CComm::kRedialPauseMs);   // not dialled again either
    // Gives any byte that was sent time to reach the peer; without it an empty buffer would prove
    // little.
    PumpDelay(100);
    EXPECT_TRUE(peer.received.isEmpty()) << peer.received.constData();
}

TEST(ModemDialer, ResultLinesAndDialStrings)
{
    struct Line { const char* text; DialResult result; };
    // Case, outer blanks and text after CONNECT don't matter. The echoed command, OK and RING
    // decide nothing about the call.
    for (const Line& l : {Line{"CONNECT", DialResult::Connected}, Line{"connect 33600/ARQ", DialResult::Connected},
                          Line{"NO CARRIER", DialResult::Failed}, Line{" BUSY ", DialResult::Failed},
                          Line{"NO DIALTONE", DialResult::Failed}, Line{"NO ANSWER", DialResult::Failed},
                          Line{"ERROR", DialResult::Failed}, Line{"OK", DialResult::None},
                          Line{"ATDT123", DialResult::None}, Line{"RING", DialResult::None}})
        EXPECT_EQ(ClassifyModemLine(l.text), l.result) << l.text;

    struct Number { const char* phone; const char* dialled; };
    // Blanks are dropped, but another unsuitable character empties the whole string: "555-1234"
    // gives nothing rather than 5551234.
    for (const Number& n : {Number{"555-1234", ""}, Number{"(01) 234 567", ""}, Number{"01 234 567", "01234567"},
                            Number{"9P555t1", "9P555t1"},
                            Number{"9,5551234", "9,5551234"}, Number{"*70W555#", "*70W555#"},
                            Number{"555;H", ""}, Number{"555\r", ""}, Number{"+++", ""}, Number{"", ""}})
        EXPECT_EQ(DialString(QString::fromLatin1(n.phone)), QByteArray(n.dialled)) << n.phone;
}

class TcpTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, which is read back below for the link.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                peers.push_back(s);
                // All connections append to the same buffer, so a test that reconnects clears it
                // first.
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received.append(s->readAll()); });
            }
        });
        link.m_ipAddress = QStringLiteral("127.0.0.1");
        link.m_tcpPort = server.serverPort();
    }
    void TearDown() override { link.CloseLink(); }

    ScriptedHost host;
    QTcpServer server;
    std::vector<QTcpSocket*> peers;
    QByteArray received;
    CComm link;
};

TEST_F(TcpTransport, BytesBothWaysAndAReconnectAfterThePeerCloses)
{
    ASSERT_TRUE(link.OpenLink(LinkTcpIp));
    EXPECT_TRUE(link.m_isTcp);
    EXPECT_EQ(link.m_linkState, LinkOpenNetwork);
    // The connect can complete before the server's handler has run, and peers[0] exists only after
    // that.
    ASSERT_TRUE(waitFor([&] { return peers.size() == 1; }));
    link.SendBytes("abc", 3);
    ASSERT_TRUE(waitFor([&] { return received == "abc"; }));
    peers[0]->write("0123456789");
    char out[10];
    EXPECT_EQ(link.WaitForBytes(out, 10, 1000, false), 10u);

    peers[0]->close();
    // The link learns of the close through an event, so this must be seen before sending, or the
    // bytes could go to the old connection.
    ASSERT_TRUE(waitFor([&] { return link.peerClosed(); }));
    received.clear();
    // No OpenLink here: sending on a link whose peer has closed connects again by itself, giving
    // the second peer and no message to the operator.
    link.SendBytes("again", 5);
    ASSERT_TRUE(waitFor([&] { return received == "again"; }));
    EXPECT_EQ(peers.size(), 2u);
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST_F(TcpTransport, RefusedAndUnansweredConnectsFail)
{
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    link.m_tcpPort = port;
    EXPECT_FALSE(link.OpenLink(LinkTcpIp));
    EXPECT_FALSE(link.m_isTcp);
    EXPECT_EQ(link.m_linkState, LinkClosed);

    // A listener whose queue is full drops the handshake: the connect
    // neither succeeds nor fails and ends at its bound.
    FullListenQueue full;
    ASSERT_NE(full.port(), 0);
    link.m_tcpPort = full.port();
    link.m_connectTimeoutMs = 400;
    const int64_t start = TickCount();
    EXPECT_FALSE(link.OpenLink(LinkTcpIp));
    const int64_t took = TickCount() - start;
    // The lower bound tells a timeout from a refusal, which would come back at once; the upper one
    // leaves room for a slow machine.
    EXPECT_GE(took, 400);
    EXPECT_LT(took, 3000);
}

}  // namespace
