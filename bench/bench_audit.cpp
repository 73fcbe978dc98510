// The audit log: one append (a write and an fsync, what every meter write
// adds), and reading a log of many records as the window and `pelion audit` do.
#include "params/audit_log.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

AuditRecord transmit()
{
    // One parameter transmission with ten changes; both benchmarks use it, so the append and the
    // read handle the same kind of record.
    AuditRecord r = NewAuditRecord();
    r.family = QStringLiteral("2930+");
    r.link = QStringLiteral("TCP 10.0.0.7:502");
    r.meterId = 1;
    r.firmware = QStringLiteral("3.12");
    r.operation = QStringLiteral("Transmit parameters");
    // i % 5 + 1 runs through 1 to 5 twice, so each section number appears in two changes.
    for (int i = 0; i < 10; ++i)
        r.changes.append({QStringLiteral("Section %1.PipeArea").arg(i % 5 + 1), QStringLiteral("2.500000"),
                          QStringLiteral("3.000000")});
    r.result = QStringLiteral("ok");
    return r;
}

void BM_AuditAppend(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/audit.log");
    const AuditRecord r = transmit();
    // The path is the same in every iteration, so the log grows by one record each time and later
    // appends meet a longer file.
    for (auto _ : state) {
        if (!AppendAuditRecord(path, r))
            state.SkipWithError("append failed");
    }
}
BENCHMARK(BM_AuditAppend)->Unit(benchmark::kMicrosecond);

void BM_AuditRead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/audit.log");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the log");
        // Formatted once and written range(0) times: only the reading is measured, and the block
        // closes the file before the first read.
        const QByteArray line = AuditLine(transmit());
        for (int64_t i = 0; i < state.range(0); ++i)
            f.write(line);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAuditLog(path).records.size());
    // The totals cover all iterations: 3 reads of the 1000-record log count as 3000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_AuditRead)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
