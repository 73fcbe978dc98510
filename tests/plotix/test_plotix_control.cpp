// The control as a container sees it: libplotix.so loaded by class
// identifier, driven only by dispatch id, its event and its property bag.
#include "graphs/plotix_host.h"
#include "plotix/plotix_api.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <random>

using namespace plotix;

namespace {

// One-letter makers keep the argument lists short. The type chosen matters, because invoke()
// checks it: D(0) is accepted as an index while S("0") is a type mismatch.
Variant I(int v) { return Variant::fromInt(v); }
Variant D(double v) { return Variant::fromDouble(v); }
Variant S(const char* v) { return Variant::fromString(v); }
Variant B(bool v) { return Variant::fromBool(v); }
// Colours have red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse of
// qRgb order.
Variant C(ColorRef v) { return Variant::fromColor(v); }
Variant A(std::vector<double> v) { return Variant::fromArray(std::move(v)); }

class PlotixControl : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on a control that was not created. The
    // fixed 640 by 480 size is what the pixel and mouse positions in the tests rely on.
    void SetUp() override
    {
        parent.resize(640, 480);
        ASSERT_TRUE(host.create(&parent)) << host.errorString().toStdString();
        host.widget()->setGeometry(0, 0, 640, 480);
        parent.show();
    }

    // Pending events are handled first so that the picture shows the current state. RGB32 pixels
    // are opaque and can be compared directly with qRgb values.
    QImage shot()
    {
        QApplication::processEvents();
        return host.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Returns the position of the new series, but also 0 when the kind is refused. A caller that
    // must tell the two apart has to try addPoint() as well.
    int addSeries(int type, const char* name, int h, int v, ColorRef c, int id)
    {
        return host.call(DISPID_AddSeries, {I(type), S(name), I(h), I(v), C(c), I(id)}).toInt();
    }

    // The index is the position in the series list, not the identifier given to addSeries(). An
    // index outside the list gives false.
    bool addPoint(int index, double x, double y) { return host.call(DISPID_AddPoint, {I(index), D(x), D(y)}).toBool(); }

    // Declared before the host so that it outlives it; the control's widget is created inside this
    // parent.
    QWidget parent;
    PlotixHost host;
};

}  // namespace

TEST_F(PlotixControl, TitleAndSeriesPositions)
{
    EXPECT_EQ(host.get(DISPID_GraphTitle).toString(), "Tessaron");
    // Adding a title line must not change what the title property reads back.
    host.call(DISPID_AddGraphTitle, {S("second line")});
    EXPECT_EQ(host.get(DISPID_GraphTitle).toString(), "Tessaron");
    EXPECT_TRUE(host.put(DISPID_GraphTitle, S("Real Time Graph")));
    EXPECT_EQ(host.get(DISPID_GraphTitle).toString(), "Real Time Graph");

    // The 0 returned here looks like a first index; the refused point on the next line shows that
    // the list is still empty.
    EXPECT_EQ(addSeries(2, "none", 0, 1, 0xFF, 1), 0);  // no such kind: nothing added
    EXPECT_FALSE(addPoint(0, 1, 1));
    EXPECT_EQ(addSeries(0, "a", 0, 1, 0xFF, 7), 0);
    // Identifiers need not be unique: this series shares 7 with the one before and still gets its
    // own index.
    EXPECT_EQ(addSeries(1, "b", 2, 3, 0xFF00, 7), 1);
    EXPECT_EQ(addSeries(0, "c", 0, 1, 0xFF0000, 8), 2);
    EXPECT_FALSE(addPoint(3, 1, 1)) << "index equal to the series count";
    EXPECT_FALSE(addPoint(-1, 1, 1));
    EXPECT_TRUE(addPoint(2, 1, 1));
    EXPECT_TRUE(host.call(DISPID_SetPoint, {I(1), D(1), D(1)}).toBool());

    // Removal goes by identifier and closes the gaps. Positions 0 and 1 go, and the series with
    // identifier 8 moves from position 2 to 0, so index 0 works afterwards and index 1 does not.
    host.call(DISPID_RemoveSeries, {I(7)});  // both series with identifier 7
    EXPECT_TRUE(addPoint(0, 2, 2));
    EXPECT_FALSE(addPoint(1, 2, 2));
    host.call(DISPID_RemoveAllSeries);
    EXPECT_FALSE(addPoint(0, 2, 2));
}

