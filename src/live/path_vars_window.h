#pragma once
// The "Path Variables" window: a thin window over the live acquisition loop
// (CLiveAcquisition), which polls on the GUI thread; "Pause", the section
// buttons and "Close" act while it runs. The window shows each good poll.
//
//   CPathVars::run(app.meter(), app.fileTitle(), &mainWindow);   // modal
#include "live/live_acquisition.h"
#include "widgets/path_vars_form.h"

#include <QString>

class CMeter;

// The section fields' status of a meter's current values.
CPathVarsForm::SectionState SectionStatusOf(CMeter& meter, int section);

class CPathVars : public CPathVarsForm, private CLiveAcquisition::Window {
    Q_OBJECT
public:
    static constexpr int kFailuresBeforePause = LiveLoopRules::kMonitorFailuresBeforePause;
    static constexpr uint32_t kOpenDelayMs = 40;
    static constexpr uint32_t k2930PauseMs = LiveLoopRules::kMonitorRest2930Ms;

    // Opens the monitor modally: "A flowmeter type must be chosen first"
    // without a meter; otherwise asks whether to log, then polls until closed.
    // `fileTitle` is the current parameter file's title for the window title.
    static void run(CMeter* meter, const QString& fileTitle, QWidget* parent);

    // Builds the window; `log` tells whether to start a logging run.
    CPathVars(CMeter& meter, const QString& fileTitle, bool log, QWidget* parent);
    ~CPathVars() override;

    bool paused() const { return m_loop.paused(); }
    bool loopRunning() const { return m_loop.running(); }
    bool closeRequested() const { return m_loop.closeRequested(); }
    const CLiveLog& liveLog() const { return m_loop.log(); }
    int failedPolls() const { return m_loop.failedPolls(); }

    // The buttons' actions.
    void togglePause() { m_loop.togglePause(); }
    void requestClose() { m_loop.requestClose(); }

public slots:
    void reject() override;

protected:
    void sectionChosen(int index) override;

private:
    // CLiveAcquisition::Window
    void showPoll() override;
    void showLogStatus(const QString& text) override { setStatusLine(text); }
    void pausedChanged(bool paused) override;
    void freshnessChanged(const LiveFreshness& freshness) override { showStale(freshness.stale, freshness.text()); }
    void closeWindow() override;

    void display();

    CMeter* m_meter;
    QString m_fileTitle;
    CLiveAcquisition m_loop;
    bool m_shownOnce = false;
};
