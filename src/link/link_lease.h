#pragma once
// LinkLease: the hold a protocol operation keeps on its link for its whole
// length, the pauses between its waits included. The comm center hands it
// out (CCommCenter::Lease). While a lease is held the link object, its
// transport and its port stay: a disconnect that a handler inside one of the
// waits makes only marks the link closing (its waits end at once and the
// protocols stop at their next step), and the port closes when the last
// lease lets go. Meters on one RS-485 port hold the same link; it stays open
// until the last of their entries and leases has let go.
//
//   if (LinkLease lease = center.Lease(index))
//       ReadHoldingValues(*lease, ...);
#include <memory>

class CComm;

class LinkLease {
public:
    LinkLease() = default;
    ~LinkLease() { release(); }
    LinkLease(LinkLease&& other) noexcept : m_link(std::move(other.m_link)) {}
    LinkLease& operator=(LinkLease&& other) noexcept;
    LinkLease(const LinkLease&) = delete;
    LinkLease& operator=(const LinkLease&) = delete;

    explicit operator bool() const { return m_link != nullptr; }
    CComm& operator*() const { return *m_link; }
    CComm* operator->() const { return m_link.get(); }
    CComm* get() const { return m_link.get(); }

    // Lets go early (the destructor does it otherwise).
    void release();

private:
    friend class CCommCenter;
    explicit LinkLease(std::shared_ptr<CComm> link);

    std::shared_ptr<CComm> m_link;
};
