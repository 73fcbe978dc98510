// Measuring and painting of an axis, its title label and its grid.
#include "plotix/plotix_axis.h"
#include "plotix/plotix_graph.h"
#include "plotix/plotix_paint.h"
#include "plotix/plotix_time.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plotix {
namespace {

bool active(QPainter* dc) { return dc && dc->isActive(); }

std::string fixed(double v, int decimals)
{
    // snprintf cuts text that exceeds the buffer and still terminates it.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 340), v);
    return buf;
}

// "%.*f" with as many decimals as the value's decade is below one.
std::string logSample(double v)
{
    const double r = v > 0 ? std::trunc(std::log10(v)) : 0;
    return fixed(v, r < 0 ? static_cast<int>(-r) : 0);
}

// Estimates width for choosing the sample label. The size of the exponent counts in both
// directions, so 1234 and 0.001 both give 4, and a minus sign adds one: -50 gives 3.
int digitCount(double v)
{
    if (v == 0 || !std::isfinite(v))
        return 1;
    int digits = static_cast<int>(std::fabs(std::trunc(std::log10(std::fabs(v))))) + 1;
    return v < 0 ? digits + 1 : digits;
}

// Restores the painter on every way out of a scope, so pen and font changes do not leak to the
// caller. The painter must be non-null and outlive this object.
class PainterState {
public:
    explicit PainterState(QPainter* dc) : m_dc(dc) { dc->save(); }
    ~PainterState() { m_dc->restore(); }
private:
    QPainter* m_dc;
};

}  // namespace

// ---------------------------------------------------------------- label

PSize CAxisLabel::GetSize(QPainter* dc) const
{
    // A hidden or empty label reports no size, so Measure reserves no room for its text.
    if (!m_bVisible || m_text.empty() || !active(dc))
        return {0, 0};
    PainterState state(dc);
    dc->setFont(MakeFont(m_fontName, m_fontSize));
    const PSize e = TextExtent(dc, ToQString(m_text));
    if (m_bHorizontal)
        return {e.cx + 4, 2 * (m_inset + e.cy)};
    // The text runs upwards on a vertical axis, so its length becomes the height and its line
    // height the width.
    return {2 * (m_inset + e.cy), e.cx + 4};
}

void CAxisLabel::Draw(QPainter* dc)
{
    if (!m_bVisible || m_text.empty() || !active(dc))
        return;
    PainterState state(dc);
    FillRect(dc, m_rect, ToQColor(m_pCtrl ? m_pCtrl->m_backColor : 0));
    dc->setPen(ToQColor(m_color));
    dc->setFont(MakeFont(m_fontName, m_fontSize));
    const QString text = ToQString(m_text);
    // Only the line height is needed, to centre the text across the band; along the axis it starts
    // at the edge of m_rect.
    const int cy = TextExtent(dc, text).cy;
    if (m_bHorizontal)
        TextOut(dc, m_rect.left, m_rect.top + (m_rect.height() - cy) / 2, text);
    else
        TextOutUpwards(dc, m_rect.left + (m_rect.width() - cy) / 2, m_rect.top, text);
}

// ---------------------------------------------------------------- grid

void CGrid::Draw(QPainter* dc)
{
    // m_rect and m_tickCount must be current before this runs; the axis sets both just ahead of
    // the call.
    if (!m_bVisible || !active(dc))
        return;
    PainterState state(dc);
    dc->setPen(GdiPen(m_color));
    for (int i = 0; i < m_tickCount; ++i) {
        const int p = m_pAxis->TickPixel(i);
        if (m_bHorizontal) {
            // Ticks can fall outside the plot, such as the tick at 10 on a logarithmic axis that
            // starts at 50, and get no line.
            if (m_rect.left <= p && p <= m_rect.right)
                GdiLine(dc, p, m_rect.bottom, p, m_rect.top);
        } else if (m_rect.top <= p && p <= m_rect.bottom) {
            GdiLine(dc, m_rect.left, p, m_rect.right, p);
        }
    }
}

// ---------------------------------------------------------------- axis

