// The live acquisition loop on virtual time: pacing per family and window,
// the automatic pause after failed polls, resume, close requests during a
// poll and while paused, and a logging run that goes off when appends fail.
// run() returns once the loop has ended, so each case reads straight down.
#include "common/manual_clock.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/time_stamp.h"
#include "link/comm_center.h"
#include "live/live_acquisition.h"
#include "meter/c3640.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A connected 3640 whose polls take `pollMs` of virtual time and answer from
// a queue (true once it is empty). The loop never asks for the model: the
// family's pacing comes in through the rules.
class PollScript : public C3640 {
public:
    // The trace belongs to the fixture and is shared with the Recorder, so meter and window events
    // land in one list in the order they happen.
    explicit PollScript(CCommCenter* center, std::vector<std::string>& trace) : C3640(center), m_trace(trace)
    {
        // Starts with valid parameters, so a run goes to polling without a ReceiveAll.
        m_paramsValid = true;
    }
    bool IsConnected() override { return connected; }
    bool ReceiveAll() override
    {
        ++receives;
        // A failed receive leaves the parameters missing, so a later run finds the same need
        // again.
        m_paramsValid = receiveSucceeds;
        return receiveSucceeds;
    }
    bool ResumeMeter() override
    {
        resumedAt.push_back(TickCount());
        m_trace.push_back("resume");
        return true;
    }
    bool Poll(bool) override
    {
        // Stamped before the wait, so the distance between two entries is the poll's own time plus
        // the loop's rest.
        polledAt.push_back(TickCount());
        ++depth;
        // Goes above 1 only if a poll starts inside another one, which is how a nested loop would
        // show.
        maxDepth = std::max(maxDepth, depth);
        // Events are dispatched during this wait, so timers and button handlers can run in the
        // middle of a poll, as they can with a real meter.
        PumpDelay(pollMs);
        // The hook gets the poll's number, counted from 1, before the result is known to the loop.
        // Clearing polledAt starts the numbering again.
        if (onPoll)
            onPoll(int(polledAt.size()));
        bool ok = true;
        // Each poll takes one result from the front; with none left it succeeds.
        if (!results.empty()) {
            ok = results.front();
            results.pop_front();
        }
        // The flow is the poll's number, so a shown value tells which poll it came from; a failed
        // poll leaves the old value.
        if (ok)
            m_live.TotalFlow = float(polledAt.size());
        --depth;
        m_trace.push_back(ok ? "poll" : "fail");
        return ok;
    }
    int polls() const { return int(polledAt.size()); }
    void forgetParameters() { m_paramsValid = false; }

    bool connected = true;
    bool receiveSucceeds = true;
    uint32_t pollMs = 5;
    std::deque<bool> results;
    std::function<void(int poll)> onPoll;   // inside the poll, after its wait
    std::vector<int64_t> polledAt, resumedAt;
    int receives = 0, depth = 0, maxDepth = 0;

private:
    std::vector<std::string>& m_trace;
};

// The window side: records what the loop told it.
class Recorder : public CLiveAcquisition::Window {
public:
    explicit Recorder(std::vector<std::string>& trace, const PollScript& meter) : m_trace(trace), m_meter(meter) {}
    void runStarting(bool firstRun) override { runs.push_back(firstRun); }
    void showPoll() override
    {
        // Reads the meter at the moment of the call, so the value is right only if the loop shows
        // a poll before starting the next.
        shownFlows.push_back(m_meter.liveData().TotalFlow);
        m_trace.push_back("show");
    }
    void showLogStatus(const QString& text) override { logStatus << text; }
    void pausedChanged(bool paused) override { pauses.push_back(paused); }
    void closeWindow() override
    {
        ++closes;
        // Once set it stays set, so a single close inside a poll is not hidden by a later, proper
        // one.
        closedInsidePoll = closedInsidePoll || m_meter.depth > 0;
        m_trace.push_back("close");
    }

