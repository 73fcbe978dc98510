// Layout and painting into an off-screen image of known size.
#include "plotix/plotix_graph.h"
#include "plotix/plotix_paint.h"
#include "plotix/plotix_time.h"

#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

using namespace plotix;

namespace {

// COLORREF keeps red in the lowest byte, so the border is red, the vertical grid green, the
// horizontal grid blue and the axes yellow. The colours all differ, so one pixel tells which
// element was drawn there.
constexpr COLORREF kChart = 0x202020, kBorder = 0x0000FF, kGridX = 0x00FF00, kGridY = 0xFF0000, kAxis = 0x00FFFF;

// Gives the opaque value that QImage::pixel() returns for an RGB32 image, so the two compare
// directly.
QRgb rgb(COLORREF c) { return ToQColor(c).rgb(); }

// Paints the graph into a window-sized image the way a paint event does.
QImage paint(PlotixGraph& g, int w = 640, int h = 480)
{
    QImage out(w, h, QImage::Format_RGB32);
    // Magenta is none of the colours the tests look for, so a pixel that OnDraw leaves out cannot
    // pass for a painted one.
    out.fill(Qt::magenta);
    QPainter p(&out);
    g.OnDraw(&p, {0, 0, w, h});
    return out;
}

// Colours only the bottom and left axes. A test that shows the top or right axis sets those
// colours itself.
void colour(PlotixGraph& g)
{
    g.m_borderType = 0;
    g.m_chartColor = kChart;
    g.m_borderColor = kBorder;
    g.m_axes[0]->m_pGrid->m_color = kGridX;
    g.m_axes[1]->m_pGrid->m_color = kGridY;
    g.m_axes[0]->m_color = kAxis;
    g.m_axes[1]->m_color = kAxis;
}

// Measures with a QImage as the device because font metrics depend on the device's resolution and
// the graph also paints into an image. Expected positions thus follow the font found on the
// machine instead of fixed pixel counts.
int tickTextWidth(const std::string& s)
{
    QImage probe(4, 4, QImage::Format_RGB32);
    QFontMetrics fm(MakeFont("Microsoft Sans Serif", 80), &probe);
    return fm.horizontalAdvance(QString::fromStdString(s));
}

int tickTextHeight()
{
    QImage probe(4, 4, QImage::Format_RGB32);
    return QFontMetrics(MakeFont("Microsoft Sans Serif", 80), &probe).height();
}

// Counts exact matches only, so blended edge pixels are left out. The area is clipped to the
// image, and QRect's right and bottom are inclusive: a width of 14 covers 14 columns.
int countColour(const QImage& img, const QRect& area, QRgb c)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x)
            n += img.pixel(x, y) == c;
    return n;
}

// Smallest rectangle around all differing pixels, empty when the images agree. The second image
// must be at least as large as the first, whose size sets the loops.
QRect changedArea(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

}  // namespace

