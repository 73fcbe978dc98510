#include "link/connect_dialog.h"
#include "widgets/help_key.h"
#include "base/file_utils.h"
#include "base/inistore.h"
#include "widgets/port_combo.h"
#include "link/connection_book.h"
#include "link/link_types.h"
#include "link/phone_dialog.h"
#include "base/ip_address.h"
#include "link/serial_settings_dialog.h"
#include "params/records.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int32_t kModel2930 = static_cast<int32_t>(ModelCode::M2930);
constexpr int32_t kModel2930Plus = static_cast<int32_t>(ModelCode::M2930Plus);

QRadioButton* radio(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(name);
    return b;
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever one has the focus. Turning it off leaves Enter to Connect, the default button.
    b->setAutoDefault(false);
    return b;
}
}

CConnect::CConnect(const ConnectionChoice& given, const QString& settingsFile, QWidget* parent)
    : QDialog(parent), m_file(settingsFile), m_choice(given)
{
    setWindowTitle(QStringLiteral("Connection Dialog"));
    setObjectName(QStringLiteral("ConnectDialog"));
    m_choice.baudIndex = std::clamp(m_choice.baudIndex, 0, 2);
    m_choice.parityIndex = std::clamp(m_choice.parityIndex, 0, 2);

    auto* protocolBox = new QGroupBox(QStringLiteral("Protocol"), this);
    m_rs232 = radio(QStringLiteral("RS-232"), QStringLiteral("rs232"), protocolBox);
    m_rs485Button = radio(QStringLiteral("RS-485"), QStringLiteral("rs485"), protocolBox);
    m_tcpip = radio(QStringLiteral("TCP/IP"), QStringLiteral("tcpip"), protocolBox);
    m_protocolGroup = new QButtonGroup(this);
    m_protocolGroup->addButton(m_rs232, Rs232);
    m_protocolGroup->addButton(m_rs485Button, Rs485);
    m_protocolGroup->addButton(m_tcpip, TcpIp);
    auto* protocolLayout = new QVBoxLayout(protocolBox);
    protocolLayout->addWidget(m_rs232);
    protocolLayout->addWidget(m_rs485Button);
    protocolLayout->addWidget(m_tcpip);

    auto* typeBox = new QGroupBox(QStringLiteral("Connection Type"), this);
    m_direct = radio(QStringLiteral("Direct"), QStringLiteral("direct"), typeBox);
    m_modem = radio(QStringLiteral("Modem"), QStringLiteral("modem"), typeBox);
    m_site = radio(QStringLiteral("Site"), QStringLiteral("site"), typeBox);
    m_site->setVisible(false);
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->addButton(m_direct, 0);
    m_typeGroup->addButton(m_modem, 1);
    m_typeGroup->addButton(m_site, 2);
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(m_direct);
    typeLayout->addWidget(m_modem);
    typeLayout->addWidget(m_site);

    m_portLabel = new QLabel(QStringLiteral("Comm Port"), this);
    m_portLabel->setObjectName(QStringLiteral("portLabel"));
    m_portList = new QComboBox(this);
    m_portList->setObjectName(QStringLiteral("portList"));
    m_ipAddress = new QLineEdit(this);
    m_ipAddress->setObjectName(QStringLiteral("ipAddress"));
    m_ipAddress->setMaxLength(15);
    m_numberLabel = new QLabel(QStringLiteral("Meter ID"), this);
    m_numberLabel->setObjectName(QStringLiteral("numberLabel"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("numberField"));
    m_number->setMaxLength(10);

    m_connectToLabel = new QLabel(QStringLiteral("Connect To:"), this);
    m_connectToLabel->setObjectName(QStringLiteral("connectToLabel"));
    m_book = new QComboBox(this);
    m_book->setObjectName(QStringLiteral("connectToList"));
    m_add = button(QStringLiteral("Add Connection"), QStringLiteral("addButton"), this);
    m_edit = button(QStringLiteral("Edit Connection"), QStringLiteral("editButton"), this);
    m_delete = button(QStringLiteral("Delete Connection"), QStringLiteral("deleteButton"), this);
    m_serial = button(QStringLiteral("Serial Settings"), QStringLiteral("serialSettingsButton"), this);
    m_help = button(QStringLiteral("?"), QStringLiteral("helpButton"), this);
    m_connect = button(QStringLiteral("Connect"), QStringLiteral("connectButton"), this);
    m_connect->setDefault(true);
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);

    auto* fields = new QGridLayout;
    fields->addWidget(m_portLabel, 0, 0);
    fields->addWidget(m_portList, 0, 1);
    fields->addWidget(m_ipAddress, 0, 1);
    fields->addWidget(m_numberLabel, 1, 0);
    fields->addWidget(m_number, 1, 1);
    fields->addWidget(m_connectToLabel, 2, 0);
    fields->addWidget(m_book, 2, 1);
    // The labels keep their width; the fields take the rest, so hiding the
    // meter id row does not move the port box.
    fields->setColumnStretch(1, 1);

    auto* bookButtons = new QHBoxLayout;
    bookButtons->addWidget(m_add);
    bookButtons->addWidget(m_edit);
    bookButtons->addWidget(m_delete);

    auto* top = new QHBoxLayout;
    top->addWidget(protocolBox);
    top->addWidget(typeBox);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_serial);
    bottom->addWidget(m_help);
    bottom->addStretch();
    bottom->addWidget(m_connect);
    bottom->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addLayout(bookButtons);
    layout->addLayout(bottom);

    // The operator's last entries for this family win over what the meter gives.
    const bool remembered = recall();
    if (!remembered && (m_choice.meterId < kMinMeterId || m_choice.meterId > kMaxMeterId))
        m_choice.meterId = 1;   // a new meter answers at 1

    // Filling the controls.
    FillPortList(m_portList);
    SelectPort(m_portList, m_choice.portNumber);
    m_choice.portNumber = m_portList->currentData().toInt();
    m_ipAddress->setText(ipAddressText(m_choice.ipAddress));
    fillBook(0);
    m_protocol = Rs232;
    m_connectionType = 0;
    m_fieldHoldsPort = false;
    if (remembered) {
        m_protocol = m_recalled.protocol;
        m_rs485 = (m_protocol == Rs485);
        m_connectionType = m_recalled.modem ? 1 : 0;
        if (numberFieldShown())
            loadNumberField();
    } else if (m_rs485 || m_choice.modelCode == kModel2930 || m_choice.modelCode == kModel2930Plus) {
        m_number->setText(QString::number(m_choice.meterId));
    }
    updateControls();

    connect(m_protocolGroup, &QButtonGroup::idClicked, this, &CConnect::setProtocol);
    connect(m_typeGroup, &QButtonGroup::idClicked, this, [this](int id) { setConnectionType(id == 1 ? 1 : 0); });
    connect(m_portList, &QComboBox::activated, this,
            [this](int index) { m_choice.portNumber = m_portList->itemData(index).toInt(); });
    connect(m_book, &QComboBox::activated, this, &CConnect::bookSelected);
    connect(m_add, &QPushButton::clicked, this, &CConnect::addEntry);
    connect(m_edit, &QPushButton::clicked, this, &CConnect::editEntry);
    connect(m_delete, &QPushButton::clicked, this, &CConnect::deleteEntry);
    connect(m_serial, &QPushButton::clicked, this, &CConnect::serialSettings);
    connect(m_help, &QPushButton::clicked, this, [] { host().showHelp(QStringLiteral("connect")); });
    installHelpKey(this, QStringLiteral("connect"));
    connect(m_connect, &QPushButton::clicked, this, &CConnect::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CConnect::reject);
    m_initialized = true;
}

