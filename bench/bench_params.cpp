// Parameter files: writing and reading the text form, the binary round trip
// through a real file, the comparison and the printout's page layout.
#include "params/binary_param_file.h"
#include "params/param_compare.h"
#include "params/param_printout.h"
#include "params/text_param_file.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

// The benchmark argument is cast unchecked, so each Arg below must be a valid model code.
ModelCode modelOf(const benchmark::State& state) { return static_cast<ModelCode>(state.range(0)); }

void BM_TextFileContent(benchmark::State& state)
{
    // Built once outside the loop, so only producing the text is timed.
    const ParameterSet set = ParameterSet::forModel(modelOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(textFileContent(set, modelOf(state)));
}
BENCHMARK(BM_TextFileContent)->Arg(1)->Arg(3);

void BM_TextFileRead(benchmark::State& state)
{
    // The input comes from the writer itself, so the reader always gets a file of the current
    // format.
    const QByteArray content = textFileContent(ParameterSet::forModel(modelOf(state)), modelOf(state));
    for (auto _ : state) {
        IniReader ini;
        ini.loadText(content);
        // Every pass reads into a new set, so no values carry over from the pass before; building
        // that set is part of the measured time.
        ParameterSet set = ParameterSet::forModel(modelOf(state));
        readTextContent(set, modelOf(state), ini);
        benchmark::DoNotOptimize(set.image().data());
    }
}
BENCHMARK(BM_TextFileRead)->Arg(1)->Arg(3);

void BM_BinaryFileRoundTrip(benchmark::State& state)
{
    // Removes the file when the benchmark ends. Each pass overwrites the same path, so files do
    // not pile up.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.acd");
    const ParameterSet set = ParameterSet::forModel(modelOf(state));
    ParameterSet loaded = ParameterSet::forModel(modelOf(state));
    for (auto _ : state) {
        saveBinary(set, modelOf(state), path);
        loadBinary(loaded, modelOf(state), path);
    }
}
BENCHMARK(BM_BinaryFileRoundTrip)->Arg(1)->Arg(2);

void BM_Compare(benchmark::State& state)
{
    const ParameterSet a = ParameterSet::forModel(modelOf(state));
    ParameterSet b = ParameterSet::forModel(modelOf(state));
    // The record is copied out, changed and put back; without the put, `b` would keep its old
    // value. All other fields are the same in both sets.
    SectionParams s = b.record<SectionParams>(0);
    s.PipeArea = 2.5f;
    b.put(0, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(compareParameters(a, b));
}
BENCHMARK(BM_Compare)->Arg(1)->Arg(2);

void BM_PrintoutLayout(benchmark::State& state)
{
    ParameterSet set = ParameterSet::forModel(modelOf(state));
    // Done once before timing, while the loop covers both building the blocks and laying them out
    // on pages.
    DeriveMeterInfo(set);
    // A4 at 1200 dpi with a 10-point font, as a PDF printout has it.
    const PrintGeometry g{9921, 14031, 0, 0, 195, 160};
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutPrintout(printoutBlocks(set, modelOf(state)), QStringLiteral("Title"), g));
}
BENCHMARK(BM_PrintoutLayout)->Arg(1)->Arg(3);

} // namespace
