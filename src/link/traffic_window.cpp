/*
 * Shows captured frames in a table with Pause, Clear and Save. The capture receives a record and
 * calls back into appendRow, which adds the row and refreshes the count. Table rows and captured
 * records run in parallel, oldest first, so whatever drops or clears records must do the same to
 * the rows. Saving writes the capture's own records rather than the table's cells.
 */
#include "link/traffic_window.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CTrafficWindow::CTrafficWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_table(new QTableWidget(0, ColumnCount, this)),
      m_pause(new QPushButton(QStringLiteral("&Pause"), this)), m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(QStringLiteral("Traffic"));
    installHelpKey(this, QStringLiteral("traffic"));

    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_pause->setCheckable(true);
    auto* clearButton = new QPushButton(QStringLiteral("&Clear"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    auto* saveButton = new QPushButton(QStringLiteral("&Save..."), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    m_count->setObjectName(QStringLiteral("countLabel"));
    // Connected to toggled, not clicked, so a change of the button made from code takes the same
    // path as a press.
    connect(m_pause, &QPushButton::toggled, this, [this](bool on) { setPaused(on); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clear(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });

    m_table->setObjectName(QStringLiteral("trafficTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Direction"), QStringLiteral("Bytes"),
                                        QStringLiteral("Meaning"), QStringLiteral("Checks")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    // Room for the first dozen bytes and a usual meaning; the checks take
    // the rest, the full bytes are in the tooltip.
    const QFontMetrics metrics(font());
    const QFontMetrics fixedMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_table->setColumnWidth(TimeColumn, metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + 16);
    m_table->setColumnWidth(DirectionColumn, metrics.horizontalAdvance(QStringLiteral("received")) + 16);
    // Twelve bytes at three characters each, measured in the fixed font that the cells of this
    // column use, plus 16 pixels of margin.
    m_table->setColumnWidth(BytesColumn, fixedMetrics.horizontalAdvance(QStringLiteral("00 ")) * 12 + 16);
    m_table->setColumnWidth(MeaningColumn,
                            metrics.horizontalAdvance(QStringLiteral("slave 1: read holding registers 125-150")) + 16);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(clearButton);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_table, 1);
    setMinimumSize(480, 240);
    resize(980, 440);

    // Set at the end, because appendRow uses the table and the count label. The callback holds
    // this window's address; the capture is a member, so it goes when the window does.
    m_capture.onAdded = [this](const traffic::Record& r, bool droppedOldest) { appendRow(r, droppedOldest); };
    updateCount();
}

void CTrafficWindow::appendRow(const traffic::Record& record, bool droppedOldest)
{
    // The capture has already dropped its oldest record, so row 0 goes too. At the limit of 5000
    // the table loses one row and gains one, and stays at 5000.
    if (droppedOldest && m_table->rowCount() > 0)
        m_table->removeRow(0);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QString hex = traffic::hexText(record).trimmed();
    // The cells must follow the order of the Column enum, since the loop below uses the column
    // number as the index into this list.
    const QStringList cells = {TrafficCapture::timeText(record), TrafficCapture::directionText(record), hex,
                               record.meaning, traffic::checksText(record.checks, true)};
    static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const bool failed = !traffic::checksPassed(record.checks);
    for (int c = 0; c < ColumnCount; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c == BytesColumn) {
            item->setFont(fixed);
            // The column elides long frames, so the tooltip carries the whole text, with the byte
            // count on a line above it. Masked bytes read "**" here too, as the text is the same.
            item->setToolTip(QStringLiteral("%1 bytes\n%2").arg(record.bytes.size()).arg(hex));
        }
        // One failed check colours the whole row. A frame with no checks made, such as a sent one
        // without any, keeps the normal colour.
        if (failed)
            item->setForeground(QColor(0xB0, 0x00, 0x00));
        m_table->setItem(row, c, item);
    }
    // The table follows the newest row unless the pointer is over it, so rows do not move away
    // while someone is reading or selecting them.
    if (!m_table->underMouse())
        m_table->scrollToBottom();
    updateCount();
}

void CTrafficWindow::updateCount()
{
    QString text = QStringLiteral("%1 frames").arg(m_capture.records().size());
    if (m_capture.paused())
        text += QStringLiteral(", paused");
    m_count->setText(text);
}

void CTrafficWindow::setPaused(bool paused)
{
    m_capture.setPaused(paused);
    // Keeps the button in step when the pause comes from code. setChecked emits toggled, which
    // enters this method once more; by then the button matches and the nested call stops here.
    // After a press the button already matches, so nothing is emitted.
    if (m_pause->isChecked() != paused)
        m_pause->setChecked(paused);
    updateCount();
}

void CTrafficWindow::clear()
{
    m_capture.clear();
    // Removes the rows but keeps the column headers, which a full clear of the table would take
    // away. The paused state is left as it was.
    m_table->setRowCount(0);
    updateCount();
}

bool CTrafficWindow::save()
{
    FileChoice request;
    request.title = QStringLiteral("Save Traffic");
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt||");
    request.defaultExtension = QStringLiteral("txt");
    // The lambda hands the capture's result and error text back to the host's save routine, which
    // supplies the path. The text is built when the lambda runs, so it holds the records kept at
    // that moment, not those from when the request was made.
    return SaveThroughHost(request, [this](const QString& path, QString* error) { return m_capture.save(path, error); });
}
