// Why a real transport did not open, as the link reports it for the
// operator's message: TCP refused or unanswered, a serial device missing or
// held by someone else, a modem call that failed or was not answered.
#include "link/comm.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include "common/pty_pair.h"
#include "common/scripted_host.h"
#include "full_listen_queue.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

TEST(OpenFailure, TcpRefusedAndUnanswered)
{
    ScriptedHost host;
    CComm link;
    link.m_ipAddress = QStringLiteral("127.0.0.1");
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        link.m_tcpPort = server.serverPort();
        ASSERT_TRUE(link.OpenLink(LinkTcpIp));
        EXPECT_EQ(link.openFailure().cause, LinkFailure::None);
        link.CloseLink();
    }
    EXPECT_FALSE(link.OpenLink(LinkTcpIp));
    EXPECT_EQ(link.openFailure().cause, LinkFailure::Refused);

    // A listener with a full queue drops the handshake: no answer by the bound.
    FullListenQueue full;
    ASSERT_NE(full.port(), 0);
    link.m_tcpPort = full.port();
    link.m_connectTimeoutMs = 300;
    EXPECT_FALSE(link.OpenLink(LinkTcpIp));
    EXPECT_EQ(link.openFailure().cause, LinkFailure::NoAnswer);
}

TEST(OpenFailure, SerialDeviceMissingOrHeld)
{
    ScriptedHost host;
    CComm link;
    link.m_devicePath = QStringLiteral("/dev/pelion-no-such-device");
    EXPECT_FALSE(link.OpenLink(LinkRs232));
    EXPECT_EQ(link.openFailure().cause, LinkFailure::NoDevice);
    EXPECT_EQ(link.openFailure().detail, link.m_devicePath);

    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    QSerialPort holder;
    holder.setPortName(pty.endA());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    link.m_devicePath = pty.endA();
    EXPECT_FALSE(link.OpenLink(LinkRs232));
    EXPECT_EQ(link.openFailure().cause, LinkFailure::DeviceBusy);
    holder.close();
    EXPECT_TRUE(link.OpenLink(LinkRs232));
    EXPECT_EQ(link.openFailure().cause, LinkFailure::None);
    link.CloseLink();
}

// The modem's result word goes into the message; a line that is none is no answer.
TEST(OpenFailure, ModemCallsThatFail)
{
    ScriptedHost host;
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    QSerialPort modem;
    modem.setPortName(pty.endB());
    ASSERT_TRUE(modem.open(QIODevice::ReadWrite));
    QByteArray answer;
    QObject::connect(&modem, &QSerialPort::readyRead, [&] {
        if (modem.readAll().endsWith('\r') && !answer.isEmpty())
            modem.write(answer);
    });
    CComm link;
    link.m_devicePath = pty.endA();
    link.m_phone = QStringLiteral("5551234");
    link.m_dialAttempts = 1;
    link.m_dialTimeoutMs = 400;

    struct Case {
        QByteArray answer;
        LinkFailure::Cause cause;
        QString detail;
    };
    const Case cases[] = {
        {"\r\nBUSY\r\n", LinkFailure::DialFailed, QStringLiteral("BUSY")},
        {"no carrier\r\n", LinkFailure::DialFailed, QStringLiteral("no carrier")},
        {"\r\nNO DIALTONE\r\n", LinkFailure::DialFailed, QStringLiteral("NO DIALTONE")},
        {"NO CARRIER, CALL 555\r\n", LinkFailure::DialNoAnswer, {}},   // not a result word
        {{}, LinkFailure::DialNoAnswer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.constData());
        answer = c.answer;
        EXPECT_FALSE(link.OpenLink(LinkModem));
        EXPECT_EQ(link.openFailure().cause, c.cause);
        EXPECT_EQ(link.openFailure().detail, c.detail);
        link.CloseLink();
    }
}
