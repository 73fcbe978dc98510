/*
 * Builds, parses and checks Modbus messages in both RTU and TCP framing. A request starts as a
 * PDU, is wrapped by RtuFrame or TcpFrame, and is taken apart again by the matching Parse
 * function, which leaves the fields to decodePdu. Replies go through checkHeader for envelope,
 * exception and function code, then through CheckReadReply or CheckShortReply for the body. What
 * differs between the framings sits in two constant rule sets chosen by RulesOf, so the reply
 * checks are written once. DescribeRequest and DescribeReply put the same messages into words, and
 * no state is kept between calls.
 */
#include "meter/modbus_frame.h"

#include <algorithm>
#include <array>

namespace {

// Entry i is what eight single-bit CRC steps make of the value i. For 128, seven shifts bring it
// down to 1, and the eighth finds the low bit set and gives 0 ^ 0xA001 = 0xA001.
constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();
// Checked at compile time, so a slip in the polynomial, the shift direction or the loop stops the
// build.
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[128] == 0xA001 && kCrcTable[255] == 0x4040);

// Modbus sends fields high byte first; the caller must have made sure that two bytes are there.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void putBe16(QByteArray& out, uint16_t v)
{
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v & 0xFF));
}

const uint8_t* u8(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Fields after the function code of every request this protocol knows:
// fixed size, or a write whose data length is in its byte-count field.
struct RequestShape {
    int fixedData;      // bytes after the function code (without data of a write)
    bool hasByteCount;  // byte count at the end of the fixed part, data follow
};

bool requestShape(uint8_t function, RequestShape& shape)
{
    using namespace modbus;
    if (IsRead(function)) { shape = {4, false}; return true; }
    // The five bytes are address, register count and the byte-count field itself, which is
    // therefore the last byte of the fixed part.
    if (IsWrite(function)) { shape = {5, true}; return true; }
    if (IsPrivileged(function)) { shape = {static_cast<int>(kKeySize), false}; return true; }
    return false;
}

// Decodes the PDU of a known request; checks that its size matches its fields.
bool decodePdu(const uint8_t* pdu, size_t size, modbus::Request& out)
{
    using namespace modbus;
    if (size < 1)
        return false;
    RequestShape shape;
    out.function = pdu[0];
    if (!requestShape(out.function, shape))
        return false;
    // From here on the fixed fields can be read without leaving the buffer, including the byte
    // count of a write at pdu[5].
    if (size < static_cast<size_t>(1 + shape.fixedData))
        return false;
    out.pdu = QByteArray(reinterpret_cast<const char*>(pdu), static_cast<qsizetype>(size));
    if (IsPrivileged(out.function)) {
        if (size != 1 + kKeySize)
            return false;
        out.data = out.pdu.mid(1);
        return true;
    }
    out.address = be16(pdu + 1);
    out.registers = be16(pdu + 3);
    if (IsRead(out.function))
        return size == 5;
    const size_t byteCount = pdu[5];
    // The byte count has to agree with both the PDU size and the register count: 2 registers need
    // byte count 4 and a PDU of 10 bytes. As the field is one byte, a write of more than 127
    // registers can never match.
    if (size != 6 + byteCount || byteCount != 2u * out.registers)
        return false;
    out.data = out.pdu.mid(6);
    return true;
}

}  // namespace

