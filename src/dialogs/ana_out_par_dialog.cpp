/*
 * Edits a meter's analog output records and, with plus features, their fine adjustments, one
 * output at a time. The constructor copies the records from the meter into m_outputs and
 * m_plusParams, and the widgets show the one at m_current. Picking another output goes through
 * chooseOutput, which first reads the widgets back into the record being left and then shows the
 * new one. Apply and OK hand the copies to the meter through storeAll, while Send and Receive move
 * the current output through transfer. The enabled state of Apply doubles as the flag for edits
 * not yet stored.
 */
#include "dialogs/ana_out_par_dialog.h"
#include "base/file_utils.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/record_access.h"
#include "meter/meter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace outrules;

CAnaOutPar::CAnaOutPar(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("AnaOutParDialog"));
    setWindowTitle(TitleOf(0));

    auto* channelBox = new QGroupBox(QStringLiteral(" Analog Output Channel "), this);
    auto* channelRow = new QHBoxLayout(channelBox);
    m_outputGroup = new QButtonGroup(this);
    for (int o = 0; o < OutputCount; ++o) {
        // Button ids count from 0, like the index into m_outputs, while the label and object name
        // count from 1: id 0 is the radio "1".
        m_outputRadios[size_t(o)] = dlgui::Radio(QString::number(o + 1), QStringLiteral("output%1").arg(o + 1), channelBox);
        m_outputGroup->addButton(m_outputRadios[size_t(o)], o);
        channelRow->addWidget(m_outputRadios[size_t(o)]);
    }
    m_source = dlgui::List(dlg::Choices::outputSource(), QStringLiteral("outputSource"), this);
    m_variable = dlgui::List(dlg::Choices::outputVariable(), QStringLiteral("variable"), this);
    m_ma4 = dlgui::Edit(QStringLiteral("output4mA"), this);
    m_ma20 = dlgui::Edit(QStringLiteral("output20mA"), this);
    m_override = new QCheckBox(QStringLiteral("Override Output"), this);
    m_override->setObjectName(QStringLiteral("overrideOutput"));
    m_overrideLabel = dlgui::Label(QStringLiteral("Override Value"), this, QStringLiteral("overrideLabel"));
    m_overrideValue = dlgui::Edit(QStringLiteral("overrideValue"), this);
    auto* errorBox = new QGroupBox(QStringLiteral(" On Error "), this);
    auto* errorLayout = new QVBoxLayout(errorBox);
    m_errorGroup = new QButtonGroup(this);
    // The position here becomes the button id, and setOnError and readBack treat that id as an
    // OnError, so the order must stay Hold, FourmA, ZeromA.
    const char* errorNames[] = {"holdLastValue", "error4mA", "error0mA"};
    for (int i = 0; i < 3; ++i) {
        m_errorRadios[size_t(i)] =
            dlgui::Radio(dlg::Choices::onError().at(i), QString::fromLatin1(errorNames[i]), errorBox);
        m_errorGroup->addButton(m_errorRadios[size_t(i)], i);
        errorLayout->addWidget(m_errorRadios[size_t(i)]);
    }
    m_fine4Label = dlgui::Label(QStringLiteral("4mA Fine Adjust"), this, QStringLiteral("fine4mALabel"));
    m_fine4 = dlgui::Edit(QStringLiteral("fine4mA"), this);
    m_fine20Label = dlgui::Label(QStringLiteral("20mA Fine Adjust"), this, QStringLiteral("fine20mALabel"));
    m_fine20 = dlgui::Edit(QStringLiteral("fine20mA"), this);
    m_send = dlgui::Button(QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    m_receive = dlgui::Button(QStringLiteral("Receive"), QStringLiteral("receiveButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("analog_outputs"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(dlgui::Label(QStringLiteral("Output Source"), this), 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Variable"), this), 1, 0);
    grid->addWidget(m_variable, 1, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("4mA Output Value"), this), 2, 0);
    grid->addWidget(m_ma4, 2, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("20mA Output Value"), this), 3, 0);
    grid->addWidget(m_ma20, 3, 1);
    grid->addWidget(m_override, 4, 0, 1, 2);
    grid->addWidget(m_overrideLabel, 5, 0);
    grid->addWidget(m_overrideValue, 5, 1);
    grid->addWidget(m_fine4Label, 6, 0);
    grid->addWidget(m_fine4, 6, 1);
    grid->addWidget(m_fine20Label, 7, 0);
    grid->addWidget(m_fine20, 7, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(grid);
    auto* right = new QVBoxLayout;
    right->addWidget(errorBox);
    right->addStretch();
    columns->addLayout(right);
    auto* buttons = dlgui::ButtonRow({m_send, m_receive, help}, {m_apply, ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(channelBox);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Without a meter the constructor ends here, with no record loaded and opened() still false.
    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    // Must be known before chooseOutput, because showOutput fills the fine adjustments only when
    // m_plus is set.
    m_plus = meter->HasPlusFeatures();
    m_outputRadios[0]->setChecked(true);
    m_current = 0;
    m_meter->GetMeterInfo(&m_info, sizeof m_info, false);
    m_meter->GetPlusParams(&m_plusParams, sizeof m_plusParams, false);
    GetRecords(*m_meter, m_outputs.data(), OutputCount);
    m_initialized = true;
    // Shows record 0. m_firstChoice is still true, which keeps the empty widgets from being read
    // back over that record.
    chooseOutput(0);
    // showOutput leaves Apply as it found it, so the button is turned off here, once the first
    // fill is done.
    m_apply->setEnabled(false);
    // Looked at once, as the dialog opens; the two buttons do not follow a later change of the
    // connection.
    const bool connected = meter->IsConnected();
    m_send->setVisible(connected);
    m_receive->setVisible(connected);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_fine4Label), static_cast<QWidget*>(m_fine4),
                       static_cast<QWidget*>(m_fine20Label), static_cast<QWidget*>(m_fine20)})
        w->setVisible(m_plus);
    m_opened = true;

    // textEdited, activated, idClicked and clicked report the user's actions and not setText or
    // setChecked, so filling the widgets in showOutput does not count as an edit.
    for (QLineEdit* e : {m_ma4, m_ma20, m_overrideValue, m_fine4, m_fine20})
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    for (QComboBox* c : {m_source, m_variable})
        connect(c, &QComboBox::activated, this, [this] { changed(); });
    connect(m_errorGroup, &QButtonGroup::idClicked, this, [this] { changed(); });
    connect(m_override, &QCheckBox::clicked, this, [this](bool on) {
        m_overrideLabel->setEnabled(on);
        m_overrideValue->setEnabled(on);
        changed();
    });
    connect(m_outputGroup, &QButtonGroup::idClicked, this, &CAnaOutPar::chooseOutput);
    connect(m_apply, &QPushButton::clicked, this, &CAnaOutPar::storeAll);
    connect(ok, &QPushButton::clicked, this, &CAnaOutPar::accept);
    connect(cancel, &QPushButton::clicked, this, &CAnaOutPar::reject);
    connect(m_send, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_receive, &QPushButton::clicked, this, [this] { transfer(false); });
}

