/*
 * Builds and runs the modal editor for a graph's appearance. The dialog works on its own copy of
 * the settings: the constructor builds the widgets, fills them from that copy and greys out what
 * the axis type rules out. Border, axis type and font choices go into the copy at once, while
 * texts, numbers, colours and check boxes stay in their widgets until accept() collects them. The
 * graph control is read before the dialog opens and written only after OK, so Cancel just drops
 * the copy. The colour and font choosers sit behind two replaceable functions.
 */
#include "graphs/chart_dialog.h"
#include "widgets/help_key.h"

#include "graphs/dgraph_ctrl_window.h"
#include "graphs/graph_window.h"
#include "platform/color_ref.h"
#include "platform/host.h"
#include "widgets/dialog_number.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A font dialog with the colour the graph's fonts carry.
bool chooseFontWithColor(ChartFont& font, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(&dialog);
    // A QFontDialog is a top-level window by default; the plain widget flag lets it sit inside the
    // layout, and its own buttons go because the outer dialog supplies OK and Cancel.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons);
    // The height is negative by convention, so -16 becomes a pixel size of 16. A height of 0 sets
    // no size and the font keeps its default one.
    QFont start(font.face);
    if (font.height < 0)
        start.setPixelSize(-font.height);
    fonts->setCurrentFont(start);
    layout->addWidget(fonts);
    // Enter and Escape reach the inner dialog first: they end the whole chooser.
    QObject::connect(fonts, &QDialog::accepted, &dialog, &QDialog::accept);
    QObject::connect(fonts, &QDialog::rejected, &dialog, &QDialog::reject);
    // Colour changes go to this local copy, so cancelling leaves the caller's font untouched. The
    // lambdas below hold it by reference, which works because exec() returns before this function
    // ends.
    uint32_t color = font.color;
    auto* colorButton = new QPushButton(QStringLiteral("Color..."), &dialog);
    auto showColor = [&] {
        QPixmap swatch(32, 16);
        swatch.fill(colorFromRef(color));
        colorButton->setIcon(QIcon(swatch));
    };
    showColor();
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(colorFromRef(color), &dialog, QStringLiteral("Color"));
        // An invalid colour means the colour dialog was cancelled; the earlier choice and its
        // swatch stay.
        if (chosen.isValid()) {
            color = refFromColor(chosen);
            showColor();
        }
    });
    layout->addWidget(colorButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = fonts->currentFont();
    // Writes back only after OK. The face keeps to the 31 characters ChartFont allows, and the
    // size becomes tenths of a point, so 12 points are stored as 120.
    font.face = chosen.family().left(31);
    font.size = int32_t(std::lround(chosen.pointSizeF() * 10));
    font.color = color;
    return true;
}

// The default colour chooser. It returns false and leaves the colour as it was when the user
// cancels.
bool chooseColorFully(uint32_t& color, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(colorFromRef(color), parent, QStringLiteral("Color"));
    if (!chosen.isValid())
        return false;
    color = refFromColor(chosen);
    return true;
}

// Holds the current colour chooser for all dialogs. It returns a reference so that setColorChooser
// can assign through it, and the static is set to the platform's chooser on first use.
CChartDlg::ColorChooser& colorChooser()
{
    static CChartDlg::ColorChooser chooser = chooseColorFully;
    return chooser;
}

// Works like colorChooser(), for fonts.
CChartDlg::FontChooser& fontChooser()
{
    static CChartDlg::FontChooser chooser = chooseFontWithColor;
    return chooser;
}

// The position in this list is the type number kept in the settings, so the order must not change.
// Entry 2, "Logarithmic", is the one enableForType looks for.
const char* const kTypes[] = {"No Type", "Normal", "Logarithmic", "Real-Time", "Static-Time"};
// The type codes are not consecutive, so each combo entry carries its code as item data and is
// looked up by that, not by its index. "Etched" is entry 2 but stands for code 6.
struct Border {
    const char* text;
    int type;
};
const Border kBorders[] = {{"No Border", 0}, {"Bump", 9}, {"Etched", 6}, {"Raised", 5}, {"Sunken", 10}};

