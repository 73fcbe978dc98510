/*
 * Shows the audit log in a filterable table and exports the visible rows. Reading and filtering
 * are separate steps: reload() parses the log into m_all and notes any problem, then fill() passes
 * the records matching the filter text to the table model and rewrites the count line. Typing in
 * the filter repeats the second step alone, while Refresh, a new path and showing the window start
 * from the file. The export takes its rows from the model, so it follows the filter as well.
 */
#include "app/audit_window.h"

#include "base/file_utils.h"
#include "base/save_file.h"
#include "platform/host.h"
#include "widgets/help_key.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>

namespace {
// These values are the model's column numbers and also the indexes into AuditColumns() and
// AuditColumnTitles(), so their order has to stay that of the log's fields. The order on screen is
// set separately in the window's constructor. ColumnCount must remain last, since it serves as the
// number of columns.
enum Column { TimeColumn, UserColumn, HostColumn, FamilyColumn, LinkColumn, IdColumn, FirmwareColumn,
              OperationColumn, ChangesColumn, ResultColumn, ColumnCount };
}

void CAuditTableModel::setRecords(QList<AuditRecord> records)
{
    // The whole list is replaced, so the view is told to drop its indexes and its selection. The
    // swap has to stay between the two reset calls, or the view could ask for rows that no longer
    // exist.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

// A valid parent means a cell, and cells have no children in a flat table, so both counts are 0
// there.
int CAuditTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_records.size()); }

int CAuditTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CAuditTableModel::data(const QModelIndex& index, int role) const
{
    // Rows and columns outside the current list give an empty value instead of reaching into
    // m_records.
    if (!index.isValid() || index.row() >= m_records.size() || index.column() >= ColumnCount)
        return {};
    const AuditRecord& r = m_records[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // A line end from a file must not split the cell.
        return AuditPrintable(AuditColumns(r).value(index.column()));
    case Qt::ToolTipRole:
        // A record with changes lists them in full, one per line as label, before and after,
        // because the cell itself is elided. Without changes this column has no tooltip: it is not
        // among the columns tested below.
        if (index.column() == ChangesColumn && !r.changes.isEmpty()) {
            QStringList lines;
            for (const AuditChange& c : r.changes)
                lines.append(QStringLiteral("%1: %2 \u2192 %3").arg(c.label, c.before, c.after));
            return lines.join(QLatin1Char('\n'));
        }
        if (index.column() == ResultColumn || index.column() == LinkColumn || index.column() == OperationColumn)
            return AuditColumns(r).value(index.column());
        return {};
    case Qt::ForegroundRole:
        // The colour depends on the record and not on the column, so a failed operation is red
        // across its whole row.
        if (!r.ok())
            return QColor(0xB0, 0x00, 0x00);
        return {};
    default:
        return {};
    }
}

QVariant CAuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return AuditColumnTitles().value(section);
}

