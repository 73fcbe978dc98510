#include "meter/register_protocol.h"

#include "base/file_utils.h"
#include "base/inistore.h"
#include "link/comm.h"
#include "platform/pump.h"

#include <vector>

using modbus::Framing;
using modbus::ReplyCheck;
using modbus::ReplyStatus;

namespace {

// Set in-process (tests, callers that know better than the settings).
QByteArray& keySlot()
{
    static QByteArray key;
    return key;
}

QByteArray defaultKey() { return QByteArray(modbus::kDefaultPrivilegedKey, static_cast<qsizetype>(modbus::kKeySize)); }

Framing framingOf(const CComm& link) { return link.m_isTcp ? Framing::Tcp : Framing::Rtu; }

void record(CComm& link, const ReplyCheck& check)
{
    link.m_lastReplyStatus = static_cast<int32_t>(check.status);
    link.m_lastExceptionCode = check.exceptionCode;
}

bool refuse(CComm& link)
{
    record(link, {ReplyStatus::NotSent, 0});
    return false;
}

// 0 is every meter of the line at once and never answers; above 247 is reserved.
bool slaveOk(int32_t slave) { return slave >= 1 && slave <= 247; }

// Sends a request PDU with the link's framing; returns the transaction id
// the reply must carry (TCP).
uint16_t sendRequest(CComm& link, uint8_t slave, const QByteArray& pdu, uint32_t maskOffset = 0,
                     uint32_t maskLength = 0)
{
    if (link.m_isTcp) {
        QByteArray serialStyle(1, static_cast<char>(slave));
        serialStyle.append(pdu);
        SendTcpFrame(link, slave, static_cast<uint8_t>(pdu[0]), reinterpret_cast<const uint8_t*>(serialStyle.constData()),
                     static_cast<uint32_t>(pdu.size() - 1), maskOffset, maskLength);
        return link.m_transactionId;
    }
    const QByteArray frame = modbus::RtuFrame(slave, pdu);
    link.SendBytes(frame.constData(), static_cast<uint32_t>(frame.size()));
    return 0;
}

// Waits for a reply of `wanted` bytes that may end early as an exception.
uint32_t awaitReply(CComm& link, std::vector<uint8_t>& buffer, uint32_t wanted, uint32_t timeUnit)
{
    // Room for an exception reply, which over TCP is longer than 8 bytes.
    const uint32_t capacity = wanted + static_cast<uint32_t>(modbus::kMbapSize) + 2;
    buffer.assign(capacity, 0);
    const Framing framing = framingOf(link);
    const uint32_t got = link.WaitForReply(buffer.data(), wanted, capacity, timeUnit, true,
                                           [framing, wanted](const uint8_t* bytes, uint32_t count) {
                                               return modbus::ReplyLength(framing, bytes, count, wanted);
                                           });
    if (link.m_isTcp && link.m_logTraffic && got > 0)
        link.LogTraffic(buffer.data(), got);
    return got;
}

bool readValues(CComm& link, uint8_t function, int32_t count, int32_t slave, void* destination,
                int32_t firstRegister)
{
    const CComm::Hold hold(link);
    const int64_t address = static_cast<int64_t>(firstRegister) - 1;
    const int64_t registers = 2 * static_cast<int64_t>(count);
    if (!destination || count < 1 || registers > modbus::kMaxReadRegisters || address < 0 ||
        address + registers > modbus::kReadAddressLimit || !slaveOk(slave))
        return refuse(link);

    const uint32_t dataBytes = 4 * static_cast<uint32_t>(count);
    const QByteArray pdu =
        modbus::ReadRequestPdu(function, static_cast<uint16_t>(address), static_cast<uint16_t>(registers));
    std::vector<uint8_t> reply;
    for (int attempt = 0; attempt < link.m_retries; ++attempt) {
        const Framing framing = framingOf(link);
        uint32_t wanted, timeUnit;
        if (framing == Framing::Tcp) {
            link.ClearReceive();
            wanted = dataBytes + 9;
            timeUnit = 15 * (dataBytes + 13);
        } else {
            wanted = dataBytes + 5;
            timeUnit = 20 * dataBytes + 260;
        }
        const uint16_t transaction = sendRequest(link, static_cast<uint8_t>(slave), pdu);
        const uint32_t got = awaitReply(link, reply, wanted, timeUnit);
        const modbus::Expectation expect{framing, static_cast<uint8_t>(slave), function, transaction,
                                         static_cast<int>(dataBytes)};
        const ReplyCheck check = modbus::CheckReadReply(expect, reply.data(), got);
        record(link, check);
        if (check.ok()) {
            modbus::RegistersToValues(reply.data() + modbus::ReadReplyDataOffset(framing), count, destination);
            return true;
        }
    }
    return false;
}

bool writeValues(CComm& link, uint8_t function, int32_t count, int32_t firstRegister, int32_t slave,
                 const void* source)
{
    const CComm::Hold hold(link);
    const int64_t address = static_cast<int64_t>(firstRegister) - 1;
    const int64_t registers = 2 * static_cast<int64_t>(count);
    const int maxRegisters =
        function == modbus::WriteMultiple ? modbus::kMaxWriteRegisters : modbus::kMaxBlockWriteRegisters;
    if (!source || count < 1 || registers > maxRegisters || address < 0 ||
        address + registers > modbus::kWriteAddressLimit || !slaveOk(slave))
        return refuse(link);

    const QByteArray pdu = modbus::WriteRequestPdu(function, static_cast<uint16_t>(address),
                                                   static_cast<uint16_t>(registers),
                                                   modbus::ValuesToRegisters(source, count));
    const uint32_t timeUnit = 60 * 4 * static_cast<uint32_t>(count);
    std::vector<uint8_t> reply;
    for (int attempt = 0; attempt < link.m_retries; ++attempt) {
        const Framing framing = framingOf(link);
        if (framing == Framing::Tcp)
            link.ClearReceive();
        const uint16_t transaction = sendRequest(link, static_cast<uint8_t>(slave), pdu);
        const uint32_t got = awaitReply(link, reply, static_cast<uint32_t>(modbus::ShortReplySize()), timeUnit);
        const modbus::Expectation expect{framing, static_cast<uint8_t>(slave), function, transaction, 0};
        const ReplyCheck check = modbus::CheckShortReply(expect, reply.data(), got);
        record(link, check);
        if (check.ok())
            return true;
        PumpDelay(150);
    }
    return false;
}

}  // namespace

