/*
 * Implements the graph control in memory, without drawing, and leaves its state in public members
 * for tests to inspect. Each override first logs a name, for reads as well as writes; a property
 * write carries a trailing "=", as in "PanEnable=" against "PanEnable". Points are added by a
 * series' place in the list, while removal goes by its id, so the two numbers must not be mixed
 * up. Calls with a series or axis number out of range are logged but change nothing else. State
 * and log build up over the object's life, with no reset, so a fresh object is the clean start.
 */
#pragma once
// A stand-in for the Plotix control behind GraphControl: it keeps every
// series' points, the axes' ranges (SetAxisMinMax orders its pair, as the
// control does without automatic flags), the properties written, and a log
// of the calls by name, so that tests can check what the graph windows'
// cores hand over and in which order.
#include "graphs/graph_control.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

class RecordingGraph : public GraphControl {
public:
    // AddSeries() fills this by position, so the order of the members matters: `id` stands before
    // `name` here but comes last in the call.
    struct Series {
        short type, haxis, vaxis, id;
        QString name;
        uint32_t color;
        std::vector<std::pair<double, double>> points;
    };
    // The starting range of 0 to 10 counts for code that widens an axis from its present limits:
    // referenceLoad() with values from 3 to 7 reads these back and keeps 0 to 10.
    struct Axis {
        double min = 0.0, max = 10.0;
        QString label, fontName = QStringLiteral("Microsoft Sans Serif");
        int32_t fontSize = 100, type = 1, autoMax = 0, autoMin = 0, autoTic = 1;
        uint32_t labelColor = 0xFFFFFF, axisColor = 0xFFFFFF, gridColor = 0xFFFFFF;
        short visible = 1;
    };

    // The index is the number AddSeries() returned, until a removal moves later entries up.
    std::vector<Series> series;
    Axis axes[4];
    QStringList calls;           // names of the calls, in order
    // Counts calls and not points: 500 values are 500 through AddPoint() but 1 through
    // AddSeriesPoints(). Refused calls do not count.
    int pointCalls = 0;          // calls that handed points over
    uint32_t borderColor = 0x7F7F7F, chartColor = 0, backColor = 0;
    int32_t borderType = 9;
    bool legend = false, pan = false, zoom = false;
    QString title = QStringLiteral("Tessaron"), titleFont = QStringLiteral("Microsoft Sans Serif");
    int32_t titleSize = 140, legendSize = 100;
    uint32_t titleColor = 0xFFFFFF, legendColor = 0xFFFFFF;
    QString legendFont = QStringLiteral("Microsoft Sans Serif");

    // Axes 2 and 3 start hidden; 0 and 1 keep the default of visible.
    RecordingGraph()
    {
        axes[2].visible = axes[3].visible = 0;
    }

    void log(const char* name) { calls << QString::fromLatin1(name); }
    // The setters skip their write when this fails, and the getters return 0 or an empty string.
    bool valid(short a) const { return a >= 0 && a < 4; }

