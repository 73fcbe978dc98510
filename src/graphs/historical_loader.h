#pragma once
// Reading the series of a historical graph from its data set: every record
// not loaded yet gets all points of its variable (time stamp, value) and its
// axes take the data's ranges. A file that several records read from is read
// once for all of them; the points go to the control in runs, not one call
// per line, and the axes are set afterwards in list order, so points, ranges
// and picture are those of reading each series line by line in turn.
//
// Lines without a time stamp that reads as a valid local time, or whose
// field is missing, empty, no number, infinite or the no-value marker, add
// no point.
#include "datalog/data_set.h"
#include "graphs/graph_series.h"

#include <QString>
#include <vector>

// What the window does while a load runs.
class HistoricalLoadView {
public:
    virtual ~HistoricalLoadView() = default;
    // Buttons hidden and progress bar shown (true), or back (false).
    virtual void setBusy(bool) {}
    virtual void setProgress(int /*value*/, int /*maximum*/) {}
    // Called about every 50 ms of reading: the window dispatches its events.
    virtual void pumpEvents() {}
};

// Only lines whose time lies within [from, to] add points (a command-line
// plot of part of a data set); the window reads everything.
struct HistoricalSpan {
    double from = -1e300;
    double to = 1e300;
};

// The historical graph's look: "Historical Graph", its colours, the legend,
// a Static-Time bottom axis, zoom and pan on; then a redraw.
void SetUpHistoricalGraph(GraphControl& graph);

// The records not loaded yet, in list order. The binary kind reads the data
// set's "*.bin" log (the 2930 families only, model code 2 or more). A file
// that cannot be opened shows "Unable to open File" and its records stay
// empty and not loaded; a record whose file is missing stays so silently.
void LoadHistoricalSeries(GraphControl& graph, const QString& folder, DataSetKind kind, int modelCode,
                          std::vector<PlottedSeries>& records, HistoricalLoadView& view,
                          const HistoricalSpan& span = {});

// What the window does with a new selection: the series follow it (palette
// entry by series code), the new ones are loaded, and each value axis is
// shown exactly when it carries a series. Gives the series on the left and
// on the right axis.
struct AxisCounts {
    int left = 0;
    int right = 0;
};
AxisCounts ShowHistoricalSelection(GraphControl& graph, const GraphSelection& selection,
                                   std::vector<PlottedSeries>& records, int& added, const QString& folder,
                                   DataSetKind kind, int modelCode, HistoricalLoadView& view,
                                   const HistoricalSpan& span = {});
