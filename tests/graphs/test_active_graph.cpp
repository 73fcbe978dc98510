// "Data Graph" offscreen with meters whose polls answer at once, on virtual
// time: the first selection, pausing and resuming, series coming and going
// while paused, the pace of the 2930 families, a missing connection and the
// 4000-point cap of a long run.
#include "graph_test_support.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "base/file_utils.h"
#include "base/inistore.h"
#include "graphs/active_graph_window.h"
#include "graphs/graph_data_select_dialog.h"
#include "graphs/live_graph.h"
#include "gui/gui_helpers.h"
#include "gui/test_path_vars_fixture.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "platform/tick_clock.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using graphtest::nothing;
using graphtest::select;
using live::ScriptedMeter;
using live::StepScript;
using live::TickedMeter;

// The host and the comm center are members, so they exist before the meters and windows a test
// creates and outlive them.
struct ActiveGraph : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    QString start = testenv::freshDir(QStringLiteral("start"));

    void SetUp() override
    {
        setStartFolder(start);
        // With the folder already there, a test can check that no Data-1 appeared inside it.
        QDir().mkpath(start + QStringLiteral("/Data"));
    }
    static QPushButton* button(QWidget* w, const char* name) { return gui::child<QPushButton>(w, name); }
};

TEST_F(ActiveGraph, CancelInTheFirstSelectionClosesWithoutPolling)
{
    ScriptedMeter meter(&center);
    CActiveGraph w(meter, QStringLiteral("plant"), false, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Data Graph"));
    EXPECT_EQ(w.statusLineText(), QStringLiteral("Data is not being logged"));
    // Before anything is selected "Pause" only says so.
    w.togglePause();
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Select data to view first")});
    EXPECT_FALSE(w.paused());
    gui::ModalScript script;
    // The graph window is a modal dialog itself and uses up the first step; the second goes to the
    // selection that opens over it.
    script.then(nothing);
    script.then([](QDialog* d) {
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->windowTitle() == QStringLiteral("Real Time Data Selection"); }));
        gui::child<QPushButton>(d, "cancelButton")->click();
    });
    // exec() returns Accepted after a cancel too, so the poll count and the empty records are what
    // show that nothing was started.
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_EQ(meter.polls, 0);
    EXPECT_TRUE(w.records().empty());
}

TEST_F(ActiveGraph, WithoutAConnectionTheQuestionAndTheSelectionComeFirst)
{
    ScriptedMeter meter(&center);
    meter.connected = false;
    // Set before run(), which asks its question about logging before it returns.
    host.answerNo();
    gui::ModalScript script;
    script.then(nothing);
    script.then(select({0}));
    CActiveGraph::run(&meter, QStringLiteral("plant"), nullptr);
    EXPECT_EQ(host.questions(), QStringList{QStringLiteral("Do You want to log data to the PC?")});
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A Flowmeter connection must be made first")});
    EXPECT_EQ(meter.polls, 0);
    EXPECT_FALSE(QDir(start + QStringLiteral("/Data/Data-1")).exists());

    // Drops the first run's messages, so that the next comparison sees the second run alone.
    host.clear();
    // A null meter is a permitted argument and ends in a single message.
    CActiveGraph::run(nullptr, QStringLiteral("plant"), nullptr);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A flowmeter type must be chosen first")});
}

