/*
 * Builds a dialog of fixed geometry around a grid of path values and offers derived windows the
 * means to fill it. The constructor measures the font, shrinks the grid until the layout fits the
 * screen, places every control and then registers the anchors. From then on a resize of the
 * content widget moves the anchored controls and places the grid again. Derived windows choose one
 * of the two control sets, write values through the protected setters and answer section clicks in
 * sectionChosen. Saving and printing both start from the same grabbed image.
 */
#include "widgets/path_vars_form.h"

#include "widgets/display_grid.h"
#include "widgets/picture_file.h"
#include "widgets/screen_fit.h"
#include "widgets/window_print.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This table and the next two are indexed by Field, so their order must follow the enum. A missing
// entry would be a null pointer.
const char* const kFieldLabels[CPathVarsForm::FieldCount] = {
    "Flow", "Section Level", "Section Full", "Volume", "Temperature",
    "Learn Mode", "Section Status", "Integration", "Path Substitution"};
const char* const kFieldInitial[CPathVarsForm::FieldCount] = {
    "0.0", "0.0", "No", "0", "0.0", "Off", "Good", "Pipe", "Off"};
const char* const kFieldNames[CPathVarsForm::FieldCount] = {
    "flowValue", "levelValue", "fullValue", "volumeValue", "temperatureValue",
    "learnValue", "statusValue", "integrationValue", "substitutionValue"};

// Indexed by Row. The empty entries are the corner cell, RowBlank (10) and RowLevelHeading (18),
// whose texts stand in the path columns instead.
const char* const kRowLabels[CPathVarsForm::GridRows] = {
    "", "Velocity", "Gain dB", "Gain %", "S/N", "Travel Time uS", "Forward", "Reverse",
    "Delta Time nS", "VSound", "", "Envelope Time uS", "Forward", "Reverse",
    "Path Out of Water", "Path Fail", "Path Velocity Error", "Detection Method", "", "Level", "Status"};

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // one of them.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

// Codes outside the list, such as 0 or 4, give "Unknown".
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

constexpr qreal kGridPoints = 15;
constexpr qreal kSmallestGridPoints = 9;

} // namespace

CPathVarsForm::CPathVarsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PathVarsForm"));
    setSizeGripEnabled(true);
    // sectionChosen is still pure virtual while this constructor runs. buildControls only connects
    // it to the buttons and must not call it.
    buildControls();
}

CPathVarsForm::~CPathVarsForm() = default;