TEST(PlotixDraw, LayoutFrameTicksAndGridLandWhereTheRulesPutThem)
{
    PlotixGraph g;
    colour(g);
    const QImage img = paint(g);
    const PRect plot = g.m_plotRect;

    // Right edge: 3 pixels of border, the 6-pixel legend strip (legend hidden),
    // half the widest bottom tick label and 3 more.
    EXPECT_EQ(plot.right, 640 - 3 - 6 - tickTextWidth("10") / 2 - 3);
    // Bottom: the band of the bottom axis is tick text height + 6 (no title).
    EXPECT_EQ(plot.bottom, 480 - 3 - (tickTextHeight() + 6));
    // Left: 3 pixels of border, the widest tick label of the 0 to 10 axis, and 10 more.
    EXPECT_EQ(plot.left, 3 + tickTextWidth("10") + 10);

    // The frame in BorderColor, the chart fill inside.
    EXPECT_EQ(img.pixel(plot.left + 7, plot.top), rgb(kBorder));
    // The right and bottom coordinates are the frame line's own pixels, not one past it. The
    // samples sit 7 pixels from a corner to test one side at a time.
    EXPECT_EQ(img.pixel(plot.right, plot.top + 7), rgb(kBorder));
    EXPECT_EQ(img.pixel(plot.left + 7, plot.bottom), rgb(kBorder));

    CAxis& x = *g.m_axes[0];
    CAxis& y = *g.m_axes[1];
    ASSERT_GT(x.m_pGrid->m_tickCount, 3);
    ASSERT_GT(y.m_pGrid->m_tickCount, 3);
    // The middle of the axis is the value 5, where a horizontal grid line may run; 3 pixels lower
    // the row is clear of it.
    const int midY = (y.m_startPx + y.m_endPx) / 2 + 3;  // between horizontal grid lines
    for (int i = 0; i < x.m_pGrid->m_tickCount; ++i) {
        // The axis runs from 0 to 10, so a tick at 4 on 500 pixels lies floor(500 * 4 / 10) = 200
        // pixels from the start. The rounding must match the graph's, or the sample misses a line
        // one pixel wide.
        const int px = x.m_startPx + static_cast<int>(std::floor((x.m_endPx - x.m_startPx) * (x.m_firstTick + i * x.m_step) / 10));
        // A tick on the plot's edge coincides with the frame, which has its own colour, so only
        // inner lines are checked.
        if (px > plot.left && px < plot.right) {
            EXPECT_EQ(img.pixel(px, midY), rgb(kGridX)) << "vertical grid line " << i;
        }
        // The tick mark hangs 3 pixels below the axis line at rect.top + 1.
        EXPECT_EQ(img.pixel(px, x.m_rect.top + 2), rgb(kAxis)) << "tick " << i;
        EXPECT_NE(img.pixel(px, x.m_rect.top + 4), rgb(kAxis)) << "tick " << i;
    }
    EXPECT_EQ(img.pixel(x.m_startPx + 1, x.m_rect.top + 1), rgb(kAxis));  // axis line
    for (int i = 0; i < y.m_pGrid->m_tickCount; ++i) {
        // The vertical axis starts at the bottom and pixel rows count downwards, hence the
        // subtraction.
        const int py = y.m_startPx - static_cast<int>(std::floor((y.m_startPx - y.m_endPx) * (y.m_firstTick + i * y.m_step) / 10));
        if (py > plot.top && py < plot.bottom) {
            EXPECT_EQ(img.pixel(plot.left + 17, py), rgb(kGridY)) << "horizontal grid line " << i;
        }
        EXPECT_EQ(img.pixel(y.m_rect.right - 3, py), rgb(kAxis)) << "tick " << i;
    }
    // Between grid lines the chart colour shows.
    EXPECT_EQ(img.pixel(x.TickPixel(0) + 5, midY), rgb(kChart));
}

TEST(PlotixDraw, LegendAppearsOnlyForNamedVisibleSeries)
{
    PlotixGraph g;
    colour(g);
    g.m_pLegend->m_bVisible = true;
    g.m_pLegend->m_color = 0x00FF00;
    paint(g);
    // The right edge with the legend switched on but without entries, the reference for both
    // checks below.
    const int bare = g.m_plotRect.right;

    g.AddSeries(0, "", 0, 1, 0xFF, 1);
    paint(g);
    EXPECT_EQ(g.m_plotRect.right, bare) << "an unnamed series is no entry";

    g.AddSeries(0, "Total Flow", 0, 1, 0xFF, 2);
    // The plot's right edge depends on the legend's entries, so the layout is to be worked out
    // again.
    g.InvalidateLayout();
    const QImage img = paint(g);
    // The legend takes its width from the plot, so the right edge must move left by more than 40
    // pixels.
    EXPECT_LT(g.m_plotRect.right, bare - 40);
    const PRect box = g.m_pLegend->m_rect;
    EXPECT_GT(box.width(), 0);
    EXPECT_EQ(img.pixel(box.left + 2, box.top), rgb(0x00FF00));
    EXPECT_EQ(img.pixel(box.right, box.top + 2), rgb(0x00FF00));
    // The marker ellipse of the entry in the series colour.
    EXPECT_GT(countColour(img, QRect(box.left, box.top, 14, box.height()), rgb(0xFF)), 3);
}

