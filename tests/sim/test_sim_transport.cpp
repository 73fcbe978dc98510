// pelion-sim as a process: its banner, both transports (loopback TCP and a
// socat pty pair), every fault kind on the wire, pacing, the DSP notes on
// stderr and its exit codes.
#include "common/pty_pair.h"
#include "common/program_run.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "meter/modbus_frame.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Asks for two registers, so a good reply is 13 bytes over TCP (7 header, function, byte count, 4
// data) and 9 over RTU (address, function, byte count, 4 data, 2 CRC). The sizes below rest on
// this.
QByteArray firmwarePdu() { return modbus::ReadRequestPdu(3, 1998, 2); }

// Reads until `want` bytes arrived or the time is up.
QByteArray readFor(QIODevice& io, qsizetype want, int timeoutMs)
{
    // Bytes already buffered are taken first, because waitForReadyRead waits for new data and
    // would not report them.
    QByteArray got = io.readAll();
    const QDeadlineTimer deadline(timeoutMs);
    // The deadline covers the whole read, not each chunk. On timeout the bytes so far are
    // returned, so callers must check the size, and an empty result is how the tests recognise
    // silence.
    while (got.size() < want && !deadline.hasExpired()) {
        // The deadline can run out between the loop test and this call; the floor keeps the wait
        // at 1 ms or more.
        if (io.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            got += io.readAll();
    }
    return got;
}

bool connectTo(QTcpSocket& s, const SimProcess& sim)
{
    s.connectToHost(sim.host(), sim.port());
    return s.waitForConnected(3000);
}

bool crcOk(const QByteArray& b)
{
    return modbus::RtuCrcOk(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
}

}

TEST(SimTransport, TcpServesSeveralConnectionsAndReportsItsPort)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    EXPECT_EQ(sim.host(), "127.0.0.1");
    EXPECT_NE(sim.port(), 0);
    EXPECT_EQ(sim.firstLine(), QStringLiteral("listening on 127.0.0.1:%1").arg(sim.port()));

    QTcpSocket a, b;
    ASSERT_TRUE(connectTo(a, sim));
    ASSERT_TRUE(connectTo(b, sim));
    // Both sockets are open before either asks, and b writes first while a is read first, so the
    // ids 8 and 9 show that each reply returns on its own connection.
    b.write(modbus::TcpFrame(9, 1, firmwarePdu()));
    a.write(modbus::TcpFrame(8, 1, firmwarePdu()));
    const QByteArray ra = readFor(a, 13, 3000), rb = readFor(b, 13, 3000);
    ASSERT_EQ(ra.size(), 13);
    ASSERT_EQ(rb.size(), 13);
    EXPECT_EQ(ra.left(2), QByteArray::fromHex("0008"));
    EXPECT_EQ(rb.left(2), QByteArray::fromHex("0009"));
    EXPECT_EQ(ra.mid(2), rb.mid(2));

    // A frame that is not Modbus TCP closes that connection only.
    b.write(QByteArray::fromHex("000100070006010307ce0002"));
    // The frame's protocol id is 7 where Modbus TCP requires 0. The state is tested first because
    // waitForDisconnected returns false on a socket that is already closed.
    EXPECT_TRUE(b.state() == QAbstractSocket::UnconnectedState || b.waitForDisconnected(3000));
    a.write(modbus::TcpFrame(10, 1, firmwarePdu()));
    EXPECT_EQ(readFor(a, 13, 3000).size(), 13);
}

