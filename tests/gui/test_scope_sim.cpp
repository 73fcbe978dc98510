// The processed signal viewer against pelion-sim --model 3640, over loopback
// TCP and over a pty pair, in real time: enter, sweep path 1 and then path 3
// continuously with "Pause", a poll lost during the sweeps, a restore that
// fails and a second that succeeds, and the meter received again agrees
// with the set it had before (comparison engine: no differences).
#include "test_path_vars_fixture.h"

#include "common/test_env.h"
#include "e2e/test_3640_support.h"
#include "live/scope_dialog.h"
#include "live/scope_test_support.h"
#include "live/scope_window.h"
#include "params/param_compare.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>

namespace {

using live::StepScript;

const QString kPollFailed =
    QStringLiteral("Communication Problems\n\nNot able to acquire current variable data\n\nCommunication Problems");

class ScopeOnSim : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        work = testenv::freshDir(QStringLiteral("start"));
        ASSERT_TRUE(saveBinary(scopetest::plantSet(), ModelCode::M3640, work + QStringLiteral("/plant.acd")));
        // The third live item's reply is lost (a sweep's poll); the first
        // restore's system group is lost on both tries.
        const QStringList options = {"--state", work + QStringLiteral("/plant.acd"), "-v", "--faults",
                                     "drop:9@3,drop:20@1,drop:20@2"};
        ASSERT_TRUE(GetParam() ? s.startTcp(options) : s.startSerial(options)) << s.error.toStdString();
    }
    int sent(int command) { return scopetest::countOf(scopetest::loggedRequests(s.sim.stderrText()), command); }

    Meter3640Session s;
    QString work;
};

TEST_P(ScopeOnSim, SweepTwoPathsPauseRestoreAndCompare)
{
    const QString temp = work + QStringLiteral("/TempScopePar.acd");
    CScopeDlg d(*s.meter, CScopeDlg::Mode::Live, nullptr, temp);
    d.show();
    int sweepsAtPause = 0;
    QStringList restoreMessages;
    StepScript script(150000);
    script.onTimeout([&] { d.done(0); });
    script
        .when([&] { return d.started(); },
              [&] {
                  ASSERT_TRUE(d.session().entered()) << s.ui.messages().join('|').toStdString();
                  EXPECT_EQ(sent(block::WriteSystem) + sent(block::WriteSections), 0) << "entering sends nothing";
                  d.singleSweep();
                  EXPECT_TRUE(d.session().hasTrace());
                  EXPECT_EQ(sent(block::WriteSections), 1);
                  d.findChild<QSpinBox*>(QStringLiteral("pathBox"))->setValue(3);
                  d.findChild<QPushButton*>(QStringLiteral("continuousButton"))->click();
              })
        .when([&] { return sent(block::Waveform) >= 4; },
              [&] { d.findChild<QPushButton*>(QStringLiteral("pauseButton"))->click(); })
        .when([&] { return !d.acquiring(); },
              [&] {
                  sweepsAtPause = sent(block::Waveform);
                  EXPECT_EQ(sent(block::WriteSections), 2) << "once per path change";
                  EXPECT_EQ(d.session().lastPath(), 3);
                  EXPECT_EQ(s.ui.messages(), QStringList{kPollFailed});
                  EXPECT_EQ(d.forwardPane()->pane().traceCount(), 1);
                  s.ui.clear();
                  d.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
                  restoreMessages = s.ui.messages();
                  EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("closeButton"))->isEnabled());
                  EXPECT_TRUE(QFileInfo::exists(temp));
                  d.findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
                  EXPECT_TRUE(d.session().restored()) << s.ui.messages().join('|').toStdString();
                  d.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
              });
    d.exec();
    EXPECT_TRUE(script.done());
    ASSERT_FALSE(restoreMessages.isEmpty());
    EXPECT_EQ(restoreMessages.last(), CScopeSession::restoreFailedText());
    EXPECT_EQ(sent(block::Waveform), sweepsAtPause);
    EXPECT_FALSE(QFileInfo::exists(temp));

    // Received again, the meter holds the plant's set.
    s.ui.clear();
    ASSERT_TRUE(s.meter->ReceiveAll()) << s.ui.messages().join('|').toStdString();
    s.meter->ResumeMeter();
    QStringList differences;
    for (const ParamDifference& diff : compareParameters(scopetest::plantSet(), s.meter->params()))
        differences << diff.leftLine() + QStringLiteral(" / ") + diff.right;
    EXPECT_EQ(differences, QStringList{});
    QString id;
    EXPECT_EQ(s.meter->GetFlowMeterIdText(id), QStringLiteral("PLANT-3"));
}

INSTANTIATE_TEST_SUITE_P(Links, ScopeOnSim, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Pty"; });

} // namespace