TEST(PlotixDraw, StaticTimeAxisDrawsTwoLineLabels)
{
    // Ink (anything but the black background) in the rows of the first and
    // the second label line below the axis.
    auto render = [](int type, int& bottom) {
        PlotixGraph g;
        colour(g);
        CAxis& x = *g.m_axes[0];
        x.SetType(type);
        // Dates count in days, so this is a range of half a day, from 06:00 to 18:00.
        x.SetRange(45000.25, 45000.75);
        QImage img = paint(g);
        bottom = g.m_plotRect.bottom;
        const int h = tickTextHeight();
        // Starts 5 rows down to stay clear of the tick marks. With a text height of 13 this covers
        // rows 5 to 17 below the top of the axis band, and the second rectangle rows 19 to 31.
        const QRect line1(x.m_startPx, x.m_rect.top + 5, x.m_endPx - x.m_startPx, h);
        const QRect line2(x.m_startPx, x.m_rect.top + h + 6, x.m_endPx - x.m_startPx, h);
        auto ink = [&](QRect r) {
            // countColour() clips to the image too. Without the same clipping here, rows below the
            // image would be counted as ink.
            r = r.intersected(img.rect());
            return r.width() * r.height() - countColour(img, r, qRgb(0, 0, 0));
        };
        return std::pair{ink(line1), ink(line2)};
    };
    int staticBottom, normalBottom;
    const auto [s1, s2] = render(4, staticBottom);
    const auto [n1, n2] = render(1, normalBottom);
    EXPECT_GT(s1, 50);
    EXPECT_GT(s2, 50) << "second line with the date";
    EXPECT_GT(n1, 20);
    EXPECT_EQ(n2, 0) << "a Normal axis has one line";
    // Both graphs have the same window size and font, so the difference between the plot bottoms
    // is exactly the extra label line.
    EXPECT_EQ(normalBottom - staticBottom, tickTextHeight()) << "twice the text height reserved";
}

TEST(PlotixDraw, IncrementalPaintTouchesOnlyTheNewSegment)
{
    PlotixGraph g;
    colour(g);
    CSeries* s = g.AddSeries(0, "", 0, 1, 0xFFFFFF, 1);
    s->Append(1, 1, true);  // before the first paint: kept, painted by the layout
    s->Append(2, 2, true);
    QImage before = paint(g);
    EXPECT_GT(countColour(before, QRect(0, 0, 640, 480), rgb(0xFFFFFF)), 20);

    // The snapshot is taken from the graph's own image, since that is where the waiting segment
    // gets drawn.
    const QImage image0 = g.m_memDC.copy();
    s->Append(3, 6, true);
    g.FlushPendingPaints();  // drawn with the next paint, or now when asked
    // Three points are held and the value is 2, the index of the newest one, so this is not a
    // point count.
    EXPECT_EQ(s->m_drawn, 2);
    const QRect changed = changedArea(image0, g.m_memDC);
    // The new segment runs from (2, 2) to (3, 6). The corners pair the smaller x with the larger
    // y, which lies higher up, and normalized() guards against a swapped order. One pixel of
    // margin on each side allows for the pen.
    const QRect segment = QRect(QPoint(s->PixelX(2), s->PixelY(6)), QPoint(s->PixelX(3), s->PixelY(2))).normalized();
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(segment.adjusted(-1, -1, 1, 1).contains(changed)) << "changed " << changed.x() << "," << changed.y()
                                                                   << " " << changed.width() << "x" << changed.height();
    // A paint without pending flags shows the image as it is.
    const QImage shown = paint(g);
    EXPECT_EQ(shown, g.m_memDC);
}

TEST(PlotixDraw, SinglePointsAndFlatAxes)
{
    PlotixGraph g;
    colour(g);
    CSeries* line = g.AddSeries(0, "", 0, 1, 0x123456, 1);
    line->Append(5, 5, false);
    // The cast is unchecked and relies on the first argument: 1 yields a point series, 0 a line
    // series.
    CPointSeries* points = static_cast<CPointSeries*>(g.AddSeries(1, "", 0, 1, 0x00FFFF, 2));
    points->m_shape = 4;
    points->Append(2, 2, false);
    CAxis& y = *g.m_axes[1];
    // Minimum equals maximum, so scaling by the span would divide by zero. The paint must still
    // place the marker and one tick.
    y.SetRange(3, 3);
    const QImage img = paint(g);
    EXPECT_EQ(countColour(img, QRect(0, 0, 640, 480), rgb(0x123456)), 0) << "one point is no line";
    EXPECT_GT(countColour(img, QRect(points->PixelX(2) - 3, points->PixelY(2) - 3, 7, 7), rgb(0x00FFFF)), 0);
    // A flat axis: one tick in the middle and no grid lines.
    EXPECT_EQ(y.m_pGrid->m_tickCount, 0);
    // Half the axis length up from its bottom end, whatever the sign of the difference.
    const int mid = y.m_startPx - std::abs((y.m_endPx - y.m_startPx) / 2);
    EXPECT_EQ(img.pixel(y.m_rect.right - 3, mid), rgb(kAxis));
    EXPECT_EQ(countColour(img, QRect(g.m_plotRect.left + 1, g.m_plotRect.top + 1, 200, g.m_plotRect.height() - 2), rgb(kGridY)), 0);
}

