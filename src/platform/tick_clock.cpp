/*
 * Reads time from the installed source, or the steady clock when there is none; only the pointer
 * is kept, so a source must outlive its installation.
 */
#include "platform/tick_clock.h"

#include <chrono>

namespace {
class SteadyTickSource : public TickSource {
public:
    int64_t nowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

SteadyTickSource g_steady;
TickSource* g_source = nullptr;
}

TickSource& tickSource() { return g_source ? *g_source : g_steady; }

void setTickSource(TickSource* source) { g_source = source; }

int64_t TickCount() { return tickSource().nowMs(); }
