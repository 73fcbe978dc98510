// Storing one full main-file block of a 3640 log (16,380 words: 546 records
// of 30 values: status, two sections, the totals, four paths) into a data
// set, against one plain buffered write of the same number of bytes.
//
//   store_us   the block transposed, formatted and appended to the data set's
//              existing files, one write per file
//   plain_us   fopen, fwrite of the same bytes, fclose
//   ratio      store_us / plain_us
//   files_us   the same bytes as plain appends, one per file of the store:
//              what the page cache alone asks for that many files
#include "datalog/log_block.h"
#include "datalog/logger_settings.h"

#include <benchmark/benchmark.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using namespace logvar;
using Clock = std::chrono::steady_clock;

uint32_t timeWord(const QDateTime& t)
{
    return uint32_t(t.time().second() / 10) << 1 | uint32_t(t.time().minute()) << 5 | uint32_t(t.time().hour()) << 11 |
           uint32_t(t.date().day()) << 16 | uint32_t(t.date().month()) << 21 | uint32_t(t.date().year() % 100) << 25;
}

void BM_StoreMainBlock(benchmark::State& state)
{
    LogFileSettings s;
    s.logStatus = true;
    s.minutes = 1;
    s.variables = 0x3F | 1 << PathVelocity | 1 << PathSoundVelocity | 1 << GainDb | 1 << SignalToNoise;
    s.channels = 0x3 | 0xF << kPathShift3640;
    DatalogParams d{};
    d.TempMain = 1;
    StoreFileSettings(d, LogFile::Main, s);
    LogDirectory dir;
    dir.words[0] = kMainMemoryValues;
    const LogPlan plan = PlanOf(d, dir);
    if (!CheckLogPlan(plan).isEmpty() || plan.blockLength != kMainBlockWords) {
        state.SkipWithError("unexpected plan");
        return;
    }
    const int n = plan.n;
    const int records = plan.recordsPerBlock();
    std::vector<uint8_t> block(size_t(plan.blockLength) * 4);
    const QDateTime start(QDate(2024, 3, 15), QTime(0, 0));
    for (int j = 0; j < records; ++j)
        for (int k = 0; k < n; ++k) {
            const uint32_t w = k == 0   ? timeWord(start.addSecs(60 * j))
                               : k < 4 ? uint32_t(j * 7 + k)
                                       : std::bit_cast<uint32_t>(float(1000.0 * std::sin(j * 0.01 + k)));
            qToLittleEndian(w, block.data() + 4 * (size_t(j) * size_t(n) + size_t(k)));
        }

    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/set");
    const QString plainPath = tmp.path() + QStringLiteral("/plain.csv");
    CLogBlockWriter writer(plan, false);
    writer.allocate();
    CSeriesFailures failures;
    std::string same;
    double storeSeconds = 0, plainSeconds = 0, filesSeconds = 0;
    int64_t bytes = 0;
    // As in a retrieval past its first block: the files exist and grow.
    QDir().mkpath(folder);
    writer.store(block, folder, QStringLiteral("03152024"), 0, failures);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const CLogBlockWriter::Stored stored = writer.store(block, folder, QStringLiteral("03152024"), 0, failures);
        const auto t1 = Clock::now();

        state.PauseTiming();
        if (same.size() != size_t(stored.bytes))
            same.assign(size_t(stored.bytes), 'x');
        bytes = stored.bytes;
        state.ResumeTiming();

        const auto t2 = Clock::now();
        FILE* f = std::fopen(QFile::encodeName(plainPath).constData(), "ab");
        std::fwrite(same.data(), 1, same.size(), f);
        std::fclose(f);
        const auto t3 = Clock::now();
        // The same bytes as plain appends to as many files as the store writes.
        const size_t files = writer.files().size(), part = same.size() / std::max<size_t>(1, files);
        for (size_t k = 0; k < files; ++k) {
            FILE* g = std::fopen(QFile::encodeName(plainPath + QString::number(k)).constData(), "ab");
            std::fwrite(same.data(), 1, k + 1 < files ? part : same.size() - part * k, g);
            std::fclose(g);
        }
        const auto t4 = Clock::now();
        storeSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t3 - t2).count();
        filesSeconds += std::chrono::duration<double>(t4 - t3).count();
    }
    const double iterations = double(state.iterations());
    state.counters["store_us"] = storeSeconds / iterations * 1e6;
    state.counters["plain_us"] = plainSeconds / iterations * 1e6;
    state.counters["ratio"] = storeSeconds / plainSeconds;
    state.counters["files_us"] = filesSeconds / iterations * 1e6;
    state.counters["files_ratio"] = filesSeconds / plainSeconds;
    state.counters["bytes"] = double(bytes);
    state.counters["files"] = double(writer.files().size());
}
BENCHMARK(BM_StoreMainBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
