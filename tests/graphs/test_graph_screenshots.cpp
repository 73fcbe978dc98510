// Screenshots of the data-set list, the historical review and the real-time
// graph as they
// open on the screen they are given (a 1024 x 700 screen, 200 % scale), taken
// from a real X server; the names end in PELION_SHOT_SUFFIX. Skipped in
// ordinary runs.
#include "graph_test_support.h"
#include "gui/screen_capture.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "graphs/active_graph_window.h"
#include "graphs/data_graph_window.h"
#include "gui/test_path_vars_fixture.h"
#include "link/comm_center.h"
#include "live/series_select_dialog.h"
#include "meter/c2930mb.h"

#include <cmath>

namespace {

// With PELION_SHOT_SUFFIX unset the suffix is empty, so "historical_review" becomes
// "historical_review.png"; a suffix of "_a" would give "historical_review_a.png".
QString shotName(const char* base)
{
    return QString::fromLatin1(base) + qEnvironmentVariable("PELION_SHOT_SUFFIX") + QStringLiteral(".png");
}

TEST(GraphScreenshots, DataSetListAndHistoricalReview)
{
    // The skip returns from the test at once, so it has to stand before the host, the meter and
    // the data files are set up.
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    CCommCenter center;
    C2930MB meter(&center);
    const QString start = testenv::freshDir(QStringLiteral("start"));
    setStartFolder(start);
    const QString folder = start + QStringLiteral("/Data/Data-1");
    QByteArray s, q;
    QDateTime t(QDate(2024, 3, 15), QTime(0, 0, 0));
    // One sample a minute for a whole day: 1440 steps of 60 s run from 00:00:00 to 23:59:00 on the
    // same date, matching the 03152024 in the file names.
    for (int i = 0; i < 1440; ++i, t = t.addSecs(60)) {
        const QByteArray stamp = t.toString(QStringLiteral("MM/dd/yy HH:mm:ss")).toLatin1();
        // The total swings between 100 and 200; a full wave takes about 565 samples, so the day
        // shows roughly two and a half.
        s += stamp + "," + QByteArray::number(150 + 50 * std::sin(i / 90.0), 'f', 6) + ",1\r\n";
        // This flow climbs in a straight line from -20 to 123.9 and crosses zero at sample 200,
        // which is 03:20, so the data holds both signs.
        q += stamp + "," + QByteArray::number(-20 + i / 10.0, 'f', 6) + ",2.5\r\n";
    }
    graphtest::writeText(folder + QStringLiteral("/03152024 S.csv"), s);
    graphtest::writeText(folder + QStringLiteral("/03152024 Q1.csv"), q);
    // The opener is set on the class, not on one list, so it outlives this dialog; the last line
    // of the test clears it again.
    CSeriesSelect::setGraphOpener([](CMeter& m, const QString& f, DataSetKind kind, const QString& entry,
                                     QWidget* parent) { return CDataGraph::run(&m, f, kind, entry, parent); });

    CSeriesSelect list(meter, CSeriesSelect::Graph, nullptr);
    list.fillList();
    gui::ModalScript script;
    script.then([&](QDialog* d) {
        shots::capture(d, shotName("historical_data_selection"));
        graphtest::later(gui::child<QPushButton>(&list, "plotButton"));
    });
    // The steps have to follow the order in which the dialogs appear. After the list comes one
    // that needs no input, then the variable choice, where code 0 is Total Flow, then the graph.
    script.then(graphtest::nothing);
    script.then(graphtest::select({0}));
    script.then([&](QDialog* d) {
        auto* w = qobject_cast<CDataGraph*>(d);
        ASSERT_NE(w, nullptr);
        // The wait keeps events running for up to 10 seconds until the window reports itself
        // initialised, so the picture isn't taken of a half-built graph.
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->initialised(); }, 10000));
        shots::capture(w, shotName("historical_review"));
        gui::child<QPushButton>(w, "closeButton")->click();
    });
    list.exec();
    CSeriesSelect::setGraphOpener({});
}

TEST(GraphScreenshots, RealTimeGraph)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    CCommCenter center;
    setStartFolder(testenv::freshDir(QStringLiteral("start")));
    live::ScriptedMeter meter(&center);
    CActiveGraph w(meter, QStringLiteral("plant"), false, nullptr);
    gui::ModalScript dialogs;
    dialogs.then(graphtest::nothing);
    // Codes from 74 up mean the right axis: 0 and 2 put Total Flow and Flow-2 on the left, 74 + 1
    // puts Flow-1 on the right.
    dialogs.then(graphtest::select({0, 2, 74 + 1}));
    dialogs.then(graphtest::nothing);
    live::StepScript script(30000);
    // If a step never comes due, this closes the window so that exec returns and the check of done
    // below is reached.
    script.onTimeout([&] { w.requestClose(); });
    // Twenty polls give the curves something to show. The capture waits until the window is no
    // longer running, so the picture is taken of a paused graph.
    script.when([&] { return meter.polls >= 20; }, [&] { w.togglePause(); })
        .when([&] { return !w.running(); },
              [&] {
                  shots::capture(&w, shotName("real_time_graph"));
                  w.requestClose();
              });
    w.exec();
    EXPECT_TRUE(script.done());
}

} // namespace
