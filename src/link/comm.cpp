/*
 * Opens a serial, TCP or modem link through a backend, sends blocks over it and waits for replies.
 * Received bytes come in through handlers that run while a wait dispatches events; store() appends
 * them to one linear buffer, and waitLoop watches the unread count until it reaches a target, the
 * deadline passes or the link is stopping. A request starts with SendBytes, which empties the
 * buffer; WaitForReply, or the steps ReplyDeadline, WaitUnread and TakeUnread, then fetch the
 * answer. OpenLink and CloseLink replace or drop the backend, and Retire puts the close off while
 * a lease is held.
 */
#include "link/comm.h"

#include "base/file_utils.h"
#include "link/pel_socket.h"
#include "link/serial_backend.h"
#include "link/traffic_log.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cstring>

namespace {

LinkBackendFactory& factorySlot()
{
    static LinkBackendFactory factory;
    return factory;
}

// Empty: the start folder.
QString& logFolderSlot()
{
    static QString folder;
    return folder;
}

}  // namespace

CComm::CComm(QObject* parent) : QObject(parent), m_rxBuffer(kRxBufferSize) {}

CComm::~CComm()
{
    if (m_backend)
        m_backend->close();
}

void CComm::SetBackendFactory(LinkBackendFactory factory) { factorySlot() = std::move(factory); }
LinkBackendFactory CComm::BackendFactory() { return factorySlot(); }

void CComm::SetTrafficLogFolder(const QString& folder) { logFolderSlot() = folder; }
QString CComm::TrafficLogFolder() { return logFolderSlot().isEmpty() ? StartFolder() : logFolderSlot(); }
QString CComm::TrafficLogPath() { return JoinPath(TrafficLogFolder(), QStringLiteral("/iplog.txt")); }

void CComm::dropBackend()
{
    if (!m_backend)
        return;
    m_backend->close();
    m_backend.reset();
}

// A cancel ends waits and dialling, but snd_message and reconnect look at m_closing alone.
bool CComm::stopping() const { return m_closing || CancelRequested(); }

void CComm::Retire()
{
    if (m_leases == 0)
        CloseLink();
    else
        m_closing = true;   // the last lease closes it, with the object
}

bool CComm::OpenLink(int32_t kind)
{
    dropBackend();
    m_peerClosed = false;
    m_dialFailed = false;
    m_connected = false;
    m_isTcp = false;
    m_linkState = LinkClosed;
    m_receivedSinceOpen = 0;
    // Stands until the outcome is known, so the early returns below need not set a cause.
    m_openFailure = {LinkFailure::NotOpened, {}};

    if (kind < LinkRs232 || kind > LinkModem)
        return false;
    const LinkBackendFactory& factory = factorySlot();
    if (factory)
        m_backend = factory(*this, kind);
    else if (kind == LinkTcpIp)
        m_backend = std::make_unique<TcpBackend>(*this);
    else
        m_backend = std::make_unique<SerialBackend>(*this, kind == LinkModem);
    if (!m_backend)
        return false;

    switch (kind) {
    case LinkRs232:
    case LinkRs485:
        if (m_backend->open()) {
            const int32_t port = m_backend->reportedPort();
            // A port number of 0 counts as not opened, even though open() succeeded.
            if (port != 0) {
                m_comPort = port;
                m_connected = true;
                m_linkState = LinkOpenSerial;
            }
        }
        break;
    case LinkTcpIp:
        if (m_backend->open()) {
            m_connected = true;
            m_isTcp = true;
            m_linkState = LinkOpenNetwork;
        }
        break;
    case LinkModem:
        if (m_backend->open()) {
            // The call is bounded: no answer within the bound is a failed call.
            const int64_t deadline = TickCount() + std::max(0, m_dialTimeoutMs);
            // The deadline covers all attempts and pauses together. With the defaults (3 attempts,
            // 60000 ms, pause 2000 ms), calls that fail at 20 s and 42 s are followed by dials at
            // 22 s and 44 s, and the last call has 16 s left. The max() calls give at least one
            // attempt and no negative time.
            for (int attempt = 0; attempt < std::max(1, m_dialAttempts) && !m_connected; ++attempt) {
                if (attempt > 0) {
                    // A modem wants a moment between a failed call and the next.
                    const int64_t resume = std::min(deadline, TickCount() + kRedialPauseMs);
                    while (!stopping() && TickCount() < resume)
                        waitStep(resume, false);
                }
                if (stopping() || TickCount() >= deadline)
                    break;
                // Cleared before each dial, or the failure of the attempt before would end the
                // wait below at once.
                m_dialFailed = false;
                if (!m_backend->dial(m_phone)) {
                    m_dialFailed = true;    // a number that cannot be dialled
                    break;
                }
                while (!m_connected && !m_dialFailed && !stopping() && TickCount() < deadline)
                    waitStep(deadline, false);
                if (!m_connected && !m_dialFailed)
                    break;                  // the bound (or a close) ended the call
            }
            // A call cut off by the bound or a stop has set neither flag, so it is marked failed
            // here.
            if (!m_connected)
                m_dialFailed = true;
            if (m_connected && !m_dialFailed)
                m_linkState = LinkOpenNetwork;
        }
        break;
    }
    const bool ok = m_connected && !m_dialFailed && !stopping();
    if (ok) {
        m_openFailure = {};
    } else if (m_backend) {
        // Read before dropBackend below destroys the backend. A backend that opened but gave no
        // usable connection may report None, which becomes NotOpened so that the failed open still
        // has a cause.
        m_openFailure = m_backend->openFailure();
        if (m_openFailure.cause == LinkFailure::None)
            m_openFailure.cause = LinkFailure::NotOpened;
    }
    if (!ok) {
        m_connected = false;
        m_isTcp = false;
        m_linkState = LinkClosed;
        dropBackend();
    }
    return ok;
}

