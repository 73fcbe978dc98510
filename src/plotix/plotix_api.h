// The boundary between the Plotix library and its containers. Both sides
// include this header; it uses only the standard library so that a container
// compiles it anywhere. Both sides are built by the same compiler, so a class
// with virtual functions is a stable enough boundary.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace plotix {

// Raised whenever the layout of a type below changes.
inline constexpr int kApiVersion = 2;

inline constexpr const char* kLibraryId = "{42763B07-355E-490B-B5A3-1A353315800B}";
inline constexpr const char* kControlClassId = "{7198528C-E277-4B39-B423-7E1B50F46EFA}";
inline constexpr const char* kDispatchIid = "{3108ADCD-F848-4E29-8548-E8AC54EE3BC1}";
inline constexpr const char* kEventsIid = "{3CD5587D-6A94-4910-B799-F5F9BC2EA5BD}";
inline constexpr const char* kPropPageClassId = "{6EEB9956-BC5C-480E-BEDC-F874B515C2FD}";
inline constexpr const char* kControlProgId = "PLOTIX.PlotixCtrl.1";
inline constexpr const char* kPropPageProgId = "PLOTIX.PlotixPropPage.1";
inline constexpr std::int32_t kControlVersion = 0x00010000;

// Registration results (HRESULT values).
inline constexpr std::int32_t kRegOk = 0;
inline constexpr std::int32_t kRegTypeLibFailed = static_cast<std::int32_t>(0x80040200u);
inline constexpr std::int32_t kRegClassFailed = static_cast<std::int32_t>(0x80040201u);

// Dispatch ids of _DPlotix.
enum Dispid : int {
    DISPID_BorderColor = 1,
    DISPID_BorderType = 2,
    DISPID_ChartColor = 3,
    DISPID_LegendEnable = 4,
    DISPID_PanEnable = 5,
    DISPID_ZoomEnable = 6,
    DISPID_BackColor = 7,
    DISPID_LegendFGColor = 8,
    DISPID_TitleTextColor = 9,
    DISPID_GraphTitle = 10,
    DISPID_TitleFontName = 11,
    DISPID_TitleFontSz = 12,
    DISPID_TitleFontClr = 13,
    DISPID_LegendFontSize = 14,
    DISPID_LegendFontName = 15,
    DISPID_Visibility = 16,
    DISPID_LegendFontColor = 17,
    DISPID_AddGraphTitle = 18,
    DISPID_AddPoint = 19,
    DISPID_MoveGraph = 20,
    DISPID_RemoveAllSeries = 21,
    DISPID_RemoveSeries = 22,
    DISPID_SetAxisMinMax = 23,
    DISPID_RedrawGraph = 24,
    DISPID_AddPoints = 25,
    DISPID_Reset = 26,
    DISPID_UpdateCtrl = 27,
    DISPID_SetTitleFont = 28,
    DISPID_SetLabelFont = 29,
    DISPID_SetLegendFont = 30,
    DISPID_SetPoint = 31,
    DISPID_SetPts = 32,
    DISPID_AddSeries = 33,
    DISPID_AxisLabel = 34,
    DISPID_AxisType = 35,
    DISPID_GridColor = 36,
    DISPID_AxisColor = 37,
    DISPID_AxisVisible = 38,
    DISPID_LabelColor = 39,
    DISPID_AxisMax = 40,
    DISPID_AxisMin = 41,
    DISPID_LabelFontName = 42,
    DISPID_LabelFontSize = 43,
    DISPID_AxisAutoMax = 44,
    DISPID_AxisAutoMin = 45,
    DISPID_AxisAutoTic = 46,
    // Runs of points for one series, handed over in one call each.
    DISPID_AddSeriesPoints = 47,  // (short Index, long Number, double* x, double* y) BOOL, painted now
    DISPID_SetSeriesPoints = 48,  // the same, painted with the next repaint
    DISPID_PointCount = 49,       // (short Index) long, read only: points the series at Index holds
};

// Dispatch ids of _DPlotixEvents.
enum EventDispid : int { DISPID_RightButtonClick = 1 };

enum class InvokeKind : int { Method = 1, PropertyGet = 2, PropertyPut = 4 };