void CAxis::Measure(QPainter* dc, const PRect& r, PRect& plot) const
{
    // Narrows plot through min and max only, never widening it, so several axes can be measured
    // against the same rectangle in any order.
    if (!m_bVisible || !active(dc))
        return;
    const PSize label = m_pLabel->GetSize(dc);
    PainterState state(dc);
    dc->setFont(MakeFont(m_tickFontName, m_tickFontSize));
    std::string sample;
    if (m_bHorizontal) {
        // One sample text stands in for the tick labels when reserving room, so labels longer than
        // it are not allowed for.
        sample = (m_type == 3 || m_type == 4) ? "00:00" : fixed(m_max, m_decimals);
    } else if (m_type == 2) {
        const std::string a = logSample(m_min), b = logSample(m_max);
        sample = a.size() > b.size() ? a : b;
    } else if (m_type == 3 || m_type == 4) {
        sample = "00:00";
    } else {
        sample = fixed(digitCount(m_max) > digitCount(m_min) ? m_max : m_min, m_decimals);
    }
    PSize e = TextExtent(dc, ToQString(sample));
    if (m_type == 4) {
        // Type 4 gets room for the second line that drawHorizontal writes under the time, and a
        // third more width.
        e.cx = 4 * e.cx / 3;
        e.cy = 2 * e.cy;
    }
    if (m_bHorizontal) {
        const int t = label.cy + e.cy + 6;
        // Labels are centred on their ticks, so half of the last one sticks out past the end. A
        // sample 30 pixels wide keeps 15 + 3 = 18 pixels free.
        plot.right = std::min(plot.right, r.right - e.cx / 2 - 3);
        if (m_bOpposite)
            plot.top = std::max(plot.top, r.top + t);
        else
            plot.bottom = std::min(plot.bottom, r.bottom - t);
    } else {
        const int t = label.cx + e.cx + 10;
        // Half a text line is kept free above the topmost tick for the same reason.
        plot.top = std::max(plot.top, r.top + e.cy / 2 + 3);
        if (m_bOpposite)
            plot.right = std::min(plot.right, r.right - t);
        else
            plot.left = std::max(plot.left, r.left + t);
    }
}

// The start pixel is where the minimum sits. For a vertical axis that is the bottom of the plot,
// so m_startPx is normally greater than m_endPx, and FromOffset subtracts to move up.
void CAxis::SetLayout(const PRect& r, const PRect& plot)
{
    if (m_bHorizontal) {
        m_startPx = plot.left;
        m_endPx = plot.right;
        m_rect = m_bOpposite ? PRect{plot.left, r.top, plot.right, plot.top}
                             : PRect{plot.left, plot.bottom, plot.right, r.bottom};
    } else {
        m_startPx = plot.bottom;
        m_endPx = plot.top;
        m_rect = m_bOpposite ? PRect{plot.right, plot.top, r.right, plot.bottom}
                             : PRect{r.left, plot.top, plot.left, plot.bottom};
    }
}

void CAxis::Draw(QPainter* dc)
{
    if (!m_bVisible || !active(dc))
        return;
    if (m_bHorizontal)
        drawHorizontal(dc);
    else
        drawVertical(dc);
}

