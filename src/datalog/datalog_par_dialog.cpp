/*
 * Edits logging settings through one shared form, used by two dialogs. CDatalogForm turns tick
 * boxes into bit words and back, and emits changed() for edits by the user and by code alike.
 * CDatalogPar keeps the settings in m_record: load() copies them to the form, store() copies them
 * back, and send() passes m_record to the meter, so store() has to come before send().
 * CDatalogExtract uses the form without its logger controls, talks to no meter, and leaves the
 * result in m_choice when OK is pressed.
 */
#include "datalog/datalog_par_dialog.h"
#include "widgets/help_key.h"

#include "base/file_utils.h"
#include "platform/host.h"
#include "widgets/dialog_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Values run from 0 to max, and setValue() clamps anything outside. Acceleration makes the number
// move faster while a button is held.
QSpinBox* spin(const char* name, int max, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setAccelerated(true);
    return s;
}
}

// Builds the controls so that a box's place in its array is also its bit: variables[b] is bit b,
// sections[s] is bit s, and paths[p] is bit p above a shift that the caller gives. Reordering the
// arrays would change the words that are read and written.
CDatalogForm::CDatalogForm(QWidget* parent) : QWidget(parent)
{
    filesBox = new QGroupBox(QStringLiteral(" Files "), this);
    filesBox->setObjectName(QStringLiteral("filesBox"));
    temporary = new QRadioButton(QStringLiteral("Temporary"), filesBox);
    temporary->setObjectName(QStringLiteral("temporaryRadio"));
    main = new QRadioButton(QStringLiteral("Main"), filesBox);
    main->setObjectName(QStringLiteral("mainRadio"));
    auto* filesLayout = new QVBoxLayout(filesBox);
    filesLayout->addWidget(temporary);
    filesLayout->addWidget(main);
    auto* files = new QButtonGroup(this);
    files->addButton(temporary);
    files->addButton(main);

    logStatus = DialogCheck(QStringLiteral("Log Status"), QStringLiteral("logStatusBox"), this);
    logParameters = DialogCheck(QStringLiteral("Log Parameters"), QStringLiteral("logParametersBox"), this);
    circularStop = DialogCheck(QStringLiteral("Stop logging when memory is full"), QStringLiteral("circularStopBox"), this);
    auto* flags = new QVBoxLayout;
    flags->addWidget(logStatus);
    flags->addWidget(logParameters);
    flags->addWidget(circularStop);
    flags->addStretch();

    auto* intervalBox = new QGroupBox(QStringLiteral("Logging Interval"), this);
    hours = spin("hoursSpin", 24, intervalBox);
    minutes = spin("minutesSpin", 59, intervalBox);
    seconds = spin("secondsSpin", 59, intervalBox);
    auto* intervalLayout = new QGridLayout(intervalBox);
    intervalLayout->addWidget(new QLabel(QStringLiteral("Hours"), intervalBox), 0, 0);
    intervalLayout->addWidget(hours, 0, 1);
    intervalLayout->addWidget(new QLabel(QStringLiteral("Minutes"), intervalBox), 1, 0);
    intervalLayout->addWidget(minutes, 1, 1);
    intervalLayout->addWidget(new QLabel(QStringLiteral("Seconds"), intervalBox), 2, 0);
    intervalLayout->addWidget(seconds, 2, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(filesBox);
    top->addLayout(flags);
    top->addWidget(intervalBox);

    auto* varsBox = new QGroupBox(QStringLiteral(" Variables to Log "), this);
    auto* channels = new QGridLayout;
    channels->addWidget(new QLabel(QStringLiteral("Sections"), varsBox), 0, 0);
    // Makes boxes for the larger use, extraction; callers say through sectionCount how many of
    // them count. Labels and object names start at 1 while the array starts at 0.
    for (int s = 0; s < kExtractSections; ++s) {
        sections[size_t(s)] = DialogCheck(QString::number(s + 1), QStringLiteral("section%1Box").arg(s + 1), varsBox);
        channels->addWidget(sections[size_t(s)], 0, s + 1);
    }
    channels->addWidget(new QLabel(QStringLiteral("Paths"), varsBox), 1, 0);
    for (int p = 0; p < kLogPaths; ++p) {
        paths[size_t(p)] = DialogCheck(QString::number(p + 1), QStringLiteral("path%1Box").arg(p + 1), varsBox);
        channels->addWidget(paths[size_t(p)], 1, p + 1);
    }
    // The column after the last path takes the spare width, which keeps the numbered boxes close
    // together on the left.
    channels->setColumnStretch(kLogPaths + 1, 1);
    auto* boxes = new QGridLayout;
    const auto& names = LoggedVariableNames();
    for (int b = 0; b < logvar::kCount; ++b) {
        // Unlike the section and path boxes, the object name carries the bit number itself,
        // starting at 0.
        variables[size_t(b)] = DialogCheck(QString::fromLatin1(names[size_t(b)]), QStringLiteral("variable%1Box").arg(b), varsBox);
        // sections and totals, path values, envelope to level bits
        const int column = b < 6 ? 0 : b < 11 ? 1 : 2;
        const int row = b < 6 ? b : b < 11 ? b - 6 : b - 11;
        boxes->addWidget(variables[size_t(b)], row, column);
    }
    auto* varsLayout = new QVBoxLayout(varsBox);
    varsLayout->addLayout(channels);
    varsLayout->addLayout(boxes);

    capacity = new QLabel(this);
    capacity->setObjectName(QStringLiteral("capacityLine"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(varsBox);
    layout->addWidget(capacity);

    // Qt sends these signals for setChecked() and setValue() too, whenever the value really
    // changes. Filling the form therefore emits changed() many times, and a listener that must
    // tell loading from editing needs its own flag.
    const auto notify = [this] { emit changed(); };
    for (QCheckBox* b : {logStatus, logParameters, circularStop})
        connect(b, &QCheckBox::toggled, this, notify);
    for (QCheckBox* b : sections)
        connect(b, &QCheckBox::toggled, this, notify);
    for (QCheckBox* b : paths)
        connect(b, &QCheckBox::toggled, this, notify);
    for (QCheckBox* b : variables)
        connect(b, &QCheckBox::toggled, this, notify);
    // Switching the file toggles both buttons, so changed() is emitted twice; the listeners only
    // recompute, which may safely be repeated.
    for (QRadioButton* r : {temporary, main})
        connect(r, &QRadioButton::toggled, this, notify);
    for (QSpinBox* s : {hours, minutes, seconds})
        connect(s, &QSpinBox::valueChanged, this, notify);
}

// Box b gives bit b: with only boxes 0 and 3 ticked the word is 1 + 8 = 9, and with none it is 0.
int32_t CDatalogForm::variablesWord() const
{
    int32_t word = 0;
    for (int b = 0; b < logvar::kCount; ++b)
        if (variables[size_t(b)]->isChecked())
            word |= int32_t(1) << b;
    return word;
}

// The reverse of variablesWord(). Bits from logvar::kCount upward have no box, so they are lost
// when the word is read back from the form.
void CDatalogForm::setVariablesWord(int32_t word)
{
    for (int b = 0; b < logvar::kCount; ++b)
        variables[size_t(b)]->setChecked(logvar::has(word, b));
}

// Sections take the low bits and paths start at pathShift. With a shift of 4, sections 1 and 3 and
// path 2 give 1 + 4 + 32 = 37. The shift must not be below sectionCount or the two would overlap,
// and sectionCount must not exceed kExtractSections, the size of the box row. Boxes from
// sectionCount on are ignored even when ticked.
int32_t CDatalogForm::channelWord(int sectionCount, int pathShift) const
{
    int32_t word = 0;
    for (int s = 0; s < sectionCount; ++s)
        if (sections[size_t(s)]->isChecked())
            word |= int32_t(1) << s;
    for (int p = 0; p < kLogPaths; ++p)
        if (paths[size_t(p)]->isChecked())
            word |= int32_t(1) << (pathShift + p);
    return word;
}

// Must be called with the same sectionCount and pathShift as channelWord(), or ticks would move to
// other channels. Section boxes from sectionCount on keep their state. The helpers count sections
// and paths from 1, hence the + 1.
void CDatalogForm::setChannelWord(int32_t word, int sectionCount, int pathShift)
{
    for (int s = 0; s < sectionCount; ++s)
        sections[size_t(s)]->setChecked(SectionTicked(word, s + 1));
    for (int p = 0; p < kLogPaths; ++p)
        paths[size_t(p)]->setChecked(PathTicked(word, pathShift, p + 1));
}

// 1 hour, 30 minutes and 15 seconds give 3600 + 1800 + 15 = 5415. All three spins may stand at 0,
// so the result can be 0; the highest is 89999, from 24:59:59.
int64_t CDatalogForm::intervalSeconds() const
{
    return int64_t(hours->value()) * 3600 + int64_t(minutes->value()) * 60 + seconds->value();
}

// The controls are hidden, not deleted, so the rest of the form can go on using their pointers.
void CDatalogForm::hideLoggerControls()
{
    filesBox->hide();
    logParameters->hide();
    circularStop->hide();
    capacity->hide();
}

// ---- Datalog Setup ----------------------------------------------------------

void CDatalogPar::run(LogMeter* meter, QWidget* parent)
{
    // A refused meter ends the call before a dialog exists; past this check the pointer is
    // dereferenced.
    if (!LogMeterChosen(meter))
        return;
    CDatalogPar dialog(*meter, parent);
    dialog.exec();
}

// Opens with settings read from the meter object. If that read fails, the form shows m_record as
// it was initialised. The dialog keeps a reference to the meter, which must outlive it.
CDatalogPar::CDatalogPar(LogMeter& meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("DatalogSetup"));
    setWindowTitle(QStringLiteral("Datalog Setup"));
    m_form = new CDatalogForm(this);
    m_get = DialogButton(QStringLiteral("Get meter setup"), "getButton", this);
    m_send = DialogButton(QStringLiteral("Send meter setup"), "sendButton", this);
    m_help = DialogButton(QStringLiteral("?"), "helpButton", this);
    m_ok = DialogButton(QStringLiteral("OK"), "okButton", this);
    m_ok->setDefault(true);
    m_cancel = DialogButton(QStringLiteral("Cancel"), "cancelButton", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_get);
    buttons->addWidget(m_send);
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(buttons);

    connect(m_form, &CDatalogForm::changed, this, [this] {
        // load() sets many controls, and each change arrives here. Skipping them keeps m_modified
        // for edits by the user, which is what accept() goes by.
        if (m_loading)
            return;
        m_modified = true;
        recompute();
    });
    connect(m_get, &QPushButton::clicked, this, &CDatalogPar::getMeterSetup);
    connect(m_send, &QPushButton::clicked, this, &CDatalogPar::sendMeterSetup);
    connect(m_ok, &QPushButton::clicked, this, &CDatalogPar::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("datalogsetup")); });
    installHelpKey(this, QStringLiteral("datalogsetup"));

    // Opening: the record from the meter (or the meter object), the controls
    // from the file it names.
    const bool connected = m_meter.isConnected();
    // Reads into a copy, so a failed read cannot leave m_record half filled.
    DatalogParams read = m_record;
    if (m_meter.getDatalogParams(read))
        m_record = read;
    if (connected)
        m_meter.resumeMeter();   // the read stopped it for a transfer
    load();
    // Transfers by button need a connection. OK stays enabled without one, and accept() checks the
    // connection itself before resuming the meter.
    m_get->setEnabled(connected);
    m_send->setEnabled(connected);
    // The form builds this fifth section box for both dialogs; here it appears only for model
    // codes from 2 up.
    m_form->sections[4]->setVisible(m_meter.modelCode() >= 2);
}

