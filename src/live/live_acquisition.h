#pragma once
// The live acquisition loop of the windows that poll a meter (the path
// variables monitor, the real-time graph, the scope's continuous sweeps):
// pacing, the automatic pause after failed polls, pause and resume, close
// requests and the live-logging run.
//
// It runs on the GUI thread: every wait inside a poll, an append or a rest
// dispatches events, so the window's buttons act while it runs. They only set
// flags here; the loop is never entered twice, and it tells the window to
// close only once no pass is running.
//
//   class MyWindow : public QDialog, private CLiveAcquisition::Window { ... };
//   CLiveAcquisition loop(meter, *this, LiveLoopRules::forMonitor(meter.modelCode()));
//   if (userSaidYes) loop.log().start();
//   ... from a one-shot timer:   loop.run();
//   Pause button:                loop.togglePause();
//   Close button:                loop.requestClose();
//
// A window whose pass is more than a poll overrides Window::pass (the scope
// sweeps: path, waveform, then the poll).
#include "live/live_log.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

class CMeter;

// What differs between the windows that poll.
struct LiveLoopRules {
    CLiveLog::Owner owner = CLiveLog::Owner::Monitor;
    QString notConnectedText;          // message when polling starts without a connection
    QString failedPollText;            // status bar after a failed poll
    int failuresBeforePause = 0;       // consecutive failed polls that pause; 0: never
    uint32_t restMs = 0;               // rest after every pass (the pause button ends it)
    bool resumeMeterOnStop = false;    // ResumeMeter whenever polling stops
    bool receiveOnEveryRun = true;     // missing parameters received on every run, else on the first only
    bool announceLogUpdate = false;    // "Updating logged Data..." before each append
    // After every pass of a run (not of runOnce): wait this long, then
    // ResumeMeter, before the rest. The wait is not cut short by a pause.
    bool resumeAfterPass = false;
    uint32_t resumeAfterPassMs = 0;

    static constexpr int kMonitorFailuresBeforePause = 10;
    static constexpr uint32_t kMonitorRest2930Ms = 2500;
    static constexpr uint32_t kGraphRest2930Ms = 1000;

    // The monitor: ten failures pause; only the plain 2930 rests, 2.5 s.
    static LiveLoopRules forMonitor(int32_t modelCode);
    // The real-time graph: failures never pause; both 2930 families rest 1 s.
    static LiveLoopRules forGraph(int32_t modelCode);
    // The scope's continuous sweeps: 50 ms, ResumeMeter, 250 ms of rest.
    static constexpr uint32_t kScopeResumeAfterMs = 50;
    static constexpr uint32_t kScopeRestMs = 250;
    static LiveLoopRules forScope();
};

// Whether what a live window shows is current. A failed poll makes it stale
// until the next good one; "since" is when data last arrived (or, when no
// poll has succeeded yet, when the first one was asked for).
struct LiveFreshness {
    bool stale = false;
    bool everReceived = false;
    QDateTime since;          // stale: no data after this
    QDateTime lastData;       // the last good poll (invalid: none yet)

    // "No data since 01/04/27 19:42:05" (with why) while stale, else empty.
    QString text() const;
};

class CLiveAcquisition {
public:
    // The window the loop reports to.
    class Window {
    public:
        virtual ~Window() = default;
        // Before the first pass of every run; `firstRun` on the first run only.
        virtual void runStarting(bool /*firstRun*/) {}
        // After the last pass of a run, once running() is false again.
        virtual void runEnded() {}
        // One pass. The default is the poll (pollOnce); a window whose pass
        // is more than a poll does its own.
        virtual void pass(CLiveAcquisition& loop) { loop.pollOnce(); }
        // After every good poll: show the meter's LiveData.
        virtual void showPoll() = 0;
        // The logging status line changed (logging started its loop, or went off).
        virtual void showLogStatus(const QString& /*text*/) {}
        // The paused flag changed (also by the automatic pause).
        virtual void pausedChanged(bool /*paused*/) {}
        // The values shown became stale, or current again.
        virtual void freshnessChanged(const LiveFreshness& /*freshness*/) {}
        // Close the window now; called once, never while a pass runs.
        virtual void closeWindow() = 0;
    };

    CLiveAcquisition(CMeter& meter, Window& window, LiveLoopRules rules);
    CLiveAcquisition(const CLiveAcquisition&) = delete;
    CLiveAcquisition& operator=(const CLiveAcquisition&) = delete;

    // Polls until paused. Returns at once when a run is already under way (a
    // resume during the last pass: that pass just carries on) or after close.
    // Without a connection: the rules' message, then the window closes.
    void run();
    // Sets the flag only; a running pass ends first. Pausing a running loop
    // sends ResumeMeter (if the rules say so) once the loop has ended.
    void setPaused(bool paused);
    // Pause; or resume and run again.
    void togglePause();
    // One pass now, without the rests (the scope's single sweep); paused
    // afterwards. Nothing when a run is under way.
    void runOnce();
    // The standard pass: Poll, the failure count and automatic pause, the
    // window's showPoll, then the live log.
    void pollOnce();
    // While a run is under way: pause, and close once the pass ends.
    // Otherwise: ResumeMeter (if the rules say so) and close at once.
    void requestClose();

    bool paused() const { return m_paused; }
    bool running() const { return m_running; }
    bool closeRequested() const { return m_closeRequested; }
    bool closed() const { return m_closed; }
    int failedPolls() const { return m_failures; }
    const LiveFreshness& freshness() const { return m_freshness; }
    const LiveLoopRules& rules() const { return m_rules; }
    CLiveLog& log() { return m_log; }
    const CLiveLog& log() const { return m_log; }

private:
    void runPasses(bool once);
    void resumeAfterPass();
    void rest();
    void close();
    void pollFailed();
    void pollSucceeded();

    CMeter& m_meter;
    Window& m_window;
    LiveLoopRules m_rules;
    CLiveLog m_log;
    bool m_paused = false;
    bool m_running = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_firstRun = true;
    int m_failures = 0;
    LiveFreshness m_freshness;
    QDateTime m_firstAsked;
};
