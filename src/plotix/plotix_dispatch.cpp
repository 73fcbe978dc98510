// The dispatch interface _DPlotix: one table of members by dispid, with the
// argument types each takes, and one coercion step in front of all of them.
#include "plotix/plotix_ctrl.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>

namespace plotix {
namespace {

// Calls into the control arrive as a dispid, an invoke kind and a list of variants, and leave as a
// Status with an optional result. CPlotixCtrl::invoke hands them to Dispatcher::invoke, which
// looks the member up in a static table, checks kind and argument count, and coerces the arguments
// to the declared types before the entry's get, put or call runs. The accessors can therefore
// index and convert their arguments without checking count or type again. Puts and methods, apart
// from the point appends, first draw the paints still queued in the graph, because they may change
// how the waiting points map to pixels.
enum class Arg { Void, Short, Long, Double, Bool, String, Color, DoubleArray };

using Args = std::vector<Variant>;

// Rounds first and tests the range afterwards, so for a short 32767.4 is accepted as 32767 while
// 32767.5 rounds to 32768 and overflows. out is written only when the result is Ok.
Status coerceNumber(double d, double lo, double hi, std::int32_t& out)
{
    // A NaN compares false with both bounds, so without this test it would pass the range check
    // and reach the integer cast, where the result is undefined.
    if (!std::isfinite(d))
        return Status::TypeMismatch;
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    d = std::nearbyint(d);
    if (d < lo || d > hi)
        return Status::Overflow;
    out = static_cast<std::int32_t>(static_cast<std::int64_t>(d));
    return Status::Ok;
}

// Converts an argument to the parameter's type, as a dispatch layer would.
Status coerce(const Variant& in, Arg type, Variant& out)
{
    using T = Variant::Type;
    const T t = in.type();
    // Strings are not parsed: the text "12" given for a number is a TypeMismatch. A colour counts
    // as numeric here, and the Double case below excludes it again.
    const bool numeric = t == T::Int32 || t == T::Bool || t == T::Double || t == T::Color;
    switch (type) {
    case Arg::Short:
    case Arg::Long: {
        if (!numeric)
            return Status::TypeMismatch;
        const double lo = type == Arg::Short ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min();
        const double hi = type == Arg::Short ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
        std::int32_t v;
        // Only a long takes the colour's bits unchecked. A colour given for a short goes through
        // the other branch and has to fit the short's range.
        if (t == T::Color && type == Arg::Long) {
            v = in.toInt();  // a colour's bits, as OLE_COLOR in a long
        } else if (const Status s = coerceNumber(t == T::Double ? in.toDouble() : in.toInt(), lo, hi, v); s != Status::Ok) {
            return s;
        }
        out = Variant::fromInt(v);
        return Status::Ok;
    }
    case Arg::Color:
        // A Bool matches neither this test nor the next one, so it ends as a TypeMismatch although
        // it is numeric elsewhere.
        if (t == T::Color || t == T::Int32) {
            out = Variant::fromColor(in.toColor());
            return Status::Ok;
        }
        if (t == T::Double) {
            const double d = in.toDouble();
            // The range has to be tested before the cast, since converting a double outside the
            // target type is undefined. Unlike coerceNumber, this reports NaN and infinity as
            // Overflow, and the cast truncates instead of rounding, so 255.9 gives 255.
            if (!std::isfinite(d) || d < 0 || d > 4294967295.0)
                return Status::Overflow;
            out = Variant::fromColor(static_cast<ColorRef>(d));
            return Status::Ok;
        }
        return Status::TypeMismatch;
    case Arg::Double:
        if (!numeric || t == T::Color)
            return Status::TypeMismatch;
        out = Variant::fromDouble(in.toDouble());
        return Status::Ok;
    case Arg::Bool:
        if (!numeric)
            return Status::TypeMismatch;
        out = Variant::fromBool(in.toBool());
        return Status::Ok;
    case Arg::String:
        if (t != T::String)
            return Status::TypeMismatch;
        out = in;
        return Status::Ok;
    case Arg::DoubleArray:
        if (t != T::DoubleArray)
            return Status::TypeMismatch;
        out = in;
        return Status::Ok;
    case Arg::Void:
        break;
    }
    return Status::TypeMismatch;
}

}  // namespace

// All functions are static and work on the control passed to them; the only lasting data is the
// table built in members().
struct Dispatcher {
    using Get = std::function<Variant(CPlotixCtrl&, const Args&)>;
    using Put = std::function<void(CPlotixCtrl&, const Args&, const Variant&)>;
    using Call = std::function<Status(CPlotixCtrl&, const Args&, Variant&)>;