void CComm::CloseLink()
{
    dropBackend();
    m_trafficLog.reset();
    m_isTcp = false;
    m_connected = false;
    m_linkState = LinkClosed;
}

void CComm::SendBytes(const void* data, uint32_t length, const traffic::Note& note)
{
    if (m_isTcp) {
        snd_message(data, length, note);
        return;
    }
    // Old bytes must go before the request does, or a late reply could be taken for the answer to
    // this one.
    ClearReceive();
    if (m_backend && data && length > 0) {
        m_backend->send(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)));
        if (TrafficObserved())
            traffic::publish(traffic::makeRecord(traffic::Direction::Sent, data, length, note, false));
    }
}

void CComm::snd_message(const void* data, uint32_t length, const traffic::Note& note)
{
    ClearReceive();
    if (!data || length == 0)
        return;
    const QByteArray block(static_cast<const char*>(data), static_cast<qsizetype>(length));
    SendResult result;
    if (m_backend)
        result = m_backend->send(block);
    else
        result = {SendResult::Aborted, kErrorNotConnected};

    // One retry only: a second Aborted falls through to the message below. Without a backend
    // reconnect() fails at once and the method returns without a message.
    if (result.status == SendResult::Aborted) {
        // The peer dropped the connection: reconnect once and send again
        // (not when the link is closing: the operator let go of it).
        if (m_closing || !reconnect())
            return;
        result = m_backend->send(block);
    }
    if (result.status != SendResult::Sent) {
        host().message(QStringLiteral("Error %1 occurred attempting to send data in snd_message").arg(result.error));
        return;
    }
    if (m_logTraffic)
        LogTraffic(data, length, note.maskOffset, note.maskLength);
    if (TrafficObserved())
        traffic::publish(traffic::makeRecord(traffic::Direction::Sent, data, length, note, true));
}

void CComm::ReportReceived(const void* bytes, uint32_t count, const traffic::Note& note, bool toTrafficLog)
{
    if (toTrafficLog && m_logTraffic)
        LogTraffic(bytes, count, note.maskOffset, note.maskLength);
    if (TrafficObserved())
        traffic::publish(traffic::makeRecord(traffic::Direction::Received, bytes, count, note, m_isTcp));
}

bool CComm::reconnect()
{
    // The same transport opens again: this may run inside a wait of an
    // operation that holds the transport on its stack.
    if (!m_backend)
        return false;
    m_backend->close();
    m_isTcp = false;
    m_connected = false;
    m_linkState = LinkClosed;
    // The delay dispatches events, so the link may be retired or closed meanwhile; both are
    // checked again before the backend is touched.
    PumpDelay(100);
    if (m_closing || !m_backend)
        return false;
    m_peerClosed = false;
    if (!m_backend->open())
        return false;
    m_connected = true;
    m_isTcp = true;
    m_linkState = LinkOpenNetwork;
    return true;
}