    std::vector<bool> runs, pauses;
    std::vector<float> shownFlows;
    QStringList logStatus;
    int closes = 0;
    bool closedInsidePoll = false;

private:
    std::vector<std::string>& m_trace;
    const PollScript& m_meter;
};

const QString kAutoPause = QStringLiteral("Communication with the flowmeter has failed\n"
                                          "Data Acquisition is being paused automatically\n"
                                          "Please take this time to check connections");

struct LiveLoop : testing::Test {
    ManualClock clock;   // first: the loop and its meter live on virtual time
    ScriptedHost ui;
    CCommCenter center;
    // Declared ahead of the meter and the window, which both keep a reference to it; the window
    // also refers to the meter.
    std::vector<std::string> trace;
    PollScript meter{&center, trace};
    Recorder window{trace, meter};

    // Counts exact matches, so texts that differ in one capital letter are counted apart.
    int statusCount(const QString& text) const { return int(ui.statusTexts().count(text)); }
};

TEST_F(LiveLoop, PacingPerFamilyAndWindow)
{
    struct Case {
        const char* name;
        // The rest is the time expected between the end of one poll and the start of the next.
        LiveLoopRules rules;
        int64_t rest;
    };
    const Case cases[] = {
        {"monitor 3640", LiveLoopRules::forMonitor(1), 0},
        {"monitor 2930", LiveLoopRules::forMonitor(2), 2500},
        {"monitor 2930+", LiveLoopRules::forMonitor(3), 0},
        {"graph 3640", LiveLoopRules::forGraph(1), 0},
        {"graph 2930", LiveLoopRules::forGraph(2), 1000},
        {"graph 2930+", LiveLoopRules::forGraph(3), 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        meter.polledAt.clear();
        meter.resumedAt.clear();
        meter.results = {false, true, true, true};   // a failed pass rests too
        // A new loop for each case, so the pause that ended the last one doesn't carry over.
        CLiveAcquisition loop(meter, window, k.rules);
        meter.onPoll = [&](int n) {
            if (n == 4)
                loop.setPaused(true);
        };
        loop.run();
        // The pause comes from inside the fourth poll; that poll still finishes and no fifth
        // begins.
        ASSERT_EQ(meter.polls(), 4);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(meter.polledAt[i] - meter.polledAt[i - 1], meter.pollMs + k.rest) << i;
        // A pause during the pass skips the rest after it.
        const size_t resumes = k.rules.resumeMeterOnStop ? 1 : 0;
        // Rules without resumeMeterOnStop must leave the meter alone when the loop ends.
        ASSERT_EQ(meter.resumedAt.size(), resumes);
        if (resumes) {
            // The resume comes 5 ms after the fourth poll began, which is the poll itself and no
            // rest, even for the 2930 with its 2500 ms.
            EXPECT_EQ(meter.resumedAt[0], meter.polledAt[3] + meter.pollMs);
        }
        EXPECT_FALSE(loop.running());
    }
}

TEST_F(LiveLoop, PauseDuringTheRestEndsTheLoopAtOnce)
{
    // These rules rest for 2500 ms, long enough for a pause to fall into the rest.
    CLiveAcquisition loop(meter, window, LiveLoopRules::forMonitor(2));
    meter.onPoll = [&](int n) {
        if (n == 2)   // the button is pressed while the loop rests
            QTimer::singleShot(0, [&] { loop.togglePause(); });
    };
    loop.run();
    ASSERT_EQ(meter.polls(), 2);
    ASSERT_EQ(meter.resumedAt.size(), 1u);
    // Measured from the start of the second poll, so even with the poll's 5 ms the stop takes less
    // than one full rest.
    EXPECT_LT(meter.resumedAt[0] - meter.polledAt[1], int64_t(LiveLoopRules::kMonitorRest2930Ms));
    EXPECT_EQ(window.pauses, std::vector<bool>{true});
}

TEST_F(LiveLoop, TenFailuresInARowPauseOnceWithTheMessageAndResumeStartsAfresh)
{
    // Nine failures and a success do not pause; ten failures in a row do.
    meter.results.assign(9, false);
    meter.results.push_back(true);
    // The queue now holds nine failures, a success and ten failures, so the pause must come at
    // poll 20 and not at poll 10.
    meter.results.insert(meter.results.end(), 10, false);
    CLiveAcquisition loop(meter, window, LiveLoopRules::forMonitor(1));
    meter.onPoll = [&](int n) {
        if (n == 10) {
            // Poll 10 is going to succeed, but the loop hasn't seen the result yet, so the count
            // still stands at nine.
            EXPECT_EQ(loop.failedPolls(), 9);
            EXPECT_FALSE(loop.paused());
        }
    };
    loop.run();
    EXPECT_EQ(meter.polls(), 20);
    EXPECT_TRUE(loop.paused());
    EXPECT_EQ(ui.messages(), QStringList{kAutoPause});
    // Nine failures before the success and ten after it make 19 status texts.
    EXPECT_EQ(statusCount(QStringLiteral("Data not retrieved")), 19);
    EXPECT_EQ(window.shownFlows, std::vector<float>{10.0f}) << "failed polls show nothing";
    EXPECT_EQ(window.pauses, std::vector<bool>{true});
    EXPECT_EQ(meter.resumedAt.size(), 1u);
    // The automatic pause puts the count back to zero, so the next run has ten failures to go
    // again.
    EXPECT_EQ(loop.failedPolls(), 0);

    // Resume: polls again, and a new run of failures counts from zero.
    meter.results.assign(9, false);
    meter.onPoll = [&](int n) {
        // Polls 21 to 29 use up the nine failures and poll 30 succeeds, so this stop is the user's
        // and brings no second message.
        if (n == 30)
            loop.togglePause();
    };
    // On a paused loop togglePause runs the loop itself and returns only when that run has ended,
    // so poll 30 is already done on the next line.
    loop.togglePause();
    EXPECT_EQ(meter.polls(), 30);
    EXPECT_EQ(ui.messages(), QStringList{kAutoPause});
    EXPECT_EQ(window.pauses, (std::vector<bool>{true, false, true}));
    // The window is told true for a loop's first run and false for a resumed one.
    EXPECT_EQ(window.runs, (std::vector<bool>{true, false}));
    EXPECT_EQ(meter.resumedAt.size(), 2u);
}

TEST_F(LiveLoop, TheGraphNeverPausesByItselfAndSaysSoInItsOwnWords)
{
    // Well past the ten failures that pause a monitor.
    meter.results.assign(25, false);
    CLiveAcquisition loop(meter, window, LiveLoopRules::forGraph(1));
    meter.onPoll = [&](int n) {
        if (n == 25)
            loop.setPaused(true);
    };
    loop.run();
    EXPECT_EQ(meter.polls(), 25);
    // A pause by hand leaves the count standing, unlike the automatic one, which clears it.
    EXPECT_EQ(loop.failedPolls(), 25);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(statusCount(QStringLiteral("Data not Retrieved")), 25);
    // The monitor's wording differs only in the small r, and the graph must not use it.
    EXPECT_EQ(statusCount(QStringLiteral("Data not retrieved")), 0);
    EXPECT_TRUE(meter.resumedAt.empty());
}

TEST_F(LiveLoop, AResumeDuringTheLastPassCarriesOnWithoutNesting)
{
    CLiveAcquisition loop(meter, window, LiveLoopRules::forMonitor(1));
    meter.onPoll = [&](int n) {
        if (n == 2) {
            // While a run is active togglePause only changes the flag. If the second call started
            // a loop here, it would poll inside this poll and maxDepth would reach 2.
            loop.togglePause();   // pause, then resume before the pass ends
            loop.togglePause();
            EXPECT_FALSE(loop.paused());
        } else if (n == 4) {
            loop.togglePause();
        }
    };
    loop.run();
    EXPECT_EQ(meter.polls(), 4);
    EXPECT_EQ(meter.maxDepth, 1);
    // The run was never interrupted, so the window hears of one start only.
    EXPECT_EQ(window.runs.size(), 1u);
    EXPECT_EQ(meter.resumedAt.size(), 1u) << "nothing is sent for a pause the loop never saw";
}

TEST_F(LiveLoop, CloseDuringAPollWaitsForThePassAndClosesOnce)
{
    CLiveAcquisition loop(meter, window, LiveLoopRules::forMonitor(1));
    meter.onPoll = [&](int n) {
        if (n == 3) {
            // Inside a poll a close request only marks the loop as paused and closing; the window
            // must outlive the pass, which still shows its result.
            loop.requestClose();
            EXPECT_TRUE(loop.closeRequested());
            EXPECT_TRUE(loop.paused());
            EXPECT_EQ(window.closes, 0);
        }
    };
    loop.run();
    // The pass finishes (the poll is shown), then the meter resumes, then the window closes.
    EXPECT_EQ(trace, (std::vector<std::string>{"poll", "show", "poll", "show", "poll", "show", "resume", "close"}));
    EXPECT_FALSE(window.closedInsidePoll);
    EXPECT_TRUE(loop.closed());
    EXPECT_EQ(ui.lastStatus(), QStringLiteral("Ready..."));

    // A closed loop does nothing more.
    loop.run();
    // On a closed loop togglePause must not start a run, or it would drive a window that has
    // already been told to close.
    loop.togglePause();
    loop.requestClose();
    EXPECT_EQ(meter.polls(), 3);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(meter.resumedAt.size(), 1u);
}

TEST_F(LiveLoop, CloseWhilePausedAndWithoutAConnection)
{
    struct Case {
        const char* name;
        LiveLoopRules rules;
        size_t resumes;
    };
    for (const Case& k : {Case{"monitor", LiveLoopRules::forMonitor(1), 1}, Case{"graph", LiveLoopRules::forGraph(1), 0}}) {
        SCOPED_TRACE(k.name);
        meter.resumedAt.clear();
        window.closes = 0;
        CLiveAcquisition loop(meter, window, k.rules);
        // This loop has never run, so no pass is left to finish and requestClose can close the
        // window within the call.
        loop.setPaused(true);
        loop.requestClose();   // at once
        EXPECT_EQ(window.closes, 1);
        // The monitor's rules resume the meter even when no poll was made; the graph's never do on
        // a stop.
        EXPECT_EQ(meter.resumedAt.size(), k.resumes);
    }

    // From here run() finds no connection: it shows the message, closes the window and never
    // polls.
    meter.connected = false;
    meter.polledAt.clear();
    ui.clear();
    for (const Case& k : {Case{"monitor", LiveLoopRules::forMonitor(1), 0}, Case{"graph", LiveLoopRules::forGraph(1), 0}}) {
        SCOPED_TRACE(k.name);
        window.closes = 0;
        meter.resumedAt.clear();
        CLiveAcquisition loop(meter, window, k.rules);
        loop.run();
        EXPECT_EQ(window.closes, 1);
        EXPECT_TRUE(loop.closed());
        // Nothing is sent to a meter that isn't connected, even under the monitor's rules.
        EXPECT_TRUE(meter.resumedAt.empty());
    }
    EXPECT_EQ(meter.polls(), 0);
    // Each set of rules has its own wording, so the two messages appear in the order of the cases.
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("A Flowmeter connection needs to be made first"),
                                          QStringLiteral("A Flowmeter connection must be made first")}));
    EXPECT_EQ(ui.lastStatus(), QStringLiteral("Ready..."));
}

