// Data series: line and point series over two axes.
#pragma once
#include "plotix/plotix_axis.h"
#include "plotix/plotix_object.h"

#include <QPolygon>
#include <cstdint>

#include <cstddef>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace plotix {

class CAxis;

// Points in append order, in blocks of 4096: appending never moves what is
// stored (a long series grows without a copy and without twice its size in
// spare room), and dropping the oldest point is O(1), which keeps a capped
// live series cheap.
class PointBuffer {
public:
    static constexpr std::size_t kBlockShift = 12;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockShift;

    std::size_t size() const { return m_end - m_head; }
    bool empty() const { return m_end == m_head; }
    const DataPoint& operator[](std::size_t i) const { return at(m_head + i); }
    DataPoint& operator[](std::size_t i) { return at(m_head + i); }
    const DataPoint& back() const { return at(m_end - 1); }
    void push_back(DataPoint p);
    // n points at once, a block at a time.
    void append(const double* x, const double* y, std::size_t n);
    void pop_front();
    void clear();
    void assign(const double* x, const double* y, std::size_t n);

private:
    DataPoint& at(std::size_t j) const { return m_blocks[j >> kBlockShift][j & (kBlockSize - 1)]; }
    std::vector<std::unique_ptr<DataPoint[]>> m_blocks;
    std::size_t m_head = 0;  // in the first block
    std::size_t m_end = 0;
};

// Range of the finite values of one coordinate.
struct ValueRange {
    double lo = 0.0, hi = 0.0;
    bool valid = false;
};

// The extremes of the finite values of a coordinate and how often each
// occurs, so that a value changed in place rarely needs a rescan.
struct RunningExtremes {
    double lo = 0.0, hi = 0.0;
    std::size_t loCount = 0, hiCount = 0;
    void add(double v);
    // False when the only occurrence of an extreme went: a rescan is due.
    bool remove(double v);
    void clear() { *this = {}; }
    ValueRange range() const { return loCount ? ValueRange{lo, hi, true} : ValueRange{}; }
};

// The extremes of values that arrive at the back and leave at the front,
// O(1) amortised per value, so a capped live series rescales cheaply.
class WindowExtremes {
public:
    void push(std::uint64_t seq, double v);
    void popFront(std::uint64_t seq);
    void clear();
    ValueRange range() const;

private:
    // A queue in a ring of doubling size: the live series push and pop
    // thousands of times a second, and a deque's blocks cost more than that.
    class Ring {
    public:
        bool empty() const { return m_count == 0; }
        const std::pair<std::uint64_t, double>& front() const { return m_items[m_head]; }
        const std::pair<std::uint64_t, double>& back() const { return m_items[(m_head + m_count - 1) & m_mask]; }
        void pop_front()
        {
            m_head = (m_head + 1) & m_mask;
            --m_count;
        }
        void pop_back() { --m_count; }
        void push_back(std::uint64_t seq, double v)
        {
            if (m_count == m_items.size())
                grow();
            m_items[(m_head + m_count) & m_mask] = {seq, v};
            ++m_count;
        }
        void clear() { m_head = m_count = 0; }

    private:
        void grow();
        std::vector<std::pair<std::uint64_t, double>> m_items;
        std::size_t m_head = 0, m_count = 0, m_mask = 0;
    };
    Ring m_lo, m_hi;
};

class CSeries : public CGraphObj {
public:
    CSeries(PlotixGraph* ctrl, int kind, CAxis* xAxis, CAxis* yAxis);
    ~CSeries() override;  // detaches from both axes, without re-scaling them

    // Paints the points appended since the last call.
    void Draw(QPainter* dc) override = 0;
    // What Draw does but the painting: the newest point is mapped (a
    // Real-Time axis may be asked to scroll) and the points count as drawn.
    // `end`: the points as far as the paint goes (all when -1).
    virtual void SkipNewPoints(int end = -1) = 0;
    // Draw's mapping of the newest point alone, when Draw would map it.
    virtual void MapNewest(int end = -1) = 0;
    // Draw up to (not including) point `end`, without any scroll request:
    // the newest point was mapped when it came.
    virtual void DrawPending(QPainter* dc, int end) = 0;
    virtual void Append(double x, double y, bool paintNow);
    virtual void SetData(const double* x, const double* y, int n);
    virtual int SetX(int i, double v);
    virtual int SetY(int i, double v);
    virtual PSize GetMarkerSize() const = 0;
    virtual int DrawLegendEntry(QPainter* dc, int x, int y, int markerWidth, COLORREF textColor) = 0;
    virtual void DrawAll(QPainter* dc) = 0;

    // Moves the series to another axis, re-scaling both.
    void MoveToXAxis(CAxis* axis);
    void MoveToYAxis(CAxis* axis);

