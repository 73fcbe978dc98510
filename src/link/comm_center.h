#pragma once
// The comm center: the one registry of links for the whole run. Meters hold
// an index into it and reach their link through the lease it hands out for
// each operation; meters on one RS-485 port share one link.
#include "link/link_lease.h"
#include "link/link_types.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CComm;
struct ConnectionChoice;

class CCommCenter {
public:
    CCommCenter() = default;
    ~CCommCenter();
    CCommCenter(const CCommCenter&) = delete;
    CCommCenter& operator=(const CCommCenter&) = delete;

    // Registers a link; returns the new entry's index, or -1 when the serial
    // port is already in use by an open entry that cannot be shared.
    // `shared` is 1 for an RS-485 entry.
    int AddLink(uint32_t address, int32_t kind, int32_t portNumber, int32_t baud, int32_t parity,
                int32_t shared, int32_t tcpPort, int32_t meterId);
    // Copies the entry's settings into its link, sets 5 retries and opens it.
    // A shared link that is already open is not opened again, and a link an
    // operation holds is not opened under it.
    bool ConnectLink(int index, int32_t kind);
    void SetLinkPhone(int index, const QString& phone);
    // Lets go of the entry's link. The port closes when no other entry shares
    // it and no lease holds it (then when the last lease lets go). The list
    // empties when no entry holds a link any more.
    void CloseLinkEntry(int index);

    // The lease every protocol operation holds on the entry's link for its
    // whole length (link_lease.h); empty for an unknown or closed entry.
    LinkLease Lease(int index) const;

    // The entry's link, or null for an unknown or closed entry.
    CComm* Link(int index) const;
    const LinkEntry* Entry(int index) const;
    int Count() const { return static_cast<int>(m_entries.size()); }

    // Copied into each link created afterwards.
    bool m_logTraffic = false;
    // Optional device path for serial links created afterwards (instead of
    // resolving the port number); the command line sets it.
    QString m_devicePath;

private:
    std::vector<LinkEntry> m_entries;
};

// The link kind of a connection dialog's answer. TCP/IP wins over the modem
// choice: the dialog takes no phone number for a TCP/IP connection.
int32_t LinkKindOf(const ConnectionChoice& choice);