QString CConnect::memoryGroup(int32_t modelCode)
{
    switch (modelCode) {
    case 1: return QStringLiteral("Connections\\Last3640");
    case kModel2930: return QStringLiteral("Connections\\Last2930");
    case kModel2930Plus: return QStringLiteral("Connections\\Last2930Plus");
    }
    return {};
}

bool CConnect::recall()
{
    const QString group = memoryGroup(m_choice.modelCode);
    if (group.isEmpty() || m_file.isEmpty())
        return false;
    const int protocol = GetInteger(group, QStringLiteral("protocol"), -1, m_file);
    if (protocol < Rs232 || protocol > TcpIp)
        return false;
    // RS-485 is offered for the 2930 only.
    m_recalled.protocol = (protocol == Rs485 && m_choice.modelCode != kModel2930) ? Rs232 : protocol;
    m_recalled.modem = GetInteger(group, QStringLiteral("modem"), 0, m_file) == 1;
    const int port = GetInteger(group, QStringLiteral("port"), m_choice.portNumber, m_file);
    if (port >= 0 && port <= 255)
        m_choice.portNumber = port;
    uint32_t address = 0;
    if (ParseIpAddress(GetString(group, QStringLiteral("address"), QString(), m_file), address))
        m_choice.ipAddress = address;
    const int serverPort = GetInteger(group, QStringLiteral("serverPort"), 0, m_file);
    if (serverPort >= 1 && serverPort <= 65535)
        m_choice.serverPort = serverPort;
    const int id = GetInteger(group, QStringLiteral("meterId"), 1, m_file);
    m_choice.meterId = (id >= kMinMeterId && id <= kMaxMeterId) ? id : 1;
    m_choice.baudIndex = std::clamp(GetInteger(group, QStringLiteral("baud"), m_choice.baudIndex, m_file), 0, 2);
    m_choice.parityIndex = std::clamp(GetInteger(group, QStringLiteral("parity"), m_choice.parityIndex, m_file), 0, 2);
    return true;
}

