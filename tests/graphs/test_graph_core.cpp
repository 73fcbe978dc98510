// The graph windows' cores against a recording control: series following
// the selection (positions, palette, axes), the live values of a poll and
// how they are handed over, the graph settings' read and write order, and
// the historical loader against the line-by-line reading it replaces.
#include "recording_graph.h"
#include "reference_load.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "datalog/field_parser.h"
#include "datalog/time_stamp.h"
#include "graphs/chart_settings.h"
#include "graphs/graph_series.h"
#include "graphs/historical_loader.h"
#include "graphs/live_graph.h"
#include "gui/test_path_vars_fixture.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "platform/ole_date.h"

#include "graph_test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using graphtest::writeText;

GraphSelection selectionOf(std::initializer_list<int> codes)
{
    GraphSelection s;
    for (int c : codes)
        s.set(c, true);
    return s;
}

}  // namespace

TEST(GraphSeriesSync, AddsAndRemovesInCodeOrderKeepingPositions)
{
    RecordingGraph g;
    std::vector<PlottedSeries> records;
    // The count belongs to the caller and goes on from one call to the next; with AddedSoFar it
    // picks the colour of the next new series.
    int added = 0;
    // Total Flow on the left, section 1's flow on the right.
    SynchroniseSeries(g, selectionOf({0, 74 + 1}), records, PaletteRule::AddedSoFar, added);
    ASSERT_EQ(g.series.size(), 2u);
    EXPECT_EQ(g.series[0].name, QStringLiteral("Total Flow"));
    EXPECT_EQ(g.series[0].vaxis, 1);
    EXPECT_EQ(g.series[0].color, 0x004F6Fu);
    EXPECT_EQ(g.series[1].name, QStringLiteral("Flow-1"));
    EXPECT_EQ(g.series[1].vaxis, 3);
    EXPECT_EQ(g.series[1].color, 0x0000FFu);
    // The id is the full code, with the 74 of the right axis still in it, so the same variable on
    // the left and on the right would be two different series.
    EXPECT_EQ(g.series[1].id, 74 + 1);
    EXPECT_EQ(g.series[0].type, 0);
    EXPECT_EQ(g.series[0].haxis, 0);
    for (int a : {1, 3}) {
        EXPECT_EQ(g.axes[a].visible, 1);
        EXPECT_EQ(g.axes[a].label, QStringLiteral("Axis Label"));
    }

    // Three on the left; the first goes: the others move up one place.
    SynchroniseSeries(g, selectionOf({0, 3, 7, 74 + 1}), records, PaletteRule::AddedSoFar, added);
    SynchroniseSeries(g, selectionOf({3, 7, 74 + 1}), records, PaletteRule::AddedSoFar, added);
    ASSERT_EQ(records.size(), 3u);
    // Each record must name the place its series has after the removal. A position left as it was
    // would send the points of one variable to the curve of another.
    for (const PlottedSeries& r : records)
        EXPECT_EQ(g.series[size_t(r.position)].id, r.code) << r.code;
    // Two series came with the first call and two with the second. The removal does not lower the
    // count, so a later series does not get the colour of the one just added.
    EXPECT_EQ(added, 4);

    // The 18th series added takes entry 0 again; by code, entry code mod 17.
    RecordingGraph many;
    std::vector<PlottedSeries> live;
    int count = 0;
    GraphSelection all;
    for (int c = 0; c < 18; ++c)
        all.set(c, true);
    SynchroniseSeries(many, all, live, PaletteRule::AddedSoFar, count);
    // The palette has 17 entries: the series added as number 17, counted from 0, starts over at
    // entry 0, while number 16 still gets the last one.
    EXPECT_EQ(many.series[17].color, kSeriesPalette[0]);
    EXPECT_EQ(many.series[16].color, kSeriesPalette[16]);
    RecordingGraph byCode;
    std::vector<PlottedSeries> historical;
    int n = 0;
    SynchroniseSeries(byCode, selectionOf({24, 74 + 40}), historical, PaletteRule::ByCode, n);
    // Here 24 mod 17 = 7 and 114 mod 17 = 12. The colour depends on the code alone, so a variable
    // keeps it whatever else is chosen.
    EXPECT_EQ(byCode.series[0].color, kSeriesPalette[24 % 17]);
    EXPECT_EQ(byCode.series[1].color, kSeriesPalette[(74 + 40) % 17]);
}

