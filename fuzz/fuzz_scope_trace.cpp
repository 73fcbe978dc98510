// Saved waveform files as the viewer opens them: the save format and the
// single-column .dat (first byte: which), then the grid axis of whatever
// window a file gave.
#include "fuzz_support.h"

#include "live/scope_pane.h"
#include "live/scope_trace.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    if (size == 0)
        return 0;
    const bool dat = (data[0] & 1) != 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    QString reason;
    const auto trace = ParseScopeTrace(bytes, dat, &reason);
    if (!trace) {
        if (reason.isEmpty())
            std::abort();   // a refusal always says why
        return 0;
    }
    if (!(trace->window.end > trace->window.start))
        std::abort();
    for (int i = 0; i < kScopeSamples; ++i)
        if (!std::isfinite(trace->forward[size_t(i)]) || !std::isfinite(trace->reverse[size_t(i)]))
            std::abort();
    for (int width : {0, 19, 600, 4000}) {
        const ScopeAxis a = ScopeGridAxis(trace->window.start, trace->window.end, width);
        if (a.step < 0 || std::isnan(a.scale))
            std::abort();
    }
    (void)ScopeTraceText(*trace);
    (void)ScopeReadoutTexts(trace->readouts);
    return 0;
}