TEST_F(PlotixControl, IndexChecksAndArgumentTypes)
{
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(0)}).toDouble(), 10.0);
    EXPECT_EQ(host.get(DISPID_AxisVisible, {I(2)}).toInt(), 0);
    // Reading with an index out of range is not an error: it gives the zero or empty value of the
    // property's own type.
    struct Neutral { int dispid; int index; Variant expected; } reads[] = {
        {DISPID_AxisMax, 4, D(0)}, {DISPID_AxisMin, -1, D(0)}, {DISPID_AxisLabel, 9, S("")},
        {DISPID_AxisType, 4, I(0)}, {DISPID_GridColor, -3, C(0)}, {DISPID_LabelFontSize, 77, I(0)},
    };
    for (const Neutral& r : reads)
        EXPECT_EQ(host.get(r.dispid, {I(r.index)}), r.expected) << r.dispid;

    // Valid axes are 0 to 3. Writing to axis 4 must be dropped without spilling into one of them.
    host.put(DISPID_AxisMax, I(4), D(99));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(host.get(DISPID_AxisMax, {I(i)}).toDouble(), 99);
    // The limits arrive in reverse, 8 before -2, and the control sorts them, so the minimum
    // becomes -2 and the maximum 8.
    host.call(DISPID_SetAxisMinMax, {I(1), D(8), D(-2)});
    EXPECT_EQ(host.get(DISPID_AxisMin, {I(1)}).toDouble(), -2);
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(1)}).toDouble(), 8);

    // The axis limit changes above do not count as modifications, whereas the font name put below
    // does, even though its index is out of range.
    EXPECT_FALSE(host.isModified());
    host.put(DISPID_LabelFontName, I(9), S("Arial"));
    EXPECT_TRUE(host.isModified()) << "marks modified even with a bad index";

    Variant out;
    // Each row is refused for one reason with its own status. An index of 70000 is a number but
    // does not fit in 16 bits, so it overflows, while NaN cannot become an index at all and is a
    // type mismatch.
    struct Bad { int dispid; InvokeKind kind; std::vector<Variant> args; Status expected; } bad[] = {
        {99, InvokeKind::Method, {}, Status::MemberNotFound},
        {DISPID_AddPoint, InvokeKind::Method, {I(0), D(1)}, Status::BadParamCount},
        {DISPID_AddPoint, InvokeKind::Method, {S("0"), D(1), D(1)}, Status::TypeMismatch},
        {DISPID_AddPoint, InvokeKind::Method, {I(70000), D(1), D(1)}, Status::Overflow},
        {DISPID_AddPoint, InvokeKind::PropertyGet, {I(0), D(1), D(1)}, Status::WrongKind},
        {DISPID_BackColor, InvokeKind::Method, {}, Status::WrongKind},
        {DISPID_BackColor, InvokeKind::PropertyPut, {}, Status::BadParamCount},
        {DISPID_GraphTitle, InvokeKind::PropertyPut, {I(3)}, Status::TypeMismatch},
        {DISPID_AxisMax, InvokeKind::PropertyGet, {D(NAN)}, Status::TypeMismatch},
    };
    // invoke() is used directly because it hands back the status itself.
    for (const Bad& b : bad)
        EXPECT_EQ(host.invoke(b.dispid, b.kind, b.args, &out), b.expected) << b.dispid;
    // Numbers convert between the integer and floating types.
    EXPECT_EQ(host.invoke(DISPID_AddSeries, InvokeKind::Method, {D(0), S("x"), D(0), D(1), I(255), B(true)}, &out), Status::Ok);
    // The refused calls above added nothing, so this series is the first and gets index 0.
    EXPECT_EQ(out.toInt(), 0);
}

