/*
 * Runs a link over a serial port, directly or through a modem. open() configures the port; from
 * then on onReadyRead() passes input to the link or, while a call is being set up, to
 * dialerInput(). dial() starts that phase and the modem's result line ends it, reported through
 * OnDialConnected() or OnDialFailed(). m_failure holds the reason that openFailure() gives.
 */
#include "link/serial_backend.h"
#include "link/connection_book.h"

#include "base/port_list.h"
#include "link/comm.h"

#include <QFile>
#include <unistd.h>

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialization.
PortPathResolver& resolverSlot()
{
    static PortPathResolver resolver;
    return resolver;
}

QSerialPort::Parity parityOf(int32_t code)
{
    switch (code) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    default: return QSerialPort::NoParity;
    }
}

// A line the dialer keeps while it waits for a result; longer input without
// a line end is not a modem's answer.
constexpr qsizetype kMaxDialerLine = 256;

}  // namespace

// An empty resolver brings back the default map, because ResolvePortPath() tests the slot before
// calling it.
void SetPortPathResolver(PortPathResolver resolver) { resolverSlot() = std::move(resolver); }

QString ResolvePortPath(int32_t port)
{
    if (resolverSlot())
        return resolverSlot()(port);
    return PortDevicePath(port);
}

DialResult ClassifyModemLine(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed().toUpper();
    // Matched by prefix because modems may add the speed, as in "CONNECT 9600". The failures must
    // match the whole line, so "BUSY LINE" gives None.
    if (line.startsWith("CONNECT"))
        return DialResult::Connected;
    static const char* const failures[] = {"NO CARRIER", "BUSY", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "ERROR"};
    for (const char* failure : failures)
        if (line == failure)
            return DialResult::Failed;
    return DialResult::None;
}

QByteArray DialString(const QString& phone)
{
    // One rule for every way a number gets here (book, dialog, command line).
    if (!IsDialablePhone(phone))
        return {};
    // Spaces are dropped and the rest kept in order: "9, 555 0100" becomes "9,5550100".
    QByteArray out;
    for (const QChar c : phone)
        if (c != u' ')
            out.append(static_cast<char>(c.toLatin1()));
    return out;
}

SerialBackend::SerialBackend(CComm& link, bool modem) : m_link(link), m_modem(modem)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialBackend::onReadyRead);
}

SerialBackend::~SerialBackend() { close(); }