QLabel* label(QWidget* parent, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    return l;
}

// The limit of 79 characters matches what ChartNumber looks at. It also applies to text set by
// code, so fill() shows a longer label or title cut to 79. The object name lets the field be found
// from outside.
QLineEdit* edit(QWidget* parent, const QString& name, const QRect& r)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(79);
    e->setGeometry(r);
    return e;
}

QPushButton* button(QWidget* parent, const QString& text, const QString& name, const QRect& r)
{
    return MakeGraphButton(parent, text, name, r);
}

QCheckBox* check(QWidget* parent, const QString& text, const QString& name, const QRect& r)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(r);
    return c;
}

// A colour is shown as the plain decimal value of its COLORREF, the form ChartColorNumber reads
// back: pure red is 255, pure blue 16711680.
QString colorText(uint32_t c) { return QString::number(c); }

}  // namespace

// An empty function brings the platform's chooser back, so the stored one can be called without a
// check.
void CChartDlg::setColorChooser(ColorChooser chooser)
{
    colorChooser() = chooser ? std::move(chooser) : ColorChooser(chooseColorFully);
}
void CChartDlg::setFontChooser(FontChooser chooser)
{
    fontChooser() = chooser ? std::move(chooser) : FontChooser(chooseFontWithColor);
}

// The order matters: all widgets must exist before fill() writes to them, and enableForType needs
// the axis controls that buildAxis stores.
CChartDlg::CChartDlg(const ChartSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ChartDlg"));
    setWindowTitle(QStringLiteral("Graph Settings"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    label(this, QStringLiteral("Chart Title"), QRect(12, 14, 80, 24));
    m_title = edit(this, QStringLiteral("titleEdit"), QRect(96, 14, 420, 24));
    auto* titleFont = button(this, QStringLiteral("Font"), QStringLiteral("titleFontButton"), QRect(524, 13, 64, 26));
    connect(titleFont, &QPushButton::clicked, this, [this] { chooseFont(-1); });

    // The three groups stand side by side with gaps of 8 pixels, at x = 10, 280 and 550. The slot
    // of axis 2 gets no group, so its control pointers stay null and loops must go through
    // kChartAxes.
    constexpr int groupTop = 50, groupWidth = 262, groupHeight = 232;
    buildAxis(0, QStringLiteral(" Primary X-Axis "), QRect(10, groupTop, groupWidth, groupHeight));
    buildAxis(1, QStringLiteral(" Primary Y-Axis "), QRect(10 + groupWidth + 8, groupTop, groupWidth, groupHeight));
    buildAxis(3, QStringLiteral(" Secondary Y-Axis "), QRect(10 + 2 * (groupWidth + 8), groupTop, groupWidth, groupHeight));

    const int y = groupTop + groupHeight + 14;
    label(this, QStringLiteral("Chart Color"), QRect(12, y, 110, 24));
    m_chartColor = edit(this, QStringLiteral("chartColor"), QRect(126, y, 100, 24));
    auto* chartButton = button(this, QStringLiteral(". . ."), QStringLiteral("chartColorButton"), QRect(230, y, 36, 24));
    connect(chartButton, &QPushButton::clicked, this, [this] { chooseColor(m_chartColor); });
    label(this, QStringLiteral("Background Color"), QRect(12, y + 32, 110, 24));
    m_backColor = edit(this, QStringLiteral("backColor"), QRect(126, y + 32, 100, 24));
    auto* backButton = button(this, QStringLiteral(". . ."), QStringLiteral("backColorButton"), QRect(230, y + 32, 36, 24));
    connect(backButton, &QPushButton::clicked, this, [this] { chooseColor(m_backColor); });

    label(this, QStringLiteral("Border Style"), QRect(290, y, 90, 24));
    m_border = new QComboBox(this);
    m_border->setObjectName(QStringLiteral("borderList"));
    m_border->setGeometry(384, y, 130, 24);
    for (const Border& b : kBorders)
        m_border->addItem(QString::fromLatin1(b.text), b.type);
    // The activated signal comes only from a user's choice, so filling the list never changes the
    // settings. A border code missing from the list therefore survives OK unless the user picks an
    // entry.
    connect(m_border, &QComboBox::activated, this, [this](int index) {
        m_settings.borderType = m_border->itemData(index).toInt();
    });
    m_legend = check(this, QStringLiteral("Show Legend"), QStringLiteral("showLegend"), QRect(290, y + 32, 120, 24));
    auto* legendFont = button(this, QStringLiteral("Font"), QStringLiteral("legendFontButton"), QRect(414, y + 31, 64, 26));
    connect(legendFont, &QPushButton::clicked, this, [this] { chooseFont(-2); });
    m_pan = check(this, QStringLiteral("Enable Chart Panning"), QStringLiteral("panEnable"), QRect(540, y, 180, 24));
    m_zoom = check(this, QStringLiteral("Enable Chart Zoom"), QStringLiteral("zoomEnable"), QRect(540, y + 32, 180, 24));
    // Hidden in the form they come from; shown once the dialog is set up.
    m_pan->hide();
    m_zoom->hide();

    const int by = y + 78;
    // The right edge of the third group, 10 + 786 + 16 = 812. The buttons are 80 wide in steps of
    // 86, at x = 560, 646 and 732, so the last one ends at that edge.
    const int right = 10 + 3 * groupWidth + 2 * 8;
    auto* ok = button(this, QStringLiteral("OK"), QStringLiteral("okButton"), QRect(right - 3 * 86 + 6, by, 80, 28));
    auto* cancel = button(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"), QRect(right - 2 * 86 + 6, by, 80, 28));
    auto* help = button(this, QStringLiteral("?"), QStringLiteral("helpButton"), QRect(right - 86 + 6, by, 80, 28));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CChartDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("graphsettings")); });
    installHelpKey(this, QStringLiteral("graphsettings"));
    setFixedSize(right + 10, by + 28 + 12);

    fill();
    for (short i : kChartAxes)
        enableForType(i);
    m_pan->show();
    m_zoom->show();
}

