// The control's graph: element ownership, series management, zoom stack,
// layout and painting through the off-screen image, and mouse gestures.
#include "plotix/plotix_graph.h"

#include "plotix/plotix_paint.h"

#include <QPainter>
#include <algorithm>

namespace plotix {

// Owns the axes, series, legend and title and paints them into an off-screen image, m_memDC, which
// OnDraw copies to the widget. New points and axis titles go into that image at once, or into a
// queue while m_bDeferPaint is set; the queue is flushed or dropped before anything that would
// change its mapping or its series. InvalidateLayout discards the image, and FullLayout rebuilds
// it on the next OnDraw, while scrolls and repaint requests take QuickRepaint, which keeps the
// measured rectangles. Other code relies on the axis order set here: 0 and 1 are the first
// horizontal and vertical axis, 2 and 3 their opposites, hidden at first.
PlotixGraph::PlotixGraph()
{
    m_axes.push_back(std::make_unique<CAxis>(this, true, false));
    m_axes.push_back(std::make_unique<CAxis>(this, false, false));
    m_axes.push_back(std::make_unique<CAxis>(this, true, true));
    m_axes.push_back(std::make_unique<CAxis>(this, false, true));
    m_axes[2]->m_bVisible = false;
    m_axes[3]->m_bVisible = false;
    m_pLegend = std::make_unique<CLegend>(this);
    m_pTitle = std::make_unique<CTitle>(this);
    m_pTitle->m_lines.push_back("Tessaron");
}

PlotixGraph::~PlotixGraph()
{
    // The queue holds raw pointers to series and must be empty before they are destroyed.
    dropPending();
    // Series detach from the axes, so they go first.
    m_series.clear();
}

CSeries* PlotixGraph::AddSeries(int kind, const std::string& name, int haxis, int vaxis, COLORREF color, short id)
{
    std::unique_ptr<CSeries> s;
    if (kind == 0)
        s = std::make_unique<CLineSeries>(this, m_axes[0].get(), m_axes[1].get());
    else if (kind == 1)
        s = std::make_unique<CPointSeries>(this, m_axes[0].get(), m_axes[1].get());
    else
        return nullptr;
    // Only haxis 2 and vaxis 3 select the opposite axes; other values fall back to axis 0 or 1
    // instead of failing. The pointer returned below is borrowed, as m_series owns the series.
    s->MoveToXAxis(m_axes[haxis == 2 ? 2 : 0].get());
    s->MoveToYAxis(m_axes[vaxis == 3 ? 3 : 1].get());
    s->m_color = color;
    s->m_name = name;
    s->m_id = id;
    s->m_rect = m_plotRect;
    m_series.push_back(std::move(s));
    return m_series.back().get();
}

void PlotixGraph::RemoveSeries(short id)
{
    // Flushed rather than dropped, so that points queued for the remaining series still reach the
    // image. It must precede the erase, since the queue points at the series.
    FlushPendingPaints();
    // Ids need not be unique: every series carrying this id is removed.
    std::erase_if(m_series, [id](const std::unique_ptr<CSeries>& s) { return s->m_id == id; });
}

bool PlotixGraph::RemoveAllSeries()
{
    dropPending();
    if (m_series.empty())
        return false;
    m_series.clear();
    return true;
}

CSeries* PlotixGraph::SeriesAt(int position) const
{
    if (position < 0 || position >= SeriesCount())
        return nullptr;
    return m_series[static_cast<std::size_t>(position)].get();
}

void PlotixGraph::RetitleRealTime(CAxis& axis, double v)
{
    const std::string before = axis.m_pLabel->m_text;
    axis.SetTimeLabel(v);
    // The label is painted only if its text changed, as a new time often gives the same title.
    if (axis.m_pLabel->m_text != before)
        PaintAxisLabel(axis);
}

template <class PositionOf>
bool PlotixGraph::appendBatch(PositionOf positionOf, const double* x, const double* y, int n, bool paintNow,
                              bool oneSeries)
{
    auto axisIndex = [this](const CAxis* a) {
        for (std::size_t i = 0; i < m_axes.size(); ++i)
            if (m_axes[i].get() == a)
                return static_cast<int>(i);
        return -1;
    };
    // A run of single appends leaves each axis as the auto-scale after the
    // last point on it found it: before that series dropped its oldest point.
    int lastOnAxis[4] = {-1, -1, -1, -1};
    bool all = true;
    auto noteAxes = [&](const CSeries* s, int i) {
        for (const CAxis* a : {s->m_pXAxis, s->m_pYAxis})
            if (const int k = axisIndex(a); k >= 0)
                lastOnAxis[k] = i;
    };
    if (n > 0 && positionOf(0) == positionOf(n - 1) && oneSeries) {
        // A run: its last point is the last on both of its axes.
        if (CSeries* s = SeriesAt(positionOf(0)))
            noteAxes(s, n - 1);
        else
            all = false;
    } else {
        // Records the last point index for each axis. With two series that share axes 0 and 1 and
        // three points, both entries end at 1; point 2 finds no series and sets all to false. Each
        // axis is then scaled once, at point 1.
        for (int i = 0; i < n; ++i) {
            if (CSeries* s = SeriesAt(positionOf(i)))
                noteAxes(s, i);
            else
                all = false;
        }
    }
    std::vector<CSeries*> touched;
    double lastTime[4] = {};
    bool retitle[4] = {};
    CSeries* run = oneSeries && n > 0 ? SeriesAt(positionOf(0)) : nullptr;
    if (run && !m_bHasRealTimeAxis) {
        // A run on a graph without a cap: the points, then one scaling,
        // then each point painted as a single append paints it.
        const int before = static_cast<int>(run->m_points.size());
        run->AppendQuiet(x, y, n);
        run->m_pXAxis->AutoScale();
        run->m_pYAxis->AutoScale();
        // Each end is passed separately: with 10 points before and 3 appended, the calls use ends
        // 11, 12 and 13.
        if (paintNow)
            for (int k = 1; k <= n; ++k)
                PaintNewPoints(*run, before + k);
        // The run is finished, so the general loop below has nothing left to do.
        n = 0;
    }
    for (int i = 0; i < n; ++i) {
        CSeries* s = run ? run : SeriesAt(positionOf(i));
        if (!s)
            continue;
        if (touched.empty() || touched.back() != s)
            touched.push_back(s);
        s->AppendQuiet(x[i], y[i]);
        const int kx = axisIndex(s->m_pXAxis), ky = axisIndex(s->m_pYAxis);
        if (kx >= 0 && lastOnAxis[kx] == i)
            s->m_pXAxis->AutoScale();
        if (ky >= 0 && lastOnAxis[ky] == i)
            s->m_pYAxis->AutoScale();
        if (run && paintNow)
            PaintNewPoints(*s);  // before its oldest point may go
        if (!m_bHasRealTimeAxis)
            continue;
        s->DropOverCap();
        // Only the last title of each axis survives the batch.
        if (ky >= 0 && s->m_pYAxis->m_type == 3) {
            lastTime[ky] = y[i];
            retitle[ky] = true;
        }
        if (kx >= 0 && s->m_pXAxis->m_type == 3) {
            lastTime[kx] = x[i];
            retitle[kx] = true;
        }
    }
    if (paintNow && !run) {
        // In series order, as single appends paint them: point i of a poll
        // goes to the series at position i.
        for (CSeries* s : touched)
            PaintNewPoints(*s);
    }
    for (int k = 0; k < 4; ++k)
        if (retitle[k])
            RetitleRealTime(*m_axes[static_cast<std::size_t>(k)], lastTime[k]);
    return all;
}

bool PlotixGraph::AppendEach(const double* x, const double* y, int n, bool paintNow)
{
    return appendBatch([](int i) { return i; }, x, y, n, paintNow, false);
}

bool PlotixGraph::AppendRun(int position, const double* x, const double* y, int n, bool paintNow)
{
    // Tested here so that a missing series is reported even for an empty run.
    if (!SeriesAt(position))
        return false;
    return appendBatch([position](int) { return position; }, x, y, n, paintNow, true);
}

void PlotixGraph::OnScrollRequested()
{
    // Without a Real-Time axis the request is ignored. Otherwise the next OnDraw applies the
    // scroll through QuickRepaint, and panning is switched off.
    if (m_bHasRealTimeAxis) {
        m_bScrollAxes = true;
        m_panEnable = false;
    }
}

void PlotixGraph::Invalidate()
{
    if (onInvalidate)
        onInvalidate();
}

// Repaints with the present layout, unlike InvalidateLayout, which makes every rectangle be
// measured again.
void PlotixGraph::RequestRepaint()
{
    m_bRepaint = true;
    Invalidate();
}

void PlotixGraph::InvalidateLayout()
{
    dropPending();
    if (!m_memDC.isNull()) {
        m_memDC = QImage();
        m_bLayoutValid = false;
    }
    Invalidate();
}

void PlotixGraph::PaintNewPoints(CSeries& series, int end)
{
    if (m_memDC.isNull())
        return;  // the first full layout paints everything
    end = series.EndOf(end);
    if (WholeImageDue()) {
        // Still mapped: the newest point may ask a Real-Time axis to scroll.
        series.SkipNewPoints(end);
        return;
    }
    if (!m_bDeferPaint) {
        series.MapNewest(end);
        QPainter p(&m_memDC);
        series.DrawPending(&p, end);
        return;
    }
    series.MapNewest(end);
    if (WholeImageDue()) {
        series.SkipNewPoints(end);  // that point asked for a scroll: all is repainted
        return;
    }
    // One paint for each that would have painted at once: where two lines
    // of one polyline meet is drawn otherwise than where two polylines do.
    m_pendingPaints.emplace_back(&series, series.m_droppedPoints + std::uint64_t(end));
    // Counts this series' entries in the queue, which lets IsPending answer without searching it.
    ++series.m_pendingPaints;
}

void PlotixGraph::PaintAxisLabel(CAxis& axis)
{
    if (m_memDC.isNull() || WholeImageDue())
        return;  // the next paint paints everything
    if (!m_bDeferPaint) {
        QPainter p(&m_memDC);
        axis.m_pLabel->Draw(&p);
        return;
    }
    // One bit for each axis, so several title changes before a flush paint the label once, with
    // its latest text.
    for (std::size_t i = 0; i < m_axes.size(); ++i)
        if (m_axes[i].get() == &axis)
            m_pendingLabels |= 1u << i;
}

void PlotixGraph::FlushPendingPaints()
{
    if (!HasPendingPaints())
        return;
    if (m_memDC.isNull() || WholeImageDue()) {
        dropPending();
        return;
    }
    QPainter p(&m_memDC);
    // Queued ends count dropped points as well, so they stay valid when old points go. End 20
    // queued after 5 drops is stored as 25; after 2 more drops it becomes 25 - 7 = 18, the same
    // point.
    for (const auto& [s, end] : m_pendingPaints)
        s->DrawPending(&p, static_cast<int>(end - s->m_droppedPoints));
    for (std::size_t i = 0; i < m_axes.size(); ++i)
        if (m_pendingLabels & (1u << i))
            m_axes[i]->m_pLabel->Draw(&p);
    dropPending();
}

bool PlotixGraph::IsPending(const CSeries* series) const { return series->m_pendingPaints > 0; }

// ---------------------------------------------------------------- zoom

void PlotixGraph::ZoomPush(const PRect& r)
{
    ZoomRecord rec{};
    for (int i = 0; i < 4; ++i) {
        const CAxis& a = *m_axes[static_cast<std::size_t>(i)];
        rec.axis[i] = a.m_bVisible ? ZoomRecord::Pair{a.m_min, a.m_max} : ZoomRecord::Pair{0, 0};
    }
    m_zoomStack.push_back(rec);
    for (auto& a : m_axes) {
        if (!a->m_bVisible)
            continue;
        double lo, hi;
        // The new range is read through the old mapping, so both edges must be converted before
        // SetMinMax changes it. On a vertical axis values grow upwards while pixels grow
        // downwards, hence the bottom edge gives the minimum.
        if (a->m_bHorizontal) {
            lo = a->PixelToValue(r.left);
            hi = a->PixelToValue(r.right);
        } else {
            lo = a->PixelToValue(r.bottom);
            hi = a->PixelToValue(r.top);
        }
        a->SetMinMax(lo, hi);
    }
    m_zoomRect = {};
    InvalidateLayout();
}

void PlotixGraph::ZoomPop()
{
    if (m_zoomStack.empty())
        return;
    const ZoomRecord rec = m_zoomStack.back();
    for (int i = 0; i < 4; ++i) {
        CAxis& a = *m_axes[static_cast<std::size_t>(i)];
        if (a.m_bVisible)
            a.SetMinMax(rec.axis[i].min, rec.axis[i].max);
    }
    m_zoomStack.pop_back();
    InvalidateLayout();
}

// ---------------------------------------------------------------- painting

void PlotixGraph::OnDraw(QPainter* dc, const PRect& bounds)
{
    if (!m_bLayoutValid || !(bounds == m_boundsRect))
        dropPending();  // the full layout paints everything
    FlushPendingPaints();
    if (!m_bLayoutValid || !(bounds == m_boundsRect)) {
        FullLayout(bounds);
        m_bLayoutValid = true;
    }
    // FullLayout clears both flags, so a fresh layout is not painted a second time here.
    if (m_bScrollAxes || m_bRepaint)
        QuickRepaint(bounds);
    if (!dc || !dc->isActive())
        return;
    if (!m_memDC.isNull())
        dc->drawImage(QPoint(0, 0), m_memDC, QRect(0, 0, bounds.width(), bounds.height()));
    // The zoom frame is drawn on the target and not in the image, so the next paint removes it
    // without having to erase anything.
    if (m_zoomEnable && m_bDragging) {
        dc->save();
        dc->setPen(GdiPen(0xFFFFFF));
        FrameRect(dc, m_zoomRect);
        dc->restore();
    }
}

void PlotixGraph::paintBackground(QPainter& p, const PRect& bounds)
{
    FillRect(&p, bounds, ToQColor(m_backColor));
    DrawEdge(&p, bounds, m_borderType);
}

void PlotixGraph::paintFrame(QPainter& p)
{
    p.save();
    p.setPen(GdiPen(m_borderColor));
    FrameRect(&p, m_plotRect);
    p.restore();
}

void PlotixGraph::FullLayout(const PRect& bounds)
{
    dropPending();
    // The image has the size of the bounds, so a new size needs a new one.
    if (!(bounds == m_boundsRect) && !m_memDC.isNull())
        m_memDC = QImage();
    m_plotRect = bounds;
    m_boundsRect = bounds;
    PRect r = bounds;
    if (m_memDC.isNull()) {
        const int w = std::max(1, bounds.width()), h = std::max(1, bounds.height());
        m_memDC = QImage(w, h, QImage::Format_RGB32);
        m_memDC.fill(Qt::black);
        for (auto& a : m_axes)
            a->m_bTimeReset = true;
    }
    QPainter p(&m_memDC);
    paintBackground(p, r);
    r = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};