bool SerialBackend::open()
{
    const QString path = m_link.m_devicePath.isEmpty() ? ResolvePortPath(m_link.m_comPort) : m_link.m_devicePath;
    // Set in advance for an empty path; the switch below replaces only the cause, so the path
    // stays as the detail.
    m_failure = {LinkFailure::NoDevice, path};
    if (path.isEmpty())
        return false;
    m_port.setPortName(path);
    if (!m_port.open(QIODevice::ReadWrite)) {
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError: m_failure.cause = LinkFailure::NoDevice; break;
        case QSerialPort::PermissionError:
            // Qt reports a device another program has locked the same way.
            m_failure.cause = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 ? LinkFailure::DeviceBusy
                                                                                               : LinkFailure::NoPermission;
            break;
        case QSerialPort::OpenError: m_failure.cause = LinkFailure::DeviceBusy; break;
        default: m_failure.cause = LinkFailure::NotOpened; break;
        }
        return false;
    }
    m_failure = {};
    // Best effort: a pseudo-terminal has no modem lines and refuses parity;
    // the open must not fail for it.
    m_port.setBaudRate(m_link.m_baud);
    m_port.setDataBits(m_link.m_dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    m_port.setParity(parityOf(m_link.m_parity));
    m_port.setStopBits(m_link.m_stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    m_port.clear(QSerialPort::AllDirections);   // stale input of an earlier user
    // A setting the device refused leaves an error behind, which must not be taken for a later
    // one.
    m_port.clearError();
    m_reportedPort = m_link.m_comPort > 0 ? m_link.m_comPort : 1;
    return true;
}

void SerialBackend::close()
{
    if (!m_port.isOpen())
        return;
    // Has to come before m_port.close(), since the line cannot be set on a closed port.
    if (m_modem)
        m_port.setDataTerminalReady(false);     // hangs up the call
    m_port.close();
    m_dialing = false;
}

SendResult SerialBackend::send(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return {SendResult::Failed, kErrorNotConnected};
    if (m_port.write(bytes) != bytes.size())
        return {SendResult::Failed, static_cast<int>(m_port.error())};
    m_port.flush();
    return {};
}

void SerialBackend::flushInput()
{
    if (m_port.isOpen()) {
        m_port.readAll();
        m_port.clear(QSerialPort::Input);
    }
}

bool SerialBackend::dial(const QString& phone)
{
    const QByteArray number = DialString(phone);
    m_failure = {LinkFailure::DialFailed, {}};
    if (!m_modem || !m_port.isOpen() || number.isEmpty())
        return false;
    // Stands until a failure line replaces it, so a call that gets no reply reads as no answer.
    // m_dialing is set before the command goes out so that the modem's reply reaches the dialer.
    m_failure = {LinkFailure::DialNoAnswer, {}};
    m_dialerLine.clear();
    m_dialing = true;
    return send("ATDT" + number + "\r").status == SendResult::Sent;
}

void SerialBackend::onReadyRead()
{
    QByteArray bytes = m_port.readAll();
    // The LF of a CR LF result line may arrive in a later read than its CR; it is dropped here,
    // once, before it can pass as call data. An empty read leaves the flag set.
    if (m_skipLineFeed && !bytes.isEmpty()) {
        m_skipLineFeed = false;
        if (bytes.front() == '\n')
            bytes.remove(0, 1);
    }
    if (m_dialing)
        dialerInput(bytes);
    else
        m_link.OnControlData(bytes);
}

void SerialBackend::dialerInput(const QByteArray& bytes)
{
    // Input may come in pieces, so an unfinished line waits here for the next read. CR and LF each
    // end a line, and the empty line between them classifies as None.
    m_dialerLine.append(bytes);
    for (;;) {
        qsizetype end = 0;
        while (end < m_dialerLine.size() && m_dialerLine[end] != '\r' && m_dialerLine[end] != '\n')
            ++end;
        if (end == m_dialerLine.size())
            break;
        const QByteArray line = m_dialerLine.left(end);
        m_dialerLine.remove(0, end + 1);
        switch (ClassifyModemLine(line)) {
        case DialResult::Connected: {
            // Dialing ends and the buffer is emptied before the callback, so input read while it
            // runs goes to the link and not to the dialer.
            m_dialing = false;
            const QByteArray rest = m_dialerLine;
            m_dialerLine.clear();
            m_link.OnDialConnected();
            // Data right behind the result line belong to the call; the
            // line feed of a CR LF result line does not.
            QByteArray data = rest;
            // After "CONNECT 9600\r\nAB" the rest is "\nAB" and the link gets "AB"; after "CONNECT
            // 9600\r" the rest is empty and the LF is still awaited.
            if (!data.isEmpty() && data.front() == '\n')
                data.remove(0, 1);
            else if (data.isEmpty())
                m_skipLineFeed = true;
            if (!data.isEmpty())
                m_link.OnControlData(data);
            return;
        }
        case DialResult::Failed:
            m_dialing = false;
            m_dialerLine.clear();
            // One of the known result words (ClassifyModemLine matches them whole).
            m_failure = {LinkFailure::DialFailed, QString::fromLatin1(line.trimmed())};
            m_link.OnDialFailed();
            return;
        case DialResult::None:
            break;      // echo, OK, RING and the like
        }
    }
    // No line end is left in the buffer here. Of 300 such bytes the last 256 stay, so a result
    // word just arriving at the end is kept.
    if (m_dialerLine.size() > kMaxDialerLine)
        m_dialerLine = m_dialerLine.right(kMaxDialerLine);
}
