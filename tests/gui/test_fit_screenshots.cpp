// Screenshots of the monitor and the record view as they open on the screen
// they are given, for docs/ (tools/screenshots.sh runs this on a 1024 x 700
// screen and at 200 % scale). The name ends in PELION_SHOT_SUFFIX.
// Skipped in ordinary runs.
#include "test_path_vars_fixture.h"
#include "screen_capture.h"

#include "base/file_utils.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "app/delta_dialog.h"
#include "app/model_selection_dialog.h"
#include "link/connect_dialog.h"
#include "live/path_vars_window.h"
#include "live/rec_view_window.h"
#include "meter/c3640.h"

#include <QLabel>

namespace {

using live::ScriptedMeter;
using live::StepScript;

// Captures the monitor, the record view and three small dialogs under names that carry a suffix
// from the environment, so that runs on different screens keep separate pictures. The two live
// windows run their own modal loops, so a step script waits for a state, takes the picture and
// closes the window from inside the loop. The small dialogs are merely shown and captured. Both
// tests skip unless screenshots are wanted.
QString shotName(const char* base)
{
    return QString::fromLatin1(base) + qEnvironmentVariable("PELION_SHOT_SUFFIX") + QStringLiteral(".png");
}

// The whole screen: how much of it the window takes is the point.
void captureScreen(QWidget* window, const QString& name)
{
    // A failed ASSERT leaves just this helper; the calling step goes on and still closes its
    // window, so the modal loop ends.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(400);
    const QString path = shots::dir() + QLatin1Char('/') + name;
    // The external import program grabs the root window, which is the full screen including
    // whatever surrounds the window.
    const ProgramRun import = runExecutable(QStringLiteral("import"),
                                            {QStringLiteral("-window"), QStringLiteral("root"), path}, {}, 20000);
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    EXPECT_FALSE(QImage(path).isNull());
}

TEST(FitScreenshots, MonitorAndRecordView)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    CCommCenter center;
    ScriptedMeter meter(&center);
    setStartFolder(testenv::freshDir(QStringLiteral("start")));
    {
        CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
        w.move(0, 0);
        StepScript script;
        // If a condition never comes true, closing the window here lets exec() return instead of
        // blocking the run.
        script.onTimeout([&] { w.requestClose(); });
        // The loop is paused after two polls, and the picture waits until it has really stopped,
        // so the values do not change during the capture.
        script.when([&] { return meter.polls >= 2; }, [&] { w.togglePause(); })
            .when([&] { return !w.loopRunning(); },
                  [&] {
                      captureScreen(&w, shotName("monitor"));
                      w.requestClose();
                  });
        w.exec();
        // Closing on timeout also ends exec(), so this tells a completed script from an abandoned
        // one.
        EXPECT_TRUE(script.done());
    }
    {
        const QString folder = testenv::freshDir(QStringLiteral("Data-1"));
        // Refilling the meter before each append gives the view five records, all under the same
        // date name.
        for (int n = 0; n < 5; ++n) {
            meter.fill();
            ASSERT_TRUE(meter.AppendLiveRecord(folder, QStringLiteral("03152024")));
        }
        C3640 reader(&center);
        CRecView view(reader, folder, DataSetKind::Csv, QStringLiteral("Data-1: 03/15/24 to 03/15/24"), nullptr);
        view.move(0, 0);
        StepScript script;
        script.onTimeout([&] { view.reject(); });
        // The label shows that the first record has been loaded; a capture before that would show
        // an unfilled view.
        script.when([&] { return gui::child<QLabel>(&view, "recordLabel")->text() == QStringLiteral("Record #1"); },
                    [&] {
                        captureScreen(&view, shotName("record_view"));
                        view.reject();
                    });
        view.exec();
        EXPECT_TRUE(script.done());
    }
}

// The small dialogs this suite's fixes touch: the model choice, the 3640's
// connection dialog and a comparison of two files.
TEST(FitScreenshots, SmallDialogs)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    const QString start = testenv::freshDir(QStringLiteral("start"));
    setStartFolder(start);
    {
        CModelSelection dialog;
        dialog.show();
        shots::capture(&dialog, shotName("model_selection"));
    }
    {
        ConnectionChoice given;
        given.modelCode = 1;
        CConnect dialog(given, start + QStringLiteral("/Pelion32.set"), nullptr);
        dialog.show();
        shots::capture(&dialog, shotName("connection_3640"));
    }
    {
        CCommCenter center;
        C3640 a(&center), b(&center);
        SectionParams sec{};
        // The current parameters are read first so that the set call changes just the edited
        // fields. The one struct serves both meters and is refilled from the other before it is
        // edited again.
        b.GetSectionParams(&sec, sizeof sec, 1, false);
        sec.PipeArea = 2.5f;
        sec.ManningSlope = 3.1e-6f;
        b.SetSectionParams(&sec, sizeof sec, 1, false);
        a.GetSectionParams(&sec, sizeof sec, 1, false);
        // The files therefore differ in area, 2.5 against the untouched value, and in slope,
        // 3.1e-6 against 3e-6, a pair that looks equal if too few digits are shown.
        sec.ManningSlope = 3e-6f;
        a.SetSectionParams(&sec, sizeof sec, 1, false);
        ASSERT_TRUE(a.WriteTextFile(start + QStringLiteral("/before.cfg")));
        // One side is saved as text and the other as binary, so the comparison has to read both
        // formats.
        ASSERT_TRUE(b.SaveBinary(start + QStringLiteral("/after.acd"), 0));
        CDelta delta(ModelCode::M3640, start, nullptr);
        // The queued names are handed out in order, so the text file is the first one the
        // comparison asks for.
        host.queueOpenFile(start + QStringLiteral("/before.cfg"));
        host.queueOpenFile(start + QStringLiteral("/after.acd"));
        ASSERT_TRUE(delta.runComparison());
        delta.show();
        shots::capture(&delta, shotName("compare_files"));
    }
}

} // namespace
