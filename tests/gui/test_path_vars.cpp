// The path variables monitor driven offscreen against a 3640 whose polls
// answer from a script: display, pause and resume, section switching, the
// ten-failure pause, close requests during a poll, logging and pictures.
#include "test_path_vars_fixture.h"

#include "base/file_utils.h"
#include "common/manual_clock.h"
#include "common/program_run.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "widgets/display_grid.h"
#include "widgets/window_print.h"
#include "live/path_vars_window.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QtEndian>

namespace {

using live::ScriptedMeter;
using live::StepScript;
using live::TickedMeter;
using Form = CPathVarsForm;

// Common ground for the monitor tests: the host supplies queued answers and records messages,
// questions and help topics, while the meter answers polls from its script. The center is declared
// before the meter because the meter is built with its address and, being destroyed in reverse
// order, must go first. A test builds a window, sets up a StepScript and calls exec(), which
// blocks until one of the steps or the window itself closes it.
struct Monitor : testing::Test {
    ScriptedHost host;
    CCommCenter center;
    ScriptedMeter meter{&center};
    QString start = testenv::freshDir(QStringLiteral("start"));

    void SetUp() override
    {
        setStartFolder(start);
        QDir().mkpath(start + QStringLiteral("/Data"));
    }
    static QPushButton* button(QWidget& w, const char* name) { return gui::child<QPushButton>(&w, name); }
    static QString cell(CPathVars& w, int r, int c) { return w.grid()->CellText(r, c); }
    // Lists files as well as folders, so an empty result means that nothing at all was left under
    // Data.
    QStringList dataSets() const
    {
        return QDir(start + QStringLiteral("/Data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

TEST_F(Monitor, ShowsThePollOfTheSelectedSectionAndSwitchesWithoutPolling)
{
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    w.show();
    // Noted once the loop has stopped and compared again after exec(), to prove that neither the
    // section change nor the close polled the meter.
    int pollsAtPause = 0;
    StepScript script;
    // If a condition never comes true, the timeout closes the window so that exec() returns and
    // script.done() reports the failure instead of the test hanging.
    script.onTimeout([&] { w.requestClose(); });
    // The meter counts a poll when it starts. Waiting for the second one therefore guarantees that
    // the first has finished and that its values are on the screen.
    script
        .when([&] { return meter.polls >= 2; },
              [&] {
                  EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("plant ")));
                  EXPECT_EQ(w.fieldText(Form::Flow), QStringLiteral("100.123"));
                  EXPECT_EQ(w.fieldText(Form::SectionLevel), QStringLiteral("1.500"));
                  EXPECT_EQ(w.fieldText(Form::Temperature), QStringLiteral("20.500"));
                  EXPECT_EQ(w.fieldText(Form::SectionStatus), QStringLiteral("Good"));
                  EXPECT_EQ(w.fieldText(Form::SectionFull), QStringLiteral("Yes"));
                  EXPECT_EQ(w.fieldText(Form::Integration), QStringLiteral("Pipe"));
                  // Section 1 holds paths 1-4.
                  EXPECT_EQ(cell(w, Form::RowVelocity, 1), QStringLiteral("1.250"));
                  EXPECT_EQ(cell(w, Form::RowGainDb, 2), QStringLiteral("31.0"));
                  EXPECT_EQ(cell(w, Form::RowTravelFwd, 1), QStringLiteral("123.0"));
                  EXPECT_EQ(cell(w, Form::RowTravelRev, 1), QStringLiteral("124.0"));
                  EXPECT_EQ(cell(w, Form::RowDeltaTime, 1), QStringLiteral("2.5"));
                  EXPECT_EQ(cell(w, Form::RowVSound, 4), QStringLiteral("1483.0"));
                  EXPECT_EQ(cell(w, Form::RowEnvelopeRev, 1), QStringLiteral("201.0"));
                  EXPECT_EQ(cell(w, Form::RowDetection, 1), QStringLiteral("ZC"));
                  EXPECT_EQ(cell(w, Form::RowDetection, 2), QStringLiteral("EN"));
                  EXPECT_EQ(cell(w, Form::RowFail, 2), QStringLiteral("X"));
                  EXPECT_EQ(cell(w, Form::RowFail, 1), QString());
                  EXPECT_EQ(cell(w, Form::RowVelocityError, 4), QStringLiteral("X"));
                  // Path 3 is out of water: only its "X".
                  for (int r = Form::RowVelocity; r <= Form::RowDetection; ++r)
                      EXPECT_EQ(cell(w, r, 3), r == Form::RowOutOfWater ? QStringLiteral("X") : QString()) << r;
                  // Paths of other sections stay empty.
                  EXPECT_EQ(cell(w, Form::RowVelocity, 5), QString());
                  // Open channel, level inputs 1 and 3.
                  EXPECT_EQ(cell(w, Form::RowLevel, 1), QStringLiteral("2.000"));
                  EXPECT_EQ(cell(w, Form::RowLevelStatus, 1), QStringLiteral("< Min MA"));
                  // Input 2 lies between the two inputs in use, so its cell must stay empty and
                  // input 3 must not move up into its column.
                  EXPECT_EQ(cell(w, Form::RowLevel, 2), QString());
                  EXPECT_EQ(cell(w, Form::RowLevelStatus, 3), QStringLiteral("NG Paths"));
                  EXPECT_EQ(w.statusLineText(), QStringLiteral("  Data is not being logged"));
                  EXPECT_FALSE(button(w, "saveButton")->isEnabled());
                  button(w, "helpButton")->click();
                  EXPECT_EQ(host.helpTopics(), QStringList{QStringLiteral("pathvars")});
                  // The click is only a request to stop. The pass in progress still runs to its
                  // end, so the paused state is checked in a separate step that waits for
                  // loopRunning() to turn false.
                  button(w, "pauseButton")->click();
              })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  pollsAtPause = meter.polls;
                  EXPECT_EQ(button(w, "pauseButton")->text(), QStringLiteral("Resume"));
                  EXPECT_TRUE(button(w, "saveButton")->isEnabled());
                  EXPECT_EQ(meter.resumes, 1);
                  gui::child<QRadioButton>(&w, "section2")->click();
                  // The radio buttons are numbered from 1 and selectedSection() from 0, so
                  // "section2" gives 1.
                  EXPECT_EQ(w.selectedSection(), 1);
                  EXPECT_EQ(meter.polls, pollsAtPause);
                  // Section 2 holds paths 5-8; the cells of section 1 are cleared.
                  EXPECT_EQ(cell(w, Form::RowVelocity, 1), QString());
                  EXPECT_EQ(cell(w, Form::RowOutOfWater, 3), QString());
                  EXPECT_EQ(cell(w, Form::RowVelocity, 5), QStringLiteral("5.250"));
                  EXPECT_EQ(cell(w, Form::RowVelocity, 8), QStringLiteral("8.250"));
                  // The new flow, 101.123 after 100.123, comes with an unchanged poll count: the
                  // values of the other section are taken from the poll already held.
                  EXPECT_EQ(w.fieldText(Form::Flow), QStringLiteral("101.123"));
                  EXPECT_EQ(w.fieldText(Form::SectionStatus), QStringLiteral("Failed"));
                  EXPECT_EQ(w.fieldText(Form::Integration), QStringLiteral("Manning"));
                  button(w, "closeButton")->click();
              });
    w.exec();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(meter.polls, pollsAtPause);
    EXPECT_EQ(meter.resumes, 2);   // at the pause and at the close
    // A depth of 2 would mean that a poll was started while another was still waiting, that is,
    // from events handled inside it.
    EXPECT_EQ(meter.maxDepth, 1);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
    EXPECT_TRUE(host.statusTexts().contains(QStringLiteral("Checking Log")));
    EXPECT_TRUE(dataSets().isEmpty());
    EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join(QLatin1Char('|')).toStdString();
    // A 3640 has no fifth section.
    EXPECT_TRUE(gui::child<QRadioButton>(&w, "section5")->isHidden());
    // isHidden() is used because the dialog has closed by now: isVisible() would be false for each
    // child, while isHidden() tells which ones were hidden themselves.
    EXPECT_TRUE(button(w, "printButton")->isHidden());
    EXPECT_TRUE(button(w, "firstButton")->isHidden());
}

TEST_F(Monitor, APipeMeterLeavesTheLevelRowsEmpty)
{
    meter.setSections(0xF, 0, 0, 0x5, false);
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    // Waiting for a velocity makes sure the grid has been filled. Without that, empty level cells
    // would prove nothing, since all cells might still be blank.
    script.when([&] { return meter.polls >= 1 && !w.grid()->CellText(Form::RowVelocity, 1).isEmpty(); },
                [&] {
                    for (int c = 1; c <= 8; ++c) {
                        EXPECT_EQ(cell(w, Form::RowLevel, c), QString());
                        EXPECT_EQ(cell(w, Form::RowLevelStatus, c), QString());
                    }
                    w.requestClose();
                });
    w.exec();
    EXPECT_TRUE(script.done());
}

TEST_F(Monitor, TenFailuresInARowPauseOnceAndNineDoNot)
{
    // Nine failures, a success, then ten failures.
    for (int i = 0; i < 9; ++i)
        meter.results.push_back(false);
    // This success at poll 10 has to clear the count. If it did not, the failure at poll 11 would
    // be the tenth and the pause would come there, not at poll 20.
    meter.results.push_back(true);
    for (int i = 0; i < 10; ++i)
        meter.results.push_back(false);
    const QString message = QStringLiteral("Communication with the flowmeter has failed\n"
                                           "Data Acquisition is being paused automatically\n"
                                           "Please take this time to check connections");
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    int64_t quietUntil = 0;
    bool checkedAfterNine = false;
    meter.duringPoll = [&] {
        // Runs inside the tenth poll, before its result is known, which is the one moment when the
        // count stands at nine.
        if (meter.polls == 10) {   // nine failures behind, the success still to come
            checkedAfterNine = true;
            EXPECT_FALSE(w.paused());
            EXPECT_EQ(w.failedPolls(), 9);
            EXPECT_TRUE(host.messages().isEmpty());
        }
    };
    script
        .when([&] { return w.paused() && !w.loopRunning(); },
              [&] {
                  // 9 failures + 1 success + 10 failures = 20 polls, so the pause came exactly on
                  // the tenth failure in a row.
                  EXPECT_EQ(meter.polls, 20);
                  EXPECT_EQ(host.messages(), QStringList{message});
                  EXPECT_EQ(meter.resumes, 1);
                  // Leaves 200 ms in which a loop that had not really stopped would poll again.
                  // The next condition works only because steps are taken in order; with
                  // quietUntil still 0 it would be true at once.
                  quietUntil = TickCount() + 200;
              })
        .when([&] { return TickCount() >= quietUntil; },
              [&] {
                  EXPECT_EQ(meter.polls, 20) << "a paused monitor does not poll";
                  button(w, "pauseButton")->click();   // Resume: polls answer again
              })
        .when([&] { return meter.polls >= 23; },
              [&] {
                  // The script of results is used up, so the polls from 21 on succeed. With the
                  // 23rd started, at least two have finished and the failure count must be back at
                  // 0.
                  EXPECT_FALSE(w.paused());
                  EXPECT_EQ(w.failedPolls(), 0);
                  button(w, "closeButton")->click();
              });
    w.exec();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(checkedAfterNine);
    // The same single message as before: resuming must neither repeat it nor add another.
    EXPECT_EQ(host.messages(), QStringList{message});
    EXPECT_EQ(meter.maxDepth, 1);
}

TEST_F(Monitor, ResumeDuringTheLastPassAndCloseDuringAPollNeverNestTheLoop)
{
    meter.pollMs = 20;
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    // Each branch below moves the phase on, so the two actions happen once each and in this order.
    // The final value 2 proves that both ran.
    int phase = 0;
    bool closedUnderPoll = false;
    // Looks at the depth at the very moment the dialog finishes. Above 0, the window would have
    // closed underneath a poll that still had to return into it.
    QObject::connect(&w, &QDialog::finished, [&] { closedUnderPoll = meter.depth > 0; });
    meter.duringPoll = [&] {
        if (meter.polls == 3 && phase == 0) {
            phase = 1;
            button(w, "pauseButton")->click();   // pause, then resume before the pass ends
            EXPECT_TRUE(w.paused());
            // The first loop has not ended yet, so this resume must let it carry on. Starting a
            // second loop here would nest polls and raise maxDepth to 2.
            button(w, "pauseButton")->click();
            EXPECT_FALSE(w.paused());
        } else if (meter.polls == 6 && phase == 1) {
            phase = 2;
            // The close is only noted while the poll waits. The window must outlive the pass,
            // because the loop goes back to using it when the poll returns.
            button(w, "closeButton")->click();   // close while a poll waits
            EXPECT_TRUE(w.isVisible()) << "the window stays until the pass ends";
            EXPECT_TRUE(w.closeRequested());
        }
    };
    // No steps are added, since the actions hang on the poll counts above; the script serves as a
    // time limit alone, here 30 seconds.
    StepScript script(30000);
    script.onTimeout([&] { w.requestClose(); });
    w.exec();
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(meter.maxDepth, 1);
    EXPECT_FALSE(closedUnderPoll);
    // The sixth poll was the one running when the close was asked for, so no further poll may
    // start after it.
    EXPECT_EQ(meter.polls, 6);
    // Resuming before the loop ended sent nothing; the close sent one resume.
    EXPECT_EQ(meter.resumes, 1);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Ready..."));
}

TEST_F(Monitor, CloseWhilePausedClosesAtOnce)
{
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 1; }, [&] { button(w, "pauseButton")->click(); })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  // The pause has already sent a resume, so the test counts from here. The close
                  // has to send its own before reject() returns, as no loop is left to do it
                  // later.
                  const int resumes = meter.resumes;
                  w.reject();   // Escape or the title bar's close
                  EXPECT_EQ(meter.resumes, resumes + 1);
              });
    // Although the step calls reject(), the result is Accepted: leaving by Escape counts the same
    // as leaving by the close button, and callers cannot tell them apart.
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_TRUE(script.done());
}

