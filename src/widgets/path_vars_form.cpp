#include "widgets/path_vars_form.h"

#include "widgets/display_grid.h"
#include "widgets/picture_file.h"
#include "widgets/window_print.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>

namespace {

const char* const kFieldLabels[CPathVarsForm::FieldCount] = {
    "Flow", "Section Level", "Section Full", "Volume", "Temperature",
    "Learn Mode", "Section Status", "Integration", "Path Substitution"};
const char* const kFieldInitial[CPathVarsForm::FieldCount] = {
    "0.0", "0.0", "No", "0", "0.0", "Off", "Good", "Pipe", "Off"};
const char* const kFieldNames[CPathVarsForm::FieldCount] = {
    "flowValue", "levelValue", "fullValue", "volumeValue", "temperatureValue",
    "learnValue", "statusValue", "integrationValue", "substitutionValue"};

const char* const kRowLabels[CPathVarsForm::GridRows] = {
    "", "Velocity", "Gain dB", "Gain %", "S/N", "Travel Time uS", "Forward", "Reverse",
    "Delta Time nS", "VSound", "", "Envelope Time uS", "Forward", "Reverse",
    "Path Out of Water", "Path Fail", "Path Velocity Error", "Detection Method", "", "Level", "Status"};

constexpr int kTopArea = 106;      // section fields above the grid
constexpr int kFreeHeight = 260;   // window height beyond the grid

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

QString integrationText(int method)
{
    switch (method) {
    case 1: return QStringLiteral("Pipe");
    case 2: return QStringLiteral("Manning");
    case 3: return QStringLiteral("Single Path");
    case 5: return QStringLiteral("Multiple Path");
    default: return QStringLiteral("Unknown");
    }
}

} // namespace

CPathVarsForm::CPathVarsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PathVarsForm"));
    setSizeGripEnabled(true);
    buildControls();
}

CPathVarsForm::~CPathVarsForm() = default;