void CComm::ClearReceive()
{
    // Whatever a scripted peer has due arrives now, so it is cleared too.
    pollBackend();
    // Only their count: they may be the rest of a reply that echoed a key.
    if (m_rxCount > 0 && !m_rxOverflow && TrafficObserved())
        ReportReceived(nullptr, 0, {QStringLiteral("%1 bytes not read, discarded").arg(m_rxCount), {}});
    m_rxWrite = 0;
    m_rxCount = 0;
    m_rxOverflow = false;
}

void CComm::pollBackend()
{
    if (m_backend)
        m_backend->deliverDue();
}

void CComm::waitStep(int64_t deadline, bool dispatchOnly)
{
    if (dispatchOnly) {
        PumpMessages();
    } else {
        int64_t until = deadline;
        if (m_backend) {
            // A negative value means nothing is due. With a deadline at tick 5000 and data due at
            // 1200 the pump waits only until 1200, so that pollBackend below delivers the data on
            // time.
            const int64_t due = m_backend->nextDueMs();
            if (due >= 0 && due < until)
                until = due;
        }
        PumpWaitUntil(until);
    }
    pollBackend();
}

uint32_t CComm::WaitForBytes(void* destination, uint32_t wanted, uint32_t timeUnitMs, bool acceptPartial)
{
    return WaitForReply(destination, wanted, wanted, timeUnitMs, acceptPartial, FrameLengthFn());
}

int64_t CComm::ReplyDeadline(uint32_t timeUnitMs)
{
    // The lead-in comes before the clock is read, so it does not shorten the wait. With
    // m_linkState 2 and a unit of 500 the deadline lies 1000 ms after it; the cast makes the
    // product 64 bits wide.
    if (m_isTcp)
        PumpDelay(50);
    return TickCount() + static_cast<int64_t>(m_linkState) * timeUnitMs;
}

bool CComm::waitLoop(const std::function<uint32_t()>& target, int64_t deadline)
{
    pollBackend();
    bool timedOut = false;
    // Enough bytes on hand complete the wait even if the deadline has passed.
    if (!m_rxOverflow && m_rxCount < target()) {
        for (;;) {
            if (timedOut)
                break;
            // Past the deadline one last pass dispatches what is queued without waiting. Bytes it
            // brings are stored, but timedOut still makes the wait fail; barring an overflow they
            // stay unread for the caller.
            if (TickCount() >= deadline || stopping())
                timedOut = true;
            waitStep(deadline, timedOut);
            if (m_rxOverflow || m_rxCount >= target())
                break;
        }
    }
    // m_rxOverflow stays set, so further waits fail as well until ClearReceive, which both send
    // methods run, resets it.
    if (m_rxOverflow) {
        // Bytes were dropped: what is buffered is not a reply.
        m_rxCount = 0;
        m_rxWrite = 0;
        return false;
    }
    return !timedOut && m_rxCount >= target();
}

bool CComm::WaitUnread(uint32_t count, int64_t deadline, const FrameLengthFn& needed)
{
    // Worked out anew at each check, since the length may become readable only as more bytes
    // arrive; until then `count` applies.
    const auto target = [&]() -> uint32_t {
        if (needed && m_rxCount > 0) {
            const uint32_t length = needed(unreadData(), m_rxCount);
            if (length > 0)
                return length;
        }
        return count;
    };
    return waitLoop(target, deadline);
}

uint32_t CComm::TakeUnread(void* destination, uint32_t count)
{
    const uint32_t taken = std::min(count, m_rxCount);
    if (destination && taken > 0)
        std::memcpy(destination, unreadData(), taken);
    // Lowering the count moves the start of the unread bytes, as unreadData() counts back from
    // m_rxWrite: 20 bytes written and 8 taken leave 12, starting at offset 8. Space is given back
    // only when nothing is unread and m_rxWrite returns to 0.
    m_rxCount -= taken;
    if (m_rxCount == 0)
        m_rxWrite = 0;
    return taken;
}

