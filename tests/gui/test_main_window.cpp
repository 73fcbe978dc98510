// Start-up and close-down of the shell, the window's placement, its menus,
// status bar and background, and the command enabling without a link.
#include "shell_fixture.h"

#include "app/about_dialog.h"
#include "app/child_view_window.h"
#include "base/inistore.h"
#include "widgets/screen_fit.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The fallback -12345 is a value no test expects, so a key that was never written fails the
// comparison. A fallback of 0 would let a missing "maxxed" pass as "not maximised".
int frameKey(const Shell& s, const char* key)
{
    return GetInteger(QStringLiteral("Application\\Frame"), QString::fromLatin1(key), -12345, s.settings());
}
}

TEST(MainWindow, FirstStartInAnEmptyFolder)
{
    Shell s;
    EXPECT_TRUE(QFileInfo(s.start + QStringLiteral("/Data")).isDir());
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion Flowmeter Interface"));
    // The default placement, moved up only as far as this screen needs.
    const QRect room = s.frame->screen()->availableGeometry();
    EXPECT_EQ(s.frame->size(), QSize(640, 640));
    // The room needed is the window's size plus an allowance for the title bar and borders,
    // because pos() and size() together leave the frame out of the size.
    EXPECT_TRUE(room.contains(QRect(s.frame->pos(), s.frame->size() + kWindowFrameAllowance)));
    EXPECT_LE(s.frame->pos().x(), 320);
    EXPECT_LE(s.frame->pos().y(), 220);
    // The exact default position is required only where it fits. 320 + 640 = 960 across and 220 +
    // 640 = 860 down, plus the frame allowance, must lie within the available area; on a smaller
    // screen just the upper bounds above apply.
    if (room.contains(QRect(QPoint(320, 220), QSize(640, 640) + kWindowFrameAllowance))) {
        EXPECT_EQ(s.frame->pos(), QPoint(320, 220));
    }
    EXPECT_EQ(s.app->currentFile(), s.start + QStringLiteral("/Default.cfg"));
    EXPECT_EQ(s.app->meter(), nullptr);
    EXPECT_EQ(s.frame->statusBar()->currentMessage(), QStringLiteral("Ready."));
    for (const char* pane : {"indicatorCAP", "indicatorNUM", "indicatorSCRL"})
        EXPECT_NE(s.frame->findChild<QLabel*>(QString::fromLatin1(pane)), nullptr) << pane;
    // Menu 128: no DSP commands.
    EXPECT_EQ(s.frame->action(cmd::StopDsp), nullptr);
    EXPECT_EQ(s.frame->action(cmd::StartDsp), nullptr);
    EXPECT_EQ(s.frame->action(cmd::About)->text(), QStringLiteral("&About Pelion 32-Bit..."));
    EXPECT_FALSE(s.frame->view()->hasPicture());
    // Hovering over menu items (which carry no prompt) leaves the idle text.
    s.frame->statusBar()->showMessage(QStringLiteral("Receiving block 3"));
    // An empty tip is what Qt sends for an item without a prompt. The busy text is set first so
    // that the check can tell a return to the idle text from an event that did nothing.
    QStatusTipEvent tip{QString()};
    QApplication::sendEvent(s.frame.get(), &tip);
    EXPECT_EQ(s.frame->statusBar()->currentMessage(), QStringLiteral("Ready."));
    EXPECT_TRUE(s.close());
    // Read after close() because the path is checked as part of what the closed shell leaves in
    // its settings. The empty fallback cannot match, so a missing entry fails.
    EXPECT_EQ(GetString(QStringLiteral("Application\\LastCfg"), QStringLiteral("path"), QString(), s.settings()),
              s.start + QStringLiteral("/Default.cfg"));
}

