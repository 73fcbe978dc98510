#pragma once
// The TCP transport of a link: CPelSocket feeds its CComm with what arrives;
// TcpBackend connects it (bounded, dispatching events) and sends on it.
#include "link/link_backend.h"

#include <QObject>
#include <QTcpSocket>
#include <memory>

class CComm;

class CPelSocket : public QTcpSocket {
    Q_OBJECT
public:
    explicit CPelSocket(CComm* link);
    CComm* m_link;

private:
    void onReceive();
};

class TcpBackend : public QObject, public LinkBackend {
    Q_OBJECT
public:
    explicit TcpBackend(CComm& link);
    ~TcpBackend() override;

    bool open() override;
    void close() override;
    SendResult send(const QByteArray& bytes) override;
    void flushInput() override;
    LinkFailure openFailure() const override { return m_failure; }

private:
    void onError(QAbstractSocket::SocketError error);

    CComm& m_link;
    std::unique_ptr<CPelSocket> m_socket;
    bool m_connecting = false;
    bool m_connectFailed = false;
    bool m_dropped = false;
    LinkFailure m_failure;
};