TEST(PlotixDraw, ColumnReductionKeepsThePicture)
{
    // shape 0: x rising; 1: with gaps (not-a-number values); 2: x going back at times;
    // 3 and 4: a noisy line lying along the bottom and the top edge, a pixel or two wide.
    auto render = [](bool reduce, std::size_t n, int shape) {
        PlotixGraph g;
        colour(g);
        // The whole series fits the axis. In a picture 700 pixels wide, 120000 points put more
        // than 170 in each column, 3000 put more than 4, and 50 leave columns without a point.
        g.m_axes[0]->SetRange(0, static_cast<double>(n));
        g.m_axes[1]->SetRange(-50, 50);
        auto* s = static_cast<CLineSeries*>(g.AddSeries(0, "", 0, 1, 0xFFFFFF, 1));
        s->m_bReduceColumns = reduce;
        // A fixed seed, created anew in each call, gives the full and the reduced picture the same
        // points.
        std::mt19937 rng(7);
        std::normal_distribution<double> step(0, 1.5);
        double v = 0;
        std::uniform_real_distribution<double> edge(-0.3, 0.3);
        for (std::size_t i = 0; i < n; ++i) {
            // The axis ends at 50 and the walk may reach 60, so the line crosses the edge and
            // comes back, which the reduction has to keep.
            v = std::clamp(v + step(rng), -60.0, 60.0);  // leaves the range at times
            // The noise is at most 0.3 of 100 units on fewer than 400 rows, a little over one
            // pixel. Every second stretch of 2500 points has a fifth of it, 0.06, and is nearly
            // flat.
            if (shape == 3)
                v = -50 + edge(rng) * (i % 5000 < 2500 ? 1 : 0.2);
            else if (shape == 4)
                v = 50 + edge(rng);
            double x = static_cast<double>(i);
            // Point 777 lands at 477, behind point 776, and the next one is back at 778. The
            // columns are therefore not visited in order.
            if (shape == 2 && i % 777 == 0)
                x -= 300;
            // The gap shape puts not-a-number at every 501st point, the very first included, so
            // the line also has to start after a gap.
            s->Append(x, shape == 1 && i % 501 == 0 ? NAN : v, false);
        }
        return paint(g, 700, 400);
    };
    const std::pair<int, std::size_t> cases[] = {{0, 50}, {0, 3000}, {0, 120000}, {1, 3000}, {1, 120000}, {2, 120000},
                                                     {3, 120000}, {4, 120000}};
    for (const auto& [shape, n] : cases) {
        const QImage full = render(false, n, shape), reduced = render(true, n, shape);
        int diff = 0;
        for (int yy = 0; yy < full.height(); ++yy)
            for (int xx = 0; xx < full.width(); ++xx)
                diff += full.pixel(xx, yy) != reduced.pixel(xx, yy);
        // Qt's stroker decides a rare joint pixel by the path taken, so a
        // dense series may differ in a pixel or two.
        EXPECT_LE(diff, n > 10000 ? 3 : 0) << n << " points, shape " << shape;
    }
}

TEST(PlotixDraw, RubberBandVerticalTitleAndBorders)
{
    PlotixGraph g;
    colour(g);
    g.m_zoomEnable = true;
    g.m_panEnable = true;
    g.m_axes[1]->m_pLabel->m_text = "Flow in cubic metres";
    g.m_axes[1]->m_pLabel->m_color = 0x00FF00;
    paint(g);
    // Zooming and panning are both enabled; with these button flags the drag draws the zoom band.
    g.MouseDown({100, 100}, true, false);
    g.MouseMove({200, 150}, true, false);
    QImage img = paint(g);
    // The band spans (100, 100) to (200, 150), so this pixel lies on its top edge and the next one
    // on its right edge.
    EXPECT_EQ(img.pixel(150, 100), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(200, 120), qRgb(255, 255, 255));
    // The band is drawn over the shown picture only. If it went into the stored image, it would
    // stay behind when the mouse moves on.
    EXPECT_NE(g.m_memDC.pixel(150, 100), qRgb(255, 255, 255)) << "the band is not part of the image";
    g.MouseUp({200, 150}, true, false);

    // The vertical title runs upwards: its pixels span more height than width.
    QRect title;
    // Only columns left of the plot are searched, because the vertical grid lines have the same
    // green as the title.
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < g.m_plotRect.left; ++xx)
            if (img.pixel(xx, yy) == rgb(0x00FF00))
                title = title.united(QRect(xx, yy, 1, 1));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GT(title.height(), 3 * title.width());

    struct Edge { int type; QRgb outer, inner; } edges[] = {
        {0, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {9, qRgb(0xE3, 0xE3, 0xE3), qRgb(0x69, 0x69, 0x69)},
        {10, qRgb(0xA0, 0xA0, 0xA0), qRgb(0x69, 0x69, 0x69)},
        {5, qRgb(0xE3, 0xE3, 0xE3), qRgb(0xFF, 0xFF, 0xFF)},
        {6, qRgb(0xA0, 0xA0, 0xA0), qRgb(0xFF, 0xFF, 0xFF)},
    };
    // Each type is checked on the two outermost pixel rows of the top side, at a column well away
    // from the corners.
    for (const Edge& e : edges) {
        PlotixGraph b;
        b.m_borderType = e.type;
        const QImage shot = paint(b, 200, 100);
        EXPECT_EQ(shot.pixel(50, 0), e.outer) << e.type;
        EXPECT_EQ(shot.pixel(50, 1), e.inner) << e.type;
    }
}

