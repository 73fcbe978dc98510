/*
 * Runs the modal dialog that translates a binary log to CSV. The user picks an input file, may
 * then change the destination, and starts the translation; m_translation holds these choices and
 * does the work, while the dialog shows its text in five lines. Translation runs inside the
 * button's own handler and pumps messages as it goes, so m_running and the disabled buttons keep a
 * second action from starting meanwhile.
 */
#include "datalog/translate_dialog.h"
#include "widgets/help_key.h"

#include "platform/progress.h"
#include "base/file_utils.h"
#include "datalog/datalog_par_dialog.h"
#include "platform/host.h"
#include "widgets/dialog_controls.h"
#include "platform/pump.h"
#include "platform/qt_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void CTranslate::run(LogMeter* meter, QWidget* parent)
{
    if (!LogMeterChosen(meter))
        return;
    CTranslate dialog(parent);
    dialog.exec();
}

CTranslate::CTranslate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Translate"));
    setWindowTitle(QStringLiteral("Binary to CSV Translation"));
    m_input = DialogButton(QStringLiteral("Input File"), "inputButton", this);
    m_destination = DialogButton(QStringLiteral("Change Destination"), "destinationButton", this);
    m_begin = DialogButton(QStringLiteral("Begin Translation"), "beginButton", this);
    m_close = DialogButton(QStringLiteral("Close"), "closeButton", this);
    m_help = DialogButton(QStringLiteral("?"), "helpButton", this);
    auto* lines = new QVBoxLayout;
    // The order fixes the indices used below: 0 input, 1 destination, 2 records, 3 progress, 4
    // result.
    static const char* names[] = {"inputLine", "destinationLine", "recordsLine", "progressLine", "resultLine"};
    for (int i = 0; i < 5; ++i) {
        m_lines[size_t(i)] = new QLabel(this);
        m_lines[size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
        // Paths go into these labels, and plain text keeps characters such as < or & from being
        // read as markup.
        m_lines[size_t(i)]->setTextFormat(Qt::PlainText);
        m_lines[size_t(i)]->hide();
        lines->addWidget(m_lines[size_t(i)]);
    }
    lines->addStretch();
    auto* actions = new QVBoxLayout;
    actions->addWidget(m_input);
    actions->addWidget(m_destination);
    actions->addWidget(m_begin);
    actions->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(actions);
    top->addLayout(lines, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_help);
    bottom->addStretch();
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    // At least 46 "M" wide, and wider when a line needs it: a minimum set on
    // the dialog itself would cut the lines instead of growing with them.
    layout->addSpacerItem(new QSpacerItem(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 46, 0));
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // Both stay disabled until chooseInput has given m_translation a file to work on.
    m_destination->setEnabled(false);
    m_begin->setEnabled(false);
    connect(m_input, &QPushButton::clicked, this, &CTranslate::chooseInput);
    connect(m_destination, &QPushButton::clicked, this, &CTranslate::changeDestination);
    connect(m_begin, &QPushButton::clicked, this, &CTranslate::beginTranslation);
    // Goes to the override below, so Close and Escape take the same way out.
    connect(m_close, &QPushButton::clicked, this, &CTranslate::reject);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("translate")); });
    installHelpKey(this, QStringLiteral("translate"));
}

void CTranslate::chooseInput()
{
    FileChoice request;
    request.title = QStringLiteral("Open");
    request.filter = QStringLiteral("Binary Datalog Files (*.bin)|*.bin||");
    request.defaultExtension = QStringLiteral("bin");
    request.initialPath = StartFolder();
    QString path;
    // Backing out of the file dialog leaves an earlier choice and its lines as they were.
    if (!host().chooseOpenFile(request, path))
        return;
    m_lines[0]->setText(QStringLiteral("Input File: %1").arg(FileTitleOf(path)));
    m_translation.chooseInput(path);
    m_lines[0]->setText(m_translation.inputLine());
    m_lines[1]->setText(m_translation.destinationLine());
    m_lines[2]->setText(m_translation.recordsLine());
    m_destination->setEnabled(true);
    m_begin->setEnabled(true);
    for (int i = 0; i < 5; ++i)
        m_lines[size_t(i)]->setVisible(i < 3);
    adjustSize();   // the lines hold whole paths
}

void CTranslate::changeDestination()
{
    // The browser works on a copy, so the current destination stays in force until one of the
    // calls below replaces it.
    QString folder = m_translation.destination();
    if (!BrowseForFolder(folder))
        return;
    if (CBinTranslation::holdsDataSet(folder)) {
        QMessageBox box(QMessageBox::Question, QtHost::title(), CBinTranslation::existingQuestion(folder),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        const int answer = box.exec();
        // Yes appends to the data set already there and No overwrites it; any other answer, Escape
        // included, counts as Cancel.
        const auto existing = answer == QMessageBox::Yes  ? CBinTranslation::Existing::Append
                              : answer == QMessageBox::No ? CBinTranslation::Existing::Overwrite
                                                          : CBinTranslation::Existing::Cancel;
        if (existing == CBinTranslation::Existing::Cancel) {
            // Cancel ends the whole dialog, not just the change of folder.
            reject();
            return;
        }
        m_translation.changeDestination(folder, existing);
    } else {
        m_translation.setDestination(folder);
    }
    m_lines[1]->setText(m_translation.destinationLine());
    adjustSize();
}

void CTranslate::beginTranslation()
{
    // Messages are pumped during a translation, so this handler could be entered again before the
    // first call returns.
    if (m_running)
        return;
    CDatalogExtract extract(this);
    extract.setPresets(m_translation.logStatus(), m_translation.channels(), m_translation.variables());
    // The choice has to be both accepted and pass checkChoice; otherwise nothing on the dialog has
    // changed yet and the user can simply begin again.
    if (extract.exec() != QDialog::Accepted || !CBinTranslation::checkChoice(extract.choice()))
        return;
    m_lines[3]->clear();
    m_lines[4]->clear();
    m_lines[3]->show();
    m_lines[4]->show();
    m_running = true;
    // The help button is left out and stays usable during the translation.
    for (QPushButton* b : {m_input, m_destination, m_begin, m_close})
        b->setEnabled(false);
    const bool done = m_translation.translate(extract.choice(), [this](int64_t first, int64_t last) {
        m_lines[3]->setText(CBinTranslation::progressLine(first, last));
        // Lets the new progress text be painted and Escape reach reject while translate is still
        // on the stack.
        PumpMessages();
    });
    // When translate neither finishes nor was cancelled, the result line stays empty.
    if (done)
        m_lines[4]->setText(m_translation.resultLine());
    else if (m_translation.cancelled())
        m_lines[4]->setText(CancelledText());
    for (QPushButton* b : {m_input, m_destination, m_begin, m_close})
        b->setEnabled(true);
    // Has to be cleared on the way out: while it is set, beginTranslation returns at once and
    // reject only asks for a cancel instead of closing.
    m_running = false;
}

// Closing the window by its frame also arrives here through QDialog's close handling. During a
// translation the dialog stays open, and a further request is needed to close it once the work has
// ended.
void CTranslate::reject()
{
    // Escape while translating stops after the current chunk
    if (m_running)
        RequestCancel();
    else
        QDialog::reject();
}
