/*
 * Turns bytes arriving on a TCP connection or serial port into device requests and writes the
 * replies back. Incoming bytes collect in m_pending, process() cuts them into requests,
 * serveRequest() gets the reply and applies any fault, and pump() writes the queue out in order.
 * Two timers carry this across event loop turns: m_idle decides what becomes of bytes that are not
 * yet a request, m_send wakes pump() when more is due. Device, fault plan and pacing are shared
 * through the ServeContext, which is held by reference and must outlive the endpoints and their
 * sessions.
 */
#include "sim/sim_server.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>

namespace sim {

Session::Session(ServeContext& context, QIODevice* io, bool stream, QObject* parent)
    : QObject(parent), m_ctx(context), m_io(io), m_stream(stream)
{
    // nowMs() reads this clock, and every time kept in the session is on its scale, so it has to
    // run before the first signal arrives.
    m_clock.start();
    m_idle.setSingleShot(true);
    m_send.setSingleShot(true);
    m_send.setTimerType(Qt::PreciseTimer);
    connect(&m_idle, &QTimer::timeout, this, &Session::onIdle);
    connect(&m_send, &QTimer::timeout, this, &Session::pump);
    connect(io, &QIODevice::readyRead, this, &Session::onReadyRead);
}

void Session::onReadyRead()
{
    if (!m_io)
        return;
    const QByteArray bytes = m_io->readAll();
    if (bytes.isEmpty())
        return;
    // Only the first chunk of a request sets its arrival time; later chunks must not move it,
    // because pacing counts the request's wire time from here.
    if (m_pending.isEmpty())
        m_firstByteMs = nowMs();
    m_pending.append(bytes);
    process();
}

void Session::process()
{
    // New bytes cancel an earlier verdict that silence ends the request; scan() judges the grown
    // buffer afresh.
    m_waitingForIdle = false;
    while (!m_pending.isEmpty()) {
        const FrameScan scan = m_ctx.device->scan(m_pending);
        switch (scan.status) {
        case FrameScan::Complete: {
            // The clamp makes each pass consume at least one byte, so a length of 0 cannot loop
            // forever, and never more than is buffered.
            const qsizetype n = std::clamp<qsizetype>(scan.length, 1, m_pending.size());
            const QByteArray request = m_pending.left(n);
            m_pending.remove(0, n);
            serveRequest(request, m_firstByteMs);
            // Bytes already behind this request belong to the next one, whose arrival is counted
            // from now.
            m_firstByteMs = nowMs();
            continue;
        }
        case FrameScan::Garbage:
            if (m_ctx.log)
                m_ctx.log(QStringLiteral("unusable bytes: %1").arg(m_ctx.device->describe(m_pending)));
            if (m_stream) {
                m_pending.clear();
                emit closeRequested();
                return;
            }
            // Dropping only the scanned length lets the loop look for a request start in the bytes
            // that follow.
            m_pending.remove(0, std::clamp<qsizetype>(scan.length, 1, m_pending.size()));
            continue;
        case FrameScan::UntilIdle:
            if (m_pending.size() > kMaxPending) {
                // Far beyond any request: a stream of noise, not a frame.
                m_pending.clear();
                return;
            }
            m_waitingForIdle = true;
            // Starting a running timer restarts it, so the 20 ms count from the latest chunk, not
            // from the first.
            m_idle.start(kIdleEndMs);
            return;
        case FrameScan::NeedMore:
            // Only a serial line gives up on a partial request; on TCP it waits for the rest
            // without a time limit.
            if (!m_stream)
                m_idle.start(kStaleMs);
            return;
        }
    }
    m_idle.stop();
}

// The timer firing has two meanings: with m_waitingForIdle the silence completes the request,
// otherwise the buffered bytes are a fragment to discard.
void Session::onIdle()
{
    if (m_pending.isEmpty())
        return;
    if (m_waitingForIdle) {
        const QByteArray request = m_pending;
        m_pending.clear();
        serveRequest(request, m_firstByteMs);
    } else {
        if (m_ctx.log)
            m_ctx.log(QStringLiteral("dropped an incomplete request: %1").arg(m_ctx.device->describe(m_pending)));
        m_pending.clear();
    }
    m_waitingForIdle = false;
}

void Session::serveRequest(const QByteArray& request, double arrivalMs)
{
    // The plan is consulted once for every framed request, including those that end up without an
    // answer.
    const FaultAction fault = m_ctx.faults->next(m_ctx.device->commandOf(request));
    const int64_t number = m_ctx.faults->requestCount();
    if (m_ctx.log)
        m_ctx.log(QStringLiteral("request %1: %2").arg(number).arg(m_ctx.device->describe(request)));
    if (fault.any() && m_ctx.log)
        m_ctx.log(QStringLiteral("request %1: fault %2").arg(number).arg(fault.describe()));

    // An exception fault replaces serving altogether. For close and drop the request has already
    // been served by the time the reply is withheld, so its effects on the device remain.
    QByteArray reply = fault.exception ? m_ctx.device->exceptionReply(request) : m_ctx.device->serve(request);
    if (fault.close) {
        if (m_stream) {
            emit closeRequested();
        } else {
            // A serial line cannot be closed from our end without ending the
            // pty pair; the line goes dead for this request instead.
            m_pending.clear();
        }
        return;
    }
    if (reply.isEmpty() || fault.drop)
        return;
    if (fault.badCheck)
        m_ctx.device->corruptCheck(reply);
    if (fault.wrongSlave)
        m_ctx.device->misaddress(reply);
    // Cutting comes last so that the other two faults work on a whole frame. A 9-byte reply keeps
    // 4 bytes, and a 1-byte reply stays as it is.
    if (fault.truncate)
        reply.truncate(std::max<qsizetype>(1, reply.size() / 2));

    // A paced line answers only after the request itself has crossed the wire.
    double notBefore = nowMs();
    // At 9600 baud an 8-byte request takes 8.33 ms, so one whose first byte came at 100 ms is
    // answered no earlier than 108.33 ms, plus any fault delay.
    if (m_ctx.pacing.enabled)
        notBefore = std::max(notBefore, arrivalMs + m_ctx.pacing.wireMs(request.size()));
    notBefore += fault.delayMs;
    m_queue.push_back({reply, notBefore});
    pump();
}

// Sends as much as is due, then returns with m_send armed to continue. It may be called at any
// moment, since progress lives in m_startedMs (negative when no reply is under way) and m_sent.
// Only the front reply is looked at, so a delayed one holds back those behind it.
void Session::pump()
{
    if (!m_io)
        return;
    while (!m_queue.empty()) {
        Outgoing& out = m_queue.front();
        const double now = nowMs();
        if (m_startedMs < 0) {
            const double start = std::max(out.notBefore, m_ctx.pacing.enabled ? m_wireFreeMs : 0.0);
            if (now < start) {
                // Rounding up keeps the timer from firing before the start time and spinning
                // through zero-length waits.
                m_send.start(int(std::ceil(start - now)));
                return;
            }
            // The planned start is stored, not the current time, so a late timer does not stretch
            // the reply.
            m_startedMs = start;
            m_sent = 0;
        }
        // A byte reaches the far end when its stop bit is over.
        qsizetype due = out.bytes.size();
        // At 9600 baud a byte takes 1.04 ms, so 5.3 ms after the start 5 bytes are due; the
        // minimum stops at the reply's end.
        if (m_ctx.pacing.enabled)
            due = std::min<qsizetype>(due, qsizetype((now - m_startedMs) / m_ctx.pacing.wireMs(1)));
        if (due > m_sent) {
            m_io->write(out.bytes.constData() + m_sent, due - m_sent);
            m_sent = due;
        }
        if (m_sent < out.bytes.size()) {
            // Next chunk when its bytes are due, at most every few
            // milliseconds, as a UART with a receive FIFO hands them on.
            // The last chunk goes out when the reply's wire time is over.
            const double next = m_startedMs + m_ctx.pacing.wireMs(m_sent + 1);
            const double end = m_startedMs + m_ctx.pacing.wireMs(out.bytes.size());
            // At 9600 baud the 5 ms step decides. At 300 baud one byte takes 33.3 ms, so the next
            // byte's due time wins and no wakeup is wasted.
            const double at = std::max(next, std::min(now + Pacing::kStepMs, end));
            m_send.start(std::max(1, int(std::ceil(at - now))));
            return;
        }
        // Must precede pop_front(), which ends the life of `out`. Counting from the planned start
        // keeps back-to-back replies at the wire rate.
        m_wireFreeMs = m_startedMs + (m_ctx.pacing.enabled ? m_ctx.pacing.wireMs(out.bytes.size()) : 0.0);
        m_startedMs = -1;
        m_queue.pop_front();
    }
}

TcpEndpoint::TcpEndpoint(ServeContext& context, QObject* parent)
    : QObject(parent), m_ctx(context), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TcpEndpoint::onNewConnection);
}

