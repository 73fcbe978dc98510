#pragma once
// The form the path variables monitor and the record view share: the
// section fields, the section buttons, the path grid (CDisplayGrid, 21 x 11),
// the buttons, the record navigation and the status line, anchored with
// CAnchorLayout on a content widget that scrolls when the window is smaller
// than its layout. It saves ("Save", a top-down .bmp) and prints ("Print",
// document "PathVars") a picture of itself. It knows no meter: the windows
// built on it fill it.
#include "widgets/anchor_layout.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <array>
#include <cfloat>

class CDisplayGrid;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;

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

    // How the meters mark a value they did not report (NoValue): an empty cell.
    static constexpr float kNoValue = FLT_MAX;

    // Section status as the section fields show it.
    struct SectionState {
        bool failed = false;
        bool pathSubstitution = false;
        bool learnMode = false;
        bool full = false;
        int integrationMethod = 0;   // 1 Pipe, 2 Manning, 3 Single Path, 5 Multiple Path
    };

    explicit CPathVarsForm(QWidget* parent);
    ~CPathVarsForm() override;

    QString fieldText(Field field) const;
    CDisplayGrid* grid() const { return m_grid; }
    // The selected section, from 0.
    int selectedSection() const { return m_section; }
    QString statusLineText() const;
    // The scrolled area holding every control, and its size below which the
    // window scrolls instead of squeezing.
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* content() const { return m_content; }
    // Whether the values shown are marked as no longer current, and the
    // window's words for it.
    bool valuesStale() const { return m_stale; }
    QString staleText() const;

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
    // A value, or an empty cell for kNoValue.
    void putValue(int row, int column, const char* format, double value);
    void putSectionStatus(const SectionState& status);
    // Greys the grid and the section fields and shows `text` (stale), or
    // shows them as current again.
    void showStale(bool stale, const QString& text);
    // Which controls the window uses: the monitor or the record view.
    void useMonitorControls();
    void useRecordControls();

    virtual void sectionChosen(int index) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // The grid made anew with its font at `points`, columns sized for it.
    void sizeGrid(qreal points);
    void labelGrid();
    void layoutGrid();

    std::array<QLabel*, FieldCount> m_fields{};
    std::array<QRadioButton*, 5> m_sectionButtons{};
    QGroupBox* m_sectionGroup = nullptr;
    CDisplayGrid* m_grid = nullptr;
    QLabel* m_statusLine = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    int m_topArea = 0;      // the section fields above the grid
    int m_bottomArea = 0;   // the buttons and the status line below it
    QLabel* m_staleLine = nullptr;
    bool m_stale = false;
    CAnchorLayout m_anchors;
};
