/*
 * Runs the modal dialog that downloads log blocks from a meter into a data-set folder. The
 * controls only gather choices: retrieveData() copies them into the choice of m_retrieval, lets
 * prepare() and start() settle them, then calls next() until hasNext() is false. Because those
 * steps may change the choices, the controls are set from m_retrieval again afterwards.
 * updateControls() derives what is enabled from the append state, the directory and m_busy, so it
 * has to run after a change to one of them.
 */
#include "datalog/datalog_coll_dialog.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"
#include "platform/host.h"
#include "widgets/dialog_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CBlockSpin::CBlockSpin(QWidget* parent) : QSpinBox(parent)
{
    lineEdit()->setReadOnly(true);   // the number moves by its buttons only
}

// A step up that would pass m_blocks is dropped whole, not shortened: with 12 blocks and the
// number at 5, a page step of 10 would give 15, so the number stays 5. Steps down pass through.
// Only stepping is limited here; setValue() can still show a number above m_blocks.
void CBlockSpin::stepBy(int steps)
{
    if (steps > 0 && value() + steps > m_blocks)
        return;
    QSpinBox::stepBy(steps);
}

// Greys the up button by the same limit as stepBy(), so at 12 of 12 blocks only the down button
// works. With m_blocks still 0 no step up is offered.
QAbstractSpinBox::StepEnabled CBlockSpin::stepEnabled() const
{
    StepEnabled e = QSpinBox::stepEnabled();
    if (value() + 1 > m_blocks)
        e &= ~StepUpEnabled;
    return e;
}

void CDatalogColl::run(LogMeter* meter, QWidget* parent)
{
    // Leaves before a window is built when the meter is refused; the constructor needs a
    // reference, so the pointer is only dereferenced after this check.
    if (!LogMeterChosen(meter))
        return;
    CDatalogColl dialog(*meter, parent);
    dialog.exec();
}