TEST_F(Monitor, WithoutAConnectionTheWindowSaysSoAndCloses)
{
    meter.connected = false;
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    // No step closes the window here. exec() has to return by itself after the message, and the
    // timeout is there only in case it does not.
    w.exec();
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A Flowmeter connection needs to be made first")});
    EXPECT_EQ(meter.polls, 0);
}

TEST_F(Monitor, RunAsksAboutLoggingAndNeedsAMeter)
{
    // Without a meter, run() stops before the logging question, which is why no answer is queued
    // and no question may be recorded.
    CPathVars::run(nullptr, QString(), nullptr);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("A flowmeter type must be chosen first")});
    EXPECT_TRUE(host.questions().isEmpty());

    host.clear();
    // Queued ahead of run(), which asks about logging before the window exists.
    host.answerNo();
    StepScript script;
    // run() builds the window itself, so the test has no reference to it and must find it as the
    // active modal widget. The condition waits for that widget as well as for a poll.
    script.when([&] { return meter.polls >= 1 && QApplication::activeModalWidget(); },
                [&] {
                    auto* w = qobject_cast<CPathVars*>(QApplication::activeModalWidget());
                    ASSERT_NE(w, nullptr);
                    EXPECT_EQ(w->statusLineText(), QStringLiteral("  Data is not being logged"));
                    w->requestClose();
                });
    CPathVars::run(&meter, QStringLiteral("plant"), nullptr);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(host.questions(), QStringList{QStringLiteral("Do You want to log data to the PC?")});
    EXPECT_TRUE(dataSets().isEmpty()) << "no folder without logging";
}

