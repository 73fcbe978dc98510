// Plotix painting figures: full repaints of a live graph, the incremental
// paint of one new point per series, and a year of minutes on a static graph,
// each beside a plain QPainter polyline pass over the same points.
#include "plotix/plotix_graph.h"
#include "plotix/plotix_paint.h"
#include "plotix/plotix_time.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QPainter>
#include <climits>
#include <cmath>
#include <memory>
#include <random>

using namespace plotix;

namespace {

constexpr int kWidth = 1600, kHeight = 900;
// Times are in days, so the fraction .5 is noon and one second is 1/86400.
constexpr double kNow = 46000.5;
constexpr double kSecond = 1.0 / 86400;

std::unique_ptr<PlotixGraph> liveGraph(int series, int points)
{
    // A fixed clock, together with the fixed random seed below, gives every run the same window
    // and the same curves.
    SetOleNowSource([] { return kNow; });
    auto g = std::make_unique<PlotixGraph>();
    g->m_bHasRealTimeAxis = true;
    g->m_pLegend->m_bVisible = true;
    g->m_axes[0]->SetType(3);
    g->m_axes[1]->m_bAutoMax = g->m_axes[1]->m_bAutoMin = true;
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 0.3);
    for (int s = 0; s < series; ++s) {
        // The colour step keeps the series apart and stays within 24 bits even for the 74th:
        // 0x0000FF + 73 * 0x030500 = 0xDC6DFF.
        CSeries* ser = g->AddSeries(0, "Series " + std::to_string(s), 0, 1, 0x0000FF + 0x030500 * s, static_cast<short>(s));
        // Each series is a random walk starting at its own index, which spreads the curves over
        // the value axis.
        double v = s;
        for (int i = 0; i < points; ++i) {
            v += noise(rng);
            ser->Append(kNow + i * 0.3 * kSecond, v, false);  // 20 minutes of a 26-minute window
        }
    }
    // A first paint before the graph is handed out, so that callers find a plot rectangle and a
    // memory image in place and do not time the initial setup. The target itself may go, since the
    // timed repaints work on the graph's own image.
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&target);
    g->OnDraw(&p, {0, 0, kWidth, kHeight});
    return g;
}

// The series' own pixels, for the plain pass.
std::vector<QPolygon> pixelsOf(PlotixGraph& g)
{
    // Uses the series' own mapping, so the plain pass draws at the same coordinates. The graph
    // must have been drawn before, as its axes and plot area decide the result.
    std::vector<QPolygon> out;
    for (auto& s : g.m_series) {
        QPolygon poly;
        for (std::size_t i = 0; i < s->m_points.size(); ++i)
            poly.append(QPoint(s->PixelX(s->m_points[i].x), s->PixelY(s->m_points[i].y)));
        out.push_back(std::move(poly));
    }
    return out;
}

void plainPass(QImage& img, const std::vector<QPolygon>& polys, const PRect& clip)
{
    QPainter p(&img);
    // Limits drawing to the plot area, so that points outside it cost the plain pass no painting.
    p.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
    for (std::size_t i = 0; i < polys.size(); ++i) {
        // The same colour formula as in liveGraph, by series index.
        p.setPen(GdiPen(0x0000FF + 0x030500 * static_cast<COLORREF>(i)));
        p.drawPolyline(polys[i]);
    }
}

void BM_LiveFullRepaint_74x4000(benchmark::State& state)
{
    auto g = liveGraph(74, 4000);
    for (auto _ : state) {
        // Set again before each pass to request a full repaint every time.
        g->m_bRepaint = true;
        g->QuickRepaint(g->m_boundsRect);
        benchmark::DoNotOptimize(g->m_memDC.constBits());
    }
    // Counts points, 296,000 per repaint, so the rate can be set beside that of the plain pass.
    state.SetItemsProcessed(state.iterations() * 74 * 4000);
}
BENCHMARK(BM_LiveFullRepaint_74x4000)->Unit(benchmark::kMillisecond);

