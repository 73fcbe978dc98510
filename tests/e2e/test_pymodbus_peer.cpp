// Our register-protocol client against an independent server (pymodbus),
// over loopback TCP and over RTU on a socat pty pair: reads of both tables,
// a write read back, and an exception reply for an address outside the map.
#include "link/comm.h"
#include "meter/modbus_frame.h"
#include "meter/register_protocol.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include "common/pty_pair.h"
#include "common/scripted_host.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <memory>

namespace {

// The server's contents: holding register r holds r * 7, input register r
// holds r + 1000 (r = 1 .. 2000).
uint32_t holdingValue(int firstRegister) { return ((firstRegister + 1) * 7u) << 16 | (firstRegister * 7u); }
// The upper half is the higher-numbered register of the pair: inputValue(241) is 1242 << 16 |
// 1241, registers 242 and 241 in that order.
uint32_t inputValue(int firstRegister) { return (firstRegister + 1001u) << 16 | (firstRegister + 1000u); }

// Owns one server process for the length of a test. start() hands back the server's first output
// line, which tells the test where to connect.
class PymodbusServer {
public:
    // Asks the process to end, gives it 3 s, then kills it. The wait after kill() lets the process
    // be reaped before the QProcess member is destroyed.
    ~PymodbusServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }

    // Starts the server and waits for its first line; empty on failure.
    QString start(const QStringList& args)
    {
        // Beside this file in the source tree (the build may record relative paths).
        const QString script = qEnvironmentVariable("PELION_SOURCE_DIR") + QStringLiteral("/tests/e2e/pymodbus_server.py");
        // The server's error output goes to the test's own stderr, so a Python traceback shows in
        // the log and standard output carries the first line alone.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
        if (!m_process.waitForStarted(5000))
            return {};
        // The wait runs in slices of at most 20 ms, the last one cut to the deadline, so a
        // complete line or an early exit of the server is noticed well before the 15 s are up.
        const int64_t deadline = TickCount() + 15000;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && TickCount() < deadline)
            PumpWaitUntil(std::min(deadline, TickCount() + 20));
        // Asked again because the loop also ends on an exit or on the deadline; a line written
        // just before the server exited still counts.
        return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed() : QString();
    }

private:
    QProcess m_process;
};

bool pymodbusInstalled()
{
    // execute() returns a negative number when the interpreter cannot be started or crashes, so a
    // machine without python3 is skipped like one without the module.
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pymodbus")}) == 0;
}

// Needs an open link and a server nobody has written to: the first read covers registers 1 to 124,
// which include the ones written later. A failed ASSERT leaves this function only, and the calling
// test goes on to its host message check.
void exerciseServer(CComm& link)
{
    uint32_t values[62] = {};
    ASSERT_TRUE(ReadHoldingValues(link, 62, 1, values, 1)) << LastRegisterError(link).toStdString();
    // A value takes two registers, so value k begins at 2k + 1; the last one, k = 61, sits in 123
    // and 124.
    for (int k = 0; k < 62; ++k)
        ASSERT_EQ(values[k], holdingValue(2 * k + 1)) << "value " << k;

    uint32_t live[40] = {};
    ASSERT_TRUE(ReadInputValues(link, 40, 1, live, 241)) << LastRegisterError(link).toStdString();
    EXPECT_EQ(live[0], inputValue(241));
    // Value 39 begins 78 registers after 241.
    EXPECT_EQ(live[39], inputValue(319));

    uint32_t firmware = 0;
    // Registers 1999 and 2000 are the last full pair in the table.
    ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &firmware, 1999));
    EXPECT_EQ(firmware, holdingValue(1999));

    // The comparison below is exact; these three numbers have exact float representations, so a
    // swapped word or byte cannot pass as rounding.
    const float written[3] = {1.0f, -2.5f, 1234.5f};
    ASSERT_TRUE(WriteValues(link, 3, 101, 1, written)) << LastRegisterError(link).toStdString();
    float back[3] = {};
    ASSERT_TRUE(ReadHoldingValues(link, 3, 1, back, 101));
    EXPECT_EQ(back[0], written[0]);
    EXPECT_EQ(back[1], written[1]);
    EXPECT_EQ(back[2], written[2]);

    // Register 2001 is outside the server's table.
    link.m_retries = 1;
    // The value needs registers 2000 and 2001, and one missing half is enough for the exception.
    // The lowered retry count stays on the link, so this check belongs at the end.
    EXPECT_FALSE(ReadHoldingValues(link, 1, 1, &firmware, 2000));
    EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(modbus::ReplyStatus::Exception));
    EXPECT_EQ(link.m_lastExceptionCode, modbus::IllegalDataAddress);
}

TEST(PymodbusPeer, TcpClientReadsAndWritesTheServersRegisters)
{
    if (!pymodbusInstalled())
        GTEST_SKIP() << "python3-pymodbus is not installed";
    // Declared first and so destroyed last: the link goes before the server it talks to, and the
    // host outlives both.
    ScriptedHost host;
    PymodbusServer server;
    const QString banner = server.start({QStringLiteral("--tcp")});
    ASSERT_TRUE(banner.startsWith(QStringLiteral("listening on 127.0.0.1:"))) << banner.toStdString();
    CComm link;
    link.m_ipAddress = QStringLiteral("127.0.0.1");
    link.m_tcpPort = banner.section(u':', -1).toUInt();
    ASSERT_TRUE(link.OpenLink(LinkTcpIp));
    exerciseServer(link);
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(u'\n').toStdString();
}

TEST(PymodbusPeer, RtuClientReadsAndWritesTheServersRegistersOverAPty)
{
    if (!pymodbusInstalled())
        GTEST_SKIP() << "python3-pymodbus is not installed";
    ScriptedHost host;
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    PymodbusServer server;
    // The server opens one end of the pair and the client the other, both at 9600 baud.
    const QString banner = server.start({QStringLiteral("--serial"), pty.endB(), QStringLiteral("--baud"), QStringLiteral("9600")});
    ASSERT_EQ(banner, QStringLiteral("serial ") + pty.endB());
    CComm link;
    link.m_devicePath = pty.endA();
    link.m_baud = 9600;
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    exerciseServer(link);
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(u'\n').toStdString();
}

}  // namespace
