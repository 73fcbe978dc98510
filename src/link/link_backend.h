#pragma once
// The transport under one CComm: a serial port, a modem call over a serial
// port, a TCP connection, or a scripted peer in tests. CComm keeps the buffer,
// the waits and the policy; a backend only moves bytes.
#include "link/link_types.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class CComm;

struct SendResult {
    enum Status { Sent, Aborted, Failed };
    Status status = Sent;
    int error = 0;                  // transport error code when not Sent
};

class LinkBackend {
public:
    virtual ~LinkBackend() = default;

    // Opens the transport with the settings of the owning CComm (port,
    // baud, parity, address, TCP port). A TCP connect is bounded by
    // CComm::m_connectTimeoutMs and dispatches events while it waits.
    virtual bool open() = 0;
    virtual void close() = 0;
    // Transmits the whole block (or fails). Aborted: the peer dropped the
    // connection, so a reconnect may help.
    virtual SendResult send(const QByteArray& bytes) = 0;
    // Discards input that the transport holds but has not delivered.
    virtual void flushInput() = 0;
    // Modem only: starts a call; the outcome arrives later as
    // CComm::OnDialConnected / CComm::OnDialFailed.
    virtual bool dial(const QString& /*phone*/) { return false; }
    // Why the last open (or call) failed; NotOpened when it cannot tell.
    virtual LinkFailure openFailure() const { return {LinkFailure::NotOpened, {}}; }
    // The port number the transport reports after opening (0: none).
    virtual int32_t reportedPort() const { return 1; }

    // Scripted transports that deliver on the tick clock rather than on
    // real events: the tick of the next delivery (-1: none scheduled) and
    // the delivery of everything due. Real transports leave these alone.
    virtual int64_t nextDueMs() const { return -1; }
    virtual void deliverDue() {}
};

// Creates the backend for a link kind (LinkKind). Tests install their own.
using LinkBackendFactory = std::function<std::unique_ptr<LinkBackend>(CComm& link, int32_t kind)>;

// Serial port number → device path. The default is the application's port
// map (PortDevicePath); tests may install their own.
using PortPathResolver = std::function<QString(int32_t port)>;
void SetPortPathResolver(PortPathResolver resolver);
QString ResolvePortPath(int32_t port);

// Transport error codes the link reports in its messages (the numbers
// operators know from the meters' documentation).
constexpr int kErrorConnectionAborted = 10053;
constexpr int kErrorNotConnected = 10057;