    const PSize title = m_pTitle->GetSize(&p);
    const int titleTop = r.top;
    r.top += title.cy;

    const PSize legend = m_pLegend->GetSize(&p);
    // The legend is left out when it would not fit: at a width of 200 the 3-pixel insets leave
    // 194, so it must be narrower than 188.
    if (legend.cx < r.width() - 6 && legend.cy < r.height()) {
        r.right -= legend.cx + 6;
        m_pLegend->SetPosition(r.right + 1, r.height() / 2 - legend.cy / 2, legend);
        m_pLegend->Draw(&p);
    }

    // Every axis has to be measured before one is placed, because each Measure may change the plot
    // rectangle that SetLayout then uses.
    for (auto& a : m_axes) {
        a->UpdateTicks();
        a->Measure(&p, r, m_plotRect);
    }
    FillRect(&p, m_plotRect, ToQColor(m_chartColor));
    for (auto& a : m_axes) {
        a->SetLayout(r, m_plotRect);
        a->Draw(&p);
    }

    p.save();
    p.setPen(GdiPen(m_borderColor));
    m_pTitle->m_rect = {m_plotRect.left, titleTop, m_plotRect.right, title.cy};
    m_pTitle->Draw(&p);
    FrameRect(&p, m_plotRect);
    p.restore();

