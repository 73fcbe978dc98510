#pragma once
// The comm center: the one registry of links for the whole run. Meters hold
// an index into it and reach their link through it; meters on one RS-485
// port share one link.
#include "link/link_types.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CComm;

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
    // A shared link that is already open is not opened again.
    bool ConnectLink(int index, int32_t kind);
    void SetLinkPhone(int index, const QString& phone);
    // Closes the entry's link (the port itself closes when no other entry
    // shares it). The list empties when no entry holds a link any more.
    void CloseLinkEntry(int index);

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
    void freeClosedLinks();

    std::vector<LinkEntry> m_entries;
    // Links closed while busy; freed once idle, at the next AddLink.
    std::vector<std::shared_ptr<CComm>> m_closed;
};
