/*
 * Shows a section's readings in labelled fields and a grid of paths, and can save or print a
 * picture of the window. The base form owns the controls, the layout and the picture output; the
 * monitor adds a polling loop that runs inside an event handler. A timer starts acquire(), which
 * repeats pollOnce() until paused, and pollOnce() feeds display() and then the log. Clicks can
 * arrive while that loop is on the stack, so the buttons set m_paused and m_closeRequested and the
 * loop acts on them after its pass. m_loopRunning and m_finished prevent a second loop and a
 * second close.
 */
#include "live/path_vars_window.h"

#include "app/file_utils.h"
#include "datalog/time_stamp.h"
#include "live/display_grid.h"
#include "meter/meter.h"
#include "platform/host.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSlider>
#include <QTimer>
#include <QtEndian>

// ---- pictures -------------------------------------------------------------------

namespace {

void putLe16(QByteArray& out, uint16_t v)
{
    // After this the bytes lie in memory in file order on either kind of host, so they can be
    // copied as they are: 54 becomes hex 36 00.
    const uint16_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void putLe32(QByteArray& out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// The chooser lives in a local static and is handed out by reference, which is how
// setPrinterChooser() replaces it for all forms at once. The default one shows the print dialog
// and returns whether it was accepted.
CPathVarsForm::PrinterChooser& printerChooser()
{
    static CPathVarsForm::PrinterChooser chooser = [](QPrinter& printer) {
        QPrintDialog dialog(&printer, qobject_cast<QWidget*>(host().dialogParent()));
        return dialog.exec() == QDialog::Accepted;
    };
    return chooser;
}

} // namespace

// Builds the whole file in memory and then writes it in one go. At four bytes per pixel a row is
// already a multiple of four long, as the format requires, so no padding is needed. An image of
// 900 x 600 has rows of 3600 bytes, 2160000 bytes of pixels and a file size of 2160054. The error
// pointer may be null.
bool WriteBmpFile(const QImage& image, const QString& path, QString* error)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    // A null image stays null when converted, so a failed grab in savePicture() is reported from
    // here.
    if (pixels.isNull()) {
        if (error)
            *error = QStringLiteral("Not able to allocate bitmap resource");
        return false;
    }
    const uint32_t rowBytes = uint32_t(pixels.width()) * 4;
    const uint32_t dataBytes = rowBytes * uint32_t(pixels.height());
    QByteArray out;
    out.reserve(int(54 + dataBytes));
    out.append("BM", 2);
    putLe32(out, 54 + dataBytes);
    putLe32(out, 0);
    // Where the pixels start: 14 bytes of file header plus the 40 bytes of the information header
    // that follows.
    putLe32(out, 54);
    putLe32(out, 40);
    putLe32(out, uint32_t(pixels.width()));
    putLe32(out, uint32_t(-pixels.height()));   // top-down rows
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0);                             // BI_RGB
    putLe32(out, dataBytes);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = line[x];
            // Going through the colour accessors gives blue, green, red in file order whatever the
            // host's byte order. The fourth byte carries nothing in this format and is written as
            // 0.
            const char bgra[4] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p)), 0};
            out.append(bgra, 4);
        }
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed save
    // leaves an earlier picture of the same name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Unable to open file: %1").arg(path);
        return false;
    }
    // A short write skips commit(), and the temporary file is then dropped when file goes out of
    // scope.
    if (file.write(out) != out.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Unable to write file: %1 (cause %2)").arg(path).arg(int(file.error()));
        return false;
    }
    return true;
}

// Places the picture at 80 % of the page width with a tenth of that width as left and top margin.
// The height follows from the picture's shape. A page 5000 wide and a picture of 1000 x 600 give a
// scale of 4 and a rectangle at (500, 500) of 4000 x 2400.
QRectF PrintPlacement(int pageWidth, const QSize& picture)
{
    // An empty picture would lead to a division by zero below; the caller gets an empty rectangle
    // instead.
    if (pageWidth <= 0 || picture.isEmpty())
        return {};
    const double scale = 0.8 * pageWidth / picture.width();
    const double margin = 0.1 * pageWidth;
    return QRectF(margin, margin, picture.width() * scale, picture.height() * scale);
}

// Applies to the forms already open as well, since they share one chooser. It has to be callable,
// because printPicture() calls it directly.
void CPathVarsForm::setPrinterChooser(PrinterChooser chooser)
{
    printerChooser() = std::move(chooser);
}

