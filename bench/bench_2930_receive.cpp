// A full 2930 ReceiveAll against pelion-sim: over loopback TCP, and over a
// socat pty pair with the simulator pacing its replies at 9600 baud. Reports
// the wall time, the pauses the receive must make, the time the meter side
// needs (TCP: the same requests sent raw; serial: the wire time of every
// frame at 10 bits per byte) and the process CPU time per wall time.
#include "link/comm_center.h"
#include "link/link_types.h"
#include "meter/c2930mb.h"
#include "platform/host.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// CPU time of this process alone, summed over its threads; the simulator and socat run as children
// and are not counted. Callers use only the difference of two readings.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Stands in for the user: the connection question gets the prepared answer, the other choices are
// declined, and messages go to stderr so that they stay out of the benchmark report.
class BenchHost : public Host {
public:
    ConnectionChoice answer;
    void message(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool askYesNo(const QString&) override { return false; }
    void setStatusText(const QString&) override {}
    bool chooseOpenFile(const FileChoice&, QString&) override { return false; }
    bool chooseSaveFile(const FileChoice&, QString&) override { return false; }
    bool chooseFolder(const QString&, QString&) override { return false; }
    bool chooseConnection(ConnectionChoice& choice) override
    {
        // The caller's model code must survive the assignment, because the prepared answer is
        // filled in without one.
        const int32_t model = choice.modelCode;
        choice = answer;
        choice.modelCode = model;
        return true;
    }
    void showHelp(const QString&) override {}
};

// A child process that prints one line before it serves.
bool startAndReadLine(QProcess& p, const QString& program, const QStringList& args, QString* line)
{
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    // The line is also the sign that the child is ready. A wake-up may bring only part of it, so
    // the loop tests for a complete line and not just for any output.
    const QDeadlineTimer deadline(10000);
    while (!p.canReadLine() && !deadline.hasExpired())
        p.waitForReadyRead(100);
    if (!p.canReadLine())
        return false;
    *line = QString::fromLocal8Bit(p.readLine()).trimmed();
    return true;
}

void stopProcess(QProcess& p)
{
    // Covers the socat process of a TCP run, which is never started.
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// The requests of a ReceiveAll: the firmware, then 475 values in blocks of 62.
struct Plan {
    std::vector<std::pair<int, int>> reads;   // first register, values
    Plan()
    {
        // One value, hence two registers, starting at 1999; it makes the plan nine reads long with
        // the eight blocks below.
        reads.push_back({1999, 1});
        // A value fills two registers, so 62 values advance the start by 124. The starts run 1,
        // 125, up to 869, where (950 - 869 + 1) / 2 leaves 41 values: 7 * 62 + 41 = 475.
        for (int first = 1; first <= 950; first += 124)
            reads.push_back({first, std::min(62, (950 - first + 1) / 2)});
    }
    // 100 ms after the firmware and after every block; over TCP each reply
    // wait also begins with 50 ms.
    double pausesMs(bool tcp) const { return double(reads.size()) * (100.0 + (tcp ? 50.0 : 0.0)); }
    // RTU: 8-byte requests and 4n + 5-byte replies, 10 bits a byte.
    double wireMs(int baud) const
    {
        // The firmware read takes 17 bytes, a full block 261 and the last block 177, together 2021
        // bytes. The factor 10000 is 10 bits times 1000 ms, so 9600 baud gives about 2105 ms.
        double bytes = 0;
        for (const auto& r : reads)
            bytes += 8 + 4 * r.second + 5;
        return bytes * 10000.0 / baud;
    }
};

// The same requests without pauses, one at a time, as a raw Modbus TCP client.
double tcpServiceMs(quint16 port, const Plan& plan)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000))
        return -1;
    // Sends each small request at once instead of letting TCP hold it back to gather more data.
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Started after the connection stands, so that only requests and replies are timed.
    QElapsedTimer t;
    t.start();
    uint16_t tid = 0;
    for (const auto& [first, values] : plan.reads) {
        const int regs = 2 * values;
        // Register numbers count from 1 but addresses on the wire from 0: register 1999 is sent as
        // 1998.
        const uint16_t a = uint16_t(first - 1);
        ++tid;
        // Transaction id, protocol 0, six bytes to follow, unit 1, function 3, then address and
        // register count, high byte first.
        const char req[12] = {char(tid >> 8), char(tid), 0, 0, 0, 6, 1, 3, char(a >> 8), char(a), char(regs >> 8), char(regs)};
        s.write(req, 12);
        // A reply is 9 bytes of header, function and byte count plus 4 per value, 257 for a full
        // block. It may arrive in pieces, so sizes are added up before the next request goes out.
        qsizetype got = 0;
        while (got < 4 * values + 9 && s.waitForReadyRead(3000))
            got += s.readAll().size();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_ReceiveAll2930(benchmark::State& state)
{
    const bool serial = state.range(0) == 1;
    const int baud = 9600;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString simProgram = dir + QStringLiteral("/pelion-sim");
    if (!QFileInfo::exists(simProgram)) {
        state.SkipWithError("pelion-sim is not built beside the benchmark");
        return;
    }

    QTemporaryDir tmp;
    QProcess socat, sim;
    QString line;
    BenchHost bench;
    bench.answer.meterId = 1;
    bench.answer.portNumber = 1;
    CCommCenter center;
    if (serial) {
        const QString a = tmp.path() + QStringLiteral("/ptyA"), b = tmp.path() + QStringLiteral("/ptyB");
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(a), QStringLiteral("pty,raw,echo=0,link=%1").arg(b)});
        // socat creates the two links some time after it starts, and the simulator needs its end
        // to exist when it opens it.
        const QDeadlineTimer made(5000);
        while (!(QFileInfo::exists(a) && QFileInfo::exists(b)) && !made.hasExpired())
            QThread::msleep(10);
        if (!startAndReadLine(sim, simProgram, {"--model", "2930", "--serial", b, "--pace", "--baud", QString::number(baud)}, &line)) {
            state.SkipWithError("pelion-sim did not start on the pty");
            return;
        }
        bench.answer.protocol = LinkRs232;
        center.m_devicePath = a;
    } else {
        // Port 0 lets the system pick a free port; the number is read back from the end of the
        // line the simulator prints.
        if (!startAndReadLine(sim, simProgram, {"--model", "2930", "--tcp", "127.0.0.1:0"}, &line)) {
            state.SkipWithError("pelion-sim did not start");
            return;
        }
        bench.answer.protocol = LinkTcpIp;
        bench.answer.ipAddress = 0x7F000001;
        bench.answer.serverPort = line.section(u':', -1).toInt();
    }

    const Plan plan;
    // Taken before the meter connects, so the raw client and the meter do not compete for the
    // simulator.
    const double meterMs = serial ? plan.wireMs(baud) : tcpServiceMs(quint16(bench.answer.serverPort), plan);
    // Installed only after the early returns above, and removed before `bench` goes out of scope,
    // so no pointer to a dead host remains.
    setHost(&bench);
    {
        // The inner scope destroys the meter while its host and the simulator still exist.
        C2930MB meter(&center);
        if (!meter.Connect()) {
            state.SkipWithError("no connection to the simulator");
        } else {
            double wall = 0, cpu = 0;
            int runs = 0;
            for (auto _ : state) {
                const double c0 = cpuSeconds();
                QElapsedTimer t;
                t.start();
                const bool ok = meter.ReceiveAll();
                const double seconds = double(t.nsecsElapsed()) / 1e9;
                cpu += cpuSeconds() - c0;
                wall += seconds;
                ++runs;
                state.SetIterationTime(seconds);
                // SkipWithError does not leave the loop by itself, so the break is needed.
                if (!ok) {
                    state.SkipWithError("ReceiveAll failed");
                    break;
                }
            }
            if (runs > 0) {
                const double wallMs = wall * 1000.0 / runs;
                state.counters["wall_ms"] = wallMs;
                state.counters["pauses_ms"] = plan.pausesMs(!serial);
                state.counters[serial ? "wire_ms" : "service_ms"] = meterMs;
                // Near 1 means that the receive adds little to its required waits. For serial the
                // budget is 900 ms of pauses plus about 2105 ms on the wire.
                state.counters["wall_per_budget"] = wallMs / (plan.pausesMs(!serial) + meterMs);
                state.counters["cpu_per_wall"] = cpu / wall;
            }
            meter.Disconnect();
        }
    }
    setHost(nullptr);
    stopProcess(sim);
    stopProcess(socat);
}
// Manual time makes the report use the durations passed to SetIterationTime. Three iterations
// suffice because a serial receive alone takes seconds.
BENCHMARK(BM_ReceiveAll2930)
    ->ArgName("pty9600")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}