TEST(SimTransport, EveryFaultKindOverTcp)
{
    SimProcess sim;
    // Each rule names one request number, so the order of the requests below is part of the test;
    // adding or removing one shifts every later fault.
    ASSERT_TRUE(sim.startTcp("2930", {"--faults", "drop@2,delay=300@3,truncate@4,badcrc@5,wrongslave@6,exception@7,close@8"}))
        << sim.error().toStdString();
    QTcpSocket s;
    ASSERT_TRUE(connectTo(s, sim));
    uint16_t tid = 0;
    auto ask = [&](int waitMs, qsizetype want = 13) {
        // Clears late bytes of an earlier reply so they are not counted towards this one.
        s.readAll();
        // The id rises with each request and so equals the request number, which the expected ids
        // 0004, 0005 and 0007 depend on.
        s.write(modbus::TcpFrame(++tid, 1, firmwarePdu()));
        return readFor(s, want, waitMs);
    };
    const QByteArray good = ask(3000);   // request 1
    ASSERT_EQ(good.size(), 13);
    // The first two bytes are skipped because the transaction id differs in every reply.
    auto same = [&](const QByteArray& r) { return r.size() == 13 && r.mid(2) == good.mid(2); };

    EXPECT_TRUE(ask(400).isEmpty()) << "drop";                    // 2
    QElapsedTimer t;
    t.start();
    const QByteArray delayed = ask(3000);                          // 3
    EXPECT_GE(t.elapsed(), 290) << "delay";
    EXPECT_TRUE(same(delayed));
    const QByteArray cut = ask(400);                               // 4
    // Six of the 13 bytes arrive, carrying this request's own id. The call runs its full 400 ms
    // since the rest never comes.
    EXPECT_EQ(cut, good.left(6).replace(0, 2, QByteArray::fromHex("0004"))) << "truncate";
    const QByteArray badTid = ask(3000);                           // 5
    ASSERT_EQ(badTid.size(), 13);
    // Modbus TCP has no CRC to spoil, so the fault shows in the transaction id and leaves the
    // remaining bytes intact.
    EXPECT_NE(badTid.left(2), QByteArray::fromHex("0005")) << "badcrc changes the transaction id";
    EXPECT_EQ(badTid.mid(2), good.mid(2));
    const QByteArray other = ask(3000);                            // 6
    ASSERT_EQ(other.size(), 13);
    // Byte 6 is the unit id, the last byte of the TCP header.
    EXPECT_NE(other[6], good[6]) << "wrongslave";
    const QByteArray exc = ask(3000, 9);                              // 7
    // Transaction 7, protocol 0, length 3, unit 1, then function 3 with its high bit set (83) and
    // exception code 4: nine bytes in all.
    EXPECT_EQ(exc, QByteArray::fromHex("000700000003018304"));
    s.readAll();
    s.write(modbus::TcpFrame(++tid, 1, firmwarePdu()));             // 8
    EXPECT_TRUE(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000)) << "close";

    QTcpSocket again;
    ASSERT_TRUE(connectTo(again, sim));
    again.write(modbus::TcpFrame(9, 1, firmwarePdu()));            // 9
    EXPECT_EQ(readFor(again, 13, 3000).mid(2), good.mid(2));
}

TEST(SimTransport, SerialPtyServesRtuAndItsFaults)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    SimProcess sim;
    // The rules start at 2 because the first request, sent to another address, uses up number 1.
    ASSERT_TRUE(sim.startSerial("2930+", pty.endB(), {"--id", "5", "--faults", "badcrc@2,wrongslave@3,close@4,truncate@5"}))
        << sim.error().toStdString();
    EXPECT_EQ(sim.firstLine(), "serial " + pty.endB());

    QSerialPort port;
    port.setPortName(pty.endA());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    auto ask = [&](uint8_t slave, int waitMs) {
        port.readAll();
        port.write(modbus::RtuFrame(slave, firmwarePdu()));
        return readFor(port, 9, waitMs);
    };
    // Request 1 is for another address: silence (it still counts).
    EXPECT_TRUE(ask(1, 300).isEmpty());
    const QByteArray bad = ask(5, 3000);
    ASSERT_EQ(bad.size(), 9);
    EXPECT_FALSE(crcOk(bad)) << "badcrc";
    const QByteArray other = ask(5, 3000);
    ASSERT_EQ(other.size(), 9);
    // The CRC matches the altered address, so only the address gives this reply away.
    EXPECT_TRUE(crcOk(other));
    EXPECT_NE(uint8_t(other[0]), 5) << "wrongslave";
    // A serial line has no connection to end, so the fault appears as a missing reply and the port
    // stays usable.
    EXPECT_TRUE(ask(5, 300).isEmpty()) << "close leaves the line silent";
    EXPECT_EQ(ask(5, 300).size(), 4) << "truncate";
    const QByteArray good = ask(5, 3000);
    ASSERT_EQ(good.size(), 9);
    EXPECT_TRUE(crcOk(good));
    EXPECT_EQ(good.left(3), QByteArray::fromHex("050304"));

    // Half a request, then silence: dropped, and the next request is served.
    port.write(modbus::RtuFrame(5, firmwarePdu()).left(4));
    // Waits out the full 800 ms even if something arrives. The silence is what ends the half
    // request; without it the next request could be read as its remainder.
    QDeadlineTimer quiet(800);
    while (!quiet.hasExpired())
        port.waitForReadyRead(int(std::max<qint64>(1, quiet.remainingTime())));
    EXPECT_TRUE(port.readAll().isEmpty());
    EXPECT_EQ(ask(5, 3000), good);
}

