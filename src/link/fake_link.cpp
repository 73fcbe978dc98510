/*
 * Puts a scripted peer under a CComm in place of a real transport. Constructing a FakeLink
 * installs a backend factory, and the backends it makes record opens, sends and dials in the
 * shared FakeLink, which also holds the timed queue of replies. A send runs the responder, which
 * can queue bytes with reply(); deliverDue() hands them to the link once the tick clock reaches
 * their time.
 */
#include "link/fake_link.h"

#include "link/comm.h"
#include "platform/tick_clock.h"

#include <algorithm>

namespace {

class FakeBackend : public LinkBackend {
public:
    FakeBackend(FakeLink& peer, CComm& link, int32_t kind) : m_peer(peer), m_link(link), m_kind(kind) {}
    ~FakeBackend() override { close(); }

    bool open() override
    {
        ++m_peer.opens;
        m_peer.openedKinds.push_back(m_kind);
        if (m_peer.failOpen)
            return false;
        m_peer.link = &m_link;
        m_open = true;
        return true;
    }

    void close() override
    {
        if (!m_open)
            return;
        m_open = false;
        ++m_peer.closes;
        // Another backend may have opened on this peer since; its link and queued replies are then
        // left alone.
        if (m_peer.link == &m_link) {
            m_peer.link = nullptr;
            m_peer.m_pending.clear();
        }
    }

    SendResult send(const QByteArray& bytes) override
    {
        if (!m_open)
            return {SendResult::Failed, kErrorNotConnected};
        // Each send takes one scripted result off the front. A scripted Sent falls through to the
        // checks and the recording below, so a script of Sent, Aborted lets one send pass and
        // fails the second without recording it.
        if (!m_peer.sendResults.empty()) {
            const SendResult result = m_peer.sendResults.front();
            m_peer.sendResults.pop_front();
            if (result.status != SendResult::Sent)
                return result;
        }
        if (m_link.peerClosed())
            return {SendResult::Aborted, kErrorConnectionAborted};
        m_peer.sent.push_back(bytes);
        m_peer.sentAt.push_back(TickCount());
        if (m_peer.m_responder)
            m_peer.m_responder(m_peer, bytes);
        return {};
    }

    void flushInput() override
    {
        ++m_peer.flushes;
        // Input the port holds by now is discarded; later bytes still come.
        const int64_t now = TickCount();
        auto& pending = m_peer.m_pending;
        // A pending dial outcome survives the flush, since it is a call event and not input.
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [now](const FakeLink::Pending& p) { return !p.dialOutcome && p.due <= now; }),
                      pending.end());
    }

    bool dial(const QString& phone) override
    {
        m_peer.lastPhone = phone;
        if (m_peer.dial != FakeLink::Dial::Silent)
            m_peer.m_pending.push_back({TickCount() + m_peer.dialDelayMs, {}, true});
        return true;
    }

    int32_t reportedPort() const override { return m_peer.reportedPort; }
    int64_t nextDueMs() const override { return m_peer.link == &m_link ? m_peer.nextDue() : -1; }
    void deliverDue() override
    {
        if (m_peer.link == &m_link)
            m_peer.deliverDue();
    }

private:
    FakeLink& m_peer;
    CComm& m_link;
    int32_t m_kind;
    bool m_open = false;
};

}  // namespace

FakeLink::FakeLink()
{
    CComm::SetBackendFactory([this](CComm& link, int32_t kind) -> std::unique_ptr<LinkBackend> {
        return std::make_unique<FakeBackend>(*this, link, kind);
    });
}

// The factory captures this object, so it must be gone before the object is.
FakeLink::~FakeLink() { CComm::SetBackendFactory({}); }

void FakeLink::reply(const QByteArray& bytes, int64_t delayMs)
{
    // A negative delay counts as 0. With items due at 100 and 200 queued, a new one due at 100
    // goes between them.
    const Pending item{TickCount() + std::max<int64_t>(0, delayMs), bytes, false};
    // Kept in order of arrival; equal times keep the order they were given.
    const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), item,
                                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    m_pending.insert(at, item);
}

void FakeLink::closeFromPeer()
{
    m_pending.clear();
    if (link)
        link->OnPeerClosed();
}

int64_t FakeLink::nextDue() const { return m_pending.empty() ? -1 : m_pending.front().due; }

void FakeLink::deliverDue()
{
    const int64_t now = TickCount();
    while (link && !m_pending.empty() && m_pending.front().due <= now) {
        // Copied and popped before the handler runs, because the handler may queue replies or
        // close the link, which clears the queue. The loop tests link on each pass for the same
        // reason.
        const Pending item = m_pending.front();
        m_pending.pop_front();
        if (item.dialOutcome) {
            if (dial == Dial::Connect)
                link->OnDialConnected();
            else
                link->OnDialFailed();
        } else if (link->m_isTcp) {
            link->OnSocketReceive(item.bytes);
        } else {
            link->OnControlData(item.bytes);
        }
    }
}
