// Live values never pass for current once polls fail: the monitor greys its
// grid and section fields and says since when no data arrived, and shows
// them as current again after the next good poll.
#include "test_path_vars_fixture.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/time_stamp.h"
#include "live/path_vars_window.h"
#include "widgets/display_grid.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {

using live::ScriptedMeter;
using live::StepScript;

const QDateTime kBase(QDate(2027, 1, 4), QTime(19, 40, 0));

struct StaleMonitor : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    ScriptedMeter meter{&center};
    QString start = testenv::freshDir(QStringLiteral("start"));
    QDateTime now = kBase;

    void SetUp() override
    {
        setStartFolder(start);
        QDir().mkpath(start + QStringLiteral("/Data"));
        setLocalNowSource([this] { return now; });
        // Poll n ends at base + n seconds.
        meter.duringPoll = [this] {
            now = kBase.addSecs(meter.polls);
            if (onPoll)
                onPoll();
        };
    }
    void TearDown() override { setLocalNowSource({}); }

    struct Look {
        bool stale;
        bool gridDimmed;
        bool valueGrey;
        bool headingGrey;
        bool levelHeadingGrey;
        bool fieldsEnabled;
        QString text;
        QString velocity1;
    };
    static Look look(CPathVars& w)
    {
        CDisplayGrid& g = *w.grid();
        const QColor grey = CDisplayGrid::DimmedTextColor();
        auto* flow = w.findChild<QLabel*>(QStringLiteral("flowValue"));
        return {w.valuesStale(), g.Dimmed(), g.PaintedTextColor(CPathVarsForm::RowVelocity, 1) == grey,
                g.PaintedTextColor(CPathVarsForm::RowVelocity, 0) == grey,
                g.PaintedTextColor(CPathVarsForm::RowLevelHeading, 1) == grey, flow && flow->isEnabled(),
                w.staleText(), g.CellText(CPathVarsForm::RowVelocity, 1)};
    }

    std::function<void()> onPoll;
};

} // namespace

TEST_F(StaleMonitor, AFailedPollGreysTheValuesUntilTheNextGoodOne)
{
    meter.results = {true, true, false, false, true};
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    std::vector<Look> seen;   // as each poll starts: what the previous one left
    onPoll = [&] { seen.push_back(look(w)); };
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 6; }, [&] { w.requestClose(); });
    w.exec();
    ASSERT_TRUE(script.done());
    ASSERT_GE(seen.size(), 6u);

    // Before any failure: current.
    EXPECT_FALSE(seen[2].stale);
    EXPECT_FALSE(seen[2].gridDimmed);
    EXPECT_FALSE(seen[2].valueGrey);
    EXPECT_TRUE(seen[2].fieldsEnabled);
    EXPECT_EQ(seen[2].text, QString());
    EXPECT_EQ(seen[2].velocity1, QStringLiteral("1.250"));

    // After the first failure: the last values stay, greyed, with the time of the last data (poll 2).
    const QString since = QStringLiteral("No data since 01/04/27 19:40:02: the last poll failed");
    for (int i : {3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].stale);
        EXPECT_TRUE(seen[i].gridDimmed);
        EXPECT_TRUE(seen[i].valueGrey);
        EXPECT_FALSE(seen[i].headingGrey) << "the labels stay as they are";
        EXPECT_FALSE(seen[i].levelHeadingGrey) << "also the level labels among the values";
        EXPECT_FALSE(seen[i].fieldsEnabled);
        EXPECT_EQ(seen[i].text, since) << "a second failure does not move the time";
        EXPECT_EQ(seen[i].velocity1, QStringLiteral("1.250"));
    }

    // A good poll again: current, and the words gone.
    EXPECT_FALSE(seen[5].stale);
    EXPECT_FALSE(seen[5].gridDimmed);
    EXPECT_FALSE(seen[5].valueGrey);
    EXPECT_TRUE(seen[5].fieldsEnabled);
    EXPECT_EQ(seen[5].text, QString());
}

TEST_F(StaleMonitor, WithoutAnyGoodPollTheTimeIsWhenTheFirstWasAsked)
{
    meter.results = {false, false, true};
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    std::vector<Look> seen;
    onPoll = [&] { seen.push_back(look(w)); };
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 4; }, [&] { w.requestClose(); });
    w.exec();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_FALSE(seen[0].stale) << "nothing failed yet";
    EXPECT_TRUE(seen[1].stale);
    EXPECT_EQ(seen[1].text, QStringLiteral("No data since 01/04/27 19:40:00: no poll has succeeded"));
    EXPECT_EQ(seen[2].text, seen[1].text);
    EXPECT_FALSE(seen[3].stale);
}