    for (auto& s : m_series) {
        s->m_rect = m_plotRect;
        s->DrawAll(&p);
    }
    m_bScrollAxes = false;
    m_bRepaint = false;
}

void PlotixGraph::QuickRepaint(const PRect& bounds)
{
    // Without a layout or an image there is nothing to reuse. The flags stay set, and FullLayout
    // clears them later.
    if (!m_bLayoutValid || m_memDC.isNull())
        return;
    dropPending();
    QPainter p(&m_memDC);
    paintBackground(p, bounds);
    m_pTitle->Draw(&p);
    m_pLegend->Draw(&p);
    FillRect(&p, m_plotRect, ToQColor(m_chartColor));
    if (m_bScrollAxes) {
        // The ranges must move before the axes and series are drawn, or they would be painted at
        // their old positions.
        for (auto& a : m_axes)
            a->ApplyScroll();
        m_bScrollAxes = false;
    }
    for (auto& a : m_axes)
        a->Draw(&p);
    paintFrame(p);
    for (auto& s : m_series)
        s->DrawAll(&p);
    m_bRepaint = false;
}

// ---------------------------------------------------------------- mouse

void PlotixGraph::MouseDown(PPoint p, bool shift, bool control)
{
    // Waiting points are drawn while the axes still have the ranges they were mapped with.
    FlushPendingPaints();
    if (m_zoomEnable && shift) {
        m_bDragging = true;
        m_zoomRect = {p.x, p.y, p.x, p.y};
    }
    if (m_panEnable && control) {
        m_bDragging = true;
        m_panAnchor = p;
    }
}