// ---- the form -------------------------------------------------------------------

namespace {

// The three field tables and m_fields share one index, the Field value, so their entries have to
// stay in the order of that enum.
const char* const kFieldLabels[CPathVarsForm::FieldCount] = {
    "Flow", "Section Level", "Section Full", "Volume", "Temperature",
    "Learn Mode", "Section Status", "Integration", "Path Substitution"};
const char* const kFieldInitial[CPathVarsForm::FieldCount] = {
    "0.0", "0.0", "No", "0", "0.0", "Off", "Good", "Pipe", "Off"};
const char* const kFieldNames[CPathVarsForm::FieldCount] = {
    "flowValue", "levelValue", "fullValue", "volumeValue", "temperatureValue",
    "learnValue", "statusValue", "integrationValue", "substitutionValue"};

// Indexed by grid row, so a label has to stand at the position of its Row constant. The empty
// entries leave the first column blank in that row.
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
    // In a dialog, Enter would otherwise press whichever button is the automatic default.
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
    // Codes without a case of their own, 4 among them, end up here.
    default: return QStringLiteral("Unknown");
    }
}

} // namespace

CPathVarsForm::CPathVarsForm(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("PathVarsForm"));
    setSizeGripEnabled(true);
    buildControls();
}

CPathVarsForm::~CPathVarsForm() = default;

// Runs once from the constructor, and its order matters. The grid comes first because the window's
// size is derived from it, the bottom controls are then placed from that height, and the anchors
// are set up after the controls have their starting positions.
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
    // The widest label plus both margins and two pixels replaces the 140 % if it is larger. With a
    // cell width of 100 and a margin of 5, a label of 150 pixels needs 162, which beats 140.
    for (const char* text : kRowLabels)
        labelWidth = std::max(labelWidth, labels.horizontalAdvance(QString::fromLatin1(text)) + 2 * m_grid->TextMargin() + 2);
    m_grid->SetColumnWidth(0, labelWidth);
    for (int c = 1; c < GridColumns; ++c)
        m_grid->SetColumnWidth(c, pathWidth);
    // The 10 counts the path columns beside the label column and is written out here, so a change
    // to GridColumns has to be carried over by hand.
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
        // The fields run down each column first: field 4 lands in column 1, row 1, at x = 300 and
        // y = 38.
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

    // Top of the bottom control area; the groups and buttons below take their vertical position
    // from it.
    const int y0 = height - 104;
    m_sectionGroup = new QGroupBox(QStringLiteral(" Currently Viewing "), this);
    m_sectionGroup->setObjectName(QStringLiteral("sectionGroup"));
    m_sectionGroup->setGeometry(8, y0, 440, 50);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(QStringLiteral("Section %1").arg(i + 1), m_sectionGroup);
        button->setObjectName(QStringLiteral("section%1").arg(i + 1));
        button->setGeometry(10 + i * 86, 20, 84, 24);
        // The clicked signal comes from the user and not from setChecked(), so selectSection() can
        // check a button without setting off sectionChosen() again.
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
    // Lies on the same rectangle as the other help button. useMonitorControls() and
    // useRecordControls() each show one of the two and hide the other, so one of them has to be
    // called before the form is shown.
    m_recHelp = makeButton(this, QStringLiteral("?"), "recordHelpButton", QRect(right - 78, y0 + 12, 78, 28));
    m_pause = makeButton(this, QStringLiteral("Pause"), "pauseButton", QRect(8, y0 + 58, 90, 28));
    m_close = makeButton(this, QStringLiteral("Close"), "closeButton", QRect(106, y0 + 58, 90, 28));

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFrameShape(QFrame::Panel);
    m_statusLine->setFrameShadow(QFrame::Sunken);
    m_statusLine->setGeometry(4, height - 20, width - 8, 18);

    // Save and Print work the same in any derived form and are connected here; Pause, Close and
    // the help button are left to the derived class.
    connect(m_save, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printPicture(); });

    m_anchors.SetOwner(this);
    for (QLabel* field : m_fields)
        m_anchors.AddControl(field, ANCHOR_LEFT | ANCHOR_TOP);
    // The casts give the list a single element type, without which the loop would not compile.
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
    // The grid has no anchor. It keeps its size and is placed anew by layoutGrid() whenever the
    // window is resized.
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
    // Eight headings, matching the limit of eight levels in display().
    for (int c = 1; c <= 8; ++c)
        m_grid->SetCellText(RowLevelHeading, c, QStringLiteral("Level %1").arg(c));
    for (int c = 1; c < GridColumns; ++c)
        m_grid->SetCellAlignment(0, c, 4);
    // Moves these sub-row labels to the right edge of their cells, under the heading above them.
    // It has to follow the loop that gave the whole first column code 1.
    for (int r : {int(RowTravelFwd), int(RowTravelRev), int(RowEnvelopeFwd), int(RowEnvelopeRev)})
        m_grid->SetCellAlignment(r, 0, 7);
}

