// Points handed over in batches against the same points appended one by one:
// the graph must end in the same state (points, ranges, cap, titles, scroll
// requests, picture), whatever the axes' automatic flags and whether a
// Real-Time axis caps the series. In-place edits keep ranges and order
// exact without rescanning.
#include "plotix/plotix_graph.h"
#include "plotix/plotix_time.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

using namespace plotix;

namespace {

constexpr double kNow = 45000.25;
constexpr double kSecond = 1.0 / 86400;

struct FixedClock {
    FixedClock() { SetOleNowSource([] { return kNow; }); }
    ~FixedClock() { SetOleNowSource({}); }
};

struct AxisSetup {
    const char* name;
    bool realTime;   // axis 0 Real-Time: capped series, scrolling, time titles
    bool autoY;      // axes 1 and 3 follow the data
    bool autoX;
};

void PrintTo(const AxisSetup& s, std::ostream* os) { *os << s.name; }

void configure(PlotixGraph& g, const AxisSetup& s, int series)
{
    if (s.realTime) {
        g.m_axes[0]->SetType(3);
        g.m_bHasRealTimeAxis = true;
    } else {
        g.m_axes[0]->SetRange(kNow, kNow + 5000 * kSecond);  // the points are in sight
    }
    for (int a : {1, 3})
        g.m_axes[static_cast<std::size_t>(a)]->m_bAutoMax = g.m_axes[static_cast<std::size_t>(a)]->m_bAutoMin = s.autoY;
    g.m_axes[0]->m_bAutoMax = g.m_axes[0]->m_bAutoMin = s.autoX;
    g.m_axes[3]->m_bVisible = true;
    for (int i = 0; i < series; ++i)
        g.AddSeries(0, "s" + std::to_string(i), 0, i % 3 == 2 ? 3 : 1, 0x0000FF + 0x101000 * static_cast<COLORREF>(i),
                    static_cast<short>(i));
}

QImage paint(PlotixGraph& g)
{
    QImage out(700, 420, QImage::Format_RGB32);
    out.fill(Qt::magenta);
    QPainter p(&out);
    g.OnDraw(&p, {0, 0, 700, 420});
    return out;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void expectSameState(PlotixGraph& a, PlotixGraph& b)
{
    ASSERT_EQ(a.SeriesCount(), b.SeriesCount());
    for (int i = 0; i < a.SeriesCount(); ++i) {
        const CSeries& sa = *a.m_series[static_cast<std::size_t>(i)];
        const CSeries& sb = *b.m_series[static_cast<std::size_t>(i)];
        ASSERT_EQ(sa.m_points.size(), sb.m_points.size()) << i;
        for (std::size_t k = 0; k < sa.m_points.size(); ++k) {
            ASSERT_TRUE(same(sa.m_points[k].x, sb.m_points[k].x)) << i << " " << k;
            ASSERT_TRUE(same(sa.m_points[k].y, sb.m_points[k].y)) << i << " " << k;
        }
        EXPECT_EQ(sa.m_drawn, sb.m_drawn) << i;
        EXPECT_EQ(sa.m_sortedX, sb.m_sortedX) << i;
        EXPECT_EQ(sa.m_nanY, sb.m_nanY) << i;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const CAxis& x = *a.m_axes[k];
        const CAxis& y = *b.m_axes[k];
        EXPECT_EQ(x.m_min, y.m_min) << "axis " << k;
        EXPECT_EQ(x.m_max, y.m_max) << "axis " << k;
        EXPECT_EQ(x.m_pLabel->m_text, y.m_pLabel->m_text) << "axis " << k;
        EXPECT_EQ(x.m_bScrollPending, y.m_bScrollPending) << "axis " << k;
        EXPECT_EQ(x.m_scrollValue, y.m_scrollValue) << "axis " << k;
    }
    EXPECT_EQ(a.m_bScrollAxes, b.m_bScrollAxes);
    EXPECT_EQ(a.m_panEnable, b.m_panEnable);
}

}  // namespace

class PlotixBatches : public testing::TestWithParam<AxisSetup> {};

TEST_P(PlotixBatches, OnePointPerSeriesEqualsAddPointInOrder)
{
    // Polls of 7 series, past the cap, with a value now and then far out of
    // the others' range so that the dropped oldest point matters.
    FixedClock clock;
    const AxisSetup setup = GetParam();
    constexpr int kSeries = 7;
    PlotixGraph single, batched;
    configure(single, setup, kSeries);
    configure(batched, setup, kSeries);
    paint(single);
    paint(batched);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 1);
    const int polls = kRealTimePointCap + 300;
    for (int poll = 0; poll < polls; ++poll) {
        std::vector<double> x(kSeries), y(kSeries);
        for (int s = 0; s < kSeries; ++s) {
            x[static_cast<std::size_t>(s)] = kNow + poll * kSecond;
            // One far value per series: while the last series on an axis
            // drops it, the axis still counts it (it scaled before the drop).
            y[static_cast<std::size_t>(s)] = poll == 3 ? 1e4 * (s + 1) : s + noise(rng);
        }
        const bool paintNow = poll % 2 == 0;
        for (int s = 0; s < kSeries; ++s)
            single.m_series[static_cast<std::size_t>(s)]->Append(x[static_cast<std::size_t>(s)],
                                                                  y[static_cast<std::size_t>(s)], paintNow);
        EXPECT_TRUE(batched.AppendEach(x.data(), y.data(), kSeries, paintNow));
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_EQ(single.m_axes[k]->m_min, batched.m_axes[k]->m_min) << "poll " << poll << " axis " << k;
            ASSERT_EQ(single.m_axes[k]->m_max, batched.m_axes[k]->m_max) << "poll " << poll << " axis " << k;
        }
        if (poll % 1000 == 999) {
            expectSameState(single, batched);
            EXPECT_EQ(paint(single), paint(batched)) << "poll " << poll;
        }
    }
    expectSameState(single, batched);
    single.InvalidateLayout();
    batched.InvalidateLayout();
    EXPECT_EQ(paint(single), paint(batched));
}

