#pragma once
// The calls the graph windows make on their Plotix control, by the names of
// its dispatch interface. CDgraph_ctrl (dgraph_ctrl_window.h) makes each one
// a dispatch call; the cores of the graph windows work through this
// interface only, so they run against a recording stand-in in tests too.
//
// Colours are COLORREF values (0x00BBGGRR); font sizes tenths of a point;
// axes 0 (bottom), 1 (left), 2 (top), 3 (right).
#include <QString>
#include <cstdint>

class GraphControl {
public:
    virtual ~GraphControl() = default;

    // Properties without an index.
    virtual void SetBorderColor(uint32_t color) = 0;
    virtual int32_t GetBorderType() = 0;
    virtual void SetBorderType(int32_t type) = 0;
    virtual uint32_t GetChartColor() = 0;
    virtual void SetChartColor(uint32_t color) = 0;
    virtual bool GetLegendEnable() = 0;
    virtual void SetLegendEnable(bool on) = 0;
    virtual bool GetPanEnable() = 0;
    virtual void SetPanEnable(bool on) = 0;
    virtual bool GetZoomEnable() = 0;
    virtual void SetZoomEnable(bool on) = 0;
    virtual uint32_t GetBackColor() = 0;
    virtual void SetBackColor(uint32_t color) = 0;
    virtual QString GetGraphTitle() = 0;
    virtual void SetGraphTitle(const QString& title) = 0;
    virtual QString GetTitleFontName() = 0;
    virtual int32_t GetTitleFontSz() = 0;
    virtual uint32_t GetTitleFontClr() = 0;
    virtual int32_t GetLegendFontSize() = 0;
    virtual QString GetLegendFontName() = 0;
    virtual uint32_t GetLegendFontColor() = 0;

    // Methods.
    virtual bool AddPoint(short series, double x, double y) = 0;
    virtual void RemoveSeries(short id) = 0;
    virtual void SetAxisMinMax(short axis, double minv, double maxv) = 0;
    virtual void RedrawGraph() = 0;
    // Point i to the series at position i (a live poll), not painted now.
    virtual bool SetPts(short count, const double* x, const double* y) = 0;
    // The same, painted now.
    virtual bool AddPoints(short count, const double* x, const double* y) = 0;
    virtual void UpdateCtrl() = 0;
    virtual void SetTitleFont(const QString& face, int32_t size, uint32_t color) = 0;
    virtual void SetLabelFont(int32_t axis, const QString& face, int32_t size, uint32_t color) = 0;
    virtual void SetLegendFont(const QString& face, int32_t size, uint32_t color) = 0;
    // The new series' position.
    virtual int32_t AddSeries(short type, const QString& name, short haxis, short vaxis, uint32_t color, short id) = 0;
    // A run of points for the series at `series`, painted now or with the
    // next repaint; the same as that many AddPoint or SetPoint calls.
    virtual bool AddSeriesPoints(short series, const double* x, const double* y, int count, bool paintNow) = 0;

    // Properties of an axis.
    virtual QString GetAxisLabel(short axis) = 0;
    virtual void SetAxisLabel(short axis, const QString& text) = 0;
    virtual int32_t GetAxisType(short axis) = 0;
    virtual void SetAxisType(short axis, int32_t type) = 0;
    virtual uint32_t GetGridColor(short axis) = 0;
    virtual void SetGridColor(short axis, uint32_t color) = 0;
    virtual uint32_t GetAxisColor(short axis) = 0;
    virtual void SetAxisColor(short axis, uint32_t color) = 0;
    virtual void SetAxisVisible(short axis, short visible) = 0;
    virtual uint32_t GetLabelColor(short axis) = 0;
    virtual double GetAxisMax(short axis) = 0;
    virtual void SetAxisMax(short axis, double value) = 0;
    virtual double GetAxisMin(short axis) = 0;
    virtual void SetAxisMin(short axis, double value) = 0;
    virtual QString GetLabelFontName(int32_t axis) = 0;
    virtual int32_t GetLabelFontSize(int32_t axis) = 0;
    virtual int32_t GetAxisAutoMax(short axis) = 0;
    virtual void SetAxisAutoMax(short axis, int32_t on) = 0;
    virtual int32_t GetAxisAutoMin(short axis) = 0;
    virtual void SetAxisAutoMin(short axis, int32_t on) = 0;
    virtual int32_t GetAxisAutoTic(short axis) = 0;
    virtual void SetAxisAutoTic(short axis, int32_t on) = 0;
};
