// Waits: they dispatch events, sleep instead of spinning, honour their
// deadline on the real clock and jump virtual time on a manual one.
#include "platform/pump.h"
#include "platform/tick_clock.h"
#include "common/manual_clock.h"

#include <gtest/gtest-spi.h>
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
    TickSourceScope scope(&counting);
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
    ManualClock manual(5000);
    PumpDelay(60000);
    EXPECT_EQ(TickCount(), 65000);
}

TEST(PumpManualClock, PendingEventsRunBeforeTimeMoves)
{
    ManualClock manual(100);
    int64_t seenAt = -1;
    post([&] { seenAt = TickCount(); });
    PumpDelay(1000);
    EXPECT_EQ(seenAt, 100);
    EXPECT_EQ(TickCount(), 1100);
}

TEST(PumpManualClock, HandlerAdvancingTimeEndsTheWait)
{
    ManualClock manual(0);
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
    ManualClock manual(int64_t(0xFFFFFFF0));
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

// Every test that runs on virtual time relies on this: the clock before a
// scope comes back after it, nested or ended early by a failed assertion.
TEST(TickClock, ScopesPutBackTheClockBeforeThem)
{
    const int64_t steadyBefore = TickCount();
    {
        ManualClock outer(100);
        EXPECT_EQ(TickCount(), 100);
        {
            TickSourceScope real(nullptr);
            EXPECT_GE(TickCount(), steadyBefore);
            {
                ManualClock inner(7);
                EXPECT_EQ(TickCount(), 7);
            }
            EXPECT_GE(TickCount(), steadyBefore);
        }
        EXPECT_EQ(TickCount(), 100);
        // An assertion that fails inside a scope still ends it.
        EXPECT_FATAL_FAILURE(
            [] {
                ManualClock inside(5);
                ASSERT_EQ(TickCount(), 6);
            }(),
            "TickCount()");
        EXPECT_EQ(TickCount(), 100);
    }
    EXPECT_FALSE(tickSource().isManual());
    EXPECT_GE(TickCount(), steadyBefore);
}