    void SetBorderColor(uint32_t c) override { log("BorderColor="); borderColor = c; }
    // Getters add to the log too, so a test that compares `calls` should read the fields directly,
    // or its own reads show up among the entries.
    int32_t GetBorderType() override { log("BorderType"); return borderType; }
    void SetBorderType(int32_t t) override { log("BorderType="); borderType = t; }
    uint32_t GetChartColor() override { log("ChartColor"); return chartColor; }
    void SetChartColor(uint32_t c) override { log("ChartColor="); chartColor = c; }
    bool GetLegendEnable() override { log("LegendEnable"); return legend; }
    void SetLegendEnable(bool on) override { log("LegendEnable="); legend = on; }
    bool GetPanEnable() override { log("PanEnable"); return pan; }
    void SetPanEnable(bool on) override { log("PanEnable="); pan = on; }
    bool GetZoomEnable() override { log("ZoomEnable"); return zoom; }
    void SetZoomEnable(bool on) override { log("ZoomEnable="); zoom = on; }
    uint32_t GetBackColor() override { log("BackColor"); return backColor; }
    void SetBackColor(uint32_t c) override { log("BackColor="); backColor = c; }
    QString GetGraphTitle() override { log("GraphTitle"); return title; }
    void SetGraphTitle(const QString& t) override { log("GraphTitle="); title = t; }
    QString GetTitleFontName() override { log("TitleFontName"); return titleFont; }
    int32_t GetTitleFontSz() override { log("TitleFontSz"); return titleSize; }
    uint32_t GetTitleFontClr() override { log("TitleFontClr"); return titleColor; }
    int32_t GetLegendFontSize() override { log("LegendFontSize"); return legendSize; }
    QString GetLegendFontName() override { log("LegendFontName"); return legendFont; }
    uint32_t GetLegendFontColor() override { log("LegendFontColor"); return legendColor; }

    bool AddPoint(short s, double x, double y) override
    {
        log("AddPoint");
        // `s` is the place in the list and not the id. A refused call stays in the log but leaves
        // pointCalls alone.
        if (s < 0 || s >= short(series.size()))
            return false;
        ++pointCalls;
        series[size_t(s)].points.emplace_back(x, y);
        return true;
    }
    void RemoveSeries(short id) override
    {
        log("RemoveSeries");
        // Removes every series with this id, or none if there is no match. Later ones move up:
        // with the first of three gone, the former place 1 is addressed as 0.
        std::erase_if(series, [id](const Series& s) { return s.id == id; });
    }
    void SetAxisMinMax(short a, double lo, double hi) override
    {
        log("SetAxisMinMax");
        if (valid(a)) {
            // The pair may come in either order: 8 and 3 are stored as 3 to 8. This path therefore
            // never sets `inverted`.
            axes[a].min = std::min(lo, hi);
            axes[a].max = std::max(lo, hi);
        }
    }
    void RedrawGraph() override { log("RedrawGraph"); }
    // Both this and AddPoints() append through each() and differ only in the logged name.
    bool SetPts(short n, const double* x, const double* y) override { return each("SetPts", n, x, y); }
    bool AddPoints(short n, const double* x, const double* y) override { return each("AddPoints", n, x, y); }
    void UpdateCtrl() override { log("UpdateCtrl"); }
    void SetTitleFont(const QString& f, int32_t s, uint32_t c) override
    {
        log("SetTitleFont");
        titleFont = f;
        titleSize = s;
        titleColor = c;
    }
    void SetLabelFont(int32_t a, const QString& f, int32_t s, uint32_t c) override
    {
        log("SetLabelFont");
        // The range is tested on the full int32_t; through valid(), which takes a short, 65536
        // would narrow to 0 and pass.
        if (a >= 0 && a < 4) {
            axes[a].fontName = f;
            axes[a].fontSize = s;
            axes[a].labelColor = c;
        }
    }
    void SetLegendFont(const QString& f, int32_t s, uint32_t c) override
    {
        log("SetLegendFont");
        legendFont = f;
        legendSize = s;
        legendColor = c;
    }
    // Returns the new series' place, which the point calls expect as their first argument. An id
    // already in use is accepted as well.
    int32_t AddSeries(short type, const QString& name, short h, short v, uint32_t c, short id) override
    {
        log("AddSeries");
        series.push_back({type, h, v, id, name, c, {}});
        return int32_t(series.size()) - 1;
    }
    // Hands over a run of n points to one series. The last flag is ignored, and a run of zero
    // points still succeeds and counts as a call.
    bool AddSeriesPoints(short s, const double* x, const double* y, int n, bool) override
    {
        log("AddSeriesPoints");
        if (s < 0 || s >= short(series.size()))
            return false;
        ++pointCalls;
        for (int i = 0; i < n; ++i)
            series[size_t(s)].points.emplace_back(x[i], y[i]);
        return true;
    }

