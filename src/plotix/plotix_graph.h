// The graph held by one control: its elements, the zoom stack and the
// painting state with the off-screen image. Knows nothing of widgets; the
// control forwards paints and mouse input and learns of repaints through
// the invalidate callback.
#pragma once
#include "plotix/plotix_axis.h"
#include "plotix/plotix_series.h"
#include "plotix/plotix_title.h"

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

namespace plotix {

class PlotixGraph {
public:
    PlotixGraph();
    ~PlotixGraph();
    PlotixGraph(const PlotixGraph&) = delete;
    PlotixGraph& operator=(const PlotixGraph&) = delete;

    // --- graph state
    std::vector<std::unique_ptr<CSeries>> m_series;
    std::vector<std::unique_ptr<CAxis>> m_axes;
    std::unique_ptr<CLegend> m_pLegend;
    std::unique_ptr<CTitle> m_pTitle;
    PRect m_zoomRect;
    bool m_bDragging = false;
    std::vector<ZoomRecord> m_zoomStack;
    PPoint m_panAnchor;
    bool m_bHasRealTimeAxis = false;
    bool m_bScrollAxes = false;

    // --- persisted properties
    bool m_zoomEnable = false;
    bool m_panEnable = false;
    int m_borderType = 9;
    COLORREF m_backColor = 0;
    COLORREF m_borderColor = 0x7F7F7F;
    COLORREF m_chartColor = 0;

    // --- painting state
    PRect m_plotRect;
    PRect m_boundsRect;
    bool m_bLayoutValid = false;
    QImage m_memDC;  // null while there is no off-screen image
    bool m_bRepaint = false;

    // Called whenever the window should be repainted.
    std::function<void()> onInvalidate;

    // --- series
    // Creates a line (0) or point (1) series; any other kind creates nothing
    // and returns null.
    CSeries* AddSeries(int kind, const std::string& name, int haxis, int vaxis, COLORREF color, short id);
    void RemoveSeries(short id);   // every series with that identifier
    bool RemoveAllSeries();        // false when there were none
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    CSeries* SeriesAt(int position) const;  // null when out of range

    // Point i goes to the series at position i (AddPoints, SetPts), or all
    // points to the series at `position` (AddSeriesPoints, SetSeriesPoints).
    // Points, ranges, titles and scroll state end as a run of single appends
    // leaves them, but each axis is auto-scaled once, after the last point
    // on it: a repaint is asked for when that changes its range, not for a
    // change the batch undid itself. Invalid positions are skipped; false
    // when a point went nowhere.
    bool AppendEach(const double* x, const double* y, int n, bool paintNow);
    bool AppendRun(int position, const double* x, const double* y, int n, bool paintNow);
    // A Real-Time axis's title shows the time of its newest point.
    void RetitleRealTime(CAxis& axis, double v);

    // --- services for the elements
    void OnScrollRequested();
    void RequestRepaint();
    void InvalidateLayout();
    void Invalidate();
    // The new points of a series go into the off-screen image. The newest
    // point is mapped at once (it may ask a Real-Time axis to scroll); the
    // drawing itself waits for the next paint, or for the next call that
    // could change how points map, and is dropped when the whole image is
    // repainted anyway. The picture is the one of painting at once.
    // `end`: as far as the points then went (all when -1), for a run of
    // points painted as that many single ones.
    void PaintNewPoints(CSeries& series, int end = -1);
    // A Real-Time axis's title, the same way.
    void PaintAxisLabel(CAxis& axis);
    // Draws what waits for the image now.
    void FlushPendingPaints();
    // The next paint repaints the whole image from the graph's state.
    bool WholeImageDue() const { return !m_bLayoutValid || m_bRepaint || m_bScrollAxes; }
    bool HasPendingPaints() const { return !m_pendingPaints.empty() || m_pendingLabels != 0; }
    bool IsPending(const CSeries* series) const;
    // Off: new points and titles are drawn the moment they come (for tests
    // that compare both ways).
    bool m_bDeferPaint = true;

    // --- zoom
    void ZoomPush(const PRect& r);
    void ZoomPop();

    // --- painting
    void OnDraw(QPainter* dc, const PRect& bounds);
    void FullLayout(const PRect& bounds);
    void QuickRepaint(const PRect& bounds);

    // --- mouse gestures
    void MouseDown(PPoint p, bool shift, bool control);
    void MouseMove(PPoint p, bool shift, bool control);
    void MouseUp(PPoint p, bool shift, bool control);

private:
    void dropPending()
    {
        for (const auto& [s, end] : m_pendingPaints)
            s->m_pendingPaints = 0;
        m_pendingPaints.clear();
        m_pendingLabels = 0;
    }
    // Paints of new points in the order they came (series overlap: the
    // order is part of the picture): the series and its end point.
    std::vector<std::pair<CSeries*, std::uint64_t>> m_pendingPaints;
    unsigned m_pendingLabels = 0;           // bit i: the title of axis i

    template <class PositionOf>
    bool appendBatch(PositionOf positionOf, const double* x, const double* y, int n, bool paintNow, bool oneSeries);
    void paintBackground(QPainter& p, const PRect& bounds);
    void paintFrame(QPainter& p);
};

}  // namespace plotix