    // One row of the table. A property fills get and, if it can be written, put; a method fills
    // only call. invoke tells the two apart by whether call is set, so a row must not set call
    // together with get or put.
    struct Member {
        int dispid;
        std::vector<Arg> params;  // index arguments of a property, or a method's parameters
        Arg type;                 // property type, or method result (Void: none)
        Get get;                  // properties
        // Left empty for a read-only property; invoke then answers a put with WrongKind instead of
        // calling an empty function.
        Put put;
        Call call;                // methods
    };

    // Returns a borrowed pointer, as the graph owns the axis. With the four axes made by the
    // graph's constructor, 0 to 3 are valid and -1 or 4 give nullptr, which the callers must test
    // for.
    static CAxis* axis(CPlotixCtrl& c, std::int32_t i)
    {
        // A short index is compared as unsigned, so negatives are invalid.
        if (i < 0 || i >= static_cast<std::int32_t>(c.m_graph.m_axes.size()))
            return nullptr;
        return c.m_graph.m_axes[static_cast<std::size_t>(i)].get();
    }

    // The index is a position in m_series, not the id that RemoveSeries matches. Removing an
    // earlier series therefore shifts the positions of those after it.
    static CSeries* series(CPlotixCtrl& c, std::int32_t i)
    {
        if (i < 0 || i >= c.m_graph.SeriesCount())
            return nullptr;
        return c.m_graph.m_series[static_cast<std::size_t>(i)].get();
    }

    static bool addPoint(CPlotixCtrl& c, std::int32_t index, double x, double y, bool paint)
    {
        CSeries* s = series(c, index);
        if (!s)
            return false;
        s->Append(x, y, paint);
        return true;
    }

    // AddPoints and SetPts (point i to series i), AddSeriesPoints and
    // SetSeriesPoints (every point to one series): a count and two arrays
    // that must hold that many.
    static Status addPoints(CPlotixCtrl& c, const Args& a, Variant& r, bool paint)
    {
        // The argument count selects the form: three arguments are count, x and y, while four put
        // a series position in front. The parameter lists in members() and the count check in
        // invoke keep other sizes from getting here.
        const bool run = a.size() == 4;
        const std::int32_t n = a[run ? 1 : 0].toInt();
        const auto& xs = a[run ? 2 : 1].toArray();
        const auto& ys = a[run ? 3 : 2].toArray();
        // Tested before anything is appended, so a refused call leaves the graph as it was. A
        // count of 5 with 4 x values is refused, while surplus array elements are ignored. The n >
        // 0 test comes first because a negative count cast to size_t would become huge.
        if (n > 0 && (static_cast<std::size_t>(n) > xs.size() || static_cast<std::size_t>(n) > ys.size()))
            return Status::BadArgument;
        // A negative count acts like zero: nothing is appended, though the four-argument form
        // still reports whether the series position exists.
        const int count = std::max(0, n);
        bool ok = true;
        // Only the run form reports a missing series. In the other form a point without a series
        // at its position is skipped and the result stays true.
        if (run)
            ok = c.m_graph.AppendRun(a[0].toInt(), xs.data(), ys.data(), count, paint);
        else
            c.m_graph.AppendEach(xs.data(), ys.data(), count, paint);
        if (paint)
            c.update();
        r = Variant::fromBool(ok);
        return Status::Ok;
    }

