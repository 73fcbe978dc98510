/*
 * Turns the graph windows' typed calls into dispatch calls on a Plotix control. Small helpers
 * convert strings, colours, integers and arrays to and from Variant, and each GraphControl method
 * passes its arguments through them to one get, put or call on the shared PlotixHost. Create must
 * succeed first: it makes the control, loads its starting properties and then places and shows its
 * widget. No property value is kept on this side, so each getter asks the control again.
 */
#include "graphs/dgraph_ctrl_window.h"

#include "graphs/plotix_host.h"

#include <QWidget>

using plotix::Variant;

namespace {

// Strings cross to the control as UTF-8 in both directions, so labels with characters outside
// ASCII keep their text.
Variant text(const QString& s) { return Variant::fromString(s.toUtf8().toStdString()); }
// The length is passed along with the data, so the conversion does not rely on a terminating zero.
QString text(const Variant& v) { return QString::fromUtf8(v.toString().data(), qsizetype(v.toString().size())); }
// Axis numbers, series positions and ids all travel as integer Variants, even where the interface
// declares them short.
Variant shortArg(int v) { return Variant::fromInt(v); }
Variant color(uint32_t c) { return Variant::fromColor(c); }
// A colour may come back typed as a colour or as a plain integer. Both forms are accepted and give
// the same 32-bit value.
uint32_t color(const Variant& v) { return v.type() == Variant::Type::Color ? v.toColor() : uint32_t(v.toInt()); }
Variant array(const double* values, int count)
{
    // A count of zero or less gives an empty array and reads nothing from values. For a positive
    // count, values must point to at least that many doubles, which are copied into the vector.
    return Variant::fromArray(std::vector<double>(values, values + (count > 0 ? count : 0)));
}

}  // namespace

// The host object exists from here on, so the forwarding methods can use m_host without a null
// test. The control inside it is made later, by Create.
CDgraph_ctrl::CDgraph_ctrl() : m_host(std::make_unique<PlotixHost>()) {}

// Defined here because the header only forward-declares PlotixHost, and unique_ptr needs the
// complete type to delete it.
CDgraph_ctrl::~CDgraph_ctrl() = default;

// Makes the control, gives it the template state and shows it. The id is only recorded on the
// widget and takes no part in the creation.
bool CDgraph_ctrl::Create(QWidget* parent, const QRect& rect, int id)
{
    // On failure nothing after this runs, so no property is loaded and no widget is touched. The
    // caller reads the reason from errorString().
    if (!m_host->create(parent, QLatin1String(plotix::kControlClassId)))
        return false;
    // The state the window template carries for the control.
    m_host->loadProperties({
        {"_Version", Variant::fromInt(plotix::kControlVersion)},
        {"_ExtentX", Variant::fromInt(kExtentX)},
        {"_ExtentY", Variant::fromInt(kExtentY)},
        {"ZoomEnable", Variant::fromBool(false)},
        {"PanEnable", Variant::fromBool(false)},
        {"BorderType", Variant::fromInt(9)},
        {"BackColor", Variant::fromInt(0)},
        {"BorderColor", Variant::fromInt(0x7F7F7F)},
        {"ChartColor", Variant::fromInt(0)},
    });
    // The widget is configured only after create has succeeded. Showing it comes last, so that it
    // first appears with its properties loaded and at its final place.
    QWidget* w = m_host->widget();
    w->setObjectName(QStringLiteral("graphControl"));
    // Kept as a dynamic property, since a QWidget has no numeric control id of its own.
    w->setProperty("controlId", id);
    w->setGeometry(rect);
    w->show();
    return true;
}

bool CDgraph_ctrl::isCreated() const { return m_host->isCreated(); }
QWidget* CDgraph_ctrl::widget() const { return m_host->widget(); }
// Passes on the host's text, which is what a caller shows after Create has returned false.
QString CDgraph_ctrl::errorString() const { return m_host->errorString(); }

