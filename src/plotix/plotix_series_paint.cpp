// Painting of series: incremental, complete, and their legend entries.
#include "plotix/plotix_axis.h"
#include "plotix/plotix_graph.h"
#include "plotix/plotix_paint.h"
#include "plotix/plotix_series.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plotix {

bool CSeries::canPaint(QPainter* dc) const { return m_bVisible && dc && dc->isActive(); }

void CSeries::beginPaint(QPainter* dc) const
{
    dc->save();
    dc->setBackgroundMode(Qt::TransparentMode);
    dc->setClipRect(QRect(m_rect.left, m_rect.top, m_rect.width(), m_rect.height()), Qt::IntersectClip);
}

void CSeries::endPaint(QPainter* dc) const
{
    dc->setClipping(false);
    dc->restore();
}

// ---------------------------------------------------------------- line series

bool CLineSeries::MappingKey::operator==(const MappingKey& o) const
{
    auto same = [](const AxisMapper& a, const AxisMapper& b) {
        return a.mode == b.mode && a.len == b.len && a.min == b.min && a.max == b.max;
    };
    return same(x, o.x) && same(y, o.y) && xStart == o.xStart && yStart == o.yStart
        && xHorizontal == o.xHorizontal && yHorizontal == o.yHorizontal && version == o.version;
}

CLineSeries::MappingKey CLineSeries::currentKey() const
{
    MappingKey k;
    k.x = m_pXAxis->Mapper();
    k.y = m_pYAxis->Mapper();
    k.xStart = m_pXAxis->m_startPx;
    k.yStart = m_pYAxis->m_startPx;
    k.xHorizontal = m_pXAxis->m_bHorizontal;
    k.yHorizontal = m_pYAxis->m_bHorizontal;
    k.version = m_version;
    return k;
}

