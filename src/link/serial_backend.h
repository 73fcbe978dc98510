#pragma once
// The serial transport of a link: a QSerialPort, and for modem links a
// Hayes AT dialer on top of it (ATDT, then the result code decides).
#include "link/link_backend.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

class CComm;

class SerialBackend : public QObject, public LinkBackend {
    Q_OBJECT
public:
    SerialBackend(CComm& link, bool modem);
    ~SerialBackend() override;

    bool open() override;
    void close() override;
    SendResult send(const QByteArray& bytes) override;
    void flushInput() override;
    bool dial(const QString& phone) override;
    int32_t reportedPort() const override { return m_reportedPort; }
    LinkFailure openFailure() const override { return m_failure; }

private:
    void onReadyRead();
    void dialerInput(const QByteArray& bytes);

    CComm& m_link;
    bool m_modem;
    bool m_dialing = false;
    bool m_skipLineFeed = false;
    int32_t m_reportedPort = 0;
    QByteArray m_dialerLine;
    LinkFailure m_failure;
    QSerialPort m_port;
};

// What a modem's result line means for a call in progress.
enum class DialResult { None, Connected, Failed };
DialResult ClassifyModemLine(const QByteArray& line);
// The number as the modem should dial it, or empty when it holds anything
// but digits and dial modifiers (so a number cannot carry AT commands).
QByteArray DialString(const QString& phone);