TEST(SimTransport, PacedRepliesTakeTheirWireTime)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    SimProcess sim;
    ASSERT_TRUE(sim.startSerial("2930", pty.endB(), {"--pace", "--baud", "9600"})) << sim.error().toStdString();
    QSerialPort port;
    port.setPortName(pty.endA());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    // 124 registers: an 8-byte request and a 253-byte reply, 261 bytes at
    // 960 bytes per second.
    const QByteArray request = modbus::RtuFrame(1, modbus::ReadRequestPdu(3, 0, 124));
    QElapsedTimer t;
    // Started before the write, so the request's own wire time is included.
    t.start();
    port.write(request);
    const QByteArray reply = readFor(port, 253, 5000);
    const qint64 elapsed = t.elapsed();
    ASSERT_EQ(reply.size(), 253);
    EXPECT_TRUE(crcOk(reply));
    // 261 bytes at 10 bits each and 9600 baud take about 272 ms, so the reply may not be complete
    // before about 258 ms. There is no matching upper limit, as a busy machine may be slower.
    const double wireMs = 261 * 10000.0 / 9600;
    EXPECT_GE(double(elapsed), wireMs * 0.95) << "paced at 10 bits per byte";
}

TEST(SimTransport, DspStateIsShownOnStderr)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp("2930+", {"-v"})) << sim.error().toStdString();
    QTcpSocket s;
    ASSERT_TRUE(connectTo(s, sim));
    const QByteArray key = modbus::kDefaultPrivilegedKey;
    // The order matters: the notes checked below must appear as stop, transfer, run. The function
    // code also serves as the transaction id.
    for (uint8_t fn : {27, 26, 28}) {
        s.write(modbus::TcpFrame(fn, 1, modbus::PrivilegedRequestPdu(fn, key)));
        const QByteArray r = readFor(s, 12, 3000);
        ASSERT_EQ(r.size(), 12);
        EXPECT_EQ(r.mid(7), modbus::PrivilegedReplyPdu(fn, key));
    }
    // Stderr travels apart from the TCP replies, so the last note is awaited before the text is
    // copied and searched.
    EXPECT_TRUE(sim.waitForStderr("dsp: running"));
    const QString err = sim.stderrText();
    const qsizetype stop = err.indexOf("dsp: stopped"), transfer = err.indexOf("dsp: parameters transferred"),
                    run = err.indexOf("dsp: running");
    // indexOf gives -1 for missing text, so this check is needed for the two comparisons after it
    // to prove that all three notes exist.
    EXPECT_GE(stop, 0);
    EXPECT_GT(transfer, stop);
    EXPECT_GT(run, transfer);
    // The request log shows the commands but never the key.
    EXPECT_TRUE(err.contains("01 1b ** ** ** **")) << err.toStdString();
    EXPECT_FALSE(err.contains(QString::fromLatin1(key.toHex(' ')))) << err.toStdString();
}

TEST(SimTransport, ExitCodesAndMessagesForBadStarts)
{
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const QString missing = testenv::freshDir() + "/none.acd";
    // Code 2 is for a command line refused as written, code 1 for one that parses but cannot be
    // carried out, such as a missing state file or a device that will not open.
    const Case cases[] = {
        {{"--model", "2930"}, 2, "--tcp"},
        {{"--model", "9999", "--tcp", "127.0.0.1:0"}, 2, "unknown model"},
        {{"--model", "2930", "--tcp", "127.0.0.1:0", "--faults", "melt@1"}, 2, "unknown fault"},
        {{"--model", "2930", "--tcp", "127.0.0.1:0", "--state", missing}, 1, "state file"},
        {{"--model", "2930", "--tcp", "256.1.1.1:0"}, 1, "not an IP address"},
        {{"--model", "2930", "--serial", testenv::freshDir() + "/no-such-tty"}, 1, "cannot open serial device"},
        {{"--model", "2930+", "--tcp", "127.0.0.1:0", "--key", "TOOLONG"}, 1, "--key"},
        {{"--model", "3640", "--tcp", "127.0.0.1:0", "--save", testenv::freshDir() + "/s.acd"}, 1, "--save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun r = runProgram(QStringLiteral("pelion-sim"), c.args, {}, 10000);
        EXPECT_EQ(r.exitCode, c.code) << r.err.toStdString();
        // The banner belongs to a successful start, so a caller waiting for it on stdout must see
        // nothing here.
        EXPECT_TRUE(r.out.isEmpty()) << "no banner";
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
}