void CLineSeries::buildPolyline(QPolygon& out) const
{
    const std::size_t n = m_points.size();
    const AxisMapper mx = m_pXAxis->Mapper(), my = m_pYAxis->Mapper();
    CAxis& ax = *m_pXAxis;
    CAxis& ay = *m_pYAxis;
    const DataPoint* newest = n ? &m_points[n - 1] : nullptr;
    auto pixel = [&](const DataPoint& p) {
        const int dx = mx.Offset(p.x), dy = my.Offset(p.y);
        if (&p == newest) {
            if ((dx > mx.len || dx < 0) && std::isfinite(p.x))
                ax.RequestScroll(dx, p.x);
            if ((dy > my.len || dy < 0) && std::isfinite(p.y))
                ay.RequestScroll(dy, p.y);
        }
        return QPoint(ax.FromOffset(dx), ay.FromOffset(dy));
    };

    out.clear();
    // Worth it only with several points per column.
    const bool reduce = m_bReduceColumns && m_penStyle == 0 && m_penWidth <= 1 && m_pXAxis->m_bHorizontal
        && n > 4 * static_cast<std::size_t>(mx.len + 1);
    if (!reduce) {
        out.resize(static_cast<qsizetype>(n));
        QPoint* dst = out.data();
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = pixel(m_points[i]);
        return;
    }
    // A run of points in one pixel column becomes its first point, its two
    // extremes in the order met and its last point: the full path fills the
    // column between its extremes, so the pixels stay the same. Runs that
    // cross the clip edge keep all their points, since where a clipped
    // segment ends depends on its direction.
    out.reserve(static_cast<qsizetype>(std::min<std::size_t>(n, 4 * static_cast<std::size_t>(mx.len + 2) + 8)));
    const int clipTop = m_rect.top, clipBottom = m_rect.bottom - 1;
    QPoint first, last, lo, hi;
    std::size_t loAt = 0, hiAt = 0, runStart = 0;
    bool open = false;
    auto addPoint = [&](const QPoint& p) {
        if (out.isEmpty() || out.back() != p)
            out.append(p);
    };
    // A run of the ordered path that lies along the clip edge: its values
    // and their offsets, the lowest and highest.
    bool edgeRun = false;
    double runMin = 0, runMax = 0;
    int runMinOffset = 0, runMaxOffset = 0;
    const bool monotone = my.mode == AxisMapper::Mode::Linear && my.max > my.min;
    auto flush = [&](std::size_t end, bool whole) {
        if (whole || lo.y() < clipTop || hi.y() > clipBottom) {
            if (!whole && edgeRun && monotone && runMaxOffset - runMinOffset <= 1) {
                // Every point keeps its own pixel, but on a linear axis the
                // offset never falls as the value rises: a value up to one
                // known to give the lower offset gives it too, and one from a
                // value known to give the higher. Few points need mapping.
                double lowUpTo = runMin, highFrom = runMax;
                for (std::size_t k = runStart; k < end; ++k) {
                    const double v = m_points[k].y;
                    int d;
                    if (v <= lowUpTo || runMaxOffset == runMinOffset) {
                        d = runMinOffset;
                    } else if (v >= highFrom) {
                        d = runMaxOffset;
                    } else {
                        d = my.Offset(v);
                        (d == runMinOffset ? lowUpTo : highFrom) = v;
                    }
                    addPoint(QPoint(lo.x(), ay.FromOffset(d)));
                }
                return;
            }
            for (std::size_t k = runStart; k < end; ++k)
                addPoint(pixel(m_points[k]));
            return;
        }
        addPoint(first);
        addPoint(loAt <= hiAt ? lo : hi);
        addPoint(loAt <= hiAt ? hi : lo);
        addPoint(last);
    };
    if (m_sortedX && m_nanY == 0 && n > 1) {
        // x never decreases: each column is one index range, found by
        // galloping search, and its extremes come from the raw values (the
        // mapping keeps their order), so most points are never mapped.
        const PointBuffer& pts = m_points;
        auto column = [&](std::size_t i) { return ax.FromOffset(mx.Offset(pts[i].x)); };
        const bool flipped = !m_pYAxis->m_bHorizontal;  // larger values sit higher
        std::size_t begin = 0;
        while (begin < n) {
            const int col = column(begin);
            std::size_t step = 1, lo_i = begin, hi_i = begin + 1;
            while (hi_i < n && column(hi_i) == col) {
                lo_i = hi_i;
                step *= 2;
                hi_i = std::min(n, hi_i + step);
            }
            while (hi_i - lo_i > 1) {  // column(lo_i) == col, column(hi_i) != col or hi_i == n
                const std::size_t mid = lo_i + (hi_i - lo_i) / 2;
                (column(mid) == col ? lo_i : hi_i) = mid;
            }
            const std::size_t end = hi_i;
            if (end == n) {
                runStart = begin;
                open = true;
                break;  // the last column keeps all its points (below)
            }
            double vmin = pts[begin].y, vmax = vmin;
            std::size_t minAt = begin, maxAt = begin;
            for (std::size_t k = begin + 1; k < end; ++k) {
                const double v = pts[k].y;
                if (v < vmin) {
                    vmin = v;
                    minAt = k;
                }
                if (v > vmax) {
                    vmax = v;
                    maxAt = k;
                }
            }
            first = pixel(pts[begin]);
            last = pixel(pts[end - 1]);
            runMin = vmin;
            runMax = vmax;
            runMinOffset = my.Offset(vmin);
            runMaxOffset = my.Offset(vmax);
            edgeRun = true;
            const int yLow = ay.FromOffset(runMinOffset), yHigh = ay.FromOffset(runMaxOffset);
            lo = QPoint(col, flipped ? yHigh : yLow);   // the smallest pixel y
            hi = QPoint(col, flipped ? yLow : yHigh);
            loAt = flipped ? maxAt : minAt;  // in the order the path meets them
            hiAt = flipped ? minAt : maxAt;
            runStart = begin;
            flush(end, false);
            begin = end;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const QPoint p = pixel(m_points[i]);
            if (open && p.x() == first.x()) {
                if (p.y() < lo.y()) {
                    lo = p;
                    loAt = i;
                }
                if (p.y() > hi.y()) {
                    hi = p;
                    hiAt = i;
                }
                last = p;
                continue;
            }
            if (open)
                flush(i, false);
            first = last = lo = hi = p;
            loAt = hiAt = runStart = i;
            open = true;
        }
    }
    // The path's end pixel is left out unless another segment covers it, so
    // the last column keeps all its points.
    if (open)
        flush(n, true);
}

void CLineSeries::Draw(QPainter* dc)
{
    if (!canPaint(dc))
        return;
    MapNewest();
    DrawPending(dc, static_cast<int>(m_points.size()));
}

void CLineSeries::MapNewest(int end)
{
    const int count = EndOf(end);
    if (count < 2 || !m_bVisible || m_drawn >= count - 1)
        return;
    ScrollForNewest(count);
}

void CLineSeries::DrawPending(QPainter* dc, int end)
{
    const int count = std::min(end, static_cast<int>(m_points.size()));
    if (count < 2 || !canPaint(dc) || m_drawn >= count - 1)
        return;
    beginPaint(dc);
    dc->setPen(GdiPen(m_color, m_penWidth, m_penStyle));
    const int from = std::max(0, m_drawn);
    // QuietPixelOf with the mappings taken once.
    const AxisMapper mx = m_pXAxis->Mapper(), my = m_pYAxis->Mapper();
    const CAxis& ax = *m_pXAxis;
    const CAxis& ay = *m_pYAxis;
    QPolygon pts(count - from);
    QPoint* dst = pts.data();
    for (int i = from; i < count; ++i) {
        const DataPoint& p = m_points[static_cast<std::size_t>(i)];
        *dst++ = QPoint(ax.FromOffset(mx.Offset(p.x)), ay.FromOffset(my.Offset(p.y)));
    }
    dc->drawPolyline(pts);
    m_drawn = count - 1;
    endPaint(dc);
}

