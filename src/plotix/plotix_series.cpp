// Series data: appending, replacing and the cached value ranges.
#include "plotix/plotix_series.h"

#include "plotix/plotix_axis.h"
#include "plotix/plotix_graph.h"

#include <algorithm>
#include <cmath>

namespace plotix {

// Holds the points of a series in fixed-size blocks and keeps the facts derived from them current:
// the number of order breaks in x, the counts of NaN y and zero x, and the value ranges. An append
// or edit updates the points and counts first, then the range trackers, and only then lets the
// axes rescale. Ranges are kept by counted extremes until the first point is dropped, and by
// sliding-window queues afterwards. When a change cannot be followed cheaply, m_rangesDirty is set
// and the next range query rebuilds from the points.
void PointBuffer::push_back(DataPoint p)
{
    if ((m_end >> kBlockShift) == m_blocks.size())
        m_blocks.push_back(std::make_unique<DataPoint[]>(kBlockSize));
    at(m_end++) = p;
}

// Copies block by block. With blocks of 4 and m_end at 3, six points go in as runs of 1, 4 and 1.
// The shift and mask only agree when kBlockSize is a power of two.
void PointBuffer::append(const double* x, const double* y, std::size_t n)
{
    while (n > 0) {
        if ((m_end >> kBlockShift) == m_blocks.size())
            m_blocks.push_back(std::make_unique<DataPoint[]>(kBlockSize));
        const std::size_t offset = m_end & (kBlockSize - 1);
        const std::size_t take = std::min(n, kBlockSize - offset);
        DataPoint* out = m_blocks[m_end >> kBlockShift].get() + offset;
        for (std::size_t i = 0; i < take; ++i)
            out[i] = {x[i], y[i]};
        x += take;
        y += take;
        n -= take;
        m_end += take;
    }
}

void PointBuffer::pop_front()
{
    if (empty())
        return;
    // m_end counts from the start of the first block, not from m_head, so releasing that block
    // pulls both back by a block. Only block pointers move; the points stay where they are.
    if (++m_head == kBlockSize) {
        m_blocks.erase(m_blocks.begin());
        m_head = 0;
        m_end -= kBlockSize;
    }
}

void PointBuffer::clear()
{
    m_blocks.clear();
    m_head = m_end = 0;
}

void PointBuffer::assign(const double* x, const double* y, std::size_t n)
{
    clear();
    for (std::size_t i = 0; i < n; ++i)
        push_back({x[i], y[i]});
}

CSeries::CSeries(PlotixGraph* ctrl, int kind, CAxis* xAxis, CAxis* yAxis)
    : CGraphObj(ctrl), m_pYAxis(yAxis), m_pXAxis(xAxis), m_kind(kind)
{
    if (m_pXAxis)
        m_pXAxis->Attach(this);
    if (m_pYAxis)
        m_pYAxis->Attach(this);
}

// Detaches through raw pointers, so both axes must still exist when the series is destroyed.
CSeries::~CSeries()
{
    if (m_pXAxis)
        m_pXAxis->Detach(this);
    if (m_pYAxis)
        m_pYAxis->Detach(this);
}

void CSeries::MoveToXAxis(CAxis* axis)
{
    if (m_pXAxis == axis)
        return;
    // The old axis is rescaled after the detach, so without this series, and the new one after the
    // attach, so with it.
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

// Tracks both bounds and how many values sit on each, so that removing one of several equal
// extremes needs no rescan. Non-finite values are left out here and in remove().
void RunningExtremes::add(double v)
{
    if (!std::isfinite(v))
        return;
    if (loCount == 0) {
        lo = hi = v;
        loCount = hiCount = 1;
        return;
    }
    if (v < lo) {
        lo = v;
        loCount = 1;
    } else if (v == lo) {
        ++loCount;
    }
    if (v > hi) {
        hi = v;
        hiCount = 1;
    } else if (v == hi) {
        ++hiCount;
    }
}

// False means the last value on a bound has gone and the next one is unknown; the caller must then
// rebuild. From 1, 4, 9, removing 4 succeeds, while removing 9 returns false.
bool RunningExtremes::remove(double v)
{
    if (!std::isfinite(v) || loCount == 0)
        return true;
    if (v == lo && --loCount == 0)
        return false;
    if (v == hi && --hiCount == 0)
        return false;
    return true;
}

void WindowExtremes::Ring::grow()
{
    const std::size_t size = m_items.empty() ? 16 : 2 * m_items.size();
    std::vector<std::pair<std::uint64_t, double>> items(size);
    // Unwraps the ring so the oldest item lands at index 0. Sizes run 16, 32, 64 and so on,
    // because the mask needs a power of two.
    for (std::size_t i = 0; i < m_count; ++i)
        items[i] = m_items[(m_head + i) & m_mask];
    m_items = std::move(items);
    m_head = 0;
    m_mask = size - 1;
}

// An older value that is no better than the new one can never be the extreme again, as it leaves
// the window first, so it is discarded. Pushing 5, 3, 4 leaves 3, 4 in m_lo and 5, 4 in m_hi; the
// fronts give the range 3 to 5.
void WindowExtremes::push(std::uint64_t seq, double v)
{
    if (!std::isfinite(v))
        return;
    while (!m_lo.empty() && m_lo.back().second >= v)
        m_lo.pop_back();
    m_lo.push_back(seq, v);
    while (!m_hi.empty() && m_hi.back().second <= v)
        m_hi.pop_back();
    m_hi.push_back(seq, v);
}

// The point leaving the window may already have been discarded or never pushed, so a front is
// removed only if its sequence number matches.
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
    if (m_lo.empty())
        return {};
    return {m_lo.front().second, m_hi.front().second, true};
}

void CSeries::recomputeRanges() const
{
    m_xExt.clear();
    m_yExt.clear();
    m_xRun.clear();
    m_yRun.clear();
    // Sequence numbers restart at the point indices, so the first point is number 0 again.
    m_firstSeq = 0;
    const bool trackX = !XFromEnds();
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const DataPoint& p = m_points[i];
        if (m_windowed) {
            if (trackX)
                m_xExt.push(i, p.x);
            m_yExt.push(i, p.y);
        } else {
            if (trackX)
                m_xRun.add(p.x);
            m_yRun.add(p.y);
        }
    }
    m_rangesDirty = false;
}

