// The graph model's arithmetic, headless: mapping, ticks, time windows,
// scaling, the live point cap, scrolling, panning and the zoom stack.
#include "plotix/plotix_graph.h"
#include "plotix/plotix_time.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace plotix;

namespace {

// The marker for a missing value is finite, so a test for infinity or not-a-number lets it
// through. Mapping and scrolling must cope with its size.
constexpr double kNoValue = FLT_MAX;

// An axis laid out along [start, end] pixels, not attached to a control.
std::unique_ptr<CAxis> makeAxis(bool horizontal, int start, int end, double lo, double hi)
{
    // The null control means that the axis has no graph to notify. The fields below are set
    // directly, so equal, infinite or otherwise odd ranges get in without the checks of SetMinMax
    // and SetRange. Vertical axes pass a start larger than the end.
    auto a = std::make_unique<CAxis>(nullptr, horizontal, false);
    a->m_startPx = start;
    a->m_endPx = end;
    a->m_min = lo;
    a->m_max = hi;
    return a;
}

std::vector<double> ticksOf(const CAxis& a)
{
    std::vector<double> v;
    // The end of the loop is up to ForEachTick, as the callback can't stop it. The values arrive
    // in drawing order, so a comparison covers order as well as content.
    a.ForEachTick([&](double t) { v.push_back(t); });
    return v;
}

// Holds the shared clock at one time for as long as the object lives. The destructor restores it
// even when a failed ASSERT leaves the test early, so the next test doesn't inherit the time.
struct FixedClock {
    explicit FixedClock(double t) { SetOleNowSource([t] { return t; }); }
    ~FixedClock() { SetOleNowSource({}); }
};

// A graph whose axes are laid out as if painted into a 640 x 480 window.
void layOut(PlotixGraph& g)
{
    // Horizontal axes get 600 pixels and vertical ones 400, running upwards. With the range 0 to
    // 10 that is 60 pixels per unit across and 40 per unit up, the numbers behind the zoom and pan
    // results below.
    for (int i = 0; i < 4; ++i) {
        CAxis& a = *g.m_axes[static_cast<std::size_t>(i)];
        if (a.m_bHorizontal) {
            a.m_startPx = 50;
            a.m_endPx = 650;
        } else {
            a.m_startPx = 450;
            a.m_endPx = 50;
        }
    }
}

}  // namespace

TEST(PlotixAxis, NiceStepFollowsTheStrictComparisons)
{
    // Steps are 1, 2 or 5 times a power of ten. A raw step equal to 2 or 5 times the power moves
    // on to the next size, so 2 gives 5 and 0.5 gives 1, while an exact power such as 0.1 stays.
    // Decimals are just enough to show the step: 0.005 needs three.
    struct Case { double raw, step; int decimals; } cases[] = {
        {1.43, 2, 0}, {0.2, 0.5, 1}, {0.5, 1.0, 0}, {0.1, 0.1, 1}, {7, 10, 0},
        {0.07, 0.1, 1}, {1, 1, 0}, {2, 5, 0}, {250, 500, 0}, {0.003, 0.005, 3},
    };
    for (const Case& c : cases) {
        CAxis a(nullptr, true, false);
        // A value that no case expects, so a NiceStep that forgets to set the decimals is noticed,
        // above all where 0 is right.
        a.m_decimals = 9;
        a.NiceStep(c.raw);
        EXPECT_DOUBLE_EQ(a.m_step, c.step) << c.raw;
        EXPECT_EQ(a.m_decimals, c.decimals) << c.raw;
    }
}

TEST(PlotixAxis, NormalAxisOf300PixelsTicksEveryTwo)
{
    auto aOwner = makeAxis(true, 0, 300, 0, 10);
    CAxis& a = *aOwner;
    a.UpdateTicks();
    EXPECT_DOUBLE_EQ(a.m_step, 2);
    EXPECT_EQ(a.m_decimals, 0);
    EXPECT_EQ(ticksOf(a), (std::vector<double>{0, 2, 4, 6, 8, 10}));
    std::vector<int> px;
    for (int i = 0; i < 6; ++i)
        px.push_back(a.TickPixel(i));
    // 300 pixels over 10 units are 30 per unit, so a step of 2 puts the ticks 60 pixels apart,
    // with both ends of the range included.
    EXPECT_EQ(px, (std::vector<int>{0, 60, 120, 180, 240, 300}));

    // A vertical axis counts one tick per 30 pixels and runs upwards.
    auto vOwner = makeAxis(false, 300, 0, 0, 10);
    CAxis& v = *vOwner;
    v.UpdateTicks();
    EXPECT_DOUBLE_EQ(v.m_step, 1);  // n = 10, raw step 1
    EXPECT_EQ(v.ValueToPixel(2), 240);
    EXPECT_EQ(v.FormatTickLabel(2), "2");
}