// ---- properties without an index

void CDgraph_ctrl::SetBorderColor(uint32_t c) { m_host->put(plotix::DISPID_BorderColor, color(c)); }
// The border type goes through as the control's own number in both directions, with no range check
// here.
int32_t CDgraph_ctrl::GetBorderType() { return m_host->get(plotix::DISPID_BorderType).toInt(); }
void CDgraph_ctrl::SetBorderType(int32_t t) { m_host->put(plotix::DISPID_BorderType, Variant::fromInt(t)); }
uint32_t CDgraph_ctrl::GetChartColor() { return color(m_host->get(plotix::DISPID_ChartColor)); }
void CDgraph_ctrl::SetChartColor(uint32_t c) { m_host->put(plotix::DISPID_ChartColor, color(c)); }
// The switch is written as a boolean but read back as an integer, and only the value 1 counts as
// on. The pan and zoom getters follow the same rule.
bool CDgraph_ctrl::GetLegendEnable() { return m_host->get(plotix::DISPID_LegendEnable).toInt() == 1; }
void CDgraph_ctrl::SetLegendEnable(bool on) { m_host->put(plotix::DISPID_LegendEnable, Variant::fromBool(on)); }
bool CDgraph_ctrl::GetPanEnable() { return m_host->get(plotix::DISPID_PanEnable).toInt() == 1; }
void CDgraph_ctrl::SetPanEnable(bool on) { m_host->put(plotix::DISPID_PanEnable, Variant::fromBool(on)); }
bool CDgraph_ctrl::GetZoomEnable() { return m_host->get(plotix::DISPID_ZoomEnable).toInt() == 1; }
void CDgraph_ctrl::SetZoomEnable(bool on) { m_host->put(plotix::DISPID_ZoomEnable, Variant::fromBool(on)); }
uint32_t CDgraph_ctrl::GetBackColor() { return color(m_host->get(plotix::DISPID_BackColor)); }
void CDgraph_ctrl::SetBackColor(uint32_t c) { m_host->put(plotix::DISPID_BackColor, color(c)); }
QString CDgraph_ctrl::GetGraphTitle() { return text(m_host->get(plotix::DISPID_GraphTitle)); }
void CDgraph_ctrl::SetGraphTitle(const QString& t) { m_host->put(plotix::DISPID_GraphTitle, text(t)); }
QString CDgraph_ctrl::GetTitleFontName() { return text(m_host->get(plotix::DISPID_TitleFontName)); }
int32_t CDgraph_ctrl::GetTitleFontSz() { return m_host->get(plotix::DISPID_TitleFontSz).toInt(); }
uint32_t CDgraph_ctrl::GetTitleFontClr() { return color(m_host->get(plotix::DISPID_TitleFontClr)); }
int32_t CDgraph_ctrl::GetLegendFontSize() { return m_host->get(plotix::DISPID_LegendFontSize).toInt(); }
QString CDgraph_ctrl::GetLegendFontName() { return text(m_host->get(plotix::DISPID_LegendFontName)); }
uint32_t CDgraph_ctrl::GetLegendFontColor() { return color(m_host->get(plotix::DISPID_LegendFontColor)); }

// ---- methods

bool CDgraph_ctrl::AddPoint(short series, double x, double y)
{
    // The result is the control's own answer, converted to bool. The series number is not checked
    // on this side.
    return m_host->call(plotix::DISPID_AddPoint, {shortArg(series), Variant::fromDouble(x), Variant::fromDouble(y)})
        .toBool();
}

void CDgraph_ctrl::RemoveSeries(short id) { m_host->call(plotix::DISPID_RemoveSeries, {shortArg(id)}); }

void CDgraph_ctrl::SetAxisMinMax(short axis, double minv, double maxv)
{
    // Both limits go in one call, where SetAxisMin and SetAxisMax would put them one after the
    // other.
    m_host->call(plotix::DISPID_SetAxisMinMax, {shortArg(axis), Variant::fromDouble(minv), Variant::fromDouble(maxv)});
}

