#pragma once
// The series a graph window plots, kept in step with the stored selection:
// one record per series code on the graph, its position in the control's
// series list (positions stay equal to the series' places, so point i of a
// poll goes to position i), its value axis and its state.
#include "graphs/graph_control.h"
#include "graphs/graph_selection.h"

#include <cstdint>
#include <vector>

// Series colours (COLORREF), taken in turn.
inline constexpr uint32_t kSeriesPalette[17] = {
    0x004F6F, 0x0000FF, 0x007FFF, 0x00FFFF, 0x00FF00, 0xFF0000, 0xFF00AF, 0xB7B7B7, 0x000000,
    0x006F6F, 0x00007F, 0x003F7F, 0x007F7F, 0x007F00, 0x7F0000, 0x7F0057, 0x5B5B5B,
};

struct PlottedSeries {
    int position = 0;
    int code = 0;           // group x 74 + variable
    short axis = 1;         // 1 for group 0, 3 for group 1
    double time = 0.0;      // the latest point (live graph)
    double value = 0.0;
    bool loaded = false;    // its data have been read (historical graph)
};

// Which palette entry a new series takes.
enum class PaletteRule {
    AddedSoFar,  // the number of series added so far in the window (live graph)
    ByCode,      // its series code (historical graph)
};

// Adds every selected code without a record (line series named after the
// variable, x axis 0, its value axis visible and titled "Axis Label") and
// removes the records of codes no longer selected, in code order.
// `addedSoFar` counts the series added in the window.
void SynchroniseSeries(GraphControl& graph, const GraphSelection& selection, std::vector<PlottedSeries>& records,
                       PaletteRule rule, int& addedSoFar);

// The look both graph windows start with: the title, grid, back, border and
// chart colours, the legend on and the bottom axis's type (Real-Time 3 or
// Static-Time 4).
void SetUpGraphLook(GraphControl& graph, const QString& title, int32_t timeAxisType);