void CAxis::drawHorizontal(QPainter* dc)
{
    const PSize label = m_pLabel->GetSize(dc);
    const int cx = std::abs(static_cast<int>((m_startPx + m_endPx) * 0.5));
    // The title goes below the row of tick labels, whose height is taken from the label of the
    // maximum. On the opposite side it starts at the outer edge instead.
    const int labelTop = m_bOpposite ? m_rect.top
                                     : m_rect.top + 4 + TextExtent(dc, ToQString(FormatTickLabel(m_max))).cy;
    m_pLabel->SetPosition(cx - label.cx / 2, labelTop, label);
    m_pLabel->Draw(dc);

    PainterState state(dc);
    dc->setPen(GdiPen(m_color));
    dc->setFont(MakeFont(m_tickFontName, m_tickFontSize));
    const QColor back = ToQColor(m_pCtrl ? m_pCtrl->m_backColor : 0);
    // Must come before any tick is mapped: it sets the step and first tick, and for type 3 with
    // automatic ticks it can also change the range.
    UpdateTicks();
    // The returned pixel is not used. What counts is the side effect: on a type 3 axis, a first
    // tick outside the window files a scroll request.
    ValueToPixel(m_firstTick);

    const int axisY = m_bOpposite ? m_rect.bottom - 1 : m_rect.top + 1;
    const int tickEnd = m_bOpposite ? m_rect.bottom - 4 : m_rect.top + 4;
    GdiLine(dc, m_startPx, axisY, m_endPx, axisY);

    auto tickLabel = [&](double v, int px) {
        if (m_type == 4) {
            const QString line1 = ToQString(FormatOleDate(v, "%H:%M"));
            const QString line2 = v > 0 ? ToQString(FormatOleDate(v, "%x")) : line1;
            const PSize e1 = TextExtent(dc, line1), e2 = TextExtent(dc, line2);
            // On the opposite side the lines stack upwards from the axis, so the time stays next
            // to the tick and the second line lies further out.
            if (m_bOpposite) {
                TextOut(dc, px - e1.cx / 2, m_rect.bottom - 5 - e1.cy, line1, &back);
                TextOut(dc, px - e2.cx / 2, m_rect.bottom - e1.cy - 6 - e2.cy, line2, &back);
            } else {
                TextOut(dc, px - e1.cx / 2, m_rect.top + 5, line1, &back);
                TextOut(dc, px - e2.cx / 2, m_rect.top + e1.cy + 6, line2, &back);
            }
            return;
        }
        const QString text = ToQString(FormatTickLabel(v));
        const PSize e = TextExtent(dc, text);
        TextOut(dc, px - e.cx / 2, m_bOpposite ? m_rect.bottom - 5 - e.cy : m_rect.top + 4, text, &back);
    };

    int ticks = 0;
    if (m_max != m_min) {
        ticks = ForEachTick([&](double v) {
            const int px = ValueToPixel(v);
            GdiLine(dc, px, axisY, px, tickEnd);
            tickLabel(v, px);
        });
    } else {
        // A range of zero width gets a single tick in the middle, where the mapper's centred mode
        // also puts values. The tick count stays 0, so the grid draws nothing.
        const int px = m_startPx + std::abs(static_cast<int>((m_endPx - m_startPx) * 0.5));
        GdiLine(dc, px, axisY, px, tickEnd);
        tickLabel(m_min, px);
    }
    // The grid spans the whole plot rather than the axis band, and takes the count just painted so
    // that its lines match the ticks.
    m_pGrid->m_rect = m_pCtrl ? m_pCtrl->m_plotRect : m_rect;
    m_pGrid->m_tickCount = ticks;
    m_pGrid->Draw(dc);
}

void CAxis::drawVertical(QPainter* dc)
{
    const PSize label = m_pLabel->GetSize(dc);
    const int labelX = m_bOpposite ? m_rect.right - label.cx - 2 : m_rect.left;
    // The title is drawn upwards from this point, so it starts half its length below the middle.
    // With the middle at 200 and a label height of 80, it starts at 240 and ends near 160.
    const int labelTop = std::abs(static_cast<int>((m_startPx + m_endPx) * 0.5)) + label.cy / 2;
    m_pLabel->SetPosition(labelX, labelTop, label);
    m_pLabel->Draw(dc);

    PainterState state(dc);
    dc->setPen(GdiPen(m_color));
    dc->setFont(MakeFont(m_tickFontName, m_tickFontSize));
    const QColor back = ToQColor(m_pCtrl ? m_pCtrl->m_backColor : 0);
    UpdateTicks();
    // Called for its possible scroll request, as in drawHorizontal.
    ValueToPixel(m_firstTick);

    const int axisX = m_bOpposite ? m_rect.left + 1 : m_rect.right - 1;
    const int tickEnd = m_bOpposite ? m_rect.left + 4 : m_rect.right - 4;
    GdiLine(dc, axisX, m_startPx, axisX, m_endPx);

    int ticks = 0;
    if (m_max != m_min) {
        // Tick labels are aligned on the left: just past the tick marks on the opposite side,
        // otherwise just past the title.
        const int textX = m_bOpposite ? m_rect.left + 6 : m_rect.left + label.cx + 4;
        ticks = ForEachTick([&](double v) {
            const int py = ValueToPixel(v);
            GdiLine(dc, axisX, py, tickEnd, py);
            const QString text = ToQString(FormatTickLabel(v));
            TextOut(dc, textX, py - TextExtent(dc, text).cy / 2, text, &back);
        });
    } else {
        // The distance is subtracted because the axis runs upwards from m_startPx.
        const int py = m_startPx - std::abs(static_cast<int>((m_endPx - m_startPx) * 0.5));
        GdiLine(dc, axisX, py, tickEnd, py);
        const QString text = ToQString(FormatTickLabel(m_min));
        const int textX = m_bOpposite ? m_rect.left + 6 : m_rect.left + label.cx + 2;
        TextOut(dc, textX, py - TextExtent(dc, text).cy / 2, text, &back);
    }
    m_pGrid->m_rect = m_pCtrl ? m_pCtrl->m_plotRect : m_rect;
    m_pGrid->m_tickCount = ticks;
    m_pGrid->Draw(dc);
}

}  // namespace plotix