TEST(LiveGraphValues, PathsAreAskedOfTheirSection)
{
    ScriptedHost host;
    CCommCenter center;
    live::ScriptedMeter meter(&center);  // paths 1-4 in section 1, 5-8 in 2, 9 in 3, path 10 in none
    meter.fill();
    // Paths and sections are counted from 0 here: index 5 is path 6, which belongs to section 2
    // and gives 1.
    EXPECT_EQ(SectionOfPath(meter, 0), 0);
    EXPECT_EQ(SectionOfPath(meter, 5), 1);
    EXPECT_EQ(SectionOfPath(meter, 8), 2);
    EXPECT_EQ(SectionOfPath(meter, 9), 0);  // the first section in use
    // The code is split into the start of its group and the path: 29 = 24 + 5 is the velocity of
    // path index 5, asked of section index 1, and comes out as 1.25 + 5 = 6.25.
    EXPECT_EQ(LiveGraphValue(meter, 24 + 5), meter.GetPathVelocity(1, 5));
    EXPECT_EQ(LiveGraphValue(meter, 24 + 5), 1.25f + 5);
    EXPECT_EQ(LiveGraphValue(meter, 34 + 8), 30.0f + 8);
    EXPECT_EQ(LiveGraphValue(meter, 64 + 2), 1480.0f + 2);
    // SectionOfPath() falls back to section 0 for this path, yet no value may be made up for it: a
    // path without a section has none.
    EXPECT_EQ(LiveGraphValue(meter, 24 + 9), NoValue);
    EXPECT_EQ(LiveGraphValue(meter, 0), meter.GetTotalFlow());
    // Codes 2, 7, 12 and 17 lie five apart and mean the same section, index 1, in four groups. The
    // expected sums are made in float, because a double sum would round differently.
    EXPECT_EQ(LiveGraphValue(meter, 2), 100.1234f + 1);
    EXPECT_EQ(LiveGraphValue(meter, 7), 20.5f + 1);
    EXPECT_EQ(LiveGraphValue(meter, 12), 1.5f + 1);
    EXPECT_EQ(LiveGraphValue(meter, 17), meter.GetLevelValue(1));
}

TEST(LiveGraphValues, OnePollIsOneCallUnlessAValueIsMissing)
{
    ScriptedHost host;
    CCommCenter center;
    live::ScriptedMeter meter(&center);
    meter.fill();
    RecordingGraph g;
    std::vector<PlottedSeries> records;
    int added = 0;
    // Code 74 + 29 is the velocity of path index 5 again, this time on the right axis, so its
    // value must be the one that 29 gives on the left.
    SynchroniseSeries(g, selectionOf({2, 24, 74 + 29}), records, PaletteRule::AddedSoFar, added);
    AppendLivePoll(g, meter, records, 45000.5);
    // One call for three series: the values of a poll are handed over together while each series
    // has one.
    EXPECT_EQ(g.pointCalls, 1);
    EXPECT_EQ(g.calls.count(QStringLiteral("AddPoints")), 1);
    ASSERT_EQ(g.series[2].points.size(), 1u);
    EXPECT_EQ(g.series[2].points[0], std::make_pair(45000.5, double(1.25f + 5)));
    EXPECT_EQ(records[0].value, double(100.1234f + 1));
    EXPECT_EQ(records[0].time, 45000.5);

    // Path 10 belongs to no section: it gets no point, the others do.
    SynchroniseSeries(g, selectionOf({2, 24, 74 + 29, 33}), records, PaletteRule::AddedSoFar, added);
    AppendLivePoll(g, meter, records, 45000.6);
    const int last = records.back().position;
    EXPECT_EQ(records.back().code, 33);
    EXPECT_TRUE(g.series[size_t(last)].points.empty());
    // The series with values still get their second point, so one missing value does not cost the
    // others the poll.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.series[size_t(i)].points.size(), 2u);
}

