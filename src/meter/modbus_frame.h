#pragma once
// Modbus framing as pure functions over bytes: CRC-16, RTU and TCP (MBAP)
// frames, request and reply checks, exception codes and the word order of
// 32-bit values. Shared by the program's client and the meter simulator.
#include "link/traffic.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF), table-driven. The frame
// carries the low byte first.
uint16_t ComputeCrc16(const uint8_t* bytes, size_t count);

namespace modbus {

enum Function : uint8_t {
    ReadHolding = 3,
    ReadInput = 4,
    WriteMultiple = 16,
    BlockWrite = 25,        // the meter's block write, framed like 16
    DspTransfer = 26,       // privileged: transfer the parameters to the DSP
    DspStop = 27,           // privileged: stop the DSP
    DspStart = 28,          // privileged: start the DSP
};

constexpr uint8_t kExceptionFlag = 0x80;
constexpr size_t kMbapSize = 7;
constexpr size_t kRtuMaxFrame = 256;
constexpr size_t kKeySize = 4;
// The word the meter expects before it accepts functions 26 to 28.
inline constexpr char kDefaultPrivilegedKey[] = "PL32";

// Address limits: a read must end at or below 49,999, a write at or below
// 9,999 (address + register count). One read carries at most 125 registers,
// one function-16 write at most 124.
constexpr int kReadAddressLimit = 49999;
constexpr int kWriteAddressLimit = 9999;
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 124;
// The byte count of a write is one byte.
constexpr int kMaxBlockWriteRegisters = 127;

enum ExceptionCode : uint8_t {
    IllegalFunction = 1,
    IllegalDataAddress = 2,
    IllegalDataValue = 3,
    ServerDeviceFailure = 4,
    Acknowledge = 5,
    ServerDeviceBusy = 6,
    GatewayPathUnavailable = 10,
    GatewayTargetFailed = 11,
};
QString ExceptionText(uint8_t code);

bool IsPrivileged(uint8_t function);
bool IsWrite(uint8_t function);     // 16 or 25
bool IsRead(uint8_t function);      // 3 or 4

// --- word order -------------------------------------------------------------
// A 32-bit value travels as two registers, low-order register first, each
// register high byte first: memory bytes 0 1 2 3 go out as 1 0 3 2.
void SwapWordBytes(const uint8_t* source, uint8_t* destination, size_t bytes);
QByteArray ValuesToRegisters(const void* values, int count);
void RegistersToValues(const uint8_t* registers, int count, void* values);

// --- frames -----------------------------------------------------------------
// A PDU is the function code and the bytes after it.
QByteArray ReadRequestPdu(uint8_t function, uint16_t address, uint16_t registers);
QByteArray WriteRequestPdu(uint8_t function, uint16_t address, uint16_t registers, const QByteArray& registerData);
QByteArray PrivilegedRequestPdu(uint8_t function, const QByteArray& key);
QByteArray ReadReplyPdu(uint8_t function, const QByteArray& registerData);
QByteArray WriteReplyPdu(uint8_t function, uint16_t address, uint16_t registers);
QByteArray ExceptionPdu(uint8_t function, uint8_t code);
// The meter confirms a privileged command by echoing it (function and key).
QByteArray PrivilegedReplyPdu(uint8_t function, const QByteArray& key);

// Slave address + PDU + CRC (low byte first).
QByteArray RtuFrame(uint8_t slave, const QByteArray& pdu);
// MBAP header (transaction id, protocol 0, length, unit) + PDU.
QByteArray TcpFrame(uint16_t transactionId, uint8_t unit, const QByteArray& pdu);
bool RtuCrcOk(const uint8_t* frame, size_t size);

// --- requests as a server sees them -----------------------------------------
struct Request {
    uint16_t transactionId = 0;     // TCP only
    uint8_t unit = 0;               // slave address / unit id
    uint8_t function = 0;
    uint16_t address = 0;           // reads and writes
    uint16_t registers = 0;         // reads and writes
    QByteArray data;                // register data of a write, key of a privileged command
    QByteArray pdu;                 // the whole PDU as received
};

// Length of the RTU request that starts at `bytes`: >0 the full length,
// 0 more bytes are needed, -1 not a request this protocol knows.
int RtuRequestLength(const uint8_t* bytes, size_t available);
// Length of the TCP frame that starts at `bytes` (from its MBAP header):
// >0 the full length, 0 more bytes needed, -1 not a Modbus TCP frame.
int TcpFrameLength(const uint8_t* bytes, size_t available);

enum class ParseStatus { Ok, Incomplete, BadCrc, BadFrame };
// Decodes one complete frame (CRC and field sizes checked).
ParseStatus ParseRtuRequest(const uint8_t* bytes, size_t size, Request& out);
ParseStatus ParseTcpRequest(const uint8_t* bytes, size_t size, Request& out);

// --- replies as the client checks them --------------------------------------
enum class Framing { Rtu, Tcp };

enum class ReplyStatus : int32_t {
    Ok = 0,
    NoReply,            // nothing arrived
    Incomplete,         // fewer bytes than the reply needs
    BadCrc,
    WrongSlave,         // slave address or unit id
    WrongFunction,
    WrongByteCount,
    WrongTransaction,
    WrongProtocol,      // MBAP protocol id not 0
    Exception,          // function | 0x80; see exceptionCode
    NotSent,            // outside the address limits, bad count or slave
    WrongLength,        // MBAP length field not that of the reply's PDU
};
QString ReplyStatusText(ReplyStatus status, uint8_t exceptionCode = 0);

struct ReplyCheck {
    ReplyStatus status = ReplyStatus::NoReply;
    uint8_t exceptionCode = 0;
    bool ok() const { return status == ReplyStatus::Ok; }
};

struct Expectation {
    Framing framing = Framing::Rtu;
    uint8_t slave = 1;
    uint8_t function = ReadHolding;
    uint16_t transactionId = 0;     // TCP only
    int dataBytes = 0;              // reads: the 4n data bytes expected
};

// What differs between the two framings, in one place: the protocol code
// asks these rules and never whether the link is a TCP link.
struct FramingRules {
    Framing framing;
    size_t headerBytes;             // before the function code: slave, or the MBAP header
    size_t checkBytes;              // after the PDU: the CRC, or nothing
    bool transactionIds;            // requests carry the link's transaction counter
    // Time unit of a read of `dataBytes` (ms, before the link's multiplier):
    // perByte × dataBytes + fixed.
    uint32_t readUnitPerByte;
    uint32_t readUnitFixed;
    // A serial line's input is discarded after a privileged command is
    // sent; over TCP the buffer is emptied before the send instead, so a
    // quick reply stays.
    bool discardInputAfterPrivileged;
    bool logsReplies;               // replies go to the traffic log too

