#pragma once
// An in-process scripted peer for tests. While a FakeLink is alive, every
// link that opens (any kind) talks to it instead of a device: it records
// what the link transmits and delivers the replies a test schedules, at
// times of the tick clock, so timeouts and retries run in virtual time with
// a ManualTickSource.
#include "link/link_backend.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class CComm;
class FakeLinkBackend;

class FakeLink {
public:
    FakeLink();
    ~FakeLink();
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    // Called for every transmitted block; typically schedules a reply.
    using Responder = std::function<void(FakeLink& peer, const QByteArray& sent)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // Bytes that arrive `delayMs` after now (tick clock) on the open link.
    void reply(const QByteArray& bytes, int64_t delayMs = 0);
    // The peer closes a TCP connection (the link's next send reconnects).
    void closeFromPeer();
    // Drops everything scheduled and not yet delivered.
    void cancelReplies() { m_pending.clear(); }

    // What the link did.
    std::vector<QByteArray> sent;           // every transmitted block, in order
    std::vector<int64_t> sentAt;            // tick of each transmission
    std::vector<int32_t> openedKinds;       // LinkKind of every open
    int opens = 0;
    int closes = 0;
    int flushes = 0;
    QString lastPhone;                      // last number dialled
    CComm* link = nullptr;                  // the link of the open backend

    // How the peer behaves.
    bool failOpen = false;                  // open fails
    LinkFailure openFailure{LinkFailure::NotOpened, {}};   // the reason it gives
    int32_t reportedPort = 1;               // port number reported after a serial open
    enum class Dial { Connect, Fail, Silent } dial = Dial::Connect;
    std::deque<Dial> dialOutcomes;          // outcomes of the next calls (front first); then `dial`
    int64_t dialDelayMs = 0;                // the dial outcome arrives after this
    int dials = 0;
    // Results for the next sends (front first); Sent when empty.
    std::deque<SendResult> sendResults;

    // Used by the backend.
    struct Pending {
        int64_t due;
        QByteArray bytes;
        bool dialOutcome = false;
        Dial outcome = Dial::Connect;
    };
    std::deque<Pending> m_pending;
    Responder m_responder;
    int64_t nextDue() const;
    void deliverDue();
    // Backends still alive; a FakeLink that goes first detaches them.
    std::vector<FakeLinkBackend*> m_backends;
};
