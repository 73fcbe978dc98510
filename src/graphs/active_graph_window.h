#pragma once
// CActiveGraph, "Data Graph": the live graph of a connected meter. The live
// acquisition loop (CLiveAcquisition, the real-time graph's rules) polls;
// every good poll appends each selected variable's value to its series on a
// Real-Time axis, and can be logged to a live data set. "Pause" stops the
// loop and enables "Print", "Save" and "Data Series"; "Resume" picks the
// selection up again and goes on.
//
//   CActiveGraph::run(app.meter(), app.fileTitle(), &mainWindow);   // modal
#include "graphs/graph_series.h"
#include "graphs/graph_window.h"
#include "live/live_acquisition.h"

#include <QTimer>
#include <vector>

class CMeter;
class QLabel;

class CActiveGraph : public CGraphWindow, private CLiveAcquisition::Window {
    Q_OBJECT
public:
    static constexpr int kOpenDelayMs = 100;
    static constexpr int kResumeDelayMs = 10;

    // "A flowmeter type must be chosen first" without a meter; otherwise asks
    // whether to log to the PC, then runs the window modally.
    static void run(CMeter* meter, const QString& fileTitle, QWidget* parent);

    CActiveGraph(CMeter& meter, const QString& fileTitle, bool log, QWidget* parent);
    ~CActiveGraph() override;

    const std::vector<PlottedSeries>& records() const { return m_records; }
    const CLiveAcquisition& loop() const { return m_loop; }
    bool paused() const { return m_loop.paused(); }
    bool running() const { return m_loop.running(); }
    int seriesAdded() const { return m_added; }
    // What the window says while no data arrives (empty while polls succeed).
    QString staleText() const;

    // The buttons' actions.
    void togglePause();
    void requestClose() { m_loop.requestClose(); }
    void dataSeries();
    void reject() override { requestClose(); }

private:
    void tick();
    void synchronise();
    void setUpGraph();
    void showButtons(bool paused);

    // CLiveAcquisition::Window
    void runStarting(bool firstRun) override;
    void showPoll() override;
    void showLogStatus(const QString& text) override;
    void pausedChanged(bool paused) override { showButtons(paused); }
    void freshnessChanged(const LiveFreshness& freshness) override;
    void closeWindow() override;

    CMeter& m_meter;
    QString m_fileTitle;
    CLiveAcquisition m_loop;
    QTimer m_timer;
    QLabel* m_staleLine = nullptr;
    std::vector<PlottedSeries> m_records;
    int m_added = 0;
    bool m_firstRun = true;
};
