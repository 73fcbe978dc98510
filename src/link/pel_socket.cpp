/*
 * Carries a link over TCP. open() creates a fresh socket and pumps events until it connects,
 * fails, is stopped or runs out of time; arriving bytes go straight to CComm::OnSocketReceive. A
 * lost connection sets m_dropped, which makes send() answer Aborted until the transport is opened
 * again.
 */
#include "link/pel_socket.h"

#include "link/comm.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <algorithm>

CPelSocket::CPelSocket(CComm* link) : m_link(link)
{
    connect(this, &QTcpSocket::readyRead, this, &CPelSocket::onReceive);
}

void CPelSocket::onReceive()
{
    if (m_link)
        m_link->OnSocketReceive(readAll());
}

TcpBackend::TcpBackend(CComm& link) : m_link(link) {}

TcpBackend::~TcpBackend() { close(); }

bool TcpBackend::open()
{
    close();
    m_socket = std::make_unique<CPelSocket>(&m_link);
    m_connectFailed = false;
    m_dropped = false;
    m_failure = {};
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &TcpBackend::onError);
    // Does not run for our own close(), which cuts this connection before it aborts the socket.
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, [this] {
        m_dropped = true;
        m_link.OnPeerClosed();
    });

    // A connect that neither succeeds nor fails ends at the bound.
    m_connecting = true;
    m_socket->connectToHost(m_link.m_ipAddress, static_cast<quint16>(m_link.m_tcpPort));
    const int64_t deadline = TickCount() + std::max(0, m_link.m_connectTimeoutMs);
    // Handlers that run inside PumpWaitUntil may call close(), which resets m_socket, so the
    // pointer is tested on each pass and again after the loop. A timeout of 0 or less puts the
    // deadline at now, and the loop is not entered.
    while (m_socket && m_socket->state() != QAbstractSocket::ConnectedState && !m_connectFailed &&
           !m_link.stopping() && TickCount() < deadline)
        PumpWaitUntil(deadline);
    m_connecting = false;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        if (m_failure.cause == LinkFailure::None)
            m_failure.cause = LinkFailure::NoAnswer;   // the bound ended it
        close();
        return false;
    }
    m_failure = {};
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void TcpBackend::close()
{
    if (!m_socket)
        return;
    // The order matters: abort() can emit disconnected, which would report our own close to the
    // link as a drop by the peer. The readyRead connection belongs to the socket itself and
    // survives disconnect(this), so m_link is cleared to silence it.
    m_socket->disconnect(this);
    m_socket->m_link = nullptr;
    m_socket->abort();
    m_socket.reset();
}

SendResult TcpBackend::send(const QByteArray& bytes)
{
    if (!m_socket || m_dropped || m_socket->state() != QAbstractSocket::ConnectedState)
        return {SendResult::Aborted, kErrorConnectionAborted};
    if (m_socket->write(bytes) != bytes.size())
        return {SendResult::Failed, static_cast<int>(m_socket->error())};
    m_socket->flush();
    return {};
}

void TcpBackend::flushInput()
{
    // Input flushing belongs to the serial side; a TCP stream keeps its bytes.
}

void TcpBackend::onError(QAbstractSocket::SocketError error)
{
    // While open() waits, an error only ends its loop and names the cause; the failure is reported
    // by open()'s return value, not by OnPeerClosed().
    if (m_connecting) {
        m_connectFailed = true;
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError: m_failure.cause = LinkFailure::Refused; break;
        case QAbstractSocket::HostNotFoundError: m_failure.cause = LinkFailure::HostNotFound; break;
        case QAbstractSocket::SocketTimeoutError: m_failure.cause = LinkFailure::NoAnswer; break;
        case QAbstractSocket::NetworkError: m_failure.cause = LinkFailure::Unreachable; break;
        default: m_failure.cause = LinkFailure::NotOpened; break;
        }
        return;
    }
    m_dropped = true;
    m_link.OnPeerClosed();
    // A closed connection is the next send's business (it reconnects);
    // anything else is reported as the receive side met it.
    if (error != QAbstractSocket::RemoteHostClosedError)
        m_link.OnReceiveError(static_cast<int>(error), false);
}
