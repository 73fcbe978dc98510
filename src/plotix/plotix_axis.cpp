// Axis arithmetic: mapping, tick steps, time windows, scaling and scrolling.
#include "plotix/plotix_axis.h"

#include "plotix/plotix_graph.h"
#include "plotix/plotix_series.h"
#include "plotix/plotix_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plotix {
namespace {

// Offsets beyond this many pixels past either end are clamped, so a value
// such as the no-value marker maps to a far but representable pixel.
constexpr double kPixelClamp = 1'000'000.0;

// Fix-up loops that step a tick onto its grid end after a few passes; the
// bulk of a long distance is covered by arithmetic first.
constexpr int kFixupPasses = 4;

// Two passes: the first snprintf only measures, and the second writes into a buffer with one extra
// byte for the terminator, which the resize then drops. Failed formatting gives an empty string.
std::string printfDecimals(double v, int decimals)
{
    decimals = std::clamp(decimals, 0, 340);
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
    if (n <= 0)
        return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", decimals, v);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// Moves t along the grid of step until it is the smallest grid value >= lo.
double stepUpTo(double t, double lo, double step)
{
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones; t then comes back unchanged.
    if (!(step > 0) || !std::isfinite(t) || !std::isfinite(lo))
        return t;
    // From t = 0 with lo = 95 and step = 10, k is 9 and t jumps to 90; the loop below adds the
    // last step to reach 100.
    if (t < lo) {
        const double k = std::floor((lo - t) / step);
        if (k > 0 && std::isfinite(k))
            t += k * step;
    }
    for (int i = 0; i < kFixupPasses && t < lo; ++i)
        t += step;
    return t;
}

}  // namespace

// The grid stores a raw pointer back to this axis. The axis owns the grid, so that pointer stays
// valid for as long as the grid lives.
CAxis::CAxis(PlotixGraph* ctrl, bool horizontal, bool opposite)
    : CGraphObj(ctrl),
      m_bHorizontal(horizontal),
      m_bOpposite(opposite),
      m_pGrid(std::make_unique<CGrid>(ctrl, this, horizontal)),
      m_pLabel(std::make_unique<CAxisLabel>(ctrl, horizontal))
{
}

void CAxis::SetType(int t)
{
    if (t < 1 || t > 4)
        return;
    // Must be compared before m_type is overwritten. The flag makes TimeStep choose a new start
    // for the window the next time it runs for type 3.
    m_bTimeReset = (t != m_type);
    m_type = t;
    m_bLog = (t == 2);
    if (t == 3)
        SetTimeLabel(0);
}

void CAxis::SetMinMax(double a, double b)
{
    // Each end is written only while its automatic flag is off, so AutoScale keeps control of the
    // other. The arguments may come in either order.
    if (!m_bAutoMax)
        m_max = std::max(a, b);
    if (!m_bAutoMin)
        m_min = std::min(a, b);
}

void CAxis::SetRange(double lo, double hi)
{
    // A reversed range, or one with a NaN end, fails this test and leaves the axis as it was.
    // Equal ends are accepted and map to the centre.
    if (lo <= hi) {
        m_min = lo;
        m_max = hi;
    }
}

int CAxis::Length() const { return std::abs(m_endPx - m_startPx); }

bool CAxis::logUsable() const { return m_bLog && m_min > 0 && m_max > 0; }

// Returns a snapshot: a mapper taken before a change of range or layout keeps using the old
// numbers.
AxisMapper CAxis::Mapper() const
{
    AxisMapper m;
    m.len = Length();
    m.min = m_min;
    m.max = m_max;
    // Tested first because the linear and logarithmic formulas both divide by the span, which is
    // zero here.
    if (m_max == m_min) {
        m.mode = AxisMapper::Mode::Centre;
    } else if (logUsable()) {
        // A logarithmic axis whose range is not positive maps linearly instead.
        m.mode = AxisMapper::Mode::Log;
        m.logMin = std::log10(m_min);
        m.logSpan = std::log10(m_max) - m.logMin;
    }
    return m;
}

// Handles the centred and logarithmic modes, plus linear values that fall outside the axis or are
// NaN. On a logarithmic range of 1 to 1000 over 300 pixels, the value 10 gives 1 * 300 / 3 = 100.
int AxisMapper::OffsetSlow(double v) const
{
    double a;
    switch (mode) {
    case Mode::Centre:
        a = len / 2;  // a single centred value
        break;
    case Mode::Log:
        a = v > 0 ? (std::log10(v) - logMin) * len / logSpan : -kPixelClamp;
        break;
    default:
        a = len * ((v - min) / (max - min));
        break;
    }
    // NaN has to be caught before the cast, since clamp would let it through and converting it to
    // int is undefined.
    if (std::isnan(a))
        return 0;
    return static_cast<int>(std::clamp(std::floor(a), -kPixelClamp, len + kPixelClamp));
}

// Not a pure query: a finite value off either end also files a scroll request, which RequestScroll
// accepts for type 3 alone. Use ValueToPixelQuiet where that is unwanted.
int CAxis::ValueToPixel(double v)
{
    const AxisMapper m = Mapper();
    const int d = m.Offset(v);
    if ((d > m.len || d < 0) && std::isfinite(v))
        RequestScroll(d, v);
    return FromOffset(d);
}

double CAxis::PixelToValue(int px) const
{
    // Vertical pixel numbers grow downwards while values grow upwards, hence the swapped
    // subtraction.
    const double a = m_bHorizontal ? px - m_startPx : m_startPx - px;
    const int len = Length();
    if (len == 0)
        return m_min;
    if (logUsable()) {
        const double lmin = std::log10(m_min), lmax = std::log10(m_max);
        return std::pow(10.0, lmin + (lmax - lmin) * a / len);
    }
    return m_min + (a / len) * (m_max - m_min);
}

int CAxis::TickPixel(int i)
{
    // Has to follow the same rule as ForEachTick, multiplying on a logarithmic axis and adding
    // otherwise, because the grid finds its lines by index from here.
    if (m_bLog)
        return ValueToPixel(m_firstTick * std::pow(m_step, i));
    return ValueToPixel(m_firstTick + i * m_step);
}

// The step is settled before FirstTick runs, since the first tick is placed on multiples of that
// step. With m_bAutoTick off, the step already set is kept.
void CAxis::UpdateTicks()
{
    if (m_bAutoTick) {
        switch (m_type) {
        case 2:
            m_step = 10;
            break;
        case 3:
        case 4:
            TimeStep();
            break;
        default: {
            // One tick per 40 (horizontal) or 30 (vertical) pixels, and at least
            // one interval on an axis shorter than that.
            const int n = std::max(1, Length() / (m_bHorizontal ? 40 : 30));
            // A 400 pixel horizontal axis from 0 to 95 gets n = 10 and raw = 9.5, which NiceStep
            // turns into 10. A zero or non-finite raw keeps the previous step.
            const double raw = (m_max - m_min) / n;
            if (raw > 0 && std::isfinite(raw))
                NiceStep(raw);
            break;
        }
        }
    }
    FirstTick();
}

// Rounds x up to 1, 2, 5 or 10 times its power of ten and sets the decimals to suit. For 0.03, r
// is 0.01, so the step is 0.05 with two decimals.
void CAxis::NiceStep(double x)
{
    if (!(x > 0) || !std::isfinite(x))
        return;
    const int p = static_cast<int>(std::floor(std::log10(x)));
    const double r = std::pow(10.0, p);
    const int d = p < 0 ? -p : 0;
    if (x <= r) {
        m_decimals = d;
        m_step = r;
    } else if (x < 2 * r) {
        m_decimals = d;
        m_step = 2 * r;
    } else if (x < 5 * r) {
        m_decimals = d;
        m_step = 5 * r;
    } else if (x < 10 * r) {
        // Ten times r is the next decade and needs one decimal less: 0.07 gives a step of 0.1 with
        // one decimal.
        m_decimals = d > 0 ? d - 1 : 0;
        m_step = 10 * r;
    } else {
        m_step = r;
    }
}

void CAxis::FirstTick()
{
    switch (m_type) {
    // Truncation goes towards zero, so a minimum of 50 starts at 10, below the range, while 0.05
    // starts at 0.1, inside it.
    case 2:
        // A logarithmic axis needs a positive minimum for its decades.
        if (m_min > 0 && std::isfinite(m_min))
            m_firstTick = std::pow(10.0, std::trunc(std::log10(m_min)));
        break;
    // The first tick is left alone here; TimeStep and ApplyScroll maintain it, so ticks keep their
    // phase while the window moves.
    case 3:
        break;
    case 4:
        if (m_step != 0 && std::isfinite(m_step) && std::isfinite(m_min)) {
            if (m_step > 0)
                m_firstTick = stepUpTo(std::floor(m_min / m_step) * m_step, m_min, m_step);
        }
        break;
    default:
        m_firstTick = 0;
        if (m_step == 0 || m_min == 0 || !std::isfinite(m_step) || !std::isfinite(m_min))
            break;
        {
            const double step = std::fabs(m_step);
            // Truncation lands above a negative minimum, so one step is taken off before climbing.
            // With m_min = -7 and step = 5, t goes from -5 to -10, and stepUpTo returns -5.
            double t = std::trunc(m_min / step) * step;
            if (m_min < 0)
                t -= step;
            m_firstTick = stepUpTo(t, m_min, step);
        }
        break;
    }
}

void CAxis::TimeStep()
{
    const int n = std::abs((m_endPx - m_startPx) / 60);
    if (n == 0) {
        // A zero step makes ForEachTick produce no ticks on an axis too short for one 60 pixel
        // interval.
        m_step = 0;
        return;
    }
    if (m_type == 4) {
        const double c = (m_max - m_min) / n;
        const double unit = c > 1 ? kOneDay : (c > kOneHour ? kOneHour : kOneMinute);
        double step = unit;
        // Doubling until the step covers c; bounded so a huge or non-finite
        // range cannot keep it going.
        for (int k = 0; k < 1100 && step < c; ++k)
            step *= 2;
        m_step = step;
        return;
    }
    if (m_bTimeReset) {
        const double t = OleNow();
        // The window is moved only when the current time lies outside it; it then starts at the
        // current time rounded down to a whole minute.
        if (t < m_min || t > m_max) {
            const double days = std::floor(t);
            m_min = days + std::floor((t - days) / kOneMinute) * kOneMinute;
        }
        m_firstTick = m_min;
        m_bTimeReset = false;
    }
    m_step = kOneMinute;
    // The width decides the span, one minute per 60 pixels, so 600 pixels show ten minutes. This
    // follows the possible change of m_min above.
    m_max = m_min + n * kOneMinute;
}

int CAxis::TickCount() const
{
    if (m_max == m_min)
        return 1;
    // Counting through the painter's own loop keeps both in agreement on the bounds.
    return ForEachTick([](double) {});
}

void CAxis::AutoScale()
{
    if (!m_bAutoMax && !m_bAutoMin && !m_bAutoTick)
        return;
    ValueRange u;
    for (CSeries* s : m_series) {
        if (s->m_points.size() < 2)
            continue;
        const ValueRange r = m_bHorizontal ? s->XRange() : s->YRange();
        if (!r.valid)
            continue;
        // The first usable range replaces u outright, so the starting values of u cannot widen the
        // union.
        if (!u.valid) {
            u = r;
        } else {
            u.lo = std::min(u.lo, r.lo);
            u.hi = std::max(u.hi, r.hi);
        }
    }
    bool changed = false;
    if (m_bAutoMax && m_max != u.hi) {
        m_max = u.hi;
        changed = true;
    }
    if (m_bAutoMin && m_min != u.lo) {
        m_min = u.lo;
        changed = true;
    }
    if (changed && m_pCtrl)
        m_pCtrl->RequestRepaint();
}

void CAxis::RequestScroll(int d, double v)
{
    if (m_type != 3)
        return;
    // Once a request is waiting, only a positive offset may replace it, and the latest one wins.
    if (m_bScrollPending && d <= 0)
        return;
    m_scrollPx = d;
    m_scrollValue = v;
    m_bScrollPending = true;
    if (m_pCtrl)
        m_pCtrl->OnScrollRequested();
}

void CAxis::ApplyScroll()
{
    if (!m_bScrollPending)
        return;
    const int len = Length();
    if (m_scrollPx > len) {
        // Shifts both ends equally so the value lands on the maximum: a window of 0 to 10 with the
        // value 12 becomes 2 to 12.
        const double shift = m_scrollValue - m_max;
        m_min += shift;
        m_max += shift;
        if (m_min > m_firstTick)
            m_firstTick = stepUpTo(m_firstTick, m_min, m_step);
    } else if (m_scrollPx < 0) {
        const double shift = m_scrollValue - m_min;
        m_min += shift;
        m_max += shift;
        // With a first tick of 10, a new minimum of 3 and a step of 5, k is 2 and the tick drops
        // to 0; the last correction lifts it to 5.
        if (m_step > 0 && std::isfinite(m_step) && m_min < m_firstTick) {
            // Down below m_min, then one step up when that overshot.
            const double k = std::ceil((m_firstTick - m_min) / m_step);
            if (std::isfinite(k))
                m_firstTick -= k * m_step;
            for (int i = 0; i < kFixupPasses && m_min < m_firstTick; ++i)
                m_firstTick -= m_step;
            if (m_min > m_firstTick)
                m_firstTick += m_step;
        }
    }
    m_bScrollPending = false;
}

void CAxis::Pan(int fromPx, int toPx)
{
    // Both pixels are converted before the range changes, because PixelToValue reads that range.
    const double c = PixelToValue(fromPx);
    const double v = PixelToValue(toPx);
    m_bScrollPending = (c != v);
    // A logarithmic range is multiplied instead of shifted: dragging from 10 to 100 on a range of
    // 1 to 1000 gives 0.1 to 100, with 10 still under the pointer.
    if (logUsable()) {
        if (v != 0)
            SetRange(m_min * (c / v), m_max * (c / v));
    } else {
        SetRange(m_min + (c - v), m_max + (c - v));
    }
}

std::string CAxis::FormatTickLabel(double v) const
{
    switch (m_type) {
    case 2: {
        const double r = v > 0 ? std::trunc(std::log10(v)) : 0;
        return printfDecimals(v, r < 0 ? static_cast<int>(-r) : 0);
    }
    case 3:
        return FormatOleDate(v, "%H:%M");
    case 4:
        if (v - m_min > 1)
            return FormatOleDate(v, "%#m/%#d/%y");
        if (v > 0)
            return FormatOleDate(v, "%H:%M");
        return "00:00";
    default:
        return printfDecimals(v, m_decimals);
    }
}

void CAxis::SetTimeLabel(double t)
{
    // Zero stands for the current time, which SetType relies on.
    m_pLabel->m_text = FormatOleDate(t == 0 ? OleNow() : t, "%c");
}

// Duplicates are ignored. The list holds plain pointers that AutoScale follows, so a series must
// be detached before it is destroyed.
void CAxis::Attach(CSeries* s)
{
    if (std::find(m_series.begin(), m_series.end(), s) == m_series.end())
        m_series.push_back(s);
}

void CAxis::Detach(CSeries* s) { m_series.remove(s); }

}  // namespace plotix
