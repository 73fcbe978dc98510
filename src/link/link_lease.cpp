#include "link/link_lease.h"

#include "link/comm.h"

LinkLease::LinkLease(std::shared_ptr<CComm> link) : m_link(std::move(link))
{
    if (m_link)
        ++m_link->m_leases;
}

LinkLease& LinkLease::operator=(LinkLease&& other) noexcept
{
    if (this != &other) {
        release();
        m_link = std::move(other.m_link);
    }
    return *this;
}

void LinkLease::release()
{
    if (!m_link)
        return;
    --m_link->m_leases;
    // The last holder of a retired link closes it here, with the object.
    m_link.reset();
}
