#pragma once
// One oscilloscope-like pane of the processed signal viewer, drawn into
// images so the window (CScope) and the command line render it alike: a grid
// image (background, dotted grid, range limits, axis labels, title) and a
// plot image with the traces, which image() lays over the grid.
//
//   ScopePane pane;                       // ranges 0-10, 3 decimals, "Samples", "Y units"
//   SetUpViewerPane(pane, "Forward");     // 0-5 "Volts", 0-50 "Travel Time (us)"
//   pane.resize({600, 240});
//   pane.setHorizontalRange(t.window.start, t.window.end, 0);
//   pane.recomputeGrid();
//   pane.drawTrace(t.times.data(), t.forward.data(), 500, true);
//   QImage picture = pane.image();
#include "live/scope_trace.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <deque>
#include <vector>

// The horizontal axis after the grid step is chosen: divisions of 20 pixels;
// raw = range / divisions; the step is the first of 1, 2, 5, 10 times the
// power of ten below raw that is not below it; the ends move inwards to
// multiples of the step (kept when nothing would be left); scale in pixels
// per unit. Step 0: no grid (no division fits, or an empty range).
struct ScopeAxis {
    double min = 0;
    double max = 0;
    double step = 0;
    double scale = 0;
};
ScopeAxis ScopeGridAxis(double min, double max, int plotPixels, int pixelsPerDivision = 20);

class ScopePane {
public:
    ScopePane();

    void setTitle(const QString& title) { m_title = title; }
    void setLabels(const QString& horizontal, const QString& vertical);
    void setHorizontalRange(double min, double max, int decimals);
    void setVerticalRange(double min, double max, int decimals);
    void setColours(const QColor& background, const QColor& grid, const QColor& trace);
    // Images are made at `ratio` device pixels per pixel (a high-density screen).
    void setDevicePixelRatio(double ratio);

    // The pane's size (and device pixel ratio): the grid is recomputed and
    // the traces drawn since the plot was last cleared are drawn again.
    void resize(const QSize& size);
    // Chooses the grid step and redraws the grid image. The traces drawn to
    // the old axis no longer match it, so the plot is cleared as well.
    void recomputeGrid();
    // Up to 500 points: the line starts at the first point inside the
    // horizontal range and runs through the following ones; points outside
    // the range (or not finite) are skipped, values are kept one pixel
    // inside the plot's top and bottom.
    void drawTrace(const double* times, const double* values, int count, bool eraseFirst);
    // Clears the plot to the background.
    void erasePlot();
    // Traces on the plot now (the oldest are dropped beyond kKeptTraces).
    int traceCount() const { return int(m_traces.size()); }
    static constexpr int kKeptTraces = 256;

    QImage image() const;
    const QImage& gridImage() const { return m_grid; }
    const QImage& plotImage() const { return m_plot; }
    QSize size() const { return m_size; }
    // The plot area inside the pane (room left for the labels).
    QRect plotArea() const;
    const ScopeAxis& horizontalAxis() const { return m_axis; }

    const QString& title() const { return m_title; }
    const QString& horizontalLabel() const { return m_xLabel; }
    const QString& verticalLabel() const { return m_yLabel; }
    double horizontalMin() const { return m_xMin; }
    double horizontalMax() const { return m_xMax; }
    int horizontalDecimals() const { return m_xDecimals; }
    double verticalMin() const { return m_yMin; }
    double verticalMax() const { return m_yMax; }
    int verticalDecimals() const { return m_yDecimals; }
    QColor background() const { return m_background; }
    QColor gridColour() const { return m_gridColour; }
    QColor traceColour() const { return m_traceColour; }

private:
    struct Trace {
        std::vector<double> times, values;
    };
    QImage blankImage(bool opaque) const;
    void paintTrace(const Trace& trace);
    void redraw();

    QString m_title;
    QString m_xLabel = QStringLiteral("Samples");
    QString m_yLabel = QStringLiteral("Y units");
    double m_xMin = 0, m_xMax = 10;
    int m_xDecimals = 3;
    double m_yMin = 0, m_yMax = 10;
    int m_yDecimals = 3;
    QColor m_background = Qt::white;
    QColor m_gridColour = QColor(0x7F, 0x7F, 0x7F);
    QColor m_traceColour = Qt::black;
    double m_ratio = 1.0;
    QSize m_size;
    ScopeAxis m_axis;
    QImage m_grid;
    QImage m_plot;
    std::deque<Trace> m_traces;
};

// The viewer's panes: vertical 0-5 "Volts" and horizontal 0-50 "Travel Time
// (us)", both without decimals, white background, light grey grid C0C0C0,
// black trace.
void SetUpViewerPane(ScopePane& pane, const QString& title);

// What new traces do to the viewer's two panes ("Forward" and "Reverse").
class ScopeDrawing {
public:
    // A new path: the next sweep recomputes the time axis.
    void setRescale() { m_rescale = true; }
    bool rescale() const { return m_rescale; }
    // A sweep's trace. With rescale set both panes take its window and
    // recompute their grids, and rescale is cleared. Without "Build History"
    // rescale is set again, so every sweep starts from clear panes on a
    // fresh axis; with it, traces overlay until the path changes.
    void drawSweep(ScopePane& forward, ScopePane& reverse, const ScopeTrace& trace, bool buildHistory);
    // An opened file: both panes take its window, are cleared and redrawn,
    // and its traces drawn.
    void drawFile(ScopePane& forward, ScopePane& reverse, const ScopeTrace& trace);

private:
    bool m_rescale = true;
};

// Both panes, "Forward" above "Reverse", as one picture.
QImage ScopePanesPicture(const ScopePane& forward, const ScopePane& reverse);