// Table-driven CRC: the low byte of the running value, mixed with the next message byte, picks the
// entry that stands for eight bit steps. From the start value 0xFFFF, a single byte 0 picks entry
// 255 and gives 0x00FF ^ 0x4040 = 0x40BF. With no bytes the result is 0xFFFF.
uint16_t ComputeCrc16(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

namespace modbus {

QString ExceptionText(uint8_t code)
{
    switch (code) {
    case IllegalFunction: return QStringLiteral("illegal function");
    case IllegalDataAddress: return QStringLiteral("illegal data address");
    case IllegalDataValue: return QStringLiteral("illegal data value");
    case ServerDeviceFailure: return QStringLiteral("server device failure");
    case Acknowledge: return QStringLiteral("acknowledge");
    case ServerDeviceBusy: return QStringLiteral("server device busy");
    case GatewayPathUnavailable: return QStringLiteral("gateway path unavailable");
    case GatewayTargetFailed: return QStringLiteral("gateway target failed to respond");
    default: return QStringLiteral("unknown exception");
    }
}

// These three tests decide the layout of a request and, for reads, of the reply. A function code
// that fits none of them is refused by the request parsers, so a new code has to be added here and
// in requestShape.
bool IsPrivileged(uint8_t f) { return f == DspTransfer || f == DspStop || f == DspStart; }
bool IsWrite(uint8_t f) { return f == WriteMultiple || f == BlockWrite; }
bool IsRead(uint8_t f) { return f == ReadHolding || f == ReadInput; }

// Swaps the two bytes inside each 16-bit word and leaves the order of the words alone: 11 22 33 44
// becomes 22 11 44 33. Saving the first byte before writing lets source and destination be the
// same buffer. An odd last byte is not copied.
void SwapWordBytes(const uint8_t* source, uint8_t* destination, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t low = source[i];
        destination[i] = source[i + 1];
        destination[i + 1] = low;
    }
}

// Each value takes four bytes, that is two registers. On a little-endian host 0x11223344 lies in
// memory as 44 33 22 11 and leaves as 33 44 11 22: low word first, high byte first within each
// register.
QByteArray ValuesToRegisters(const void* values, int count)
{
    if (count <= 0)
        return {};
    QByteArray out(4 * count, '\0');
    SwapWordBytes(static_cast<const uint8_t*>(values), reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

// The byte swap undoes itself, so the same routine serves both directions. Both buffers must hold
// 4 * count bytes; a count of 0 or less touches neither.
void RegistersToValues(const uint8_t* registers, int count, void* values)
{
    if (count > 0)
        SwapWordBytes(registers, static_cast<uint8_t*>(values), 4 * static_cast<size_t>(count));
}

// Address 0x0100 with 2 registers gives the function code followed by 01 00 00 02. These five
// bytes also open a write request and make up the whole of a write reply.
QByteArray ReadRequestPdu(uint8_t function, uint16_t address, uint16_t registers)
{
    QByteArray pdu(1, static_cast<char>(function));
    putBe16(pdu, address);
    putBe16(pdu, registers);
    return pdu;
}

QByteArray WriteRequestPdu(uint8_t function, uint16_t address, uint16_t registers, const QByteArray& registerData)
{
    QByteArray pdu = ReadRequestPdu(function, address, registers);
    // The field has room for one byte, so the data must not exceed 255 bytes. decodePdu accepts
    // the result only if the data are exactly two bytes per register.
    pdu.append(static_cast<char>(registerData.size() & 0xFF));
    pdu.append(registerData);
    return pdu;
}

QByteArray PrivilegedRequestPdu(uint8_t function, const QByteArray& key)
{
    QByteArray pdu(1, static_cast<char>(function));
    // A longer key is cut to kKeySize. A shorter one is not padded, and decodePdu refuses the PDU
    // it makes.
    pdu.append(key.left(kKeySize));
    return pdu;
}

QByteArray ReadReplyPdu(uint8_t function, const QByteArray& registerData)
{
    QByteArray pdu(1, static_cast<char>(function));
    pdu.append(static_cast<char>(registerData.size() & 0xFF));
    pdu.append(registerData);
    return pdu;
}

QByteArray WriteReplyPdu(uint8_t function, uint16_t address, uint16_t registers)
{
    return ReadRequestPdu(function, address, registers);
}

QByteArray ExceptionPdu(uint8_t function, uint8_t code)
{
    QByteArray pdu;
    // The flag is set on top of the function code, so checkHeader can tell an exception to its own
    // request from one to another function.
    pdu.append(static_cast<char>(function | kExceptionFlag));
    pdu.append(static_cast<char>(code));
    return pdu;
}

QByteArray PrivilegedReplyPdu(uint8_t function, const QByteArray& key)
{
    return PrivilegedRequestPdu(function, key);
}

// The CRC covers the slave address as well as the PDU. It goes out low byte first, unlike the
// other 16-bit fields, so putBe16 cannot be used for it.
QByteArray RtuFrame(uint8_t slave, const QByteArray& pdu)
{
    QByteArray frame(1, static_cast<char>(slave));
    frame.append(pdu);
    const uint16_t crc = ComputeCrc16(u8(frame), static_cast<size_t>(frame.size()));
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

QByteArray TcpFrame(uint16_t transactionId, uint8_t unit, const QByteArray& pdu)
{
    QByteArray frame;
    putBe16(frame, transactionId);
    putBe16(frame, 0);
    // The length counts the unit id and the PDU but not the six bytes up to and including itself:
    // a 5-byte PDU gives length 6 and a frame of 12 bytes.
    putBe16(frame, static_cast<uint16_t>(pdu.size() + 1));
    frame.append(static_cast<char>(unit));
    frame.append(pdu);
    return frame;
}

bool RtuCrcOk(const uint8_t* frame, size_t size)
{
    // Slave, function and the two CRC bytes are the least a frame can have; the test also keeps
    // size - 2 from wrapping around.
    if (size < 4)
        return false;
    const uint16_t crc = ComputeCrc16(frame, size - 2);
    return frame[size - 2] == (crc & 0xFF) && frame[size - 1] == (crc >> 8);
}

// Tells from the first bytes how long the whole request will be, CRC included. 0 means more bytes
// are needed to tell, -1 that the function code is unknown. A read is 2 + 4 + 2 = 8 bytes; a write
// of 2 registers is 7 + 4 + 2 = 13, known once its byte count at index 6 has arrived.
int RtuRequestLength(const uint8_t* bytes, size_t available)
{
    if (available < 2)
        return 0;
    RequestShape shape;
    if (!requestShape(bytes[1], shape))
        return -1;
    const size_t fixed = 2 + static_cast<size_t>(shape.fixedData);
    if (!shape.hasByteCount)
        return static_cast<int>(fixed + 2);
    if (available < fixed)
        return 0;
    return static_cast<int>(fixed + bytes[fixed - 1] + 2);
}

// Same convention as RtuRequestLength: 0 for too few bytes, -1 for a header that cannot be right,
// else the size of the whole frame.
int TcpFrameLength(const uint8_t* bytes, size_t available)
{
    if (available < 6)
        return 0;
    if (be16(bytes + 2) != 0)
        return -1;
    const uint16_t length = be16(bytes + 4);
    // unit id + function at least; a PDU is at most 253 bytes
    if (length < 2 || length > 254)
        return -1;
    return 6 + length;
}

ParseStatus ParseRtuRequest(const uint8_t* bytes, size_t size, Request& out)
{
    const int length = RtuRequestLength(bytes, size);
    if (length < 0)
        return ParseStatus::BadFrame;
    if (length == 0 || size < static_cast<size_t>(length))
        return ParseStatus::Incomplete;
    // The buffer must hold exactly one request; bytes left over make it a bad frame.
    if (static_cast<size_t>(length) != size)
        return ParseStatus::BadFrame;
    // Checked before the fields are decoded, so a damaged byte count or register count that still
    // gives the right length is reported as a CRC error. The earlier exits leave out untouched.
    if (!RtuCrcOk(bytes, size))
        return ParseStatus::BadCrc;
    out = Request{};
    out.unit = bytes[0];
    // The three bytes taken off are the slave address and the CRC.
    return decodePdu(bytes + 1, size - 3, out) ? ParseStatus::Ok : ParseStatus::BadFrame;
}

ParseStatus ParseTcpRequest(const uint8_t* bytes, size_t size, Request& out)
{
    const int length = TcpFrameLength(bytes, size);
    if (length < 0)
        return ParseStatus::BadFrame;
    if (length == 0 || size < static_cast<size_t>(length))
        return ParseStatus::Incomplete;
    if (static_cast<size_t>(length) != size)
        return ParseStatus::BadFrame;
    out = Request{};
    out.transactionId = be16(bytes);
    out.unit = bytes[6];
    // There is no CRC to check here: the header's protocol and length fields, and then the PDU's
    // own fields, are all that is tested.
    return decodePdu(bytes + kMbapSize, size - kMbapSize, out) ? ParseStatus::Ok : ParseStatus::BadFrame;
}

// The exception code is used only for ReplyStatus::Exception; Ok gives an empty text.
QString ReplyStatusText(ReplyStatus status, uint8_t exceptionCode)
{
    switch (status) {
    case ReplyStatus::Ok: return {};
    case ReplyStatus::NoReply: return QStringLiteral("no reply");
    case ReplyStatus::Incomplete: return QStringLiteral("incomplete reply");
    case ReplyStatus::BadCrc: return QStringLiteral("reply CRC error");
    case ReplyStatus::WrongSlave: return QStringLiteral("reply from another slave");
    case ReplyStatus::WrongFunction: return QStringLiteral("reply to another function");
    case ReplyStatus::WrongByteCount: return QStringLiteral("reply with a wrong byte count");
    case ReplyStatus::WrongTransaction: return QStringLiteral("reply to another transaction");
    case ReplyStatus::WrongProtocol: return QStringLiteral("reply with a wrong protocol id");
    case ReplyStatus::Exception:
        return QStringLiteral("exception %1 (%2)").arg(exceptionCode).arg(ExceptionText(exceptionCode));
    case ReplyStatus::NotSent: return QStringLiteral("request outside the protocol's limits, not sent");
    case ReplyStatus::WrongLength: return QStringLiteral("reply with a wrong length field");
    }
    return {};
}

namespace {

// RTU has no transaction id. The parameter is there so that both framings fit the same function
// pointer in FramingRules.
QByteArray rtuRequestFrame(uint8_t slave, uint16_t, const QByteArray& pdu) { return RtuFrame(slave, pdu); }
QByteArray tcpRequestFrame(uint8_t slave, uint16_t transactionId, const QByteArray& pdu)
{
    return TcpFrame(transactionId, slave, pdu);
}

ReplyStatus rtuEnvelope(const Expectation& expect, const uint8_t* bytes, size_t)
{
    return bytes[0] != expect.slave ? ReplyStatus::WrongSlave : ReplyStatus::Ok;
}

// The PDU of the reply the client expects: an exception (function and
// code), a read (function, byte count, data), or the echo of a write's
// address and count or of a privileged command's key.
size_t expectedReplyPdu(const Expectation& expect, bool exception)
{
    if (exception)
        return 2;
    if (IsRead(expect.function))
        return 2 + static_cast<size_t>(std::max(expect.dataBytes, 0));
    // One size serves both echoes: a write's address and count take as many bytes as the key.
    return 1 + kKeySize;
}

ReplyStatus tcpEnvelope(const Expectation& expect, const uint8_t* bytes, size_t)
{
    // The transaction comes first, so a late answer to an earlier request is named as that and not
    // as a fault in its other fields.
    if (be16(bytes) != expect.transactionId)
        return ReplyStatus::WrongTransaction;
    if (be16(bytes + 2) != 0)
        return ReplyStatus::WrongProtocol;
    // The length field counts the unit id and the PDU; a sender that
    // disagrees with the reply it claims to send is not trusted with it.
    const bool exception = bytes[kMbapSize] == (expect.function | kExceptionFlag);
    // A read of 8 data bytes has a 10-byte PDU, so the field must say 11. This runs before the
    // function code is compared, so a reply to another function with a different length is
    // reported as WrongLength.
    if (be16(bytes + 4) != 1 + expectedReplyPdu(expect, exception))
        return ReplyStatus::WrongLength;
    if (bytes[6] != expect.slave)
        return ReplyStatus::WrongSlave;
    return ReplyStatus::Ok;
}

// Stands in for the CRC check in TCP framing, so the shared code can call integrityOk without
// asking which framing it has.
bool noIntegrityField(const uint8_t*, size_t) { return true; }

// The values are matched to the FramingRules members by position, so a member added or moved there
// has to be added or moved in both rule sets.
constexpr FramingRules kRtu{Framing::Rtu, 1, 2, false, 20, 260, true, false,
                            &rtuRequestFrame, &rtuEnvelope, &RtuCrcOk, &RtuRequestLength, &ParseRtuRequest};
constexpr FramingRules kTcp{Framing::Tcp, kMbapSize, 0, true, 15, 15 * 13, false, true,
                            &tcpRequestFrame, &tcpEnvelope, &noIntegrityField, &TcpFrameLength, &ParseTcpRequest};

}  // namespace

const FramingRules& RulesOf(Framing framing) { return framing == Framing::Tcp ? kTcp : kRtu; }

size_t ReadReplySize(Framing framing, int dataBytes) { return RulesOf(framing).readReplySize(dataBytes); }

size_t ShortReplySize() { return 8; }

size_t ReadReplyDataOffset(Framing framing) { return RulesOf(framing).readDataOffset(); }

// Tells how long a reply under way will be. It is 0 until the function code has arrived; with the
// exception flag set it is the shorter exception size, so that nobody waits for data that will not
// come.
uint32_t ReplyLength(Framing framing, const uint8_t* bytes, size_t count, size_t normalLength)
{
    const FramingRules& rules = RulesOf(framing);
    if (count <= rules.functionOffset())
        return 0;
    if (bytes[rules.functionOffset()] & kExceptionFlag)
        return static_cast<uint32_t>(rules.exceptionReplySize());
    return static_cast<uint32_t>(normalLength);
}

// Measures a TCP frame that answers some other transaction, so it can be skipped whole. Waiting
// for transaction 8, a header of 00 07 00 00 00 0B gives 6 + 11 = 17. The result is 0 when the id
// is the awaited one, when fewer than 6 bytes are there or when the header is not valid.
uint32_t StaleTcpReplyLength(const uint8_t* bytes, size_t count, uint16_t transaction)
{
    if (count < 6 || be16(bytes) == transaction)
        return 0;
    const int length = TcpFrameLength(bytes, count);
    return length > 0 ? static_cast<uint32_t>(length) : 0;
}

namespace {

// Header checks common to every reply; Ok means "go on with the body".
ReplyCheck checkHeader(const Expectation& expect, const uint8_t* bytes, size_t size)
{
    ReplyCheck result;
    if (size == 0) {
        result.status = ReplyStatus::NoReply;
        return result;
    }
    const FramingRules& rules = RulesOf(expect.framing);
    const size_t functionAt = rules.functionOffset();
    const size_t exceptionSize = rules.exceptionReplySize();
    if (size <= functionAt) {
        result.status = ReplyStatus::Incomplete;
        return result;
    }
    // An exception reply is complete at its own, shorter length.
    const bool exception = bytes[functionAt] == (expect.function | kExceptionFlag);
    // Anything received after the exception is left out of the checks.
    if (exception && size >= exceptionSize)
        size = exceptionSize;
    // The envelope functions read up to the function code without testing the size; the check
    // above has made sure it is there.
    result.status = rules.checkEnvelope(expect, bytes, size);
    if (!result.ok())
        return result;
    if (exception) {
        if (size < exceptionSize) {
            result.status = ReplyStatus::Incomplete;
        } else if (!rules.integrityOk(bytes, exceptionSize)) {
            result.status = ReplyStatus::BadCrc;
        } else {
            result.status = ReplyStatus::Exception;
            result.exceptionCode = bytes[functionAt + 1];
        }
        return result;
    }
    // An exception to a different function ends here too, since its flagged code equals neither
    // expected value.
    if (bytes[functionAt] != expect.function)
        result.status = ReplyStatus::WrongFunction;
    return result;
}

}  // namespace

ReplyCheck CheckReadReply(const Expectation& expect, const uint8_t* bytes, size_t size)
{
    ReplyCheck result = checkHeader(expect, bytes, size);
    if (!result.ok())
        return result;
    const FramingRules& rules = RulesOf(expect.framing);
    const size_t want = rules.readReplySize(expect.dataBytes);
    // The byte count stands directly before the data.
    const size_t countAt = rules.readDataOffset() - 1;
    if (size < want) {
        // A short reply with a wrong byte count says more than "incomplete".
        result.status = (size > countAt && bytes[countAt] != expect.dataBytes) ? ReplyStatus::WrongByteCount
                                                                             : ReplyStatus::Incomplete;
        return result;
    }
    // The byte count is tested before the CRC, so a reply of another size is named as such. The
    // CRC is taken over the expected size: with 8 data bytes an RTU reply is 3 + 8 + 2 = 13 bytes,
    // and more received bytes are ignored.
    if (bytes[countAt] != expect.dataBytes)
        result.status = ReplyStatus::WrongByteCount;
    else if (!rules.integrityOk(bytes, want))
        result.status = ReplyStatus::BadCrc;
    return result;
}

ReplyCheck CheckShortReply(const Expectation& expect, const uint8_t* bytes, size_t size)
{
    ReplyCheck result = checkHeader(expect, bytes, size);
    // An exception leaves here with its code, before its shorter size could be taken for an
    // incomplete echo.
    if (!result.ok())
        return result;
    const size_t want = ShortReplySize();
    if (size < want)
        result.status = ReplyStatus::Incomplete;
    else if (!RulesOf(expect.framing).integrityOk(bytes, want))
        result.status = ReplyStatus::BadCrc;
    return result;
}

namespace {

QString functionName(uint8_t function)
{
    switch (function) {
    case ReadHolding: return QStringLiteral("read holding registers");
    case ReadInput: return QStringLiteral("read input registers");
    case WriteMultiple: return QStringLiteral("write registers");
    case BlockWrite: return QStringLiteral("block write");
    case DspTransfer: return QStringLiteral("transfer the parameters to the DSP");
    case DspStop: return QStringLiteral("stop the DSP");
    case DspStart: return QStringLiteral("start the DSP");
    default: return QStringLiteral("function %1").arg(function);
    }
}

}  // namespace

QString DescribeRequest(uint8_t slave, const QByteArray& pdu)
{
    if (pdu.isEmpty())
        return {};
    const uint8_t function = static_cast<uint8_t>(pdu[0]);
    QString text = QStringLiteral("slave %1: %2").arg(slave).arg(functionName(function));
    // A privileged command is described by its name alone; its key does not appear in the text.
    if ((IsRead(function) || IsWrite(function)) && pdu.size() >= 5) {
        const uint16_t address = be16(u8(pdu) + 1);
        const uint16_t registers = be16(u8(pdu) + 3);
        // Registers are shown counting from 1: address 99 with 4 registers gives "100-103". A
        // count of 0 would give a range running backwards, so it is left out.
        if (registers > 0)
            text += QStringLiteral(" %1-%2").arg(address + 1).arg(address + registers);
    }
    return text;
}

// Turns a finished check into a list of steps with their states and a sentence. It repeats no
// check but infers from the status which steps must have held, so the step lists have to follow
// any change of order in the checks.
traffic::Note DescribeReply(const Expectation& expect, const uint8_t* bytes, size_t size, const ReplyCheck& check)
{
    using traffic::Check;
    const bool tcp = expect.framing == Framing::Tcp;
    // The checks in the order CheckReadReply / CheckShortReply make them.
    const QStringList steps = tcp ? QStringList{"transaction", "protocol", "length", "unit", "function", "byte count"}
                                  : QStringList{"slave", "function", "length", "CRC"};
    // RTU shows a wrong byte count and a reply cut short under the one step "length"; in TCP that
    // name belongs to the header field.
    const QString sizeStep = tcp ? QStringLiteral("byte count") : QStringLiteral("length");
    const int envelopeSteps = tcp ? 4 : 1;

    traffic::Note note;
    for (const QString& name : steps)
        note.checks.push_back({name, Check::NotMade});
    // A name the framing does not have changes nothing, so "CRC" can be marked without asking
    // whether this is TCP.
    const auto mark = [&](const QString& name, Check::State state) {
        for (Check& c : note.checks) {
            if (c.name == name)
                c.state = state;
        }
    };
    // Every step before `failing` held; `failing` did not.
    const auto upTo = [&](const QString& failing) {
        for (Check& c : note.checks) {
            if (c.name == failing) {
                c.state = Check::Failed;
                break;
            }
            c.state = Check::Passed;
        }
    };
    const bool exception = size > RulesOf(expect.framing).functionOffset() &&
                           (bytes[RulesOf(expect.framing).functionOffset()] & kExceptionFlag);
    switch (check.status) {
    case ReplyStatus::Ok:
        for (Check& c : note.checks)
            c.state = Check::Passed;
        // Values are four bytes each: 8 data bytes read "2 values", 4 read "1 value".
        note.meaning = IsRead(expect.function)
                           ? QStringLiteral("reply: %1 value%2").arg(expect.dataBytes / 4).arg(expect.dataBytes == 4 ? "" : "s")
                                               : QStringLiteral("reply: %1 confirmed").arg(functionName(expect.function));
        return note;
    case ReplyStatus::NoReply:
        note.checks.clear();
        note.meaning = QStringLiteral("no reply");
        return note;
    case ReplyStatus::NotSent:
        note.checks.clear();
        note.meaning = ReplyStatusText(check.status);
        return note;
    case ReplyStatus::Exception:
        // An exception is reported only after its envelope and CRC have held. The function step is
        // shown as failed because the meter refused the request, and the size step stays unmade
        // because there were no data to measure.
        for (int i = 0; i < envelopeSteps; ++i)
            note.checks[static_cast<size_t>(i)].state = Check::Passed;
        mark(QStringLiteral("CRC"), Check::Passed);
        mark(QStringLiteral("function"), Check::Failed);
        note.meaning = QStringLiteral("reply: ") + ReplyStatusText(check.status, check.exceptionCode);
        return note;
    case ReplyStatus::BadCrc:
        if (exception) {
            // Only RTU can get here, as the TCP integrity check always holds; step 0 is the slave.
            // Function and length were not compared for an exception, so they stay unmade.
            note.checks[0].state = Check::Passed;
            mark(QStringLiteral("CRC"), Check::Failed);
        } else {
            upTo(QStringLiteral("CRC"));
        }
        break;
    case ReplyStatus::WrongTransaction: upTo(QStringLiteral("transaction")); break;
    case ReplyStatus::WrongProtocol: upTo(QStringLiteral("protocol")); break;
    case ReplyStatus::WrongLength: upTo(QStringLiteral("length")); break;
    case ReplyStatus::WrongSlave: upTo(tcp ? QStringLiteral("unit") : QStringLiteral("slave")); break;
    case ReplyStatus::WrongFunction: upTo(QStringLiteral("function")); break;
    case ReplyStatus::WrongByteCount:
    case ReplyStatus::Incomplete:
        // Without a function code checkHeader stops before the envelope, so no earlier step may be
        // shown as passed.
        if (size <= RulesOf(expect.framing).functionOffset())
            mark(sizeStep, Check::Failed);   // too short for the others
        else
            upTo(sizeStep);
        break;
    }
    note.meaning = QStringLiteral("reply: ") + ReplyStatusText(check.status, check.exceptionCode);
    return note;
}

}  // namespace modbus
