#include "link/comm_center.h"

#include "link/comm.h"
#include "base/ip_address.h"
#include "platform/host.h"

#include <algorithm>

namespace {

bool usesSerialPort(int32_t kind) { return kind == LinkRs232 || kind == LinkRs485 || kind == LinkModem; }

}  // namespace

CCommCenter::~CCommCenter()
{
    // An operation still holding a link ends at its next step.
    for (LinkEntry& entry : m_entries)
        if (entry.link)
            entry.link->Retire();
}

int32_t LinkKindOf(const ConnectionChoice& choice)
{
    if (choice.protocol == LinkTcpIp)
        return LinkTcpIp;
    if (choice.modem)
        return LinkModem;
    return choice.protocol == LinkRs485 ? LinkRs485 : LinkRs232;
}

int CCommCenter::AddLink(uint32_t address, int32_t kind, int32_t portNumber, int32_t baud, int32_t parity,
                         int32_t shared, int32_t tcpPort, int32_t meterId)
{
    LinkEntry entry;
    entry.meterId = meterId;
    entry.shared = shared == 1;
    entry.kind = kind;
    entry.portNumber = portNumber;
    entry.baud = baud;
    entry.dataBits = 8;
    entry.parity = parity;
    entry.stopBits = 1;
    entry.address = address;
    entry.addressText = ipAddressText(address);
    entry.tcpPort = tcpPort;

    if (kind == LinkRs232 || kind == LinkRs485) {
        // Only entries that still hold their port count: a closed one is free.
        for (const LinkEntry& other : m_entries) {
            if (!other.link || !usesSerialPort(other.kind) || other.portNumber != portNumber)
                continue;
            if (!(entry.shared && other.shared))
                return -1;
            entry.link = other.link;
            break;
        }
    }
    if (!entry.link) {
        entry.link = std::make_shared<CComm>();
        entry.link->m_devicePath = m_devicePath;
    }
    entry.link->m_logTraffic = m_logTraffic;
    m_entries.push_back(std::move(entry));
    return static_cast<int>(m_entries.size()) - 1;
}

bool CCommCenter::ConnectLink(int index, int32_t kind)
{
    if (index < 0 || index >= Count() || !m_entries[index].link)
        return false;
    const LinkEntry& entry = m_entries[index];
    CComm& link = *entry.link;
    // A second meter on an RS-485 line finds the port open already.
    if (entry.shared && link.m_connected && link.m_linkState == LinkOpenSerial)
        return true;
    // Another operation is on this link (its transport may be on the stack).
    if (link.leased())
        return false;
    // Held for the open, which dispatches events: a close meanwhile waits for it.
    const LinkLease hold = Lease(index);
    link.m_comPort = entry.portNumber;
    link.m_baud = entry.baud;
    link.m_parity = entry.parity;
    link.m_stopBits = entry.stopBits;
    link.m_dataBits = entry.dataBits;
    link.m_ipAddress = entry.addressText;
    link.m_tcpPort = static_cast<uint32_t>(entry.tcpPort);
    link.m_retries = CComm::kDefaultRetries;
    return link.OpenLink(kind) && !link.stopping();
}

void CCommCenter::SetLinkPhone(int index, const QString& phone)
{
    if (CComm* link = Link(index))
        link->m_phone = phone;
}

void CCommCenter::CloseLinkEntry(int index)
{
    if (index < 0 || index >= Count())
        return;
    LinkEntry& entry = m_entries[index];
    if (std::shared_ptr<CComm> link = std::move(entry.link)) {
        // The port stays open for the other meters of a shared line.
        const bool shared = std::any_of(m_entries.begin(), m_entries.end(),
                                        [&](const LinkEntry& other) { return other.link == link; });
        if (!shared)
            link->Retire();
    }
    for (const LinkEntry& other : m_entries)
        if (other.link)
            return;
    m_entries.clear();
}

LinkLease CCommCenter::Lease(int index) const
{
    if (index < 0 || index >= Count() || !m_entries[index].link)
        return {};
    return LinkLease(m_entries[index].link);
}

CComm* CCommCenter::Link(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_entries[index].link.get();
}

const LinkEntry* CCommCenter::Entry(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_entries[index];
}