// Centres the grid horizontally and puts 100/245 of the spare height above it. At the opening size
// the spare height is 260, which gives 106 pixels for the section fields, the same figure as
// kTopArea. The lower limit of 1 keeps the top left corner in view when the window is smaller than
// the grid.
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

// Affects the visibility of the fifth button and leaves the current selection alone.
void CPathVarsForm::showSections(bool fiveSections)
{
    m_sectionButtons[4]->setVisible(fiveSections);
}

// Sets both the stored index and the button, so the two agree. An index out of range keeps the
// previous section.
void CPathVarsForm::selectSection(int index)
{
    if (index < 0 || index >= int(m_sectionButtons.size()))
        return;
    m_section = index;
    m_sectionButtons[index]->setChecked(true);
}

// Covers the rows that belong to a path. The level rows further down stay, because levels are read
// per meter and do not depend on the section.
void CPathVarsForm::clearValueCells()
{
    for (int c = 1; c < GridColumns; ++c)
        for (int r = RowVelocity; r <= RowDetection; ++r)
            m_grid->SetCellText(r, c, QString());
}

// NoValue marks a missing reading and leaves the cell blank, so it does not pass for a number. The
// comparison is exact, so a caller that scales a reading has to let NoValue through unscaled.
void CPathVarsForm::putValue(int row, int column, const char* format, float value)
{
    if (value == NoValue)
        m_grid->SetCellText(row, column, QString());
    else
        m_grid->SetCellFormatted(row, column, format, value);
}