CChartDlg::~CChartDlg() = default;

// Creates one axis's group and stores its widgets in m_axes[axis]. Positions are relative to the
// group, and object names start with the axis number, as in "axis3Min".
void CChartDlg::buildAxis(int axis, const QString& title, const QRect& frame)
{
    auto* g = new QGroupBox(title, this);
    g->setObjectName(QStringLiteral("axis%1Group").arg(axis));
    g->setGeometry(frame);
    AxisControls& c = m_axes[axis];
    const QString n = QStringLiteral("axis%1").arg(axis);
    c.labelText = label(g, QStringLiteral("Label"), QRect(10, 26, 44, 24));
    c.label = edit(g, n + QStringLiteral("Label"), QRect(58, 26, 130, 24));
    c.font = button(g, QStringLiteral("Font"), n + QStringLiteral("FontButton"), QRect(192, 25, 60, 26));
    // The axis number is captured by value because the click comes long after this call has
    // returned.
    connect(c.font, &QPushButton::clicked, this, [this, axis] { chooseFont(axis); });
    c.minText = label(g, QStringLiteral("Minimum"), QRect(10, 60, 64, 24));
    c.min = edit(g, n + QStringLiteral("Min"), QRect(76, 60, 92, 24));
    c.autoMin = check(g, QStringLiteral("Automatic"), n + QStringLiteral("AutoMin"), QRect(172, 60, 86, 24));
    c.maxText = label(g, QStringLiteral("Maximum"), QRect(10, 92, 64, 24));
    c.max = edit(g, n + QStringLiteral("Max"), QRect(76, 92, 92, 24));
    c.autoMax = check(g, QStringLiteral("Automatic"), n + QStringLiteral("AutoMax"), QRect(172, 92, 86, 24));
    // The increment is kept but never used; its controls stay hidden.
    c.increment = edit(g, n + QStringLiteral("Increment"), QRect(76, 124, 92, 24));
    c.autoIncrement = check(g, QStringLiteral("Automatic"), n + QStringLiteral("AutoIncrement"), QRect(172, 124, 86, 24));
    c.increment->hide();
    c.autoIncrement->hide();
    // The type list takes the row at y = 124 that the hidden increment controls also occupy;
    // showing those would make them overlap.
    label(g, QStringLiteral("Axis Type"), QRect(10, 124, 64, 24));
    c.type = new QComboBox(g);
    c.type->setObjectName(n + QStringLiteral("Type"));
    c.type->setGeometry(76, 124, 176, 24);
    for (const char* t : kTypes)
        c.type->addItem(QString::fromLatin1(t));
    // The type goes straight into the settings copy, and accept() does not read this list again.
    // The fields are then enabled or greyed to match.
    connect(c.type, &QComboBox::activated, this, [this, axis](int index) {
        m_settings.axes[axis].type = index;
        enableForType(axis);
    });
    label(g, QStringLiteral("Axis Color"), QRect(10, 160, 64, 24));
    c.axisColor = edit(g, n + QStringLiteral("Color"), QRect(76, 160, 130, 24));
    auto* axisButton = button(g, QStringLiteral(". . ."), n + QStringLiteral("ColorButton"), QRect(212, 160, 40, 24));
    connect(axisButton, &QPushButton::clicked, this, [this, axis] { chooseColor(m_axes[axis].axisColor); });
    label(g, QStringLiteral("Grid Color"), QRect(10, 194, 64, 24));
    c.gridColor = edit(g, n + QStringLiteral("Grid"), QRect(76, 194, 130, 24));
    auto* gridButton = button(g, QStringLiteral(". . ."), n + QStringLiteral("GridButton"), QRect(212, 194, 40, 24));
    connect(gridButton, &QPushButton::clicked, this, [this, axis] { chooseColor(m_axes[axis].gridColor); });
}

