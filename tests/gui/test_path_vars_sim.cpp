// The path variables monitor against pelion-sim over loopback TCP: real
// polls shown and logged, pause and a section switch without a new poll,
// and the automatic pause once the meter stops answering.
#include "test_path_vars_fixture.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "widgets/display_grid.h"
#include "live/path_vars_window.h"
#include "meter/c2930p.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace {

using live::StepScript;
using Form = CPathVarsForm;

// Runs the real monitor window and meter classes against a simulator process, with a scripted host
// standing in for the operator's dialogs and messages. A test connects, builds the window and
// queues steps before entering exec(), because the steps run from the event loop inside it.
// Progress is read from outside the window: line counts of the log files tell when polls were
// logged, and the host's status texts count the requests. The helpers then compare the grid with
// the values the meter object holds.
struct MonitorOnSim : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    QString start = testenv::freshDir(QStringLiteral("start"));
    SimProcess sim;

    void SetUp() override
    {
        setStartFolder(start);
        QDir().mkpath(start + QStringLiteral("/Data"));
    }
    // Reports failure by its return value, so callers wrap it in ASSERT_TRUE; an ASSERT in here
    // would need a void function. The simulator must be listening and its address queued before
    // Connect() asks the host for a connection.
    bool connect(CMeter& meter, const QString& model)
    {
        if (!sim.startTcp(model)) {
            ADD_FAILURE() << sim.error().toStdString();
            return false;
        }
        host.queueConnection(sim.tcpChoice());
        const bool ok = meter.Connect() && meter.IsConnected();
        // Cleared only on success: later checks compare the whole message list, while a failed
        // connect leaves its messages for the caller's assertion text.
        if (ok)
            host.clear();   // the connection's own confirmation
        return ok;
    }
    int requests() const { return int(host.statusTexts().count(QStringLiteral("Requesting Data..."))); }
    // Counts newline characters, so an unfinished last line is not counted. A file that cannot be
    // opened gives -1, which keeps a ">= 1" wait false until the log exists.
    static int lines(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
    }
    // The cells of every shown path agree with the meter's values.
    static void expectShown(CPathVars& w, CMeter& meter, int s)
    {
        int shown = 0;
        for (int p = 0; p < LiveData::kPaths; ++p) {
            if (!meter.IsPathShown(s, p) || meter.IsPathOutOfWater(s, p))
                continue;
            ++shown;
            // Path indexes start at 0 but their grid columns at 1. Travel times are scaled by 1e6
            // below: 0.000123 is expected as "123.0".
            EXPECT_EQ(w.grid()->CellText(Form::RowVelocity, p + 1),
                      QString::asprintf("%.3f", double(meter.GetPathVelocity(s, p))));
            EXPECT_EQ(w.grid()->CellText(Form::RowTravelFwd, p + 1),
                      QString::asprintf("%.1f", double(meter.GetForwardTravel(s, p)) * 1e6));
        }
        // Without this, a section whose paths were all skipped would pass with nothing compared.
        EXPECT_GT(shown, 0) << "section " << s + 1 << " shows no path";
        EXPECT_EQ(w.fieldText(Form::Flow), QString::asprintf("%.3f", double(meter.GetSectionFlow(s))));
    }
};

TEST_F(MonitorOnSim, PollsShowsLogsPausesAndStopsWhenTheMeterGoes)
{
    C3640 meter(&center);
    ASSERT_TRUE(connect(meter, QStringLiteral("3640"))) << host.messages().join(QLatin1Char('|')).toStdString();
    CPathVars w(meter, QStringLiteral("plant"), true, nullptr);
    ASSERT_TRUE(w.liveLog().isOn());
    const QString base = w.liveLog().folder() + QLatin1Char('/') + w.liveLog().prefix();
    int requestsAtPause = 0;
    const QString failure = QStringLiteral("Communication with the flowmeter has failed\n"
                                           "Data Acquisition is being paused automatically\n"
                                           "Please take this time to check connections");
    StepScript script(60000);
    // exec() would otherwise keep the test waiting after the deadline, since no later step would
    // close the window.
    script.onTimeout([&] { w.requestClose(); });
    script
        .when([&] { return lines(base + QStringLiteral(" S.csv")) >= 2; },
              [&] { gui::child<QPushButton>(&w, "pauseButton")->click(); })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  // The loop has ended by now, so no poll can change the meter's values between
                  // reading them and reading the grid.
                  expectShown(w, meter, 0);
                  EXPECT_GE(lines(base + QStringLiteral(" Q1.csv")), 2);
                  EXPECT_GE(lines(base + QStringLiteral(" V.csv")), 2);
                  EXPECT_GE(lines(base + QStringLiteral(" E.csv")), 2);
                  EXPECT_EQ(w.statusLineText(), QStringLiteral(" Data is being logged to folder: Data-1"));
                  requestsAtPause = requests();
                  gui::child<QRadioButton>(&w, "section2")->click();
                  EXPECT_EQ(requests(), requestsAtPause);
                  // expectShown fails when no path is shown, so section 2 is compared only if it
                  // has paths enabled.
                  if (meter.GetPathEnable(1) != 0)
                      expectShown(w, meter, 1);
                  gui::child<QRadioButton>(&w, "section1")->click();
                  // The meter goes away; polling resumes and fails.
                  sim.stop();
                  // The second click on the same button resumes polling. The simulator is stopped
                  // first so that the resumed polls find no meter.
                  gui::child<QPushButton>(&w, "pauseButton")->click();
              })
        .when([&] { return w.paused() && !w.loopRunning(); },
              [&] {
                  EXPECT_EQ(host.messages(), QStringList{failure});
                  // Ten further requests go out before the automatic pause: 7 at the pause would
                  // give 17 here. The section clicks add none.
                  EXPECT_EQ(requests(), requestsAtPause + 10);
                  // What stays on screen is marked as old, not passed off as current.
                  EXPECT_TRUE(w.valuesStale());
                  EXPECT_TRUE(w.grid()->Dimmed());
                  // Only the fixed start and end are checked, as the time between them varies per
                  // run.
                  EXPECT_TRUE(w.staleText().startsWith(QStringLiteral("No data since ")) &&
                              w.staleText().endsWith(QStringLiteral(": the last poll failed")))
                      << w.staleText().toStdString();
                  w.requestClose();
              });
    w.exec();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
}

TEST_F(MonitorOnSim, A2930PlusShowsItsFifthSectionAndLogsItsStatusWords)
{
    C2930P meter(&center);
    ASSERT_TRUE(connect(meter, QStringLiteral("2930+"))) << host.messages().join(QLatin1Char('|')).toStdString();
    CPathVars w(meter, QStringLiteral("plant"), true, nullptr);
    w.show();
    const QString base = w.liveLog().folder() + QLatin1Char('/') + w.liveLog().prefix();
    StepScript script(60000);
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return lines(base + QStringLiteral(" S.csv")) >= 1; },
                [&] {
                    EXPECT_FALSE(gui::child<QRadioButton>(&w, "section5")->isHidden());
                    // Closes while polling has not been paused, unlike the test above.
                    w.requestClose();
                });
    w.exec();
    EXPECT_TRUE(script.done());
    // The window object outlives exec(), so its last shown values can still be compared.
    expectShown(w, meter, 0);
    for (const char* name : {" ES.csv", " EP.csv", " EL.csv"})
        EXPECT_GE(lines(base + QString::fromLatin1(name)), 1) << name;
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(QLatin1Char('|')).toStdString();
}

} // namespace
