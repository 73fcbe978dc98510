// Series data: appending, replacing and the cached value ranges.
#include "plotix/plotix_series.h"

#include "plotix/plotix_axis.h"
#include "plotix/plotix_graph.h"

#include <algorithm>
#include <cmath>

namespace plotix {

void PointBuffer::pop_front()
{
    if (empty())
        return;
    ++m_head;
    // Compact once the dropped prefix outweighs the live points.
    if (m_head >= 1024 && m_head * 2 >= m_buf.size()) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void PointBuffer::assign(const double* x, const double* y, std::size_t n)
{
    clear();
    m_buf.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        m_buf.push_back({x[i], y[i]});
}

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

void CSeries::includeInRanges(const DataPoint& p)
{
    if (m_rangesDirty)
        return;  // recomputed on the next read
    auto widen = [](ValueRange& r, double v) {
        if (!std::isfinite(v))
            return;
        if (!r.valid) {
            r = {v, v, true};
        } else {
            r.lo = std::min(r.lo, v);
            r.hi = std::max(r.hi, v);
        }
    };
    widen(m_xRange, p.x);
    widen(m_yRange, p.y);
}

void CSeries::recomputeRanges() const
{
    m_xRange = {};
    m_yRange = {};
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const DataPoint& p = m_points[i];
        if (std::isfinite(p.x)) {
            if (!m_xRange.valid)
                m_xRange = {p.x, p.x, true};
            m_xRange.lo = std::min(m_xRange.lo, p.x);
            m_xRange.hi = std::max(m_xRange.hi, p.x);
        }
        if (std::isfinite(p.y)) {
            if (!m_yRange.valid)
                m_yRange = {p.y, p.y, true};
            m_yRange.lo = std::min(m_yRange.lo, p.y);
            m_yRange.hi = std::max(m_yRange.hi, p.y);
        }
    }
    m_rangesDirty = false;
}

ValueRange CSeries::XRange() const
{
    if (m_rangesDirty)
        recomputeRanges();
    return m_xRange;
}

ValueRange CSeries::YRange() const
{
    if (m_rangesDirty)
        recomputeRanges();
    return m_yRange;
}

int CSeries::PixelX(double x) const { return m_pXAxis->ValueToPixel(x); }
int CSeries::PixelY(double y) const { return m_pYAxis->ValueToPixel(y); }

void CSeries::Append(double x, double y, bool paintNow)
{
    m_points.push_back({x, y});
    ++m_version;
    includeInRanges(m_points[m_points.size() - 1]);
    m_pXAxis->AutoScale();
    m_pYAxis->AutoScale();
    if (paintNow && m_pCtrl)
        m_pCtrl->PaintIntoImage(*this, true);
    if (m_pCtrl && m_pCtrl->m_bHasRealTimeAxis) {
        if (m_points.size() > static_cast<std::size_t>(kRealTimePointCap)) {
            const DataPoint dropped = m_points[0];
            m_points.pop_front();
            ++m_version;
            // The painter's mark never goes below the first point.
            m_drawn = std::max(0, m_drawn - 1);
            const ValueRange xr = m_xRange, yr = m_yRange;
            if (dropped.x == xr.lo || dropped.x == xr.hi || dropped.y == yr.lo || dropped.y == yr.hi)
                invalidateRanges();
        }
        if (m_pYAxis->m_type == 3) {
            m_pYAxis->SetTimeLabel(y);
            m_pCtrl->PaintIntoImage(*m_pYAxis->m_pLabel, false);
        }
        if (m_pXAxis->m_type == 3) {
            m_pXAxis->SetTimeLabel(x);
            m_pCtrl->PaintIntoImage(*m_pXAxis->m_pLabel, false);
        }
    }
}

void CSeries::SetData(const double* x, const double* y, int n)
{
    if (n < 0 || (n > 0 && (!x || !y)))
        n = 0;
    m_points.assign(x, y, static_cast<std::size_t>(n));
    m_drawn = 0;
    ++m_version;
    invalidateRanges();
    m_pXAxis->AutoScale();
    m_pYAxis->AutoScale();
}

int CSeries::SetX(int i, double v)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_points.size())
        return i;
    m_points[static_cast<std::size_t>(i)].x = v;
    ++m_version;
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
    invalidateRanges();
    m_pYAxis->AutoScale();
    if (m_pCtrl)
        m_pCtrl->Invalidate();
    return 0;
}

}  // namespace plotix
