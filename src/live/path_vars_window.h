#pragma once
// The "Path Variables" window and the form it shares with the record view.
//
// CPathVarsForm builds the window both use: the section fields, the section
// buttons, the path grid (CDisplayGrid, 21 x 11), the buttons, the record
// navigation and the status line, anchored with CAnchorLayout. It also saves
// ("Save", a top-down .bmp) and prints ("Print", document "PathVars") a
// picture of itself.
//
// CPathVars polls the meter in a loop that runs on the GUI thread: every wait
// inside a poll dispatches events, so "Pause", the section buttons and
// "Close" act while it runs. They only set flags; the loop is never entered
// twice and the window is never closed under it.
//
//   CPathVars::run(app.meter(), app.fileTitle(), &mainWindow);   // modal
#include "live/live_log.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "app/anchor_layout.h"

class CMeter;
class CDisplayGrid;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSlider;

// Writes a 32-bit top-down Windows bitmap ("BM", pixel data at 54, a 40-byte
// info header with a negative height). False with `error` set on failure.
bool WriteBmpFile(const QImage& image, const QString& path, QString* error = nullptr);

// Where a picture of `picture` pixels goes on a page `pageWidth` pixels wide:
// 80 % of the page width, margins of 10 % of it at the left and top. The
// scale is a real number, so a window wider than the page still prints.
QRectF PrintPlacement(int pageWidth, const QSize& picture);

class CPathVarsForm : public QDialog {
    Q_OBJECT
public:
    enum Field {
        Flow, SectionLevel, SectionFull, Volume, Temperature, LearnMode,
        SectionStatus, Integration, PathSubstitution, FieldCount
    };
    // Grid rows.
    enum Row {
        RowVelocity = 1, RowGainDb, RowGainPct, RowSnr, RowTravelHeading, RowTravelFwd, RowTravelRev,
        RowDeltaTime, RowVSound, RowBlank, RowEnvelopeHeading, RowEnvelopeFwd, RowEnvelopeRev,
        RowOutOfWater, RowFail, RowVelocityError, RowDetection, RowLevelHeading, RowLevel, RowLevelStatus,
        GridRows
    };
    static constexpr int GridColumns = 11;

    // Chooses and prepares the printer for "Print"; false when cancelled.
    // The program shows the print dialog; tests print to a PDF file.
    using PrinterChooser = std::function<bool(QPrinter&)>;
    static void setPrinterChooser(PrinterChooser chooser);

    CPathVarsForm(CMeter* meter, QWidget* parent);
    ~CPathVarsForm() override;

    QString fieldText(Field field) const;
    CDisplayGrid* grid() const { return m_grid; }
    // The selected section, from 0.
    int selectedSection() const { return m_section; }
    QString statusLineText() const;

    // The window drawn into an image of its size.
    QImage picture();
    // "Save": asks for a .bmp file and writes the picture.
    bool savePicture();
    // "Print": one page with the picture.
    bool printPicture();

protected:
    void setField(Field field, const QString& text);
    void setStatusLine(const QString& text);
    // Section buttons 1..5; `fiveSections` shows "Section 5".
    void showSections(bool fiveSections);
    void selectSection(int index);
    // Rows 1..17 of the path columns.
    void clearValueCells();
    // A value, or an empty cell for NoValue.
    void putValue(int row, int column, const char* format, float value);
    void putSectionStatus(CMeter& meter, int section);
    // Which controls the window uses: the monitor or the record view.
    void useMonitorControls();
    void useRecordControls();

    virtual void sectionChosen(int index) = 0;

    void resizeEvent(QResizeEvent* event) override;

    CMeter* m_meter;
    int m_section = 0;
    QPushButton* m_pause = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_recHelp = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QLabel* m_recordLabel = nullptr;
    QSlider* m_slider = nullptr;

private:
    void buildControls();
    void labelGrid();
    void layoutGrid();

    std::array<QLabel*, FieldCount> m_fields{};
    std::array<QRadioButton*, 5> m_sectionButtons{};
    QGroupBox* m_sectionGroup = nullptr;
    CDisplayGrid* m_grid = nullptr;
    QLabel* m_statusLine = nullptr;
    CAnchorLayout m_anchors;
};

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

    QString m_fileTitle;
    CLiveLog m_log;
    bool m_paused = false;
    bool m_closeRequested = false;
    bool m_loopRunning = false;
    bool m_finished = false;
    bool m_shownOnce = false;
    int m_failures = 0;
};