// Takes literal addresses only, with no name lookup; "localhost" is the one exception and means
// IPv4 127.0.0.1.
bool TcpEndpoint::listen(const QString& address, quint16 port, QString* error)
{
    QHostAddress host;
    if (address == QLatin1String("localhost"))
        host = QHostAddress(QHostAddress::LocalHost);
    else if (!host.setAddress(address)) {
        *error = QStringLiteral("\"%1\" is not an IP address").arg(address);
        return false;
    }
    if (!m_server->listen(host, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address).arg(port).arg(m_server->errorString());
        return false;
    }
    return true;
}

QString TcpEndpoint::banner() const
{
    const QHostAddress a = m_server->serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString()) : a.toString();
    return QStringLiteral("listening on %1:%2").arg(host).arg(m_server->serverPort());
}

void TcpEndpoint::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Without this, small paced writes could be held back and merged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* session = new Session(m_ctx, socket, true, socket);
        connect(session, &Session::closeRequested, socket, [socket] {
            socket->disconnectFromHost();
        });
        // The session is the socket's child and goes with it. Deferring the deletion lets a
        // session finish the method that emitted closeRequested.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_ctx.log)
            m_ctx.log(QStringLiteral("connection from %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
    }
}

SerialEndpoint::SerialEndpoint(ServeContext& context, QObject* parent)
    : QObject(parent), m_ctx(context), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError)
            emit failed(QStringLiteral("serial device %1: %2").arg(m_device, m_port->errorString()));
    });
}

bool SerialEndpoint::open(const QString& device, int baud, int parity, QString* error)
{
    m_device = device;
    // QSerialPort reads a bare name as one below /dev; a path to an existing
    // file (a pty link in the working folder) must stay that file.
    const QFileInfo file(device);
    // The absolute path keeps such a file from being looked up under /dev.
    m_port->setPortName(file.exists() ? file.absoluteFilePath() : device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open serial device %1: %2").arg(device, m_port->errorString());
        return false;
    }
    // A pseudo-terminal has no speed or parity: these are best effort.
    m_port->setBaudRate(baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // 1 is odd and 2 even, matching the order of the Parity enum; other values mean none.
    m_port->setParity(parity == 1 ? QSerialPort::OddParity : parity == 2 ? QSerialPort::EvenParity : QSerialPort::NoParity);
    // Clears errors left by settings the device refused, then discards input received before the
    // session exists.
    m_port->clearError();
    m_port->clear(QSerialPort::Input);
    m_session = new Session(m_ctx, m_port, false, this);
    return true;
}

QString SerialEndpoint::banner() const
{
    return QStringLiteral("serial %1").arg(m_device);
}

}