    // A property of the graph reached through a member pointer.
    template <class Owner, class Obj, class Field>
    static Member field(int dispid, Arg type, Owner* (*owner)(CPlotixCtrl&), Field Obj::*member)
    {
        // The lambdas capture by value because they live in the static table long after the
        // parameters of this function are gone. The owner is looked up again on each call, so the
        // row holds no pointer into a particular control.
        return {dispid, {}, type,
                [=](CPlotixCtrl& c, const Args&) { return wrap(type, (owner(c)->*member)); },
                [=](CPlotixCtrl& c, const Args&, const Variant& v) {
                    // The put stores the value and marks the control modified, but requests no
                    // repaint itself. A caller that wants the new value drawn at once follows up
                    // with RedrawGraph or UpdateCtrl.
                    unwrap(v, owner(c)->*member);
                    c.m_modified = true;
                },
                {}};
    }

    // An indexed axis property; invalid indices read neutral and write nothing.
    template <class Owner, class Obj, class Field>
    static Member axisField(int dispid, Arg indexType, Arg type, Owner* (*owner)(CAxis&), Field Obj::*member,
                            bool marksOnInvalid = false)
    {
        return {dispid, {indexType}, type,
                [=](CPlotixCtrl& c, const Args& a) {
                    CAxis* ax = axis(c, a[0].toInt());
                    // An invalid index is not an error for the caller: reading AxisMax of axis 9
                    // gives 0.0 and status Ok.
                    return ax ? wrap(type, owner(*ax)->*member) : neutral(type);
                },
                [=](CPlotixCtrl& c, const Args& a, const Variant& v) {
                    if (CAxis* ax = axis(c, a[0].toInt())) {
                        unwrap(v, owner(*ax)->*member);
                        c.m_modified = true;
                    } else if (marksOnInvalid) {
                        // LabelFontName and LabelFontSize are the rows that pass true. For them a
                        // put with a bad index still marks the control modified, although no value
                        // was stored.
                        c.m_modified = true;
                    }
                },
                {}};
    }

    // The value an indexed property reads as when its axis does not exist. Short and Long share
    // the default branch, so the variant still has the kind that a valid read of the property
    // would give.
    static Variant neutral(Arg type)
    {
        switch (type) {
        case Arg::Double: return Variant::fromDouble(0);
        case Arg::String: return Variant::fromString({});
        case Arg::Bool: return Variant::fromBool(false);
        case Arg::Color: return Variant::fromColor(0);
        default: return Variant::fromInt(0);
        }
    }

    static Variant wrap(Arg type, bool v)
    {
        // Several bool fields are exposed as numbers: AxisAutoMax is declared Long, so true reads
        // as the integer 1 rather than as a Bool variant.
        return type == Arg::Bool ? Variant::fromBool(v) : Variant::fromInt(v ? 1 : 0);
    }
    static Variant wrap(Arg type, int v) { return type == Arg::Color ? Variant::fromColor(static_cast<ColorRef>(v)) : Variant::fromInt(v); }
    // One field can be exposed in two ways: TitleTextColor and TitleFontClr both reach
    // CTitle::m_color, the first as a Color and the second as a Long. In the Long form the bits
    // are reinterpreted as signed, so 0xFF000000 reads as -16777216.
    static Variant wrap(Arg type, COLORREF v) { return type == Arg::Color ? Variant::fromColor(v) : Variant::fromInt(static_cast<std::int32_t>(v)); }
    static Variant wrap(Arg, double v) { return Variant::fromDouble(v); }
    static Variant wrap(Arg, const std::string& v) { return Variant::fromString(v); }

    static void unwrap(const Variant& v, bool& f) { f = v.toBool(); }
    static void unwrap(const Variant& v, int& f) { f = v.toInt(); }
    // coerce has already normalised the value to the property's declared type, so a Color property
    // delivers a Color variant here and a Long property an integer whose bits are taken over
    // unchanged.
    static void unwrap(const Variant& v, COLORREF& f) { f = v.type() == Variant::Type::Color ? v.toColor() : static_cast<COLORREF>(v.toInt()); }
    static void unwrap(const Variant& v, double& f) { f = v.toDouble(); }
    static void unwrap(const Variant& v, std::string& f) { f = v.toString(); }