TEST_F(Monitor, LoggingWritesEveryPollAndAFailedAppendTurnsItOff)
{
    CPathVars w(meter, QStringLiteral("plant"), true, nullptr);
    // The log is opened by the constructor, before any poll, so its folder and prefix can be read
    // here. The test stops at this point if that failed, as the paths below depend on it.
    ASSERT_TRUE(w.liveLog().isOn());
    const QString folder = start + QStringLiteral("/Data/Data-1");
    EXPECT_EQ(w.liveLog().folder(), folder);
    EXPECT_EQ(w.statusLineText(), QStringLiteral(" Data is being logged to folder: Data-1"));
    const QString prefix = w.liveLog().prefix();
    const QString totals = folder + QLatin1Char('/') + prefix + QStringLiteral(" S.csv");
    // Gives -1 for a file that cannot be opened, so that a missing file is not mistaken for an
    // empty one with 0 lines.
    const auto lines = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : -1;
    };
    int pollsWhenBroken = 0;
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script
        .when([&] { return meter.polls >= 3; },
              [&] {
                  // Every finished poll left one line (the current one may still be writing).
                  EXPECT_GE(lines(totals), 2);
                  // With three polls started, the first two have surely written their lines and
                  // the third may have: 2 or 3 lines are both right here.
                  EXPECT_LE(lines(totals), meter.polls);
                  EXPECT_GE(lines(folder + QLatin1Char('/') + prefix + QStringLiteral(" P1.csv")), 2);
                  EXPECT_GE(lines(folder + QLatin1Char('/') + prefix + QStringLiteral(" P9.csv")), 2);
                  // Files exist for paths 1 and 9, but none may appear for path 10.
                  EXPECT_EQ(lines(folder + QLatin1Char('/') + prefix + QStringLiteral(" P10.csv")), -1);
                  // The folder goes away and a file takes its name: appends cannot open.
                  ASSERT_TRUE(QDir(folder).removeRecursively());
                  // The file stays on disk when the object goes out of scope, so the name remains
                  // taken and the log can neither open its files nor make the folder anew.
                  QFile blocker(folder);
                  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                  // The mark from which the last step counts three more polls, showing that the
                  // monitor keeps polling after the log has gone off.
                  pollsWhenBroken = meter.polls;
              })
        .when([&] { return !w.liveLog().isOn(); },
              [&] {
                  EXPECT_EQ(w.statusLineText(), QStringLiteral("  Data is not being logged"));
                  EXPECT_FALSE(w.paused()) << "polling goes on";
              })
        .when([&] { return meter.polls >= pollsWhenBroken + 3; }, [&] { w.requestClose(); });
    w.exec();
    EXPECT_TRUE(script.done());
    // One message in all, although several polls followed: once off, the log must not try again
    // and report each poll.
    EXPECT_EQ(host.messages(),
              QStringList{QStringLiteral("An error has occurred while logging data.\n\nDatalogging will be turned off")});
}