// Whatever is not "Main" counts as Temporary, so there is a valid file even if neither button is
// ticked.
LogFile CDatalogPar::chosenFile() const
{
    return m_form->main->isChecked() ? LogFile::Main : LogFile::Temporary;
}

// Shows the settings of the one file that the record names. It does not touch m_modified;
// getMeterSetup() clears that itself after loading.
void CDatalogPar::load()
{
    // Held until the end of the method, so that the signals caused below are not taken for edits.
    m_loading = true;
    const LogFile file = LogFileOf(m_record.TempMain);
    const LogFileSettings s = FileSettings(m_record, file);
    (file == LogFile::Main ? m_form->main : m_form->temporary)->setChecked(true);
    m_form->logStatus->setChecked(s.logStatus);
    m_form->logParameters->setChecked(m_record.LogParameters != 0);
    m_form->circularStop->setChecked(s.circularStop);
    m_form->hours->setValue(s.hours);
    m_form->minutes->setValue(s.minutes);
    m_form->seconds->setValue(s.seconds);
    m_form->setChannelWord(s.channels, kLoggerSections, kPathShift3640);
    // Cleared explicitly, so that no tick from an earlier state of the form is left on this box.
    m_form->sections[4]->setChecked(false);
    m_form->setVariablesWord(s.variables);
    // Called by hand because the form's signals are being ignored; without it the capacity line
    // would still describe the previous settings.
    recompute();
    m_loading = false;
}

