#include "dialogs/plus_par_dialog.h"
#include "base/file_utils.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/meter_identity.h"
#include "meter/meter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstring>

using namespace plusrules;

CPlusPar::CPlusPar(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("PlusParDialog"));
    setWindowTitle(QStringLiteral("2930+ Specific Parameters"));

    m_datalogOn = new QCheckBox(QStringLiteral("2930+ Datalog On"), this);
    m_datalogOn->setObjectName(QStringLiteral("datalogOn"));
    auto* memoryBox = new QGroupBox(QStringLiteral(" Logging Memory "), this);
    m_internal = dlgui::Radio(QStringLiteral("Internal"), QStringLiteral("internalMemory"), memoryBox);
    m_external = dlgui::Radio(QStringLiteral("External (USB)"), QStringLiteral("externalMemory"), memoryBox);
    auto* memoryGroup = new QButtonGroup(this);
    memoryGroup->addButton(m_internal, 0);
    memoryGroup->addButton(m_external, 1);
    auto* memoryLayout = new QVBoxLayout(memoryBox);
    memoryLayout->addWidget(m_internal);
    memoryLayout->addWidget(m_external);

    auto* scheduleBox = new QGroupBox(QStringLiteral("Log Schedule"), this);
    m_hours = dlgui::Edit(QStringLiteral("intervalHours"), scheduleBox, 50);
    m_minutes = dlgui::Edit(QStringLiteral("intervalMinutes"), scheduleBox, 50);
    m_seconds = dlgui::Edit(QStringLiteral("intervalSeconds"), scheduleBox, 50);
    static const QRegularExpression digits(QStringLiteral("^\\d{0,9}$"));
    for (QLineEdit* e : {m_hours, m_minutes, m_seconds})
        e->setValidator(new QRegularExpressionValidator(digits, e));
    auto* sg = new QGridLayout(scheduleBox);
    sg->addWidget(dlgui::Label(QStringLiteral("Hours"), scheduleBox), 0, 0);
    sg->addWidget(dlgui::Label(QStringLiteral("Minutes"), scheduleBox), 0, 1);
    sg->addWidget(dlgui::Label(QStringLiteral("Seconds"), scheduleBox), 0, 2);
    sg->addWidget(m_hours, 1, 0);
    sg->addWidget(m_minutes, 1, 1);
    sg->addWidget(m_seconds, 1, 2);

    m_get = dlgui::Button(QStringLiteral("Get"), QStringLiteral("getButton"), this);
    m_set = dlgui::Button(QStringLiteral("Set"), QStringLiteral("setButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("plus_parameters"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_datalogOn);
    top->addWidget(memoryBox);
    auto* buttons = dlgui::ButtonRow({m_get, m_set, help}, {m_apply, ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scheduleBox);
    layout->addLayout(buttons);

    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    m_meter->GetPlusParams(&m_plus, sizeof m_plus, false);
    showRecord();
    // Filling the edits counts as a change.
    m_changed = true;
    m_apply->setEnabled(false);
    const bool connected = meter->IsConnected();
    m_get->setVisible(connected);
    m_set->setVisible(connected);
    m_opened = true;

    connect(m_datalogOn, &QCheckBox::clicked, this, [this] { changed(); });
    connect(memoryGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_plus.DatalogMemory = id;
        changed();
    });
    for (QLineEdit* e : {m_hours, m_minutes, m_seconds})
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(m_apply, &QPushButton::clicked, this, &CPlusPar::apply);
    connect(ok, &QPushButton::clicked, this, &CPlusPar::accept);
    connect(cancel, &QPushButton::clicked, this, &CPlusPar::reject);
    connect(m_get, &QPushButton::clicked, this, &CPlusPar::get);
    connect(m_set, &QPushButton::clicked, this, &CPlusPar::set);
}

bool CPlusPar::run(CMeter* meter, QWidget* parent)
{
    return dlgui::RunModal<CPlusPar>(meter, parent);
}

void CPlusPar::changed()
{
    m_changed = true;
    m_apply->setEnabled(true);
}

void CPlusPar::showRecord()
{
    m_datalogOn->setChecked(DatalogOn(m_plus.DatalogSwitch));
    // A memory code other than 0 and 1 checks neither button.
    m_internal->setAutoExclusive(false);
    m_external->setAutoExclusive(false);
    m_internal->setChecked(m_plus.DatalogMemory == 0);
    m_external->setChecked(m_plus.DatalogMemory == 1);
    m_internal->setAutoExclusive(true);
    m_external->setAutoExclusive(true);
    m_hours->setText(QString::number(m_plus.IntervalHours));
    m_minutes->setText(QString::number(m_plus.IntervalMinutes));
    m_seconds->setText(QString::number(m_plus.IntervalSeconds));
}

void CPlusPar::readBack()
{
    m_plus.DatalogSwitch = DatalogSwitchOf(m_datalogOn->isChecked());
    m_plus.IntervalHours = dlg::ReadFieldInt(m_hours->text());
    m_plus.IntervalMinutes = dlg::ReadFieldInt(m_minutes->text());
    m_plus.IntervalSeconds = dlg::ReadFieldInt(m_seconds->text());
}

void CPlusPar::apply()
{
    readBack();
    m_meter->SetPlusParams(&m_plus, sizeof m_plus, false);
    m_apply->setEnabled(false);
    m_changed = false;
}

void CPlusPar::accept()
{
    if (m_changed)
        apply();
    QDialog::accept();
}

void CPlusPar::get()
{
    SetStatusText(kGetStatus);
    int32_t words[kBlockWords];
    std::memcpy(words, &m_plus, sizeof words);
    if (m_meter->ReadPlusBlock(words, sizeof words)) {
        std::memcpy(&m_plus, words, sizeof words);
        showRecord();
    } else {
        host().message(kGetFailed);
    }
    SetStatusText(dlg::kReady);
}

void CPlusPar::set()
{
    SetStatusText(kSetStatus);
    readBack();
    int32_t words[kBlockWords];
    std::memcpy(words, &m_plus, sizeof words);
    if (m_meter->WritePlusBlock(words, sizeof words))
        std::memcpy(&m_plus, words, sizeof words);
    else
        host().message(kSetFailed);
    SetStatusText(dlg::kReady);
}
