// The chart title and the legend.
#pragma once
#include "plotix/plotix_object.h"

#include <string>
#include <vector>

namespace plotix {

// m_rect must be set before Draw, which centres the lines within it; GetSize tells how much room
// they need.
class CTitle : public CGraphObj {
public:
    explicit CTitle(PlotixGraph* ctrl) : CGraphObj(ctrl) {}
    PSize GetSize(QPainter* dc) const;
    void Draw(QPainter* dc) override;

    std::vector<std::string> m_lines;
    std::string m_fontName = "Microsoft Sans Serif";
    int m_fontSize = 140;
};

class CLegend : public CGraphObj {
public:
    // Hidden at first: until m_bVisible is set, GetSize reports no size and Draw paints nothing.
    explicit CLegend(PlotixGraph* ctrl) : CGraphObj(ctrl) { m_bVisible = false; }
    PSize GetSize(QPainter* dc) const;
    // Right and bottom are exclusive: x 10 with cx 100 gives right 110.
    void SetPosition(int x, int y, PSize size) { m_rect = {x, y, x + size.cx, y + size.cy}; }
    void Draw(QPainter* dc) override;

    COLORREF m_textColor = 0xFFFFFF;
    int m_fontSize = 100;
    std::string m_fontName = "Microsoft Sans Serif";
};

}  // namespace plotix
