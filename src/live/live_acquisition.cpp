/*
 * Runs the polling loop behind the live windows. A run checks the connection, fetches missing
 * parameters, then repeats pass and rest until the paused flag is set. Waits dispatch events, so
 * button handlers can run in the middle of a pass; they change flags, and the loop acts on them
 * when control returns to it. Closing follows the same rule: a request during a run is remembered
 * and carried out after the loop has ended. Poll results also drive the failure count, the
 * freshness state and the live log.
 */
#include "live/live_acquisition.h"

#include "base/file_utils.h"
#include "datalog/time_stamp.h"
#include "meter/meter.h"
#include "platform/host.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QLocale>

LiveLoopRules LiveLoopRules::forMonitor(int32_t modelCode)
{
    LiveLoopRules r;
    r.owner = CLiveLog::Owner::Monitor;
    r.notConnectedText = QStringLiteral("A Flowmeter connection needs to be made first");
    r.failedPollText = QStringLiteral("Data not retrieved");
    r.failuresBeforePause = kMonitorFailuresBeforePause;
    // The 2930 answers best when it is not polled back to back.
    r.restMs = modelCode == int32_t(ModelCode::M2930) ? kMonitorRest2930Ms : 0;
    r.resumeMeterOnStop = true;
    r.receiveOnEveryRun = true;
    r.announceLogUpdate = false;
    return r;
}

LiveLoopRules LiveLoopRules::forGraph(int32_t modelCode)
{
    LiveLoopRules r;
    r.owner = CLiveLog::Owner::Graph;
    r.notConnectedText = QStringLiteral("A Flowmeter connection must be made first");
    r.failedPollText = QStringLiteral("Data not Retrieved");
    r.failuresBeforePause = 0;
    r.restMs = modelCode >= int32_t(ModelCode::M2930) ? kGraphRest2930Ms : 0;
    r.resumeMeterOnStop = false;
    r.receiveOnEveryRun = false;
    r.announceLogUpdate = true;
    return r;
}

LiveLoopRules LiveLoopRules::forScope()
{
    LiveLoopRules r;
    r.owner = CLiveLog::Owner::Monitor;
    r.notConnectedText = QStringLiteral("A Flowmeter connection needs to be made first");
    r.failuresBeforePause = 0;   // every failed sweep says so itself
    r.restMs = kScopeRestMs;
    r.resumeMeterOnStop = false;
    r.receiveOnEveryRun = false;
    r.resumeAfterPass = true;
    r.resumeAfterPassMs = kScopeResumeAfterMs;
    return r;
}

CLiveAcquisition::CLiveAcquisition(CMeter& meter, Window& window, LiveLoopRules rules)
    : m_meter(meter), m_window(window), m_rules(std::move(rules)), m_log(m_rules.owner)
{
}

void CLiveAcquisition::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    m_window.pausedChanged(paused);
}

void CLiveAcquisition::togglePause()
{
    if (m_closed)
        return;
    if (m_paused) {
        setPaused(false);
        // If the last pass is still under way, run() returns at once and the outer loop, finding
        // the flag cleared, carries on. Otherwise this call lasts as long as the new run.
        run();
    } else {
        setPaused(true);
    }
}

void CLiveAcquisition::requestClose()
{
    if (m_closed)
        return;
    if (m_running) {
        setPaused(true);
        m_closeRequested = true;   // the loop closes the window after its pass
        return;
    }
    if (m_rules.resumeMeterOnStop)
        m_meter.ResumeMeter();
    close();
}

void CLiveAcquisition::close()
{
    // Refuses while a run is active, so m_running has to be cleared before anyone calls this.
    // m_closed is set before the window is told, so a close request coming back from closeWindow
    // does nothing.
    if (m_closed || m_running)
        return;
    m_closed = true;
    SetStatusReady();
    m_window.closeWindow();
}

void CLiveAcquisition::run()
{
    runPasses(false);
}

void CLiveAcquisition::runOnce()
{
    runPasses(true);
}