// Copies the settings into the widgets. Fonts have no widget that shows them; they stay in
// m_settings until chooseFont changes them.
void CChartDlg::fill()
{
    m_title->setText(m_settings.title);
    m_chartColor->setText(colorText(m_settings.chartColor));
    m_backColor->setText(colorText(m_settings.backColor));
    m_legend->setChecked(m_settings.showLegend);
    m_pan->setChecked(m_settings.panEnable);
    m_zoom->setChecked(m_settings.zoomEnable);
    m_border->setCurrentIndex(m_border->findData(m_settings.borderType));  // none when no entry matches
    for (short i : kChartAxes) {
        const ChartAxisSettings& a = m_settings.axes[i];
        AxisControls& c = m_axes[i];
        c.label->setText(a.label);
        SetWindowNumber(c.min, a.minimum);
        SetWindowNumber(c.max, a.maximum);
        SetWindowNumber(c.increment, a.increment);
        c.axisColor->setText(colorText(a.axisColor));
        c.gridColor->setText(colorText(a.gridColor));
        // A type outside 0 to 4 is shown as "No Type", but the stored number is kept unless the
        // user picks an entry.
        c.type->setCurrentIndex(a.type >= 0 && a.type <= 4 ? a.type : 0);
        c.autoMin->setChecked(a.autoMin);
        c.autoMax->setChecked(a.autoMax);
        c.autoIncrement->setChecked(a.autoTic);
    }
}

// A logarithmic axis (type 2) has its label and range fields greyed out; font, type and colours
// stay available. Greyed fields keep their text, and accept() still reads them.
void CChartDlg::enableForType(int axis)
{
    AxisControls& c = m_axes[axis];
    const bool on = m_settings.axes[axis].type != 2;
    for (QWidget* w : std::initializer_list<QWidget*>{c.labelText, c.label, c.minText, c.min, c.maxText, c.max,
                                                      c.autoMin, c.autoMax})
        w->setEnabled(on);
}

// The edit's text is both the starting colour and the place for the result. The text is rewritten
// even after a cancel, so "abc" reads as 0 and becomes "0".
void CChartDlg::chooseColor(QLineEdit* edit)
{
    uint32_t color = ChartColorNumber(edit->text());
    // A chooser may have changed the colour before it returned false, so the starting value is put
    // back.
    const uint32_t start = color;
    if (!colorChooser()(color, this))
        color = start;
    edit->setText(colorText(color));
}

