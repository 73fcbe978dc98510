/*
 * Moves a graph's appearance between the control and a plain ChartSettings value, and turns the
 * dialog's texts into numbers. Reading and writing cover the same properties for the axes in
 * kChartAxes, except the increment, which is neither read nor written. The parsers never fail:
 * unusable text gives 0.
 */
#include "graphs/chart_settings.h"

#include "datalog/field_parser.h"

#include <cmath>

ChartSettings ReadChartSettings(GraphControl& graph)
{
    ChartSettings s;
    s.title = graph.GetGraphTitle();
    s.titleFontName = graph.GetTitleFontName();
    s.titleFontSize = graph.GetTitleFontSz();
    s.titleFontColor = graph.GetTitleFontClr();
    s.legendFontName = graph.GetLegendFontName();
    s.legendFontSize = graph.GetLegendFontSize();
    s.legendFontColor = graph.GetLegendFontColor();
    s.backColor = graph.GetBackColor();
    s.chartColor = graph.GetChartColor();
    s.borderType = graph.GetBorderType();
    s.showLegend = graph.GetLegendEnable();
    s.panEnable = graph.GetPanEnable();
    s.zoomEnable = graph.GetZoomEnable();
    for (short i : kChartAxes) {
        ChartAxisSettings& a = s.axes[i];
        a.label = graph.GetAxisLabel(i);
        a.fontName = graph.GetLabelFontName(i);
        a.fontSize = graph.GetLabelFontSize(i);
        a.labelColor = graph.GetLabelColor(i);
        a.axisColor = graph.GetAxisColor(i);
        a.maximum = graph.GetAxisMax(i);
        a.minimum = graph.GetAxisMin(i);
        a.type = graph.GetAxisType(i);
        a.gridColor = graph.GetGridColor(i);
        // The control reports these flags as numbers; only 1 counts as automatic, and writing
        // gives back 1 or 0.
        a.autoMax = graph.GetAxisAutoMax(i) == 1;
        a.autoMin = graph.GetAxisAutoMin(i) == 1;
        a.autoTic = graph.GetAxisAutoTic(i) == 1;
        a.increment = 0.0;
    }
    return s;
}

void WriteChartSettings(GraphControl& graph, const ChartSettings& s)
{
    graph.SetTitleFont(s.titleFontName, s.titleFontSize, s.titleFontColor);
    graph.SetGraphTitle(s.title);
    graph.SetLegendFont(s.legendFontName, s.legendFontSize, s.legendFontColor);
    graph.SetBackColor(s.backColor);
    graph.SetChartColor(s.chartColor);
    graph.SetBorderType(s.borderType);
    graph.SetLegendEnable(s.showLegend);
    graph.SetPanEnable(s.panEnable);
    graph.SetZoomEnable(s.zoomEnable);
    for (short i : kChartAxes) {
        const ChartAxisSettings& a = s.axes[i];
        graph.SetAxisLabel(i, a.label);
        graph.SetLabelFont(i, a.fontName, a.fontSize, a.labelColor);
        graph.SetAxisColor(i, a.axisColor);
        // A new maximum below the current minimum goes in after the minimum.
        if (a.maximum < graph.GetAxisMin(i)) {
            // Going from 50..100 to 0..10, the new maximum 10 lies below 50, so the minimum goes
            // first: 0..100, then 0..10. Going from 0..10 to 20..30 takes the other branch: 0..30,
            // then 20..30.
            graph.SetAxisMin(i, a.minimum);
            graph.SetAxisMax(i, a.maximum);
        } else {
            graph.SetAxisMax(i, a.maximum);
            graph.SetAxisMin(i, a.minimum);
        }
        graph.SetAxisType(i, a.type);
        graph.SetGridColor(i, a.gridColor);
        graph.SetAxisAutoMax(i, a.autoMax ? 1 : 0);
        graph.SetAxisAutoMin(i, a.autoMin ? 1 : 0);
        graph.SetAxisAutoTic(i, a.autoTic ? 1 : 0);
    }
    // Redraws once, after all axes are written.
    graph.RedrawGraph();
}

double ChartNumber(const QString& text)
{
    const QByteArray bytes = text.left(79).toUtf8();
    return LeadingNumber(std::string_view(bytes.constData(), size_t(bytes.size()))).value_or(0.0);
}

// Accepts surrounding blanks and one leading plus sign, then reads digits up to the first other
// character: "+255x" gives 255, "-1" gives 0.
uint32_t ChartColorNumber(const QString& text)
{
    const QString t = text.trimmed();
    uint64_t v = 0;
    qsizetype i = 0;
    if (i < t.size() && t[i] == QLatin1Char('+'))
        ++i;
    const qsizetype start = i;
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
        // Capped at every digit, so the 64-bit value cannot overflow however long the text is;
        // "5000000000" gives 4294967295.
        v = std::min<uint64_t>(v * 10 + uint64_t(t[i].unicode() - '0'), 0xFFFFFFFFull);
        ++i;
    }
    return i == start ? 0 : uint32_t(v);
}

// The integer division drops fractions of a point before scaling: 125 tenths count as 12 points,
// which at 96 dpi gives -16.
int ChartFontHeight(int32_t tenthsOfPoint, int dotsPerInch)
{
    return -int(std::lround(double(tenthsOfPoint / 10) * dotsPerInch / 72.0));
}