TEST(PlotixDraw, ResizeRebuildsTheImageAndReanchorsRealTime)
{
    // The time source is shared by all graphs, so a test that replaces it has to put the default
    // back at its end.
    SetOleNowSource([] { return 45000.5; });
    PlotixGraph g;
    g.m_bHasRealTimeAxis = true;
    CAxis& x = *g.m_axes[0];
    x.SetType(3);
    paint(g, 640, 480);
    EXPECT_NEAR(x.m_min, 45000.5, 1e-9);
    // The Real-Time axis shows one minute per 60 pixels, whole minutes only: 570 pixels give 9.
    // The span is a small difference of large day numbers, so it is rounded rather than truncated.
    const int minutes = static_cast<int>(std::lround((x.m_max - x.m_min) / kOneMinute));
    EXPECT_EQ(minutes, x.Length() / 60);
    // The clock moves on a whole day. After the change of width the axis must start at the new
    // time, not keep its old start.
    SetOleNowSource([] { return 45001.5; });
    paint(g, 800, 480);
    EXPECT_EQ(g.m_memDC.width(), 800);
    EXPECT_NEAR(x.m_min, 45001.5, 1e-9);
    SetOleNowSource({});
}

TEST(PlotixDraw, OppositeAxesTakeTheirBands)
{
    PlotixGraph g;
    colour(g);
    paint(g);
    const PRect alone = g.m_plotRect;
    CAxis& top = *g.m_axes[2];
    CAxis& right = *g.m_axes[3];
    top.m_bVisible = right.m_bVisible = true;
    top.m_color = right.m_color = kAxis;
    g.InvalidateLayout();
    const QImage img = paint(g);
    const PRect plot = g.m_plotRect;
    // With a right axis shown, its band of label width plus 10 replaces the half label and 3
    // pixels kept free without one.
    EXPECT_EQ(plot.right, 640 - 3 - 6 - (tickTextWidth("10") + 10));
    // The title's rectangle keeps its height in its bottom field.
    EXPECT_EQ(plot.top, 3 + g.m_pTitle->m_rect.bottom + tickTextHeight() + 6) << "title band, then the top axis band";
    EXPECT_GT(plot.top, alone.top);
    // Tick marks grow from the axis line towards the labels.
    const int py = right.ValueToPixel(5);
    EXPECT_EQ(img.pixel(right.m_rect.left + 2, py), rgb(kAxis));
    // The axis band begins on the plot's frame line, with no gap between them; the top axis meets
    // the plot in the same way.
    EXPECT_EQ(right.m_rect.left, plot.right);
    const int px = top.ValueToPixel(5);
    EXPECT_EQ(img.pixel(px, top.m_rect.bottom - 2), rgb(kAxis));
    EXPECT_EQ(top.m_rect.bottom, plot.top);
}

