// "Data Graph" against pelion-sim: a 2930 over loopback TCP (logged to a
// live data set, polled once a second) and a 3640 over a pseudo-terminal
// pair (polled as fast as it answers). The series get the palette's colours
// and a point per poll.
#include "graph_test_support.h"

#include "common/scripted_host.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "base/file_utils.h"
#include "e2e/test_3640_support.h"
#include "graphs/active_graph_window.h"
#include "graphs/graph_data_select_dialog.h"
#include "graphs/live_graph.h"
#include "datalog/time_stamp.h"
#include "datalog/data_set.h"
#include "gui/gui_helpers.h"
#include "gui/test_path_vars_fixture.h"
#include "meter/c2930mb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using graphtest::nothing;
using graphtest::select;
using live::StepScript;

// A file that cannot be opened gives an empty list, so a wait on its line count goes on until the
// log exists. Empty parts are skipped because the last line's own line break would otherwise count
// as one line more.
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The colour is packed with red in the lowest byte: 0x004F6F is taken apart into red 0x6F, green
// 0x4F and blue 0. A single pixel of exactly that colour is enough.
bool hasColour(const QImage& image, uint32_t colorRef)
{
    const QColor want(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == want)
                return true;
    return false;
}

TEST(ActiveGraphOnSim, A2930OverTcpIsGraphedAndLoggedOnceASecond)
{
    // The order of these locals matters: the meter is built on the communication centre, and
    // destruction runs backwards, so the meter goes before the simulator and the centre.
    ScriptedHost host;
    CCommCenter center;
    const QString start = testenv::freshDir(QStringLiteral("start"));
    setStartFolder(start);
    QDir().mkpath(start + QStringLiteral("/Data"));
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp(QStringLiteral("2930"))) << sim.error().toStdString();
    C2930MB meter(&center);
    host.queueConnection(sim.tcpChoice());
    ASSERT_TRUE(meter.Connect() && meter.IsConnected()) << host.messages().join(QLatin1Char('|')).toStdString();
    // What connecting reported is dropped here, so the status texts checked at the end come from
    // the graph window.
    host.clear();

    CActiveGraph w(meter, QStringLiteral("plant"), true, nullptr);
    gui::ModalScript dialogs;
    dialogs.then(nothing);
    // Codes from 74 on are the same variables on the right axis, so 74 + 1 is variable 1 drawn
    // there.
    dialogs.then(select({0, 74 + 1}));  // Total Flow left, Flow-1 right
    dialogs.then(nothing);
    const QString totals = start + QStringLiteral("/Data/Data-1/") + LiveDataSetPrefix(LocalNow().date()) + QStringLiteral(" S.csv");
    StepScript script(60000);
    // Without closing the window here exec() would not return and the test would hang. The texts
    // gathered so far go into the failure, since they tell how far the polling came.
    script.onTimeout([&] {
        ADD_FAILURE() << host.statusTexts().mid(0, 20).join(QLatin1Char('|')).toStdString() << " "
                      << host.messages().join(QLatin1Char('|')).toStdString() << " " << totals.toStdString();
        w.requestClose();
    });
    // Polling is stopped before anything is compared; while it runs, the file and the curves could
    // grow between two checks.
    script.when([&] { return linesOf(totals).size() >= 3; }, [&] { gui::child<QPushButton>(&w, "pauseButton")->click(); })
        .when([&] { return !w.running(); },
              [&] {
                  // Read again instead of reusing the count that ended the wait: another poll may
                  // have been logged before the pause took hold.
                  const QStringList lines = linesOf(totals);
                  // Each logged line must have its point in both series, so neither the log nor
                  // the graph may skip a poll.
                  EXPECT_EQ(w.graph().PointCount(0), lines.size());
                  EXPECT_EQ(w.graph().PointCount(1), lines.size());
                  EXPECT_EQ(w.statusLineText(), QStringLiteral("Data is being logged to folder:Data-1"));
                  // One poll a second at most: the logged stamps never repeat.
                  for (int i = 1; i < lines.size(); ++i)
                      EXPECT_LT(OleDateOfTimeStamp(lines[i - 1].section(QLatin1Char(','), 0, 0)),
                                OleDateOfTimeStamp(lines[i].section(QLatin1Char(','), 0, 0)));
                  const QImage picture = w.picture();
                  EXPECT_TRUE(hasColour(picture, 0x004F6F));  // Total Flow
                  EXPECT_TRUE(hasColour(picture, 0x0000FF));  // Flow-1
                  for (const char* name : {"printButton", "saveButton", "dataSeriesButton"})
                      EXPECT_TRUE(gui::child<QPushButton>(&w, name)->isEnabled()) << name;
                  w.requestClose();
              });
    w.exec();
    // A timeout closes the window too, so only this tells a finished script from one that was cut
    // off.
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Updating logged Data...")));
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Refreshing graph...")));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
    // V.csv must hold lines although no velocity was chosen: the log is not limited to the plotted
    // series.
    for (const char* file : {" Q1.csv", " V.csv", " ES.csv"})
        EXPECT_FALSE(linesOf(start + QStringLiteral("/Data/Data-1/") + LiveDataSetPrefix(LocalNow().date()) +
                             QLatin1String(file)).isEmpty())
            << file;
    meter.Disconnect();
}

TEST(ActiveGraphOnSim, A3640OverAPseudoTerminalPollsAsFastAsItAnswers)
{
    Meter3640Session s;
    ASSERT_TRUE(s.startSerial()) << s.error.toStdString();
    const QString start = testenv::freshDir(QStringLiteral("start"));
    setStartFolder(start);
    CActiveGraph w(*s.meter, QStringLiteral("plant"), false, nullptr);
    gui::ModalScript dialogs;
    dialogs.then(nothing);
    dialogs.then(select({24, 74 + 0}));  // Velocity-1 left, Total Flow right
    dialogs.then(nothing);
    StepScript script(60000);
    script.onTimeout([&] { w.requestClose(); });
    QElapsedTimer clock;
    qint64 elapsed = 0;
    // The graph is asked for its points only once it has been created and both series are in
    // place. Starting the clock at the first point keeps the time spent choosing the series out of
    // the measurement.
    script.when([&] { return w.graph().isCreated() && w.records().size() == 2 && w.graph().PointCount(0) == 1; },
                [&] { clock.start(); })
        .when([&] { return w.graph().PointCount(0) >= 4; },
              [&] {
                  elapsed = clock.elapsed();
                  gui::child<QPushButton>(&w, "pauseButton")->click();
              })
        .when([&] { return !w.running(); },
              [&] {
                  EXPECT_EQ(w.graph().PointCount(0), w.graph().PointCount(1));
                  // Code 24 is the velocity of path index 0. With polling stopped the meter still
                  // holds the values of the last poll, so the record must equal them exactly,
                  // widened from float to double.
                  EXPECT_EQ(w.records()[0].value, double(s.meter->GetPathVelocity(SectionOfPath(*s.meter, 0), 0)));
                  w.requestClose();
              });
    w.exec();
    EXPECT_TRUE(script.done());
    // No rest between polls: three polls within the three seconds a 2930 would rest after them.
    EXPECT_LT(elapsed, 3000);
    // If the script never got as far as the fourth point, elapsed is still 0 and passes the time
    // limit; this count and done() catch that case.
    EXPECT_GE(w.graph().PointCount(0), 4);
}

}  // namespace