    // The frame around a PDU.
    QByteArray (*frame)(uint8_t slave, uint16_t transactionId, const QByteArray& pdu);
    // Who sent a reply and for which request: the slave, or the MBAP
    // transaction id, protocol id, length (unit id and the PDU the reply
    // must have) and unit. Checks of the header's own fields belong here.
    // Ok when it is the expected sender.
    ReplyStatus (*checkEnvelope)(const Expectation& expect, const uint8_t* bytes, size_t size);
    // The integrity check of a complete frame (the CRC; none over TCP).
    bool (*integrityOk)(const uint8_t* frame, size_t size);
    // Server side: length of the request that starts at `bytes` (>0), 0
    // while more bytes are needed, -1 when it cannot be one.
    int (*requestLength)(const uint8_t* bytes, size_t available);
    ParseStatus (*parseRequest)(const uint8_t* bytes, size_t size, Request& out);

    size_t functionOffset() const { return headerBytes; }
    // After the function code and the byte count.
    size_t readDataOffset() const { return headerBytes + 2; }
    size_t readReplySize(int dataBytes) const { return headerBytes + 2 + static_cast<size_t>(dataBytes) + checkBytes; }
    size_t exceptionReplySize() const { return headerBytes + 2 + checkBytes; }
    uint32_t readTimeUnit(uint32_t dataBytes) const { return readUnitPerByte * dataBytes + readUnitFixed; }
};
const FramingRules& RulesOf(Framing framing);

// Waits that do not depend on the framing (ms, before the link's multiplier).
constexpr uint32_t WriteTimeUnit(uint32_t dataBytes) { return 60 * dataBytes; }
inline constexpr uint32_t kPrivilegedTimeUnit = 75 * 60;

// The number of bytes the client waits for.
size_t ReadReplySize(Framing framing, int dataBytes);   // 4n + 5 / 4n + 9
size_t ShortReplySize();                                // 8: write and privileged replies

// Length of the reply in `bytes` once it can be told: an exception reply is
// shorter than the reply asked for. 0 while it cannot be told yet.
uint32_t ReplyLength(Framing framing, const uint8_t* bytes, size_t count, size_t normalLength);
// Over TCP: the whole length of a leading well-formed frame that carries
// another transaction id than `transaction` (a late reply to an earlier
// request); 0 when the bytes are not such a frame or cannot tell yet.
uint32_t StaleTcpReplyLength(const uint8_t* bytes, size_t count, uint16_t transaction);

// A read reply: complete, CRC (RTU), slave, function, byte count exactly
// dataBytes; over TCP transaction id, protocol 0, length, unit and function.
ReplyCheck CheckReadReply(const Expectation& expect, const uint8_t* bytes, size_t size);
// A write or privileged reply: its first 8 bytes, complete, with CRC (RTU)
// and matching slave and function; over TCP the MBAP fields too.
ReplyCheck CheckShortReply(const Expectation& expect, const uint8_t* bytes, size_t size);
// Offset of the register data in a read reply.
size_t ReadReplyDataOffset(Framing framing);

// --- for the traffic view ----------------------------------------------------
// What a request PDU asks, e.g. "slave 1: read holding registers 1-124".
QString DescribeRequest(uint8_t slave, const QByteArray& pdu);
// What a reply is and the checks the client made, in the order it makes
// them (those after the first that failed were not made).
traffic::Note DescribeReply(const Expectation& expect, const uint8_t* bytes, size_t size, const ReplyCheck& check);

}  // namespace modbus
