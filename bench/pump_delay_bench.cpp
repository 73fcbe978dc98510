// Measures what a 2 s PumpDelay costs the processor. Run it under
//   /usr/bin/time -v build/default/bin/pump_delay_bench
// and read "Percent of CPU this job got"; the program prints its own figure too.
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint32_t ms = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 2000;
    // A periodic timer, as a live window would have, runs inside the wait.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);

    const double cpu0 = cpuSeconds();
    const int64_t t0 = TickCount();
    PumpDelay(ms);
    const int64_t wall = TickCount() - t0;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("PumpDelay(%u): %lld ms wall, %.1f ms CPU (%.3f %% of one core), %d timer ticks dispatched\n", ms,
                static_cast<long long>(wall), cpu * 1000.0, wall > 0 ? 100.0 * cpu * 1000.0 / double(wall) : 0.0, ticks);
    return 0;
}