// Writes the values on screen to the file that is ticked now; the other file's settings are not
// written here. It changes only m_record, and nothing reaches the meter until send().
void CDatalogPar::store()
{
    const LogFile file = chosenFile();
    // Starts from the stored settings rather than empty ones, so that a field without a control on
    // the form keeps its value.
    LogFileSettings s = FileSettings(m_record, file);
    s.logStatus = m_form->logStatus->isChecked();
    s.circularStop = m_form->circularStop->isChecked();
    s.hours = m_form->hours->value();
    s.minutes = m_form->minutes->value();
    s.seconds = m_form->seconds->value();
    s.channels = m_form->channelWord(kLoggerSections, kPathShift3640);
    s.variables = m_form->variablesWord();
    StoreFileSettings(m_record, file, s);
    m_record.TempMain = file == LogFile::Main ? 1 : 0;
    m_record.LogParameters = m_form->logParameters->isChecked() ? 1 : 0;
}

QString CDatalogPar::capacityText() const { return m_form->capacity->text(); }

// Works from the controls, not from m_record, so the line follows edits that have not been stored.
// Log status, variables and channels decide how many values a record has; the file and the
// interval then turn that number into the capacity text.
void CDatalogPar::recompute()
{
    const int n = ValuesPerRecord(m_form->logStatus->isChecked(), m_form->variablesWord(),
                                  m_form->channelWord(kLoggerSections, kPathShift3640));
    m_form->capacity->setText(CapacityLine(chosenFile(), m_form->intervalSeconds(), n));
}