// The order matters: the grid is sized first because the width and height of the layout come from
// it, the controls are placed from that size, and the anchors and the event filter follow once
// everything has its place.
void CPathVarsForm::buildControls()
{
    // The controls live on a content widget inside a scroll area: the content
    // never gets smaller than the layout below, a smaller window scrolls.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("formScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("formContent"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    QWidget* const content = m_content;

    m_grid = new CDisplayGrid(content);
    m_grid->setObjectName(QStringLiteral("TheGrid"));
    sizeGrid(kGridPoints);

    // Sizes follow the font, so larger faces and scales do not cut texts.
    const QFontMetrics fm(font());
    const int lineHeight = std::max(24, fm.height() + 8);
    const int buttonHeight = std::max(28, fm.height() + 12);
    const auto textWidth = [&fm](const QString& text, int extra) { return fm.horizontalAdvance(text) + extra; };

    // Section fields: three columns of label and value.
    int labelColumn = 120;
    for (const char* text : kFieldLabels)
        labelColumn = std::max(labelColumn, textWidth(QString::fromLatin1(text), 8));
    // The sample text reserves room for a long signed number, so a changing value does not need a
    // new layout.
    const int valueColumn = std::max(150, textWidth(QStringLiteral("-0000000000.000"), 12));
    const int fieldStride = labelColumn + 5 + valueColumn + 15;
    for (int f = 0; f < FieldCount; ++f) {
        // Fields fill column by column: Temperature is field 4, so column 1, row 1. With a line
        // height of 24, a label column of 120 and a value column of 150, the stride is 290 and its
        // label stands at x 300, y 34.
        const int col = f / 3, row = f % 3;
        const int x = 10 + col * fieldStride, y = 8 + row * (lineHeight + 2);
        auto* label = new QLabel(QString::fromLatin1(kFieldLabels[f]), content);
        label->setGeometry(x, y, labelColumn, lineHeight);
        auto* value = new QLabel(QString::fromLatin1(kFieldInitial[f]), content);
        value->setObjectName(QString::fromLatin1(kFieldNames[f]));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setGeometry(x + labelColumn + 5, y, valueColumn, lineHeight);
        m_fields[f] = value;
    }
    // Three field rows with their margins: 92 pixels at a line height of 24.
    m_topArea = 8 + 3 * (lineHeight + 2) + 6;

    // The bottom rows: the section group with the record navigation beside
    // it, then Pause and Close on the left and Print, Save and "?" on the right.
    int radioWidth = 84;
    for (int i = 0; i < 5; ++i)
        radioWidth = std::max(radioWidth, textWidth(QStringLiteral("Section %1").arg(i + 1), 30));
    const int groupHeight = std::max(50, lineHeight + fm.height() + 12);
    const int groupWidth = 20 + 5 * (radioWidth + 2);
    const int navButton = std::max(40, textWidth(QStringLiteral(">>"), 20));
    const int recordWidth = textWidth(QStringLiteral("Record #0000000"), 10);
    const int navWidth = 4 * navButton + 12 + 10 + recordWidth;
    const int rowButton = std::max(80, textWidth(QStringLiteral("Resume"), 24));
    const int statusHeight = std::max(18, fm.height() + 4);
    // Margins, section group, button row and status line from top to bottom. A font height of 16
    // gives 6 + 52 + 4 + 28 + 4 + 20 + 2 = 116.
    m_bottomArea = 6 + groupHeight + 4 + buttonHeight + 4 + statusHeight + 2;

    // The widest of three rows decides: the section fields, the section group with the navigation,
    // or the bottom buttons with at least 40 pixels kept for the stale text.
    const int controlsWidth = std::max({10 + 2 * fieldStride + labelColumn + 5 + valueColumn + 10,
                                        8 + groupWidth + 12 + navWidth + 8,
                                        8 + 2 * rowButton + 8 + 40 + 3 * rowButton + 16 + 8});
    // Captures by reference and reads the grid's present size, so each call after sizeGrid gives a
    // new result.
    const auto layoutSize = [&] {
        return QSize(std::max(m_grid->width() + 20, controlsWidth), m_topArea + m_grid->height() + m_bottomArea);
    };
    // On a small screen the grid's font steps down until the whole layout
    // fits (room left for the window frame); below the smallest it scrolls.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        const QSize room = screen->availableGeometry().size() - kWindowFrameAllowance;
        // The fit is tested before each step, so a layout that fits at 15 points leaves the grid
        // as it is. The last pass sets 9 points without a further test, and the scroll area takes
        // what is left over.
        for (qreal points = kGridPoints - 1; points >= kSmallestGridPoints; points -= 1) {
            const QSize need = layoutSize();
            if (need.width() <= room.width() && need.height() <= room.height())
                break;
            sizeGrid(points);
        }
    }
    const int width = layoutSize().width();
    const int height = layoutSize().height();
    // The minimum stops the resizable scroll area from squeezing the content below the layout;
    // scroll bars appear instead.
    content->setMinimumSize(width, height);
    content->resize(width, height);

    const int y0 = height - m_bottomArea + 6;
    m_sectionGroup = new QGroupBox(QStringLiteral(" Currently Viewing "), content);
    m_sectionGroup->setObjectName(QStringLiteral("sectionGroup"));
    m_sectionGroup->setGeometry(8, y0, groupWidth, groupHeight);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(QStringLiteral("Section %1").arg(i + 1), m_sectionGroup);
        button->setObjectName(QStringLiteral("section%1").arg(i + 1));
        button->setGeometry(10 + i * (radioWidth + 2), groupHeight - lineHeight - 4, radioWidth, lineHeight);
        // clicked comes from the user only, not from setChecked, so selectSection can check a
        // button without calling sectionChosen. The index is captured by value, since the loop
        // variable is gone by then.
        connect(button, &QRadioButton::clicked, this, [this, i] { sectionChosen(i); });
        m_sectionButtons[i] = button;
    }

    const int navX = 8 + groupWidth + 12;
    const int navRow = std::max(26, fm.height() + 10);
    m_first = makeButton(content, QStringLiteral("<<"), "firstButton", QRect(navX, y0, navButton, navRow));
    m_prev = makeButton(content, QStringLiteral("<"), "prevButton", QRect(navX + (navButton + 4), y0, navButton, navRow));
    m_next = makeButton(content, QStringLiteral(">"), "nextButton", QRect(navX + 2 * (navButton + 4), y0, navButton, navRow));
    m_last = makeButton(content, QStringLiteral(">>"), "lastButton", QRect(navX + 3 * (navButton + 4), y0, navButton, navRow));
    m_recordLabel = new QLabel(QStringLiteral("Record # 1"), content);
    m_recordLabel->setObjectName(QStringLiteral("recordLabel"));
    m_recordLabel->setGeometry(navX + 4 * (navButton + 4) + 10, y0, recordWidth, navRow);
    m_slider = new QSlider(Qt::Horizontal, content);
    m_slider->setObjectName(QStringLiteral("recordSlider"));
    const int sliderHeight = std::max(22, m_slider->sizeHint().height());
    m_slider->setGeometry(navX, y0 + groupHeight - sliderHeight, navWidth, sliderHeight);

    const int y1 = y0 + groupHeight + 4;
    const int right = width - 8;
    m_print = makeButton(content, QStringLiteral("Print"), "printButton",
                         QRect(right - 3 * rowButton - 16, y1, rowButton, buttonHeight));
    m_save = makeButton(content, QStringLiteral("Save"), "saveButton",
                        QRect(right - 2 * rowButton - 8, y1, rowButton, buttonHeight));
    // Both "?" buttons share one rectangle. useMonitorControls and useRecordControls each show one
    // and hide the other.
    m_help = makeButton(content, QStringLiteral("?"), "helpButton", QRect(right - rowButton, y1, rowButton, buttonHeight));
    m_recHelp = makeButton(content, QStringLiteral("?"), "recordHelpButton",
                           QRect(right - rowButton, y1, rowButton, buttonHeight));
    m_pause = makeButton(content, QStringLiteral("Pause"), "pauseButton", QRect(8, y1, rowButton, buttonHeight));
    m_close = makeButton(content, QStringLiteral("Close"), "closeButton",
                         QRect(8 + rowButton + 8, y1, rowButton, buttonHeight));

    m_statusLine = new QLabel(content);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFrameShape(QFrame::Panel);
    m_statusLine->setFrameShadow(QFrame::Sunken);
    m_statusLine->setGeometry(4, height - statusHeight - 2, width - 8, statusHeight);

    // Between Close and the buttons on the right, where the monitor has room.
    m_staleLine = new QLabel(content);
    m_staleLine->setObjectName(QStringLiteral("staleLine"));
    m_staleLine->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_staleLine->setWordWrap(true);
    const int staleLeft = 8 + 2 * rowButton + 8 + 12;
    // The width runs from Close to Print less the gaps, with 40 pixels as the floor.
    m_staleLine->setGeometry(staleLeft, y1, std::max(40, right - 3 * rowButton - 16 - 12 - staleLeft), buttonHeight);
    m_staleLine->hide();

    connect(m_save, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printPicture(); });

    // Anchors are given only after all geometry is set. The grid has none, because layoutGrid
    // works out its place from the content size.
    m_anchors.SetOwner(content);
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

    m_scroll->setWidget(content);
    // Installed last, so the filter handles a resize only when the controls and their anchors
    // exist.
    content->installEventFilter(this);

    // The whole layout when the screen has room, else what the screen has.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    QSize size(width, height);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() - kWindowFrameAllowance);
    resize(size);
    // Over the main window's client area, below its menu, as far as the
    // screen allows: a main window low on the screen must not push it off.
    if (QWidget* owner = parentWidget()) {
        auto* frame = qobject_cast<QMainWindow*>(owner);
        QWidget* client = frame && frame->centralWidget() ? frame->centralWidget() : owner;
        QPoint at = client->mapToGlobal(QPoint(0, 0));
        if (screen)
            at = fitOnScreen(QRect(at, size), screen->availableGeometry()).topLeft();
        move(at);
    }
}

