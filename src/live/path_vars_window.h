#pragma once
// The "Path Variables" window: CPathVars polls the meter in a loop that runs
// on the GUI thread: every wait inside a poll dispatches events, so "Pause",
// the section buttons and "Close" act while it runs. They only set flags; the
// loop is never entered twice and the window is never closed under it.
//
//   CPathVars::run(app.meter(), app.fileTitle(), &mainWindow);   // modal
#include "live/live_log.h"
#include "widgets/path_vars_form.h"

#include <QString>

class CMeter;

// The section fields' status of a meter's current values.
CPathVarsForm::SectionState SectionStatusOf(CMeter& meter, int section);

class CPathVars : public CPathVarsForm {
    Q_OBJECT
public:
    static constexpr int kFailuresBeforePause = 10;
    static constexpr uint32_t kOpenDelayMs = 40;
    static constexpr uint32_t k2930PauseMs = 2500;

    // Opens the monitor modally: "A flowmeter type must be chosen first"
    // without a meter; otherwise asks whether to log, then polls until closed.
    // `fileTitle` is the current parameter file's title for the window title.
    static void run(CMeter* meter, const QString& fileTitle, QWidget* parent);

    // Builds the window; `log` tells whether to start a logging run.
    CPathVars(CMeter& meter, const QString& fileTitle, bool log, QWidget* parent);
    ~CPathVars() override;

    bool paused() const { return m_paused; }
    bool loopRunning() const { return m_loopRunning; }
    bool closeRequested() const { return m_closeRequested; }
    const CLiveLog& liveLog() const { return m_log; }
    int failedPolls() const { return m_failures; }

    // The buttons' actions.
    void togglePause();
    void requestClose();

public slots:
    void reject() override;

protected:
    void sectionChosen(int index) override;

private:
    void acquire();
    void pollOnce();
    void display();
    void setPaused(bool paused);
    void finish();

    CMeter* m_meter;
    QString m_fileTitle;
    CLiveLog m_log;
    bool m_paused = false;
    bool m_closeRequested = false;
    bool m_loopRunning = false;
    bool m_finished = false;
    bool m_shownOnce = false;
    int m_failures = 0;
};