// Fills the five fields that come from the section's status. display() calls it after checking
// that this status is valid.
void CPathVarsForm::putSectionStatus(CMeter& meter, int s)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); };
    setField(SectionStatus, meter.IsSectionFailed(s) ? QStringLiteral("Failed") : QStringLiteral("Good"));
    setField(PathSubstitution, onOff(meter.IsPathSubstitution(s)));
    setField(LearnMode, onOff(meter.IsLearnMode(s)));
    setField(Integration, integrationText(meter.GetIntegrationMethod(s)));
    setField(SectionFull, meter.IsSectionFull(s) ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// Hides what serves to step through stored records, along with Print, and leaves Pause and the
// monitor's own help button.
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

// The counterpart of useMonitorControls(): the same set of controls with shown and hidden swapped.
// Save, Close and the section buttons are left as they are in both.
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

// grab() renders the form together with its child widgets, so the picture holds the fields and
// buttons as well as the grid.
QImage CPathVarsForm::picture()
{
    return grab().toImage();
}

bool CPathVarsForm::savePicture()
{
    // Taken before the file dialog opens, so the file shows the values that were on screen at the
    // click.
    const QImage image = picture();
    FileChoice request;
    request.title = QStringLiteral("Save As");
    request.filter = QStringLiteral("Bitmap Files (*.bmp)|*.bmp||");
    request.defaultExtension = QStringLiteral("bmp");
    QString path;
    if (!host().chooseSaveFile(request, path))
        return false;
    // The suffix is taken from the file name alone, so a dot in a folder name does not count:
    // /a.b/shot becomes /a.b/shot.bmp, while shot.png keeps its own ending.
    if (!path.contains(QLatin1Char('.')) || QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bmp");
    QString error;
    if (!WriteBmpFile(image, path, &error)) {
        host().message(error);
        return false;
    }
    return true;
}

bool CPathVarsForm::printPicture()
{
    const QImage image = picture();
    if (image.isNull()) {
        host().message(QStringLiteral("Not able to allocate bitmap resource"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Declining the print dialog ends here without a message, since that is a choice and not an
    // error.
    if (!printerChooser()(printer))
        return false;
    // Tested after the chooser has run, because the chooser may have switched to another printer.
    if (!printer.isValid()) {
        host().message(QStringLiteral("Unable to find printer"));
        return false;
    }
    printer.setDocName(QStringLiteral("PathVars"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        host().message(QStringLiteral("Printing error occured. Unable to find printer."));
        return false;
    }
    // The width of the whole paper in device pixels at the printer's resolution, the same unit the
    // painter uses.
    const int pageWidth = printer.pageLayout().fullRectPixels(printer.resolution()).width();
    const QRectF target = PrintPlacement(pageWidth, image.size());
    // Painter coordinates start at the printable area; the margins count from the paper's edge.
    const QPoint paperOrigin = printer.pageLayout().paintRectPixels(printer.resolution()).topLeft();
    // With a printable area that starts at (100, 100), a target at (500, 500) is drawn at (400,
    // 400) and so lands 500 pixels from the paper's edges.
    painter.drawImage(target.translated(-paperOrigin), image);
    // end() completes the job, and its result decides whether printing counts as done.
    return painter.end();
}

// ---- the monitor ----------------------------------------------------------------

void CPathVars::run(CMeter* meter, const QString& fileTitle, QWidget* parent)
{
    // Checked up front because the window takes the meter by reference.
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return;
    }
    // Asked before the window is built, since the constructor already starts the log and shows its
    // state.
    const bool log = host().askYesNo(QStringLiteral("Do You want to log data to the PC?"));
    CPathVars window(*meter, fileTitle, log, parent);
    // Returns once finish() calls done(). The polling loop runs inside this call, so the window on
    // the stack outlives it.
    window.exec();
}

CPathVars::CPathVars(CMeter& meter, const QString& fileTitle, bool log, QWidget* parent)
    : CPathVarsForm(&meter, parent), m_fileTitle(fileTitle), m_log(CLiveLog::Owner::Monitor)
{
    setObjectName(QStringLiteral("PathVars"));
    setWindowTitle(QStringLiteral("Path Variables"));
    if (log)
        m_log.start();
    // Reads the state back from the log, so a run whose folder could not be created shows as not
    // logging.
    setStatusLine(m_log.statusText());

    meter.setPlayback(false);
    // The fifth section button is shown for model codes 2 and 3 and hidden for the others.
    showSections(meter.modelCode() == 2 || meter.modelCode() == 3);
    selectSection(0);
    useMonitorControls();
    // Brings the button texts and enabled states in line with a running monitor before the first
    // poll.
    setPaused(false);

    connect(m_pause, &QPushButton::clicked, this, &CPathVars::togglePause);
    connect(m_close, &QPushButton::clicked, this, &CPathVars::requestClose);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("pathvars")); });

    // The window is on screen before the first poll.
    auto* start = new QTimer(this);
    // finish() looks the timer up by this name to stop it, so the two strings have to match.
    start->setObjectName(QStringLiteral("startTimer"));
    start->setSingleShot(true);
    connect(start, &QTimer::timeout, this, &CPathVars::acquire);
    start->start(int(kOpenDelayMs));
}

CPathVars::~CPathVars() = default;

// Changes to m_paused go through here, which keeps the flag and the buttons in step; Save and
// Print are enabled while paused. It neither starts nor stops a loop itself: a running one notices
// the flag after its current poll.
void CPathVars::setPaused(bool paused)
{
    m_paused = paused;
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_save->setEnabled(paused);
    m_print->setEnabled(paused);
}

// May be called while acquire() is still on the stack. Pausing therefore just sets the flag.
// Resuming clears it and calls acquire(), which returns at once if the old loop has not left yet.
void CPathVars::togglePause()
{
    if (m_finished)
        return;
    if (m_paused) {
        setPaused(false);
        acquire();   // a loop still ending its last pass just carries on
    } else {
        setPaused(true);
    }
}

// With a loop on the stack the window must not close under it, so the request is recorded and the
// loop's tail does the rest. Without one, the meter is resumed and the window closed right here.
// Either way ResumeMeter() comes before finish().
void CPathVars::requestClose()
{
    if (m_finished)
        return;
    if (m_loopRunning) {
        setPaused(true);
        m_closeRequested = true;   // the loop closes the window after its pass
        return;
    }
    m_meter->ResumeMeter();
    finish();
}

// Qt calls this for Escape and for the window's own close button, so both take the same route as
// Close and cannot end the dialog in the middle of a poll.
void CPathVars::reject()
{
    requestClose();
}

// The single place where the window closes. It refuses while the loop is running, so callers have
// to clear m_loopRunning first.
void CPathVars::finish()
{
    if (m_finished || m_loopRunning)
        return;
    // Set before done(), so a late call to acquire(), togglePause() or requestClose() returns at
    // once.
    m_finished = true;
    // The window can be closed before the first poll has started, and the timer is then still
    // waiting to call acquire().
    if (auto* start = findChild<QTimer*>(QStringLiteral("startTimer")))
        start->stop();
    SetStatusReady();
    QDialog::done(QDialog::Accepted);
}

// Entered from the start timer and from Resume, and stays in its loop until paused. The guard and
// the flag come before any call that may handle events, so a click in the meantime cannot start a
// second loop.
void CPathVars::acquire()
{
    if (m_loopRunning || m_finished)
        return;
    m_loopRunning = true;
    if (!m_meter->IsConnected()) {
        host().message(QStringLiteral("A Flowmeter connection needs to be made first"));
        // finish() would do nothing while this flag is set. It is called through a zero timer, so
        // acquire() has returned before the window closes.
        m_loopRunning = false;
        m_closeRequested = true;
        QTimer::singleShot(0, this, &CPathVars::finish);
        return;
    }
    // Checked on each entry, so a Resume also reads the parameters again if they are no longer
    // valid.
    if (!m_meter->parametersValid())
        m_meter->ReceiveAll();
    if (m_log.isOn())
        setStatusLine(m_log.statusText());

    // Tested between passes, so a poll under way is completed before a pause takes effect.
    while (!m_paused) {
        pollOnce();
        // The 2930 answers best when it is not polled back to back.
        if (m_meter->modelCode() == 2) {
            const int64_t deadline = TickCount() + k2930PauseMs;
            // Checking m_paused here as well lets Pause or Close cut the wait short. The loop also
            // covers a wait that returns before the deadline.
            while (!m_paused && TickCount() < deadline)
                PumpWaitUntil(deadline);
        }
    }
    // Sent after the pass, never from inside a transfer the button interrupted.
    m_meter->ResumeMeter();
    // Has to be cleared before finish(), which otherwise leaves the window open.
    m_loopRunning = false;
    if (m_closeRequested)
        finish();
}

// One poll: on success the values are shown first and logged second, so a message about the log
// appears over current readings. On failure the previous values stay on screen.
void CPathVars::pollOnce()
{
    SetStatusText(QStringLiteral("Requesting Data..."));
    if (!m_meter->Poll(false)) {
        // Counts failures in a row, since a successful poll sets it back to 0.
        ++m_failures;
        SetStatusText(QStringLiteral("Data not retrieved"));
        if (m_failures >= kFailuresBeforePause) {
            // Starting again from 0 gives a later Resume the full number of attempts before the
            // next automatic pause.
            m_failures = 0;
            // Paused before the message is shown, so the loop is already due to end while the user
            // reads it.
            setPaused(true);
            host().message(QStringLiteral("Communication with the flowmeter has failed\n"
                                          "Data Acquisition is being paused automatically\n"
                                          "Please take this time to check connections"));
        }
        return;
    }
    m_failures = 0;
    // From now on the meter holds readings, and sectionChosen() may call display() without waiting
    // for a poll.
    m_shownOnce = true;
    SetStatusText(QStringLiteral("Showing Data"));
    display();
    grid()->update();
    SetStatusText(QStringLiteral("Checking Log"));
    // A failed append() has switched the log off, so the new text says that nothing is being
    // logged. While logging goes well the line is left alone.
    if (m_log.isOn() && !m_log.append(*m_meter))
        setStatusLine(m_log.statusText());
}

void CPathVars::sectionChosen(int index)
{
    selectSection(index);
    // display() skips paths that are not shown for the section, so values of the previous section
    // would remain in those columns if they were not cleared first.
    clearValueCells();
    // Redraws from the readings the meter already holds, so the section can be changed while
    // paused.
    if (m_shownOnce)
        display();
    grid()->update();
}

// Copies the selected section's readings from the meter into the title, the fields and the grid.
// Where the meter has nothing to show, cells are either blanked through NoValue or skipped and
// left as they were.
void CPathVars::display()
{
    CMeter& meter = *m_meter;
    const int s = selectedSection();
    // The C locale keeps day and month names in English whatever the system language.
    setWindowTitle(QStringLiteral("%1 %2").arg(
        m_fileTitle, QLocale::c().toString(LocalNow(), QStringLiteral("ddd MMM dd HH:mm:ss yyyy"))));

    // Does for the fields what putValue() does for the grid: a missing reading becomes empty text.
    const auto number = [](const char* format, float value) {
        return value == NoValue ? QString() : QString::asprintf(format, double(value));
    };
    setField(Flow, number("%.3f", meter.GetSectionFlow(s)));
    setField(Volume, number("%.0f", meter.GetSectionVolume(s)));
    setField(SectionLevel, number("%.3f", meter.GetSectionLevel(s)));
    setField(Temperature, number("%.3f", meter.GetSectionTemperature(s)));
    // Without a valid status the five fields keep their last texts.
    if (meter.IsSectionStatusValid(s))
        putSectionStatus(meter, s);

    CDisplayGrid& g = *grid();
    for (int p = 0; p < LiveData::kPaths; ++p) {
        if (!meter.IsPathShown(s, p))
            continue;
        // Paths count from 0, while column 0 of the grid holds the labels.
        const int c = p + 1;
        if (meter.IsPathOutOfWater(s, p)) {
            // Clears the column before setting the mark, because the row for the mark lies within
            // the cleared range.
            for (int r = RowVelocity; r <= RowDetection; ++r)
                g.SetCellText(r, c, QString());
            g.SetCellText(RowOutOfWater, c, QStringLiteral("X"));
            continue;
        }
        putValue(RowVelocity, c, "%.3f", meter.GetPathVelocity(s, p));
        putValue(RowGainDb, c, "%.1f", meter.GetPathGainDb(s, p));
        putValue(RowGainPct, c, "%.1f", meter.GetPathGainPercent(s, p));
        putValue(RowSnr, c, "%.1f", meter.GetPathSnr(s, p));
        // Turns seconds into the unit of the row label: 0.00025 times 1e6 shows as 250.0
        // microseconds. NoValue is passed through unscaled, or putValue() would no longer
        // recognise it and print a number.
        const auto scaled = [](float v, double factor) { return v == NoValue ? NoValue : float(v * factor); };
        putValue(RowTravelFwd, c, "%.1f", scaled(meter.GetForwardTravel(s, p), 1e6));
        putValue(RowTravelRev, c, "%.1f", scaled(meter.GetReverseTravel(s, p), 1e6));
        putValue(RowDeltaTime, c, "%.1f", scaled(meter.GetDeltaTime(s, p), 1e9));
        putValue(RowVSound, c, "%.1f", meter.GetSoundVelocity(s, p));
        putValue(RowEnvelopeFwd, c, "%.1f", scaled(meter.GetForwardEnvelope(s, p), 1e6));
        putValue(RowEnvelopeRev, c, "%.1f", scaled(meter.GetReverseEnvelope(s, p), 1e6));
        // Removes the mark of an earlier poll once the path is back in the water.
        g.SetCellText(RowOutOfWater, c, QString());
        g.SetCellText(RowFail, c, meter.IsPathFailed(s, p) ? QStringLiteral("X") : QString());
        g.SetCellText(RowVelocityError, c, meter.IsPathVelocityError(s, p) ? QStringLiteral("X") : QString());
        g.SetCellText(RowDetection, c, meter.IsZeroCrossing(s, p) ? QStringLiteral("ZC") : QStringLiteral("EN"));
    }

    if (meter.IsOpenChannel()) {
        // Bit i stands for level i + 1: a value of 5 enables levels 1 and 3. Cells of levels that
        // are switched off are left untouched.
        const int32_t levels = meter.GetAllLevelEnable();
        // Limited to 8 so that values stay under the columns that labelGrid() gave a level
        // heading.
        for (int i = 0; i < std::min(meter.levelCount(), 8); ++i) {
            if (!(levels & (1 << i)))
                continue;
            putValue(RowLevel, i + 1, "%.3f", meter.GetLevelValue(i));
            QString text;
            switch (meter.GetLevelStatus(i)) {
            case 1: text = QStringLiteral("< Min MA"); break;
            case 2: text = QStringLiteral("Failed"); break;
            case 3: text = QStringLiteral("NG Paths"); break;
            // Any status other than 1, 2 or 3 reads as Good.
            default: text = QStringLiteral("Good"); break;
            }
            g.SetCellText(RowLevelStatus, i + 1, text);
        }
    }
}