TEST(ChartSettingsOrder, ReadAndWrittenInTheDialogsOrder)
{
    RecordingGraph g;
    // A range other than the initial one shows that axis 3 is really read and not filled with
    // defaults.
    g.axes[3].min = 2;
    g.axes[3].max = 4;
    ChartSettings s = ReadChartSettings(g);
    const QStringList head = {"GraphTitle", "TitleFontName", "TitleFontSz", "TitleFontClr", "LegendFontName",
                              "LegendFontSize", "LegendFontColor", "BackColor", "ChartColor", "BorderType",
                              "LegendEnable", "PanEnable", "ZoomEnable"};
    const QStringList axis = {"AxisLabel", "LabelFontName", "LabelFontSize", "LabelColor", "AxisColor", "AxisMax",
                              "AxisMin", "AxisType", "GridColor", "AxisAutoMax", "AxisAutoMin", "AxisAutoTic"};
    // The axis block comes three times, for axes 0, 1 and 3. The whole list of calls is compared,
    // so an extra or a missing call fails as well.
    EXPECT_EQ(g.calls, head + axis + axis + axis);
    EXPECT_EQ(s.axes[3].minimum, 2);
    EXPECT_TRUE(s.axes[0].autoTic);

    // A range that moves wholly below the old one goes in minimum first.
    g.calls.clear();
    // Axis 3 stands at 2 .. 4. Setting the maximum to -5 first would leave 2 .. -5 for a moment,
    // so the minimum has to go first.
    s.axes[3].minimum = -10;
    s.axes[3].maximum = -5;
    // The opposite case: from 0 .. 10, a minimum of 20 set first would stand above the old
    // maximum, so here the maximum leads.
    s.axes[1].minimum = 20;
    s.axes[1].maximum = 30;
    WriteChartSettings(g, s);
    const QStringList writeHead = {"SetTitleFont", "GraphTitle=", "SetLegendFont", "BackColor=", "ChartColor=",
                                   "BorderType=", "LegendEnable=", "PanEnable=", "ZoomEnable="};
    EXPECT_EQ(g.calls.mid(0, writeHead.size()), writeHead);
    // The first axis written is axis 0, whose range has not changed. Its present minimum is read
    // before anything is set, as the order of the two writes depends on it, and then the maximum
    // goes first.
    const QStringList upward = {"AxisLabel=", "SetLabelFont", "AxisColor=", "AxisMin", "AxisMax=", "AxisMin=",
                                "AxisType=", "GridColor=", "AxisAutoMax=", "AxisAutoMin=", "AxisAutoTic="};
    EXPECT_EQ(g.calls.mid(writeHead.size(), upward.size()), upward);
    // The redraw comes last, after the head and the three axes have been written.
    EXPECT_EQ(g.calls.back(), QStringLiteral("RedrawGraph"));
    // At no moment of the writing may an axis have its minimum above its maximum; the end values
    // alone would not show that.
    EXPECT_FALSE(g.inverted);
    EXPECT_EQ(g.axes[3].min, -10);
    EXPECT_EQ(g.axes[3].max, -5);
    EXPECT_EQ(g.axes[1].min, 20);
    EXPECT_EQ(g.axes[2].max, 10);  // axis 2 is never written
}