TEST_F(PlotixControl, AddPointsTakesSizedArrays)
{
    for (int i = 0; i < 3; ++i)
        addSeries(0, "", 0, 1, 0xFF, static_cast<short>(i));
    // With automatic maximum on, the top of axis 0 shows which x values really arrived, and the
    // checks below use it as a probe.
    host.put(DISPID_AxisAutoMax, I(0), I(1));
    EXPECT_EQ(host.get(DISPID_AxisAutoMax, {I(0)}).toInt(), 1);
    // Pair number i goes to series number i, so three pairs feed the three series one point each.
    EXPECT_TRUE(host.call(DISPID_AddPoints, {I(3), A({1, 2, 3}), A({0, 0, 0})}).toBool());
    EXPECT_TRUE(host.call(DISPID_SetPts, {I(3), A({4, 5, 6}), A({0, 0, 0})}).toBool());
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(0)}).toDouble(), 6);

    Variant out;
    // The count says 4 but the second array has 3 values. The whole call is refused before any
    // pair is stored, or the maximum would have risen from 6 to at least 50.
    EXPECT_EQ(host.invoke(DISPID_AddPoints, InvokeKind::Method, {I(4), A({50, 60, 70, 80}), A({0, 0, 0})}, &out),
              Status::BadArgument);
    EXPECT_EQ(host.invoke(DISPID_SetPts, InvokeKind::Method, {I(2), A({90}), A({0, 0})}, &out), Status::BadArgument);
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(0)}).toDouble(), 6) << "nothing appended from short arrays";
    // A negative count means no pairs and succeeds, even with empty arrays.
    EXPECT_TRUE(host.call(DISPID_AddPoints, {I(-5), A({}), A({})}).toBool());
    // More pairs than series: the extra pairs have no series and are dropped.
    EXPECT_TRUE(host.call(DISPID_AddPoints, {I(4), A({7, 7, 7, 100}), A({0, 0, 0, 0})}).toBool());
    // The fourth pair has x = 100 but there is no fourth series, so the maximum stops at 7.
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(0)}).toDouble(), 7);
}

TEST_F(PlotixControl, RealTimeTypeStaysForGood)
{
    // A spike as the first point; 4000 more points drop it only on a graph
    // that has had a Real-Time axis.
    auto spikeShows = [this](bool realTime) {
        // Reset clears the graph for the next run but not the memory of having been real-time, as
        // the third run shows.
        host.call(DISPID_Reset);
        host.put(DISPID_AxisType, I(0), I(0));
        EXPECT_EQ(host.get(DISPID_AxisType, {I(0)}).toInt(), 1) << "type 0 is refused";
        if (realTime) {
            // The axis goes to type 3 and straight back to 1, so at drawing time only the history
            // differs from the plain run.
            host.put(DISPID_AxisType, I(0), I(3));
            EXPECT_EQ(host.get(DISPID_AxisType, {I(0)}).toInt(), 3);
            host.put(DISPID_AxisType, I(0), I(1));
        }
        // Chart and background are both black, so pure green pixels can come only from the series
        // line.
        host.put(DISPID_ChartColor, C(0));
        host.put(DISPID_BackColor, C(0));
        addSeries(0, "", 0, 1, 0x00FF00, 1);
        addPoint(0, 0, 100);
        for (int i = 1; i <= 4000; ++i)
            addPoint(0, i, 0);
        // Fixed limits that take in all 4001 points keep the spike at x = 0, y = 100 within view
        // if it is still stored.
        host.call(DISPID_SetAxisMinMax, {I(0), D(0), D(4001)});
        host.call(DISPID_SetAxisMinMax, {I(1), D(-1), D(100)});
        host.call(DISPID_RedrawGraph);
        const QImage img = shot();
        // Only the upper half is counted. With y running from -1 to 100 the flat line at 0 lies
        // near the bottom, so green up here means the spike was drawn.
        int green = 0;
        for (int y = 0; y < img.height() / 2; ++y)
            for (int x = 0; x < img.width(); ++x)
                green += img.pixel(x, y) == qRgb(0, 255, 0);
        return green > 20;
    };
    // The order of these three runs matters: the last repeats the first and differs only because a
    // real-time run came between them.
    EXPECT_TRUE(spikeShows(false));
    EXPECT_FALSE(spikeShows(true));
    EXPECT_FALSE(spikeShows(false)) << "the control stays real-time";
}

TEST_F(PlotixControl, BackColorWaitsForARepaint)
{
    const QImage before = shot();
    const QPoint probe(4, 4);  // inside the border, in the title band
    EXPECT_EQ(before.pixel(probe), qRgb(0, 0, 0));
    host.put(DISPID_BackColor, C(0x0000FF));
    // The property reads back the new colour at once, while the picture keeps the old one until
    // UpdateCtrl or RedrawGraph is called.
    EXPECT_EQ(host.get(DISPID_BackColor).toColor(), 0x0000FFu);
    EXPECT_EQ(shot().pixel(probe), qRgb(0, 0, 0));
    host.call(DISPID_UpdateCtrl);
    // 0x0000FF has its set byte in the red position, hence a red pixel.
    EXPECT_EQ(shot().pixel(probe), qRgb(255, 0, 0));
    host.put(DISPID_BackColor, C(0x00FF00));
    host.call(DISPID_RedrawGraph);
    EXPECT_EQ(shot().pixel(probe), qRgb(0, 255, 0));
}