enum class Status : int {
    Ok = 0,
    MemberNotFound,  // no such dispid
    WrongKind,       // e.g. a put on a method
    BadParamCount,
    TypeMismatch,
    Overflow,        // a number does not fit the parameter's type
    BadArgument,     // e.g. an array shorter than its count
    OutOfMemory,
    NoControl,       // the container holds no live control
};

// A COLORREF, 0x00BBGGRR.
using ColorRef = std::uint32_t;

class Variant {
public:
    enum class Type { Empty, Bool, Int32, Double, String, DoubleArray, Color };

    Variant() = default;
    static Variant fromBool(bool b) { Variant v; v.m_type = Type::Bool; v.m_int = b ? 1 : 0; return v; }
    static Variant fromInt(std::int32_t i) { Variant v; v.m_type = Type::Int32; v.m_int = i; return v; }
    static Variant fromDouble(double d) { Variant v; v.m_type = Type::Double; v.m_double = d; return v; }
    static Variant fromString(std::string s) { Variant v; v.m_type = Type::String; v.m_string = std::move(s); return v; }
    // Arrays are shared, not copied, when a variant is copied.
    static Variant fromArray(std::vector<double> a)
    {
        Variant v;
        v.m_type = Type::DoubleArray;
        v.m_array = std::make_shared<const std::vector<double>>(std::move(a));
        return v;
    }
    static Variant fromColor(ColorRef c) { Variant v; v.m_type = Type::Color; v.m_int = static_cast<std::int32_t>(c); return v; }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool toBool() const { return m_type == Type::Double ? m_double != 0.0 : m_int != 0; }
    std::int32_t toInt() const
    {
        if (m_type != Type::Double)
            return m_int;
        // Truncated like a C cast, but defined for every double.
        if (!(m_double == m_double))
            return 0;
        if (m_double >= 2147483647.0)
            return 2147483647;
        if (m_double <= -2147483648.0)
            return -2147483647 - 1;
        return static_cast<std::int32_t>(m_double);
    }
    double toDouble() const { return m_type == Type::Double ? m_double : static_cast<double>(m_int); }
    ColorRef toColor() const { return static_cast<ColorRef>(m_int); }
    const std::string& toString() const { return m_string; }
    const std::vector<double>& toArray() const
    {
        static const std::vector<double> none;
        return m_array ? *m_array : none;
    }

    bool operator==(const Variant& o) const
    {
        return m_type == o.m_type && m_int == o.m_int && m_double == o.m_double && m_string == o.m_string
            && toArray() == o.toArray();
    }

private:
    Type m_type = Type::Empty;
    std::int32_t m_int = 0;
    double m_double = 0.0;
    std::string m_string;
    std::shared_ptr<const std::vector<double>> m_array;
};

// Persisted properties by name, in exchange order.
using PropertyBag = std::vector<std::pair<std::string, Variant>>;

using EventSink = void (*)(void* context, int eventDispid);

// One control instance. Its widget is a child of the parent given at creation;
// destroying the widget (or the parent) destroys the control.
class Control {
public:
    virtual QWidget* widget() = 0;
    virtual Status invoke(int dispid, InvokeKind kind, const std::vector<Variant>& args, Variant* result) = 0;
    virtual void setEventSink(EventSink sink, void* context) = 0;
    virtual PropertyBag saveProperties() const = 0;
    // Unknown names are ignored; missing ones take their defaults. False when
    // a value has the wrong type (that property keeps its default).
    virtual bool loadProperties(const PropertyBag& bag) = 0;
    virtual void resetProperties() = 0;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual void showPropertyPage() = 0;
    virtual void release() = 0;

protected:
    virtual ~Control() = default;
};

// Exported C entry points of libplotix.so.
inline constexpr const char* kCreateControlSymbol = "PlotixCreateControl";
inline constexpr const char* kRegisterSymbol = "DllRegisterServer";
inline constexpr const char* kUnregisterSymbol = "DllUnregisterServer";
inline constexpr const char* kCanUnloadSymbol = "DllCanUnloadNow";

// Returns null for an unknown class identifier or another API version.
using CreateControlFn = Control* (*)(const char* classId, QWidget* parent, int apiVersion);
using RegisterFn = std::int32_t (*)();

}  // namespace plotix
