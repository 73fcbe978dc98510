// Data sets on the PC: reading one record of a year-long data set (525,600
// records at one a minute, 2 sections, 10 paths) at its start, middle and
// end, opening it, and appending one live poll.
#include "datalog/data_set.h"
#include "datalog/live_record.h"
#include "datalog/data_set_session.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"

#include <benchmark/benchmark.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kYear = 525600;

SectionMasks yearMasks()
{
    SectionMasks m;
    m.sections = 5;
    m.levels = 8;
    m.pathEnable[0] = 0x01F;
    m.pathEnable[1] = 0x3E0;
    m.levelEnable[0] = 0x3;
    return m;
}

LiveData yearValues()
{
    LiveData d{};
    for (int i = 0; i < LiveData::kSections; ++i)
        d.SectionFlow[i] = 12.5f + i, d.SectionVolumeTotal[i] = 1e6f, d.SectionTemperature[i] = 15.25f,
        d.SectionLevel[i] = 2.0f;
    for (int p = 0; p < LiveData::kPaths; ++p)
        d.PathVelocity[p] = 1.5f, d.PathVSound[p] = 1480.0f, d.PathGainDb[p] = 30.0f, d.PathGainPct[p] = 50.0f,
        d.PathSnr[p] = 20.0f, d.PathEnvelopeFwd[p] = 2e-3f, d.PathEnvelopeRev[p] = 2e-3f,
        d.PathTravelFwd[p] = 2e-3f, d.PathTravelRev[p] = 2e-3f, d.PathDeltaTime[p] = 1e-6f;
    d.TotalFlow = 25.0f;
    d.TotalVolume = 2e6f;
    return d;
}

// The data set, written once per run: every file gets the lines a live run
// would write, one record a minute through a year.
struct YearDataSet {
    QTemporaryDir dir;
    QString folder;
    const QString prefix = QStringLiteral("01012025");

    YearDataSet()
    {
        folder = dir.path() + QStringLiteral("/Data-1");
        QDir().mkpath(folder);
        const QString stamp = QStringLiteral("01/01/25 00:00:00");
        const auto lines = LiveRecordLines(Family::F2930, yearValues(), yearMasks(), folder, prefix, stamp);
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
        std::vector<QByteArray> stamps;
        stamps.reserve(kYear);
        for (int n = 0; n < kYear; ++n)
            stamps.push_back(start.addSecs(60 * n).toString(QStringLiteral("MM/dd/yy HH:mm:ss")).toLatin1());
        for (const SeriesLine& line : lines) {
            const QByteArray tail = line.text.mid(stamp.size()).toLatin1();
            QFile f(line.path);
            f.open(QIODevice::WriteOnly);
            QByteArray chunk;
            for (int n = 0; n < kYear; ++n) {
                chunk += stamps[size_t(n)];
                chunk += tail;
                if (chunk.size() > (1 << 20)) {
                    f.write(chunk);
                    chunk.clear();
                }
            }
            f.write(chunk);
        }
    }
};

YearDataSet& year()
{
    static YearDataSet set;
    return set;
}

struct Reader {
    CCommCenter center;
    C2930MB meter{&center};
    Reader()
    {
        meter.setDataSetKind(int32_t(DataSetKind::Csv));
        meter.OpenDataSet(year().folder);
    }
};

void BM_OpenYearDataSet(benchmark::State& state)
{
    year();
    for (auto _ : state) {
        Reader r;  // a fresh meter: the first file is indexed from nothing
        benchmark::DoNotOptimize(r.meter.OpenDataSet(year().folder));
    }
}
BENCHMARK(BM_OpenYearDataSet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Record 1, the middle and the last, once every file of the set is indexed.
void BM_ReadYearRecord(benchmark::State& state)
{
    static Reader reader;
    reader.meter.ReadDataSetRecord(kYear, 0);
    const int n = int(state.range(0));
    for (auto _ : state) {
        if (reader.meter.ReadDataSetRecord(n, int(n % 2)) != n)
            state.SkipWithError("record not read");
    }
    state.counters["files"] = 19;
}
BENCHMARK(BM_ReadYearRecord)->Arg(1)->Arg(262800)->Arg(kYear)->Unit(benchmark::kMicrosecond);

// The first read of a record after opening: indexes the other series files.
void BM_FirstReadAfterOpen(benchmark::State& state)
{
    year();
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<Reader>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(r->meter.ReadDataSetRecord(kYear, 0));
    }
}
BENCHMARK(BM_FirstReadAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// One poll of 2 sections and 10 paths appended (19 files opened, appended, closed).
void BM_AppendLivePoll(benchmark::State& state)
{
    QTemporaryDir dir;
    CCommCenter center;
    C2930MB meter{&center};
    const SectionMasks masks = yearMasks();
    for (int s = 0; s < 5; ++s) {
        SectionParams sp{};
        meter.GetSectionParams(&sp, sizeof sp, s, false);
        sp.PathEnable = masks.pathEnable[s];
        sp.LevelEnable = masks.levelEnable[s];
        meter.SetSectionParams(&sp, sizeof sp, s, false);
    }
    meter.liveData() = yearValues();
    for (auto _ : state) {
        if (!meter.AppendLiveRecord(dir.path(), QStringLiteral("01012025")))
            state.SkipWithError("append failed");
    }
}
BENCHMARK(BM_AppendLivePoll)->Unit(benchmark::kMicrosecond);

}  // namespace