bool CAnaOutPar::run(CMeter* meter, QWidget* parent)
{
    return dlgui::RunModal<CAnaOutPar>(meter, parent);
}

// Turns Apply on for an edit, but not before the records are loaded.
void CAnaOutPar::changed()
{
    if (m_initialized)
        m_apply->setEnabled(true);
}

void CAnaOutPar::chooseOutput(int output)
{
    setWindowTitle(TitleOf(output));
    // Has to run while m_current still names the output being left; after the assignment below,
    // the old output's edits would land in the new output's record.
    if (!m_firstChoice)
        readBack();
    m_current = output;
    showOutput();
    m_firstChoice = false;
}

// Checks the radio whose id equals the choice. Exclusivity is lifted around the loop because an
// exclusive QButtonGroup does not let its checked button be unchecked, and nullopt needs all three
// off.
void CAnaOutPar::setOnError(std::optional<OnError> choice)
{
    // A pair that no radio stands for shows none, so reading back keeps it.
    m_errorGroup->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        m_errorRadios[size_t(i)]->setChecked(choice && int(*choice) == i);
    m_errorGroup->setExclusive(true);
}

void CAnaOutPar::showOutput()
{
    // Refilling is not an edit, yet edits already made to another output must still count, so
    // Apply ends in the state it began in.
    const bool applyWas = m_apply->isEnabled();
    const OutputParams& p = m_outputs[size_t(m_current)];
    dlgui::Select(m_source, dlg::EntryOf(p.Section, dlg::Choices::outputSource()));
    dlgui::Select(m_variable, dlg::EntryOf(p.Variable, dlg::Choices::outputVariable()));
    // The previous texts stand in for a value that FieldText gives no text for, and the result
    // becomes the fallback of the next fill.
    m_shown = EditsOf(p, m_shown);
    m_ma4->setText(m_shown.ma4);
    m_ma20->setText(m_shown.ma20);
    m_overrideValue->setText(m_shown.overrideValue);
    // Only 1 counts as enabled; another value shows unchecked, and readBack then stores 0 for it.
    m_override->setChecked(p.ManualOutputEnable == 1);
    setOnError(OnErrorOf(p));
    if (m_plus) {
        m_fine4->setText(dlg::IntegerText(m_plusParams.FineAdjust4mA[m_current]));
        m_fine20->setText(dlg::IntegerText(m_plusParams.FineAdjust20mA[m_current]));
    }
    // setChecked does not emit clicked, so the handler that enables the override fields has to be
    // matched here.
    m_overrideLabel->setEnabled(m_override->isChecked());
    m_overrideValue->setEnabled(m_override->isChecked());
    m_outputRadios[size_t(m_current)]->setChecked(true);
    m_apply->setEnabled(applyWas);
}