TEST_F(ActiveGraph, PauseResumeAndSeriesChangedWhilePaused)
{
    ScriptedMeter meter(&center);
    CActiveGraph w(meter, QStringLiteral("plant"), false, nullptr);
    gui::ModalScript dialogs;
    dialogs.then(nothing);
    // select() takes codes from kGraphVariables up for the right page, hence 74 + 1 for variable 1
    // there. The four series get positions 0 to 3.
    dialogs.then(select({0, 2, 6, 74 + 1}));  // Total Flow, Flow-2, Temperature-1 left; Flow-1 right
    dialogs.then(nothing);                     // the window again
    // The first of the left series goes; the others keep their places' values.
    dialogs.then([](QDialog* d) {
        auto* s = qobject_cast<CGraphDataSelect*>(d);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->box(0)->isChecked());  // the stored selection is shown
        s->box(0)->setChecked(false);
        gui::child<QPushButton>(d, "okButton")->click();
    });
    dialogs.then(nothing);
    StepScript script(30000);
    // On a timeout the window is closed, so exec() returns and script.done() reports the failure
    // instead of the test hanging.
    script.onTimeout([&] { w.requestClose(); });
    // Filled once polling has stopped; the last step measures three further polls from it.
    int pollsAtPause = 0;
    script.when([&] { return meter.polls >= 3; },
                [&] {
                    EXPECT_FALSE(button(&w, "printButton")->isEnabled());
                    EXPECT_EQ(button(&w, "pauseButton")->text(), QStringLiteral("Pause"));
                    // The click and the checks are separate steps: counts are compared only after
                    // running() has turned false, so a poll still under way cannot shift them.
                    button(&w, "pauseButton")->click();
                })
        .when([&] { return !w.running(); },
              [&] {
                  pollsAtPause = meter.polls;
                  EXPECT_EQ(button(&w, "pauseButton")->text(), QStringLiteral("Resume"));
                  for (const char* name : {"printButton", "saveButton", "dataSeriesButton"})
                      EXPECT_TRUE(button(&w, name)->isEnabled()) << name;
                  CDgraph_ctrl& g = w.graph();
                  EXPECT_EQ(g.GetGraphTitle(), QStringLiteral("Real Time Graph"));
                  EXPECT_EQ(g.GetAxisType(0), 3);
                  EXPECT_EQ(g.GetAxisLabel(1), QStringLiteral("Axis Label"));
                  EXPECT_EQ(g.GetAxisLabel(3), QStringLiteral("Axis Label"));
                  // One poll adds one point to a series, so the first and the last series both
                  // hold as many points as there were polls.
                  EXPECT_EQ(g.PointCount(0), pollsAtPause);
                  EXPECT_EQ(g.PointCount(3), pollsAtPause);
                  EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("plant ")));
                  // The click returns only after the selection dialog has closed, so the lines
                  // below already see the changed records.
                  button(&w, "dataSeriesButton")->click();
                  ASSERT_EQ(w.records().size(), 3u);
                  EXPECT_EQ(w.records()[0].code, 2);
                  // With code 0 gone, code 2 moves from position 1 to position 0.
                  EXPECT_EQ(w.records()[0].position, 0);
                  EXPECT_EQ(meter.polls, pollsAtPause);  // no poll while paused
                  button(&w, "pauseButton")->click();
              })
        .when([&] { return meter.polls >= pollsAtPause + 3; }, [&] { w.requestClose(); });
    w.exec();
    EXPECT_TRUE(script.done());
    // The remainder strips the axis side from a code, so a right-hand series is compared with the
    // same meter variable as a left-hand one.
    for (const PlottedSeries& r : w.records())
        EXPECT_EQ(r.value, double(LiveGraphValue(meter, r.code % kGraphVariables))) << r.code;
    // Position 0 now belongs to Flow-2. Its count matches all polls, including those before the
    // pause, so its earlier points survived the change.
    EXPECT_EQ(w.graph().PointCount(0), meter.polls);  // Flow-2 kept its series
    // Four from the first selection; taking one away must not add the others anew.
    EXPECT_EQ(w.seriesAdded(), 4);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
}

TEST_F(ActiveGraph, TheTwoThousandNineHundredThirtyFamiliesRestASecond)
{
    ManualTickSource clock;
    setTickSource(&clock);
    // A generic lambda, because the two meters are different types. It runs one window to its end
    // and returns the times between polls.
    const auto gaps = [&](auto& meter) {
        CActiveGraph w(meter, QStringLiteral("plant"), false, nullptr);
        gui::ModalScript dialogs;
        bool backAtWindow = false;
        dialogs.then(nothing);
        dialogs.then(select({0}));
        // The window on top again; on virtual time the polls may run ahead
        // of the script's timer, so it closes only once this step was seen.
        dialogs.then([&](QDialog*) { backAtWindow = true; });
        meter.onPoll = [&] {
            // Four polls are needed for the three gaps asserted below.
            if (meter.ticks.size() >= 4 && backAtWindow)
                w.requestClose();
        };
        StepScript script;
        script.onTimeout([&] { w.requestClose(); });
        w.exec();
        return meter.gaps();
    };
    TickedMeter<C2930MB> plain(&center);
    TickedMeter<C2930P> plus(&center);
    const auto plainGaps = gaps(plain);
    const auto plusGaps = gaps(plus);
    // The tick source is global and `clock` is local, so it is taken out again before the test
    // ends.
    setTickSource(nullptr);
    ASSERT_GE(plainGaps.size(), 3u);
    ASSERT_GE(plusGaps.size(), 3u);
    // The rest is a lower bound, as a poll may add time of its own.
    for (int64_t g : plainGaps)
        EXPECT_GE(g, int64_t(LiveLoopRules::kGraphRest2930Ms));
    for (int64_t g : plusGaps)
        EXPECT_GE(g, int64_t(LiveLoopRules::kGraphRest2930Ms));
}

TEST_F(ActiveGraph, ALongRunKeepsFourThousandPoints)
{
    ManualTickSource clock;
    setTickSource(&clock);
    ScriptedMeter meter(&center);
    meter.pollMs = 1;
    CActiveGraph w(meter, QStringLiteral("plant"), false, nullptr);
    gui::ModalScript dialogs;
    dialogs.then(nothing);
    dialogs.then(select({24}));
    dialogs.then(nothing);
    // The close is requested from inside poll 4100, and the exact count checked below shows that
    // no further poll follows it.
    meter.duringPoll = [&] {
        if (meter.polls == 4100)
            w.requestClose();
    };
    StepScript script(60000);
    script.onTimeout([&] { w.requestClose(); });
    w.exec();
    // Later tests must not be left with a pointer to this local clock.
    setTickSource(nullptr);
    EXPECT_EQ(meter.polls, 4100);
    // 4100 polls go 100 past the cap, so the count shows points being dropped and not merely a run
    // that ended at the limit.
    EXPECT_EQ(w.graph().PointCount(0), 4000);
}

}  // namespace
