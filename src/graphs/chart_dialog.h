#pragma once
// CChartDlg, "Graph Settings": titles, fonts, colours, border, panning and
// zooming of a graph, and for the bottom, left and right axis the title,
// colours, range, type and automatic flags. EditGraphSettings reads the
// control's values, shows the dialog and on OK writes everything back.
// Nothing is stored: the control keeps the values while its window is open.
#include "graphs/chart_settings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A font as the font chooser takes and gives it.
struct ChartFont {
    QString face;          // at most 31 characters
    int32_t size = 0;      // tenths of a point
    uint32_t color = 0;    // COLORREF
    int height = 0;        // the height the chooser starts from (negative: character height)
};

class CChartDlg : public QDialog {
    Q_OBJECT
public:
    // The platform's choosers, replaceable for tests. False when cancelled.
    using ColorChooser = std::function<bool(uint32_t& color, QWidget* parent)>;
    using FontChooser = std::function<bool(ChartFont& font, QWidget* parent)>;
    static void setColorChooser(ColorChooser chooser);
    static void setFontChooser(FontChooser chooser);

    CChartDlg(const ChartSettings& settings, QWidget* parent);
    ~CChartDlg() override;

    // The values as edited (after OK).
    const ChartSettings& settings() const { return m_settings; }

    // The buttons' actions: colour buttons by the edit they fill, font
    // buttons for the title (-1), the legend (-2) or axis 0, 1, 3.
    void chooseColor(QLineEdit* edit);
    void chooseFont(int which);
    void accept() override;

private:
    struct AxisControls {
        QLabel* labelText = nullptr;
        QLineEdit* label = nullptr;
        QPushButton* font = nullptr;
        QLabel* minText = nullptr;
        QLineEdit* min = nullptr;
        QCheckBox* autoMin = nullptr;
        QLabel* maxText = nullptr;
        QLineEdit* max = nullptr;
        QCheckBox* autoMax = nullptr;
        QLineEdit* increment = nullptr;
        QCheckBox* autoIncrement = nullptr;
        QComboBox* type = nullptr;
        QLineEdit* axisColor = nullptr;
        QLineEdit* gridColor = nullptr;
    };
    void buildAxis(int axis, const QString& title, const QRect& frame);
    void fill();
    void enableForType(int axis);

    ChartSettings m_settings;
    AxisControls m_axes[4];
    QLineEdit* m_title = nullptr;
    QLineEdit* m_chartColor = nullptr;
    QLineEdit* m_backColor = nullptr;
    QComboBox* m_border = nullptr;
    QCheckBox* m_legend = nullptr;
    QCheckBox* m_pan = nullptr;
    QCheckBox* m_zoom = nullptr;
};

// Reads the control's appearance, shows "Graph Settings" modally and on OK
// writes it back and redraws; Cancel writes nothing.
void EditGraphSettings(GraphControl& graph, QWidget* parent);