    QString GetAxisLabel(short a) override { log("AxisLabel"); return valid(a) ? axes[a].label : QString(); }
    void SetAxisLabel(short a, const QString& t) override { log("AxisLabel="); if (valid(a)) axes[a].label = t; }
    int32_t GetAxisType(short a) override { log("AxisType"); return valid(a) ? axes[a].type : 0; }
    void SetAxisType(short a, int32_t t) override { log("AxisType="); if (valid(a)) axes[a].type = t; }
    uint32_t GetGridColor(short a) override { log("GridColor"); return valid(a) ? axes[a].gridColor : 0; }
    void SetGridColor(short a, uint32_t c) override { log("GridColor="); if (valid(a)) axes[a].gridColor = c; }
    uint32_t GetAxisColor(short a) override { log("AxisColor"); return valid(a) ? axes[a].axisColor : 0; }
    void SetAxisColor(short a, uint32_t c) override { log("AxisColor="); if (valid(a)) axes[a].axisColor = c; }
    void SetAxisVisible(short a, short v) override { log("AxisVisible="); if (valid(a)) axes[a].visible = v; }
    uint32_t GetLabelColor(short a) override { log("LabelColor"); return valid(a) ? axes[a].labelColor : 0; }
    double GetAxisMax(short a) override { log("AxisMax"); return valid(a) ? axes[a].max : 0; }
    void SetAxisMax(short a, double v) override
    {
        log("AxisMax=");
        if (valid(a)) {
            axes[a].max = v;
            // Once set, this stays set even if the next write puts the range right. Moving 0 to 10
            // down to -8 to -5 trips it when the maximum goes first, since 0 is above -5; writing
            // the minimum first does not. Equal limits are no inversion.
            inverted = inverted || axes[a].min > axes[a].max;
        }
    }
    double GetAxisMin(short a) override { log("AxisMin"); return valid(a) ? axes[a].min : 0; }
    void SetAxisMin(short a, double v) override
    {
        log("AxisMin=");
        if (valid(a)) {
            axes[a].min = v;
            inverted = inverted || axes[a].min > axes[a].max;
        }
    }
    QString GetLabelFontName(int32_t a) override { log("LabelFontName"); return a >= 0 && a < 4 ? axes[a].fontName : QString(); }
    int32_t GetLabelFontSize(int32_t a) override { log("LabelFontSize"); return a >= 0 && a < 4 ? axes[a].fontSize : 0; }
    int32_t GetAxisAutoMax(short a) override { log("AxisAutoMax"); return valid(a) ? axes[a].autoMax : 0; }
    void SetAxisAutoMax(short a, int32_t on) override { log("AxisAutoMax="); if (valid(a)) axes[a].autoMax = on; }
    int32_t GetAxisAutoMin(short a) override { log("AxisAutoMin"); return valid(a) ? axes[a].autoMin : 0; }
    void SetAxisAutoMin(short a, int32_t on) override { log("AxisAutoMin="); if (valid(a)) axes[a].autoMin = on; }
    int32_t GetAxisAutoTic(short a) override { log("AxisAutoTic"); return valid(a) ? axes[a].autoTic : 0; }
    void SetAxisAutoTic(short a, int32_t on) override { log("AxisAutoTic="); if (valid(a)) axes[a].autoTic = on; }

    // An axis's minimum stood above its maximum after a write.
    bool inverted = false;

private:
    // Gives one point to each series: x[i], y[i] go to series i. Extra points are dropped, so n =
    // 3 with two series uses the first two, and the call counts once whatever n is.
    bool each(const char* name, short n, const double* x, const double* y)
    {
        log(name);
        ++pointCalls;
        for (short i = 0; i < n && i < short(series.size()); ++i)
            series[size_t(i)].points.emplace_back(x[i], y[i]);
        return true;
    }
};