void CDgraph_ctrl::RedrawGraph() { m_host->call(plotix::DISPID_RedrawGraph); }

bool CDgraph_ctrl::SetPts(short count, const double* x, const double* y)
{
    // Both arrays must hold count values, since array() copies that many from each. Entry i
    // belongs to the series at position i, so count is a number of series and not the length of
    // one curve.
    return m_host->call(plotix::DISPID_SetPts, {shortArg(count), array(x, count), array(y, count)}).toBool();
}

bool CDgraph_ctrl::AddPoints(short count, const double* x, const double* y)
{
    // Takes its arguments exactly as SetPts does; only the dispatch id differs.
    return m_host->call(plotix::DISPID_AddPoints, {shortArg(count), array(x, count), array(y, count)}).toBool();
}

void CDgraph_ctrl::UpdateCtrl() { m_host->call(plotix::DISPID_UpdateCtrl); }

void CDgraph_ctrl::SetTitleFont(const QString& face, int32_t size, uint32_t c)
{
    // The font methods send the colour as a plain integer, unlike the colour properties, which
    // send a colour Variant. A COLORREF has a zero top byte, so the cast to int32_t keeps it
    // positive: 0x00FFFFFF becomes 16777215.
    m_host->call(plotix::DISPID_SetTitleFont, {text(face), Variant::fromInt(size), Variant::fromInt(int32_t(c))});
}

void CDgraph_ctrl::SetLabelFont(int32_t axis, const QString& face, int32_t size, uint32_t c)
{
    // The axis comes first here, because each axis has its own label font, while the title and the
    // legend have one each.
    m_host->call(plotix::DISPID_SetLabelFont,
                 {Variant::fromInt(axis), text(face), Variant::fromInt(size), Variant::fromInt(int32_t(c))});
}

void CDgraph_ctrl::SetLegendFont(const QString& face, int32_t size, uint32_t c)
{
    m_host->call(plotix::DISPID_SetLegendFont, {text(face), Variant::fromInt(size), Variant::fromInt(int32_t(c))});
}

int32_t CDgraph_ctrl::AddSeries(short type, const QString& name, short haxis, short vaxis, uint32_t c, short id)
{
    // The id is the caller's choice and goes in last. The number returned is the position, which
    // is what AddSeriesPoints and PointCount expect as their series argument.
    return m_host
        ->call(plotix::DISPID_AddSeries,
               {shortArg(type), text(name), shortArg(haxis), shortArg(vaxis), color(c), shortArg(id)})
        .toInt();
}

bool CDgraph_ctrl::AddSeriesPoints(short series, const double* x, const double* y, int count, bool paintNow)
{
    // paintNow only selects the dispatch id; the arguments are the same. Here count is a full int,
    // so a long run is not held to the 32767 that the short count of SetPts allows.
    return m_host
        ->call(paintNow ? plotix::DISPID_AddSeriesPoints : plotix::DISPID_SetSeriesPoints,
               {shortArg(series), Variant::fromInt(count), array(x, count), array(y, count)})
        .toBool();
}

int32_t CDgraph_ctrl::PointCount(short series)
{
    // Read as an indexed property, with the series position as the index, and not as a method
    // call.
    return m_host->get(plotix::DISPID_PointCount, {shortArg(series)}).toInt();
}

// ---- properties of an axis