TEST_F(LiveLoop, MissingParametersAreReceivedOnEveryRunOrOnTheFirstOnly)
{
    meter.forgetParameters();
    // A failed receive doesn't stop the run: the loop still polls, and the hook below relies on
    // that to end it.
    meter.receiveSucceeds = false;   // stays missing
    for (const bool graph : {false, true}) {
        SCOPED_TRACE(graph ? "graph" : "monitor");
        meter.receives = 0;
        window.runs.clear();
        CLiveAcquisition loop(meter, window, graph ? LiveLoopRules::forGraph(1) : LiveLoopRules::forMonitor(1));
        // Pausing in every poll makes each run one poll long, so receives can be counted per run.
        meter.onPoll = [&](int) { loop.setPaused(true); };
        loop.run();
        // Starts the second run and returns when it is over. The monitor asks for the parameters
        // again, the graph only asked before its first run.
        loop.togglePause();
        if (graph)
            EXPECT_EQ(meter.receives, 1);
        else
            EXPECT_EQ(meter.receives, 2);
        EXPECT_EQ(window.runs, (std::vector<bool>{true, false}));
    }
}

TEST_F(LiveLoop, LoggingAppendsEveryGoodPollAndGoesOffWhenAnAppendFails)
{
    const QString root = testenv::freshDir(QStringLiteral("start")) + QStringLiteral("/Data");
    ASSERT_TRUE(QDir().mkpath(root));
    // A fixed date makes the log's file name predictable: 15 March 2024 becomes 03152024.
    setLocalNowSource([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)); });
    const auto lines = [](const QString& path) {
        QFile f(path);
        // A file that can't be opened gives -1, which an empty file, with 0, can't be confused
        // with.
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
    };
    struct Case {
        const char* name;
        bool graph;
        QString on, off;
    };
    // Both cases log under the same root. When the second starts, a file named Data-1 is standing
    // there, and its folder is Data-2. The blanks in the texts are part of what is compared.
    const Case cases[] = {
        {"monitor", false, QStringLiteral(" Data is being logged to folder: Data-1"), QStringLiteral("  Data is not being logged")},
        {"graph", true, QStringLiteral("Data is being logged to folder:Data-2"), QStringLiteral("Data is not being logged")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ui.clear();
        meter.polledAt.clear();
        window.logStatus.clear();
        CLiveAcquisition loop(meter, window, k.graph ? LiveLoopRules::forGraph(1) : LiveLoopRules::forMonitor(1));
        ASSERT_TRUE(loop.log().start(root));
        const QString totals = loop.log().folder() + QStringLiteral("/03152024 S.csv");

        // The failed poll in the middle must add no line, so three polls leave two lines in the
        // file.
        meter.results = {true, false, true};
        meter.onPoll = [&](int n) {
            if (n == 3)
                loop.setPaused(true);
        };
        loop.run();
        EXPECT_EQ(lines(totals), 2) << "one line per good poll";
        EXPECT_EQ(window.logStatus, QStringList{k.on});
        // Only the graph reports each append, once for each of the two good polls.
        EXPECT_EQ(statusCount(QStringLiteral("Updating logged Data...")), k.graph ? 2 : 0);
        EXPECT_EQ(statusCount(QStringLiteral("Checking Log")), 2);

        // The folder goes and a file takes its name: the next append cannot open.
        ASSERT_TRUE(QDir(loop.log().folder()).removeRecursively());
        // With a plain file in the folder's place, the log can't open its files below that name,
        // so the failure doesn't depend on access rights.
        QFile blocker(loop.log().folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        meter.onPoll = [&](int n) {
            if (n == 6)
                loop.setPaused(true);
        };
        // Clearing the pause only changes the flag; unlike togglePause it starts nothing, so run()
        // has to follow.
        loop.setPaused(false);
        loop.run();
        // The append fails at poll 4, and polls 5 and 6 still take place.
        EXPECT_EQ(meter.polls(), 6) << "polling goes on without logging";
        EXPECT_FALSE(loop.log().isOn());
        // Each run that starts with the log on shows the "on" text again, and the failed append
        // then adds the "off" text.
        EXPECT_EQ(window.logStatus, (QStringList{k.on, k.on, k.off}));
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral(
                                     "An error has occurred while logging data.\n\nDatalogging will be turned off")});
        // The graph's text comes before the append is tried, so poll 4 still counts: two from the
        // first run and one here.
        EXPECT_EQ(statusCount(QStringLiteral("Updating logged Data...")), k.graph ? 3 : 0);

        // A later run logs nothing and leaves the status line alone.
        meter.onPoll = [&](int) { loop.setPaused(true); };
        loop.setPaused(false);
        loop.run();
        // Three texts were there before this run, so it has added none.
        EXPECT_EQ(window.logStatus.size(), 3);
        EXPECT_EQ(ui.messages().size(), 1);
    }
    // The time source is set for the whole process; an empty one ends the fixed date for later
    // tests.
    setLocalNowSource({});
}