    ValueRange XRange() const;
    ValueRange YRange() const;
    int PixelX(double x) const;
    int PixelY(double y) const;
    // The pixel of point i. Only the newest point may ask a Real-Time axis
    // to scroll: the window follows the latest data, and older points that
    // fell off its start must not pull it back on every repaint.
    QPoint PixelOf(std::size_t i) const;
    QPoint QuietPixelOf(std::size_t i) const;
    // What mapping the newest point does beyond its pixel: a Real-Time axis
    // is asked to scroll when the point lies outside its window.
    void ScrollForNewest(int end) const;
    int EndOf(int end) const
    {
        const int count = static_cast<int>(m_points.size());
        return end < 0 || end > count ? count : end;
    }

    PointBuffer m_points;
    int m_drawn = 0;
    CAxis* m_pYAxis;
    CAxis* m_pXAxis;
    std::string m_name;
    int m_kind;
    short m_id = 0;
    // Counts every change of m_points, so painters can tell cached work is stale.
    std::uint64_t m_version = 0;
    // x never decreases (and is finite), and how many y are not numbers:
    // together they let the painter find pixel columns by search.
    bool m_sortedX = true;
    std::size_t m_nanY = 0;
    // x values that are zero: with none, the ends of a sorted series give its
    // x range exactly (a -0 beside a +0 would not).
    std::size_t m_zeroX = 0;
    bool XFromEnds() const { return m_sortedX && m_zeroX == 0; }
    // Paints of new points waiting in the graph's list, and the points
    // dropped from the front so far (the list counts points from the first
    // one ever appended).
    int m_pendingPaints = 0;
    std::uint64_t m_droppedPoints = 0;

    // The parts of Append without its scaling, painting and cap: the graph's
    // batches run those once per batch.
    void AppendQuiet(double x, double y);
    // Many points at once, the same way.
    void AppendQuiet(const double* x, const double* y, int n);
    // Drops the oldest point when a Real-Time graph holds more than its cap.
    void DropOverCap();

protected:
    bool canPaint(QPainter* dc) const;
    void beginPaint(QPainter* dc) const;
    void endPaint(QPainter* dc) const;
    void invalidateRanges() { m_rangesDirty = true; }

private:
    void recomputeRanges() const;
    void rescanShape();
    // Whether point i breaks the order of x (not finite, or below its predecessor).
    bool breaksOrder(std::size_t i) const;
    void setBreaks(std::size_t breaks);
    // While the x range comes from the ends, x is not tracked: when that
    // stops, the extremes are rebuilt at the next look.
    void xTrackingNeeded(bool wasFromEnds)
    {
        if (wasFromEnds && !XFromEnds())
            m_rangesDirty = true;
    }

    // Until a point leaves the front the extremes are running ones; after
    // that a sliding window over what is left.
    mutable RunningExtremes m_xRun, m_yRun;
    mutable WindowExtremes m_xExt, m_yExt;
    mutable bool m_windowed = false;
    mutable std::uint64_t m_firstSeq = 0;  // sequence number of m_points[0]
    mutable bool m_rangesDirty = false;
    std::size_t m_orderBreaks = 0;  // points for which breaksOrder holds
};

class CLineSeries : public CSeries {
public:
    CLineSeries(PlotixGraph* ctrl, CAxis* xAxis, CAxis* yAxis) : CSeries(ctrl, 0, xAxis, yAxis) {}

    void Draw(QPainter* dc) override;
    void SkipNewPoints(int end = -1) override;
    void MapNewest(int end = -1) override;
    void DrawPending(QPainter* dc, int end) override;
    PSize GetMarkerSize() const override { return {9, m_penWidth}; }
    int DrawLegendEntry(QPainter* dc, int x, int y, int markerWidth, COLORREF textColor) override;
    void DrawAll(QPainter* dc) override;

    int m_penWidth = 1;
    int m_penStyle = 0;
    // Long solid one-pixel series are reduced to what each pixel column can
    // show (first, lowest, highest, last point); the picture stays the same.
    bool m_bReduceColumns = true;

private:
    struct MappingKey {
        AxisMapper x, y;
        int xStart = 0, yStart = 0;
        bool xHorizontal = true, yHorizontal = false;
        std::uint64_t version = 0;
        bool operator==(const MappingKey& o) const;
    };
    MappingKey currentKey() const;
    void buildPolyline(QPolygon& out) const;

    QPolygon m_cached;
    MappingKey m_cachedKey;
    bool m_cacheValid = false;
};

class CPointSeries : public CSeries {
public:
    CPointSeries(PlotixGraph* ctrl, CAxis* xAxis, CAxis* yAxis) : CSeries(ctrl, 1, xAxis, yAxis) {}

    void Draw(QPainter* dc) override;
    void SkipNewPoints(int end = -1) override;
    void MapNewest(int end = -1) override;
    void DrawPending(QPainter* dc, int end) override;
    PSize GetMarkerSize() const override { return {m_markerWidth, m_markerHeight}; }
    int DrawLegendEntry(QPainter* dc, int x, int y, int markerWidth, COLORREF textColor) override;
    void DrawAll(QPainter* dc) override;

    int m_shape = 0;
    int m_markerHeight = 5;
    int m_markerWidth = 5;

private:
    void drawMarkers(QPainter* dc, int from, int to, bool quiet = false);
    void drawMarker(QPainter* dc, const PRect& r) const;
};

}  // namespace plotix