void CConnect::remember(const ConnectionChoice& c) const
{
    const QString group = memoryGroup(c.modelCode);
    if (group.isEmpty() || m_file.isEmpty())
        return;
    SetInteger(group, QStringLiteral("protocol"), c.protocol, m_file);
    SetInteger(group, QStringLiteral("modem"), c.modem ? 1 : 0, m_file);
    SetInteger(group, QStringLiteral("port"), c.portNumber, m_file);
    SetString(group, QStringLiteral("address"), ipAddressText(c.ipAddress), m_file);
    SetInteger(group, QStringLiteral("serverPort"), c.serverPort, m_file);
    // Over TCP/IP the id is always 1: keep the serial line's.
    if (c.protocol != TcpIp)
        SetInteger(group, QStringLiteral("meterId"), c.meterId, m_file);
    SetInteger(group, QStringLiteral("baud"), c.baudIndex, m_file);
    SetInteger(group, QStringLiteral("parity"), c.parityIndex, m_file);
}

bool CConnect::run(ConnectionChoice& choice, QWidget* parent)
{
    CConnect dialog(choice, AppSettingsPath(), parent);
    // On Cancel the caller's choice is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

void CConnect::fillBook(int selectEntry)
{
    m_book->clear();
    m_book->addItem(QStringLiteral("Not Selected"), 0);
    // Each item carries its entry number: entries without a phone are not
    // listed, so list positions and entry numbers differ.
    const ConnectionBook book(m_file);
    for (const BookEntry& e : book.listed())
        m_book->addItem(QStringLiteral("%1 - %2").arg(e.name, e.phone), e.number);
    // If entry 2 has no phone, entries 1 and 3 sit at positions 1 and 2, so asking for entry 3
    // gives index 2. An entry that is not listed gives -1, which falls back to "Not Selected".
    const int index = selectEntry > 0 ? m_book->findData(selectEntry) : 0;
    m_book->setCurrentIndex(index < 0 ? 0 : index);
    // Setting the index from code does not emit activated, so bookSelected will not run and the
    // remembered position must be updated here.
    m_bookIndex = m_book->currentIndex();
}

// Returns 0 for "Not Selected" and also for a position without data, so callers test for a number
// above 0.
int CConnect::selectedEntry() const { return m_book->itemData(m_bookIndex).toInt(); }

bool CConnect::numberFieldShown() const
{
    return m_protocol == TcpIp || m_rs485 || m_choice.modelCode == kModel2930 || m_choice.modelCode == kModel2930Plus;
}

void CConnect::storeNumberField()
{
    bool ok = false;
    const int value = m_number->text().trimmed().toInt(&ok);
    // Text that is not an integer, or is too large for an int, leaves the last good value in
    // place, and the next loadNumberField shows that value again.
    if (!ok)
        return;
    // The flag tells what the field was loaded with, which may no longer match the protocol at the
    // time of the call.
    if (m_fieldHoldsPort)
        m_choice.serverPort = value;
    else
        m_choice.meterId = value;
}

void CConnect::loadNumberField()
{
    m_fieldHoldsPort = numberFieldShowsPort();
    m_number->setText(QString::number(m_fieldHoldsPort ? m_choice.serverPort : m_choice.meterId));
}

void CConnect::setProtocol(int protocol)
{
    // The order matters: the number is filed under its old meaning before the protocol changes,
    // then the field is loaded under the new one. With meter ID 12 typed under RS-485, switching
    // to TCP/IP stores 12 as the meter ID and shows the server port; switching back shows 12
    // again.
    storeNumberField();
    m_protocol = protocol;
    m_rs485 = (protocol == Rs485);
    loadNumberField();
    updateControls();
}

void CConnect::setConnectionType(int type)
{
    m_connectionType = type;
    m_choice.modem = (type == 1);
    updateControls();
}

void CConnect::bookSelected(int index)
{
    m_bookIndex = index;
    // Storing and reloading keeps a valid number that was typed and replaces unreadable text with
    // the last stored value.
    storeNumberField();
    loadNumberField();
    updateControls();
}

void CConnect::addEntry()
{
    CPhoneDlg dialog(m_file, false, -1, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The book is read from the settings file again, and the entry number reported by the dialog
    // becomes the selection.
    fillBook(dialog.entryNumber());
    updateControls();
}

void CConnect::editEntry()
{
    const int entry = selectedEntry();
    // Number 0 means "Not Selected", which is no entry to edit.
    if (entry <= 0)
        return;
    CPhoneDlg dialog(m_file, true, entry, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    fillBook(entry);
    updateControls();
}

void CConnect::deleteEntry()
{
    const int entry = selectedEntry();
    ConnectionBook book(m_file);
    // When nothing was removed, the list and its selection stay as they are.
    if (!book.remove(entry))
        return;
    // The entry before the removed one (or "Not Selected").
    fillBook(entry - 1);
    updateControls();
}

void CConnect::serialSettings()
{
    CSerialSettings dialog(m_choice.baudIndex, m_choice.parityIndex, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new indexes go into the working copy only, so they reach the caller only if Connect is
    // accepted later.
    m_choice.baudIndex = dialog.baudIndex();
    m_choice.parityIndex = dialog.parityIndex();
}

// Recomputes the state of the controls from the protocol, connection type, model code and selected
// entry. A handler that changes one of these must call it afterwards, or the buttons and labels go
// stale.
void CConnect::updateControls()
{
    const bool modem = (m_connectionType == 1);
    const bool tcp = (m_protocol == TcpIp);
    m_protocolGroup->button(m_protocol)->setChecked(true);
    (modem ? m_modem : m_direct)->setChecked(true);

    m_rs485Button->setEnabled(m_choice.modelCode == kModel2930);
    m_serial->setVisible(m_choice.modelCode == kModel2930Plus && !tcp);

    const bool entrySelected = selectedEntry() > 0;
    m_connectToLabel->setEnabled(modem);
    m_book->setEnabled(modem);
    m_add->setEnabled(modem);
    // Edit and Delete need a real entry as well as modem mode, while Add works with an empty book.
    m_edit->setEnabled(modem && entrySelected);
    m_delete->setEnabled(modem && entrySelected);

    m_portLabel->setText(tcp ? QStringLiteral("IP Address") : QStringLiteral("Comm Port"));
    m_ipAddress->setVisible(tcp);
    m_portList->setVisible(!tcp);
    const bool showNumber = numberFieldShown();
    m_numberLabel->setText(tcp ? QStringLiteral("Server Port") : QStringLiteral("Meter ID"));
    m_numberLabel->setVisible(showNumber);
    m_number->setVisible(showNumber);
}

void CConnect::accept()
{
    ConnectionChoice out = m_choice;
    out.protocol = m_protocol;
    out.modem = (m_connectionType == 1);
    out.phone.clear();
    bool ok = false;
    if (m_protocol == TcpIp) {
        if (!ParseIpAddress(m_ipAddress->text(), out.ipAddress)) {
            host().message(QStringLiteral("Please enter an IP address of the form 192.168.0.1."));
            m_ipAddress->setFocus();
            return;
        }
        const int port = m_number->text().trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            host().message(QStringLiteral("Please enter a server port from 1 to 65535."));
            m_number->setFocus();
            return;
        }
        out.serverPort = port;
        out.meterId = 1;
    } else {
        if (numberFieldShown()) {
            const int id = m_number->text().trimmed().toInt(&ok);
            if (!ok) {
                host().message(QStringLiteral("Please enter an integer."));
                m_number->setFocus();
                return;
            }
            // Refused here, so the operator keeps what was typed.
            if (id < kMinMeterId || id > kMaxMeterId) {
                host().message(QStringLiteral("Meter address %1 is not valid.\n\nUse a meter address from %2 to %3.")
                                   .arg(id).arg(kMinMeterId).arg(kMaxMeterId));
                m_number->setFocus();
                m_number->selectAll();
                return;
            }
            out.meterId = id;
        }
        if (out.modem) {
            const int entry = selectedEntry();
            if (entry > 0)
                out.phone = ConnectionBook(m_file).entry(entry).phone.trimmed();
            if (!out.phone.isEmpty() && !IsDialablePhone(out.phone)) {
                host().message(PhoneRefusalText(out.phone));
                return;
            }
        }
    }
    m_choice = out;
    remember(out);
    QDialog::accept();
}
