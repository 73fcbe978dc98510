// The base of every graph element.
#pragma once
#include "plotix/plotix_types.h"

class QPainter;

namespace plotix {

class PlotixGraph;

class CGraphObj {
public:
    explicit CGraphObj(PlotixGraph* ctrl) : m_pCtrl(ctrl) {}
    virtual ~CGraphObj() = default;
    CGraphObj(const CGraphObj&) = delete;
    CGraphObj& operator=(const CGraphObj&) = delete;

    // Paints the element; a null or inactive painter paints nothing.
    virtual void Draw(QPainter* dc) = 0;

    PlotixGraph* m_pCtrl;
    bool m_bVisible = true;
    COLORREF m_color = 0xFFFFFF;
    PRect m_rect;
};

}  // namespace plotix
