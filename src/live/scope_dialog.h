#pragma once
// CScopeDlg: the processed signal viewer of the 3640 family. In live mode it
// enters scope mode on the connected meter (CScopeSession), sweeps one path
// at a time, single or continuous (CLiveAcquisition), and "Close" waits for
// "Restore Config". In file mode it shows saved traces: only open, print
// and "Close" work.
//
//   CScopeDlg::run(meter, CScopeDlg::Mode::Live, parent);   // modal
//
// A window that lets the program close or disconnect asks offerLeave()
// first: while scope mode is entered it offers the restore.
#include "live/live_acquisition.h"
#include "live/scope_pane.h"
#include "live/scope_session.h"

#include <QDialog>
#include <array>

class CMeter;
class CScope;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;

class CScopeDlg : public QDialog, private CLiveAcquisition::Window {
    Q_OBJECT
public:
    enum class Mode { Live, File };
    static constexpr int kStartDelayMs = 100;

    // "A flowmeter type must be chosen first" without a meter; else modal.
    static void run(CMeter* meter, Mode mode, QWidget* parent);

    CScopeDlg(CMeter& meter, Mode mode, QWidget* parent, QString tempFile = CScopeSession::defaultTempFile());
    ~CScopeDlg() override;

    // Asked before the program closes or disconnects the meter. While scope
    // mode is entered it offers "Restore Config" (or leaving without it, said
    // out loud); true when leaving may go on, and the dialog has then closed.
    bool offerLeave();

    bool fileMode() const { return m_mode == Mode::File; }
    // The meter was connected when the dialog opened.
    bool connectedAtOpening() const { return m_connected; }
    // The start timer has run (scope mode entered or not).
    bool started() const { return m_started; }
    bool acquiring() const { return m_loop.running(); }
    const CScopeSession& session() const { return m_session; }
    CScope* forwardPane() const { return m_forward; }
    CScope* reversePane() const { return m_reverse; }
    QStringList readoutTexts() const;
    bool readoutsShown() const;
    // The whole dialog as a picture (what "Print" prints).
    QImage picture();

    // The buttons' actions.
    void singleSweep();
    void continuous();
    void pause();
    bool restoreConfig();
    bool saveTrace();
    bool openTrace();
    bool print();

public slots:
    void reject() override;
    // Ends a continuous acquisition too, so the dialog never goes while it runs.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // CLiveAcquisition::Window
    void runStarting(bool firstRun) override;
    void runEnded() override;
    void pass(CLiveAcquisition& loop) override;
    void showPoll() override {}
    void closeWindow() override;

    void buildControls();
    void start();
    void layoutPanes();
    void updateControls();
    void showReadouts(const ScopeReadouts& readouts);
    void finish();

    CMeter& m_meter;
    Mode m_mode;
    bool m_connected;
    bool m_started = false;
    CScopeSession m_session;
    CLiveAcquisition m_loop;
    ScopeDrawing m_drawing;

    QSpinBox* m_zoom = nullptr;
    QSpinBox* m_path = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_pathLabel = nullptr;
    QRadioButton* m_waveform = nullptr;
    QRadioButton* m_envelope = nullptr;
    QCheckBox* m_displayVariables = nullptr;
    QCheckBox* m_buildHistory = nullptr;
    QPushButton* m_single = nullptr;
    QPushButton* m_continuous = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_restore = nullptr;
    QToolButton* m_print = nullptr;
    QToolButton* m_open = nullptr;
    QToolButton* m_save = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_readoutRow = nullptr;
    std::array<QLabel*, 6> m_readouts{};
    CScope* m_forward = nullptr;
    CScope* m_reverse = nullptr;
};