TEST(ChartSettingsText, NumbersColoursAndFontHeights)
{
    // A number is read as far as it goes and the rest is ignored; text without a number gives 0,
    // and leading blanks and exponents are accepted.
    EXPECT_EQ(ChartNumber(QStringLiteral("12.5abc")), 12.5);
    EXPECT_EQ(ChartNumber(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(ChartNumber(QStringLiteral(" -3e2")), -300.0);
    EXPECT_EQ(ChartNumber(QString(80, QLatin1Char('1')) + QStringLiteral("9")),
              ChartNumber(QString(79, QLatin1Char('1'))));  // 79 characters looked at
    // Colours are decimal numbers: 12566463 is 0xBFBFBF. Text gives 0, and a number too large for
    // 32 bits stops at the highest value instead of wrapping round.
    EXPECT_EQ(ChartColorNumber(QStringLiteral("12566463")), 0xBFBFBFu);
    EXPECT_EQ(ChartColorNumber(QStringLiteral("red")), 0u);
    EXPECT_EQ(ChartColorNumber(QStringLiteral("99999999999")), 0xFFFFFFFFu);
    // The size is in tenths of a point and the result in pixels, negative and rounded: 14 points
    // at 96 dots an inch are 14 * 96 / 72 = 18.67, so -19. In the same way 10 points at 192 give
    // 26.67 and -27.
    EXPECT_EQ(ChartFontHeight(140, 96), -19);
    EXPECT_EQ(ChartFontHeight(145, 96), -19);  // whole points only
    EXPECT_EQ(ChartFontHeight(80, 96), -11);
    EXPECT_EQ(ChartFontHeight(100, 192), -27);
}

// ---------------------------------------------------------------- historical

namespace {

// Keeps the busy calls as words, so a test can check that a load switches the state on once and
// off once, also when it fails or is cancelled.
struct RecordingView : HistoricalLoadView {
    QStringList events;
    void setBusy(bool busy) override { events << (busy ? QStringLiteral("busy") : QStringLiteral("done")); }
};

// A 2930 live data set of about three days with odd lines in between.
QString csvFixture()
{
    const QString folder = testenv::freshDir(QStringLiteral("hist")) + QStringLiteral("/Data-1");
    QByteArray s, q, v, es;
    // The data begin ten minutes before midnight, so the day changes early on, and 4000 steps of
    // 67 seconds make about 3.1 days.
    QDateTime t(QDate(2024, 3, 15), QTime(23, 50, 0));
    // A fixed seed gives the same sequence in each run, so a difference between the two readings
    // can be repeated.
    std::mt19937 rng(4);
    for (int i = 0; i < 4000; ++i, t = t.addSecs(67)) {
        const QByteArray stamp = t.toString(QStringLiteral("MM/dd/yy HH:mm:ss")).toLatin1();
        const double flow = 150 + 50 * std::sin(i / 200.0);
        // The odd lines are one without a stamp, one with an empty flow, one with a number too
        // large for a double and one with the largest float. Both ways of reading must treat each
        // of them alike.
        if (i == 7)
            s += "garbage,5\r\n";
        else if (i == 9)
            s += stamp + ",,12\r\n";  // empty flow
        else if (i == 11)
            s += stamp + ",1e999,1\r\n";
        else if (i == 13)
            s += stamp + ",3.40282347e+38,1\r\n";
        else
            s += stamp + "," + QByteArray::number(flow, 'f', 6) + "," + QByteArray::number(1000 + i) + "\r\n";
        // The second column is empty on each fifth line, so a series taken from it has gaps that
        // the first column does not have.
        q += stamp + "," + QByteArray::number(20 + rng() % 1000 / 100.0, 'f', 6) + "," +
             (i % 5 ? QByteArray::number(-3 + rng() % 100 / 10.0, 'f', 6) : QByteArray()) + "\r\n";
        v += stamp;
        // Paths 1 to 4 get values; the other six columns are there but empty.
        for (int p = 0; p < 10; ++p)
            v += p < 4 ? "," + QByteArray::number(1.5 + p + (rng() % 100) / 500.0, 'f', 6) : QByteArray(",");
        v += "\r\n";
        es += stamp + ",1,1,0,0,0\r\n";
    }
    writeText(folder + QStringLiteral("/03152024 S.csv"), s);
    writeText(folder + QStringLiteral("/03152024 Q1.csv"), q);
    writeText(folder + QStringLiteral("/03152024 V.csv"), v);
    writeText(folder + QStringLiteral("/03152024 ES.csv"), es);
    return folder;
}

// Builds a data set of the legacy kind: the Q1, V1 and V2 files lie in a folder for their section
// and the P0 file at the top. Stamps have four-digit years and a 12-hour clock, lines end without
// a carriage return, and 500 steps of ten minutes run over about three and a half days.
QString legacyFixture()
{
    const QString folder = testenv::freshDir(QStringLiteral("legacy"));
    QByteArray q1, v1, v2, p0;
    QDateTime t(QDate(2019, 6, 1), QTime(8, 0, 0));
    for (int i = 0; i < 500; ++i, t = t.addSecs(600)) {
        const QByteArray stamp = t.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP")).toLatin1();
        q1 += stamp + "," + QByteArray::number(i * 0.5, 'f', 3) + "," + QByteArray::number(2 + i % 7, 'f', 3) + "\n";
        // The third path's field is left empty, so a series chosen for it ends up without points.
        v1 += stamp + ",1.25,2.5,\n";
        v2 += stamp + ",9.75,9.5,9.25\n";  // section 2's file is never read
        p0 += stamp + ",1480,30," + QByteArray::number(40 + i % 20) + ",12\n";
    }
    writeText(folder + QStringLiteral("/sect1/0601Q1"), q1);
    writeText(folder + QStringLiteral("/sect1/0601V1"), v1);
    writeText(folder + QStringLiteral("/sect2/0601V2"), v2);
    writeText(folder + QStringLiteral("/0601P0"), p0);
    return folder;
}

QString binaryFixture()
{
    const QString folder = testenv::freshDir(QStringLiteral("binary"));
    std::mt19937 rng(8);
    const int records = 3000;
    // The 100 bytes at the end are less than a whole record, so the file closes with a broken one
    // that has to be left out.
    QByteArray bytes(records * BinRecordBytes + 100, '\0');
    for (int n = 0; n < records; ++n) {
        char* rec = bytes.data() + n * BinRecordBytes;
        // One record a minute: number 1500 has minute 0, hour 25 mod 24 = 1 and day 2, so the
        // stamps run on over three days without going back.
        const int minute = n % 60, hour = n / 60 % 24, day = 1 + n / 1440;
        const uint32_t date = 24u | 3u << 16 | uint32_t(day) << 24;
        // Record 17 has all bits of its time set, which is no time of day. Record 23 has a proper
        // stamp, but NoValue in each of its fields.
        const uint32_t time = n == 17 ? 0xFFFFFFFFu : uint32_t(hour) << 8 | uint32_t(minute) << 16;
        std::memcpy(rec, &date, 4);
        std::memcpy(rec + 4, &time, 4);
        for (int i = 8; i < BinRecordBytes; i += 4) {
            const float value = n == 23 ? NoValue : float(rng() % 2000) / 10.0f;
            std::memcpy(rec + i, &value, 4);
        }
    }
    writeText(folder + QStringLiteral("/log.bin"), bytes);
    return folder;
}

// Values are compared without tolerance, since both readings start from the same text or bytes.
// The sizes are asserted first because the loop uses one index for both graphs.
void expectSameGraphs(const RecordingGraph& want, const RecordingGraph& got)
{
    ASSERT_EQ(want.series.size(), got.series.size());
    for (size_t i = 0; i < want.series.size(); ++i) {
        EXPECT_EQ(want.series[i].name, got.series[i].name);
        ASSERT_EQ(want.series[i].points.size(), got.series[i].points.size()) << want.series[i].name.toStdString();
        EXPECT_TRUE(want.series[i].points == got.series[i].points) << want.series[i].name.toStdString();
    }
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(want.axes[a].min, got.axes[a].min) << "axis " << a;
        EXPECT_EQ(want.axes[a].max, got.axes[a].max) << "axis " << a;
    }
}

}  // namespace

TEST(HistoricalLoader, SamePointsAndRangesAsReadingLineByLine)
{
    ScriptedHost host;
    CCommCenter center;
    C2930MB meter(&center);
    struct Case {
        const char* name;
        QString folder;
        DataSetKind kind;
        std::vector<GraphSelection> selections;  // one after the other, as "Data Series" does
    };
    // Where a case has a second selection, it drops some series, keeps others and may add new
    // ones. This covers the removal of loaded curves and a second load beside series that are
    // already there.
    const Case cases[] = {
        {"csv", csvFixture(), DataSetKind::Csv,
         {selectionOf({0, 24, 74 + 1, 74 + 11, 27}), selectionOf({0, 24, 25, 11})}},
        {"legacy", legacyFixture(), DataSetKind::Legacy, {selectionOf({1, 11, 24, 25, 26, 74 + 44, 64})}},
        {"binary", binaryFixture(), DataSetKind::Binary, {selectionOf({0, 5, 74 + 24, 40}), selectionOf({0, 73})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference reading is given the meter, so the kind must be set anew for each case
        // before it runs.
        meter.setDataSetKind(int32_t(c.kind));
        // The graphs and records live through all selections of a case; the second load therefore
        // meets series marked as loaded by the first.
        RecordingGraph want, got;
        std::vector<PlottedSeries> wantRecords, gotRecords;
        int wantAdded = 0, gotAdded = 0;
        RecordingView view;
        for (const GraphSelection& sel : c.selections) {
            SynchroniseSeries(want, sel, wantRecords, PaletteRule::ByCode, wantAdded);
            referenceLoad(want, c.folder, c.kind, meter, wantRecords);
            SynchroniseSeries(got, sel, gotRecords, PaletteRule::ByCode, gotAdded);
            LoadHistoricalSeries(got, c.folder, c.kind, 2, gotRecords, view);
            expectSameGraphs(want, got);
        }
        // The loaded marks must agree as well, because they decide what a later load reads.
        for (size_t i = 0; i < gotRecords.size(); ++i)
            EXPECT_EQ(gotRecords[i].loaded, wantRecords[i].loaded);
        // Runs, not lines: a handful of calls for thousands of points.
        EXPECT_LT(got.pointCalls, 20);
        EXPECT_GT(want.pointCalls, 1000);
        EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(QLatin1Char('|')).toStdString();
    }
}

TEST(HistoricalLoader, AxisRangesFollowTheData)
{
    ScriptedHost host;
    const QString folder = testenv::freshDir(QStringLiteral("axes"));
    writeText(folder + QStringLiteral("/03152024 S.csv"),
              "03/15/24 10:00:00,100.5,1\r\n03/15/24 10:01:00,,2\r\n03/15/24 10:02:00,199.25,3\r\n");
    writeText(folder + QStringLiteral("/03152024 Q1.csv"),
              "03/16/24 00:00:00,-3.5,\r\n03/16/24 00:05:00,250.5,\r\n03/16/24 00:06:00,10,\r\n");
    // Both lines have a stamp but no value, which makes a file that can be read and yet gives no
    // point.
    writeText(folder + QStringLiteral("/03152024 Q2.csv"), "03/16/24 00:00:00,,\r\n03/16/24 00:05:00,,\r\n");
    RecordingGraph g;
    std::vector<PlottedSeries> records;
    int added = 0;
    RecordingView view;
    SynchroniseSeries(g, selectionOf({0}), records, PaletteRule::ByCode, added);
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view);
    // Total Flow from field 1 of S, the empty field adding no point.
    ASSERT_EQ(g.series[0].points.size(), 2u);
    // The second point comes from the third line: the line with the empty flow between them is
    // passed over, not plotted as 0.
    EXPECT_EQ(g.series[0].points[1].second, 199.25);
    EXPECT_EQ(g.axes[1].min, 0);    // the initial 0 .. 10 takes part
    // 199.25 is rounded up to the next whole number.
    EXPECT_EQ(g.axes[1].max, 200);
    EXPECT_EQ(g.axes[0].min, OleDateOfTimeStamp(QStringLiteral("03/15/24 10:00:00")));
    EXPECT_EQ(g.axes[0].max, OleDateOfTimeStamp(QStringLiteral("03/15/24 10:02:00")));

    // A second series widens the axis; the time axis takes the last one read.
    SynchroniseSeries(g, selectionOf({0, 1}), records, PaletteRule::ByCode, added);
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view);
    // Rounded outwards on both sides: -3.5 goes down to -4 and 250.5 up to 251. The first series,
    // between 100.5 and 199.25, lies within that.
    EXPECT_EQ(g.axes[1].min, -4);
    EXPECT_EQ(g.axes[1].max, 251);
    EXPECT_EQ(g.axes[0].min, OleDateOfTimeStamp(QStringLiteral("03/16/24 00:00:00")));
    EXPECT_EQ(g.axes[0].max, OleDateOfTimeStamp(QStringLiteral("03/16/24 00:06:00")));

    // An empty column: read, nothing plotted, no axis moved.
    SynchroniseSeries(g, selectionOf({0, 1, 2}), records, PaletteRule::ByCode, added);
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view);
    // An empty column still counts as loaded; otherwise each later load would read its file again
    // for nothing.
    EXPECT_TRUE(records[2].loaded);
    EXPECT_TRUE(g.series[2].points.empty());
    EXPECT_EQ(g.axes[1].max, 251);
    EXPECT_EQ(g.axes[0].min, OleDateOfTimeStamp(QStringLiteral("03/16/24 00:00:00")));
    // One pair for each of the three loads, however many files a load opens.
    EXPECT_EQ(view.events, (QStringList{"busy", "done", "busy", "done", "busy", "done"}));
    EXPECT_TRUE(host.messages().isEmpty());
}

