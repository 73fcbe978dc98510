/*
 * Lists the data sets under a root folder with their time spans and opens the chosen one for a
 * meter. run() fills the list and then shows the dialog modally; DataSetEntry builds each line or
 * rejects the folder. The current list item is turned into m_folder and m_kind by
 * applySelection(), which go() and plotData() call again before they open anything. Records open
 * in CRecView, graphs through the function given to setGraphOpener(), which all dialogs share.
 */
#include "live/series_select_dialog.h"
#include "widgets/help_key.h"

#include "base/regular_file.h"
#include "live/rec_view_window.h"
#include "meter/meter.h"
#include "platform/host.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Created on first use, so it can be set at any point of start-up. It is empty until then, and
// plotData() tests for that.
CSeriesSelect::GraphOpener& graphOpener()
{
    static CSeriesSelect::GraphOpener opener;
    return opener;
}

QStringList entriesOf(const QString& folder, QDir::Filters filters, const QStringList& patterns = {})
{
    QDir dir(folder);
    if (!patterns.isEmpty())
        dir.setNameFilters(patterns);
    // Hidden entries are included, and sorting by name makes "first file" the same choice on each
    // call.
    return dir.entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

QString FirstDataSetFile(const QString& folder)
{
    const QStringList files = entriesOf(folder, QDir::Files);
    return files.isEmpty() ? QString() : folder + QLatin1Char('/') + files.first();
}

// `entry` is written only when true is returned. A folder without files, or whose first time stamp
// cannot be read, gives false.
bool DataSetEntry(CMeter& meter, const QString& folder, QString& entry)
{
    const QString name = QFileInfo(folder).fileName();
    const DataSetKind kind = DetectDataSetKind(folder);
    QString file = FirstDataSetFile(folder);
    if (kind == DataSetKind::Binary) {
        // The span comes from the log itself, whatever else the folder holds.
        const QStringList logs = entriesOf(folder, QDir::Files, {QStringLiteral("*.bin"), QStringLiteral("*.BIN")});
        // Without a matching log the first file of the folder stays the source of the span.
        if (!logs.isEmpty())
            file = folder + QLatin1Char('/') + logs.first();
    }
    if (file.isEmpty())
        return false;
    if (kind == DataSetKind::Binary) {
        entry = name + QStringLiteral(": ") + meter.GetBinTimeSpan(file);
        return true;
    }
    QString first, last;
    // A first file ending in "ifv" is not searched for stamps, so its entry has both ends blank:
    // "Run1:  to ".
    if (!file.endsWith(QStringLiteral("ifv"), Qt::CaseInsensitive)) {
        QFile probe;
        // Opened only to find out whether it can be; FirstAndLastTimeStamp is given the path and
        // not this handle.
        if (!OpenRegularFile(probe, file, folder)) {
            host().message(QStringLiteral("File System Error: Unable to find first saved record time stamp"));
            return false;
        }
        probe.close();
        bool readError = false;
        FirstAndLastTimeStamp(file, first, last, &readError, folder);
        // The two failures differ: without a first stamp the folder is dropped, while with one the
        // entry is kept and only its end is left blank.
        if (readError && first.isEmpty()) {
            host().message(QStringLiteral("File System Error: Unable to find first saved record time stamp"));
            return false;
        }
        if (readError) {
            host().message(QStringLiteral("File System Error: Unable to find last saved record time stamp"));
            last.clear();
        }
        // A stamp has at least two characters before its comma.
        if (first.size() < 2)
            first.clear();
        if (last.size() < 2)
            last.clear();
    }
    entry = name + QStringLiteral(": ") + first + QStringLiteral(" to ") + last;
    return true;
}

void CSeriesSelect::setGraphOpener(GraphOpener opener)
{
    graphOpener() = std::move(opener);
}

// Returns once the dialog is closed. The list is filled before exec(), so the message about an
// empty root comes up before the dialog does.
void CSeriesSelect::run(CMeter* meter, Mode mode, QWidget* parent)
{
    if (!meter) {
        host().message(QStringLiteral("A flowmeter type must be chosen first"));
        return;
    }
    CSeriesSelect dialog(*meter, mode, parent);
    dialog.fillList();
    dialog.exec();
}

CSeriesSelect::CSeriesSelect(CMeter& meter, Mode mode, QWidget* parent)
    : QDialog(parent), m_meter(meter), m_mode(mode)
{
    setObjectName(QStringLiteral("SeriesSelect"));
    setWindowTitle(QStringLiteral("Historical Data Selection"));
    installHelpKey(this, QStringLiteral("dataset_list"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Choose the data set to Review"), this));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("dataSetList"));
    m_list->setMinimumContentsLength(48);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog push buttons are auto-default, and Enter in the list could otherwise press
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_plot = button(QStringLiteral("Plot Data"), "plotButton");
    m_go = button(QStringLiteral("Go"), "goButton");
    m_browse = button(QStringLiteral("Browse"), "browseButton");
    buttons->addStretch();
    m_close = button(QStringLiteral("Close"), "closeButton");
    layout->addLayout(buttons);

    // Both buttons exist in either mode, so the members are valid; only the one that fits the mode
    // is shown.
    m_plot->setVisible(mode == Graph);
    m_go->setVisible(mode == RecordView);

    connect(m_list, &QComboBox::currentIndexChanged, this, [this] { applySelection(); });
    connect(m_plot, &QPushButton::clicked, this, &CSeriesSelect::plotData);
    connect(m_go, &QPushButton::clicked, this, &CSeriesSelect::go);
    connect(m_browse, &QPushButton::clicked, this, &CSeriesSelect::browse);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

CSeriesSelect::~CSeriesSelect() = default;

QStringList CSeriesSelect::entries() const
{
    QStringList list;
    for (int i = 0; i < m_list->count(); ++i)
        list << m_list->itemText(i);
    return list;
}

void CSeriesSelect::addEntry(const QString& folder, const QString& entry)
{
    // Each entry keeps its own folder: browsing moves the data root, and the
    // entries listed before must still open what they name.
    m_list->addItem(entry, folder);
}

void CSeriesSelect::fillList()
{
    // DataRoot() is asked only while no root is set, so a root moved by browse() survives a
    // refill.
    if (m_root.isEmpty())
        m_root = DataRoot();
    // Clearing the list and adding its first item would each emit currentIndexChanged and run
    // applySelection() on a half-filled list. It is called once below instead.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const QString& name : entriesOf(m_root, QDir::Dirs)) {
        const QString folder = m_root + QLatin1Char('/') + name;
        QString entry;
        if (DataSetEntry(m_meter, folder, entry))
            addEntry(folder, entry);
    }
    if (m_list->count() > 0) {
        m_list->setCurrentIndex(0);
        applySelection();
    } else {
        // Empties the selection, so that go() and plotData() do nothing.
        m_folder.clear();
        host().message(QStringLiteral("There are no Datafiles to Review"));
    }
}

void CSeriesSelect::applySelection()
{
    const int index = m_list->currentIndex();
    if (index < 0) {
        m_folder.clear();
        return;
    }
    m_folder = m_list->itemData(index).toString();
    if (m_folder.isEmpty()) {
        // An item without a stored folder is resolved from its text: "Run1: a to b" gives "Run1"
        // under the current root. Without a colon, left(-1) returns the whole text.
        const QString text = m_list->itemText(index);
        m_folder = m_root + QLatin1Char('/') + text.left(text.indexOf(QLatin1Char(':')));
    }
    // Detected again on each call, so the kind follows what the folder holds now.
    m_kind = DetectDataSetKind(m_folder);
}

void CSeriesSelect::browse()
{
    FileChoice request;
    request.title = QStringLiteral("Open");
    // Pairs of description and pattern, separated by "|" and closed by "||". Other models leave
    // the filter unset.
    if (m_meter.isModel(ModelCode::M3640))
        request.filter = QStringLiteral("Legacy Datalog Files (*.)|*.|CSV Datafiles (*.csv)|*.csv||");
    else if (m_meter.isModel(ModelCode::M2930) || m_meter.isModel(ModelCode::M2930Plus))
        request.filter = QStringLiteral(
            "Legacy Datalog Files (*.)|*.|CSV Datafiles (*.csv)|*.csv|Binary Datalog Files (*.bin)|*.bin||");
    request.initialPath = m_root;
    QString path;
    if (!host().chooseOpenFile(request, path))
        return;
    const QFileInfo chosen(path);
    if (!chosen.exists())
        return;
    // Choosing a file selects the folder around it. For /data/Run1/a.csv the folder is /data/Run1
    // and the new root /data, so the next browse starts among its sibling data sets.
    const QString folder = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    m_root = QFileInfo(folder).absolutePath();
    QString entry;
    // A folder picked by hand is listed even when no span can be made for it, with the bare name
    // and a colon.
    if (!DataSetEntry(m_meter, folder, entry))
        entry = QFileInfo(folder).fileName() + QStringLiteral(": ");
    addEntry(folder, entry);
    m_list->setCurrentIndex(m_list->count() - 1);
    // setCurrentIndex() emits nothing when the index is already current, as with the first item of
    // an empty list, so the selection is applied directly.
    applySelection();
}

void CSeriesSelect::go()
{
    applySelection();
    if (m_folder.isEmpty())
        return;
    CRecView::run(&m_meter, m_folder, m_kind, m_list->currentText(), this);
}

void CSeriesSelect::plotData()
{
    applySelection();
    if (m_folder.isEmpty())
        return;
    // Checked before the call, since calling an empty function object would throw.
    if (!graphOpener()) {
        host().message(QStringLiteral("This function is not available in this build of Pelion32."));
        return;
    }
    // An accepted graph closes this dialog too; any other result leaves it open for another
    // choice.
    if (graphOpener()(m_meter, m_folder, m_kind, m_list->currentText(), this) == QDialog::Accepted)
        accept();
}