// The two radio pairs have different group boxes as parents, which keeps choosing a file
// independent of choosing how much. The opening state is set before the signals are connected, so
// updateControls() is called by hand.
CDatalogColl::CDatalogColl(LogMeter& meter, QWidget* parent) : QDialog(parent), m_retrieval(meter)
{
    setObjectName(QStringLiteral("DatalogColl"));
    setWindowTitle(QStringLiteral("Retrieve Data Log File"));

    m_fileBox = new QGroupBox(QStringLiteral(" Which File to Retrieve "), this);
    m_temporary = DialogRadio(QStringLiteral("Temporary"), "temporaryRadio", m_fileBox);
    m_main = DialogRadio(QStringLiteral("Main"), "mainRadio", m_fileBox);
    auto* fileLayout = new QVBoxLayout(m_fileBox);
    fileLayout->addWidget(m_temporary);
    fileLayout->addWidget(m_main);

    m_howBox = new QGroupBox(QStringLiteral(" How Much to Retrieve "), this);
    m_recent = DialogRadio(QStringLiteral("Most Recent"), "recentRadio", m_howBox);
    m_all = DialogRadio(QStringLiteral("All Data"), "allRadio", m_howBox);
    auto* howLayout = new QVBoxLayout(m_howBox);
    howLayout->addWidget(m_recent);
    howLayout->addWidget(m_all);

    m_partialBox = new QGroupBox(QStringLiteral(" Partial Retrieval "), this);
    m_directory = DialogButton(QStringLiteral("Retrieve Directory"), "directoryButton", m_partialBox);
    m_summary = new QLabel(m_partialBox);
    m_summary->setObjectName(QStringLiteral("summaryLine"));
    // Reserves the width of a long summary, so the layout need not grow when the directory text
    // arrives.
    m_summary->setMinimumWidth(m_summary->fontMetrics().horizontalAdvance(QStringLiteral("  12 Blocks Saved = 99999.9 Hours")));
    m_spin = new CBlockSpin(m_partialBox);
    m_spin->setObjectName(QStringLiteral("blocksSpin"));
    // The range ends at a fixed maximum, not at the number of blocks, so that retrieveData() can
    // set a count the directory does not limit; setBlocks() limits the buttons instead.
    m_spin->setRange(1, CLogRetrieval::kMaxRecentSpin);
    m_spin->setValue(1);
    auto* note = new QLabel(QStringLiteral("Each block takes about 45 seconds to retrieve and store"), m_partialBox);
    note->setWordWrap(true);
    auto* partial = new QGridLayout(m_partialBox);
    partial->addWidget(m_directory, 0, 0);
    partial->addWidget(m_summary, 0, 1, 1, 3);
    partial->addWidget(new QLabel(QStringLiteral("Retrieve the"), m_partialBox), 1, 0, Qt::AlignRight);
    partial->addWidget(m_spin, 1, 1);
    partial->addWidget(new QLabel(QStringLiteral("Most Recent Blocks"), m_partialBox), 1, 2);
    partial->setColumnStretch(3, 1);
    partial->addWidget(note, 2, 0, 1, 4);

    m_append = new QCheckBox(QStringLiteral("Append to Exsting"), this);
    m_append->setObjectName(QStringLiteral("appendBox"));
    m_nameLabel = new QLabel(QStringLiteral("Data Log Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_confirm = new QCheckBox(QStringLiteral("Confirmation prompt for each block"), this);
    m_confirm->setObjectName(QStringLiteral("confirmBox"));

    m_retrieve = DialogButton(QStringLiteral("Retrieve Data"), "retrieveButton", this);
    m_cancel = DialogButton(QStringLiteral("Cancel"), "cancelButton", this);
    m_close = DialogButton(QStringLiteral("Close"), "closeButton", this);
    m_help = DialogButton(QStringLiteral("?"), "helpButton", this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_fileBox);
    top->addWidget(m_howBox);
    auto* name = new QHBoxLayout;
    name->addWidget(m_nameLabel);
    name->addWidget(m_name, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_retrieve);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_help);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_partialBox);
    layout->addWidget(m_append);
    layout->addLayout(name);
    layout->addWidget(m_confirm);
    layout->addLayout(buttons);

    // Opening.
    m_main->setChecked(true);
    m_recent->setChecked(true);
    m_retrieval.setFolder(NextDataFolder());
    // Shows only the last part of the path; nameFinished() puts the data root in front again if
    // the user edits it.
    m_name->setText(FileNameOf(m_retrieval.folder()));
    m_cancel->setEnabled(false);
    updateControls();

    // One button of the pair is enough: "All Data" being ticked unticks this one, which toggles it
    // too.
    connect(m_recent, &QRadioButton::toggled, this, [this] { updateControls(); });
    connect(m_directory, &QPushButton::clicked, this, &CDatalogColl::retrieveDirectory);
    connect(m_retrieve, &QPushButton::clicked, this, &CDatalogColl::retrieveData);
    connect(m_cancel, &QPushButton::clicked, this, &CDatalogColl::cancelTransfer);
    connect(m_close, &QPushButton::clicked, this, &CDatalogColl::reject);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("datalogretrieve")); });
    installHelpKey(this, QStringLiteral("datalogretrieve"));
    // Uses clicked, not toggled, because the code itself calls setChecked() on this box and that
    // must not open the folder chooser.
    connect(m_append, &QCheckBox::clicked, this, &CDatalogColl::appendClicked);
    // textEdited comes from typing only, so the setText() calls here do not mark the name as
    // changed.
    connect(m_name, &QLineEdit::textEdited, this, &CDatalogColl::nameEdited);
    connect(m_name, &QLineEdit::editingFinished, this, &CDatalogColl::nameFinished);
}

CDatalogColl::~CDatalogColl() = default;

// While appending, both the amount and the partial box are closed to the user. Without a directory
// only "All Data" can be retrieved, and the spin gets 0 blocks, which stops it from stepping up.
void CDatalogColl::updateControls()
{
    const bool appending = m_retrieval.appending();
    m_howBox->setEnabled(!appending && !m_busy);
    m_partialBox->setEnabled(!appending && m_recent->isChecked() && !m_busy);
    m_retrieve->setEnabled(!m_busy && (m_retrieval.directoryKnown() || m_all->isChecked()));
    m_spin->setBlocks(m_retrieval.directoryKnown() ? m_retrieval.plan().blocks : 0);
}

void CDatalogColl::nameEdited() { m_nameChanged = true; }