TEST_F(PlotixControl, SaveAndReloadKeepOnlyThePersistedProperties)
{
    const PropertyBag fresh = host.saveProperties();
    std::vector<std::string> names;
    for (const auto& [name, value] : fresh)
        names.push_back(name);
    // The order is part of the check, and the lookups by position below depend on it: 0 is the
    // version, 5 the border type and 7 the border colour.
    EXPECT_EQ(names, (std::vector<std::string>{"_Version", "_ExtentX", "_ExtentY", "ZoomEnable", "PanEnable",
                                               "BorderType", "BackColor", "BorderColor", "ChartColor"}));
    EXPECT_EQ(fresh[0].second.toInt(), 0x00010000);
    EXPECT_EQ(fresh[5].second.toInt(), 9);
    // 8355711 is 0x7F7F7F, a middle grey.
    EXPECT_EQ(fresh[7].second.toInt(), 8355711);

    // The new values differ from the defaults, so a property that failed to load would show up in
    // the second control.
    host.put(DISPID_ZoomEnable, B(true));
    host.put(DISPID_PanEnable, B(true));
    host.put(DISPID_BorderType, I(5));
    host.put(DISPID_BackColor, C(0x3F3F3F));
    host.put(DISPID_BorderColor, C(0xFFFFFF));
    host.put(DISPID_ChartColor, C(0xBFBFBF));
    // Title, legend and grid colour are not in the bag. They are changed here to prove that the
    // second control still has its defaults for them.
    host.put(DISPID_GraphTitle, S("Historical Graph"));
    host.put(DISPID_LegendEnable, B(true));
    host.put(DISPID_GridColor, I(0), C(0x3F3F3F));
    EXPECT_TRUE(host.isModified());
    const PropertyBag saved = host.saveProperties();

    // Declared before the second host so that it is destroyed after it.
    QWidget other;
    PlotixHost second;
    ASSERT_TRUE(second.create(&other));
    EXPECT_TRUE(second.loadProperties(saved));
    // Loading sets properties but must not mark the control as modified.
    EXPECT_FALSE(second.isModified());
    EXPECT_TRUE(second.get(DISPID_ZoomEnable).toBool());
    EXPECT_TRUE(second.get(DISPID_PanEnable).toBool());
    EXPECT_EQ(second.get(DISPID_BorderType).toInt(), 5);
    EXPECT_EQ(second.get(DISPID_BackColor).toColor(), 0x3F3F3Fu);
    EXPECT_EQ(second.get(DISPID_BorderColor).toColor(), 0xFFFFFFu);
    EXPECT_EQ(second.get(DISPID_ChartColor).toColor(), 0xBFBFBFu);
    EXPECT_EQ(second.get(DISPID_GraphTitle).toString(), "Tessaron");
    EXPECT_FALSE(second.get(DISPID_LegendEnable).toBool());
    EXPECT_EQ(second.get(DISPID_GridColor, {I(0)}).toColor(), 0xFFFFFFu);
    EXPECT_EQ(second.widget()->size(), host.widget()->size()) << "the extent sizes the window";

    // A value of the wrong type keeps its default; reset restores all.
    EXPECT_FALSE(second.loadProperties({{"BorderType", S("9")}, {"ZoomEnable", B(true)}}));
    // The text "9" is the wrong type, so the border type falls back to its default of 9 instead of
    // keeping the 5 loaded earlier. The load reports false but still applies the valid entry
    // beside it.
    EXPECT_EQ(second.get(DISPID_BorderType).toInt(), 9);
    EXPECT_TRUE(second.get(DISPID_ZoomEnable).toBool());
    second.resetProperties();
    EXPECT_FALSE(second.get(DISPID_ZoomEnable).toBool());
    EXPECT_EQ(second.get(DISPID_BorderColor).toColor(), 8355711u);
}