// A NaN counts as a break itself but not against its successor, since comparing with NaN is false:
// 1, 3, 2, NaN, 5 has two breaks, at 2 and at NaN.
bool CSeries::breaksOrder(std::size_t i) const
{
    const double x = m_points[i].x;
    return !std::isfinite(x) || (i > 0 && x < m_points[i - 1].x);
}

void CSeries::setBreaks(std::size_t breaks)
{
    // A count rather than a flag lets an edit or a drop make the series sorted again without a
    // rescan.
    m_orderBreaks = breaks;
    m_sortedX = breaks == 0;
}

void CSeries::rescanShape()
{
    std::size_t breaks = 0;
    m_nanY = 0;
    m_zeroX = 0;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        breaks += breaksOrder(i) ? 1 : 0;
        if (std::isnan(m_points[i].y))
            ++m_nanY;
        if (m_points[i].x == 0)
            ++m_zeroX;
    }
    setBreaks(breaks);
}

ValueRange CSeries::XRange() const
{
    if (XFromEnds())
        return m_points.empty() ? ValueRange{} : ValueRange{m_points[0].x, m_points.back().x, true};
    if (m_rangesDirty)
        recomputeRanges();
    return m_windowed ? m_xExt.range() : m_xRun.range();
}

ValueRange CSeries::YRange() const
{
    if (m_rangesDirty)
        recomputeRanges();
    return m_windowed ? m_yExt.range() : m_yRun.range();
}

int CSeries::PixelX(double x) const { return m_pXAxis->ValueToPixel(x); }
int CSeries::PixelY(double y) const { return m_pYAxis->ValueToPixel(y); }

void CSeries::ScrollForNewest(int end) const
{
    if (end <= 0)
        return;
    // Only a Real-Time axis acts on a scroll request.
    const DataPoint& p = m_points[static_cast<std::size_t>(end - 1)];
    // The pixel is discarded; the call matters because mapping a value may make the axis ask for a
    // scroll.
    if (m_pXAxis->m_type == 3)
        m_pXAxis->ValueToPixel(p.x);
    if (m_pYAxis->m_type == 3)
        m_pYAxis->ValueToPixel(p.y);
}