void CLiveAcquisition::runPasses(bool once)
{
    if (m_running || m_closed)
        return;
    if (!m_meter.IsConnected()) {
        host().message(m_rules.notConnectedText);
        m_closeRequested = true;
        close();
        return;
    }
    m_running = true;
    const bool first = m_firstRun;
    m_firstRun = false;
    // The first run fetches parameters when they are not valid; later runs do so only if the rules
    // ask for it.
    if ((first || m_rules.receiveOnEveryRun) && !m_meter.parametersValid())
        m_meter.ReceiveAll();
    m_window.runStarting(first);
    if (m_log.isOn())
        m_window.showLogStatus(m_log.statusText());

    // The loop below needs the flag cleared to make even one pass. For a plain run() the flag is
    // left alone, so a run started while paused makes no pass.
    if (once)
        setPaused(false);
    while (!m_paused) {
        m_window.pass(*this);
        if (once) {
            // Paused again before leaving, so the next togglePause resumes with a continuous run.
            setPaused(true);
            break;
        }
        resumeAfterPass();
        rest();
    }
    // Sent after the pass, never from inside a transfer the button interrupted.
    if (m_rules.resumeMeterOnStop)
        m_meter.ResumeMeter();
    // Cleared before runEnded and close: the window sees running() as false, and close() would
    // return without closing while it is still true.
    m_running = false;
    m_window.runEnded();
    if (m_closeRequested)
        close();
}

void CLiveAcquisition::resumeAfterPass()
{
    if (!m_rules.resumeAfterPass)
        return;
    PumpDelay(m_rules.resumeAfterPassMs);
    m_meter.ResumeMeter();
}

void CLiveAcquisition::rest()
{
    if (m_rules.restMs == 0)
        return;
    // With a rest of 2500 ms beginning at tick 10000, the deadline is 12500. The loop tests the
    // flag again whenever the wait returns, so a pause ends the rest early.
    const int64_t deadline = TickCount() + m_rules.restMs;
    while (!m_paused && TickCount() < deadline)
        PumpWaitUntil(deadline);
}

QString LiveFreshness::text() const
{
    if (!stale)
        return {};
    const QString when = QLocale::c().toString(since, QStringLiteral("MM/dd/yy HH:mm:ss"));
    return everReceived ? QStringLiteral("No data since %1: the last poll failed").arg(when)
                        : QStringLiteral("No data since %1: no poll has succeeded").arg(when);
}

void CLiveAcquisition::pollFailed()
{
    if (m_freshness.stale)
        return;
    m_freshness.stale = true;
    // The time is fixed at the first failure of a series, and further failures return above. With
    // good data at 10:00 and failures at 10:01 and 10:02, the text says 10:00 throughout.
    m_freshness.since = m_freshness.everReceived ? m_freshness.lastData : m_firstAsked;
    m_window.freshnessChanged(m_freshness);
}

void CLiveAcquisition::pollSucceeded()
{
    // The time moves on with each good poll, but the window is told only when the state changes
    // from stale to current.
    m_freshness.lastData = LocalNow();
    m_freshness.everReceived = true;
    if (!m_freshness.stale)
        return;
    m_freshness.stale = false;
    m_freshness.since = {};
    m_window.freshnessChanged(m_freshness);
}

void CLiveAcquisition::pollOnce()
{
    SetStatusText(QStringLiteral("Requesting Data..."));
    // Taken before the poll, so that pollFailed has a valid time to show even if the very first
    // poll fails.
    if (!m_firstAsked.isValid())
        m_firstAsked = LocalNow();
    if (!m_meter.Poll(false)) {
        ++m_failures;
        pollFailed();
        SetStatusText(m_rules.failedPollText);
        // With a limit of 10, the tenth failure in a row pauses. The count restarts, so a resumed
        // run gets ten more tries, and the flag is set before the message so that the loop stops
        // after this pass.
        if (m_rules.failuresBeforePause > 0 && m_failures >= m_rules.failuresBeforePause) {
            m_failures = 0;
            setPaused(true);
            host().message(QStringLiteral("Communication with the flowmeter has failed\n"
                                          "Data Acquisition is being paused automatically\n"
                                          "Please take this time to check connections"));
        }
        return;
    }
    m_failures = 0;
    SetStatusText(QStringLiteral("Showing Data"));
    pollSucceeded();
    m_window.showPoll();
    SetStatusText(QStringLiteral("Checking Log"));
    if (!m_log.isOn())
        return;
    if (m_rules.announceLogUpdate)
        SetStatusText(QStringLiteral("Updating logged Data..."));
    // The log status is refreshed just when an append fails; a good append leaves the line as it
    // is. Failed polls returned earlier, so they add nothing to the log.
    if (!m_log.append(m_meter))
        m_window.showLogStatus(m_log.statusText());
}