// The font must be set before Create, because cells take it when they are made. Create also
// discards the old cells, so labels, alignments and column widths are set again each time. With a
// default cell of 40 x 16 and labels that fit, the columns are 56 and 32 wide and the grid is 389
// x 359.
void CPathVarsForm::sizeGrid(qreal points)
{
    m_grid->SetFontPointSize(points);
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
}

// Codes 1, 4 and 7 are centred vertically and set the text left, centred and right.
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
    // Eight level headings only; path columns 9 and 10 stay empty in this row.
    for (int c = 1; c <= 8; ++c)
        m_grid->SetCellText(RowLevelHeading, c, QStringLiteral("Level %1").arg(c));
    // A label row keeps its text colour while showStale greys the values around it.
    m_grid->SetLabelRow(RowLevelHeading, true);
    for (int c = 1; c < GridColumns; ++c)
        m_grid->SetCellAlignment(0, c, 4);
    // Comes after the loop that gave these rows code 1; the right-aligned "Forward" and "Reverse"
    // read as sub-entries of the heading above them.
    for (int r : {int(RowTravelFwd), int(RowTravelRev), int(RowEnvelopeFwd), int(RowEnvelopeRev)})
        m_grid->SetCellAlignment(r, 0, 7);
}

void CPathVarsForm::layoutGrid()
{
    const int w = m_content->width(), h = m_content->height();
    const int x = std::max(1, (w - m_grid->width()) / 2);
    // At 100/245 of the free height, but never over the fields above or the
    // buttons below.
    const int lowest = std::max(m_topArea, h - m_bottomArea - m_grid->height());
    const int y = std::clamp((h - m_grid->height()) * 100 / 245, m_topArea, lowest);
    m_grid->move(x, y);
}

