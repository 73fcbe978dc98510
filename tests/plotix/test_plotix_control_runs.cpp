// Runs of points through the dispatch interface: AddSeriesPoints paints now,
// SetSeriesPoints with the next repaint, both refuse short arrays and a bad
// position, and PointCount reads back what a series holds (read only).
#include "graphs/plotix_host.h"
#include "plotix/plotix_api.h"

#include <gtest/gtest.h>
#include <QApplication>

using namespace plotix;

namespace {

Variant I(int v) { return Variant::fromInt(v); }
Variant S(const char* v) { return Variant::fromString(v); }
Variant A(std::vector<double> v) { return Variant::fromArray(std::move(v)); }

TEST(PlotixControlRuns, RunsOfPointsAndTheirCount)
{
    QWidget parent;
    parent.resize(400, 300);
    PlotixHost host;
    ASSERT_TRUE(host.create(&parent)) << host.errorString().toStdString();
    host.widget()->setGeometry(0, 0, 400, 300);
    parent.show();
    for (int i = 0; i < 2; ++i)
        host.call(DISPID_AddSeries, {I(0), S("s"), I(0), I(1), Variant::fromColor(0xFF), I(i)});

    EXPECT_TRUE(host.call(DISPID_AddSeriesPoints, {I(1), I(3), A({1, 2, 3}), A({4, 5, 6})}).toBool());
    EXPECT_TRUE(host.call(DISPID_SetSeriesPoints, {I(1), I(2), A({4, 5, 9}), A({7, 8, 9})}).toBool());
    EXPECT_EQ(host.get(DISPID_PointCount, {I(1)}).toInt(), 5);
    EXPECT_EQ(host.get(DISPID_PointCount, {I(0)}).toInt(), 0);
    EXPECT_EQ(host.get(DISPID_PointCount, {I(2)}).toInt(), 0);   // no such series
    EXPECT_EQ(host.get(DISPID_PointCount, {I(-1)}).toInt(), 0);

    EXPECT_FALSE(host.call(DISPID_AddSeriesPoints, {I(2), I(1), A({1}), A({1})}).toBool());
    Variant out;
    EXPECT_EQ(host.invoke(DISPID_SetSeriesPoints, InvokeKind::Method, {I(0), I(3), A({1, 2}), A({1, 2, 3})}, &out),
              Status::BadArgument);
    EXPECT_EQ(host.get(DISPID_PointCount, {I(0)}).toInt(), 0);
    EXPECT_TRUE(host.call(DISPID_AddSeriesPoints, {I(0), I(0), A({}), A({})}).toBool());
    EXPECT_EQ(host.invoke(DISPID_PointCount, InvokeKind::PropertyPut, {I(0), I(5)}), Status::WrongKind);
}

}  // namespace