// Copies the widgets into the working record at m_current, edited or not; the meter itself is not
// touched.
void CAnaOutPar::readBack()
{
    OutputParams& p = m_outputs[size_t(m_current)];
    p.Section = dlg::StoredEntry(m_source->currentIndex(), m_source->count(), p.Section);
    p.Variable = dlg::StoredEntry(m_variable->currentIndex(), m_variable->count(), p.Variable);
    p.MA4 = dlg::ReadFieldFloat(m_ma4->text());
    p.MA20 = dlg::ReadFieldFloat(m_ma20->text());
    p.ManualOutputValue = dlg::ReadFieldFloat(m_overrideValue->text());
    p.ManualOutputEnable = m_override->isChecked() ? 1 : 0;
    // checkedId() is -1 when no radio is checked. That becomes nullopt, and StoreOnError then
    // leaves HoldOnError and OutErr as they were.
    const int checked = m_errorGroup->checkedId();
    StoreOnError(checked >= 0 ? std::optional<OnError>(static_cast<OnError>(checked)) : std::nullopt, p);
    if (m_plus) {
        m_plusParams.FineAdjust4mA[m_current] = dlg::ReadFieldInt(m_fine4->text());
        m_plusParams.FineAdjust20mA[m_current] = dlg::ReadFieldInt(m_fine20->text());
    }
}

// Reads the shown output back first, since its latest edits exist only in the widgets; the others
// were read back when they were left. The whole set of records is written, not just the edited
// ones, and m_info goes back as it was loaded.
void CAnaOutPar::storeAll()
{
    readBack();
    m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
    m_meter->SetPlusParams(&m_plusParams, sizeof m_plusParams, false);
    PutRecords(*m_meter, m_outputs.data(), OutputCount);
    m_apply->setEnabled(false);
}

// Writes only when Apply is enabled, so OK straight after Apply does not store the same data
// again.
void CAnaOutPar::accept()
{
    if (m_apply->isEnabled())
        storeAll();
    QDialog::accept();
}

// Sends or receives the current output alone, passing true as the last argument where loading and
// storing pass false.
void CAnaOutPar::transfer(bool send)
{
    SetStatusText(QStringLiteral("Transferring Channel %1 Analog output parameters").arg(m_current + 1));
    OutputParams& p = m_outputs[size_t(m_current)];
    if (send) {
        SetStatusText(QStringLiteral("Sending analog parameters to meter"));
        // p refers to the same record that readBack fills, so the values just typed are the ones
        // sent.
        readBack();
        if (!m_meter->SetOutputParams(&p, sizeof p, m_current, true))
            host().message(kSendFailed);
        // Tried even if the output record failed, with its own message. PlusParams goes as a
        // whole, so the fine words of the other outputs travel too.
        if (m_plus && !m_meter->SetPlusParams(&m_plusParams, sizeof m_plusParams, true))
            host().message(kFineSendFailed);
    } else {
        SetStatusText(QStringLiteral("Retrieving analog parameters from meter"));
        // Received into a copy, so a failed read leaves the working record and the widgets alone.
        OutputParams received = p;
        if (!m_meter->GetOutputParams(&received, sizeof received, m_current, true)) {
            host().message(kGetFailed);
        } else {
            p = received;
            showOutput();
        }
        if (m_plus) {
            // A copy again, for the same reason; on success it replaces the fine words of all
            // outputs, not just the current one.
            PlusParams plus = m_plusParams;
            if (!m_meter->GetPlusParams(&plus, sizeof plus, true)) {
                host().message(kFineGetFailed);
            } else {
                m_plusParams = plus;
                showOutput();
            }
        }
    }
    // Reached after success and failure alike, in both directions.
    m_meter->ResumeMeter();
    SetStatusText(dlg::kReady);
}
