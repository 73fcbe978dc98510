#pragma once
// CComm: one physical link to a meter (serial line, modem call or TCP
// connection), its receive buffer and the one wait every protocol uses.
// Everything runs on the GUI thread; received bytes are stored by event
// handlers that run inside the waits.
#include "link/link_backend.h"
#include "link/link_types.h"
#include "link/traffic.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TrafficLogFile;

class CComm : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t kRxBufferSize = 65600;
    static constexpr int32_t kDefaultRetries = 5;
    static constexpr int32_t kDefaultConnectTimeoutMs = 10000;
    static constexpr int32_t kDefaultDialTimeoutMs = 60000;
    static constexpr int32_t kDefaultDialAttempts = 3;
    static constexpr int32_t kRedialPauseMs = 2000;

    explicit CComm(QObject* parent = nullptr);
    ~CComm() override;

    // Opens the link of the given LinkKind with the settings below. True
    // when connected and no modem failure was reported.
    bool OpenLink(int32_t kind);
    void CloseLink();

    // Transmits a block; empties the receive buffer first. The note says
    // what the block is for the traffic observers; its masked byte range
    // (if any) is hidden in the traffic log and from every observer.
    void SendBytes(const void* data, uint32_t length, const traffic::Note& note = {});
    // The TCP branch of SendBytes: reconnects once when the peer dropped the
    // connection. What it sends goes to the traffic log when that is on.
    void snd_message(const void* data, uint32_t length, const traffic::Note& note = {});

    // Waits until `wanted` bytes are unread or m_linkState × timeUnitMs have
    // passed (after a 50 ms lead-in on TCP), or the link is closing (which
    // counts as timed out). Complete: copies `wanted`
    // bytes and returns `wanted`. Timed out: with acceptPartial copies what
    // arrived (at most `wanted`), empties the buffer and returns the count;
    // without, returns 0 and keeps the bytes. An overflow of the buffer
    // during the wait fails it (0, buffer emptied).
    uint32_t WaitForBytes(void* destination, uint32_t wanted, uint32_t timeUnitMs, bool acceptPartial);
    // The same for a reply whose length shows in its first bytes (e.g. an
    // exception reply is shorter than a data reply, over TCP possibly longer
    // than the 8 bytes a write waits for): frameLength looks at the unread
    // bytes and returns the reply's length once it can tell (0 while it
    // cannot); the wait is complete at that length, at most `capacity`
    // bytes (the destination's size, >= wanted).
    // staleFrame, when given, tells the length of a leading frame that is
    // no answer to this request (a late reply to an earlier one); such a
    // frame is taken off the line once complete, shown to the observers, and
    // the wait goes on to the same deadline.
    using FrameLengthFn = std::function<uint32_t(const uint8_t* bytes, uint32_t count)>;
    uint32_t WaitForReply(void* destination, uint32_t wanted, uint32_t capacity, uint32_t timeUnitMs,
                          bool acceptPartial, const FrameLengthFn& frameLength, const FrameLengthFn& staleFrame = {});

    // The same wait in steps, for protocols that look at a reply as it
    // arrives: the deadline of a wait of m_linkState × timeUnitMs (after
    // the TCP lead-in); a wait until `count` bytes are unread (or as many as
    // `needed` tells from them, when it can tell), true when they are by the
    // deadline, the bytes staying unread either way; and the hand-out of the
    // first unread bytes (to `destination` when not null).
    int64_t ReplyDeadline(uint32_t timeUnitMs);
    bool WaitUnread(uint32_t count, int64_t deadline, const FrameLengthFn& needed = {});
    uint32_t TakeUnread(void* destination, uint32_t count);

    // Empties the receive buffer; bytes nobody read are shown to the
    // traffic observers as discarded.
    void ClearReceive();
    // Appends one line to the traffic log: a line break, then "%.2X " per
    // byte ("** " where masked). The log stays open until the link closes.
    void LogTraffic(const void* bytes, uint32_t count, uint32_t maskOffset = 0, uint32_t maskLength = 0);
    // A frame as the protocol took it from the buffer, for the observers
    // (and the traffic log, when that is on and toTrafficLog is set).
    void ReportReceived(const void* bytes, uint32_t count, const traffic::Note& note, bool toTrafficLog = false);
    // Whether anyone watches the traffic: protocols describe their frames
    // only then.
    static bool TrafficObserved() { return traffic::observed(); }
    // Discards input the transport holds.
    void FlushInput();

    // Event handlers the transports call.
    void OnControlData(const QByteArray& bytes);    // serial or modem bytes
    void OnSocketReceive(const QByteArray& bytes);  // TCP bytes
    void OnReceiveError(int error, bool notConnected);
    void OnDialConnected();
    void OnDialFailed();
    void OnPeerClosed();                            // TCP peer closed the connection

    // The receive buffer.
    uint32_t unreadCount() const { return m_rxCount; }
    const uint8_t* unreadData() const { return m_rxBuffer.data() + (m_rxWrite - m_rxCount); }
    uint32_t writeCount() const { return m_rxWrite; }
    bool overflowed() const { return m_rxOverflow; }
    uint64_t droppedBytes() const { return m_rxDropped; }
    bool peerClosed() const { return m_peerClosed; }
    // Bytes that arrived since the link last opened: tells a silent peer
    // from one that answers in another protocol.
    uint64_t receivedSinceOpen() const { return m_receivedSinceOpen; }
    // Why the last OpenLink failed (None after a good open).
    const LinkFailure& openFailure() const { return m_openFailure; }

    // Process-wide transport factory (empty: the real serial/TCP/modem
    // transports). Tests install scripted peers through it.
    static void SetBackendFactory(LinkBackendFactory factory);
    static LinkBackendFactory BackendFactory();

    // Folder of "iplog.txt" (default: the working folder when first asked).
    static void SetTrafficLogFolder(const QString& folder);
    static QString TrafficLogFolder();
    static QString TrafficLogPath();

    // State and settings of the link (the MFC-style members callers use).
    bool m_isTcp = false;
    int32_t m_linkState = LinkClosed;
    bool m_connected = false;
    bool m_dialFailed = false;
    int32_t m_comPort = 1;
    QString m_devicePath;           // when set, used instead of resolving m_comPort
    int32_t m_parity = 0;           // 0 none, 1 odd, 2 even
    int32_t m_dataBits = 8;
    int32_t m_stopBits = 1;
    int32_t m_baud = 19200;
    int32_t m_retries = kDefaultRetries;
    QString m_phone;
    QString m_ipAddress;
    uint32_t m_tcpPort = 0;
    uint16_t m_transactionId = 0;
    bool m_logTraffic = false;
    int32_t m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    int32_t m_dialTimeoutMs = kDefaultDialTimeoutMs;   // the whole call, redials included
    int32_t m_dialAttempts = kDefaultDialAttempts;     // a busy or failed call is dialled again

    // What the last register-protocol attempt met (kept for messages).
    int32_t m_lastReplyStatus = 0;  // modbus::ReplyStatus
    int32_t m_lastExceptionCode = 0;

    // Leases (link_lease.h): true while an operation holds this link.
    bool leased() const { return m_leases > 0; }
    // The comm center let go of the link while an operation held it: the
    // waits end at once, protocols stop at their next step, and the port
    // closes when the last lease lets go.
    bool closing() const { return m_closing; }
    // Closing, or the operator cancelled the running work: waits end and
    // retry loops make no further attempt.
    bool stopping() const;
    // The comm center lets go: closes the link now when nothing holds it,
    // else marks it closing.
    void Retire();

private:
    friend class LinkLease;
    void store(const char* bytes, qsizetype count);
    void pollBackend();
    void waitStep(int64_t deadline, bool dispatchOnly);
    // Waits until target() bytes are unread; false when the deadline passed
    // first (a deadline that passes in the pass the last byte came counts
    // as passed), the link is closing, or the buffer overflowed (emptied).
    bool waitLoop(const std::function<uint32_t()>& target, int64_t deadline);
    void dropBackend();
    // Opens the same transport again after the peer dropped the connection.
    bool reconnect();

    std::vector<uint8_t> m_rxBuffer;
    uint32_t m_rxWrite = 0;
    uint32_t m_rxCount = 0;
    bool m_rxOverflow = false;
    uint64_t m_rxDropped = 0;
    bool m_peerClosed = false;
    uint64_t m_receivedSinceOpen = 0;
    LinkFailure m_openFailure;
    std::unique_ptr<LinkBackend> m_backend;
    std::shared_ptr<TrafficLogFile> m_trafficLog;   // held while the link is open
    int m_leases = 0;
    bool m_closing = false;
};
