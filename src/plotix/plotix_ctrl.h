// The Plotix control: a widget that owns one graph, paints it, turns mouse
// input into its gestures and answers the dispatch interface.
#pragma once
#include "plotix/plotix_api.h"
#include "plotix/plotix_graph.h"

#include <QWidget>

namespace plotix {

// Joins a Qt widget to the Control interface, so that a host can drive one graph by member number.
// A call to invoke is meant for Dispatcher, a friend that works directly on m_graph and
// m_modified. The graph is a plain member, so a reference from graph() ends with the control.
class CPlotixCtrl : public QWidget, public Control {
    Q_OBJECT
public:
    explicit CPlotixCtrl(QWidget* parent = nullptr);
    ~CPlotixCtrl() override;

    // Control
    QWidget* widget() override { return this; }
    Status invoke(int dispid, InvokeKind kind, const std::vector<Variant>& args, Variant* result) override;
    void setEventSink(EventSink sink, void* context) override;
    PropertyBag saveProperties() const override;
    bool loadProperties(const PropertyBag& bag) override;
    void resetProperties() override;
    bool isModified() const override { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }
    void showPropertyPage() override;
    // The control destroys itself, so it must have been created with new and must not be used
    // after this call.
    void release() override { delete this; }

    PlotixGraph& graph() { return m_graph; }
    void FireRightButtonClick();

    bool m_bVisibility = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend struct Dispatcher;
    PlotixGraph m_graph;
    EventSink m_sink = nullptr;
    void* m_sinkContext = nullptr;
    bool m_modified = false;
};

}  // namespace plotix