void CPathVarsForm::buildControls()
{
    m_grid = new CDisplayGrid(this);
    m_grid->setObjectName(QStringLiteral("TheGrid"));
    m_grid->Create(GridRows, GridColumns, 1, 1);
    labelGrid();
    const int pathWidth = m_grid->DefaultCellWidth() * 80 / 100;
    // 140 % of a cell fits the labels in Arial; a wider stand-in face gets what it needs.
    int labelWidth = m_grid->DefaultCellWidth() * 140 / 100;
    const QFontMetrics labels(m_grid->Cell(1, 0)->font);
    for (const char* text : kRowLabels)
        labelWidth = std::max(labelWidth, labels.horizontalAdvance(QString::fromLatin1(text)) + 2 * m_grid->TextMargin() + 2);
    m_grid->SetColumnWidth(0, labelWidth);
    for (int c = 1; c < GridColumns; ++c)
        m_grid->SetColumnWidth(c, pathWidth);
    m_grid->resize(10 * pathWidth + labelWidth + 13, GridRows * m_grid->DefaultCellHeight() + 23);

    const int width = std::max(m_grid->width() + 20, 900);
    const int height = m_grid->height() + kFreeHeight;
    resize(width, height);
    // Over the main window's client area, below its menu.
    if (QWidget* owner = parentWidget()) {
        auto* frame = qobject_cast<QMainWindow*>(owner);
        QWidget* client = frame && frame->centralWidget() ? frame->centralWidget() : owner;
        move(client->mapToGlobal(QPoint(0, 0)));
    }

    // Section fields: three columns of label and value.
    for (int f = 0; f < FieldCount; ++f) {
        const int col = f / 3, row = f % 3;
        const int x = 10 + col * 290, y = 10 + row * 28;
        auto* label = new QLabel(QString::fromLatin1(kFieldLabels[f]), this);
        label->setGeometry(x, y, 120, 24);
        auto* value = new QLabel(QString::fromLatin1(kFieldInitial[f]), this);
        value->setObjectName(QString::fromLatin1(kFieldNames[f]));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setGeometry(x + 125, y, 150, 24);
        m_fields[f] = value;
    }

    const int y0 = height - 104;
    m_sectionGroup = new QGroupBox(QStringLiteral(" Currently Viewing "), this);
    m_sectionGroup->setObjectName(QStringLiteral("sectionGroup"));
    m_sectionGroup->setGeometry(8, y0, 440, 50);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(QStringLiteral("Section %1").arg(i + 1), m_sectionGroup);
        button->setObjectName(QStringLiteral("section%1").arg(i + 1));
        button->setGeometry(10 + i * 86, 20, 84, 24);
        connect(button, &QRadioButton::clicked, this, [this, i] { sectionChosen(i); });
        m_sectionButtons[i] = button;
    }

    m_first = makeButton(this, QStringLiteral("<<"), "firstButton", QRect(460, y0 + 2, 40, 26));
    m_prev = makeButton(this, QStringLiteral("<"), "prevButton", QRect(504, y0 + 2, 40, 26));
    m_next = makeButton(this, QStringLiteral(">"), "nextButton", QRect(548, y0 + 2, 40, 26));
    m_last = makeButton(this, QStringLiteral(">>"), "lastButton", QRect(592, y0 + 2, 40, 26));
    m_recordLabel = new QLabel(QStringLiteral("Record # 1"), this);
    m_recordLabel->setObjectName(QStringLiteral("recordLabel"));
    m_recordLabel->setGeometry(642, y0 + 2, 140, 26);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("recordSlider"));
    m_slider->setGeometry(460, y0 + 32, 320, 22);

    const int right = width - 8;
    m_print = makeButton(this, QStringLiteral("Print"), "printButton", QRect(right - 250, y0 + 12, 80, 28));
    m_save = makeButton(this, QStringLiteral("Save"), "saveButton", QRect(right - 164, y0 + 12, 80, 28));
    m_help = makeButton(this, QStringLiteral("?"), "helpButton", QRect(right - 78, y0 + 12, 78, 28));
    m_recHelp = makeButton(this, QStringLiteral("?"), "recordHelpButton", QRect(right - 78, y0 + 12, 78, 28));
    m_pause = makeButton(this, QStringLiteral("Pause"), "pauseButton", QRect(8, y0 + 58, 90, 28));
    m_close = makeButton(this, QStringLiteral("Close"), "closeButton", QRect(106, y0 + 58, 90, 28));

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFrameShape(QFrame::Panel);
    m_statusLine->setFrameShadow(QFrame::Sunken);
    m_statusLine->setGeometry(4, height - 20, width - 8, 18);

    m_staleLine = new QLabel(this);
    m_staleLine->setObjectName(QStringLiteral("staleLine"));
    m_staleLine->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_staleLine->setGeometry(206, y0 + 58, std::max(100, right - 250 - 206), 28);
    m_staleLine->hide();

    connect(m_save, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printPicture(); });

    m_anchors.SetOwner(this);
    for (QLabel* field : m_fields)
        m_anchors.AddControl(field, ANCHOR_LEFT | ANCHOR_TOP);
    for (QWidget* w : {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_sectionGroup),
                       static_cast<QWidget*>(m_close)})
        m_anchors.AddControl(w, ANCHOR_LEFT | ANCHOR_BOTTOM);
    for (QWidget* w : {m_print, m_save, m_help, m_recHelp})
        m_anchors.AddControl(w, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (QWidget* w : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_prev),
                       static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_last),
                       static_cast<QWidget*>(m_recordLabel), static_cast<QWidget*>(m_slider)})
        m_anchors.AddControl(w, ANCHOR_LEFT | ANCHOR_BOTTOM);
    m_anchors.AddControl(m_statusLine, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    m_anchors.AddControl(m_staleLine, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    layoutGrid();
}

void CPathVarsForm::labelGrid()
{
    for (int c = 1; c < GridColumns; ++c)
        m_grid->SetCellText(0, c, QStringLiteral("Path-%1").arg(c));
    for (int r = 1; r < GridRows; ++r) {
        m_grid->SetCellText(r, 0, QString::fromLatin1(kRowLabels[r]));
        m_grid->SetCellAlignment(r, 0, 1);
        for (int c = 1; c < GridColumns; ++c)
            m_grid->SetCellAlignment(r, c, 4);
    }
    for (int c = 1; c <= 8; ++c)
        m_grid->SetCellText(RowLevelHeading, c, QStringLiteral("Level %1").arg(c));
    m_grid->SetLabelRow(RowLevelHeading, true);
    for (int c = 1; c < GridColumns; ++c)
        m_grid->SetCellAlignment(0, c, 4);
    for (int r : {int(RowTravelFwd), int(RowTravelRev), int(RowEnvelopeFwd), int(RowEnvelopeRev)})
        m_grid->SetCellAlignment(r, 0, 7);
}

void CPathVarsForm::layoutGrid()
{
    const int x = std::max(1, (width() - m_grid->width()) / 2);
    const int y = std::max(1, (height() - m_grid->height()) * 100 / 245);
    m_grid->move(x, y);
}

void CPathVarsForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_anchors.ResizeAll();
    layoutGrid();
}