void CLineSeries::SkipNewPoints(int end)
{
    const int count = EndOf(end);
    if (count < 2 || !m_bVisible || m_drawn >= count - 1)
        return;
    ScrollForNewest(count);
    m_drawn = count - 1;
}

void CLineSeries::DrawAll(QPainter* dc)
{
    if (m_points.size() < 2 || !canPaint(dc))
        return;
    // Time axes move all the time and raise scroll requests while mapping;
    // a static graph reuses its mapped points until data or ranges change.
    const bool cacheable = m_pXAxis->m_type != 3 && m_pYAxis->m_type != 3;
    const MappingKey key = currentKey();
    if (!cacheable || !m_cacheValid || !(key == m_cachedKey)) {
        buildPolyline(m_cached);
        m_cachedKey = key;
        m_cacheValid = cacheable;
    }
    beginPaint(dc);
    dc->setPen(GdiPen(m_color, m_penWidth, m_penStyle));
    dc->drawPolyline(m_cached);
    endPaint(dc);
    if (!cacheable)
        m_cached = QPolygon();
}

int CLineSeries::DrawLegendEntry(QPainter* dc, int x, int y, int markerWidth, COLORREF textColor)
{
    if (m_name.empty() || !dc || !dc->isActive())
        return 0;
    dc->save();
    const QString name = ToQString(m_name);
    const int cy = TextExtent(dc, name).cy;
    dc->setPen(ToQColor(textColor));
    TextOut(dc, x + markerWidth + 7, y, name);
    dc->setPen(GdiPen(m_color, m_penWidth, m_penStyle));
    dc->setBrush(ToQColor(m_color));
    const QRect box(QPoint(x + 3, y + 4), QPoint(x + markerWidth + 3 - 1, y + cy - 4 - 1));
    if (box.width() > 0 && box.height() > 0)
        dc->drawEllipse(box);
    dc->restore();
    return cy;
}

// ---------------------------------------------------------------- point series

void CPointSeries::drawMarker(QPainter* dc, const PRect& r) const
{
    const QRect box(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    switch (m_shape) {
    case 3:
        dc->drawEllipse(box);
        break;
    case 4:
        dc->drawRect(box);
        break;
    case 6: {
        const QPoint tri[] = {{r.left, r.bottom}, {r.left + (r.right - r.left) / 2, r.top}, {r.right, r.bottom}};
        dc->drawPolygon(tri, 3);
        break;
    }
    default:
        break;
    }
}

void CPointSeries::drawMarkers(QPainter* dc, int from, int to, bool quiet)
{
    beginPaint(dc);
    dc->setPen(QPen(Qt::black, 0));  // the off-screen context's default pen
    dc->setBrush(ToQColor(m_color));
    const int hw = m_markerWidth / 2, hh = m_markerHeight / 2;
    for (int i = from; i < to; ++i) {
        const QPoint c = quiet ? QuietPixelOf(static_cast<std::size_t>(i)) : PixelOf(static_cast<std::size_t>(i));
        drawMarker(dc, {c.x() - hw, c.y() - hh, c.x() + hw, c.y() + hh});
    }
    endPaint(dc);
}

void CPointSeries::Draw(QPainter* dc)
{
    if (!canPaint(dc))
        return;
    MapNewest();
    DrawPending(dc, static_cast<int>(m_points.size()));
}

void CPointSeries::MapNewest(int end)
{
    const int count = EndOf(end);
    if (!m_bVisible || m_drawn >= count)
        return;
    ScrollForNewest(count);
}

void CPointSeries::DrawPending(QPainter* dc, int end)
{
    const int count = std::min(end, static_cast<int>(m_points.size()));
    if (!canPaint(dc) || m_drawn >= count)
        return;
    drawMarkers(dc, std::max(0, m_drawn), count, true);
    m_drawn = count;
}

void CPointSeries::SkipNewPoints(int end)
{
    const int count = EndOf(end);
    if (!m_bVisible || m_drawn >= count)
        return;
    ScrollForNewest(count);
    m_drawn = count;
}

void CPointSeries::DrawAll(QPainter* dc)
{
    if (!canPaint(dc))
        return;
    drawMarkers(dc, 0, static_cast<int>(m_points.size()));
}

int CPointSeries::DrawLegendEntry(QPainter* dc, int x, int y, int markerWidth, COLORREF textColor)
{
    if (m_name.empty() || !dc || !dc->isActive())
        return 0;
    dc->save();
    const QString name = ToQString(m_name);
    const int cy = TextExtent(dc, name).cy;
    dc->setPen(ToQColor(textColor));
    TextOut(dc, x + markerWidth + 6, y, name);
    // Markers taller than the text start at the entry's top, others are centred.
    const int top = m_markerHeight >= cy ? y : y + (cy - m_markerHeight) / 2;
    dc->setPen(QPen(Qt::black, 0));
    dc->setBrush(ToQColor(m_color));
    drawMarker(dc, {x + 4, top, x + 4 + m_markerWidth, top + m_markerHeight});
    dc->restore();
    return std::max(m_markerHeight, cy);
}

}  // namespace plotix