// Replaces the edits on screen by the meter's settings, but only after a successful read. On
// failure the form, m_record and m_modified stay as they were, and a message appears for model
// code 1 only.
void CDatalogPar::getMeterSetup()
{
    SetStatusText(QStringLiteral("Retrieving Datalog Parameters from Flowmeter"));
    DatalogParams read = m_record;
    if (m_meter.getDatalogParams(read)) {
        m_record = read;
        load();
        m_modified = false;
    } else if (m_meter.modelCode() == 1) {
        host().message(QStringLiteral("Unable to retrieve the Datalog Parameters from the flowmeter\n\nThe settings "
                                      "shown are unchanged"));
    }
    // Runs after success and failure alike, since the read stops the meter for the transfer.
    m_meter.resumeMeter();
    SetStatusReady();
}

// Sends m_record as it stands, so callers with edits on screen run store() first. It returns false
// only for a Failed result with model code 1, after telling the user; other outcomes return true.
bool CDatalogPar::send()
{
    const LogMeter::SetResult r = m_meter.setDatalogParams(m_record);
    if (r == LogMeter::SetResult::Failed && m_meter.modelCode() == 1) {
        host().message(QStringLiteral("Unable to send the Datalog Parameters to the flowmeter\n\nCheck Connections and "
                                      "try again"));
        return false;
    }
    return true;
}