    static PlotixGraph* graph(CPlotixCtrl& c) { return &c.m_graph; }
    static CLegend* legend(CPlotixCtrl& c) { return c.m_graph.m_pLegend.get(); }
    static CTitle* title(CPlotixCtrl& c) { return c.m_graph.m_pTitle.get(); }
    static CAxis* self(CAxis& a) { return &a; }
    static CGrid* grid(CAxis& a) { return a.m_pGrid.get(); }
    static CAxisLabel* label(CAxis& a) { return a.m_pLabel.get(); }

    static Member method(int dispid, std::vector<Arg> params, Arg result, Call call)
    {
        // The result type is a record for the reader: invoke uses type only to coerce the value of
        // a put, so the call itself must store a variant of the declared kind.
        return {dispid, std::move(params), result, {}, {}, std::move(call)};
    }

    static const std::vector<Member>& members()
    {
        using A = Arg;
        // Built on the first call by a lambda run on the spot; the language guarantees that a
        // static local is initialised once, even with several threads. One table serves every
        // control, because the control is passed to each accessor.
        static const std::vector<Member> table = [] {
            std::vector<Member> m;
            m.push_back(field(DISPID_BorderColor, A::Color, graph, &PlotixGraph::m_borderColor));
            m.push_back(field(DISPID_BorderType, A::Long, graph, &PlotixGraph::m_borderType));
            m.push_back(field(DISPID_ChartColor, A::Color, graph, &PlotixGraph::m_chartColor));
            m.push_back(field(DISPID_LegendEnable, A::Bool, legend, &CLegend::m_bVisible));
            m.push_back(field(DISPID_PanEnable, A::Bool, graph, &PlotixGraph::m_panEnable));
            m.push_back(field(DISPID_ZoomEnable, A::Bool, graph, &PlotixGraph::m_zoomEnable));
            m.push_back(field(DISPID_BackColor, A::Color, graph, &PlotixGraph::m_backColor));
            m.push_back(field(DISPID_LegendFGColor, A::Color, legend, &CLegend::m_color));
            m.push_back(field(DISPID_TitleTextColor, A::Color, title, &CTitle::m_color));
            m.push_back({DISPID_GraphTitle, {}, A::String,
                         [](CPlotixCtrl& c, const Args&) {
                             // Only the first title line is visible through this property; lines
                             // added by AddGraphTitle are not returned.
                             const auto& lines = c.m_graph.m_pTitle->m_lines;
                             return Variant::fromString(lines.empty() ? std::string() : lines.front());
                         },
                         [](CPlotixCtrl& c, const Args&, const Variant& v) {
                             // Replaces the whole list, not just its first line: with "A" and "B"
                             // present, putting "C" leaves the single line "C".
                             c.m_graph.m_pTitle->m_lines.assign(1, v.toString());
                             c.m_modified = true;
                         },
                         {}});
            m.push_back(field(DISPID_TitleFontName, A::String, title, &CTitle::m_fontName));
            m.push_back(field(DISPID_TitleFontSz, A::Long, title, &CTitle::m_fontSize));
            m.push_back(field(DISPID_TitleFontClr, A::Long, title, &CTitle::m_color));
            m.push_back(field(DISPID_LegendFontSize, A::Long, legend, &CLegend::m_fontSize));
            m.push_back(field(DISPID_LegendFontName, A::String, legend, &CLegend::m_fontName));
            // Written out instead of using field(), because the put also has to show or hide the
            // widget. Any nonzero number counts as visible, and the getter reports it back as 1.
            m.push_back({DISPID_Visibility, {}, A::Long,
                         [](CPlotixCtrl& c, const Args&) { return Variant::fromInt(c.m_bVisibility ? 1 : 0); },
                         [](CPlotixCtrl& c, const Args&, const Variant& v) {
                             c.m_bVisibility = v.toInt() != 0;
                             c.setVisible(c.m_bVisibility);
                             c.m_modified = true;
                         },
                         {}});
            m.push_back(field(DISPID_LegendFontColor, A::Long, legend, &CLegend::m_textColor));

            m.push_back(method(DISPID_AddGraphTitle, {A::String}, A::Void, [](CPlotixCtrl& c, const Args& a, Variant&) {
                c.m_graph.m_pTitle->m_lines.push_back(a[0].toString());
                return Status::Ok;
            }));
            m.push_back(method(DISPID_AddPoint, {A::Short, A::Double, A::Double}, A::Bool,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) {
                                   r = Variant::fromBool(addPoint(c, a[0].toInt(), a[1].toDouble(), a[2].toDouble(), true));
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_MoveGraph, {A::Long, A::Long, A::Long, A::Long}, A::Void,
                               [](CPlotixCtrl& c, const Args& a, Variant&) {
                                   // Negative sizes are clamped to zero, so a width of -20 gives
                                   // an empty rectangle rather than an inverted one.
                                   const int w = std::max(0, a[2].toInt()), h = std::max(0, a[3].toInt());
                                   const QRect target(a[0].toInt(), a[1].toInt(), w, h);
                                   // Moving to the present geometry does nothing, which saves
                                   // throwing away the off-screen image and laying everything out
                                   // again.
                                   if (target != c.geometry()) {
                                       c.m_graph.InvalidateLayout();
                                       c.setGeometry(target);
                                       c.update();
                                   }
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_RemoveAllSeries, {}, A::Void, [](CPlotixCtrl& c, const Args&, Variant&) {
                // With no series present the layout is kept. Reset below differs in this: it
                // invalidates the layout even when there was nothing to remove.
                if (c.m_graph.RemoveAllSeries())
                    c.m_graph.InvalidateLayout();
                return Status::Ok;
            }));
            m.push_back(method(DISPID_RemoveSeries, {A::Short}, A::Void, [](CPlotixCtrl& c, const Args& a, Variant&) {
                c.m_graph.RemoveSeries(static_cast<short>(a[0].toInt()));
                c.m_graph.InvalidateLayout();
                return Status::Ok;
            }));
            m.push_back(method(DISPID_SetAxisMinMax, {A::Short, A::Double, A::Double}, A::Void,
                               [](CPlotixCtrl& c, const Args& a, Variant&) {
                                   // An unknown axis is ignored and the call still returns Ok, so
                                   // the caller gets no sign that nothing was set.
                                   if (CAxis* ax = axis(c, a[0].toInt()))
                                       ax->SetMinMax(a[1].toDouble(), a[2].toDouble());
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_RedrawGraph, {}, A::Void, [](CPlotixCtrl& c, const Args&, Variant&) {
                c.m_graph.InvalidateLayout();
                return Status::Ok;
            }));
            m.push_back(method(DISPID_AddPoints, {A::Short, A::DoubleArray, A::DoubleArray}, A::Bool,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) { return addPoints(c, a, r, true); }));
            m.push_back(method(DISPID_Reset, {}, A::Void, [](CPlotixCtrl& c, const Args&, Variant&) {
                c.m_graph.RemoveAllSeries();
                c.m_graph.InvalidateLayout();
                return Status::Ok;
            }));
            m.push_back(method(DISPID_UpdateCtrl, {}, A::Void, [](CPlotixCtrl& c, const Args&, Variant&) {
                c.m_graph.RequestRepaint();
                return Status::Ok;
            }));
            m.push_back(method(DISPID_SetTitleFont, {A::String, A::Long, A::Long}, A::Void,
                               [](CPlotixCtrl& c, const Args& a, Variant&) {
                                   CTitle& t = *c.m_graph.m_pTitle;
                                   t.m_fontName = a[0].toString();
                                   t.m_fontSize = a[1].toInt();
                                   t.m_color = static_cast<COLORREF>(a[2].toInt());
                                   c.m_graph.InvalidateLayout();
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_SetLabelFont, {A::Long, A::String, A::Long, A::Long}, A::Void,
                               [](CPlotixCtrl& c, const Args& a, Variant&) {
                                   if (CAxis* ax = axis(c, a[0].toInt())) {
                                       CAxisLabel& l = *ax->m_pLabel;
                                       l.m_color = static_cast<COLORREF>(a[3].toInt());
                                       l.m_fontSize = a[2].toInt();
                                       l.m_fontName = a[1].toString();
                                       c.m_graph.InvalidateLayout();
                                   }
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_SetLegendFont, {A::String, A::Long, A::Long}, A::Void,
                               [](CPlotixCtrl& c, const Args& a, Variant&) {
                                   CLegend& l = *c.m_graph.m_pLegend;
                                   l.m_fontSize = a[1].toInt();
                                   l.m_fontName = a[0].toString();
                                   l.m_textColor = static_cast<COLORREF>(a[2].toInt());
                                   c.m_graph.InvalidateLayout();
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_SetPoint, {A::Short, A::Double, A::Double}, A::Bool,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) {
                                   // The same append as AddPoint with paint off: the point is
                                   // stored, and drawing is left to a later repaint.
                                   r = Variant::fromBool(addPoint(c, a[0].toInt(), a[1].toDouble(), a[2].toDouble(), false));
                                   return Status::Ok;
                               }));
            m.push_back(method(DISPID_SetPts, {A::Short, A::DoubleArray, A::DoubleArray}, A::Bool,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) { return addPoints(c, a, r, false); }));
            m.push_back(method(DISPID_AddSeriesPoints, {A::Short, A::Long, A::DoubleArray, A::DoubleArray}, A::Bool,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) { return addPoints(c, a, r, true); }));
            m.push_back(method(DISPID_SetSeriesPoints, {A::Short, A::Long, A::DoubleArray, A::DoubleArray}, A::Bool,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) { return addPoints(c, a, r, false); }));
            m.push_back(method(DISPID_AddSeries, {A::Short, A::String, A::Short, A::Short, A::Color, A::Short}, A::Long,
                               [](CPlotixCtrl& c, const Args& a, Variant& r) {
                                   // Taken before the call because AddSeries pushes at the end:
                                   // with two series present, adding one of kind 0 returns 2, the
                                   // position that AddPoint expects.
                                   const int before = c.m_graph.SeriesCount();
                                   c.m_graph.AddSeries(a[0].toInt(), a[1].toString(), a[2].toInt(), a[3].toInt(),
                                                       a[4].toColor(), static_cast<short>(a[5].toInt()));
                                   r = Variant::fromInt(before);
                                   return Status::Ok;
                               }));

            // The empty put makes the count read-only. A position without a series reads as 0, the
            // same as a series with no points.
            m.push_back({DISPID_PointCount, {A::Short}, A::Long,
                         [](CPlotixCtrl& c, const Args& a) {
                             const CSeries* s = series(c, a[0].toInt());
                             return Variant::fromInt(s ? static_cast<std::int32_t>(s->m_points.size()) : 0);
                         },
                         {},
                         {}});
            m.push_back(axisField(DISPID_AxisLabel, A::Short, A::String, label, &CAxisLabel::m_text));
            m.push_back({DISPID_AxisType, {A::Short}, A::Long,
                         [](CPlotixCtrl& c, const Args& a) {
                             CAxis* ax = axis(c, a[0].toInt());
                             return Variant::fromInt(ax ? ax->m_type : 0);
                         },
                         [](CPlotixCtrl& c, const Args& a, const Variant& v) {
                             if (CAxis* ax = axis(c, a[0].toInt())) {
                                 // Goes through SetType instead of writing m_type, which is why
                                 // this row is not an axisField.
                                 ax->SetType(v.toInt());
                                 c.update();
                                 // Type 3 is the Real-Time type. The flag makes appendBatch apply
                                 // the point cap and renew axis titles, and it must be set for
                                 // OnScrollRequested to have an effect.
                                 if (v.toInt() == 3)
                                     c.m_graph.m_bHasRealTimeAxis = true;
                                 c.m_modified = true;
                             }
                         },
                         {}});
            m.push_back(axisField(DISPID_GridColor, A::Short, A::Color, grid, &CGrid::m_color));
            m.push_back(axisField(DISPID_AxisColor, A::Short, A::Color, self, &CAxis::m_color));
            m.push_back(axisField(DISPID_AxisVisible, A::Short, A::Short, self, &CAxis::m_bVisible));
            m.push_back(axisField(DISPID_LabelColor, A::Short, A::Color, label, &CAxisLabel::m_color));
            m.push_back(axisField(DISPID_AxisMax, A::Short, A::Double, self, &CAxis::m_max));
            m.push_back(axisField(DISPID_AxisMin, A::Short, A::Double, self, &CAxis::m_min));
            m.push_back(axisField(DISPID_LabelFontName, A::Long, A::String, label, &CAxisLabel::m_fontName, true));
            m.push_back(axisField(DISPID_LabelFontSize, A::Long, A::Long, label, &CAxisLabel::m_fontSize, true));
            m.push_back(axisField(DISPID_AxisAutoMax, A::Short, A::Long, self, &CAxis::m_bAutoMax));
            m.push_back(axisField(DISPID_AxisAutoMin, A::Short, A::Long, self, &CAxis::m_bAutoMin));
            m.push_back(axisField(DISPID_AxisAutoTic, A::Short, A::Long, self, &CAxis::m_bAutoTick));
            return m;
        }();
        return table;
    }

