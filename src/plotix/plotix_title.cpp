// Measuring and painting of the chart title and the legend.
#include "plotix/plotix_title.h"

#include "plotix/plotix_graph.h"
#include "plotix/plotix_paint.h"

#include <QPainter>
#include <algorithm>

namespace plotix {

// Adds up the same steps that Draw takes: 4 above the first line, then each line's height plus 2.
// Two lines of height 20 need 4 + 22 + 22 = 48. The width is that of the widest line.
PSize CTitle::GetSize(QPainter* dc) const
{
    if (!m_bVisible || m_lines.empty() || !dc || !dc->isActive())
        return {0, 0};
    dc->save();
    dc->setFont(MakeFont(m_fontName, m_fontSize));
    PSize size{0, 4};
    for (const std::string& line : m_lines) {
        const PSize e = TextExtent(dc, ToQString(line));
        size.cx = std::max(size.cx, e.cx);
        size.cy += e.cy + 2;
    }
    dc->restore();
    return size;
}

void CTitle::Draw(QPainter* dc)
{
    if (!m_bVisible || !dc || !dc->isActive())
        return;
    dc->save();
    dc->setFont(MakeFont(m_fontName, m_fontSize));
    dc->setPen(ToQColor(m_color));
    int y = m_rect.top + 4;
    for (const std::string& line : m_lines) {
        const QString text = ToQString(line);
        const PSize e = TextExtent(dc, text);
        // Centres each line on its own: between 10 and 110, a text 40 wide starts at 10 + 50 - 20
        // = 40. A line wider than the rectangle sticks out on both sides.
        TextOut(dc, m_rect.left + (m_rect.right - m_rect.left) / 2 - e.cx / 2, y, text);
        y += e.cy + 2;
    }
    dc->restore();
}

namespace {
// Shared by GetSize and Draw so that both pick the same series.
bool isEntry(const CSeries& s) { return s.m_bVisible && !s.m_name.empty(); }
}

PSize CLegend::GetSize(QPainter* dc) const
{
    if (!m_bVisible || !m_pCtrl || !dc || !dc->isActive())
        return {0, 0};
    dc->save();
    dc->setFont(MakeFont(m_fontName, m_fontSize));
    int width = 0, height = 4;
    bool any = false;
    for (const auto& s : m_pCtrl->m_series) {
        if (!isEntry(*s))
            continue;
        any = true;
        const PSize text = TextExtent(dc, ToQString(s->m_name));
        const PSize marker = s->GetMarkerSize();
        height += std::max(text.cy, marker.cy) + 2;
        width = std::max(width, text.cx + marker.cx + 6);
    }
    dc->restore();
    // Without this, a legend with no entries would still claim room for its margins.
    if (!any)
        return {0, 0};
    return {width + 6, height + 2};
}

void CLegend::Draw(QPainter* dc)
{
    if (!m_bVisible || !m_pCtrl || !dc || !dc->isActive())
        return;
    // The widest marker must be known before the first entry is drawn, hence a pass of its own;
    // every entry gets the same marker width.
    int mw = 0;
    bool any = false;
    for (const auto& s : m_pCtrl->m_series) {
        if (isEntry(*s)) {
            any = true;
            mw = std::max(mw, s->GetMarkerSize().cx);
        }
    }
    if (!any)
        return;
    // Saved after the last early return, so each save has its restore.
    dc->save();
    dc->setPen(GdiPen(m_color));
    dc->setFont(MakeFont(m_fontName, m_fontSize));
    FrameRect(dc, m_rect);
    int y = m_rect.top + 4;
    for (const auto& s : m_pCtrl->m_series) {
        // Only entries were measured; any other series takes no more than the gap.
        const int h = isEntry(*s) ? s->DrawLegendEntry(dc, m_rect.left, y, mw, m_textColor) : 0;
        y += h + 2;
    }
    dc->restore();
}

}  // namespace plotix