// The scope's sweeps: a pass of the window's own, then 50 ms, ResumeMeter
// and 250 ms of rest; a single sweep is one pass with neither; a pause during
// a sweep still lets the meter resume after it.
class SweepWindow : public Recorder {
public:
    using Recorder::Recorder;
    // Takes the place of the meter's poll: the loop calls this for each pass, and Poll isn't used.
    void pass(CLiveAcquisition&) override
    {
        passedAt.push_back(TickCount());
        // Events are dispatched here too, so a pause can arrive in the middle of a sweep.
        PumpDelay(sweepMs);
        if (onPass)
            onPass(int(passedAt.size()));
    }
    void runEnded() override { ++ended; }
    std::vector<int64_t> passedAt;
    std::function<void(int)> onPass;
    uint32_t sweepMs = 40;
    int ended = 0;
};

TEST_F(LiveLoop, TheScopesSweepsPassResumeAndRest)
{
    // Used instead of the fixture's window, with the same trace and meter.
    SweepWindow sweeps(trace, meter);
    CLiveAcquisition loop(meter, sweeps, LiveLoopRules::forScope());
    // Pausing an idle loop is reported to the window as well, which is why the pauses recorded
    // below begin with true and false.
    loop.setPaused(true);
    sweeps.onPass = [&](int n) {
        if (n == 3)
            loop.setPaused(true);   // Pause during the third sweep
    };
    loop.setPaused(false);
    loop.run();
    EXPECT_EQ(meter.polls(), 0) << "the sweep is the pass";
    ASSERT_EQ(sweeps.passedAt.size(), 3u);
    // The third sweep was paused from inside and still gets its resume.
    ASSERT_EQ(meter.resumedAt.size(), 3u);
    const int64_t resumeAfter = LiveLoopRules::kScopeResumeAfterMs, rest = LiveLoopRules::kScopeRestMs;
    // With a 40 ms sweep the resume comes 90 ms after the sweep began, and the next sweep starts
    // after 340 ms: 40 + 50 + 250.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(meter.resumedAt[i], sweeps.passedAt[i] + sweeps.sweepMs + resumeAfter) << i;
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(sweeps.passedAt[i] - sweeps.passedAt[i - 1], sweeps.sweepMs + resumeAfter + rest) << i;
    EXPECT_EQ(sweeps.ended, 1);
    EXPECT_FALSE(loop.running());

    // A single sweep: one pass, no resume, paused again afterwards.
    sweeps.onPass = nullptr;
    // Starts from a paused loop, lifts the pause for one pass and sets it again, so the window
    // sees false and then true.
    loop.runOnce();
    EXPECT_EQ(sweeps.passedAt.size(), 4u);
    // Still the three from the continuous run: a single sweep sends no ResumeMeter.
    EXPECT_EQ(meter.resumedAt.size(), 3u);
    EXPECT_TRUE(loop.paused());
    // runEnded comes once for each run, whether it made three sweeps or one.
    EXPECT_EQ(sweeps.ended, 2);
    EXPECT_EQ(sweeps.pauses, (std::vector<bool>{true, false, true, false, true}));

    // Pause during the rest ends it at once.
    sweeps.onPass = [&](int n) {
        if (n == 5)
            QTimer::singleShot(0, [&] { loop.setPaused(true); });
    };
    loop.setPaused(false);
    loop.run();
    EXPECT_EQ(sweeps.passedAt.size(), 5u);
    // Less than the 250 ms rest has passed since the last resume, so the loop didn't sit out the
    // full rest before ending.
    EXPECT_LT(TickCount() - meter.resumedAt.back(), rest);
}

} // namespace
