// An axis of the graph with its title label and grid lines.
#pragma once
#include "plotix/plotix_object.h"

#include <cmath>
#include <list>
#include <memory>
#include <string>

namespace plotix {

class CAxis;
class CSeries;

class CAxisLabel : public CGraphObj {
public:
    CAxisLabel(PlotixGraph* ctrl, bool horizontal) : CGraphObj(ctrl), m_bHorizontal(horizontal) {}

    PSize GetSize(QPainter* dc) const;
    void SetPosition(int x, int y, PSize size) { m_rect = {x, y, x + size.cx, y + size.cy}; }
    void Draw(QPainter* dc) override;

    std::string m_text;
    std::string m_fontName = "Microsoft Sans Serif";
    int m_fontSize = 100;
    int m_inset = 4;
    bool m_bHorizontal;
};

class CGrid : public CGraphObj {
public:
    CGrid(PlotixGraph* ctrl, CAxis* axis, bool horizontal) : CGraphObj(ctrl), m_pAxis(axis), m_bHorizontal(horizontal) {}
    void Draw(QPainter* dc) override;

    CAxis* m_pAxis;
    bool m_bHorizontal;
    int m_tickCount = 0;
};

// The value-to-pixel arithmetic of an axis, copied out so that long series
// map their points without a call per coordinate.
struct AxisMapper {
    enum class Mode { Centre, Log, Linear };
    Mode mode = Mode::Linear;
    int len = 0;
    double min = 0, max = 0, logMin = 0, logSpan = 0;

    // The offset from the axis start; out of [0, len] asks the axis to scroll.
    int Offset(double v) const
    {
        if (mode == Mode::Linear) {
            const double a = std::floor(len * ((v - min) / (max - min)));
            if (a >= 0 && a <= len)
                return static_cast<int>(a);  // the common case, inside the axis
        }
        return OffsetSlow(v);
    }
    int OffsetSlow(double v) const;
};

class CAxis : public CGraphObj {
public:
    CAxis(PlotixGraph* ctrl, bool horizontal, bool opposite);

    void SetType(int t);
    void SetMinMax(double a, double b);
    void SetRange(double lo, double hi);
    int ValueToPixel(double v);
    // The same pixel without asking a Real-Time axis to scroll.
    int ValueToPixelQuiet(double v) const { return FromOffset(Mapper().Offset(v)); }
    double PixelToValue(int px) const;
    int TickPixel(int i);
    void UpdateTicks();
    void NiceStep(double x);
    void FirstTick();
    void TimeStep();
    void AutoScale();
    void RequestScroll(int d, double v);
    void ApplyScroll();
    void Pan(int fromPx, int toPx);
    std::string FormatTickLabel(double v) const;
    void SetTimeLabel(double t);
    void Attach(CSeries* s);
    void Detach(CSeries* s);

    int Length() const;
    AxisMapper Mapper() const;
    int FromOffset(int d) const { return m_bHorizontal ? m_startPx + d : m_startPx - d; }
    // The tick values the painter walks: bounded, and empty when the step
    // cannot advance.
    int TickCount() const;

    // Layout and painting.
    void Measure(QPainter* dc, const PRect& r, PRect& plot) const;
    void SetLayout(const PRect& r, const PRect& plot);
    void Draw(QPainter* dc) override;

    bool m_bHorizontal;
    bool m_bAutoMax = false;
    bool m_bAutoMin = false;
    bool m_bLog = false;
    bool m_bOpposite;
    int m_type = 1;
    bool m_bTimeReset = true;
    double m_max = 10.0;
    double m_min = 0.0;
    bool m_bAutoTick = true;
    double m_step = 1.0;
    double m_firstTick = 0.0;
    int m_decimals = 0;
    int m_startPx = 0, m_endPx = 0;
    int m_tickFontSize = 80;
    std::string m_tickFontName = "Microsoft Sans Serif";
    std::unique_ptr<CGrid> m_pGrid;
    std::unique_ptr<CAxisLabel> m_pLabel;
    std::list<CSeries*> m_series;
    bool m_bScrollPending = false;
    int m_scrollPx = 0;
    double m_scrollValue = 0.0;

    // Calls f(v) for each tick value from m_firstTick up to m_max; returns the
    // count. Bounded, and no ticks when the step cannot advance.
    template <class F>
    int ForEachTick(F&& f) const;

private:
    bool logUsable() const;
    void drawHorizontal(QPainter* dc);
    void drawVertical(QPainter* dc);
};

template <class F>
int CAxis::ForEachTick(F&& f) const
{
    // No more ticks than pixels: denser ticks show nothing new, and the bound
    // stops a step too small for the range from running without end.
    const int cap = Length() + 2;
    int count = 0;
    if (!std::isfinite(m_firstTick) || !std::isfinite(m_max))
        return 0;
    if (m_bLog) {
        if (!(m_firstTick > 0) || !(m_step > 1) || !std::isfinite(m_step))
            return 0;
        for (double v = m_firstTick; v - m_max < 1e-7 && count < cap; v *= m_step) {
            f(v);
            ++count;
        }
        return count;
    }
    if (!(m_step > 0) || !std::isfinite(m_step))
        return 0;
    for (double v = m_firstTick; v - m_max < 1e-7 && count < cap; v += m_step) {
        f(v);
        ++count;
        if (v + m_step == v)
            break;
    }
    return count;
}

}  // namespace plotix
