/*
 * Stands in for the far end of a communication link, so tests can script opens, send results, dial
 * outcomes and replies without a port. While a FakeLink exists, each CComm backend made through
 * the factory is a FakeLinkBackend that records its calls in that FakeLink. Replies and dial
 * outcomes wait in one queue with a due time and reach the link only when deliverDue runs.
 */
#include "common/fake_link.h"

#include "link/comm.h"
#include "platform/tick_clock.h"

#include <algorithm>

class FakeLinkBackend : public LinkBackend {
public:
    // Registering with the peer lets ~FakeLink detach backends that outlive it; the destructor
    // below removes the entry again.
    FakeLinkBackend(FakeLink& peer, CComm& link, int32_t kind) : m_peerPtr(&peer), m_link(link), m_kind(kind)
    {
        peer.m_backends.push_back(this);
    }
    ~FakeLinkBackend() override
    {
        close();
        if (m_peerPtr)
            std::erase(m_peerPtr->m_backends, this);
    }
    // The peer went first: from now on the link talks to nobody.
    void detach() { m_peerPtr = nullptr; }

    bool open() override
    {
        if (!m_peerPtr)
            return false;
        // Attempts are counted before failOpen is looked at, so a refused open shows up in opens
        // and openedKinds too.
        ++m_peerPtr->opens;
        m_peerPtr->openedKinds.push_back(m_kind);
        if (m_peerPtr->failOpen)
            return false;
        m_peerPtr->link = &m_link;
        m_open = true;
        return true;
    }

    LinkFailure openFailure() const override
    {
        return m_peerPtr ? m_peerPtr->openFailure : LinkFailure{LinkFailure::NotOpened, {}};
    }

    void close() override
    {
        if (!m_open || !m_peerPtr)
            return;
        m_open = false;
        ++m_peerPtr->closes;
        // Another link may have opened since and become the current one. In that case its pointer
        // and its queued input must stay untouched.
        if (m_peerPtr->link == &m_link) {
            m_peerPtr->link = nullptr;
            m_peerPtr->m_pending.clear();
        }
    }

    SendResult send(const QByteArray& bytes) override
    {
        if (!m_open || !m_peerPtr)
            return {SendResult::Failed, kErrorNotConnected};
        // Each send uses up one scripted result. Sent followed by Failed lets the first send go
        // through normally and makes the second return the failure without recording its bytes.
        if (!m_peerPtr->sendResults.empty()) {
            const SendResult result = m_peerPtr->sendResults.front();
            m_peerPtr->sendResults.pop_front();
            if (result.status != SendResult::Sent)
                return result;
        }
        if (m_link.peerClosed())
            return {SendResult::Aborted, kErrorConnectionAborted};
        m_peerPtr->sent.push_back(bytes);
        m_peerPtr->sentAt.push_back(TickCount());
        if (m_peerPtr->m_responder)
            m_peerPtr->m_responder(*m_peerPtr, bytes);
        return {};
    }

    void flushInput() override
    {
        if (!m_peerPtr)
            return;
        ++m_peerPtr->flushes;
        // Input the port holds by now is discarded; later bytes still come.
        const int64_t now = TickCount();
        auto& pending = m_peerPtr->m_pending;
        // Dial outcomes are kept because they are not input bytes. At tick 1000, bytes due at 1000
        // are dropped and bytes due at 1001 stay.
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [now](const FakeLink::Pending& p) { return !p.dialOutcome && p.due <= now; }),
                      pending.end());
    }

    bool dial(const QString& phone) override
    {
        if (!m_peerPtr)
            return false;
        m_peerPtr->lastPhone = phone;
        ++m_peerPtr->dials;
        FakeLink::Dial outcome = m_peerPtr->dial;
        if (!m_peerPtr->dialOutcomes.empty()) {
            outcome = m_peerPtr->dialOutcomes.front();
            m_peerPtr->dialOutcomes.pop_front();
        }
        // Silent queues nothing yet dial still returns true, so the caller sees a call that was
        // started and never answered.
        if (outcome != FakeLink::Dial::Silent)
            m_peerPtr->m_pending.push_back({TickCount() + m_peerPtr->dialDelayMs, {}, true, outcome});
        return true;
    }

    int32_t reportedPort() const override { return m_peerPtr ? m_peerPtr->reportedPort : 0; }
    int64_t nextDueMs() const override { return m_peerPtr && m_peerPtr->link == &m_link ? m_peerPtr->nextDue() : -1; }
    void deliverDue() override
    {
        if (m_peerPtr && m_peerPtr->link == &m_link)
            m_peerPtr->deliverDue();
    }

private:
    // Null once the FakeLink is gone, so each use after construction has to test it first.
    FakeLink* m_peerPtr;
    CComm& m_link;
    int32_t m_kind;
    bool m_open = false;
};

FakeLink::FakeLink()
{
    CComm::SetBackendFactory([this](CComm& link, int32_t kind) -> std::unique_ptr<LinkBackend> {
        return std::make_unique<FakeLinkBackend>(*this, link, kind);
    });
}

FakeLink::~FakeLink()
{
    // The factory captured this, so it is cleared before anything else; a link created later would
    // otherwise use a destroyed object.
    CComm::SetBackendFactory({});
    for (FakeLinkBackend* backend : m_backends)
        backend->detach();
}

void FakeLink::reply(const QByteArray& bytes, int64_t delayMs)
{
    // A negative delay counts as zero. Delays of 50, 10 and 50 given in the same tick arrive as
    // 10, the first 50, then the second.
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
    // The link is tested again on each turn because a callback may close it, which also empties
    // the queue. For the same reason the item is copied and removed before it is handed over.
    while (link && !m_pending.empty() && m_pending.front().due <= now) {
        const Pending item = m_pending.front();
        m_pending.pop_front();
        if (item.dialOutcome) {
            if (item.outcome == Dial::Connect)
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