// editingFinished also comes when the field merely loses focus. Without the flag that would
// replace a folder picked in appendClicked(), which may lie elsewhere, by one below the data root.
void CDatalogColl::nameFinished()
{
    if (!m_nameChanged)
        return;
    m_nameChanged = false;
    m_retrieval.setFolder(StartFolder() + QStringLiteral("/Data/") + m_name->text());
}

// Does nothing until a directory is known, so callers need not check whether the read succeeded.
// The file button follows the plan, which may differ from what was ticked.
void CDatalogColl::showDirectory()
{
    if (!m_retrieval.directoryKnown())
        return;
    m_summary->setText(m_retrieval.plan().summaryLine());
    (m_retrieval.plan().file == LogFile::Temporary ? m_temporary : m_main)->setChecked(true);
    updateControls();
}

void CDatalogColl::retrieveDirectory()
{
    m_retrieval.readDirectory();
    showDirectory();
}

// The click has already flipped the box, so its state is set again from the chooser's outcome.
// Cancelling the chooser turns appending off, even if it was on before.
void CDatalogColl::appendClicked()
{
    QString chosen = m_retrieval.folder();
    if (BrowseForFolder(chosen)) {
        m_retrieval.setAppend(true);
        m_retrieval.setFolder(chosen);
        m_name->setText(FileNameOf(QDir::fromNativeSeparators(chosen)));
        // Drops a half-finished edit of the name; otherwise the next nameFinished() would
        // overwrite the folder just chosen.
        m_nameChanged = false;
        m_append->setChecked(true);
    } else {
        m_retrieval.setAppend(false);
        m_append->setChecked(false);
    }
    updateControls();
    // The directory is read at once, since appending disables the box that holds the "Retrieve
    // Directory" button.
    if (m_retrieval.appending())
        retrieveDirectory();
}

// m_busy is set first because updateControls() reads it. On the way back all controls are enabled
// and then updateControls() closes those that the choices rule out; the reverse order would undo
// its work.
void CDatalogColl::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{m_fileBox, m_howBox, m_partialBox, m_retrieve, m_close, m_name,
                                                      m_nameLabel, m_append, m_confirm})
        w->setEnabled(!busy);
    m_cancel->setEnabled(busy);
    if (!busy)
        updateControls();
}

void CDatalogColl::retrieveData()
{
    if (m_busy)
        return;
    // Takes over a typed name that has not been committed yet; a second call is harmless, as the
    // flag is then clear.
    nameFinished();
    // A reference, so what prepare() changes in the choice is seen below.
    CLogRetrieval::Choice& choice = m_retrieval.choice();
    choice.allData = m_all->isChecked();
    choice.recentBlocks = m_spin->value();
    choice.confirmEachBlock = m_confirm->isChecked();
    const bool prepared = m_retrieval.prepare();
    showDirectory();
    // The data-set step may have turned appending on or off, ticked "All
    // Data" or set the spin to the append count.
    m_append->setChecked(m_retrieval.appending());
    if (choice.allData)
        m_all->setChecked(true);
    m_spin->setValue(choice.recentBlocks);
    updateControls();
    // The controls already show the adjusted choice at this point; the focus goes to the name so
    // that another can be typed.
    if (!prepared) {
        m_name->setFocus();
        return;
    }
    if (!m_retrieval.start())
        return;
    // Reads the count once more after start() and keeps it within the spin's range of 1 to
    // kMaxRecentSpin.
    m_spin->setValue(std::clamp(m_retrieval.choice().recentBlocks, 1, CLogRetrieval::kMaxRecentSpin));
    setBusy(true);
    // The dialog stays busy until hasNext() says no. A cancel request does not leave the loop
    // directly, so finish() still runs before the controls open again.
    while (m_retrieval.hasNext())
        m_retrieval.next();
    m_retrieval.finish();
    setBusy(false);
}

// Only passes the request on; m_busy stays set until the loop in retrieveData() has ended.
void CDatalogColl::cancelTransfer()
{
    if (m_busy)
        m_retrieval.cancel();
}

// Both the Close button and Escape arrive here. Ignoring them while busy keeps the window up as
// long as retrieveData() is in its loop.
void CDatalogColl::reject()
{
    if (!m_busy)
        QDialog::reject();
}

// Covers the window's own close button, which sends a close event first; ignoring the event leaves
// the dialog open.
void CDatalogColl::closeEvent(QCloseEvent* event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