uint32_t CComm::WaitForReply(void* destination, uint32_t wanted, uint32_t capacity, uint32_t timeUnitMs,
                             bool acceptPartial, const FrameLengthFn& frameLength, const FrameLengthFn& staleFrame)
{
    capacity = std::max(capacity, wanted);
    const auto staleLength = [&]() -> uint32_t {
        return staleFrame && m_rxCount > 0 ? staleFrame(unreadData(), m_rxCount) : 0;
    };
    // The bytes this wait is complete with: a stale frame's whole length, or
    // `wanted`, or what the reply shows its length to be.
    const auto target = [&]() -> uint32_t {
        if (const uint32_t stale = staleLength())
            return stale;
        if (frameLength && m_rxCount > 0) {
            const uint32_t length = frameLength(unreadData(), m_rxCount);
            // A reply that shows a length of 300 with a capacity of 256 is complete at 256; the
            // rest stays unread.
            if (length > 0)
                return std::min(length, capacity);
        }
        return wanted;
    };

    const int64_t deadline = ReplyDeadline(timeUnitMs);
    bool complete = waitLoop(target, deadline);
    // Each stale frame taken off shortens what is unread, so this ends.
    for (uint32_t stale = staleLength(); complete && stale > 0 && stale <= m_rxCount; stale = staleLength()) {
        if (TrafficObserved())
            ReportReceived(unreadData(), stale, {QStringLiteral("reply to an earlier request, passed over"), {}}, m_isTcp);
        TakeUnread(nullptr, stale);
        // The deadline stays the same, so a run of late replies cannot prolong the wait; a reply
        // already buffered still completes it.
        complete = waitLoop(target, deadline);
    }
    // No stale frame leads the buffer here, so target() is the length of the reply itself, at most
    // capacity.
    if (complete)
        return TakeUnread(destination, target());
    uint32_t result = 0;
    if (acceptPartial && m_rxCount > 0) {
        result = std::min(m_rxCount, std::max(wanted, target()));
        if (destination)
            std::memcpy(destination, unreadData(), result);
        m_rxCount = 0;
    }
    if (m_rxCount == 0)
        m_rxWrite = 0;
    return result;
}

void CComm::FlushInput()
{
    if (m_backend)
        m_backend->flushInput();
}

void CComm::LogTraffic(const void* bytes, uint32_t count, uint32_t maskOffset, uint32_t maskLength)
{
    const QByteArray data(static_cast<const char*>(bytes), bytes ? static_cast<qsizetype>(count) : 0);
    const QString line = QStringLiteral("\r\n") + traffic::hexText(data, maskOffset, maskLength);
    const QString path = TrafficLogPath();
    // Opened at the first line logged, and again when SetTrafficLogFolder has changed the path.
    if (!m_trafficLog || m_trafficLog->path() != path)
        m_trafficLog = TrafficLogFile::open(path);
    // A log that cannot be written does not stop the transfer.
    m_trafficLog->append(line.toUtf8());
}

void CComm::store(const char* bytes, qsizetype count)
{
    if (!bytes || count <= 0)
        return;
    m_receivedSinceOpen += static_cast<uint64_t>(count);
    // The buffer does not wrap: with m_rxWrite at 65500 a block of 300 bytes finds 100 free, so
    // 100 are stored and 200 counted as dropped, and the overflow flag makes waits fail until it
    // is cleared.
    const uint32_t space = kRxBufferSize - m_rxWrite;
    const uint32_t taken = static_cast<uint32_t>(std::min<qsizetype>(count, space));
    if (taken > 0) {
        std::memcpy(m_rxBuffer.data() + m_rxWrite, bytes, taken);
        m_rxWrite += taken;
        m_rxCount += taken;
    }
    if (static_cast<qsizetype>(taken) < count) {
        m_rxOverflow = true;
        m_rxDropped += static_cast<uint64_t>(count - taken);
    }
}

void CComm::OnControlData(const QByteArray& bytes) { store(bytes.constData(), bytes.size()); }

void CComm::OnSocketReceive(const QByteArray& bytes) { store(bytes.constData(), bytes.size()); }

void CComm::OnReceiveError(int error, bool notConnected)
{
    host().message(QStringLiteral("Error %1 occurred attempting to receive data").arg(error));
    m_connected = !notConnected;
}

void CComm::OnDialConnected()
{
    m_connected = true;
    m_dialFailed = false;
}

void CComm::OnDialFailed()
{
    m_connected = false;
    m_dialFailed = true;
}

// Only a flag is set: opening the connection again is left to snd_message, when a send comes back
// Aborted.
void CComm::OnPeerClosed() { m_peerClosed = true; }