TEST_P(PlotixBatches, RunsOfOneSeriesEqualSinglePoints)
{
    FixedClock clock;
    const AxisSetup setup = GetParam();
    PlotixGraph single, batched;
    configure(single, setup, 3);
    configure(batched, setup, 3);
    paint(single);
    paint(batched);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> value(-50, 150);
    double t = kNow;
    for (int run = 0; run < 40; ++run) {
        const int series = run % 3;
        const int n = 1 + run * 37 % 400;
        std::vector<double> x, y;
        for (int i = 0; i < n; ++i) {
            t += kSecond;
            x.push_back(run == 17 && i == 5 ? t - 1 : t);  // one step back in time
            y.push_back(run == 23 && i == 2 ? NAN : value(rng));
        }
        const bool paintNow = run % 3 != 1;
        for (int i = 0; i < n; ++i)
            single.m_series[static_cast<std::size_t>(series)]->Append(x[static_cast<std::size_t>(i)],
                                                                       y[static_cast<std::size_t>(i)], paintNow);
        EXPECT_TRUE(batched.AppendRun(series, x.data(), y.data(), n, paintNow));
    }
    expectSameState(single, batched);
    EXPECT_EQ(paint(single), paint(batched));
}

INSTANTIATE_TEST_SUITE_P(Axes, PlotixBatches,
                         testing::Values(AxisSetup{"static", false, false, false}, AxisSetup{"autoY", false, true, false},
                                         AxisSetup{"autoXY", false, true, true}, AxisSetup{"realTime", true, false, false},
                                         AxisSetup{"realTimeAutoY", true, true, false}),
                         [](const testing::TestParamInfo<AxisSetup>& info) { return std::string(info.param.name); });

TEST(PlotixBatchEdges, InvalidPositionsAreSkippedAndReported)
{
    PlotixGraph g;
    g.AddSeries(0, "a", 0, 1, 0, 1);
    const double x[] = {1, 2, 3}, y[] = {4, 5, 6};
    EXPECT_FALSE(g.AppendEach(x, y, 3, false));  // points 1 and 2 have no series
    EXPECT_EQ(g.m_series[0]->m_points.size(), 1u);
    EXPECT_FALSE(g.AppendRun(1, x, y, 3, false));
    EXPECT_FALSE(g.AppendRun(-1, x, y, 3, false));
    EXPECT_TRUE(g.AppendRun(0, x, y, 0, false));
    EXPECT_EQ(g.m_series[0]->m_points.size(), 1u);
}