    // A linear search in which the first match wins, so a second row with the same dispid would
    // never be reached.
    static const Member* find(int dispid)
    {
        for (const Member& m : members())
            if (m.dispid == dispid)
                return &m;
        return nullptr;
    }

    static Status invoke(CPlotixCtrl& c, int dispid, InvokeKind kind, const Args& args, Variant* result)
    {
        const Member* m = find(dispid);
        if (!m)
            return Status::MemberNotFound;
        // A set call marks the row as a method. Asking for a method as a property, or the other
        // way round, is WrongKind, decided before the arguments are looked at.
        const bool isMethod = static_cast<bool>(m->call);
        if (isMethod != (kind == InvokeKind::Method))
            return Status::WrongKind;
        if (kind == InvokeKind::PropertyPut && !m->put)
            return Status::WrongKind;  // read only
        // A put carries its value as one extra argument at the end: AxisLabel is read with one
        // argument, the axis, and written with two, the axis and the text.
        const std::size_t expected = m->params.size() + (kind == InvokeKind::PropertyPut ? 1 : 0);
        if (args.size() != expected)
            return Status::BadParamCount;
        // All arguments, and the value of a put, are coerced before any accessor runs, so a bad
        // third argument cannot leave a call half done.
        Args coerced(args.size());
        for (std::size_t i = 0; i < m->params.size(); ++i)
            if (const Status s = coerce(args[i], m->params[i], coerced[i]); s != Status::Ok)
                return s;
        Variant value;
        if (kind == InvokeKind::PropertyPut) {
            if (const Status s = coerce(args.back(), m->type, value); s != Status::Ok)
                return s;
        }
        // New points wait for the next paint; anything else may change how
        // they map, so they are drawn first.
        switch (dispid) {
        case DISPID_AddPoint:
        case DISPID_AddPoints:
        case DISPID_SetPoint:
        case DISPID_SetPts:
        case DISPID_AddSeriesPoints:
        case DISPID_SetSeriesPoints:
        case DISPID_PointCount:
            break;
        default:
            // Property reads do not disturb the queue, so polling a value between appends does not
            // force the waiting points to be drawn early.
            if (kind != InvokeKind::PropertyGet)
                c.m_graph.FlushPendingPaints();
            break;
        }
        Variant out;
        // Only a failed allocation is turned into a status; other exceptions pass through to the
        // caller. What an accessor had already changed before the failure is not undone.
        try {
            switch (kind) {
            case InvokeKind::PropertyGet:
                out = m->get(c, coerced);
                break;
            case InvokeKind::PropertyPut:
                m->put(c, coerced, value);
                break;
            case InvokeKind::Method:
                // A failing method returns here, so the caller's result keeps its old content.
                if (const Status s = m->call(c, coerced, out); s != Status::Ok)
                    return s;
                break;
            }
        } catch (const std::bad_alloc&) {
            return Status::OutOfMemory;
        }
        // Callers may pass null when they don't want the result. After a put, or a method without
        // a result, it receives a default-constructed variant.
        if (result)
            *result = out;
        return Status::Ok;
    }
};

Status CPlotixCtrl::invoke(int dispid, InvokeKind kind, const std::vector<Variant>& args, Variant* result)
{
    return Dispatcher::invoke(*this, dispid, kind, args, result);
}

}  // namespace plotix