// Points at the three font fields of the chosen target, then runs the chooser on a temporary font.
// The result goes into m_settings at once, yet cancelling the whole dialog still discards it.
void CChartDlg::chooseFont(int which)
{
    QString* face;
    int32_t* size;
    uint32_t* color;
    if (which == -1) {
        face = &m_settings.titleFontName;
        size = &m_settings.titleFontSize;
        color = &m_settings.titleFontColor;
    } else if (which == -2) {
        face = &m_settings.legendFontName;
        size = &m_settings.legendFontSize;
        color = &m_settings.legendFontColor;
    } else if (which == 0 || which == 1 || which == 3) {
        ChartAxisSettings& a = m_settings.axes[which];
        face = &a.fontName;
        size = &a.fontSize;
        color = &a.labelColor;
    } else {
        // Other numbers, axis 2 among them, have no font button and are ignored; the pointers
        // above would be unset.
        return;
    }
    ChartFont font;
    font.face = face->left(31);
    font.size = *size;
    font.color = *color;
    // For 12 points (120) on a screen of 96 dpi the chooser starts from a height of -16.
    font.height = ChartFontHeight(*size, logicalDpiY());
    if (!fontChooser()(font, this))
        return;
    *face = font.face;
    *size = font.size;
    *color = font.color;
}

// Collects the widgets into a second copy, so a refused range leaves m_settings as it was.
// Starting from m_settings carries over the fonts, border and axis types, which have no field to
// read here.
void CChartDlg::accept()
{
    ChartSettings s = m_settings;
    s.title = m_title->text();
    s.chartColor = ChartColorNumber(m_chartColor->text());
    s.backColor = ChartColorNumber(m_backColor->text());
    s.showLegend = m_legend->isChecked();
    s.panEnable = m_pan->isChecked();
    s.zoomEnable = m_zoom->isChecked();
    // Indexed by axis number; the unused title of axis 2 keeps that of axis 3 in its place.
    static const char* const kGroupTitles[4] = {"Primary X-Axis", "Primary Y-Axis", "Secondary X-Axis",
                                                "Secondary Y-Axis"};
    for (short i : kChartAxes) {
        ChartAxisSettings& a = s.axes[i];
        const AxisControls& c = m_axes[i];
        a.label = c.label->text();
        // Text without a leading number counts as 0, so an emptied minimum becomes 0.
        a.minimum = ChartNumber(c.min->text());
        a.maximum = ChartNumber(c.max->text());
        a.increment = ChartNumber(c.increment->text());
        a.axisColor = ChartColorNumber(c.axisColor->text());
        a.gridColor = ChartColorNumber(c.gridColor->text());
        a.autoMin = c.autoMin->isChecked();
        a.autoMax = c.autoMax->isChecked();
        a.autoTic = c.autoIncrement->isChecked();
        // An inverted range would leave the axis without a scale.
        if (a.minimum > a.maximum) {
            // The first bad axis in the order 0, 1, 3 is reported. Returning without
            // QDialog::accept() keeps the dialog open for a correction; equal limits pass.
            host().message(QStringLiteral("The Minimum of the %1 is greater than its Maximum")
                               .arg(QLatin1String(kGroupTitles[i])));
            c.min->setFocus();
            return;
        }
    }
    // Must come before QDialog::accept(), since the caller reads settings() as soon as exec()
    // returns.
    m_settings = s;
    QDialog::accept();
}

// The control is not touched while the dialog is open; its values go through a ChartSettings copy
// both ways.
void EditGraphSettings(GraphControl& graph, QWidget* parent)
{
    CChartDlg dialog(ReadChartSettings(graph), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WriteChartSettings(graph, dialog.settings());
}

// The leading :: picks the free function; without it the name would find this member instead.
void CDgraph_ctrl::EditGraphSettings(QWidget* parent) { ::EditGraphSettings(*this, parent); }
