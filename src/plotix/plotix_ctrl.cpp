/*
 * Hosts the graph in a Qt widget: painting and left-button input go to m_graph, which asks for a
 * repaint through the onInvalidate callback. A right-button release is reported to the registered
 * event sink instead. The graph's settings and the widget's size can be saved to a property bag
 * and loaded again, and resetting is a load from an empty bag. Loading depends on the kPersisted
 * table, whose order fixes which graph field each value reaches.
 */
#include "plotix/plotix_ctrl.h"

#include "plotix/plotix_proppage.h"

#include <QMouseEvent>
#include <QPainter>

namespace plotix {

CPlotixCtrl::CPlotixCtrl(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the background for an opaque widget, so OnDraw has to cover the whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_graph.onInvalidate = [this] { update(); };
}

// The callback captures this, so it is removed before the members are torn down and cannot reach a
// half-destroyed widget.
CPlotixCtrl::~CPlotixCtrl() { m_graph.onInvalidate = nullptr; }

// A null sink turns notification off. The context is handed back untouched, so the caller must
// keep it valid while the sink is set.
void CPlotixCtrl::setEventSink(EventSink sink, void* context)
{
    m_sink = sink;
    m_sinkContext = context;
}

void CPlotixCtrl::FireRightButtonClick()
{
    if (m_sink)
        m_sink(m_sinkContext, DISPID_RightButtonClick);
}

void CPlotixCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_graph.OnDraw(&p, {0, 0, width(), height()});
}

namespace {
PPoint at(const QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}
bool shift(const QMouseEvent* e) { return e->modifiers() & Qt::ShiftModifier; }
bool control(const QMouseEvent* e) { return e->modifiers() & Qt::ControlModifier; }
}  // namespace

void CPlotixCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_graph.MouseDown(at(e), shift(e), control(e));
    QWidget::mousePressEvent(e);
}

void CPlotixCtrl::mouseMoveEvent(QMouseEvent* e)
{
    // Moves are forwarded whichever button is down; without mouse tracking, Qt sends them only
    // while a button is held.
    m_graph.MouseMove(at(e), shift(e), control(e));
    QWidget::mouseMoveEvent(e);
}

void CPlotixCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_graph.MouseUp(at(e), shift(e), control(e));
    else if (e->button() == Qt::RightButton)
        FireRightButtonClick();
    QWidget::mouseReleaseEvent(e);
}

void CPlotixCtrl::showPropertyPage()
{
    // The dialog is not modal and deletes itself when closed; the parent frees it if the widget
    // goes first.
    auto* dialog = new CPlotixPropDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// ---------------------------------------------------------------- persistence

namespace {
struct Persisted {
    const char* name;
    bool isBool;
    std::int32_t def;
};
// loadProperties reads its results by position, so the order here must match values[0] to
// values[5], and the names must match those in saveProperties.
const Persisted kPersisted[] = {
    {"ZoomEnable", true, 0}, {"PanEnable", true, 0},           {"BorderType", false, 9},
    {"BackColor", false, 0}, {"BorderColor", false, 8355711}, {"ChartColor", false, 0},
};
constexpr int kHimetricPerInch = 2540;
// Equals 32767 pixels at 96 per inch, or 866960 units.
constexpr std::int32_t kMaxExtent = 32767 * kHimetricPerInch / 96;
}  // namespace

PropertyBag CPlotixCtrl::saveProperties() const
{
    PropertyBag bag;
    bag.emplace_back("_Version", Variant::fromInt(kControlVersion));
    const int dpiX = std::max(1, logicalDpiX()), dpiY = std::max(1, logicalDpiY());
    // Adding half the divisor rounds to the nearest unit: 960 pixels at 96 dpi become 25400.
    bag.emplace_back("_ExtentX", Variant::fromInt((width() * kHimetricPerInch + dpiX / 2) / dpiX));
    bag.emplace_back("_ExtentY", Variant::fromInt((height() * kHimetricPerInch + dpiY / 2) / dpiY));
    bag.emplace_back("ZoomEnable", Variant::fromBool(m_graph.m_zoomEnable));
    bag.emplace_back("PanEnable", Variant::fromBool(m_graph.m_panEnable));
    bag.emplace_back("BorderType", Variant::fromInt(m_graph.m_borderType));
    bag.emplace_back("BackColor", Variant::fromInt(static_cast<std::int32_t>(m_graph.m_backColor)));
    bag.emplace_back("BorderColor", Variant::fromInt(static_cast<std::int32_t>(m_graph.m_borderColor)));
    bag.emplace_back("ChartColor", Variant::fromInt(static_cast<std::int32_t>(m_graph.m_chartColor)));
    return bag;
}

bool CPlotixCtrl::loadProperties(const PropertyBag& bag)
{
    auto find = [&](const char* name) -> const Variant* {
        for (const auto& [key, value] : bag)
            if (key == name)
                return &value;
        return nullptr;
    };
    auto numeric = [](const Variant* v) {
        return v && (v->type() == Variant::Type::Int32 || v->type() == Variant::Type::Bool
                     || v->type() == Variant::Type::Color);
    };
    bool ok = true;
    std::int32_t values[6];
    for (int i = 0; i < 6; ++i) {
        const Variant* v = find(kPersisted[i].name);
        // A missing property quietly takes its default. One of the wrong type does too, but makes
        // the result false while the rest still load.
        values[i] = kPersisted[i].def;
        if (!v)
            continue;
        if (numeric(v))
            values[i] = v->toInt();
        else
            ok = false;
    }
    m_graph.m_zoomEnable = values[0] != 0;
    m_graph.m_panEnable = values[1] != 0;
    m_graph.m_borderType = values[2];
    m_graph.m_backColor = static_cast<COLORREF>(values[3]);
    m_graph.m_borderColor = static_cast<COLORREF>(values[4]);
    m_graph.m_chartColor = static_cast<COLORREF>(values[5]);

    // The extent, when it is sane, sizes the window.
    const Variant* ex = find("_ExtentX");
    const Variant* ey = find("_ExtentY");
    if (numeric(ex) && numeric(ey)) {
        const std::int32_t hx = ex->toInt(), hy = ey->toInt();
        if (hx > 0 && hy > 0 && hx <= kMaxExtent && hy <= kMaxExtent)
            resize((hx * std::max(1, logicalDpiX()) + kHimetricPerInch / 2) / kHimetricPerInch,
                   (hy * std::max(1, logicalDpiY()) + kHimetricPerInch / 2) / kHimetricPerInch);
    }
    m_graph.InvalidateLayout();
    m_modified = false;
    return ok;
}

void CPlotixCtrl::resetProperties()
{
    // Every lookup misses, so each setting takes its default; with no extent in the bag, the
    // widget keeps its size.
    loadProperties({});
}

}  // namespace plotix