TEST(PlotixAxis, FirstTickIsTheSmallestMultipleAtOrAboveTheMinimum)
{
    // The first tick is the minimum divided by the step, rounded up, times the step: -3.7 / 2 =
    // -1.85 goes up to -1 and gives -2. A minimum that is a multiple already stays. Step 0 must
    // not be divided by and gives 0.
    struct Case { double min, step, first; } cases[] = {
        {-3.7, 2, -2}, {5, 2, 6}, {-4, 2, -4}, {0, 2, 0}, {4, 2, 4}, {0.25, 0.1, 0.3}, {-0.05, 0.1, 0}, {1, 0, 0},
    };
    for (const Case& c : cases) {
        CAxis a(nullptr, true, false);
        a.m_min = c.min;
        a.m_step = c.step;
        a.FirstTick();
        // A tolerance is needed because 3 * 0.1 isn't exactly 0.3 in binary.
        EXPECT_NEAR(a.m_firstTick, c.first, 1e-12) << c.min << " step " << c.step;
    }
    CAxis log(nullptr, true, false);
    log.SetType(2);
    // On a log axis the expected results match an exponent cut towards zero: 0.05 has -1.3, cut to
    // -1, which gives 0.1, and 250 has 2.4, cut to 2, which gives 100. Above 1 the first tick can
    // therefore lie below the minimum.
    for (auto [min, first] : {std::pair{0.5, 1.0}, {0.05, 0.1}, {250.0, 100.0}}) {
        log.m_min = min;
        log.FirstTick();
        EXPECT_NEAR(log.m_firstTick, first, 1e-12) << min;
    }
}

TEST(PlotixAxis, SetTypeAndSetMinMax)
{
    CAxis a(nullptr, true, false);
    // Cleared by hand so that the checks below show which calls ask for a new time window.
    // Out-of-range types and the type already set must leave it alone, a real change sets it.
    a.m_bTimeReset = false;
    a.SetType(0);
    EXPECT_EQ(a.m_type, 1);
    a.SetType(5);
    EXPECT_EQ(a.m_type, 1);
    a.SetType(1);
    EXPECT_FALSE(a.m_bTimeReset);  // same type: no re-anchoring
    a.SetType(2);
    EXPECT_TRUE(a.m_bLog);
    EXPECT_TRUE(a.m_bTimeReset);
    a.SetType(3);
    EXPECT_FALSE(a.m_bLog);
    EXPECT_FALSE(a.m_pLabel->m_text.empty());  // titled with the current time

    CAxis b(nullptr, true, false);
    // SetMinMax puts reversed ends in order, whereas SetRange further down ignores them.
    b.SetMinMax(5, 1);
    EXPECT_EQ(b.m_min, 1);
    EXPECT_EQ(b.m_max, 5);
    b.m_bAutoMax = true;
    // The pair is sorted to 3 and 9 first. The maximum is under automatic control and keeps its 5,
    // so only the minimum is taken over.
    b.SetMinMax(9, 3);
    EXPECT_EQ(b.m_min, 3);
    EXPECT_EQ(b.m_max, 5);
    b.SetRange(7, 2);  // reversed: ignored
    EXPECT_EQ(b.m_min, 3);
    b.SetRange(-1, 2);  // auto flags do not apply
    EXPECT_EQ(b.m_max, 2);
}

TEST(PlotixAxis, ValueToPixelClampsAndHandlesDegenerateRanges)
{
    auto aOwner = makeAxis(true, 100, 400, 0, 10);
    CAxis& a = *aOwner;
    EXPECT_EQ(a.ValueToPixel(5), 250);
    // Such a value would be far outside the range of an int, and converting it would be undefined.
    // The result is therefore held at a million pixels past the end, which still keeps the side on
    // which the value lies.
    EXPECT_EQ(a.ValueToPixel(kNoValue), 400 + 1'000'000);
    EXPECT_EQ(a.ValueToPixel(-kNoValue), 100 - 1'000'000);
    EXPECT_EQ(a.ValueToPixel(HUGE_VAL), 400 + 1'000'000);
    // Not-a-number has no side to clamp to, so it maps to the start of the axis.
    EXPECT_EQ(a.ValueToPixel(NAN), 100);
    EXPECT_DOUBLE_EQ(a.PixelToValue(250), 5);

    auto flatOwner = makeAxis(true, 100, 400, 3, 3);
    CAxis& flat = *flatOwner;
    // With equal ends the usual formula would divide by zero. The middle of the axis is used for
    // whatever value comes in.
    EXPECT_EQ(flat.ValueToPixel(3), 250);
    EXPECT_EQ(flat.ValueToPixel(1e9), 250);

    auto logOwner = makeAxis(false, 300, 0, 1, 1000);
    CAxis& log = *logOwner;
    log.SetType(2);
    // Three decades share 300 pixels, 100 for each. The value 10 is one decade up from the start,
    // so 300 - 100 = 200.
    EXPECT_EQ(log.ValueToPixel(10), 200);
    EXPECT_EQ(log.ValueToPixel(100), 100);
    EXPECT_NEAR(log.PixelToValue(100), 100, 1e-9);
    // The logarithm of 0 is minus infinity, so the clamp applies. The axis runs upwards, which
    // puts values below it at larger pixel numbers.
    EXPECT_EQ(log.ValueToPixel(0), 300 + 1'000'000);  // below every decade
    log.UpdateTicks();
    EXPECT_EQ(ticksOf(log), (std::vector<double>{1, 10, 100, 1000}));
}

