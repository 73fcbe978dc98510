/*
 * Lets the operator tick graph variables for two axes with a single set of 74 check boxes. The
 * constructor builds the boxes and buttons, then initialise() hides what the meter model lacks,
 * loads the stored words and, unless told to skip it, examines the data set to enable only what it
 * holds. m_selection keeps the words of both groups, while the boxes show only m_group. The boxes
 * must therefore be read back before the group changes or the choice is stored, which showGroup()
 * and accept() both do first.
 */
#include "graphs/graph_data_select_dialog.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"
#include "graphs/graph_window.h"
#include "meter/meter.h"
#include "platform/host.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Serves as both the height of a box and the distance between rows, so boxes in a column touch
// without overlapping.
constexpr int kRow = 22;

// Rows count from 0 within the frame, whereas k is the variable number and becomes part of the
// object name: k 24 is "box24". The first 22 pixels leave room for the frame's title.
QCheckBox* addBox(QWidget* frame, const QString& text, int row, int k)
{
    auto* b = new QCheckBox(text, frame);
    b->setObjectName(QStringLiteral("box%1").arg(k));
    b->setGeometry(8, 22 + row * kRow, 92, kRow);
    return b;
}

// The rectangle is relative to parent, so the path columns are placed inside the "Path Data" frame
// and not in the dialog.
QGroupBox* addFrame(QWidget* parent, const QString& title, const char* name, const QRect& r)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(r);
    return g;
}

QPushButton* addButton(QWidget* parent, const QString& text, const char* name, const QRect& r)
{
    return MakeGraphButton(parent, text, QString::fromLatin1(name), r);
}

}  // namespace

// Tests for a meter before the dialog is built, so without one no window appears and the caller
// gets Rejected.
int CGraphDataSelect::run(const GraphSelectOptions& options, QWidget* parent)
{
    if (!options.meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return QDialog::Rejected;
    }
    CGraphDataSelect dialog(options, parent);
    return dialog.exec();
}

CGraphDataSelect::CGraphDataSelect(const GraphSelectOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options)
{
    // Settled before anything else, because initialise() reads from this file and accept() writes
    // to it.
    if (m_options.settingsFile.isEmpty())
        m_options.settingsFile = AppSettingsPath();
    setObjectName(QStringLiteral("GraphDataSelect"));
    setWindowTitle(QStringLiteral("Data Selection"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_left = addButton(this, QStringLiteral("Left Axis"), "leftAxisButton", QRect(10, 10, 100, 26));
    m_right = addButton(this, QStringLiteral("Right Axis"), "rightAxisButton", QRect(116, 10, 100, 26));

    // The height fits the longest column, Level, with 13 rows: 13 * 22 + 32 = 318. Its last box
    // starts at 22 + 12 * 22 = 286 and ends at 308.
    constexpr int top = 46, sectionWidth = 102, frameHeight = 13 * kRow + 32;
    QGroupBox* flow = addFrame(this, QStringLiteral("Flow"), "flowFrame", QRect(10, top, sectionWidth, frameHeight));
    QGroupBox* temp = addFrame(this, QStringLiteral("Temperature"), "temperatureFrame",
                               QRect(10 + sectionWidth + 6, top, sectionWidth, frameHeight));
    QGroupBox* level = addFrame(this, QStringLiteral("Level"), "levelFrame",
                                QRect(10 + 2 * (sectionWidth + 6), top, sectionWidth, frameHeight));
    m_boxes[0] = addBox(flow, QStringLiteral("Total Flow"), 0, 0);
    // The index into m_boxes is the variable number: flow 1 to 5, temperature 6 to 10, level 11 to
    // 15. Flow starts one row lower because "Total Flow" takes row 0.
    for (int n = 1; n <= 5; ++n) {
        m_boxes[size_t(n)] = addBox(flow, QStringLiteral("Section %1").arg(n), n, n);
        m_boxes[size_t(5 + n)] = addBox(temp, QStringLiteral("Section %1").arg(n), n - 1, 5 + n);
        m_boxes[size_t(10 + n)] = addBox(level, QStringLiteral("Section %1").arg(n), n - 1, 10 + n);
    }
    // Channels are variables 16 to 23 and share the Level frame. They use rows 5 to 12, below the
    // five sections.
    for (int n = 1; n <= 8; ++n)
        m_boxes[size_t(15 + n)] = addBox(level, QStringLiteral("Channel %1").arg(n), 4 + n, 15 + n);

    const int pathLeft = 10 + 3 * (sectionWidth + 6) + 10;
    QGroupBox* paths = addFrame(this, QStringLiteral("Path Data"), "pathFrame",
                                QRect(pathLeft, top, 5 * (sectionWidth + 6) + 10, frameHeight));
    const char* const columns[] = {"Velocity", "Gain", "Gain %", "Signal to Noise", "Sound Velocity"};
    const char* const names[] = {"velocityFrame", "gainFrame", "gainPctFrame", "snrFrame", "vsoundFrame"};
    for (int c = 0; c < 5; ++c) {
        QGroupBox* col = addFrame(paths, QString::fromLatin1(columns[c]), names[c],
                                  QRect(8 + c * (sectionWidth + 6), 22, sectionWidth, 10 * kRow + 32));
        for (int p = 1; p <= 10; ++p) {
            // Each column holds ten paths. Column 2 ("Gain %"), path 3 gives 24 + 20 + 3 - 1 = 46.
            // The last box is 73, so the loops fill the whole array and no pointer in it stays
            // null.
            const int k = 24 + 10 * c + p - 1;
            m_boxes[size_t(k)] = addBox(col, QStringLiteral("Path %1").arg(p), p - 1, k);
        }
    }

    const int bottom = top + frameHeight + 12;
    // The right edge of the path frame, here 894. The three buttons are laid out back from it in
    // steps of 86, so the help button ends exactly on it.
    const int right = pathLeft + 5 * (sectionWidth + 6) + 10;
    auto* ok = addButton(this, QStringLiteral("OK"), "okButton", QRect(right - 3 * 86 + 6, bottom, 80, 28));
    auto* cancel = addButton(this, QStringLiteral("Cancel"), "cancelButton", QRect(right - 2 * 86 + 6, bottom, 80, 28));
    auto* help = addButton(this, QStringLiteral("?"), "helpButton", QRect(right - 86 + 6, bottom, 80, 28));
    ok->setDefault(true);
    setFixedSize(right + 10, bottom + 28 + 10);

    connect(m_left, &QPushButton::clicked, this, [this] { showGroup(0); });
    connect(m_right, &QPushButton::clicked, this, [this] { showGroup(1); });
    connect(ok, &QPushButton::clicked, this, &CGraphDataSelect::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("graphdata")); });
    installHelpKey(this, QStringLiteral("graphdata"));

    // Comes last, since it shows, ticks and enables the boxes and both axis buttons, which must
    // exist by then.
    initialise();
}