QPoint CSeries::QuietPixelOf(std::size_t i) const
{
    const DataPoint& p = m_points[i];
    return {m_pXAxis->ValueToPixelQuiet(p.x), m_pYAxis->ValueToPixelQuiet(p.y)};
}

QPoint CSeries::PixelOf(std::size_t i) const
{
    const DataPoint& p = m_points[i];
    // Only the newest point uses the mapping that can request a scroll; older points are mapped
    // quietly.
    if (i + 1 == m_points.size())
        return {PixelX(p.x), PixelY(p.y)};
    return {m_pXAxis->ValueToPixelQuiet(p.x), m_pYAxis->ValueToPixelQuiet(p.y)};
}

void CSeries::AppendQuiet(double x, double y)
{
    // Taken before the push, because the new point may itself end the state in which the ends give
    // the x range.
    const bool fromEnds = XFromEnds();
    m_points.push_back({x, y});
    if (breaksOrder(m_points.size() - 1))
        setBreaks(m_orderBreaks + 1);
    if (std::isnan(y))
        ++m_nanY;
    if (x == 0)
        ++m_zeroX;
    ++m_version;
    xTrackingNeeded(fromEnds);
    // The pending rebuild will read this point from m_points, so adding it to the trackers now is
    // pointless.
    if (m_rangesDirty)
        return;
    const bool trackX = !XFromEnds();
    if (m_windowed) {
        // Numbers continue across drops: with m_firstSeq at 2 and ten points held, the newest is
        // number 11.
        const std::uint64_t seq = m_firstSeq + m_points.size() - 1;
        if (trackX)
            m_xExt.push(seq, x);
        m_yExt.push(seq, y);
    } else {
        if (trackX)
            m_xRun.add(x);
        m_yRun.add(y);
    }
}

void CSeries::AppendQuiet(const double* x, const double* y, int n)
{
    if (n <= 0)
        return;
    // The pass below feeds only the running extremes, so a windowed or dirty series goes point by
    // point.
    if (m_windowed || m_rangesDirty) {
        for (int i = 0; i < n; ++i)
            AppendQuiet(x[i], y[i]);
        return;
    }
    // The same bookkeeping as one point at a time, in one pass.
    const bool fromEnds = XFromEnds();
    double prev = m_points.empty() ? 0.0 : m_points.back().x;
    bool hasPrev = !m_points.empty();
    std::size_t breaks = m_orderBreaks;
    m_points.append(x, y, std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double xi = x[i], yi = y[i];
        if (!std::isfinite(xi) || (hasPrev && xi < prev))
            ++breaks;
        if (std::isnan(yi))
            ++m_nanY;
        if (xi == 0)
            ++m_zeroX;
        if (!fromEnds)
            m_xRun.add(xi);
        m_yRun.add(yi);
        prev = xi;
        hasPrev = true;
    }
    setBreaks(breaks);
    xTrackingNeeded(fromEnds);
    m_version += std::uint64_t(n);
}

// Removes at most one point per call, so it has to run after each append to hold the cap.
void CSeries::DropOverCap()
{
    if (!m_pCtrl || !m_pCtrl->m_bHasRealTimeAxis || m_points.size() <= static_cast<std::size_t>(kRealTimePointCap))
        return;
    // A first point still waiting to be drawn is drawn before it goes.
    if (m_drawn == 0 && m_pCtrl->IsPending(this))
        m_pCtrl->FlushPendingPaints();
    const bool fromEnds = XFromEnds();
    if (std::isnan(m_points[0].y))
        --m_nanY;
    if (m_points[0].x == 0)
        --m_zeroX;
    // Point 1 becomes the first: it now breaks the order only when not finite.
    std::size_t breaks = m_orderBreaks - (breaksOrder(0) ? 1 : 0) - (breaksOrder(1) ? 1 : 0);
    m_points.pop_front();
    breaks += breaksOrder(0) ? 1 : 0;
    setBreaks(breaks);
    xTrackingNeeded(fromEnds);
    ++m_version;
    if (!m_windowed) {
        // From the first drop on the extremes slide with the window.
        m_windowed = true;
        invalidateRanges();
    } else if (!m_rangesDirty) {
        // m_firstSeq still names the dropped point here, so it advances only after both queues
        // have been checked.
        m_xExt.popFront(m_firstSeq);
        m_yExt.popFront(m_firstSeq);
        ++m_firstSeq;
    }
    // The painter's mark never goes below the first point.
    m_drawn = std::max(0, m_drawn - 1);
    ++m_droppedPoints;
}

