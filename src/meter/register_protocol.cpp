#include "meter/register_protocol.h"

#include "base/file_utils.h"
#include "base/inistore.h"
#include "link/comm.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <vector>

using modbus::Framing;
using modbus::ReplyCheck;
using modbus::ReplyStatus;

namespace {

// Set in-process (tests, callers that know better than the settings).
QByteArray& keySlot()
{
    // An empty key means that none was set. Being local to the function, it is constructed on
    // first use, whatever the order in which other statics are initialized.
    static QByteArray key;
    return key;
}

QByteArray defaultKey() { return QByteArray(modbus::kDefaultPrivilegedKey, static_cast<qsizetype>(modbus::kKeySize)); }

const modbus::FramingRules& rulesOf(const CComm& link)
{
    return modbus::RulesOf(link.m_isTcp ? Framing::Tcp : Framing::Rtu);
}

void record(CComm& link, const ReplyCheck& check)
{
    link.m_lastReplyStatus = static_cast<int32_t>(check.status);
    link.m_lastExceptionCode = check.exceptionCode;
}

// Recording the refusal keeps LastRegisterError from describing an earlier exchange. It returns
// false so that callers can refuse and leave in one statement.
bool refuse(CComm& link)
{
    record(link, {ReplyStatus::NotSent, 0});
    return false;
}

// 0 is every meter of the line at once and never answers; above 247 is reserved.
bool slaveOk(int32_t slave) { return slave >= 1 && slave <= 247; }

// Frames a request PDU by the rules and sends it (emptying the receive
// buffer first); returns the transaction id the reply must carry. The masked
// range (offsets after the function code) is hidden in the traffic log.
uint16_t sendRequest(CComm& link, const modbus::FramingRules& rules, uint8_t slave, const QByteArray& pdu,
                     uint32_t maskOffset = 0, uint32_t maskLength = 0)
{
    // The first frame of a link carries 1; the counter wraps to 0.
    const uint16_t transaction = rules.transactionIds ? ++link.m_transactionId : 0;
    const QByteArray frame = rules.frame(slave, transaction, pdu);
    const uint32_t maskAt = static_cast<uint32_t>(rules.functionOffset()) + 1 + maskOffset;
    traffic::Note note;
    note.maskOffset = maskLength > 0 ? maskAt : 0;
    note.maskLength = maskLength;
    if (CComm::TrafficObserved()) {
        note.meaning = modbus::DescribeRequest(slave, pdu);
        if (rules.transactionIds)
            note.meaning += QStringLiteral(", transaction %1").arg(transaction);
    }
    link.SendBytes(frame.constData(), static_cast<uint32_t>(frame.size()), note);
    return transaction;
}

// Waits for a reply of `wanted` bytes that may end early as an exception.
// Over TCP a late reply to an earlier request (a retry's or a cancelled
// one's) is passed over, so it cannot fail this request and every one after.
uint32_t awaitReply(CComm& link, const modbus::FramingRules& rules, std::vector<uint8_t>& buffer, uint32_t wanted,
                    uint32_t timeUnit, uint16_t transaction)
{
    // Room for an exception reply, which over TCP is longer than 8 bytes.
    const uint32_t capacity = wanted + static_cast<uint32_t>(rules.exceptionReplySize());
    buffer.assign(capacity, 0);
    const Framing framing = rules.framing;
    CComm::FrameLengthFn stale;
    if (rules.transactionIds)
        stale = [transaction](const uint8_t* bytes, uint32_t count) {
            return modbus::StaleTcpReplyLength(bytes, count, transaction);
        };
    return link.WaitForReply(
        buffer.data(), wanted, capacity, timeUnit, true,
        [framing, wanted](const uint8_t* bytes, uint32_t count) { return modbus::ReplyLength(framing, bytes, count, wanted); },
        stale);
}

// Records what the attempt met and hands the reply to the traffic hook
// (over TCP the traffic log takes it too).
ReplyCheck judge(CComm& link, const modbus::FramingRules& rules, const modbus::Expectation& expect,
                 const std::vector<uint8_t>& reply, uint32_t got, ReplyCheck check)
{
    record(link, check);
    if (got > 0 || CComm::TrafficObserved()) {
        traffic::Note note = CComm::TrafficObserved() ? modbus::DescribeReply(expect, reply.data(), got, check)
                                                      : traffic::Note{};
        // A privileged confirmation echoes the key after the function code.
        if (modbus::IsPrivileged(expect.function)) {
            note.maskOffset = static_cast<uint32_t>(rules.functionOffset()) + 1;
            note.maskLength = modbus::kKeySize;
        }
        if (got > 0)
            link.ReportReceived(reply.data(), got, note, rules.logsReplies);
        else
            link.ReportReceived(nullptr, 0, note);
    }
    return check;
}

// Over TCP the program reads the first 8 bytes of a privileged
// confirmation; the echoed key follows. It is taken off the line unseen, so
// that it is neither taken for the next reply nor shown with it.
void dropKeyEcho(CComm& link, const uint8_t* reply, uint32_t got)
{
    constexpr int64_t kKeyEchoWaitMs = 200;
    const uint32_t whole = 6 + ((uint32_t(reply[4]) << 8) | reply[5]);
    if (whole <= got)
        return;
    link.WaitUnread(whole - got, TickCount() + kKeyEchoWaitMs);
    link.TakeUnread(nullptr, whole - got);
}

bool readValues(CComm& link, uint8_t function, int32_t count, int32_t slave, void* destination,
                int32_t firstRegister)
{
    const int64_t address = static_cast<int64_t>(firstRegister) - 1;
    const int64_t registers = 2 * static_cast<int64_t>(count);
    if (!destination || count < 1 || registers > modbus::kMaxReadRegisters || address < 0 ||
        address + registers > modbus::kReadAddressLimit || !slaveOk(slave))
        return refuse(link);

    const uint32_t dataBytes = 4 * static_cast<uint32_t>(count);
    const QByteArray pdu =
        modbus::ReadRequestPdu(function, static_cast<uint16_t>(address), static_cast<uint16_t>(registers));
    std::vector<uint8_t> reply;
    // A link the operator let go of is not asked again.
    for (int attempt = 0; attempt < link.m_retries && !link.stopping(); ++attempt) {
        const modbus::FramingRules& rules = rulesOf(link);
        const uint16_t transaction = sendRequest(link, rules, static_cast<uint8_t>(slave), pdu);
        const uint32_t got = awaitReply(link, rules, reply, static_cast<uint32_t>(rules.readReplySize(int(dataBytes))),
                                        rules.readTimeUnit(dataBytes), transaction);
        const modbus::Expectation expect{rules.framing, static_cast<uint8_t>(slave), function, transaction,
                                         static_cast<int>(dataBytes)};
        const ReplyCheck check = judge(link, rules, expect, reply, got, modbus::CheckReadReply(expect, reply.data(), got));
        if (check.ok()) {
            modbus::RegistersToValues(reply.data() + rules.readDataOffset(), count, destination);
            return true;
        }
    }
    return false;
}

bool writeValues(CComm& link, uint8_t function, int32_t count, int32_t firstRegister, int32_t slave,
                 const void* source)
{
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
    const uint32_t timeUnit = modbus::WriteTimeUnit(4 * static_cast<uint32_t>(count));
    std::vector<uint8_t> reply;
    for (int attempt = 0; attempt < link.m_retries && !link.stopping(); ++attempt) {
        const modbus::FramingRules& rules = rulesOf(link);
        const uint16_t transaction = sendRequest(link, rules, static_cast<uint8_t>(slave), pdu);
        const uint32_t got =
            awaitReply(link, rules, reply, static_cast<uint32_t>(modbus::ShortReplySize()), timeUnit, transaction);
        const modbus::Expectation expect{rules.framing, static_cast<uint8_t>(slave), function, transaction, 0};
        const ReplyCheck check = judge(link, rules, expect, reply, got, modbus::CheckShortReply(expect, reply.data(), got));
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

// Same arguments and register numbering as WriteValues, with room for one more value per call.
bool WriteBlockValues(CComm& link, int32_t count, int32_t firstRegister, int32_t slave, const void* source)
{
    return writeValues(link, modbus::BlockWrite, count, firstRegister, slave, source);
}

bool SendPrivilegedCommand(CComm& link, int32_t function, int32_t slave)
{
    if (function < 0 || function > 255 || !modbus::IsPrivileged(static_cast<uint8_t>(function)) || !slaveOk(slave) ||
        link.stopping())
        return refuse(link);
    const uint8_t fn = static_cast<uint8_t>(function);
    const QByteArray pdu = modbus::PrivilegedRequestPdu(fn, PrivilegedKey());
    const modbus::FramingRules& rules = rulesOf(link);
    // The key never reaches the traffic log.
    const uint16_t transaction = sendRequest(link, rules, static_cast<uint8_t>(slave), pdu, 0, modbus::kKeySize);
    if (rules.discardInputAfterPrivileged) {
        link.FlushInput();
        link.ClearReceive();
    }
    std::vector<uint8_t> reply;
    const uint32_t got =
        awaitReply(link, rules, reply, static_cast<uint32_t>(modbus::ShortReplySize()), modbus::kPrivilegedTimeUnit,
                   transaction);
    const modbus::Expectation expect{rules.framing, static_cast<uint8_t>(slave), fn, transaction, 0};
    const ReplyCheck check = judge(link, rules, expect, reply, got, modbus::CheckShortReply(expect, reply.data(), got));
    if (check.ok() && rules.framing == Framing::Tcp)
        dropKeyEcho(link, reply.data(), got);
    return check.ok();
}

void SendTcpFrame(CComm& link, uint8_t unit, uint8_t function, const uint8_t* frame, uint32_t dataLength,
                  uint32_t maskOffset, uint32_t maskLength)
{
    QByteArray pdu(1, static_cast<char>(function));
    if (frame && dataLength > 0)
        pdu.append(reinterpret_cast<const char*>(frame + 2), static_cast<qsizetype>(dataLength));
    sendRequest(link, modbus::RulesOf(Framing::Tcp), unit, pdu, maskOffset, maskLength);
}

QByteArray PrivilegedKey()
{
    // A key set in the process wins, and the settings are then not read.
    if (!keySlot().isEmpty())
        return keySlot();
    const QByteArray stored = GetString(QString::fromLatin1(kPrivilegedKeyGroup), QString::fromLatin1(kPrivilegedKeyName),
                                        QString::fromLatin1(defaultKey()), AppSettingsPath())
                                  .toLatin1();
    // A stored key of the wrong length is replaced by the default. As SetPrivilegedKey tests the
    // length too, the result always has kKeySize bytes, which PrivilegedRequestPdu needs for a
    // complete PDU.
    return stored.size() == static_cast<qsizetype>(modbus::kKeySize) ? stored : defaultKey();
}

// An empty key is accepted and brings back the one from the settings. On false the key set before
// stays in force.
bool SetPrivilegedKey(const QByteArray& key)
{
    if (!key.isEmpty() && key.size() != static_cast<qsizetype>(modbus::kKeySize))
        return false;
    keySlot() = key;
    return true;
}

QString LastRegisterError(const CComm& link)
{
    // The text is made on request from the two numbers that record stored, and is empty after a
    // success.
    return modbus::ReplyStatusText(static_cast<ReplyStatus>(link.m_lastReplyStatus),
                                   static_cast<uint8_t>(link.m_lastExceptionCode));
}