TEST(PlotixDraw, MarkerShapes)
{
    // Shapes 0 and 5 leave no mark, while the others must show the series colour.
    struct Case { int shape; bool paints; } cases[] = {{0, false}, {3, true}, {4, true}, {6, true}, {5, false}};
    for (const Case& c : cases) {
        PlotixGraph g;
        colour(g);
        auto* s = static_cast<CPointSeries*>(g.AddSeries(1, "pts", 0, 1, 0x00FFFF, 1));
        s->m_shape = c.shape;
        s->m_markerWidth = s->m_markerHeight = 9;
        s->Append(5, 5, false);
        const QImage img = paint(g);
        // A marker of 9 pixels reaches 4 to each side of its centre, so the 13-pixel square leaves
        // 2 pixels to spare all round.
        const QRect around(s->PixelX(5) - 6, s->PixelY(5) - 6, 13, 13);
        EXPECT_EQ(countColour(img, around, rgb(0x00FFFF)) > 0, c.paints) << c.shape;
        // Painting the same point again leaves the picture as it was.
        const QImage image0 = g.m_memDC.copy();
        s->Draw(nullptr);
        QPainter p(&g.m_memDC);
        s->Draw(&p);
        // Painting has to be finished before the image under the painter is compared.
        p.end();
        EXPECT_EQ(image0, g.m_memDC) << c.shape;
    }
}

TEST(PlotixDraw, LiveWindowFollowsTheNewestPointAndStaysPut)
{
    const double start = 45000.5;
    SetOleNowSource([=] { return start; });
    PlotixGraph g;
    g.m_bHasRealTimeAxis = true;
    CAxis& x = *g.m_axes[0];
    x.SetType(3);
    CSeries* s = g.AddSeries(0, "live", 0, 1, 0xFFFFFF, 1);
    paint(g);
    // The window's width must stay the same while it scrolls. At one minute per 60 pixels it
    // covers at most 10 minutes, far less than the hour of points added below.
    const double span = x.m_max - x.m_min;
    ASSERT_GT(span, 0);
    // An hour of points, one a second: most now lie before the window.
    for (int i = 0; i < 3600; ++i)
        s->Append(start + i / 86400.0, i % 10, true);
    g.RequestRepaint();
    paint(g);
    // The first point has index 0, so the last of 3600 lies 3599 seconds after the start.
    const double newest = start + 3599 / 86400.0;
    EXPECT_NEAR(x.m_max, newest, 1e-9);
    // Repaints without new points must not scroll again; a shift applied once more each time would
    // let the window drift.
    for (int i = 0; i < 3; ++i) {
        g.RequestRepaint();
        paint(g);
        EXPECT_NEAR(x.m_max, newest, 1e-9) << "repaint " << i;
        EXPECT_NEAR(x.m_max - x.m_min, span, 1e-9);
    }
    // The next point a second later moves the window by that second.
    s->Append(newest + 1 / 86400.0, 3, true);
    g.RequestRepaint();
    paint(g);
    // One second is about 1.2e-5 days, far above the tolerance, so a missed scroll would fail
    // here.
    EXPECT_NEAR(x.m_max, newest + 1 / 86400.0, 1e-9);
    SetOleNowSource({});
}

TEST(PlotixDraw, TinyAndOddWindowsPaintWithoutTrouble)
{
    SetOleNowSource([] { return 45000.5; });
    for (int type = 1; type <= 4; ++type) {
        // Several of these sizes are smaller than the borders, title and axis bands together, so
        // the space left for the plot can be nothing at all.
        for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(12, 9), QSize(30, 500), QSize(900, 40)}) {
            PlotixGraph g;
            // Set for every type, so the Real-Time handling also meets graphs whose axes are of
            // another type.
            g.m_bHasRealTimeAxis = true;
            g.m_pLegend->m_bVisible = true;
            for (auto& a : g.m_axes) {
                a->m_bVisible = true;
                a->SetType(type);
                a->m_pLabel->m_text = "label";
            }
            CSeries* s = g.AddSeries(0, "named", 0, 1, 0xFF, 1);
            for (int i = 0; i < 50; ++i)
                s->Append(45000.5 + i * kOneMinute, i, true);
            // A painter cannot work on an empty image, so the image is at least 1 by 1. OnDraw
            // still receives the real size, zero included.
            QImage out(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
            QPainter p(&out);
            g.OnDraw(&p, {0, 0, size.width(), size.height()});
            // The second paint takes the repaint path on a graph already laid out, with the same
            // extreme sizes.
            g.RequestRepaint();
            g.OnDraw(&p, {0, 0, size.width(), size.height()});
            // Tick counts stay within the axis length in pixels plus 2, so a tiny axis cannot lead
            // to an endless row of ticks.
            for (auto& a : g.m_axes)
                EXPECT_LE(a->TickCount(), a->Length() + 2) << type;
        }
    }
    SetOleNowSource({});
}
