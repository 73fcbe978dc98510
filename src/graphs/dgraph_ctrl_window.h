#pragma once
// CDgraph_ctrl: the graph windows' Plotix control. It creates the control by
// its class identifier (libplotix.so is loaded at run time, nothing of it is
// linked) with the state the graph windows' template gives it, and makes
// every GraphControl call a dispatch call by DISPID.
//
//   CDgraph_ctrl graph;
//   if (!graph.Create(this, QRect(3, 2, 600, 400))) host().message(graph.errorString());
//   graph.SetGraphTitle("Real Time Graph");
#include "graphs/graph_control.h"

#include <QRect>
#include <QString>
#include <memory>

class PlotixHost;
class QWidget;

class CDgraph_ctrl : public GraphControl {
public:
    static constexpr int kControlId = 1600;
    // The template's persisted extent of the control, in HIMETRIC units.
    static constexpr int kExtentX = 16351;
    static constexpr int kExtentY = 11007;

    CDgraph_ctrl();
    ~CDgraph_ctrl() override;
    CDgraph_ctrl(const CDgraph_ctrl&) = delete;
    CDgraph_ctrl& operator=(const CDgraph_ctrl&) = delete;

    // Creates the control inside `parent` at `rect` with version 1.0, the
    // template's extent and the defaults of the persisted properties. False
    // (errorString() set) when the control is not registered or refuses.
    bool Create(QWidget* parent, const QRect& rect, int id = kControlId);
    bool isCreated() const;
    QWidget* widget() const;
    QString errorString() const;
    PlotixHost& plotixHost() { return *m_host; }

    // How many points the series at `series` holds.
    int32_t PointCount(short series);

    // The "Graph Settings" dialog on this control (chart_dialog.cpp).
    void EditGraphSettings(QWidget* parent);

    // GraphControl
    void SetBorderColor(uint32_t color) override;
    int32_t GetBorderType() override;
    void SetBorderType(int32_t type) override;
    uint32_t GetChartColor() override;
    void SetChartColor(uint32_t color) override;
    bool GetLegendEnable() override;
    void SetLegendEnable(bool on) override;
    bool GetPanEnable() override;
    void SetPanEnable(bool on) override;
    bool GetZoomEnable() override;
    void SetZoomEnable(bool on) override;
    uint32_t GetBackColor() override;
    void SetBackColor(uint32_t color) override;
    QString GetGraphTitle() override;
    void SetGraphTitle(const QString& title) override;
    QString GetTitleFontName() override;
    int32_t GetTitleFontSz() override;
    uint32_t GetTitleFontClr() override;
    int32_t GetLegendFontSize() override;
    QString GetLegendFontName() override;
    uint32_t GetLegendFontColor() override;

    bool AddPoint(short series, double x, double y) override;
    void RemoveSeries(short id) override;
    void SetAxisMinMax(short axis, double minv, double maxv) override;
    void RedrawGraph() override;
    bool SetPts(short count, const double* x, const double* y) override;
    bool AddPoints(short count, const double* x, const double* y) override;
    void UpdateCtrl() override;
    void SetTitleFont(const QString& face, int32_t size, uint32_t color) override;
    void SetLabelFont(int32_t axis, const QString& face, int32_t size, uint32_t color) override;
    void SetLegendFont(const QString& face, int32_t size, uint32_t color) override;
    int32_t AddSeries(short type, const QString& name, short haxis, short vaxis, uint32_t color, short id) override;
    bool AddSeriesPoints(short series, const double* x, const double* y, int count, bool paintNow) override;

    QString GetAxisLabel(short axis) override;
    void SetAxisLabel(short axis, const QString& text) override;
    int32_t GetAxisType(short axis) override;
    void SetAxisType(short axis, int32_t type) override;
    uint32_t GetGridColor(short axis) override;
    void SetGridColor(short axis, uint32_t color) override;
    uint32_t GetAxisColor(short axis) override;
    void SetAxisColor(short axis, uint32_t color) override;
    void SetAxisVisible(short axis, short visible) override;
    uint32_t GetLabelColor(short axis) override;
    double GetAxisMax(short axis) override;
    void SetAxisMax(short axis, double value) override;
    double GetAxisMin(short axis) override;
    void SetAxisMin(short axis, double value) override;
    QString GetLabelFontName(int32_t axis) override;
    int32_t GetLabelFontSize(int32_t axis) override;
    int32_t GetAxisAutoMax(short axis) override;
    void SetAxisAutoMax(short axis, int32_t on) override;
    int32_t GetAxisAutoMin(short axis) override;
    void SetAxisAutoMin(short axis, int32_t on) override;
    int32_t GetAxisAutoTic(short axis) override;
    void SetAxisAutoTic(short axis, int32_t on) override;

private:
    std::unique_ptr<PlotixHost> m_host;
};