TEST_F(Monitor, SaveWritesATopDownBitmapOfTheWindow)
{
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    // The name is given without an extension. The file is later opened as shot.bmp, so the save
    // has to add the default one.
    const QString bmp = testenv::freshDir(QStringLiteral("pictures")) + QStringLiteral("/shot");
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 1; }, [&] { button(w, "pauseButton")->click(); })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  host.queueSaveFile(bmp);
                  button(w, "saveButton")->click();
                  // Each queued name serves one save: the first went to the button click above,
                  // this one to the direct call below, whose folder does not exist.
                  host.queueSaveFile(QStringLiteral("/nonexistent/folder/x.bmp"));
                  EXPECT_FALSE(w.savePicture());
                  w.requestClose();
              });
    w.exec();
    ASSERT_EQ(host.fileRequests().size(), 2u);
    EXPECT_EQ(host.fileRequests()[0].filter, QStringLiteral("Bitmap Files (*.bmp)|*.bmp||"));
    EXPECT_EQ(host.fileRequests()[0].defaultExtension, QStringLiteral("bmp"));
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Unable to open file: /nonexistent/folder/x.bmp")});

    QFile f(bmp + QStringLiteral(".bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_GE(b.size(), 54);
    // BMP headers are little-endian, so the fields are converted explicitly and the test does not
    // depend on the byte order of the machine.
    const auto u32 = [&](int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<uint16_t>(b.constData() + at); };
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(2), uint32_t(b.size()));
    // 14 bytes of file header and 40 bytes of info header put the first pixel at byte 54; the next
    // check reads the 40 from the info header itself.
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    // The height must be read as signed. In a BMP a negative height means that the rows run from
    // top to bottom, which is why it is compared with -w.height().
    const int width = int(u32(18)), height = int(int32_t(u32(22)));
    EXPECT_EQ(width, w.width());
    EXPECT_EQ(height, -w.height());
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 32);
    // At 32 bits a pixel takes 4 bytes and rows need no padding, so the size is simple
    // multiplication. The minus turns the negative height back into a row count.
    EXPECT_EQ(b.size(), 54 + width * -height * 4);
    // The first row is the window's top row.
    const QImage expected = w.picture().convertToFormat(QImage::Format_RGB32);
    const QRgb topLeft = expected.pixel(5, 0);
    // Pixel 5 of the first row starts at 54 + 5 * 4 = 74. The bytes are in the order blue, green,
    // red, so blue is at 74 and red at 76; checking both catches swapped channels.
    EXPECT_EQ(uint8_t(b[54 + 5 * 4]), qBlue(topLeft));
    EXPECT_EQ(uint8_t(b[54 + 5 * 4 + 2]), qRed(topLeft));
}