TEST_F(PlotixControl, MouseGesturesAndTheRightButtonEvent)
{
    QSignalSpy right(&host, &PlotixHost::rightButtonClick);
    // controlEvent carries every event by dispatch id. One count after both clicks shows that the
    // left click raises none.
    QSignalSpy any(&host, &PlotixHost::controlEvent);
    QWidget* w = host.widget();
    shot();  // lays the graph out
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(right.count(), 1);
    ASSERT_EQ(any.count(), 1);
    EXPECT_EQ(any[0][0].toInt(), int(DISPID_RightButtonClick));

    // Shift-drag zooms only with ZoomEnable; a plain click pops the zoom.
    QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 100));
    QTest::mouseMove(w, QPoint(300, 200));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 200));
    // Zooming is still off, so the whole drag has left the axis at its default maximum of 10.
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(0)}).toDouble(), 10);
    host.put(DISPID_ZoomEnable, B(true));
    QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 100));
    // Built by hand because QTest::mouseMove() cannot carry Shift, and the drag needs both Shift
    // and the left button held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), w->mapToGlobal(QPointF(300, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 200));
    // The zoomed range must lie strictly inside the old 0 to 10 at both ends.
    const double zoomedMax = host.get(DISPID_AxisMax, {I(0)}).toDouble();
    EXPECT_LT(zoomedMax, 10);
    EXPECT_GT(host.get(DISPID_AxisMin, {I(0)}).toDouble(), 0);
    // The plain click must bring back the exact limits from before the zoom.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(host.get(DISPID_AxisMax, {I(0)}).toDouble(), 10);
    EXPECT_EQ(host.get(DISPID_AxisMin, {I(0)}).toDouble(), 0);
}

TEST_F(PlotixControl, WindowPropertiesAndThePropertyPage)
{
    EXPECT_EQ(host.get(DISPID_Visibility).toInt(), 1);
    host.put(DISPID_Visibility, I(0));
    EXPECT_EQ(host.get(DISPID_Visibility).toInt(), 0);
    EXPECT_FALSE(host.widget()->isVisible());
    host.put(DISPID_Visibility, I(1));
    EXPECT_TRUE(host.widget()->isVisible());

    // The arguments are left, top, width and height. The next picture must also have the new size,
    // not just the widget.
    host.call(DISPID_MoveGraph, {I(3), I(2), I(400), I(300)});
    EXPECT_EQ(host.widget()->geometry(), QRect(3, 2, 400, 300));
    EXPECT_EQ(shot().size(), QSize(400, 300));

    // One call sets name, size and colour together. The colour can be read through two properties,
    // once as a number and once as a colour, and both must agree.
    host.call(DISPID_SetTitleFont, {S("Arial"), I(120), I(0xFF)});
    EXPECT_EQ(host.get(DISPID_TitleFontName).toString(), "Arial");
    EXPECT_EQ(host.get(DISPID_TitleFontSz).toInt(), 120);
    EXPECT_EQ(host.get(DISPID_TitleFontClr).toInt(), 0xFF);
    EXPECT_EQ(host.get(DISPID_TitleTextColor).toColor(), 0xFFu);
    // Label fonts belong to an axis, so the axis index comes first; the title and legend calls
    // have none.
    host.call(DISPID_SetLabelFont, {I(1), S("Courier"), I(90), I(0xFF00)});
    EXPECT_EQ(host.get(DISPID_LabelFontName, {I(1)}).toString(), "Courier");
    EXPECT_EQ(host.get(DISPID_LabelFontSize, {I(1)}).toInt(), 90);
    EXPECT_EQ(host.get(DISPID_LabelColor, {I(1)}).toColor(), 0xFF00u);
    host.call(DISPID_SetLegendFont, {S("Times"), I(110), I(0xFF0000)});
    EXPECT_EQ(host.get(DISPID_LegendFontName).toString(), "Times");
    EXPECT_EQ(host.get(DISPID_LegendFontSize).toInt(), 110);
    EXPECT_EQ(host.get(DISPID_LegendFontColor).toInt(), 0xFF0000);

    // The page opens without blocking, so the test can go on and find the dialog among the
    // widget's children.
    host.showPropertyPage();
    auto dialogs = host.widget()->findChildren<QDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    auto* tabs = dialogs[0]->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), "General");
    QStringList labels;
    for (auto* l : tabs->widget(0)->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Chart Title"));
    EXPECT_TRUE(labels.contains("Border Style"));
    dialogs[0]->close();
}

