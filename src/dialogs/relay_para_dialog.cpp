#include "dialogs/relay_para_dialog.h"
#include "base/file_utils.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/record_access.h"
#include "meter/meter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace relayrules;

CRelayPara::CRelayPara(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("RelayParaDialog"));
    setWindowTitle(TitleOf(0));

    m_relay = new dlgui::StepSpin(this);
    m_relay->setObjectName(QStringLiteral("selectRelay"));
    m_function = dlgui::List(dlg::Choices::relayFunction(), QStringLiteral("relayFunction"), this);
    m_assignLabel = dlgui::Label(QStringLiteral("Assign Relay To"), this, QStringLiteral("assignLabel"));
    m_assign = dlgui::List(dlg::Choices::relayAssign(), QStringLiteral("assignRelayTo"), this);
    m_thresholdLabel = dlgui::Label(QStringLiteral("Threshold to Energize"), this, QStringLiteral("thresholdLabel"));
    m_threshold = dlgui::Edit(QStringLiteral("threshold"), this);
    m_delayLabel = dlgui::Label(QStringLiteral("Energize Relay after"), this, QStringLiteral("delayLabel"));
    m_delay = dlgui::Spin(kDelayRange, QStringLiteral("delay"), this);
    m_cyclesLabel = dlgui::Label(QStringLiteral("Measurement Cycles"), this, QStringLiteral("cyclesLabel"));
    m_contactsLabel = dlgui::Label(QStringLiteral("Contacts should"), this, QStringLiteral("contactsLabel"));
    m_polarity = dlgui::List(dlg::Choices::relayPolarity(), QStringLiteral("polarity"), this);
    m_energizedLabel = dlgui::Label(QStringLiteral("when Energized"), this, QStringLiteral("energizedLabel"));
    m_send = dlgui::Button(QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    m_receive = dlgui::Button(QStringLiteral("Receive"), QStringLiteral("receiveButton"), this);
    m_apply = dlgui::Button(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("relay_parameters"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(dlgui::Label(QStringLiteral("Select Relay"), this), 0, 0);
    grid->addWidget(m_relay, 0, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Relay Function"), this), 1, 0);
    grid->addWidget(m_function, 1, 1, 1, 2);
    grid->addWidget(m_assignLabel, 2, 0);
    grid->addWidget(m_assign, 2, 1, 1, 2);
    grid->addWidget(m_thresholdLabel, 3, 0);
    grid->addWidget(m_threshold, 3, 1);
    grid->addWidget(m_delayLabel, 4, 0);
    grid->addWidget(m_delay, 4, 1);
    grid->addWidget(m_cyclesLabel, 4, 2);
    grid->addWidget(m_contactsLabel, 5, 0);
    grid->addWidget(m_polarity, 5, 1);
    grid->addWidget(m_energizedLabel, 5, 2);
    auto* buttons = dlgui::ButtonRow({m_send, m_receive, help}, {m_apply, ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    m_relay->setRange(1, RelayCount);
    m_relay->setValue(1);
    m_current = 0;
    GetRecords(*m_meter, m_relays.data(), RelayCount);
    showRelay();
    setWindowTitle(TitleOf(0));
    applyEnabling();
    const bool connected = meter->IsConnected();
    m_send->setVisible(connected);
    m_receive->setVisible(connected);
    m_initialized = true;
    m_apply->setEnabled(false);
    m_opened = true;

    m_relay->onStep = [this](int direction) { step(direction); };
    connect(m_function, &QComboBox::activated, this, [this] {
        applyEnabling();
        changed();
    });
    connect(m_assign, &QComboBox::activated, this, [this] { changed(); });
    connect(m_polarity, &QComboBox::activated, this, [this] { changed(); });
    connect(m_threshold, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            changed();
    });
    connect(m_delay, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            changed();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        readBack();
        storeRelays();
        m_apply->setEnabled(false);
    });
    connect(ok, &QPushButton::clicked, this, &CRelayPara::accept);
    connect(cancel, &QPushButton::clicked, this, &CRelayPara::reject);
    connect(m_send, &QPushButton::clicked, this, [this] { transfer(true); });
    connect(m_receive, &QPushButton::clicked, this, [this] { transfer(false); });
}

bool CRelayPara::run(CMeter* meter, QWidget* parent)
{
    return dlgui::RunModal<CRelayPara>(meter, parent);
}

void CRelayPara::changed()
{
    if (m_initialized)
        m_apply->setEnabled(true);
}

void CRelayPara::showRelay()
{
    if (m_current < 0)
        return;
    const bool applyWas = m_apply->isEnabled();
    const RelayParams& r = m_relays[size_t(m_current)];
    m_filling = true;
    m_relay->setValue(m_current + 1);
    m_threshold->setText(ThresholdText(r.Threshold, m_threshold->text()));
    m_delay->setValue(kDelayRange.clamp(r.Delay));
    dlgui::Select(m_function, dlg::EntryOf(r.Type, dlg::Choices::relayFunction()));
    dlgui::Select(m_assign, dlg::EntryOf(r.Section, dlg::Choices::relayAssign()));
    dlgui::Select(m_polarity, dlg::EntryOf(r.Polarity, dlg::Choices::relayPolarity()));
    m_filling = false;
    m_apply->setEnabled(applyWas);
}

void CRelayPara::storeRelays()
{
    PutRecords(*m_meter, m_relays.data(), RelayCount);
}

void CRelayPara::readBack()
{
    if (m_current < 0)
        return;
    RelayParams& r = m_relays[size_t(m_current)];
    r.Threshold = dlg::ReadFieldFloat(m_threshold->text());
    r.Delay = m_delay->value();
    r.Polarity = dlg::StoredEntry(m_polarity->currentIndex(), m_polarity->count(), r.Polarity);
    r.Section = dlg::StoredEntry(m_assign->currentIndex(), m_assign->count(), r.Section);
    r.Type = dlg::StoredEntry(m_function->currentIndex(), m_function->count(), r.Type);
    if (m_apply->isEnabled())
        storeRelays();
}

void CRelayPara::applyEnabling()
{
    const auto e = EnablingOf(m_function->currentIndex());
    if (!e)
        return;
    m_assignLabel->setEnabled(e->assign);
    m_assign->setEnabled(e->assign);
    m_thresholdLabel->setEnabled(e->threshold);
    m_threshold->setEnabled(e->threshold);
    for (QWidget* w : {static_cast<QWidget*>(m_delayLabel), static_cast<QWidget*>(m_delay),
                       static_cast<QWidget*>(m_cyclesLabel)})
        w->setEnabled(e->delay);
    for (QWidget* w : {static_cast<QWidget*>(m_contactsLabel), static_cast<QWidget*>(m_polarity),
                       static_cast<QWidget*>(m_energizedLabel)})
        w->setEnabled(e->polarity);
}

void CRelayPara::step(int direction)
{
    readBack();
    m_current = StepRelay(m_current, direction);
    setWindowTitle(TitleOf(m_current));
    showRelay();
    applyEnabling();
}

void CRelayPara::accept()
{
    if (m_apply->isEnabled()) {
        readBack();
        storeRelays();
    }
    QDialog::accept();
}

void CRelayPara::transfer(bool send)
{
    if (send)
        readBack();
    const QString status = QStringLiteral("Transferring Relay %1 parameters").arg(m_current + 1);
    if (TransferRecord(*m_meter, m_current, m_relays[size_t(m_current)], send, status, kSendFailed, kGetFailed) &&
        !send) {
        showRelay();
        applyEnabling();
    }
}