void CDatalogPar::sendMeterSetup()
{
    // Asks before anything is stored, so that answering no leaves both m_record and the meter
    // unchanged.
    if (!host().askYesNo(QStringLiteral("Changing the Datalog Settings in the Flowmeter\nWill cause any unsaved data "
                                        "to be lost\n\nDo you wish to continue?")))
        return;
    store();
    SetStatusText(QStringLiteral("Sending New Datalog Parameters to Flowmeter"));
    // Once the settings are sent, OK has nothing left to do and closes without a second transfer,
    // unless the user edits again.
    if (send())
        m_modified = false;
    m_meter.resumeMeter();
    SetStatusReady();
}

// Without edits the dialog closes and sends nothing. After a failed send m_modified is still set,
// so pressing OK again makes another attempt.
void CDatalogPar::accept()
{
    if (m_modified) {
        store();
        if (!send())
            return;   // the failure was said; the edits stay on screen
        if (m_meter.isConnected())
            m_meter.resumeMeter();
    }
    QDialog::accept();
}

// ---- 2930 Datalog Extraction --------------------------------------------------

CDatalogExtract::CDatalogExtract(QWidget* parent) : QDialog(parent)
{
    // The object name, title and start values are set here; the interval begins at 0:00:01, so
    // extraction does not start out with an interval of zero.
    setObjectName(QStringLiteral("DatalogExtract"));
    m_form = new CDatalogForm(this);
    m_form->hideLoggerControls();
    auto* ok = DialogButton(QStringLiteral("OK"), "okButton", this);
    ok->setDefault(true);
    auto* cancel = DialogButton(QStringLiteral("Cancel"), "cancelButton", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(buttons);
    m_form->hours->setValue(0);
    m_form->minutes->setValue(0);
    m_form->seconds->setValue(1);
    // Connected after the start interval is set, so that does not cause a count; the recount() at
    // the end of the constructor provides the first one.
    connect(m_form, &CDatalogForm::changed, this, &CDatalogExtract::recount);
    connect(ok, &QPushButton::clicked, this, &CDatalogExtract::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(QStringLiteral("2930 Datalog Extraction"));
    installHelpKey(this, QStringLiteral("datalog_extract"));
    recount();
}

// With neither channels nor variables there is nothing to preset, and the form stays as it is;
// logStatus is then ignored too.
void CDatalogExtract::setPresets(bool logStatus, int32_t channels, int32_t variables)
{
    if (channels == 0 && variables == 0)
        return;
    m_form->setChannelWord(channels, kExtractSections, kPathShift2930);
    m_form->setVariablesWord(variables);
    m_form->logStatus->setChecked(logStatus);
    // Each box that changes has already led to a recount through changed(). This call makes sure
    // of the count even when the presets equal what the form shows.
    recount();
}

// Keeps m_count in step with the form. The section count and path shift have to match those in
// setPresets() and accept(), or the count would belong to other channels than the ones chosen.
void CDatalogExtract::recount()
{
    m_count = ExtractionCount(m_form->logStatus->isChecked(), m_form->channelWord(kExtractSections, kPathShift2930),
                              m_form->variablesWord());
}

// The only place that fills m_choice, so after Cancel it still holds what it held before. The
// interval is kept as separate hours, minutes and seconds, not as a total.
void CDatalogExtract::accept()
{
    m_choice.logStatus = m_form->logStatus->isChecked();
    m_choice.channels = m_form->channelWord(kExtractSections, kPathShift2930);
    m_choice.variables = m_form->variablesWord();
    m_choice.hours = m_form->hours->value();
    m_choice.minutes = m_form->minutes->value();
    m_choice.seconds = m_form->seconds->value();
    recount();
    QDialog::accept();
}
