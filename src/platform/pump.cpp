#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {
QAbstractEventDispatcher* dispatcher()
{
    if (!QCoreApplication::instance())
        return nullptr;
    return QThread::currentThread()->eventDispatcher();
}
}

void PumpMessages()
{
    if (QAbstractEventDispatcher* d = dispatcher()) {
        // One pass takes what is queued now; repeat while a pass still found
        // work, so events posted by handlers are taken too. The bound keeps a
        // handler that re-posts itself forever from trapping the caller.
        for (int pass = 0; pass < 64 && d->processEvents(QEventLoop::AllEvents); ++pass) {
        }
    }
}

void PumpDelay(uint32_t ms)
{
    if (ms == 0)
        return;
    const int64_t deadline = TickCount() + ms;
    while (TickCount() < deadline)
        PumpWaitUntil(deadline);
}

void PumpWaitUntil(int64_t deadlineMs)
{
    TickSource& clock = tickSource();
    QAbstractEventDispatcher* d = dispatcher();

    if (clock.isManual()) {
        // Virtual time: take what is pending; with nothing to do, time jumps.
        const bool dispatched = d && d->processEvents(QEventLoop::AllEvents);
        if (!dispatched)
            clock.advanceTo(deadlineMs);
        return;
    }

    const int64_t remaining = deadlineMs - clock.nowMs();
    if (!d) {
        if (remaining > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(remaining));
        return;
    }
    if (remaining <= 0) {
        d->processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timer wakes the blocking dispatch at the deadline at the latest.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::chrono::milliseconds(remaining));
    d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