QString CDgraph_ctrl::GetAxisLabel(short a) { return text(m_host->get(plotix::DISPID_AxisLabel, {shortArg(a)})); }
// For an indexed property, put takes the index before the value, while get takes the index in its
// argument list. The other axis properties below use the same pattern.
void CDgraph_ctrl::SetAxisLabel(short a, const QString& t) { m_host->put(plotix::DISPID_AxisLabel, shortArg(a), text(t)); }
int32_t CDgraph_ctrl::GetAxisType(short a) { return m_host->get(plotix::DISPID_AxisType, {shortArg(a)}).toInt(); }
void CDgraph_ctrl::SetAxisType(short a, int32_t t) { m_host->put(plotix::DISPID_AxisType, shortArg(a), Variant::fromInt(t)); }
uint32_t CDgraph_ctrl::GetGridColor(short a) { return color(m_host->get(plotix::DISPID_GridColor, {shortArg(a)})); }
void CDgraph_ctrl::SetGridColor(short a, uint32_t c) { m_host->put(plotix::DISPID_GridColor, shortArg(a), color(c)); }
uint32_t CDgraph_ctrl::GetAxisColor(short a) { return color(m_host->get(plotix::DISPID_AxisColor, {shortArg(a)})); }
void CDgraph_ctrl::SetAxisColor(short a, uint32_t c) { m_host->put(plotix::DISPID_AxisColor, shortArg(a), color(c)); }
// Visibility is passed as a number, not as a boolean Variant, so the caller's value reaches the
// control unchanged.
void CDgraph_ctrl::SetAxisVisible(short a, short v) { m_host->put(plotix::DISPID_AxisVisible, shortArg(a), shortArg(v)); }
uint32_t CDgraph_ctrl::GetLabelColor(short a) { return color(m_host->get(plotix::DISPID_LabelColor, {shortArg(a)})); }
double CDgraph_ctrl::GetAxisMax(short a) { return m_host->get(plotix::DISPID_AxisMax, {shortArg(a)}).toDouble(); }
void CDgraph_ctrl::SetAxisMax(short a, double v) { m_host->put(plotix::DISPID_AxisMax, shortArg(a), Variant::fromDouble(v)); }
double CDgraph_ctrl::GetAxisMin(short a) { return m_host->get(plotix::DISPID_AxisMin, {shortArg(a)}).toDouble(); }
void CDgraph_ctrl::SetAxisMin(short a, double v) { m_host->put(plotix::DISPID_AxisMin, shortArg(a), Variant::fromDouble(v)); }
QString CDgraph_ctrl::GetLabelFontName(int32_t a)
{
    // The label font getters take a 32-bit axis, matching SetLabelFont, and send the same kind of
    // integer Variant as shortArg makes.
    return text(m_host->get(plotix::DISPID_LabelFontName, {Variant::fromInt(a)}));
}
int32_t CDgraph_ctrl::GetLabelFontSize(int32_t a)
{
    return m_host->get(plotix::DISPID_LabelFontSize, {Variant::fromInt(a)}).toInt();
}
// The automatic scaling flags for maximum, minimum and tics are handed over as raw integers, so a
// value read here can be put back exactly as it was.
int32_t CDgraph_ctrl::GetAxisAutoMax(short a) { return m_host->get(plotix::DISPID_AxisAutoMax, {shortArg(a)}).toInt(); }
void CDgraph_ctrl::SetAxisAutoMax(short a, int32_t on) { m_host->put(plotix::DISPID_AxisAutoMax, shortArg(a), Variant::fromInt(on)); }
int32_t CDgraph_ctrl::GetAxisAutoMin(short a) { return m_host->get(plotix::DISPID_AxisAutoMin, {shortArg(a)}).toInt(); }
void CDgraph_ctrl::SetAxisAutoMin(short a, int32_t on) { m_host->put(plotix::DISPID_AxisAutoMin, shortArg(a), Variant::fromInt(on)); }
int32_t CDgraph_ctrl::GetAxisAutoTic(short a) { return m_host->get(plotix::DISPID_AxisAutoTic, {shortArg(a)}).toInt(); }
void CDgraph_ctrl::SetAxisAutoTic(short a, int32_t on) { m_host->put(plotix::DISPID_AxisAutoTic, shortArg(a), Variant::fromInt(on)); }
