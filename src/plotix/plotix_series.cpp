// Series data: appending, replacing and the cached value ranges.
#include "plotix/plotix_series.h"

#include "plotix/plotix_axis.h"
#include "plotix/plotix_graph.h"

#include <algorithm>
#include <cmath>

namespace plotix {

// Dropping a point only advances an index; the storage is reclaimed in batches.
void PointBuffer::pop_front()
{
    if (empty())
        return;
    ++m_head;
    // Compact once the dropped prefix outweighs the live points.
    if (m_head >= 1024 && m_head * 2 >= m_buf.size()) {
        // Moves no more live points than were dropped: with 1024 dropped out of 2000 stored, 976
        // move. That bound keeps the average cost per pop constant.
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void PointBuffer::assign(const double* x, const double* y, std::size_t n)
{
    // Also resets the head, which would otherwise offset the new points.
    clear();
    m_buf.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        m_buf.push_back({x[i], y[i]});
}

// A null axis is tolerated here and in the destructor, but appending, moving and pixel mapping
// dereference the axes. An attached axis must outlive the series, whose destructor calls it.
CSeries::CSeries(PlotixGraph* ctrl, int kind, CAxis* xAxis, CAxis* yAxis)
    : CGraphObj(ctrl), m_pYAxis(yAxis), m_pXAxis(xAxis), m_kind(kind)
{
    if (m_pXAxis)
        m_pXAxis->Attach(this);
    if (m_pYAxis)
        m_pYAxis->Attach(this);
}

CSeries::~CSeries()
{
    if (m_pXAxis)
        m_pXAxis->Detach(this);
    if (m_pYAxis)
        m_pYAxis->Detach(this);
}

// The old axis is rescaled after the series has left it, the new one after the series has joined.
// The target must not be null.
void CSeries::MoveToXAxis(CAxis* axis)
{
    if (m_pXAxis == axis)
        return;
    m_pXAxis->Detach(this);
    m_pXAxis->AutoScale();
    m_pXAxis = axis;
    m_pXAxis->Attach(this);
    m_pXAxis->AutoScale();
}

void CSeries::MoveToYAxis(CAxis* axis)
{
    if (m_pYAxis == axis)
        return;
    m_pYAxis->Detach(this);
    m_pYAxis->AutoScale();
    m_pYAxis = axis;
    m_pYAxis->Attach(this);
    m_pYAxis->AutoScale();
}

// Keeps m_lo increasing and m_hi decreasing from front to back, so the extremes are at the front.
// A value is discarded once a newer one is at least as extreme, since it would leave the window
// first. Pushing 5, 3, 4 as 0, 1, 2 leaves 3, 4 in m_lo and 5, 4 in m_hi; popping 0 then changes
// the range from 3..5 to 3..4.
void WindowExtremes::push(std::uint64_t seq, double v)
{
    if (!std::isfinite(v))
        return;
    while (!m_lo.empty() && m_lo.back().second >= v)
        m_lo.pop_back();
    m_lo.emplace_back(seq, v);
    while (!m_hi.empty() && m_hi.back().second <= v)
        m_hi.pop_back();
    m_hi.emplace_back(seq, v);
}

// The leaving value may already have been discarded or never stored, so only a front with its
// number is removed. Numbers must be popped in order.
void WindowExtremes::popFront(std::uint64_t seq)
{
    if (!m_lo.empty() && m_lo.front().first == seq)
        m_lo.pop_front();
    if (!m_hi.empty() && m_hi.front().first == seq)
        m_hi.pop_front();
}

void WindowExtremes::clear()
{
    m_lo.clear();
    m_hi.clear();
}

ValueRange WindowExtremes::range() const
{
    // The newest finite value is at the back of both deques, so they are empty together and one
    // test is enough.
    if (m_lo.empty())
        return {};
    return {m_lo.front().second, m_hi.front().second, true};
}

// Restarts the numbering at zero; from then on point i has number m_firstSeq + i.
void CSeries::recomputeRanges() const
{
    m_xExt.clear();
    m_yExt.clear();
    m_firstSeq = 0;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        m_xExt.push(i, m_points[i].x);
        m_yExt.push(i, m_points[i].y);
    }
    m_rangesDirty = false;
}

void CSeries::rescanShape()
{
    m_sortedX = true;
    m_nanY = 0;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const DataPoint& p = m_points[i];
        // NaN compares false with everything, so finiteness needs its own test.
        if (!std::isfinite(p.x) || (i > 0 && p.x < m_points[i - 1].x))
            m_sortedX = false;
        if (std::isnan(p.y))
            ++m_nanY;
    }
}

ValueRange CSeries::XRange() const
{
    if (m_rangesDirty)
        recomputeRanges();
    return m_xExt.range();
}

ValueRange CSeries::YRange() const
{
    if (m_rangesDirty)
        recomputeRanges();
    return m_yExt.range();
}

int CSeries::PixelX(double x) const { return m_pXAxis->ValueToPixel(x); }
int CSeries::PixelY(double y) const { return m_pYAxis->ValueToPixel(y); }

QPoint CSeries::PixelOf(std::size_t i) const
{
    const DataPoint& p = m_points[i];
    if (i + 1 == m_points.size())
        return {PixelX(p.x), PixelY(p.y)};
    return {m_pXAxis->ValueToPixelQuiet(p.x), m_pYAxis->ValueToPixelQuiet(p.y)};
}

void CSeries::Append(double x, double y, bool paintNow)
{
    // Must run before the push, while the last stored point is still the previous one. Once false,
    // the flag stays so until a full rescan, even if the offending point is dropped.
    if (!std::isfinite(x) || (!m_points.empty() && x < m_points[m_points.size() - 1].x))
        m_sortedX = false;
    if (std::isnan(y))
        ++m_nanY;
    m_points.push_back({x, y});
    ++m_version;
    // Dirty ranges are left alone, as the next query rebuilds them with this point included.
    // Otherwise the number follows the last one: first number 10 and 5 points give 14.
    if (!m_rangesDirty) {
        const std::uint64_t seq = m_firstSeq + m_points.size() - 1;
        m_xExt.push(seq, x);
        m_yExt.push(seq, y);
    }
    m_pXAxis->AutoScale();
    m_pYAxis->AutoScale();
    if (paintNow && m_pCtrl)
        m_pCtrl->PaintIntoImage(*this);
    if (m_pCtrl && m_pCtrl->m_bHasRealTimeAxis) {
        // One point leaves per append, so a series at the cap keeps its length. This comes after
        // painting, while m_drawn still matches the indices.
        if (m_points.size() > static_cast<std::size_t>(kRealTimePointCap)) {
            if (std::isnan(m_points[0].y))
                --m_nanY;
            m_points.pop_front();
            ++m_version;
            if (!m_rangesDirty) {
                // Both pops need the old first number, so it is advanced last.
                m_xExt.popFront(m_firstSeq);
                m_yExt.popFront(m_firstSeq);
                ++m_firstSeq;
            }
            // The painter's mark never goes below the first point.
            m_drawn = std::max(0, m_drawn - 1);
        }
        // The title shows whole seconds: points of one poll share its text,
        // which is painted once.
        auto retitle = [this](CAxis& axis, double v) {
            // Copied, because SetTimeLabel may change the text it is compared with.
            const std::string before = axis.m_pLabel->m_text;
            axis.SetTimeLabel(v);
            if (axis.m_pLabel->m_text != before)
                m_pCtrl->PaintIntoImage(*axis.m_pLabel);
        };
        if (m_pYAxis->m_type == 3)
            retitle(*m_pYAxis, y);
        if (m_pXAxis->m_type == 3)
            retitle(*m_pXAxis, x);
    }
}

void CSeries::SetData(const double* x, const double* y, int n)
{
    // A negative count or missing array empties the series.
    if (n < 0 || (n > 0 && (!x || !y)))
        n = 0;
    m_points.assign(x, y, static_cast<std::size_t>(n));
    rescanShape();
    // The next incremental paint starts again from the first point.
    m_drawn = 0;
    ++m_version;
    // Comes before the rescaling so that a range queried there is rebuilt from the new points.
    invalidateRanges();
    m_pXAxis->AutoScale();
    m_pYAxis->AutoScale();
}

// A refused index is handed back with nothing changed; an accepted one returns 0. Each edit
// rescans all points, so SetData suits bulk changes better.
int CSeries::SetX(int i, double v)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_points.size())
        return i;
    m_points[static_cast<std::size_t>(i)].x = v;
    ++m_version;
    rescanShape();
    invalidateRanges();
    m_pXAxis->AutoScale();
    if (m_pCtrl)
        m_pCtrl->Invalidate();
    return 0;
}

int CSeries::SetY(int i, double v)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_points.size())
        return i;
    m_points[static_cast<std::size_t>(i)].y = v;
    ++m_version;
    rescanShape();
    invalidateRanges();
    // Only the y axis is rescaled, as x values are unchanged.
    m_pYAxis->AutoScale();
    if (m_pCtrl)
        m_pCtrl->Invalidate();
    return 0;
}

}  // namespace plotix