TEST(PrintPlacement, EightyPercentOfThePageAtTenPercentMargins)
{
    struct Case { int page; QSize picture; };
    // For a page 1000 wide the picture starts at 100, 100 and is 800 wide; its height is 800 * 860
    // / 1240, about 555. The top margin is also taken from the page's width, not from its height.
    for (const Case& k : {Case{9920, QSize(1240, 860)}, Case{1000, QSize(1240, 860)}, Case{600, QSize(600, 400)}}) {
        const QRectF r = PrintPlacement(k.page, k.picture);
        EXPECT_DOUBLE_EQ(r.width(), 0.8 * k.page) << k.page;
        EXPECT_DOUBLE_EQ(r.left(), 0.1 * k.page);
        EXPECT_DOUBLE_EQ(r.top(), 0.1 * k.page);
        EXPECT_NEAR(r.height() / r.width(), double(k.picture.height()) / k.picture.width(), 1e-9);
    }
    EXPECT_TRUE(PrintPlacement(0, QSize(10, 10)).isEmpty());
    // A default QSize is -1 by -1. Such a picture has no usable proportions, so the result has to
    // be an empty rectangle, as for a page of width 0.
    EXPECT_TRUE(PrintPlacement(100, QSize()).isEmpty());
}

TEST_F(Monitor, PrintPutsOnePageNamedPathVars)
{
    const QString pdf = testenv::freshDir(QStringLiteral("print")) + QStringLiteral("/monitor.pdf");
    // Takes the place of the printer dialog: the chooser sends the output to a PDF file, and
    // returning true stands for the user's OK.
    SetPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    w.show();
    bool printed = false;
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return meter.polls >= 1; }, [&] { button(w, "pauseButton")->click(); })
        .when([&] { return !w.loopRunning(); },
              [&] {
                  printed = w.printPicture();
                  w.requestClose();
              });
    w.exec();
    // The chooser above holds references to locals of this test, so it must be replaced before
    // they go. The new one refuses, and a later print cannot write anywhere by accident.
    SetPrinterChooser([](QPrinter&) { return false; });
    EXPECT_TRUE(printed);
    // Needs the pdfinfo program on the machine; the test stops here with its error output if it
    // cannot run or cannot read the file.
    const ProgramRun info = runExecutable(QStringLiteral("pdfinfo"), {pdf}, {}, 10000);
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    const QString out = info.out;
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Title:\\s+PathVars")))) << out.toStdString();
    // The word boundary keeps "Pages: 1" from also matching 10 or 12 pages.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << out.toStdString();
    // The picture is drawn: the page is much larger than an empty one.
    EXPECT_GT(QFileInfo(pdf).size(), 20000);
}

