#pragma once
// The appearance of a graph as the "Graph Settings" dialog edits it, read
// from and written to the control in the order the dialog's operation uses.
// Axes 0 (bottom), 1 (left) and 3 (right) are edited; the slot of axis 2 is
// kept but never read, shown or written.
#include "graphs/graph_control.h"

#include <QString>
#include <cstdint>

struct ChartAxisSettings {
    QString label;
    QString fontName;
    int32_t fontSize = 0;
    uint32_t labelColor = 0;
    uint32_t axisColor = 0;
    uint32_t gridColor = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double increment = 0.0;  // shown, never used
    int32_t type = 1;        // 0 "No Type" .. 4 "Static-Time"
    bool autoMax = false;
    bool autoMin = false;
    bool autoTic = false;
};

struct ChartSettings {
    QString title;
    QString titleFontName;
    int32_t titleFontSize = 0;
    uint32_t titleFontColor = 0;
    QString legendFontName;
    int32_t legendFontSize = 0;
    uint32_t legendFontColor = 0;
    uint32_t backColor = 0;
    uint32_t chartColor = 0;
    int32_t borderType = 0;
    bool showLegend = false;
    bool panEnable = false;
    bool zoomEnable = false;
    ChartAxisSettings axes[4];
};

inline constexpr short kChartAxes[3] = {0, 1, 3};

ChartSettings ReadChartSettings(GraphControl& graph);
// Writes everything back and redraws. An axis's range goes in the order that
// never leaves its minimum above its maximum in between.
void WriteChartSettings(GraphControl& graph, const ChartSettings& settings);

// The dialog's number fields: a decimal number's leading part (at most 79
// characters looked at; none gives 0), and colours as unsigned decimal
// integers (text that is no number gives 0).
double ChartNumber(const QString& text);
uint32_t ChartColorNumber(const QString& text);
// The height a font chooser starts from for a size in tenths of a point on
// a screen of `dotsPerInch`: -(size / 10 x dpi / 72), rounded.
int ChartFontHeight(int32_t tenthsOfPoint, int dotsPerInch);