bool ReadHoldingValues(CComm& link, int32_t count, int32_t slave, void* destination, int32_t firstRegister)
{
    return readValues(link, modbus::ReadHolding, count, slave, destination, firstRegister);
}

bool ReadInputValues(CComm& link, int32_t count, int32_t slave, void* destination, int32_t firstRegister)
{
    return readValues(link, modbus::ReadInput, count, slave, destination, firstRegister);
}

bool WriteValues(CComm& link, int32_t count, int32_t firstRegister, int32_t slave, const void* source)
{
    return writeValues(link, modbus::WriteMultiple, count, firstRegister, slave, source);
}

bool WriteBlockValues(CComm& link, int32_t count, int32_t firstRegister, int32_t slave, const void* source)
{
    return writeValues(link, modbus::BlockWrite, count, firstRegister, slave, source);
}

bool SendPrivilegedCommand(CComm& link, int32_t function, int32_t slave)
{
    const CComm::Hold hold(link);
    if (function < 0 || function > 255 || !modbus::IsPrivileged(static_cast<uint8_t>(function)) || !slaveOk(slave))
        return refuse(link);
    const uint8_t fn = static_cast<uint8_t>(function);
    const QByteArray pdu = modbus::PrivilegedRequestPdu(fn, PrivilegedKey());
    const Framing framing = framingOf(link);
    uint16_t transaction = 0;
    if (framing == Framing::Tcp) {
        // Cleared before the send, not after: sending dispatches events (the
        // traffic log), and a quick reply that arrives meanwhile must stay.
        // The transaction id tells a stale reply apart.
        link.ClearReceive();
        // The key never reaches the traffic log.
        transaction = sendRequest(link, static_cast<uint8_t>(slave), pdu, 0, modbus::kKeySize);
    } else {
        sendRequest(link, static_cast<uint8_t>(slave), pdu);
        link.FlushInput();
        link.ClearReceive();
    }
    std::vector<uint8_t> reply;
    const uint32_t got = awaitReply(link, reply, static_cast<uint32_t>(modbus::ShortReplySize()), 75 * 60);
    const modbus::Expectation expect{framing, static_cast<uint8_t>(slave), fn, transaction, 0};
    const ReplyCheck check = modbus::CheckShortReply(expect, reply.data(), got);
    record(link, check);
    return check.ok();
}

void SendTcpFrame(CComm& link, uint8_t unit, uint8_t function, const uint8_t* frame, uint32_t dataLength,
                  uint32_t maskOffset, uint32_t maskLength)
{
    ++link.m_transactionId;     // the first frame of a link carries 1; wraps to 0
    QByteArray pdu(1, static_cast<char>(function));
    if (frame && dataLength > 0)
        pdu.append(reinterpret_cast<const char*>(frame + 2), static_cast<qsizetype>(dataLength));
    const QByteArray tcp = modbus::TcpFrame(link.m_transactionId, unit, pdu);
    const uint32_t headerAndFunction = static_cast<uint32_t>(modbus::kMbapSize) + 1;
    link.snd_message(tcp.constData(), static_cast<uint32_t>(tcp.size()),
                     maskLength > 0 ? headerAndFunction + maskOffset : 0, maskLength);
}

QByteArray PrivilegedKey()
{
    if (!keySlot().isEmpty())
        return keySlot();
    const QByteArray stored = GetString(QString::fromLatin1(kPrivilegedKeyGroup), QString::fromLatin1(kPrivilegedKeyName),
                                        QString::fromLatin1(defaultKey()), AppSettingsPath())
                                  .toLatin1();
    return stored.size() == static_cast<qsizetype>(modbus::kKeySize) ? stored : defaultKey();
}

bool SetPrivilegedKey(const QByteArray& key)
{
    if (!key.isEmpty() && key.size() != static_cast<qsizetype>(modbus::kKeySize))
        return false;
    keySlot() = key;
    return true;
}

QString LastRegisterError(const CComm& link)
{
    return modbus::ReplyStatusText(static_cast<ReplyStatus>(link.m_lastReplyStatus),
                                   static_cast<uint8_t>(link.m_lastExceptionCode));
}