void PlotixGraph::MouseMove(PPoint p, bool shift, bool control)
{
    FlushPendingPaints();
    if (!m_bDragging)
        return;
    if (m_panEnable && control && !(p == m_panAnchor)) {
        m_axes[1]->Pan(m_panAnchor.y, p.y);
        m_axes[3]->Pan(m_panAnchor.y, p.y);
        m_axes[0]->Pan(m_panAnchor.x, p.x);
        m_axes[2]->Pan(m_panAnchor.x, p.x);
        m_bScrollAxes = true;
        Invalidate();
        // Moving the anchor makes each step pan by its own distance only: from 100 to 110 and then
        // 125 pans by 10 and by 15.
        m_panAnchor = p;
    } else if (m_zoomEnable && shift) {
        m_zoomRect.right = p.x;
        m_zoomRect.bottom = p.y;
        Invalidate();
    }
}

void PlotixGraph::MouseUp(PPoint p, bool shift, bool control)
{
    FlushPendingPaints();
    m_bDragging = false;
    if (m_zoomEnable && shift) {
        // Only a drag to the right and downwards zooms; a click or a drag the other way just
        // clears the rectangle.
        if (m_zoomRect.left < m_zoomRect.right && m_zoomRect.top < m_zoomRect.bottom)
            ZoomPush(m_zoomRect);
        else
            m_zoomRect = {};
    } else if (m_panEnable && control) {
        m_panAnchor = p;
    } else {
        // Releasing without an active zoom or pan gesture goes back one zoom level, and ZoomPop
        // does nothing when the stack is empty.
        ZoomPop();
    }
}

}  // namespace plotix
