// "Data Graph" says so while its polls fail: since when no data arrived,
// and nothing once a poll succeeds again; no point is added meanwhile.
#include "graph_test_support.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/time_stamp.h"
#include "graphs/active_graph_window.h"
#include "gui/gui_helpers.h"
#include "gui/test_path_vars_fixture.h"

#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

namespace {
using graphtest::nothing;
using graphtest::select;
using live::ScriptedMeter;
using live::StepScript;
}

TEST(ActiveGraphStale, FailedPollsAreNamedWithTheTimeOfTheLastData)
{
    ScriptedHost host;
    CCommCenter center;
    const QString start = testenv::freshDir(QStringLiteral("start"));
    setStartFolder(start);
    QDir().mkpath(start + QStringLiteral("/Data"));
    const QDateTime base(QDate(2027, 1, 4), QTime(19, 40, 0));
    QDateTime now = base;
    setLocalNowSource([&] { return now; });

    ScriptedMeter meter(&center);
    // One result for each poll in turn: data, two failures, data again.
    meter.results = {true, false, false, true};
    CActiveGraph w(meter, QStringLiteral("plant"), false, nullptr);
    struct Seen {
        QString text;
        bool labelShown;
        int points;
    };
    std::vector<Seen> seen;
    // Runs inside a poll, after the poll has been counted, so the first one happens at 19:40:01.
    // The entry it stores shows the window as the poll before left it: seen[1] is the state after
    // poll 1, seen[4] the state after poll 4.
    meter.duringPoll = [&] {
        now = base.addSecs(meter.polls);
        auto* label = w.findChild<QLabel*>(QStringLiteral("staleLine"));
        seen.push_back({w.staleText(), label && !label->isHidden(), w.graph().PointCount(0)});
    };
    gui::ModalScript dialogs;
    dialogs.then(nothing);
    dialogs.then(select({0}));
    dialogs.then(nothing);   // the window again
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    // The fifth poll is needed because only its entry shows what the fourth one did to the window.
    script.when([&] { return meter.polls >= 5; }, [&] { w.requestClose(); });
    w.exec();
    // The source refers to a local variable, so it must be taken out before the test can return,
    // also through the ASSERTs below.
    setLocalNowSource({});
    ASSERT_TRUE(script.done());
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[1].text, QString());
    EXPECT_FALSE(seen[1].labelShown);
    // The time stays that of poll 1 through both failures, although the clock has moved on to
    // 19:40:02 and 19:40:03.
    for (int i : {2, 3}) {
        EXPECT_EQ(seen[i].text, QStringLiteral("No data since 01/04/27 19:40:01: the last poll failed")) << i;
        EXPECT_TRUE(seen[i].labelShown) << i;
        EXPECT_EQ(seen[i].points, 1) << "a failed poll adds no point";
    }
    // The good fourth poll takes the line away and adds the second point.
    EXPECT_EQ(seen[4].text, QString());
    EXPECT_FALSE(seen[4].labelShown);
    EXPECT_EQ(seen[4].points, 2);
}
