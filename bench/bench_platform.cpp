// Figures for the settings store and the small helpers.
#include "base/file_utils.h"
#include "base/inistore.h"
#include "platform/pump.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QTemporaryDir>

namespace {
// A settings file the size of a well-used Pelion32.set: 40 groups of 20 keys.
QString filledSettings(QTemporaryDir& dir)
{
    // Fills the file through 800 SetString calls, 40 x 20. The caller owns the directory, and the
    // file lasts only as long as that object.
    const QString file = dir.path() + QStringLiteral("/Pelion32.set");
    for (int g = 0; g < 40; ++g)
        for (int k = 0; k < 20; ++k)
            SetString(QStringLiteral("Group\\%1").arg(g), QStringLiteral("Key%1").arg(k), QStringLiteral("value %1").arg(k), file);
    return file;
}
}

static void BM_InistoreGetFromFullFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = filledSettings(dir);
    // Group\39 with Key19 is the last pair that filledSettings wrote, so the lookup has the whole
    // file's entries before it in writing order.
    for (auto _ : state)
        benchmark::DoNotOptimize(GetInteger(QStringLiteral("Group\\39"), QStringLiteral("Key19"), 0, file));
}
BENCHMARK(BM_InistoreGetFromFullFile);

static void BM_InistoreSetInFullFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = filledSettings(dir);
    float v = 0.0f;
    // v grows by 0.5 before each call, so successive writes to the one key carry different values:
    // 0.5, 1.0, 1.5.
    for (auto _ : state)
        SetFloat(QStringLiteral("Group\\20"), QStringLiteral("Key10"), v += 0.5f, file);
}
BENCHMARK(BM_InistoreSetInFullFile);

static void BM_PumpMessagesEmptyQueue(benchmark::State& state)
{
    for (auto _ : state)
        PumpMessages();
}
BENCHMARK(BM_PumpMessagesEmptyQueue);

static void BM_NumberText(benchmark::State& state)
{
    double v = 0.125;
    // A new number each time, starting at 1.125, so the conversion can't be reduced to one
    // constant result.
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberText(v += 1.0));
}
BENCHMARK(BM_NumberText);