// Logarithmic pixels are rounded down, below the minimum too; a range that
// is not positive maps linearly.
TEST(PlotixAxis, LogMappingRoundsDownAndNeedsAPositiveRange)
{
    auto hOwner = makeAxis(true, 0, 300, 1, 1000);
    CAxis& h = *hOwner;
    h.SetType(2);
    auto vOwner = makeAxis(false, 300, 0, 1, 1000);
    CAxis& v = *vOwner;
    v.SetType(2);
    struct Case { double value; int offset; } cases[] = {
        {2, 30},     // 30.10
        {5, 69},     // 69.90
        {9, 95},     // 95.42
        {0.5, -31},  // -30.10
        {2000, 330}, // 330.10
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.ValueToPixelQuiet(c.value), c.offset) << c.value;
        EXPECT_EQ(v.ValueToPixelQuiet(c.value), 300 - c.offset) << c.value;
    }

    struct Range { double min, max, value; int px; double back; } ranges[] = {
        {0, 100, 50, 150, 50},    // 300 pixels
        {-10, 90, 40, 150, 40},
        {-100, -10, -55, 150, -55},
    };
    for (const Range& r : ranges) {
        auto aOwner = makeAxis(true, 0, 300, r.min, r.max);
        CAxis& a = *aOwner;
        a.SetType(2);
        EXPECT_EQ(a.ValueToPixel(r.value), r.px) << r.min;
        EXPECT_DOUBLE_EQ(a.PixelToValue(r.px), r.back) << r.min;
    }
}

// An axis of no length maps every value onto its one pixel and back to its
// minimum, and still gets a usable step.
TEST(PlotixAxis, AZeroLengthAxis)
{
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        auto aOwner = makeAxis(horizontal, 120, 120, 0, 10);
        CAxis& a = *aOwner;
        for (double v : {0.0, 5.0, 10.0, 20.0, -3.0})
            EXPECT_EQ(a.ValueToPixel(v), 120) << v;
        for (int px : {120, 0, 500})
            EXPECT_EQ(a.PixelToValue(px), 0) << px;
        a.UpdateTicks();
        EXPECT_DOUBLE_EQ(a.m_step, 10);  // the whole range is one interval
        EXPECT_EQ(ticksOf(a), (std::vector<double>{0, 10}));

        auto logOwner = makeAxis(horizontal, 120, 120, 1, 100);
        CAxis& log = *logOwner;
        log.SetType(2);
        EXPECT_EQ(log.ValueToPixel(10), 120);
        EXPECT_EQ(log.PixelToValue(200), 1);
    }
}

