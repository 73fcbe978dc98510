// Waits: they dispatch events, sleep instead of spinning, honour their
// deadline on the real clock and jump virtual time on a manual one.
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <functional>

namespace {
void post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// The steady clock, counting how often it is read: a spinning wait reads it
// thousands of times, a sleeping one a handful.
class CountingSource : public TickSource {
public:
    CountingSource() : m_real(&tickSource()) {}
    int64_t nowMs() override { ++reads; return m_real->nowMs(); }
    int reads = 0;
private:
    TickSource* m_real;
};

struct ClockScope {
    explicit ClockScope(TickSource* s) { setTickSource(s); }
    ~ClockScope() { setTickSource(nullptr); }
};
}

TEST(Pump, DelayZeroReturnsWithoutDispatching)
{
    bool ran = false;
    post([&] { ran = true; });
    PumpDelay(0);
    EXPECT_FALSE(ran);
    PumpMessages();
    EXPECT_TRUE(ran);
}

TEST(Pump, MessagesTakesEverythingQueuedIncludingWhatHandlersPost)
{
    int steps = 0;
    post([&] {
        ++steps;
        post([&] { ++steps; post([&] { ++steps; }); });
    });
    PumpMessages();
    EXPECT_EQ(steps, 3);
}

TEST(Pump, DelayWaitsItsTimeAndRunsTimersInside)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    const int64_t start = TickCount();
    PumpDelay(80);
    EXPECT_GE(TickCount() - start, 80);
    EXPECT_TRUE(fired);
}

TEST(Pump, WaitUntilReturnsWhenAnEventIsDispatched)
{
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    const int64_t deadline = TickCount() + 20000;
    while (!fired && TickCount() < deadline)
        PumpWaitUntil(deadline);
    EXPECT_TRUE(fired);
    EXPECT_LT(TickCount(), deadline);
}

TEST(Pump, WaitSleepsInsteadOfSpinning)
{
    CountingSource counting;
    ClockScope scope(&counting);
    PumpDelay(300);
    // One read for the deadline, a few per wake-up; a busy loop makes thousands.
    EXPECT_LT(counting.reads, 40);
}

TEST(Pump, NestedDelayInsideAHandler)
{
    bool innerDone = false;
    QTimer::singleShot(5, [&] { PumpDelay(30); innerDone = true; });
    PumpDelay(100);
    EXPECT_TRUE(innerDone);
}

TEST(PumpManualClock, DelayJumpsVirtualTimeWhenNothingIsPending)
{
    ManualTickSource manual(5000);
    ClockScope scope(&manual);
    PumpDelay(60000);
    EXPECT_EQ(TickCount(), 65000);
}

TEST(PumpManualClock, PendingEventsRunBeforeTimeMoves)
{
    ManualTickSource manual(100);
    ClockScope scope(&manual);
    int64_t seenAt = -1;
    post([&] { seenAt = TickCount(); });
    PumpDelay(1000);
    EXPECT_EQ(seenAt, 100);
    EXPECT_EQ(TickCount(), 1100);
}

TEST(PumpManualClock, HandlerAdvancingTimeEndsTheWait)
{
    ManualTickSource manual(0);
    ClockScope scope(&manual);
    int runs = 0;
    // A handler that re-posts itself and moves time on, as a simulated peer
    // answering in pieces would.
    std::function<void()> tick = [&] {
        ++runs;
        manual.advance(300);
        if (runs < 10)
            post(tick);
    };
    post(tick);
    PumpDelay(1000);
    EXPECT_GE(TickCount(), 1000);
    EXPECT_EQ(runs, 4);
    PumpMessages();
}

TEST(PumpManualClock, DeadlinesBeyondThirtyTwoBits)
{
    ManualTickSource manual(int64_t(0xFFFFFFF0));
    ClockScope scope(&manual);
    PumpDelay(100);
    EXPECT_EQ(TickCount(), int64_t(0xFFFFFFF0) + 100);
}

TEST(TickClock, SteadyClockIsMonotonicAndReplaceable)
{
    const int64_t a = TickCount();
    const int64_t b = TickCount();
    EXPECT_GE(b, a);
    ManualTickSource manual(42);
    setTickSource(&manual);
    EXPECT_EQ(TickCount(), 42);
    manual.advance(8);
    EXPECT_EQ(TickCount(), 50);
    manual.advanceTo(10); // never backwards
    EXPECT_EQ(TickCount(), 50);
    setTickSource(nullptr);
    EXPECT_GE(TickCount(), b);
}