void BM_PlainPolylines_74x4000(benchmark::State& state)
{
    auto g = liveGraph(74, 4000);
    // Mapped before the loop: the figure holds only the drawing, without the mapping, axes or
    // legend.
    const auto polys = pixelsOf(*g);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        plainPass(img, polys, g->m_plotRect);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 74 * 4000);
}
BENCHMARK(BM_PlainPolylines_74x4000)->Unit(benchmark::kMillisecond);

// One poll of a live graph: one new point on each of 74 full series, painted
// straight into the image (the oldest point of each is dropped).
void BM_LiveIncrementalPaint_74(benchmark::State& state)
{
    auto g = liveGraph(74, 4000);
    // One step past the last stored point, which lies at 3999 * 0.3 s, so appended times keep
    // rising.
    double t = kNow + 4000 * 0.3 * kSecond;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> wobble(-0.2, 0.2);
    for (auto _ : state) {
        t += kSecond;
        for (auto& s : g->m_series) {
            // A copy, because the append changes the container that holds the point.
            const DataPoint last = s->m_points[s->m_points.size() - 1];
            // The last argument asks for painting at once; the set-up code passes false to store
            // points without drawing.
            s->Append(t, last.y + wobble(rng), true);
        }
        // Keep the window still, as the next repaint would: this measures
        // the incremental part alone.
        state.PauseTiming();
        // An append can leave a scroll or full repaint pending. It is carried out here with the
        // timer stopped, so that it neither enters this figure nor builds up for the next pass.
        if (g->m_bScrollAxes || g->m_bRepaint)
            g->QuickRepaint(g->m_boundsRect);
        g->m_bScrollAxes = false;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 74);
}
BENCHMARK(BM_LiveIncrementalPaint_74)->Unit(benchmark::kMicrosecond);

std::unique_ptr<PlotixGraph> staticGraph()
{
    constexpr int kSeries = 10, kPoints = 525600;
    auto g = std::make_unique<PlotixGraph>();
    g->m_axes[0]->SetType(4);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 1);
    // Start values beyond any real point, so the first one replaces both.
    double lo = 1e300, hi = -1e300;
    for (int s = 0; s < kSeries; ++s) {
        auto* ser = static_cast<CLineSeries*>(g->AddSeries(0, "", 0, 1, 0x0000FF + 0x101000 * s, static_cast<short>(s)));
        double v = 10 * s;
        for (int i = 0; i < kPoints; ++i) {
            v += noise(rng) * 0.05;
            ser->Append(kNow + i * kOneMinute, v, false);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Both ranges are set by hand from the data just generated: the full year across, and the
    // extremes rounded outward to whole numbers, for instance -3.2 to -4.
    g->m_axes[0]->SetRange(kNow, kNow + kPoints * kOneMinute);
    g->m_axes[1]->SetRange(std::floor(lo), std::ceil(hi));
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&target);
    g->OnDraw(&p, {0, 0, kWidth, kHeight});
    return g;
}

void BM_StaticRepaint_10x525600(benchmark::State& state)
{
    auto g = staticGraph();
    for (auto _ : state) {
        // The ranges stay as they were, in contrast to the remap benchmark below, so the two
        // figures show what a range change adds.
        g->m_bRepaint = true;
        g->QuickRepaint(g->m_boundsRect);
        benchmark::DoNotOptimize(g->m_memDC.constBits());
    }
}
BENCHMARK(BM_StaticRepaint_10x525600)->Unit(benchmark::kMillisecond);

// The first paint after a range change maps and reduces every point.
void BM_StaticRemap_10x525600(benchmark::State& state)
{
    auto g = staticGraph();
    CAxis& y = *g->m_axes[1];
    // The sign flips each pass, so the lower limit goes down by 1e-9 and then back up. The range
    // differs every time, yet it neither drifts nor visibly alters the picture.
    double nudge = 1e-9;
    for (auto _ : state) {
        y.SetRange(y.m_min - nudge, y.m_max);
        nudge = -nudge;
        g->m_bRepaint = true;
        g->QuickRepaint(g->m_boundsRect);
        benchmark::DoNotOptimize(g->m_memDC.constBits());
    }
}
BENCHMARK(BM_StaticRemap_10x525600)->Unit(benchmark::kMillisecond);

