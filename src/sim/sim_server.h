#pragma once
// The transports of pelion-sim: one Session per byte stream (a TCP
// connection or the serial device) that frames requests with the device's
// scan(), applies the fault plan, and sends the replies, paced at the wire
// speed when asked. Everything runs on the event loop; nothing blocks.
#include "sim/sim_device.h"
#include "sim/sim_faults.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

class QIODevice;
class QTcpServer;
class QSerialPort;

namespace sim {

struct Pacing {
    bool enabled = false;
    int baud = 9600;
    static constexpr int kStepMs = 5;
    // Wire time of n bytes at 10 bits per byte, in milliseconds.
    double wireMs(qsizetype n) const { return double(n) * 10000.0 / baud; }
};

// Shared by every session of the process.
struct ServeContext {
    SimDevice* device = nullptr;
    FaultPlan* faults = nullptr;
    Pacing pacing;
    std::function<void(const QString&)> log;   // -v request log (may be empty)
};

class Session : public QObject {
    Q_OBJECT
public:
    // `io` is not owned. `stream` is true for TCP: bytes that cannot start a
    // request close the connection there, while a serial line just drops them.
    Session(ServeContext& context, QIODevice* io, bool stream, QObject* parent = nullptr);

    // How long a serial line must stay quiet to end a request of unknown
    // length, and to discard a request that never completed.
    static constexpr int kIdleEndMs = 20;
    static constexpr int kStaleMs = 500;
    // No request is longer; bytes beyond it without a pause are dropped.
    static constexpr qsizetype kMaxPending = 1024;

signals:
    // The connection should be closed (close fault or garbage on TCP).
    void closeRequested();

private:
    void onReadyRead();
    void process();
    void onIdle();
    void serveRequest(const QByteArray& request, double arrivalMs);
    void pump();
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    struct Outgoing {
        QByteArray bytes;
        double notBefore = 0;
    };

    ServeContext& m_ctx;
    QPointer<QIODevice> m_io;
    bool m_stream;
    QByteArray m_pending;
    double m_firstByteMs = 0;
    bool m_waitingForIdle = false;
    QTimer m_idle;
    QTimer m_send;
    QElapsedTimer m_clock;
    std::deque<Outgoing> m_queue;
    // The reply on the wire: bytes sent so far and when it started.
    qsizetype m_sent = 0;
    double m_startedMs = -1;
    double m_wireFreeMs = 0;
};

// Accepts any number of connections, each with its own Session.
class TcpEndpoint : public QObject {
    Q_OBJECT
public:
    TcpEndpoint(ServeContext& context, QObject* parent = nullptr);
    bool listen(const QString& address, quint16 port, QString* error);
    // "listening on ADDR:PORT" with the real port.
    QString banner() const;

private:
    void onNewConnection();
    ServeContext& m_ctx;
    QTcpServer* m_server;
};

class SerialEndpoint : public QObject {
    Q_OBJECT
public:
    SerialEndpoint(ServeContext& context, QObject* parent = nullptr);
    // Opens the device; baud and parity are best effort (a pty has neither).
    bool open(const QString& device, int baud, int parity, QString* error);
    QString banner() const;

signals:
    void failed(const QString& why);

private:
    ServeContext& m_ctx;
    QSerialPort* m_port;
    QString m_device;
    Session* m_session = nullptr;
};

}