TEST(MainWindow, StartUpNoticesADataFolderThatCannotBeMade)
{
    const QString start = testenv::freshDir(QStringLiteral("nodata"));
    // A plain file takes the name Data, so no directory of that name can be made. Closing it
    // leaves it on disk, which is what the constructor below has to run into.
    QFile blocker(start + QStringLiteral("/Data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CPelion32App app(start);
    EXPECT_FALSE(app.dataFolderReady());
    EXPECT_TRUE(CPelion32App(testenv::freshDir(QStringLiteral("data"))).dataFolderReady());
}

TEST(MainWindow, MenuVariantFollowsTheSetting)
{
    for (int flg : {0, 1, 2}) {
        const QString start = testenv::freshDir(QStringLiteral("menu"));
        // The setting goes into the start folder before the shell is built on that folder. The
        // value 2 is tried as well as 0 to show that the DSP commands belong to exactly 1 and not
        // to any non-zero value.
        SetInteger(QStringLiteral("Application\\Menu"), QStringLiteral("flg"), flg, start + QStringLiteral("/Pelion32.set"));
        Shell s(start);
        EXPECT_EQ(s.frame->action(cmd::StopDsp) != nullptr, flg == 1) << flg;
        EXPECT_EQ(s.frame->action(cmd::StartDsp) != nullptr, flg == 1) << flg;
        if (flg == 1) {
            EXPECT_EQ(s.frame->action(cmd::StartDsp)->text(), QStringLiteral("Start DSP"));
        }
    }
}

TEST(MainWindow, PlacementIsStoredAndRestored)
{
    // The blocks below share this one folder, so each shell starts from what the one before it
    // stored. The braces end each shell before the next begins.
    const QString start = testenv::freshDir(QStringLiteral("place"));
    {
        Shell s(start);
        s.frame->move(60, 50);     // inside the test screen with its frame
        s.frame->resize(700, 500);
        ASSERT_TRUE(s.close());
        EXPECT_EQ(frameKey(s, "left"), 60);
        EXPECT_EQ(frameKey(s, "top"), 50);
        // With the window at x = 60 and 700 wide, a true right edge would be 760; the stored value
        // is 700. Code that reads these keys must treat "right" and "bottom" as sizes, or the
        // window would change size with its position.
        EXPECT_EQ(frameKey(s, "right"), 700);   // the width
        EXPECT_EQ(frameKey(s, "bottom"), 500);  // the height
        EXPECT_EQ(frameKey(s, "maxxed"), 0);
    }
    {
        Shell s(start);
        EXPECT_EQ(s.frame->pos(), QPoint(60, 50));
        EXPECT_EQ(s.frame->size(), QSize(700, 500));
        // Closing maximised keeps the last normal placement.
        s.frame->showMaximized();
        ASSERT_TRUE(s.close());
        EXPECT_EQ(frameKey(s, "maxxed"), 1);
        EXPECT_EQ(frameKey(s, "left"), 60);
        EXPECT_EQ(frameKey(s, "right"), 700);
    }
    {
        // Stored on a screen that is no longer there: back on this one.
        SetInteger(QStringLiteral("Application\\Frame"), QStringLiteral("left"), 3000, start + QStringLiteral("/Pelion32.set"));
        // Left and top alone are overwritten. Width and height are still those of the first block,
        // so the size must come back as 700 by 500 while the position is corrected.
        SetInteger(QStringLiteral("Application\\Frame"), QStringLiteral("top"), 2000, start + QStringLiteral("/Pelion32.set"));
        Shell s(start);
        const QRect room = s.frame->screen()->availableGeometry();
        EXPECT_EQ(s.frame->size(), QSize(700, 500));
        EXPECT_TRUE(room.contains(QRect(s.frame->pos(), s.frame->size() + kWindowFrameAllowance)))
            << s.frame->pos().x() << "," << s.frame->pos().y();
    }
}

TEST(MainWindow, BackgroundPictureFromTheStartFolder)
{
    const QString start = testenv::freshDir(QStringLiteral("picture"));
    // One solid colour makes the check independent of how the picture is scaled or placed, as long
    // as it covers the middle of the view.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    ASSERT_TRUE(picture.save(start + QLatin1Char('/') + QString::fromUtf8(CChildView::kPictureName)));
    Shell s(start);
    ASSERT_TRUE(s.frame->view()->hasPicture());
    const QImage shot = s.frame->view()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(200, 10, 10));

    // A second shell in a folder without a picture shows the plain background, so the red above
    // must have come from the file.
    Shell plain;
    const QImage blue = plain.frame->view()->grab().toImage();
    EXPECT_EQ(blue.pixelColor(blue.width() / 2, blue.height() / 2), QColor(0, 0, 127));
}

TEST(MainWindow, EnablingWithoutAMeterAndForEachModelOffline)
{
    // Commands with a rule; every other command is always enabled.
    const std::vector<int> connectedOnly = {cmd::Disconnect, cmd::Receive, cmd::Transmit, cmd::PathVariables,
                                            cmd::GraphData, cmd::GetVersion, cmd::SetVolume, cmd::SetClock,
                                            cmd::ShowDifferences};
    // The flags are the expected enabled states for one model while no link exists. Model 0 stands
    // for no meter at all: the block below is skipped and the shell keeps its null meter.
    struct Row { int model; bool translate, datalog, scope, waveforms, review; };
    for (const Row& r : {Row{0, false, false, false, false, false}, Row{1, false, true, false, true, true},
                         Row{2, true, false, false, false, true}, Row{3, false, false, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "model " << r.model);
        Shell s;
        if (r.model) {
            s.willChooseModel(r.model);
            s.trigger(cmd::ChangeModel);
            ASSERT_NE(s.app->meter(), nullptr);
            EXPECT_EQ(s.app->meter()->modelCode(), r.model);
        }
        for (int id : connectedOnly)
            EXPECT_FALSE(s.enabled(id)) << id;
        EXPECT_TRUE(s.enabled(cmd::Connect));
        EXPECT_FALSE(s.enabled(cmd::FlowmeterReset));
        EXPECT_FALSE(s.enabled(cmd::BackgroundImage));
        EXPECT_EQ(s.enabled(cmd::TranslateLog), r.translate);
        EXPECT_EQ(s.enabled(cmd::DatalogSetup), r.datalog);
        EXPECT_EQ(s.enabled(cmd::RetrieveLog), r.datalog);
        EXPECT_EQ(s.enabled(cmd::ScopeMode), r.scope);
        EXPECT_EQ(s.enabled(cmd::DisplaySavedWaveforms), r.waveforms);
        // These three follow one flag: off without a meter, on for each of the three models.
        for (int id : {cmd::ReviewHistorical, cmd::DisplayRetrievedLog, cmd::Print})
            EXPECT_EQ(s.enabled(id), r.review) << id;
        for (int id : {cmd::Load, cmd::Save, cmd::SystemParams, cmd::ChangeModel, cmd::Exit, cmd::About,
                       cmd::HelpTopics, cmd::StatusBar})
            EXPECT_TRUE(s.enabled(id)) << id;
    }
}

TEST(MainWindow, ChangeModelAsksAndRetitles)
{
    Shell s;
    s.willChooseModel(2);
    s.trigger(cmd::ChangeModel);
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930 Flowmeter Interface"));
    // Kept to compare the pointer after the refused change: the same object must survive, not a
    // new meter of the same model.
    CMeter* first = s.app->meter();

    s.host.answerNo();  // "Are you sure??"
    s.trigger(cmd::ChangeModel);
    EXPECT_EQ(s.app->meter(), first);

    // Unsaved parameters are offered for saving before the meter goes.
    s.app->meter()->setLastOperationSucceeded(true);
    // Answers are taken in the order they are queued: Yes to the change, then No to saving. The
    // questions recorded by now are one from the refused change and two from this one; the very
    // first change, with no meter to lose, asked nothing.
    s.host.answerYes();
    s.host.answerNo();
    s.willChooseModel(3);
    s.trigger(cmd::ChangeModel);
    EXPECT_EQ(s.host.questions(),
              (QStringList{"Are you sure??", "Are you sure??",
                           "The parameters have not been saved\nWould you like to save them now?"}));
    ASSERT_NE(s.app->meter(), nullptr);
    EXPECT_EQ(s.app->meter()->modelCode(), 3);
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion 2930+ Flowmeter Interface"));

    // "None" leaves no meter and the plain title.
    s.host.answerYes();
    // One answer is queued here against two above, since the test has not marked the model 3 meter
    // with setLastOperationSucceeded.
    s.willChooseModel(0);
    s.trigger(cmd::ChangeModel);
    EXPECT_EQ(s.app->meter(), nullptr);
    EXPECT_EQ(s.frame->windowTitle(), QStringLiteral("Pelion Flowmeter Interface"));
}

TEST(MainWindow, StatusBarHelpAndAbout)
{
    Shell s;
    s.trigger(cmd::StatusBar);
    EXPECT_FALSE(s.frame->statusBar()->isVisible());
    s.trigger(cmd::StatusBar);
    EXPECT_TRUE(s.frame->statusBar()->isVisible());

    s.trigger(cmd::HelpTopics);
    EXPECT_EQ(s.host.helpTopics(), QStringList{"index"});

    QString version;
    // The handler has to be in place before About is triggered, because the modal dialog holds up
    // that call until OK is clicked. The text is copied out while the label still exists.
    gui::onNextModal([&](QDialog* d) {
        version = gui::child<QLabel>(d, "versionLabel")->text();
        gui::child<QPushButton>(d, "okButton")->click();
    });
    s.trigger(cmd::About);
    EXPECT_TRUE(version.contains(QStringLiteral("Pelion32 version ")));
    EXPECT_TRUE(version.contains(QString::fromLatin1(qVersion())));
}

TEST(MainWindow, ModelSelectionNeedsAChangeOfTheList)
{
    Shell s;
    // OK without touching the list creates no meter; Load then says so.
    s.willChooseModel(2, false);
    // Load needs a meter and there is none, so it leads to the model choice. Model 2 is preset
    // there but the list counts as unchanged, so it must not be taken as a choice.
    s.trigger(cmd::Load);
    EXPECT_EQ(s.app->meter(), nullptr);
    EXPECT_EQ(s.host.messages(), QStringList{"Unable to create meter type"});
}