CAuditWindow::CAuditWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_filter(new QLineEdit(this)), m_model(new CAuditTableModel(this)),
      m_table(new QTableView(this)), m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("auditWindow"));
    setWindowTitle(QStringLiteral("Audit Trail"));

    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(m_filter);
    m_filter->setObjectName(QStringLiteral("filterEdit"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setPlaceholderText(QStringLiteral("words that must occur in a row"));
    // Each keystroke filters the records already in memory; the log is not read again.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { fill(); });
    auto* refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV..."), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    auto* help = new QToolButton(this);
    help->setObjectName(QStringLiteral("helpButton"));
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this, [] { host().showHelp(QStringLiteral("audit")); });
    installHelpKey(this, QStringLiteral("audit"));
    m_count->setObjectName(QStringLiteral("countLabel"));

    m_table->setObjectName(QStringLiteral("auditTable"));
    // The model has to be set before the widths and the column moves below, because the header has
    // no sections until it knows the model's columns.
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    const QFontMetrics metrics(font());
    // Widths are measured from a typical text in the window's font, plus 16 pixels for the cell
    // margins, so they follow the font size.
    auto widthOf = [&](const char* sample) { return metrics.horizontalAdvance(QLatin1String(sample)) + 16; };
    m_table->setColumnWidth(TimeColumn, widthOf("0000-00-00 00:00:00"));
    m_table->setColumnWidth(OperationColumn, widthOf("Send Section 1 parameters"));
    m_table->setColumnWidth(ChangesColumn, widthOf("Section 1.PipeArea 2.500000 -> 3.000000; System"));
    m_table->setColumnWidth(ResultColumn, widthOf("Unable to send Section Par"));
    m_table->setColumnWidth(FamilyColumn, widthOf("Family"));
    m_table->setColumnWidth(IdColumn, widthOf("Meter ID"));
    m_table->setColumnWidth(LinkColumn, widthOf("TCP 127.0.0.1:10001"));
    m_table->setColumnWidth(FirmwareColumn, widthOf("Firmware"));
    m_table->setColumnWidth(UserColumn, widthOf("operator"));
    m_table->setColumnWidth(HostColumn, widthOf("plant-pc-01"));
    // What was done and how it ended first; who and where after. The CSV
    // keeps the column order of the log.
    QHeaderView* header = m_table->horizontalHeader();
    const Column shown[] = {TimeColumn,   OperationColumn, ChangesColumn,  ResultColumn, FamilyColumn,
                            IdColumn,     LinkColumn,      FirmwareColumn, UserColumn,   HostColumn};
    // Sections are placed from left to right, and each move shifts those not yet placed, so the
    // present position is looked up every time. Operation starts at position 7 and goes to 1;
    // Family starts at 3, has been pushed to 6 by the three columns put before it, and then goes
    // to 4. Only the view changes; model column numbers stay as in the enum.
    for (int at = 0; at < int(std::size(shown)); ++at)
        header->moveSection(header->visualIndex(shown[at]), at);
    // The last section on screen is Host, which takes whatever width is left over.
    header->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);

    auto* bar = new QHBoxLayout;
    bar->addWidget(filterLabel);
    bar->addWidget(m_filter, 1);
    bar->addWidget(refresh);
    bar->addWidget(exportButton);
    bar->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);
    setMinimumSize(520, 260);
    resize(1000, 480);
}

void CAuditWindow::setLogPath(const QString& path)
{
    m_path = path;
    reload();
}

// An empty path stands for the default log, which is looked up at each call.
QString CAuditWindow::logPath() const { return m_path.isEmpty() ? AuditLogPath() : m_path; }

void CAuditWindow::showEvent(QShowEvent* event)
{
    // The log is read each time the window is shown, so records written while it was hidden
    // appear.
    reload();
    QWidget::showEvent(event);
}

void CAuditWindow::reload()
{
    AuditLogContents log = ReadAuditLog(logPath());
    // An unreadable log leaves its error text here, and fill() shows it in place of the counts.
    // fill() must come last, as it uses all three members set here.
    m_problem = log.readable ? QString() : log.error;
    m_skipped = log.skippedLines;
    m_all = std::move(log.records);
    fill();
}

void CAuditWindow::setFilterText(const QString& text)
{
    m_filter->setText(text);
    // setText() signals only when the text differs, so this call makes sure the table is filled
    // even for an unchanged filter.
    fill();
}

void CAuditWindow::fill()
{
    AuditFilter filter;
    filter.text = m_filter->text();
    m_model->setRecords(FilterAuditRecords(m_all, filter));
    // The newest records are at the end, so they are brought into view after every fill.
    m_table->scrollToBottom();
    const qsizetype shown = m_model->records().size();
    // With 3 matches among 120 records the line starts "3 of 120 records" and ends with the log's
    // path. Skipped lines are added after either text.
    QString text = m_problem.isEmpty()
                       ? QStringLiteral("%1 of %2 records, %3").arg(shown).arg(m_all.size()).arg(logPath())
                       : m_problem;
    if (m_skipped > 0)
        text += QStringLiteral(" (%1 unreadable line(s) skipped)").arg(m_skipped);
    m_count->setText(text);
}

bool CAuditWindow::exportCsv()
{
    FileChoice request;
    request.title = QStringLiteral("Export Audit Trail");
    request.filter = QStringLiteral("CSV Files (*.csv)|*.csv||");
    request.defaultExtension = QStringLiteral("csv");
    request.initialPath = StartFolder();
    // The CSV is built before the operator is asked for a file, so it holds the rows that were
    // shown when the export began.
    const QByteArray csv = AuditCsv(m_model->records());
    return SaveThroughHost(request, [&csv](const QString& path, QString* error) {
        SaveFile file(path);
        // The steps stop at the first failure, so commit() is reached only when everything was
        // written.
        if (file.open() && file.write(csv) && file.commit())
            return true;
        if (error)
            *error = QStringLiteral("Unable to write %1 (cause %2)").arg(path).arg(errno);
        return false;
    });
}