CGraphDataSelect::~CGraphDataSelect() = default;

// Runs within the constructor, so the qualification is finished before exec() shows the dialog.
void CGraphDataSelect::initialise()
{
    if (!m_options.meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        // Rejecting directly would be lost, because exec() has not started yet. The timer delivers
        // it once the event loop runs.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    const int model = m_options.meter->modelCode();
    for (int k = 0; k < kGraphVariables; ++k)
        m_boxes[size_t(k)]->setVisible(VariableShownFor(model, k));

    if (m_options.startEmpty) {
        m_selection = {};
    } else {
        // What the model does not show cannot be cleared here either: it is not taken.
        m_selection = PlottedSelection(m_options.settingsFile, model);
    }
    // Anything other than 1 counts as the left group, which keeps m_group a valid index into the
    // two sets of words.
    m_group = m_options.group == 1 ? 1 : 0;
    showWords();
    m_left->setEnabled(m_group != 0);
    m_right->setEnabled(m_group != 1);

    SetStatusText(QStringLiteral("Qualifying dataset...Please be patient"));
    if (!m_options.skipQualification) {
        const AllowedWords found = QualifyDataSet(m_options.folder, m_options.kind, [](const QString& text) {
            SetStatusText(text);
        });
        // The words found are added to those the caller passed in, so a variable allowed
        // beforehand stays allowed even if the data set has no value for it.
        for (int w = 0; w < 3; ++w)
            m_options.allowed.words[w] |= found.words[w];
        // One set of allowed words serves both axes, so enabling is done once here and is not
        // repeated when the group changes.
        for (int k = 0; k < kGraphVariables; ++k) {
            m_boxes[size_t(k)]->setChecked(false);
            m_boxes[size_t(k)]->setEnabled(m_options.allowed.allows(k));
        }
    }
    m_options.startEmpty = false;
    SetStatusReady();
    // The caller's caption replaces "Data Selection" only when the event loop runs, after the
    // constructor has returned.
    QTimer::singleShot(1, this, [this] { setWindowTitle(m_options.caption); });
}

void CGraphDataSelect::showWords()
{
    // A series code is the group times 74 plus the variable, so box 24 shows code 24 for the left
    // axis and 98 for the right.
    for (int k = 0; k < kGraphVariables; ++k)
        m_boxes[size_t(k)]->setChecked(m_selection.isSelected(m_group * kGraphVariables + k));
}

void CGraphDataSelect::readBoxes()
{
    // Only the shown group is taken from the boxes; the other keeps its words.
    const int model = m_options.meter ? m_options.meter->modelCode() : 0;
    // Each box sets or clears its bit. The model test keeps a hidden box from selecting its
    // variable, whatever its tick.
    for (int k = 0; k < kGraphVariables; ++k)
        m_selection.set(m_group * kGraphVariables + k, m_boxes[size_t(k)]->isChecked() && VariableShownFor(model, k));
}

void CGraphDataSelect::showGroup(int group)
{
    // Must run while m_group still names the old group. After the change the old ticks would be
    // stored under the new axis.
    readBoxes();
    m_group = group == 1 ? 1 : 0;
    showWords();
    m_left->setEnabled(m_group != 0);
    m_right->setEnabled(m_group != 1);
}

// Closes with Accepted only when something is selected and has been stored.
void CGraphDataSelect::accept()
{
    readBoxes();
    if (!m_selection.empty()) {
        if (!WriteGraphSelection(m_selection, m_options.settingsFile)) {
            host().message(QStringLiteral("Unable to store the selection in\n%1").arg(m_options.settingsFile));
            // The dialog stays open with its ticks intact, so the operator can try again or
            // cancel.
            return;
        }
        QDialog::accept();
        return;
    }
    // Yes ends the dialog as Rejected and leaves the stored selection as it was; No returns to the
    // boxes.
    if (host().askYesNo(QStringLiteral("Nothing has been selected to plot\n\nIs this what you want?")))
        QDialog::reject();
}