TEST_F(PlotixControl, RealTimeWindowScrollsToTheNewestPoint)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Time axes count days from 30 December 1899, with the time of day as a fraction: 18:00 adds
    // 0.75.
    const double today = QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    // Points only: an older point left of the window would ask to scroll
    // back at the next full repaint.
    addSeries(1, "Total Flow", 0, 1, 0x004F6F, 0);
    // Type 3 makes axis 0 real-time. Panning is switched on next only so that the first live point
    // can be seen to switch it off.
    host.put(DISPID_AxisType, I(0), I(3));
    host.put(DISPID_PanEnable, B(true));
    // Redraw and paint come before the limits are read, so that the window is already placed
    // around the current time.
    host.call(DISPID_RedrawGraph);
    shot();
    const double min0 = host.get(DISPID_AxisMin, {I(0)}).toDouble();
    const double max0 = host.get(DISPID_AxisMax, {I(0)}).toDouble();
    // There are 1440 minutes in a day, so the tolerance is two minutes. It leaves room for the
    // minute to turn over while the test runs.
    EXPECT_NEAR(min0, today, 2.0 / 1440) << "anchored at the current minute";
    const double span = max0 - min0;
    EXPECT_GT(span, 5.0 / 1440);

    // One twenty-fourth of a day is an hour, so this point lies well to the right of the visible
    // window.
    addPoint(0, max0 + 1.0 / 24, 2);  // an hour past the window
    EXPECT_FALSE(host.get(DISPID_PanEnable).toBool()) << "a live graph stops panning";
    host.call(DISPID_UpdateCtrl);
    shot();
    // The right edge lands on the new point, an hour further on, and the next check shows that the
    // window moved without changing width. The tolerance of 1e-6 days is under a tenth of a
    // second.
    EXPECT_NEAR(host.get(DISPID_AxisMax, {I(0)}).toDouble(), max0 + 1.0 / 24, 1e-6);
    EXPECT_NEAR(host.get(DISPID_AxisMax, {I(0)}).toDouble() - host.get(DISPID_AxisMin, {I(0)}).toDouble(), span, 1e-6);
    EXPECT_FALSE(host.get(DISPID_AxisLabel, {I(0)}).toString().empty()) << "titled with the newest point's time";
}

TEST_F(PlotixControl, SurvivesArbitraryCalls)
{
    // Every member with arguments of every kind, including extremes, then a
    // paint: nothing may crash or hang, and the control keeps answering.
    std::mt19937 rng(5);
    // The pool mixes valid values with 16-bit and 32-bit limits, infinities, NaN, empty arrays and
    // an empty variant.
    const std::vector<Variant> pool = {
        I(0), I(1), I(2), I(3), I(-1), I(4), I(32767), I(-32768), I(0x7FFFFFFF), D(NAN), D(HUGE_VAL), D(-HUGE_VAL),
        D(3.4028234663852886e38), D(1e-300), D(0.5), D(46000.5), S(""), S("Flow"), B(true), C(0xFFFFFFFF),
        A({}), A({1, 2, 3}), A({NAN, 1e300, -1e300}), Variant(),
    };
    // Argument counts run from 0 to 6, which is enough for AddSeries, the longest call in these
    // tests.
    std::uniform_int_distribution<int> dispid(0, 48), pick(0, static_cast<int>(pool.size()) - 1), count(0, 6),
        kind(0, 2);
    const InvokeKind kinds[] = {InvokeKind::Method, InvokeKind::PropertyGet, InvokeKind::PropertyPut};
    // Both kinds of series are present from the start. The last one asks for axis 4, which is one
    // past the end.
    for (int i = 0; i < 4; ++i)
        addSeries(i % 2, "s", i, i + 1, 0xFF, static_cast<short>(i));
    for (int round = 0; round < 20000; ++round) {
        std::vector<Variant> args(static_cast<std::size_t>(count(rng)));
        for (auto& a : args)
            a = pool[static_cast<std::size_t>(pick(rng))];
        const int id = dispid(rng);
        // A skipped round has already drawn its arguments, and it also skips the periodic paint
        // below.
        if (id == DISPID_MoveGraph || id == DISPID_Visibility)
            continue;  // window placement is not what this exercises
        Variant out;
        // The status is ignored on purpose, since refusing a bad call is a correct outcome here.
        host.invoke(id, kinds[kind(rng)], args, &out);
        // Painting now and then runs the drawing code on whatever state the calls have built up,
        // without paying for it in each round.
        if (round % 1000 == 0)
            shot();
    }
    shot();
    // Only the type is checked: the random calls may have added or removed series, so the index
    // itself cannot be predicted.
    EXPECT_EQ(host.call(DISPID_AddSeries, {I(0), S("after"), I(0), I(1), C(0), I(99)}).type(), Variant::Type::Int32);
}