QString CPathVarsForm::fieldText(Field field) const
{
    return field >= 0 && field < FieldCount ? m_fields[field]->text() : QString();
}

void CPathVarsForm::setField(Field field, const QString& text)
{
    if (field >= 0 && field < FieldCount)
        m_fields[field]->setText(text);
}

QString CPathVarsForm::statusLineText() const
{
    return m_statusLine->text();
}

void CPathVarsForm::setStatusLine(const QString& text)
{
    m_statusLine->setText(text);
}

void CPathVarsForm::showSections(bool fiveSections)
{
    m_sectionButtons[4]->setVisible(fiveSections);
}

void CPathVarsForm::selectSection(int index)
{
    if (index < 0 || index >= int(m_sectionButtons.size()))
        return;
    m_section = index;
    m_sectionButtons[index]->setChecked(true);
}

void CPathVarsForm::clearValueCells()
{
    for (int c = 1; c < GridColumns; ++c)
        for (int r = RowVelocity; r <= RowDetection; ++r)
            m_grid->SetCellText(r, c, QString());
}

void CPathVarsForm::putValue(int row, int column, const char* format, double value)
{
    if (value == double(kNoValue))
        m_grid->SetCellText(row, column, QString());
    else
        m_grid->SetCellFormatted(row, column, format, value);
}

void CPathVarsForm::putSectionStatus(const SectionState& status)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); };
    setField(SectionStatus, status.failed ? QStringLiteral("Failed") : QStringLiteral("Good"));
    setField(PathSubstitution, onOff(status.pathSubstitution));
    setField(LearnMode, onOff(status.learnMode));
    setField(Integration, integrationText(status.integrationMethod));
    setField(SectionFull, status.full ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void CPathVarsForm::showStale(bool stale, const QString& text)
{
    m_stale = stale;
    m_grid->SetDimmed(stale);
    for (QLabel* field : m_fields)
        field->setEnabled(!stale);
    m_staleLine->setText(stale ? text : QString());
    m_staleLine->setVisible(stale);
}

QString CPathVarsForm::staleText() const
{
    return m_stale ? m_staleLine->text() : QString();
}

void CPathVarsForm::useMonitorControls()
{
    for (QWidget* w : {static_cast<QWidget*>(m_recHelp), static_cast<QWidget*>(m_print),
                       static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_prev),
                       static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_last),
                       static_cast<QWidget*>(m_recordLabel), static_cast<QWidget*>(m_slider)})
        w->hide();
    m_pause->show();
    m_help->show();
}

void CPathVarsForm::useRecordControls()
{
    m_pause->hide();
    m_help->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_recHelp), static_cast<QWidget*>(m_print),
                       static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_prev),
                       static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_last),
                       static_cast<QWidget*>(m_recordLabel), static_cast<QWidget*>(m_slider)})
        w->show();
}

QImage CPathVarsForm::picture()
{
    return grab().toImage();
}

bool CPathVarsForm::savePicture()
{
    return SavePictureAsBmp(picture());
}

bool CPathVarsForm::printPicture()
{
    return PrintPicture(picture(), QStringLiteral("PathVars"));
}
