// The link and the register framing: CRC and reply-check throughput, what
// the traffic hook costs per exchange, and what a reply wait costs the
// processor while it sleeps in the event loop.
#include "link/comm.h"
#include "link/traffic_capture.h"
#include "meter/modbus_frame.h"
#include "meter/register_protocol.h"
#include "platform/tick_clock.h"

#include <benchmark/benchmark.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <ctime>
#include <vector>

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_Crc16(benchmark::State& state)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCrc16(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(8)->Arg(253);

void BM_CheckLargestReadReply(benchmark::State& state)
{
    const QByteArray data(248, '\x5A');
    const QByteArray reply = modbus::RtuFrame(1, modbus::ReadReplyPdu(3, data));
    const modbus::Expectation expect{modbus::Framing::Rtu, 1, 3, 0, 248};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            modbus::CheckReadReply(expect, reinterpret_cast<const uint8_t*>(reply.constData()), reply.size()));
}
BENCHMARK(BM_CheckLargestReadReply);

// What the traffic hook adds to one 62-value read while the traffic window
// is open: the request and reply described, both records made and kept by
// a capture. Without an observer the protocols skip all of it.
void BM_TrafficRecordsOfLargestRead(benchmark::State& state)
{
    const QByteArray pdu = modbus::ReadRequestPdu(3, 0, 124);
    const QByteArray request = modbus::RtuFrame(1, pdu);
    const QByteArray reply = modbus::RtuFrame(1, modbus::ReadReplyPdu(3, QByteArray(248, '\x5A')));
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.constData());
    const modbus::Expectation expect{modbus::Framing::Rtu, 1, 3, 0, 248};
    TrafficCapture capture;
    for (auto _ : state) {
        traffic::Note sent;
        sent.meaning = modbus::DescribeRequest(1, pdu);
        traffic::publish(traffic::makeRecord(traffic::Direction::Sent, request.constData(), uint32_t(request.size()),
                                             sent, false));
        const modbus::ReplyCheck check = modbus::CheckReadReply(expect, bytes, reply.size());
        const traffic::Note received = modbus::DescribeReply(expect, bytes, reply.size(), check);
        traffic::publish(traffic::makeRecord(traffic::Direction::Received, bytes, uint32_t(reply.size()), received, false));
    }
    benchmark::DoNotOptimize(capture.records().size());
}
BENCHMARK(BM_TrafficRecordsOfLargestRead);

// A 62-value read over loopback TCP from a server that answers after
// `delay` ms: wall time per read and process CPU ÷ wall while waiting.
void BM_TcpReadWithSlowReply(benchmark::State& state)
{
    const int delay = static_cast<int>(state.range(0));
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    QObject::connect(&server, &QTcpServer::newConnection, [&server, delay] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [s, delay] {
            const QByteArray request = s->readAll();
            modbus::Request r;
            if (modbus::ParseTcpRequest(reinterpret_cast<const uint8_t*>(request.constData()), request.size(), r) !=
                modbus::ParseStatus::Ok)
                return;
            const QByteArray reply =
                modbus::TcpFrame(r.transactionId, r.unit, modbus::ReadReplyPdu(r.function, QByteArray(2 * r.registers, 1)));
            QTimer::singleShot(delay, s, [s, reply] { s->write(reply); });
        });
    });
    CComm link;
    link.m_ipAddress = QStringLiteral("127.0.0.1");
    link.m_tcpPort = server.serverPort();
    if (!link.OpenLink(LinkTcpIp)) {
        state.SkipWithError("cannot connect");
        return;
    }
    uint32_t values[62];
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const int64_t t0 = TickCount();
        if (!ReadHoldingValues(link, 62, 1, values, 1))
            state.SkipWithError("read failed");
        wall += static_cast<double>(TickCount() - t0) / 1000.0;
        cpu += processCpuSeconds() - c0;
    }
    state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
    // The 50 ms lead-in of every TCP wait is part of the protocol.
    state.counters["lead_in_ms"] = 50;
}
BENCHMARK(BM_TcpReadWithSlowReply)->Arg(5)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
