// Pure Modbus framing: CRC, frames, word order, request parsing and the
// client's reply checks.
#include "meter/modbus_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

using namespace modbus;

namespace {

// Checks the framing functions on byte arrays alone, with no port or socket. Frames are built by
// the module's encoders and compared with literal hex, then handed whole, cut short or damaged to
// the request parsers and reply checks. Where a test damages a field other than the CRC, it mostly
// builds the frame anew with a valid CRC, so that only the intended check can object. The last
// test feeds mutated frames and noise to the same functions and encodes whatever they accept back
// again.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
// The pointer borrows the array's memory. A temporary passed here lives until the end of the full
// expression, which is enough for a call argument.
const uint8_t* u8(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

uint16_t crcOf(const QByteArray& a) { return ComputeCrc16(u8(a), static_cast<size_t>(a.size())); }

}  // namespace

TEST(ModbusCrc, CheckValueAndKnownFrames)
{
    // The published check value of the Modbus CRC-16 over the nine ASCII digits.
    EXPECT_EQ(crcOf("123456789"), 0x4B37);
    // With no bytes to process, the CRC register keeps its starting value.
    EXPECT_EQ(crcOf(QByteArray()), 0xFFFF);
    // A read of two registers at address 1 of slave 17, as textbooks show it.
    EXPECT_EQ(RtuFrame(0x11, ReadRequestPdu(3, 0x006B, 3)), hex("1103006B00037687"));
    // Register 1999, two registers, slave 1: the CRC low byte first.
    const QByteArray head = hex("010307CE0002");
    const uint16_t crc = crcOf(head);
    QByteArray expected = head;
    expected.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
    // Registers count from 1 but addresses on the wire from 0, so register 1999 is sent as 1998,
    // or 0x07CE.
    EXPECT_EQ(RtuFrame(1, ReadRequestPdu(3, 1998, 2)), expected);
    EXPECT_TRUE(RtuCrcOk(u8(expected), expected.size()));
    QByteArray corrupt = expected;
    // A CRC catches any single flipped bit, so one is enough here.
    corrupt[3] = static_cast<char>(corrupt[3] ^ 0x01);
    EXPECT_FALSE(RtuCrcOk(u8(corrupt), corrupt.size()));
}

TEST(ModbusWords, ValuesTravelLowRegisterFirstHighByteFirst)
{
    const float one = 1.0f;  // 00 00 80 3F in memory
    // 1.0f is 0x3F800000: the low register 0000 goes first, then the high register 3F80.
    EXPECT_EQ(ValuesToRegisters(&one, 1), hex("00003F80"));
    const uint32_t values[2] = {0x11223344u, 0xAABBCCDDu};
    const QByteArray regs = ValuesToRegisters(values, 2);
    // 0x11223344 is sent as 3344 then 1122. Registers swap within a value, but the values keep
    // their order.
    EXPECT_EQ(regs, hex("33441122CCDDAABB"));
    uint32_t back[2] = {};
    // The count is in values, not registers: 2 values take 4 registers, or 8 bytes.
    RegistersToValues(u8(regs), 2, back);
    EXPECT_EQ(back[0], values[0]);
    EXPECT_EQ(back[1], values[1]);
}

TEST(ModbusFrames, RequestsOfEveryKind)
{
    EXPECT_EQ(ReadRequestPdu(3, 0, 124), hex("030000007C"));
    // Function 16, address 10, two registers, then a byte count of 4 ahead of the data.
    EXPECT_EQ(WriteRequestPdu(16, 10, 2, hex("00003F80")), hex("10000A00020400003F80"));
    EXPECT_EQ(PrivilegedRequestPdu(27, "ABCD"), hex("1B41424344"));
    // MBAP: transaction, protocol 0, length = unit + PDU, unit.
    EXPECT_EQ(TcpFrame(0x0102, 7, ReadRequestPdu(4, 0, 2)), hex("01020000000607040000" "0002"));
    // An exception repeats the function with its top bit set, so 3 becomes 0x83, followed by the
    // code.
    EXPECT_EQ(ExceptionPdu(3, 2), hex("8302"));
}

TEST(ModbusRequests, LengthsAndParsing)
{
    const QByteArray read = RtuFrame(1, ReadRequestPdu(3, 5, 4));
    const QByteArray write = RtuFrame(2, WriteRequestPdu(25, 0, 2, hex("01020304")));
    const QByteArray key = RtuFrame(3, PrivilegedRequestPdu(26, "PL32"));
    struct Case { QByteArray frame; int length; };
    // Each length includes the unit and two CRC bytes: the read is 1 + 5 + 2, the write 1 + 6 + 4
    // + 2, and the key 1 + 1 + 4 + 2.
    for (const Case& c : {Case{read, 8}, Case{write, 13}, Case{key, 8}}) {
        // Zero means that more bytes are needed, while -1 below means that no further bytes can
        // make this a frame.
        EXPECT_EQ(RtuRequestLength(u8(c.frame), 1), 0);
        EXPECT_EQ(RtuRequestLength(u8(c.frame), c.frame.size()), c.length);
    }
    // The byte count of a write is needed before its length is known.
    EXPECT_EQ(RtuRequestLength(u8(write), 6), 0);
    // Function 7 isn't handled, so its length can't be told and waiting for more would be
    // pointless.
    EXPECT_EQ(RtuRequestLength(u8(hex("0107")), 2), -1);

    Request r;
    ASSERT_EQ(ParseRtuRequest(u8(write), write.size(), r), ParseStatus::Ok);
    EXPECT_EQ(r.unit, 2);
    EXPECT_EQ(r.function, 25);
    EXPECT_EQ(r.registers, 2);
    EXPECT_EQ(r.data, hex("01020304"));
    // The same Request is reused, so parsing must replace the data of the write before it.
    ASSERT_EQ(ParseRtuRequest(u8(key), key.size(), r), ParseStatus::Ok);
    EXPECT_EQ(r.data, QByteArray("PL32"));

    QByteArray badCrc = read;
    badCrc[7] = static_cast<char>(badCrc[7] ^ 0xFF);
    EXPECT_EQ(ParseRtuRequest(u8(badCrc), badCrc.size(), r), ParseStatus::BadCrc);
    // Five of eight bytes count as incomplete, not as a CRC error, so a caller can go on
    // receiving.
    EXPECT_EQ(ParseRtuRequest(u8(read), 5, r), ParseStatus::Incomplete);
    // A byte count that disagrees with the register count is refused.
    const QByteArray liar = RtuFrame(1, hex("10000000030400003F80"));
    // Three registers need 6 bytes, but the count says 4. The CRC is valid, so only the
    // disagreement can cause the refusal.
    EXPECT_EQ(ParseRtuRequest(u8(liar), liar.size(), r), ParseStatus::BadFrame);

    const QByteArray tcp = TcpFrame(9, 1, ReadRequestPdu(4, 100, 10));
    // The length field is bytes 4 and 5, so five bytes are one too few.
    EXPECT_EQ(TcpFrameLength(u8(tcp), 5), 0);
    // The length field counts what follows it: 6 header bytes plus 6 for unit and PDU make 12.
    EXPECT_EQ(TcpFrameLength(u8(tcp), tcp.size()), 12);
    ASSERT_EQ(ParseTcpRequest(u8(tcp), tcp.size(), r), ParseStatus::Ok);
    EXPECT_EQ(r.transactionId, 9);
    EXPECT_EQ(r.address, 100);
    EXPECT_EQ(r.registers, 10);
    // Protocol id other than 0, or a length field no PDU can have.
    EXPECT_EQ(TcpFrameLength(u8(hex("000100010006")), 6), -1);
    EXPECT_EQ(TcpFrameLength(u8(hex("00010000FFFF")), 6), -1);
    // A length of 1 covers the unit alone and leaves no room for a function code.
    EXPECT_EQ(TcpFrameLength(u8(hex("000100000001")), 6), -1);
}

TEST(ModbusReplies, ReadReplyChecks)
{
    const QByteArray data = hex("0001000200030004");  // two values
    const QByteArray good = RtuFrame(1, ReadReplyPdu(3, data));
    // The fields are framing, unit, function, transaction and data bytes. RTU carries no
    // transaction, so 0 is passed.
    const Expectation rtu{Framing::Rtu, 1, 3, 0, 8};

    struct Case { const char* name; QByteArray reply; ReplyStatus status; };
    QByteArray badCrc = good;
    badCrc[4] = static_cast<char>(badCrc[4] ^ 0x10);
    // "short" and "short count" are both 9 bytes long. The first announces 8 data bytes and is cut
    // off, the second announces 4 and is complete, so the count byte must tell them apart.
    const Case cases[] = {
        {"good", good, ReplyStatus::Ok},
        {"nothing", QByteArray(), ReplyStatus::NoReply},
        {"short", good.left(9), ReplyStatus::Incomplete},
        {"crc", badCrc, ReplyStatus::BadCrc},
        {"other slave", RtuFrame(2, ReadReplyPdu(3, data)), ReplyStatus::WrongSlave},
        {"other function", RtuFrame(1, ReadReplyPdu(4, data)), ReplyStatus::WrongFunction},
        {"byte count", RtuFrame(1, ReadReplyPdu(3, data + hex("00000000"))), ReplyStatus::WrongByteCount},
        {"short count", RtuFrame(1, ReadReplyPdu(3, data.left(4))), ReplyStatus::WrongByteCount},
        {"exception", RtuFrame(1, ExceptionPdu(3, 2)), ReplyStatus::Exception},
    };
    for (const Case& c : cases) {
        const ReplyCheck check = CheckReadReply(rtu, u8(c.reply), c.reply.size());
        EXPECT_EQ(check.status, c.status) << c.name;
    }
    // Index 8 is the exception case and must follow any reordering of the table. Its five bytes
    // are unit, 0x83, code and CRC.
    EXPECT_EQ(CheckReadReply(rtu, u8(cases[8].reply), 5).exceptionCode, 2);

    const QByteArray tcpGood = TcpFrame(5, 1, ReadReplyPdu(3, data));
    const Expectation tcp{Framing::Tcp, 1, 3, 5, 8};
    QByteArray protocol = tcpGood;
    // Byte 3 is the low byte of the protocol id, which must be 0.
    protocol[3] = 1;
    const Case tcpCases[] = {
        {"good", tcpGood, ReplyStatus::Ok},
        {"transaction", TcpFrame(4, 1, ReadReplyPdu(3, data)), ReplyStatus::WrongTransaction},
        {"protocol", protocol, ReplyStatus::WrongProtocol},
        {"unit", TcpFrame(5, 9, ReadReplyPdu(3, data)), ReplyStatus::WrongSlave},
        {"exception", TcpFrame(5, 1, ExceptionPdu(3, 4)), ReplyStatus::Exception},
        {"half", tcpGood.left(12), ReplyStatus::Incomplete},
    };
    for (const Case& c : tcpCases)
        EXPECT_EQ(CheckReadReply(tcp, u8(c.reply), c.reply.size()).status, c.status) << c.name;
}

TEST(ModbusReplies, ShortRepliesAndTheirLength)
{
    // A write reply carries no data block, so the expected data size is 0.
    const Expectation rtu{Framing::Rtu, 1, 16, 0, 0};
    const QByteArray good = RtuFrame(1, WriteReplyPdu(16, 0, 122));
    EXPECT_EQ(CheckShortReply(rtu, u8(good), 8).status, ReplyStatus::Ok);
    EXPECT_EQ(CheckShortReply(rtu, u8(good), 1).status, ReplyStatus::Incomplete);
    EXPECT_EQ(CheckShortReply(rtu, u8(good), 7).status, ReplyStatus::Incomplete);
    QByteArray bad = good;
    bad[7] = static_cast<char>(bad[7] ^ 1);
    EXPECT_EQ(CheckShortReply(rtu, u8(bad), 8).status, ReplyStatus::BadCrc);

    const Expectation key{Framing::Rtu, 3, 27, 0, 0};
    // The echoed key also makes 8 bytes: unit, function, four characters and CRC.
    const QByteArray echo = RtuFrame(3, PrivilegedReplyPdu(27, "PL32"));
    EXPECT_EQ(CheckShortReply(key, u8(echo), echo.size()).status, ReplyStatus::Ok);
    const QByteArray refused = RtuFrame(3, ExceptionPdu(27, 1));
    // A refusal has 5 bytes, fewer than the 8 of a normal reply, so it must be recognised before
    // the length is judged.
    const ReplyCheck check = CheckShortReply(key, u8(refused), refused.size());
    EXPECT_EQ(check.status, ReplyStatus::Exception);
    EXPECT_EQ(check.exceptionCode, 1);

    // The wait can end early once an exception shows.
    EXPECT_EQ(ReplyLength(Framing::Rtu, u8(refused), 1, 8), 0u);
    // The second byte is 0x9B, 27 with the top bit set, so 5 bytes are enough and the expected 8
    // are given up.
    EXPECT_EQ(ReplyLength(Framing::Rtu, u8(refused), 2, 8), 5u);
    EXPECT_EQ(ReplyLength(Framing::Rtu, u8(good), 2, 8), 8u);
    const QByteArray tcpEx = TcpFrame(1, 1, ExceptionPdu(3, 2));
    // In a TCP frame the function follows the 7 header bytes, so it shows only with the eighth
    // byte.
    EXPECT_EQ(ReplyLength(Framing::Tcp, u8(tcpEx), 7, 17), 0u);
    EXPECT_EQ(ReplyLength(Framing::Tcp, u8(tcpEx), 8, 17), 9u);
}

TEST(ModbusFramingRules, SizesTimeUnitsAndFramesOfEachFraming)
{
    // What the register protocol waits for and how long, per framing: a read
    // of n values 4n + 5 bytes in 20 × 4n + 260 ms (RTU), 4n + 9 bytes in
    // 15 × (4n + 13) ms (TCP).
    const FramingRules& rtu = RulesOf(Framing::Rtu);
    const FramingRules& tcp = RulesOf(Framing::Tcp);
    // For n = 1, RTU gives 9 bytes and 340 ms, TCP 13 bytes and 255 ms. The largest, 62 values, is
    // a read of 124 registers.
    for (uint32_t n : {1u, 13u, 62u}) {
        SCOPED_TRACE(n);
        // The 5 extra bytes are unit, function, count and CRC; for TCP the 9 are the header,
        // function and count.
        EXPECT_EQ(rtu.readReplySize(int(4 * n)), 4 * n + 5);
        EXPECT_EQ(tcp.readReplySize(int(4 * n)), 4 * n + 9);
        EXPECT_EQ(rtu.readTimeUnit(4 * n), 20 * 4 * n + 260);
        EXPECT_EQ(tcp.readTimeUnit(4 * n), 15 * (4 * n + 13));
        // The time for a write is the same for both framings, so it isn't part of the rules.
        EXPECT_EQ(WriteTimeUnit(4 * n), 60 * 4 * n);
    }
    EXPECT_EQ(kPrivilegedTimeUnit, 4500u);
    EXPECT_EQ(rtu.readDataOffset(), 3u);
    EXPECT_EQ(tcp.readDataOffset(), 9u);
    EXPECT_EQ(rtu.exceptionReplySize(), 5u);
    EXPECT_EQ(tcp.exceptionReplySize(), 9u);
    EXPECT_FALSE(rtu.transactionIds);
    EXPECT_TRUE(tcp.transactionIds);
    EXPECT_TRUE(rtu.discardInputAfterPrivileged);
    EXPECT_FALSE(tcp.discardInputAfterPrivileged);
    EXPECT_FALSE(rtu.logsReplies);
    EXPECT_TRUE(tcp.logsReplies);

    // The frames are the module's own, and the server side parses them back.
    const QByteArray pdu = ReadRequestPdu(3, 1998, 2);
    EXPECT_EQ(rtu.frame(1, 0, pdu), RtuFrame(1, pdu));
    EXPECT_EQ(tcp.frame(1, 7, pdu), TcpFrame(7, 1, pdu));
    for (const FramingRules* rules : {&rtu, &tcp}) {
        // A transaction number is passed to both framings; RTU has no field for it and leaves it
        // out.
        const QByteArray frame = rules->frame(5, 7, pdu);
        EXPECT_EQ(rules->requestLength(u8(frame), frame.size()), int(frame.size()));
        Request r;
        ASSERT_EQ(rules->parseRequest(u8(frame), frame.size(), r), ParseStatus::Ok);
        EXPECT_EQ(r.unit, 5);
        EXPECT_EQ(r.address, 1998);
        // The function follows the 7-byte header in TCP and the single unit byte in RTU.
        EXPECT_EQ(rules->functionOffset(), rules == &tcp ? kMbapSize : 1u);
        EXPECT_EQ(uint8_t(frame[int(rules->functionOffset())]), 3);
    }
    // Only the RTU frame has an integrity field to fail.
    QByteArray damaged = RtuFrame(1, pdu);
    damaged[2] = char(damaged[2] ^ 1);
    EXPECT_FALSE(rtu.integrityOk(u8(damaged), damaged.size()));
    EXPECT_TRUE(tcp.integrityOk(u8(damaged), damaged.size()));
}

TEST(ModbusUntrustedBytes, ParsersAndChecksHoldOnRandomAndMutatedInput)
{
    // Valid frames with single bytes changed, and plain noise: the parsers
    // never read past what they were given (ASan watches) and whatever they
    // accept encodes back to exactly the bytes they were given.
    std::mt19937 random(20261218);
    const QByteArray seeds[] = {
        RtuFrame(1, ReadRequestPdu(3, 0, 124)),
        RtuFrame(7, WriteRequestPdu(16, 100, 4, hex("0102030405060708"))),
        RtuFrame(2, PrivilegedRequestPdu(26, "PL32")),
        TcpFrame(3, 1, WriteRequestPdu(25, 950, 2, hex("00003F80"))),
        TcpFrame(9, 1, ReadRequestPdu(4, 0, 120)),
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // Every fourth round is noise of 0 to 299 bytes; the others start from a valid frame.
        if (round % 4 == 0) {
            bytes.resize(static_cast<qsizetype>(random() % 300));
            for (char& b : bytes)
                b = static_cast<char>(random());
        } else {
            bytes = seeds[random() % std::size(seeds)];
            // The drawn byte can equal the old one, so some seeds pass through unchanged.
            bytes[static_cast<qsizetype>(random() % bytes.size())] = static_cast<char>(random());
            // About a third are also cut, to anything from nothing up to the full length.
            if (random() % 3 == 0)
                bytes.truncate(static_cast<qsizetype>(random() % (bytes.size() + 1)));
        }
        // Exact-size copies so any overread is outside the allocation.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        const uint8_t* p = exact.empty() ? nullptr : exact.data();
        Request r;
        if (p && ParseRtuRequest(p, exact.size(), r) == ParseStatus::Ok) {
            ++accepted;
            // The CRC is computed anew here, so equality also shows that unit and PDU hold all the
            // other bytes.
            EXPECT_EQ(RtuFrame(r.unit, r.pdu), bytes);
        }
        if (p && ParseTcpRequest(p, exact.size(), r) == ParseStatus::Ok) {
            ++accepted;
            EXPECT_EQ(TcpFrame(r.transactionId, r.unit, r.pdu), bytes);
        }
        if (p) {
            // The results don't matter here; the calls are made for the memory they read.
            RtuRequestLength(p, exact.size());
            TcpFrameLength(p, exact.size());
            for (const Framing f : {Framing::Rtu, Framing::Tcp}) {
                const Expectation read{f, 1, 3, 3, 8};
                const Expectation write{f, 1, 16, 3, 0};
                const ReplyCheck a = CheckReadReply(read, p, exact.size());
                const ReplyCheck b = CheckShortReply(write, p, exact.size());
                // Ok is allowed only when the input is at least as long as a full reply.
                EXPECT_TRUE(a.status != ReplyStatus::Ok || exact.size() >= ReadReplySize(f, 8));
                EXPECT_TRUE(b.status != ReplyStatus::Ok || exact.size() >= ShortReplySize());
                // The length may shrink for an exception but must never exceed the 13 bytes asked
                // for, or a caller would wait for too much.
                EXPECT_LE(ReplyLength(f, p, exact.size(), 13), 13u);
            }
        }
    }
    // Many mutations hit the data bytes of a TCP frame and stay valid.
    EXPECT_GT(accepted, 100);
}