// Four points per pixel column on each of the ten series: the first, lowest,
// highest and last of the series' own points in that column.
void BM_PlainPolylines_10x4PerColumn(benchmark::State& state)
{
    auto g = staticGraph();
    std::vector<QPolygon> polys;
    for (auto& s : g->m_series) {
        QPolygon poly;
        // INT_MIN marks that no column has been started, so the first flush adds nothing and an
        // empty series gives an empty polygon.
        int column = INT_MIN, first = 0, lo = 0, hi = 0, last = 0;
        auto flush = [&] {
            if (column != INT_MIN)
                poly << QPoint(column, first) << QPoint(column, lo) << QPoint(column, hi) << QPoint(column, last);
        };
        for (std::size_t i = 0; i < s->m_points.size(); ++i) {
            const int px = s->PixelX(s->m_points[i].x), py = s->PixelY(s->m_points[i].y);
            // Relies on points in time order, so that all points of one column follow each other.
            // Pixel rows 5, 9, 2, 7 in a column become 5, 2, 9, 7, which keeps its full height and
            // its joins to the neighbours.
            if (px != column) {
                flush();
                column = px;
                first = lo = hi = py;
            }
            lo = std::min(lo, py);
            hi = std::max(hi, py);
            last = py;
        }
        // The last column has no successor to trigger its flush.
        flush();
        polys.push_back(std::move(poly));
    }
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        plainPass(img, polys, g->m_plotRect);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PlainPolylines_10x4PerColumn)->Unit(benchmark::kMillisecond);

void BM_LiveFullRepaint_74x4000_NoLegend(benchmark::State& state)
{
    auto g = liveGraph(74, 4000);
    g->m_pLegend->m_bVisible = false;
    // The graph was already laid out with a legend, so the layout is discarded and drawn anew
    // before timing starts.
    g->InvalidateLayout();
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&target);
    g->OnDraw(&p, {0, 0, kWidth, kHeight});
    for (auto _ : state) {
        g->m_bRepaint = true;
        g->QuickRepaint(g->m_boundsRect);
        benchmark::DoNotOptimize(g->m_memDC.constBits());
    }
}
BENCHMARK(BM_LiveFullRepaint_74x4000_NoLegend)->Unit(benchmark::kMillisecond);

void BM_LiveFullRepaint_74x4000_Unreduced(benchmark::State& state)
{
    auto g = liveGraph(74, 4000);
    // With the reduction off, the difference from BM_LiveFullRepaint_74x4000 shows what reducing
    // points per pixel column gains.
    for (auto& s : g->m_series)
        static_cast<CLineSeries*>(s.get())->m_bReduceColumns = false;
    for (auto _ : state) {
        g->m_bRepaint = true;
        g->QuickRepaint(g->m_boundsRect);
        benchmark::DoNotOptimize(g->m_memDC.constBits());
    }
}
BENCHMARK(BM_LiveFullRepaint_74x4000_Unreduced)->Unit(benchmark::kMillisecond);

void BM_LiveFrameOnly(benchmark::State& state)
{
    auto g = liveGraph(74, 4000);
    // With every series hidden, what remains is the cost of the surroundings, which can be
    // subtracted from the full repaint.
    for (auto& s : g->m_series)
        s->m_bVisible = false;
    for (auto _ : state) {
        g->m_bRepaint = true;
        g->QuickRepaint(g->m_boundsRect);
        benchmark::DoNotOptimize(g->m_memDC.constBits());
    }
}
BENCHMARK(BM_LiveFrameOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which reads the variable when it is built. A
    // platform chosen by the caller is kept; otherwise offscreen lets the program run without a
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options out of argv, and this call takes the benchmark ones;
    // anything left over ends the program with code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