// The 2930 rests 2.5 s between polls, the 2930+ polls again at once (virtual time).
TEST(MonitorPacing, The2930RestsBetweenPollsAndThe2930PlusDoesNot)
{
    ScriptedHost host;
    CCommCenter center;
    // The rest between polls is measured on this clock, so the test does not have to sit through
    // the real seconds.
    ManualClock clock;
    // Generic because the two meters are different types. Each run has its own window and asks to
    // close during its fourth poll; four ticks give the three gaps that are returned.
    const auto gaps = [&](auto& meter) {
        CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
        meter.onPoll = [&] {
            if (meter.ticks.size() == 4)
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
    ASSERT_EQ(plainGaps.size(), 3u);
    ASSERT_EQ(plusGaps.size(), 3u);
    for (int64_t g : plainGaps)
        EXPECT_GE(g, int64_t(CPathVars::k2930PauseMs));
    // Compared against the same constant as above, so the two checks split exactly at the rest
    // time and stay right if it is changed.
    for (int64_t g : plusGaps)
        EXPECT_LT(g, int64_t(CPathVars::k2930PauseMs));
}

TEST(MonitorPacing, PauseDuringThe2930RestEndsTheLoopAtOnce)
{
    ScriptedHost host;
    CCommCenter center;
    ManualClock clock;
    TickedMeter<C2930MB> meter(&center);
    CPathVars w(meter, QStringLiteral("plant"), false, nullptr);
    meter.onPoll = [&] {
        // A zero timer fires once events are handled again, after this poll has returned, so the
        // pause arrives during the rest. Calling togglePause() directly would test a pause inside
        // the poll instead.
        if (meter.ticks.size() == 2)   // the button is pressed while the loop rests
            QTimer::singleShot(0, &w, [&] { w.togglePause(); });
    };
    StepScript script;
    script.onTimeout([&] { w.requestClose(); });
    script.when([&] { return w.paused() && !w.loopRunning(); }, [&] { w.requestClose(); });
    w.exec();
    // A third tick would mean that the loop slept out its rest and polled once more before it
    // noticed the pause.
    ASSERT_EQ(meter.ticks.size(), 2u);
    EXPECT_GT(meter.resumedAt, meter.ticks[1]);
    // The resume has to be sent before the rest is over: with a rest of 2500 ms and the second
    // poll at time t, somewhere after t and before t + 2500.
    EXPECT_LT(meter.resumedAt - meter.ticks[1], int64_t(CPathVars::k2930PauseMs));
}

} // namespace