// A cancel between files: the file read stays loaded, the one not begun
// stays not loaded and is read by the next load, no error box.
TEST(HistoricalLoader, ACancelLeavesTheFilesNotBegunToTheNextLoad)
{
    ScriptedHost host;
    const QString folder = testenv::freshDir(QStringLiteral("cancel"));
    writeText(folder + QStringLiteral("/03152024 S.csv"), "03/15/24 10:00:00,100.5,1\r\n03/15/24 10:02:00,199.25,3\r\n");
    writeText(folder + QStringLiteral("/03152024 Q1.csv"), "03/16/24 00:00:00,-3.5,\r\n03/16/24 00:05:00,250.5,\r\n");
    RecordingGraph g;
    std::vector<PlottedSeries> records;
    int added = 0;
    RecordingView view;
    SynchroniseSeries(g, selectionOf({0, 1}), records, PaletteRule::ByCode, added);
    // The cancel takes effect at the first step, once S has been read and before Q1 is begun.
    host.cancelAtStep(1);
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view);
    EXPECT_TRUE(host.cancelPressed());
    EXPECT_TRUE(records[0].loaded);
    EXPECT_EQ(g.series[0].points.size(), 2u);
    EXPECT_FALSE(records[1].loaded);
    EXPECT_TRUE(g.series[1].points.empty());
    EXPECT_TRUE(host.messages().isEmpty());
    // The user is told once that the work was cancelled, and not through the box used for files
    // that fail.
    EXPECT_EQ(host.cancelledReports(), QStringList{"Cancelled."});
    // The busy state must end after a cancel too, or the window would stay as it is during
    // reading.
    EXPECT_EQ(view.events, (QStringList{"busy", "done"}));

    // The same records go in again without being reset; the loaded marks alone tell the loader
    // that just Q1 is left to read.
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view);
    EXPECT_TRUE(records[1].loaded);
    EXPECT_EQ(g.series[1].points.size(), 2u);
    EXPECT_EQ(g.series[0].points.size(), 2u) << "the file read before is not read again";
}