void CSeries::Append(double x, double y, bool paintNow)
{
    AppendQuiet(x, y);
    // The axes rescale before painting so that the new point is mapped with the updated range.
    m_pXAxis->AutoScale();
    m_pYAxis->AutoScale();
    if (paintNow && m_pCtrl)
        m_pCtrl->PaintNewPoints(*this);
    if (m_pCtrl && m_pCtrl->m_bHasRealTimeAxis) {
        DropOverCap();
        // The title shows whole seconds: points of one poll share its text,
        // which is painted once.
        if (m_pYAxis->m_type == 3)
            m_pCtrl->RetitleRealTime(*m_pYAxis, y);
        if (m_pXAxis->m_type == 3)
            m_pCtrl->RetitleRealTime(*m_pXAxis, x);
    }
}

void CSeries::SetData(const double* x, const double* y, int n)
{
    // A negative count or a null array is treated as no data, which empties the series.
    if (n < 0 || (n > 0 && (!x || !y)))
        n = 0;
    m_points.assign(x, y, static_cast<std::size_t>(n));
    rescanShape();
    m_drawn = 0;
    ++m_version;
    invalidateRanges();
    m_pXAxis->AutoScale();
    m_pYAxis->AutoScale();
}

namespace {
// A changed value keeps the running extremes when it can; otherwise they
// are rebuilt at the next look.
void replaceValue(RunningExtremes& run, bool windowed, bool& dirty, double before, double after)
{
    if (dirty)
        return;
    // A windowed queue cannot change a value in its middle, and lost bounds cannot be recovered
    // from counts, so both cases wait for a rebuild.
    if (windowed || !run.remove(before)) {
        dirty = true;
        return;
    }
    run.add(after);
}
}  // namespace

// An index out of range changes nothing and is returned as it came; success returns 0.
int CSeries::SetX(int i, double v)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_points.size())
        return i;
    const std::size_t at = static_cast<std::size_t>(i);
    const bool fromEnds = XFromEnds();
    const bool hasNext = at + 1 < m_points.size();
    // A new x affects the order at its own index and the next, so both are subtracted before the
    // write and counted again after it. Changing 1, 2, 3 to 1, 5, 3 adds one break, at the 3.
    std::size_t breaks = m_orderBreaks - (breaksOrder(at) ? 1 : 0) - (hasNext && breaksOrder(at + 1) ? 1 : 0);
    const double before = m_points[at].x;
    m_points[at].x = v;
    m_zeroX += (v == 0 ? 1 : 0);
    m_zeroX -= (before == 0 ? 1 : 0);
    breaks += (breaksOrder(at) ? 1 : 0) + (hasNext && breaksOrder(at + 1) ? 1 : 0);
    setBreaks(breaks);
    xTrackingNeeded(fromEnds);
    ++m_version;
    replaceValue(m_xRun, m_windowed, m_rangesDirty, before, v);
    m_pXAxis->AutoScale();
    if (m_pCtrl)
        m_pCtrl->Invalidate();
    return 0;
}

// Works like SetX, but y has no order to maintain, so only the NaN count and the y extremes follow
// the change.
int CSeries::SetY(int i, double v)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_points.size())
        return i;
    const std::size_t at = static_cast<std::size_t>(i);
    const double before = m_points[at].y;
    m_nanY += (std::isnan(v) ? 1 : 0);
    m_nanY -= (std::isnan(before) ? 1 : 0);
    m_points[at].y = v;
    ++m_version;
    replaceValue(m_yRun, m_windowed, m_rangesDirty, before, v);
    m_pYAxis->AutoScale();
    if (m_pCtrl)
        m_pCtrl->Invalidate();
    return 0;
}

}  // namespace plotix
