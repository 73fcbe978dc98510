/*
 * Shows and edits a meter's host ID, slave ID and network addresses. The constructor loads the
 * meter's record into m_info and fills the edits from it; after that the edits hold the working
 * values, and m_info carries the whole record for writing back. Get refreshes both from the meter,
 * Set stores the record and sends the values over the link, and OK stores the record without that
 * transfer. The dialog has to be run through its modal helper, which checks that opening
 * succeeded.
 */
#include "dialogs/identity_dialog.h"
#include "base/ip_address.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/plus_par_dialog.h"
#include "link/connection_book.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace identity;

namespace {

// The pattern also matches an empty text and fewer than four octets, such as "10.0", so passing
// the validator does not make a full address. That is decided in addressOf.
QLineEdit* addressEdit(const QString& name, QWidget* parent)
{
    // Four octets 0 .. 255, as an address control takes them.
    static const QRegularExpression octets(
        QStringLiteral(R"(^((25[0-5]|2[0-4]\d|1?\d?\d)(\.(?!$)|$)){0,4}$)"));
    auto* e = dlgui::Edit(name, parent, 130);
    e->setValidator(new QRegularExpressionValidator(octets, e));
    return e;
}

// An empty or incomplete address sends 0.
uint32_t addressOf(const QLineEdit* e)
{
    uint32_t a = 0;
    return ParseIpAddress(e->text(), a) ? a : 0;
}

}  // namespace

CIdentity::CIdentity(CMeter* meter, QWidget* parent) : QDialog(parent), m_meter(meter)
{
    setObjectName(QStringLiteral("IdentityDialog"));
    setWindowTitle(QStringLiteral("2930 ID and TCP/IP"));

    m_hostId = dlgui::Edit(QStringLiteral("hostId"), this);
    m_slaveId = dlgui::Edit(QStringLiteral("slaveId"), this);
    // The validator limits typing, but text such as a lone "-" can still stand in the edit when a
    // button is clicked; fields() then reads it as 0.
    for (QLineEdit* e : {m_hostId, m_slaveId})
        e->setValidator(new QIntValidator(e));
    m_ip = addressEdit(QStringLiteral("ipAddress"), this);
    m_mask = addressEdit(QStringLiteral("subnetMask"), this);
    m_gateway = addressEdit(QStringLiteral("defaultGateway"), this);
    m_get = dlgui::Button(QStringLiteral("Get"), QStringLiteral("getButton"), this);
    m_set = dlgui::Button(QStringLiteral("Set"), QStringLiteral("setButton"), this);
    m_plus = dlgui::Button(QStringLiteral("Plus"), QStringLiteral("plusButton"), this);
    auto* ok = dlgui::Button(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    auto* cancel = dlgui::Button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
    ok->setDefault(true);
    auto* help = dlgui::HelpButton(QStringLiteral("meter_identity"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(dlgui::Label(QStringLiteral("Host ID"), this), 0, 0);
    grid->addWidget(m_hostId, 0, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Slave ID"), this), 1, 0);
    grid->addWidget(m_slaveId, 1, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("A master or standalone meter has slave ID 0"), this,
                                 QStringLiteral("slaveNote")),
                    2, 0, 1, 2);
    grid->addWidget(dlgui::Label(QStringLiteral("IP Address"), this), 3, 0);
    grid->addWidget(m_ip, 3, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Subnet Mask"), this), 4, 0);
    grid->addWidget(m_mask, 4, 1);
    grid->addWidget(dlgui::Label(QStringLiteral("Default Gateway"), this), 5, 0);
    grid->addWidget(m_gateway, 5, 1);
    auto* buttons = dlgui::ButtonRow({m_get, m_set, m_plus, help}, {ok, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Returning here leaves m_opened false and the buttons unconnected, so RunModal never shows
    // the dialog.
    if (!meter) {
        host().message(dlg::kNoMeterType);
        return;
    }
    // A failed read does not stop the dialog. After the message, default field values go into
    // m_info and are what the edits show.
    if (!m_meter->GetMeterInfo(&m_info, sizeof m_info, false)) {
        host().message(kReadFailed);
        StoreFields(Fields{}, m_info);
    }
    showFields(FieldsOf(m_info));
    m_plus->setVisible(meter->HasPlusFeatures());
    // The connection is checked once, at opening; the two buttons do not follow a later change of
    // the link.
    const bool connected = meter->IsConnected();
    m_get->setVisible(connected);
    m_set->setVisible(connected);
    m_opened = true;

    connect(m_get, &QPushButton::clicked, this, &CIdentity::get);
    connect(m_set, &QPushButton::clicked, this, &CIdentity::set);
    connect(m_plus, &QPushButton::clicked, this, [this] { CPlusPar::run(m_meter, this); });
    connect(ok, &QPushButton::clicked, this, &CIdentity::accept);
    connect(cancel, &QPushButton::clicked, this, &CIdentity::reject);
}

// True means closed with OK. A Set followed by Cancel returns false although the record has
// already been stored.
bool CIdentity::run(CMeter* meter, QWidget* parent)
{
    return dlgui::RunModal<CIdentity>(meter, parent);
}

void CIdentity::showFields(const Fields& f)
{
    m_hostId->setText(QString::number(f.hostId));
    m_slaveId->setText(QString::number(f.slaveId));
    m_ip->setText(ipAddressText(f.ipAddress));
    m_mask->setText(ipAddressText(f.subnetMask));
    m_gateway->setText(ipAddressText(f.gateway));
}

// The inverse of showFields. Unreadable numbers and addresses become 0 rather than stopping the
// caller.
Fields CIdentity::fields() const
{
    Fields f;
    f.hostId = dlg::ReadFieldInt(m_hostId->text());
    f.slaveId = dlg::ReadFieldInt(m_slaveId->text());
    f.ipAddress = addressOf(m_ip);
    f.subnetMask = addressOf(m_mask);
    f.gateway = addressOf(m_gateway);
    return f;
}

// Without an answer, the edits and m_info stay as they were. With one, anything typed since is
// overwritten, but the record held by m_meter waits for Set or OK.
void CIdentity::get()
{
    if (const auto f = ReadFromMeter(*m_meter)) {
        StoreFields(*f, m_info);
        showFields(*f);
    }
}

void CIdentity::set()
{
    // Declining the warning leaves before anything is stored or sent.
    if (!host().askYesNo(kIpWarning))
        return;
    // The edits are read once, so the record and the meter receive the same values. The record is
    // stored first and therefore holds them whatever comes of the transfer.
    const Fields f = fields();
    StoreFields(f, m_info);
    m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
    WriteToMeter(*m_meter, f);
}

// The edits are read again, so typing done after a Get or Set is included.
void CIdentity::accept()
{
    StoreFields(fields(), m_info);
    m_meter->SetMeterInfo(&m_info, sizeof m_info, false);
    QDialog::accept();
}