TEST(HistoricalLoader, FilesThatAreMissingOrCannotBeOpened)
{
    ScriptedHost host;
    const QString folder = testenv::freshDir(QStringLiteral("broken"));
    writeText(folder + QStringLiteral("/03152024 S.csv"), "03/15/24 10:00:00,1,1\r\n");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/03152024 V.csv")));
    // A device that never ends is not read at all.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/03152024 Q1.csv")));
    RecordingGraph g;
    std::vector<PlottedSeries> records;
    int added = 0;
    RecordingView view;
    // Flow-2 has no file at all, the velocity file and Flow-1's cannot be opened.
    SynchroniseSeries(g, selectionOf({0, 1, 2, 24, 25}), records, PaletteRule::ByCode, added);
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view);
    // Two messages for four series without data: one for Flow-1's file and one for the velocity
    // file, which codes 24 and 25 share. Flow-2 has no file and gives no message.
    EXPECT_EQ(host.messages(), QStringList(2, QStringLiteral("Unable to open File")));  // once a file
    EXPECT_TRUE(records[0].loaded);
    EXPECT_FALSE(records[1].loaded);
    EXPECT_FALSE(records[2].loaded);
    EXPECT_FALSE(records[3].loaded);
    EXPECT_FALSE(records[4].loaded);
    // The selection refuses Flow-1 beforehand as well, so the loader's message is a second guard
    // for a series chosen all the same.
    EXPECT_FALSE(QualifyDataSet(folder, DataSetKind::Csv).allows(1));
    EXPECT_EQ(view.events, (QStringList{"busy", "done"}));

    // A binary data set needs the 2930 family.
    const QString bin = binaryFixture();
    host.clear();
    RecordingGraph b;
    std::vector<PlottedSeries> binRecords;
    // The count from above can be used again, since with ByCode the colour does not depend on it.
    SynchroniseSeries(b, selectionOf({0}), binRecords, PaletteRule::ByCode, added);
    // The log itself is sound; it is the 1, where the other loads pass 2, that has it turned down,
    // with the same message as for a file that cannot be opened.
    LoadHistoricalSeries(b, bin, DataSetKind::Binary, 1, binRecords, view);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Unable to open File")});
    EXPECT_FALSE(binRecords[0].loaded);
}