TEST(PlotixAxis, NoTickLoopRunsWithoutEnd)
{
    // Each case would trap or overrun a plain loop that adds the step until it passes the maximum.
    // Near 1e17 neighbouring doubles are 16 apart, so adding 1 changes nothing, and 1e12 / 1e-3
    // would mean 1e15 ticks.
    struct Case { const char* what; int type; double min, max, step, first; bool autoTick; } cases[] = {
        {"zero step", 1, 0, 10, 0, 0, false},
        {"negative step", 1, 0, 10, -1, 0, false},
        {"NaN step", 1, 0, 10, NAN, 0, false},
        {"step too small to advance", 1, 1e17, 2e17, 1, 1e17, false},
        {"tiny step, huge range", 1, 0, 1e12, 1e-3, 0, false},
        {"infinite maximum", 1, 0, HUGE_VAL, 1, 0, true},
        {"log with zero minimum", 2, 0, 100, 10, 0, true},
        {"log with negative minimum", 2, -5, 100, 10, 0, true},
        {"equal ends", 1, 4, 4, 1, 4, true},
        {"time axis of no length", 4, 0, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        auto aOwner = makeAxis(true, 0, 300, c.min, c.max);
    CAxis& a = *aOwner;
        a.SetType(c.type);
        // With automatic ticks off UpdateTicks has to live with the bad step given here. With them
        // on it must work out a usable one from the bad range.
        a.m_bAutoTick = c.autoTick;
        a.m_step = c.step;
        a.m_firstTick = c.first;
        // Thirty pixels are less than the 60 that one time tick takes, so the number of ticks
        // rounds down to zero, which must not become a divisor.
        if (std::string(c.what) == "time axis of no length")
            a.m_endPx = 30;
        a.UpdateTicks();
        // The limit is the 300 pixels of the axis plus 2, so at most about one tick per pixel.
        EXPECT_LE(a.TickCount(), 302) << c.what;
    }
}

TEST(PlotixAxis, TickLabelsAndDates)
{
    EXPECT_EQ(FormatOleDate(0, "%Y-%m-%d %H:%M"), "1899-12-30 00:00");
    EXPECT_EQ(FormatOleDate(45000.5, "%Y-%m-%d %H:%M:%S %a"), "2023-03-15 12:00:00 Wed");
    // In an OLE date the fraction counts forward within the day even when the number is negative:
    // -1.25 is day -1, 29 December, plus a quarter of a day.
    EXPECT_EQ(FormatOleDate(-1.25, "%Y-%m-%d %H:%M"), "1899-12-29 06:00");
    // This is less than a hundredth of a second before midnight. Rounding to whole seconds has to
    // carry into the date too, so the day becomes 16 and not 15.
    EXPECT_EQ(FormatOleDate(45000 + 0.9999999, "%d %H:%M:%S"), "16 00:00:00");
    EXPECT_EQ(FormatOleDate(45000, "%#m/%#d/%y"), "3/15/23");
    // Neither not-a-number, infinity nor days far outside the calendar may reach the date
    // arithmetic. They give a fixed text instead.
    for (double bad : {double(NAN), HUGE_VAL, 1e12, -1e7})
        EXPECT_EQ(FormatOleDate(bad, "%H:%M"), "Invalid DateTime") << bad;

    CAxis a(nullptr, true, false);
    a.m_decimals = 2;
    EXPECT_EQ(a.FormatTickLabel(1.5), "1.50");
    a.SetType(2);
    EXPECT_EQ(a.FormatTickLabel(0.01), "0.01");
    EXPECT_EQ(a.FormatTickLabel(0.1), "0.1");
    EXPECT_EQ(a.FormatTickLabel(100), "100");
    a.SetType(3);
    EXPECT_EQ(a.FormatTickLabel(45000 + 13.5 / 24), "13:30");
    a.SetType(4);
    // The minimum decides the form of a static label. A quarter of a day after it the time is
    // shown, two days after it the date. The value 0 lies before it and shows the time.
    a.m_min = 45000;
    EXPECT_EQ(a.FormatTickLabel(45000.25), "06:00");
    EXPECT_EQ(a.FormatTickLabel(45002), "3/17/23");
    EXPECT_EQ(a.FormatTickLabel(0), "00:00");
    EXPECT_EQ(a.FormatTickLabel(1e12), "Invalid DateTime");
}

TEST(PlotixAxis, StaticTimeStepDoublesItsUnit)
{
    struct Case { double span; double step; } cases[] = {
        {9.5 * kOneMinute, kOneMinute},     // 10 ticks: a minute each
        {50 * kOneMinute, 8 * kOneMinute},  // 5 per tick: 8 minutes
        {3.0, kOneHour * 8},                // 0.3 days per tick: 8 hours
        {5 * kOneHour, 32 * kOneMinute},    // half an hour per tick: minutes, doubled to 32

        {100.0, 16.0},                      // 10 days per tick: 16 days
    };
    // The axis has 600 pixels, so it aims at 10 ticks. The unit is doubled until it reaches a
    // tenth of the span: 5 minutes are passed by 1, 2, 4, 8, and 7.2 hours by 8 hours.
    for (const Case& c : cases) {
        auto aOwner = makeAxis(true, 0, 600, 45000, 45000 + c.span);
    CAxis& a = *aOwner;
        a.SetType(4);
        a.UpdateTicks();
        EXPECT_NEAR(a.m_step, c.step, 1e-12) << c.span;
        // Together the two checks pin the first tick to the first multiple inside the range: it
        // isn't before the minimum, and one step earlier would be.
        EXPECT_GE(a.m_firstTick, a.m_min);
        EXPECT_LT(a.m_firstTick - a.m_step, a.m_min);
    }
}

TEST(PlotixAxis, RealTimeWindowAnchorsAndScrolls)
{
    const double now = 45000.5 + 20.0 / 86400;  // 12:00:20
    FixedClock clock(now);
    PlotixGraph g;
    g.m_bHasRealTimeAxis = true;
    CAxis& a = *g.m_axes[0];
    a.m_startPx = 0;
    a.m_endPx = 600;
    a.SetType(3);
    a.UpdateTicks();
    const double start = 45000.5;
    EXPECT_NEAR(a.m_min, start, 1e-9);
    EXPECT_NEAR(a.m_max - a.m_min, 10 * kOneMinute, 1e-12);
    EXPECT_NEAR(a.m_firstTick, start, 1e-9);
    EXPECT_FALSE(a.m_bTimeReset);

    // A point 30 seconds past the end asks for a scroll, applied on repaint.
    g.m_panEnable = true;
    const double late = a.m_max + 30.0 / 86400;
    EXPECT_GT(a.ValueToPixel(late), 600);
    EXPECT_TRUE(a.m_bScrollPending);
    EXPECT_TRUE(g.m_bScrollAxes);
    EXPECT_FALSE(g.m_panEnable);
    a.ApplyScroll();
    EXPECT_FALSE(a.m_bScrollPending);
    EXPECT_NEAR(a.m_max, late, 1e-9);
    EXPECT_NEAR(a.m_min, start + 30.0 / 86400, 1e-9);
    EXPECT_NEAR(a.m_firstTick, start + kOneMinute, 1e-9);
    a.UpdateTicks();
    EXPECT_NEAR(a.m_max - a.m_min, 10 * kOneMinute, 1e-12);

    // Scrolling back before the start moves the first tick down the grid.
    a.ValueToPixel(start - 90.0 / 86400);
    a.ApplyScroll();
    EXPECT_NEAR(a.m_min, start - 90.0 / 86400, 1e-9);
    EXPECT_NEAR(a.m_firstTick, start - kOneMinute, 1e-9);

    // Values on the window's ends are inside it: no scroll waits.
    a.UpdateTicks();
    EXPECT_EQ(a.ValueToPixel(a.m_max), 600);
    EXPECT_EQ(a.ValueToPixel(a.m_min), 0);
    EXPECT_FALSE(a.m_bScrollPending);

    // A far-off value such as the no-value marker still scrolls in one step.
    a.ValueToPixel(kNoValue);
    a.ApplyScroll();
    EXPECT_GE(a.m_firstTick, a.m_min);
}

TEST(PlotixSeries, AutoScaleUsesSeriesOfTwoPointsOrMore)
{
    PlotixGraph g;
    CAxis& y = *g.m_axes[1];
    y.m_bAutoMax = true;
    CSeries* s = g.AddSeries(0, "a", 0, 1, 0xFF, 1);
    s->Append(1, 7, false);
    // Scaling did run here. It found no series with two points and set the maximum to 0 in place
    // of the default.
    EXPECT_EQ(y.m_max, 0);  // a single point counts as no data
    s->Append(2, 3, false);
    EXPECT_EQ(y.m_max, 7);
    EXPECT_EQ(y.m_min, 0);  // not under automatic control
    y.m_bAutoMin = true;
    s->Append(3, 12, false);
    EXPECT_EQ(y.m_max, 12);
    EXPECT_EQ(y.m_min, 3);
    EXPECT_TRUE(g.m_bRepaint);
    s->Append(4, NAN, false);  // not a value: ignored by the range
    EXPECT_EQ(y.m_max, 12);
}

// Two series on one axis: the axis spans both, whichever comes first and
// whichever holds the extremes.
TEST(PlotixSeries, AutoScaleTakesTheUnionOfTheAxisSeries)
{
    struct Case { std::vector<double> a, b; double lo, hi; } cases[] = {
        {{1, 5}, {-2, 3}, -2, 5},
        {{-2, 3}, {1, 5}, -2, 5},
        {{0, 10}, {2, 4}, 0, 10},
        {{2, 4}, {0, 10}, 0, 10},
        {{7}, {2, 4}, 2, 4},  // a single point is no data
    };
    for (const Case& c : cases) {
        PlotixGraph g;
        CAxis& y = *g.m_axes[1];
        y.m_bAutoMin = true;
        y.m_bAutoMax = true;
        CSeries* a = g.AddSeries(0, "a", 0, 1, 0xFF, 1);
        CSeries* b = g.AddSeries(0, "b", 0, 1, 0xFF00, 2);
        for (std::size_t i = 0; i < c.a.size(); ++i)
            a->Append(double(i), c.a[i], false);
        for (std::size_t i = 0; i < c.b.size(); ++i)
            b->Append(double(i), c.b[i], false);
        EXPECT_EQ(y.m_min, c.lo) << c.a[0] << " " << c.b[0];
        EXPECT_EQ(y.m_max, c.hi) << c.a[0] << " " << c.b[0];
        // Scaling again without a change keeps the union.
        y.AutoScale();
        EXPECT_EQ(y.m_min, c.lo);
        EXPECT_EQ(y.m_max, c.hi);
    }
}

TEST(PlotixSeries, RealTimeCapDropsTheOldestPoint)
{
    PlotixGraph g;
    g.m_bHasRealTimeAxis = true;
    g.m_axes[1]->m_bAutoMax = true;
    CSeries* s = g.AddSeries(0, "live", 0, 1, 0, 1);
    s->Append(0, 1000, false);  // the highest value comes first
    // Together with the first point this makes one more than the cap, so the last pass drops x = 0
    // and with it the value 1000.
    for (int i = 1; i <= kRealTimePointCap; ++i)
        s->Append(i, i % 100, false);
    ASSERT_EQ(s->m_points.size(), static_cast<std::size_t>(kRealTimePointCap));
    EXPECT_EQ(s->m_points[0].x, 1);
    // Nothing has been painted yet, so dropping a point must not push this index below zero.
    EXPECT_EQ(s->m_drawn, 0);
    s->Append(kRealTimePointCap + 1, 5, false);
    EXPECT_EQ(s->m_points[0].x, 2);
    EXPECT_EQ(g.m_axes[1]->m_max, 99);  // the dropped maximum no longer counts

    // Without a Real-Time axis nothing is dropped.
    PlotixGraph h;
    // Appending one point more than the cap keeps them all, as the limit belongs to the Real-Time
    // axis and not to the series.
    CSeries* t = h.AddSeries(1, "", 0, 1, 0, 1);
    for (int i = 0; i <= kRealTimePointCap; ++i)
        t->Append(i, i, false);
    EXPECT_EQ(t->m_points.size(), static_cast<std::size_t>(kRealTimePointCap + 1));
}

TEST(PlotixSeries, AddRemoveAndAxisLists)
{
    PlotixGraph g;
    EXPECT_EQ(g.AddSeries(2, "x", 0, 1, 0, 1), nullptr);
    CSeries* a = g.AddSeries(0, "a", 2, 3, 0, 5);
    // The same id as the series before it. Ids need not be unique, and RemoveSeries(5) below takes
    // out both.
    CSeries* b = g.AddSeries(1, "b", 0, 1, 0, 5);
    // There is no axis 7, so this series stays on the default axes and is counted in the list of
    // axis 0.
    g.AddSeries(0, "c", 7, 7, 0, 6);
    EXPECT_EQ(a->m_pXAxis, g.m_axes[2].get());
    EXPECT_EQ(a->m_pYAxis, g.m_axes[3].get());
    EXPECT_EQ(b->m_kind, 1);
    EXPECT_EQ(g.m_axes[0]->m_series.size(), 2u);  // b and c; a moved away
    EXPECT_EQ(g.m_axes[2]->m_series.size(), 1u);
    // Removal also has to clear the lists kept by the axes, or they would go on scaling to a
    // series that is gone. The test uses neither a nor b after this.
    g.RemoveSeries(5);
    ASSERT_EQ(g.SeriesCount(), 1);
    EXPECT_EQ(g.m_series[0]->m_name, "c");
    EXPECT_EQ(g.m_axes[0]->m_series.size(), 1u);
    EXPECT_TRUE(g.m_axes[3]->m_series.empty());
    EXPECT_TRUE(g.RemoveAllSeries());
    // The result tells whether there was anything to remove, so the second call reports false.
    EXPECT_FALSE(g.RemoveAllSeries());
    EXPECT_TRUE(g.m_axes[0]->m_series.empty());
}

TEST(PlotixSeries, SetDataAndSetCoordinates)
{
    PlotixGraph g;
    g.m_axes[0]->m_bAutoMax = true;
    CSeries* s = g.AddSeries(0, "", 0, 1, 0, 1);
    const double x[] = {1, 2, 8}, y[] = {4, 5, 6};
    s->SetData(x, y, 3);
    EXPECT_EQ(g.m_axes[0]->m_max, 8);
    // With three points the indexes run from 0 to 2. A bad index is handed back as the result and
    // changes nothing, while 0 means success. The accepted edit replaces the 8 and scales the axis
    // again.
    EXPECT_EQ(s->SetX(3, 1), 3);
    EXPECT_EQ(s->SetY(-1, 1), -1);
    EXPECT_EQ(s->SetX(2, 20), 0);
    EXPECT_EQ(g.m_axes[0]->m_max, 20);
}

TEST(PlotixZoom, PushHonoursAutoEndsAndPopRestores)
{
    PlotixGraph g;
    layOut(g);
    CAxis& x = *g.m_axes[0];
    CAxis& y = *g.m_axes[1];
    x.m_bAutoMin = true;  // zooming moves only its maximum
    // In x, (350 - 50) / 60 = 5 becomes the maximum, and the 2.5 at the left edge is dropped
    // because the minimum is automatic. In y, (450 - 300) / 40 = 3.75 and (450 - 150) / 40 = 7.5.
    g.ZoomPush({200, 150, 350, 300});
    EXPECT_EQ(x.m_min, 0);
    EXPECT_DOUBLE_EQ(x.m_max, 5);
    EXPECT_DOUBLE_EQ(y.m_min, 3.75);
    EXPECT_DOUBLE_EQ(y.m_max, 7.5);
    ASSERT_EQ(g.m_zoomStack.size(), 1u);
    EXPECT_EQ(g.m_zoomStack[0].axis[2].max, 0);  // hidden axis: zeros
    EXPECT_EQ(g.m_zoomRect, PRect{});

    // A plain click pops; another one with an empty stack changes nothing.
    g.MouseDown({10, 10}, false, false);
    g.MouseUp({10, 10}, false, false);
    EXPECT_EQ(x.m_max, 10);
    EXPECT_EQ(y.m_min, 0);
    EXPECT_EQ(y.m_max, 10);
    g.MouseUp({10, 10}, false, false);
    EXPECT_EQ(y.m_max, 10);
    EXPECT_TRUE(g.m_zoomStack.empty());
}

TEST(PlotixZoom, DragGesturesZoomAndPan)
{
    PlotixGraph g;
    layOut(g);
    g.m_zoomEnable = true;
    g.m_panEnable = true;
    // A drag up and to the left zooms nothing.
    g.MouseDown({300, 300}, true, false);
    g.MouseMove({200, 200}, true, false);
    g.MouseUp({200, 200}, true, false);
    EXPECT_TRUE(g.m_zoomStack.empty());
    EXPECT_EQ(g.m_zoomRect, PRect{});

    // A drag down and to the right zooms. The columns 110 and 170 are 60 and 120 pixels from the
    // start, which gives the values 1 and 2.
    g.MouseDown({110, 250}, true, false);
    EXPECT_TRUE(g.m_bDragging);
    g.MouseMove({170, 290}, true, false);
    g.MouseUp({170, 290}, true, false);
    EXPECT_FALSE(g.m_bDragging);
    EXPECT_DOUBLE_EQ(g.m_axes[0]->m_min, 1);
    EXPECT_DOUBLE_EQ(g.m_axes[0]->m_max, 2);

    // Ctrl-drag pans: 60 pixels to the right on a 1-unit, 600-pixel axis.
    g.ZoomPop();
    g.MouseDown({300, 200}, false, true);
    g.MouseMove({360, 200}, false, true);
    // The picture follows the pointer: moving it right by 60 pixels, one unit here, lowers both
    // ends by 1. The row didn't change, so the y axis stays put.
    EXPECT_DOUBLE_EQ(g.m_axes[0]->m_min, -1);
    EXPECT_DOUBLE_EQ(g.m_axes[0]->m_max, 9);
    EXPECT_EQ(g.m_axes[1]->m_min, 0);
    EXPECT_TRUE(g.m_bScrollAxes);
    g.MouseUp({360, 200}, false, true);
    // The anchor moves along with the pointer, so each step is measured from the last position and
    // not from where the drag began.
    EXPECT_EQ(g.m_panAnchor, (PPoint{360, 200}));
}

TEST(PlotixSeries, RangesFollowAppendsDropsAndEdits)
{
    // The cached extremes against a plain scan, through a long capped run
    // with edits in between.
    PlotixGraph g;
    // This turns the point cap on, so the run drops old points and the cached extremes have to
    // shrink again as well as grow.
    g.m_bHasRealTimeAxis = true;
    CSeries* s = g.AddSeries(0, "", 0, 1, 0, 1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-100, 100);
    auto scan = [&] {
        ValueRange r;
        for (std::size_t i = 0; i < s->m_points.size(); ++i) {
            const double y = s->m_points[i].y;
            if (!std::isfinite(y))
                continue;
            // The first usable value sets both ends. Starting from zeros instead would pull 0 into
            // a range that doesn't contain it.
            if (!r.valid)
                r = {y, y, true};
            r.lo = std::min(r.lo, y);
            r.hi = std::max(r.hi, y);
        }
        return r;
    };
    for (int i = 0; i < 3 * kRealTimePointCap; ++i) {
        s->Append(i, i % 997 == 0 ? NAN : value(rng), false);
        // Values from 500 up beat the random ones, so each edit becomes the new maximum in the
        // middle of the series. Later the point is dropped at the front, and the cache must fall
        // back to the highest value left.
        if (i % 1500 == 0)
            s->SetY(static_cast<int>(s->m_points.size() / 2), 500.0 + i);
        // A full scan costs time in proportion to the points held, so it runs at intervals. As 101
        // doesn't divide 1500, the checks fall at varying distances from the edits.
        if (i % 101 == 0) {
            const ValueRange want = scan(), got = s->YRange();
            ASSERT_EQ(got.valid, want.valid) << i;
            ASSERT_EQ(got.lo, want.lo) << i;
            ASSERT_EQ(got.hi, want.hi) << i;
            // The x values rise steadily, so the smallest is that of the oldest point still held
            // and must move up with each drop.
            ASSERT_EQ(s->XRange().lo, s->m_points[0].x) << i;
        }
    }
}

namespace {
ValueRange scanRange(const CSeries& s, bool xs)
{
    ValueRange r;
    for (std::size_t i = 0; i < s.m_points.size(); ++i) {
        const double v = xs ? s.m_points[i].x : s.m_points[i].y;
        if (!std::isfinite(v))
            continue;
        if (!r.valid)
            r = {v, v, true};
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
    }
    return r;
}
}  // namespace

TEST(PlotixSeries, XRangeFollowsOrderBreaksAndZerosThroughTheCap)
{
    // The x range of an ordered series comes from its ends; a point out of
    // order, a value that is not finite or a zero must bring the tracked
    // extremes back, before and after the cap starts dropping points.
    for (const bool capped : {false, true}) {
        PlotixGraph g;
        g.m_bHasRealTimeAxis = capped;
        CSeries* s = g.AddSeries(0, "", 0, 1, 0, 1);
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> pick(0, 199);
        double x = 1;
        for (int i = 0; i < 2 * kRealTimePointCap + 500; ++i) {
            const int r = pick(rng);
            double v = x;
            if (r == 0)
                v = x - 50;  // out of order
            else if (r == 1)
                v = NAN;
            else if (r == 2)
                v = 0;
            else if (r == 3)
                v = -1e9;  // a new lowest, out of order
            else
                x += 1;
            s->Append(r < 4 ? v : x, i % 7, false);
            if (i % 250 == 0 && s->m_points.size() > 3) {
                // Edits that break and mend the order in place.
                const int at = static_cast<int>(s->m_points.size() / 3);
                const double keep = s->m_points[static_cast<std::size_t>(at)].x;
                s->SetX(at, 1e12);
                const ValueRange want = scanRange(*s, true), got = s->XRange();
                ASSERT_EQ(got.lo, want.lo) << i;
                ASSERT_EQ(got.hi, want.hi) << i;
                s->SetX(at, keep);
            }
            const ValueRange want = scanRange(*s, true), got = s->XRange();
            ASSERT_EQ(got.valid, want.valid) << i;
            ASSERT_EQ(got.lo, want.lo) << capped << ' ' << i;
            ASSERT_EQ(got.hi, want.hi) << capped << ' ' << i;
        }
    }
}

TEST(PlotixSeries, WindowExtremesAgainstAScanOfTheWindow)
{
    // Long rising, falling and mixed runs make the queues grow and wrap.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1, 1);
    for (int shape = 0; shape < 3; ++shape) {
        WindowExtremes w;
        std::vector<double> values;
        std::size_t first = 0;
        for (std::size_t i = 0; i < 20000; ++i) {
            const double t = double(i);
            const double v = shape == 0 ? t : shape == 1 ? -t : std::sin(t / 300) * 100 + noise(rng);
            values.push_back(v);
            w.push(i, v);
            // A window that breathes between 1 and about 3000 values.
            const std::size_t width = 1 + (i / 7000 % 2 ? 3000 : i % 500);
            while (i + 1 - first > width)
                w.popFront(first++);
            if (i % 97 == 0) {
                const auto [lo, hi] = std::minmax_element(values.begin() + std::ptrdiff_t(first), values.end());
                const ValueRange r = w.range();
                ASSERT_TRUE(r.valid);
                ASSERT_EQ(r.lo, *lo) << shape << ' ' << i;
                ASSERT_EQ(r.hi, *hi) << shape << ' ' << i;
            }
        }
    }
}