bool CPathVarsForm::eventFilter(QObject* watched, QEvent* event)
{
    // The content already has its new size when this event arrives, so layoutGrid can read it. The
    // event is passed on, not consumed.
    if (watched == m_content && event->type() == QEvent::Resize) {
        m_anchors.ResizeAll();
        layoutGrid();
    }
    return QDialog::eventFilter(watched, event);
}

QString CPathVarsForm::fieldText(Field field) const
{
    return field >= 0 && field < FieldCount ? m_fields[field]->text() : QString();
}

void CPathVarsForm::setField(Field field, const QString& text)
{
    // A value outside the enum's fields, FieldCount included, is ignored; fieldText answers it
    // with an empty string.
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
    // Hiding the button does not change m_section, even if that section is selected.
    m_sectionButtons[4]->setVisible(fiveSections);
}

// Indices outside 0 to 4 change nothing. A user's click reaches sectionChosen without passing
// here, so m_section changes only when the derived window sees to it.
void CPathVarsForm::selectSection(int index)
{
    if (index < 0 || index >= int(m_sectionButtons.size()))
        return;
    m_section = index;
    m_sectionButtons[index]->setChecked(true);
}

// Headings, row labels and the level rows from 18 on keep their texts.
void CPathVarsForm::clearValueCells()
{
    for (int c = 1; c < GridColumns; ++c)
        for (int r = RowVelocity; r <= RowDetection; ++r)
            m_grid->SetCellText(r, c, QString());
}

void CPathVarsForm::putValue(int row, int column, const char* format, double value)
{
    // FLT_MAX converts to double exactly, so the comparison holds for a float passed on unchanged.
    // A marker that was scaled or converted first would no longer match and would be printed as a
    // number.
    if (value == double(kNoValue))
        m_grid->SetCellText(row, column, QString());
    else
        m_grid->SetCellFormatted(row, column, format, value);
}

// Writes five of the nine fields; flow, level, volume and temperature are left to the caller.
void CPathVarsForm::putSectionStatus(const SectionState& status)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); };
    setField(SectionStatus, status.failed ? QStringLiteral("Failed") : QStringLiteral("Good"));
    setField(PathSubstitution, onOff(status.pathSubstitution));
    setField(LearnMode, onOff(status.learnMode));
    setField(Integration, integrationText(status.integrationMethod));
    setField(SectionFull, status.full ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// The grid, the fields and the message change together here, so m_stale matches what is shown. The
// status line is not touched, and `text` is dropped when stale is false.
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

// The exact opposite of useRecordControls except for Print, which the record view also shows and
// the monitor hides. Save, Close and the section group stay as they are in both.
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
    // grab() draws the dialog at its present size, so content scrolled out of view is not in the
    // picture.
    return grab().toImage();
}

bool CPathVarsForm::savePicture()
{
    // The picture is taken before SavePictureAsBmp starts, so nothing that call opens can appear
    // in it.
    return SavePictureAsBmp(picture());
}

bool CPathVarsForm::printPicture()
{
    return PrintPicture(picture(), QStringLiteral("PathVars"));
}