TEST(HistoricalLoader, ASpanKeepsOnlyItsLines)
{
    ScriptedHost host;
    const QString folder = csvFixture();
    RecordingGraph g;
    std::vector<PlottedSeries> records;
    int added = 0;
    RecordingView view;
    HistoricalSpan span;
    // An hour in the middle of data that begin at 23:50 the evening before, with about 53 lines at
    // 67 seconds each. There are lines on both sides that have to be kept out.
    span.from = OleDateOfTimeStamp(QStringLiteral("03/16/24 06:00:00"));
    span.to = OleDateOfTimeStamp(QStringLiteral("03/16/24 07:00:00"));
    SynchroniseSeries(g, selectionOf({0}), records, PaletteRule::ByCode, added);
    LoadHistoricalSeries(g, folder, DataSetKind::Csv, 2, records, view, span);
    // Without a point the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(g.series[0].points.empty());
    for (const auto& p : g.series[0].points) {
        // Both ends belong to the span: a line stamped exactly 06:00:00 or 07:00:00 may stay.
        EXPECT_GE(p.first, span.from);
        EXPECT_LE(p.first, span.to);
    }
    // The time axis must follow the lines that were kept and not the whole file.
    EXPECT_GE(g.axes[0].min, span.from);
    EXPECT_LE(g.axes[0].max, span.to);
}