TEST(PlotixSeriesEdits, RangesAndOrderFollowInPlaceEdits)
{
    // Extremes edited away, shared extremes, non-finite values and order
    // breaks mended again: every step against a plain scan.
    PlotixGraph g;
    CSeries* s = g.AddSeries(0, "", 0, 1, 0, 1);
    for (int i = 0; i < 50; ++i)
        s->Append(i, i % 10, false);
    auto scan = [&](bool xs) {
        ValueRange r;
        for (std::size_t i = 0; i < s->m_points.size(); ++i) {
            const double v = xs ? s->m_points[i].x : s->m_points[i].y;
            if (!std::isfinite(v))
                continue;
            if (!r.valid)
                r = {v, v, true};
            r.lo = std::min(r.lo, v);
            r.hi = std::max(r.hi, v);
        }
        return r;
    };
    auto sorted = [&] {
        for (std::size_t i = 0; i < s->m_points.size(); ++i)
            if (!std::isfinite(s->m_points[i].x) || (i > 0 && s->m_points[i].x < s->m_points[i - 1].x))
                return false;
        return true;
    };
    struct Edit {
        bool x;
        int index;
        double value;
    };
    const Edit edits[] = {
        {false, 9, 3},     // one of five highest values: the range stays
        {false, 19, 3}, {false, 29, 3}, {false, 39, 3}, {false, 49, 3},  // the last 9 goes: highest is 8
        {false, 0, -7},    // a new lowest
        {false, 0, NAN},   // and gone again
        {false, 10, INFINITY},
        {true, 49, 1000},  // x beyond the end
        {true, 49, 49},
        {true, 20, 5},     // out of order ...
        {true, 20, 20},    // ... and in order again
        {true, 0, NAN},
        {true, 0, -3},
        {true, 25, 24},    // equal to its predecessor keeps the order
    };
    for (const Edit& e : edits) {
        EXPECT_EQ(e.x ? s->SetX(e.index, e.value) : s->SetY(e.index, e.value), 0);
        const ValueRange wx = scan(true), gx = s->XRange(), wy = scan(false), gy = s->YRange();
        EXPECT_EQ(gx.lo, wx.lo) << e.index;
        EXPECT_EQ(gx.hi, wx.hi) << e.index;
        EXPECT_EQ(gy.lo, wy.lo) << e.index;
        EXPECT_EQ(gy.hi, wy.hi) << e.index;
        EXPECT_EQ(s->m_sortedX, sorted()) << e.index;
    }
    std::size_t nan = 0;
    for (std::size_t i = 0; i < s->m_points.size(); ++i)
        nan += std::isnan(s->m_points[i].y) ? 1 : 0;
    EXPECT_EQ(s->m_nanY, nan);
}

TEST(PlotixSeriesStorage, LongSeriesKeepTheirPointsAcrossBlocks)
{
    // Past several storage blocks, capped at the front, and replaced.
    PlotixGraph g;
    CSeries* s = g.AddSeries(0, "", 0, 1, 0, 1);
    for (int i = 0; i < 10000; ++i)
        s->Append(i, -i, false);
    EXPECT_EQ(s->m_points.size(), 10000u);
    EXPECT_EQ(s->m_points[4095].x, 4095);
    EXPECT_EQ(s->m_points[4096].y, -4096);
    g.m_bHasRealTimeAxis = true;
    for (int i = 10000; i < 20000; ++i)
        s->Append(i, -i, false);
    // One point leaves per append once capped.
    EXPECT_EQ(s->m_points.size(), 10000u);
    EXPECT_EQ(s->m_points[0].x, 10000);
    EXPECT_EQ(s->m_points[9999].x, 19999);
    EXPECT_EQ(s->XRange().lo, 10000);
    EXPECT_EQ(s->YRange().hi, -10000);
    const double x[] = {1, 2}, y[] = {3, 4};
    s->SetData(x, y, 2);
    EXPECT_EQ(s->m_points.size(), 2u);
    EXPECT_EQ(s->XRange().hi, 2);
}

TEST_P(PlotixBatches, DrawingNewPointsWithTheNextPaintKeepsThePicture)
{
    // New points drawn the moment they come and drawn with the next paint:
    // after every paint both images agree, through scrolls, range changes
    // (made as the dispatch interface makes them, after drawing what waits)
    // and, on a Real-Time graph, the cap.
    FixedClock clock;
    const AxisSetup setup = GetParam();
    PlotixGraph now, later;
    now.m_bDeferPaint = false;
    configure(now, setup, 4);
    configure(later, setup, 4);
    paint(now);
    paint(later);
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> value(0, 9);
    double t = kNow;
    for (int step = 0; step < 4500; ++step) {
        t += kSecond;
        const int s = int(rng() % 4);
        const double v = value(rng);
        const bool paintNow = rng() % 5 != 0;
        for (PlotixGraph* g : {&now, &later})
            g->m_series[size_t(s)]->Append(t, v, paintNow);
        if (step % 700 == 350) {
            for (PlotixGraph* g : {&now, &later}) {
                g->FlushPendingPaints();
                g->m_axes[1]->m_max += 0.5;  // an AxisMax put: no repaint by itself
            }
        }
        if (step % 37 == 0) {
            const QImage a = paint(now), b = paint(later);
            if (a != b) {
                QRect diff;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        if (a.pixel(x, y) != b.pixel(x, y))
                            diff |= QRect(x, y, 1, 1);
                ADD_FAILURE() << "step " << step << " differs in " << diff.x() << "," << diff.y() << " "
                              << diff.width() << "x" << diff.height();
                return;
            }
        }
    }
}
