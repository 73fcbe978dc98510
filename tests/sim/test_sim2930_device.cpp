// The 2930 / 2930+ simulated meter driven request by request, headless:
// register maps, word order, writes and their side effects, the clock, the
// state file, both framings, the privileged commands, live values and the
// fault hooks.
#include "sim/sim2930_device.h"

#include "common/test_env.h"
#include "meter/modbus_frame.h"
#include "params/parameter_set.h"
#include "sim/sim_modbus.h"

#include <QFile>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using sim::LinkKind;
using namespace sim2930;

namespace {

// Characters that are not hex digits are skipped by fromHex, so a literal may hold spaces to set
// its fields apart, as "10018600 02" does further down.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Tests name registers counting from 1, while the wire counts from 0: register 1999 is sent as
// 1998 (07 CE). Register 0 wraps to address 65535, which the random test can produce.
QByteArray readPdu(uint8_t fn, int firstRegister, int count)
{
    return modbus::ReadRequestPdu(fn, uint16_t(firstRegister - 1), uint16_t(count));
}

// The register count is derived from the data, two bytes to a register, so the data length should
// be even. 44 bytes make 22 registers.
QByteArray writePdu(uint8_t fn, int firstRegister, const QByteArray& registerData)
{
    return modbus::WriteRequestPdu(fn, uint16_t(firstRegister - 1), uint16_t(registerData.size() / 2), registerData);
}

// Turns host values into register bytes, low register first and high byte first in each. Every
// value fills two registers, so n values give 4n bytes.
QByteArray words(std::initializer_list<uint32_t> values)
{
    std::vector<uint32_t> v(values);
    return modbus::ValuesToRegisters(v.data(), int(v.size()));
}

uint32_t floatWord(float f) { return std::bit_cast<uint32_t>(f); }

struct Reply {
    // Stays true when the device returns no bytes. In that case exception() is 0 as well, so a
    // test that needs a real answer checks `silent` too.
    bool silent = true;
    QByteArray pdu;       // function code onwards
    uint8_t fn() const { return pdu.isEmpty() ? 0 : uint8_t(pdu[0]); }
    // An exception reply has the top bit of the function code set and the reason in the next byte:
    // 83 02 gives 2. A normal reply gives 0.
    uint8_t exception() const { return (fn() & 0x80) && pdu.size() >= 2 ? uint8_t(pdu[1]) : 0; }
    // The 32-bit values of a read reply.
    std::vector<uint32_t> values() const
    {
        // Byte 1 is the byte count of a read reply and each value takes four bytes, so 60 bytes
        // give 15 values. The reply must not be silent, because pdu[1] is read without a check.
        std::vector<uint32_t> out(size_t(uint8_t(pdu[1]) / 4));
        modbus::RegistersToValues(reinterpret_cast<const uint8_t*>(pdu.constData() + 2), int(out.size()), out.data());
        return out;
    }
    // at() throws when the reply holds fewer values than the test expects, instead of reading past
    // the end.
    float real(size_t i) const { return std::bit_cast<float>(values().at(i)); }
};

// Wraps one device with a clock the test moves by hand and a list that collects its notes. The
// callbacks hold `this`, so an object must stay where it was built; copying or moving it would
// leave them pointing at the old one.
class Meter {
public:
    Meter(bool plus, LinkKind link = LinkKind::Serial) : dev(plus, link, 7), link_(link)
    {
        // `now` is read again at each call, so assigning to it moves the meter's time at once.
        // Both callbacks are installed in the constructor body, when the members declared after
        // `dev` already exist.
        dev.setTimeSource([this] { return now; });
        dev.setNoteSink([this](const QString& t) { notes << t; });
    }

    // Frames `pdu`, serves it, checks the framing of the reply and unpacks it.
    Reply call(const QByteArray& pdu, uint8_t unit = 1)
    {
        Reply r;
        const bool tcp = link() == LinkKind::Tcp;
        // Counts up on serial links as well, where it is not sent. Over TCP the first call uses 1,
        // and each reply has to carry the number of its own request.
        const uint16_t tid = ++transaction;
        const QByteArray request = tcp ? modbus::TcpFrame(tid, unit, pdu) : modbus::RtuFrame(unit, pdu);
        const QByteArray bytes = dev.serve(request);
        if (bytes.isEmpty())
            return r;
        r.silent = false;
        if (tcp) {
            EXPECT_GE(bytes.size(), 8);
            // Framing the received PDU again and comparing the whole result checks the transaction
            // number, protocol, length and unit in one step. The header is 7 bytes, so the PDU
            // starts at byte 7.
            EXPECT_EQ(modbus::TcpFrame(tid, unit, bytes.mid(7)), bytes) << "MBAP header of the reply";
            r.pdu = bytes.mid(7);
        } else {
            // The check runs over the complete frame, with the two CRC bytes at its end included.
            EXPECT_TRUE(modbus::RtuCrcOk(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
            EXPECT_EQ(uint8_t(bytes[0]), unit);
            // Drops the address in front and the CRC behind: three bytes in all.
            r.pdu = bytes.mid(1, bytes.size() - 3);
        }
        return r;
    }
    LinkKind link() const { return link_; }

    sim2930::Device dev;
    LinkKind link_;
    // The clock test spells out this date and time in its expected words, so the two must change
    // together.
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26));
    QStringList notes;
    uint16_t transaction = 0;
};

}

TEST(Sim2930Device, AnswersTheFirmwareRequestOfTheProgramByteForByte)
{
    // 01 03 07 CE 00 02 + CRC A4 80: two registers at register 1999.
    sim2930::Device dev(false, LinkKind::Serial, 1);
    const QByteArray reply = dev.serve(hex("010307ce0002a480"));
    // Address, function, byte count, four data bytes and two CRC bytes make 9.
    ASSERT_EQ(reply.size(), 9);
    EXPECT_EQ(reply.left(3), hex("010304"));
    // 3.12f = 0x4047AE14: low register 0xAE14 first, each high byte first.
    const uint32_t fw = floatWord(3.12f);
    // Gives AE 14 40 47. The first byte is made a QByteArray so that each + appends a byte; adding
    // plain chars would sum them as integers.
    const QByteArray data = QByteArray(1, char((fw >> 8) & 0xFF)) + char(fw & 0xFF) + char(fw >> 24) + char((fw >> 16) & 0xFF);
    EXPECT_EQ(reply.mid(3, 4), data);
    EXPECT_TRUE(modbus::RtuCrcOk(reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size())));
}

TEST(Sim2930Device, RegisterMapsAndExceptionCodes)
{
    struct Case {
        bool plus;
        uint8_t fn;
        int first, count;
        uint8_t exception;   // 0: a normal reply
    };
    // What decides a case is the last register, first + count - 1. On a 2930, 869 x82 ends exactly
    // at 950 and passes, while 949 x4 ends at 952 and gets 2. Reading 126 registers from 1 lies
    // inside the image, so its 3 comes from the count alone. Functions 25 and 27 get 1 because
    // these meters are not the Plus.
    const Case cases[] = {
        {false, 3, 1, 124, 0},     {false, 3, 869, 82, 0},    {false, 3, 950, 1, 0},
        {false, 3, 951, 2, 2},     {false, 3, 949, 4, 2},     {true, 3, 951, 48, 0},
        {true, 3, 998, 1, 0},      {true, 3, 998, 2, 2},      {false, 3, 1999, 2, 0},
        {false, 3, 1998, 2, 2},    {false, 3, 1999, 3, 2},    {false, 3, 1, 0, 3},
        {false, 3, 1, 126, 3},     {false, 4, 1, 120, 0},     {false, 4, 241, 80, 0},
        {false, 4, 320, 1, 0},     {false, 4, 241, 82, 2},    {false, 4, 1999, 2, 2},
        {false, 6, 1, 1, 1},       {false, 25, 1, 2, 1},      {false, 27, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // A fresh meter for each case, so no case depends on what an earlier one did.
        Meter m(c.plus);
        QByteArray pdu;
        if (c.fn == 3 || c.fn == 4)
            pdu = readPdu(c.fn, c.first, c.count);
        else if (c.fn == 25)
            pdu = writePdu(c.fn, c.first, words({1}));
        else if (c.fn == 27)
            pdu = modbus::PrivilegedRequestPdu(c.fn, modbus::kDefaultPrivilegedKey);
        else
            pdu = hex("0600000001");
        const Reply r = m.call(pdu);
        SCOPED_TRACE(testing::Message() << "plus " << c.plus << " fn " << int(c.fn) << " at " << c.first << " x" << c.count);
        ASSERT_FALSE(r.silent);
        EXPECT_EQ(r.exception(), c.exception);
        if (c.exception == 0 && (c.fn == 3 || c.fn == 4)) {
            EXPECT_EQ(r.fn(), c.fn);
            // The count is one unsigned byte: 124 registers give 248, which would read as negative
            // through a plain signed char.
            EXPECT_EQ(uint8_t(r.pdu[1]), 2 * c.count);
            EXPECT_EQ(r.pdu.size(), 2 + 2 * c.count);
        } else if (c.exception) {
            // The refused function comes back with its top bit set: 3 as 83 hex, 25 as 99 hex.
            EXPECT_EQ(r.fn(), c.fn | 0x80);
        }
    }
}

TEST(Sim2930Device, FactoryStateIsTheFamilyDefaultsInRegisterOrder)
{
    Meter m(false);
    // Value k sits at register 2k + 1, so 30 registers are values 0 to 14 and the host id, value
    // 13, is register 27.
    const Reply sys = m.call(readPdu(3, 1, 30));
    ASSERT_EQ(sys.values().size(), 15u);
    EXPECT_EQ(sys.real(0), 1.0f);         // FlowScaling
    EXPECT_EQ(sys.real(1), 43560.0f);     // VolScaling
    EXPECT_EQ(sys.values()[2], 1u);       // RepRate
    EXPECT_EQ(sys.real(3), 10.0f);        // SysClock
    EXPECT_EQ(sys.values()[11], 6u);      // DisplayUnits
    EXPECT_EQ(sys.values()[13], 1u);      // host id
    // Section 1: PathEnable 255 at register 31 + 2*29, widths 10..80.
    const Reply sec = m.call(readPdu(3, 31, 72));
    EXPECT_EQ(sec.real(0), 3.1416f);
    EXPECT_EQ(sec.real(13), 10.0f);
    // Values 13 to 20 are the eight widths; this is the last of them.
    EXPECT_EQ(sec.real(20), 80.0f);
    EXPECT_EQ(sec.values()[29], 255u);
    // Relay 16's Delay is its own number.
    const Reply relays = m.call(readPdu(3, 859, 80));
    // The read starts at 859, so value 38 is register 859 + 76 = 935.
    EXPECT_EQ(relays.values()[39 - 1], 16u);
}

TEST(Sim2930Device, WrittenValuesReadBackInTheWireWordOrder)
{
    Meter m(false);
    // 1.0 travels as 00 00 3F 80 (low register first, high byte first).
    const Reply w = m.call(writePdu(16, 391, hex("00003f80")));
    // A write is acknowledged with its address and register count and without the data: 01 86 is
    // 390, the wire address of register 391.
    EXPECT_EQ(w.pdu, hex("10018600 02"));
    // reg16() takes a register number counting from 1, whereas word(), real() and integer() take
    // the index of a 32-bit value, (register - 1) / 2.
    EXPECT_EQ(m.dev.registers().reg16(391), 0x0000);
    EXPECT_EQ(m.dev.registers().reg16(392), 0x3F80);
    EXPECT_EQ(m.call(readPdu(3, 391, 2)).real(0), 1.0f);

    // A whole 61-value block at register 855 of a 2930+. It covers the
    // clock pair 939-942, which must hold a real time.
    Meter plus(true);
    Meter& p = plus;
    // The meter's present date and time, kept to put valid words back into the block.
    const auto clock = p.call(readPdu(3, 939, 4)).values();
    std::vector<uint32_t> block(61);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint32_t(0x100 + i);
    // Register 939 is (939 - 855) / 2 = 42 values into the block, and the time follows at 43.
    block[42] = 0;   // no such date
    block[43] = clock[1];
    // Holds `block` by reference and frames it anew at each call, so the corrected date below goes
    // out in the second write.
    auto send = [&] { return p.call(modbus::WriteRequestPdu(16, 854, 122, modbus::ValuesToRegisters(block.data(), 61))); };
    EXPECT_EQ(send().exception(), 3);
    // The bad date is value 42, behind 42 acceptable ones. The first value must still be the old
    // one, which shows the whole block is checked before any of it is stored.
    EXPECT_NE(p.dev.registers().word((855 - 1) / 2), 0x100u) << "a refused write changes nothing";
    block[42] = clock[0];
    EXPECT_EQ(send().exception(), 0);
    EXPECT_EQ(p.dev.registers().word((855 - 1) / 2), 0x100u);
    // Register 949 is word 474, the first of the block is word 427, and 474 - 427 = 47.
    EXPECT_EQ(p.dev.registers().word((949 - 1) / 2), 0x100u + 47);
    // The same block does not fit a 2930, whose image ends at 950.
    EXPECT_EQ(m.call(modbus::WriteRequestPdu(16, 854, 122, modbus::ValuesToRegisters(block.data(), 61))).exception(), 2);
}

TEST(Sim2930Device, RejectsMalformedWritesWithoutChangingAnything)
{
    Meter m(true);
    // Kept as raw reply bytes. The range takes in the host id at 27 but not the clock at 939, so
    // the comparison at the end covers settings alone.
    const auto before = m.call(readPdu(3, 1, 100)).pdu;
    struct Case {
        const char* why;
        QByteArray pdu;
        uint8_t exception;
    };
    // Each request breaks one rule. The joined literals of the third give 10 0000 007C F8: 124
    // registers and 248 bytes agree with each other, so the refusal comes from the limit of 123. A
    // host id may be 1 to 247. The date word holds day, month and year from the top; the time word
    // holds second, minute and hour, with the hour in bits 8 to 15.
    const Case cases[] = {
        {"byte count not twice the registers", hex("100000000203") + hex("000000"), 3},
        {"data shorter than the byte count", hex("1000000002040000"), 3},
        {"124 registers is more than Modbus allows", hex("1000000" "07c" "f8") + QByteArray(248, '\0'), 3},
        {"outside the image", writePdu(16, 999, words({1})), 2},
        {"the firmware is read-only", writePdu(16, 1999, words({1})), 2},
        {"host id 0", writePdu(16, 27, words({0})), 3},
        {"host id 248", writePdu(16, 27, words({248})), 3},
        {"a 13th month", writePdu(16, 939, words({(1u << 24) | (13u << 16) | 26u, 0})), 3},
        {"a 25th hour", writePdu(16, 941, words({25u << 8})), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Reply r = m.call(c.pdu);
        EXPECT_EQ(r.exception(), c.exception);
    }
    EXPECT_EQ(m.call(readPdu(3, 1, 100)).pdu, before);
    // The host id is also the address, so the two refused host ids must not have moved it.
    EXPECT_EQ(m.dev.address(), 1);
}

TEST(Sim2930Device, HostIdWriteMovesTheMeterAddress)
{
    Meter m(false);
    // call() expects the reply to come from the unit it asked, so this also checks that the
    // acknowledgement still carries the old address 1. The new one counts from the next request.
    const Reply w = m.call(writePdu(16, 27, words({7})));
    EXPECT_EQ(w.exception(), 0);
    EXPECT_EQ(m.dev.address(), 7);
    EXPECT_TRUE(m.call(readPdu(3, 1999, 2), 1).silent) << "the old address is no longer answered";
    const Reply r = m.call(readPdu(3, 27, 2), 7);
    ASSERT_FALSE(r.silent);
    EXPECT_EQ(r.values()[0], 7u);
}

TEST(Sim2930Device, ClockRunsWithThePcClockAndCanBeSet)
{
    Meter m(false);
    auto clock = [&] {
        const auto v = m.call(readPdu(3, 939, 4)).values();
        return std::pair{v[0], v[1]};
    };
    // 14 March (26), 15:09:26.
    EXPECT_EQ(clock(), std::pair((14u << 24) | (3u << 16) | 26u, (26u << 24) | (9u << 16) | (15u << 8)));
    // 61 seconds carry from 15:09:26 into 15:10:27, so both the second and the minute must move.
    m.now = m.now.addSecs(61);
    EXPECT_EQ(clock().second, (27u << 24) | (10u << 16) | (15u << 8));

    // The clock dialog writes 31 December (99), 23:59:58.
    const uint32_t date = (31u << 24) | (12u << 16) | 99u;
    const uint32_t time = (58u << 24) | (59u << 16) | (23u << 8);
    EXPECT_EQ(m.call(writePdu(16, 939, words({date, time}))).exception(), 0);
    // `now` has not moved since the write, so the words come back exactly as set.
    EXPECT_EQ(clock(), std::pair(date, time));
    // 23:59:58 plus 3 seconds is 00:00:01. Time, day, month and year all roll over, and the
    // two-digit year goes from 99 to 00.
    m.now = m.now.addSecs(3);   // runs on into 1 January 2000
    EXPECT_EQ(clock(), std::pair((1u << 24) | (1u << 16) | 0u, (1u << 24) | (0u << 16) | (0u << 8)));

    // A four-digit year is kept in that form.
    EXPECT_EQ(m.call(writePdu(16, 939, words({(2u << 24) | (6u << 16) | 2031u, 0}))).exception(), 0);
    // The year takes the low 16 bits of the date word, which leaves room for 2031 as well as for
    // 26.
    EXPECT_EQ(clock().first, (2u << 24) | (6u << 16) | 2031u);
}

TEST(Sim2930Device, StateFileLoadsTheHoldingRegisters)
{
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    SystemParams sys = set.system();
    sys.FlowScaling = 2.5f;
    set.setSystem(sys);
    // Records count from 0, so record 15 is relay 16.
    RelayParams relay = set.record<RelayParams>(15);
    relay.Threshold = 42.0f;
    set.put(15, relay);
    MeterInfo info = set.info();
    info.HostID = 9;
    info.SlaveID = 4;
    info.IPAddress = 0x0A000102;
    info.ISMode = 7;   // not a mode: read as 0
    info.Firmware = 5.5f;
    set.setInfo(info);

    // A file is a four-byte model code followed by the parameter image; 2056 bytes leave 2052 for
    // the image. `bytes` cuts the content off to make a short file. The QFile closes when the
    // lambda returns, so the data is on disk before it is loaded.
    auto writeFile = [&](int32_t code, int bytes) {
        const QString path = testenv::freshDir() + QStringLiteral("/meter.acd");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray content(reinterpret_cast<const char*>(&code), 4);
        content += QByteArray(reinterpret_cast<const char*>(set.image().data()), qsizetype(set.image().size()));
        f.write(content.left(bytes));
        return path;
    };

    Registers regs(false);
    QString error;
    ASSERT_TRUE(regs.loadStateFile(writeFile(2, 2056), &error)) << error.toStdString();
    // Value k sits at register 2k + 1: relay 16's Threshold at 929, host id
    // at 27, slave id at 29, IP address at 943, pulse/burst mode at 949.
    EXPECT_EQ(regs.real(0), 2.5f);
    // Register 929 is word 464.
    EXPECT_EQ(regs.real((929 - 1) / 2), 42.0f);
    EXPECT_EQ(regs.integer((27 - 1) / 2), 9);
    EXPECT_EQ(regs.integer((29 - 1) / 2), 4);
    EXPECT_EQ(regs.word((943 - 1) / 2), 0x0A000102u);
    EXPECT_EQ(regs.word((949 - 1) / 2), 0u);
    // The firmware version has its own accessor because it lies outside the image, at register
    // 1999.
    EXPECT_EQ(std::bit_cast<float>(regs.firmwareWord()), 5.5f);

    struct Bad {
        const char* why;
        int32_t code;
        int bytes;
        bool plus;
    };
    // Code 2 belongs to the 2930 and 3 to the 2930+; each model takes its own code and refuses the
    // other's.
    for (const Bad& b : {Bad{"a 2930+ file for a 2930", 3, 2056, false}, Bad{"a 2930 file for a 2930+", 2, 2056, true},
                         Bad{"a 3640 file", 1, 2056, false}, Bad{"cut short", 2, 2000, false}}) {
        SCOPED_TRACE(b.why);
        Registers other(b.plus);
        const uint32_t before = other.word(0);
        EXPECT_FALSE(other.loadStateFile(writeFile(b.code, b.bytes), &error));
        EXPECT_FALSE(error.isEmpty());
        // The file holds 2.5 in this word, where a new 2930 has 1.0, so a load that stopped
        // halfway would show here.
        EXPECT_EQ(other.word(0), before);
    }
    EXPECT_FALSE(regs.loadStateFile(testenv::freshDir() + QStringLiteral("/missing.acd"), &error));
}

TEST(Sim2930Device, SavedStateLoadsBackRegisterForRegister)
{
    // The writes below touch the start, the middle and the end of the image, so that the
    // comparison does not run over factory values alone.
    Meter m(true);
    m.call(writePdu(16, 1, words({floatWord(9.5f), floatWord(1.25f)})));
    m.call(writePdu(16, 29, words({3})));                      // slave id
    m.call(writePdu(16, 869, words({0xAABBCCDD, 0x11223344}))); // last relay words
    // Four values fill registers 943 to 950; the last, at 949, is the pulse/burst mode, and 2 has
    // to survive the load.
    m.call(writePdu(16, 943, words({0x0A0B0C0D, 0xFFFFFF00, 0x0A0B0C01, 2})));
    const QString path = testenv::freshDir() + QStringLiteral("/saved.acd");
    QString error;
    ASSERT_TRUE(m.dev.registers().saveStateFile(path, &error)) << error.toStdString();

    Registers loaded(true);
    ASSERT_TRUE(loaded.loadStateFile(path, &error)) << error.toStdString();
    // Compared as 16-bit registers, so swapped halves of a value would show up too.
    for (int r = 1; r <= 950; ++r) {
        if (r >= 939 && r <= 942)
            continue;   // the clock is the meter's own, never in a file
        ASSERT_EQ(loaded.reg16(r), m.dev.registers().reg16(r)) << "register " << r;
    }
    EXPECT_EQ(loaded.firmwareWord(), m.dev.registers().firmwareWord());
    EXPECT_FALSE(Registers(false).loadStateFile(path, &error)) << "a 2930+ file is not a 2930's";
}

TEST(Sim2930Device, ChangeHookRunsAfterAcceptedWritesOnly)
{
    Meter m(false);
    int changes = 0;
    // Counts calls. Neither a read nor a refused write may run the hook; an accepted write runs it
    // once.
    m.dev.setChangeHook([&] { ++changes; });
    m.call(readPdu(3, 1, 2));
    m.call(writePdu(16, 27, words({0})));    // refused
    EXPECT_EQ(changes, 0);
    m.call(writePdu(16, 1, words({1})));
    EXPECT_EQ(changes, 1);
}

TEST(Sim2930Device, TcpFramingEchoesTheTransactionAndChecksTheHeader)
{
    Meter m(false, LinkKind::Tcp);
    sim2930::Device& dev = m.dev;
    // A request of the program: transaction 1, unit 1, read 2 at 1999.
    const QByteArray reply = dev.serve(hex("000100000006010307ce0002"));
    // Seven header bytes, the function, the byte count and four data bytes make 13.
    ASSERT_EQ(reply.size(), 13);
    // The length field counts what follows it: unit, function, byte count and four data bytes, 7
    // in all.
    EXPECT_EQ(reply.left(9), hex("000100000007010304"));
    EXPECT_TRUE(dev.serve(hex("000200000006020307ce0002")).isEmpty()) << "another unit id";

    using S = sim::FrameScan;
    struct ScanCase {
        const char* bytes;
        S::Status status;
        qsizetype length;
    };
    // In turn: a header with no body yet, one byte short of 12, a whole request with one byte of
    // the next behind it, a protocol id other than 0, and a length too large for a request.
    for (const ScanCase& c : {ScanCase{"000100000006", S::NeedMore, 0}, ScanCase{"000100000006010307ce00", S::NeedMore, 0},
                              ScanCase{"000100000006010307ce0002ff", S::Complete, 12},
                              ScanCase{"000100010006010307ce0002", S::Garbage, 12},
                              ScanCase{"00010000ffff01", S::Garbage, 7}}) {
        SCOPED_TRACE(c.bytes);
        const S s = dev.scan(hex(c.bytes));
        EXPECT_EQ(s.status, c.status);
        // The length is compared for complete frames; in the other rows it is not looked at.
        if (c.status == S::Complete) {
            EXPECT_EQ(s.length, c.length);
        }
    }
}

TEST(Sim2930Device, SerialFramingIgnoresBadCrcAndActsSilentlyOnBroadcasts)
{
    sim2930::Device dev(false, LinkKind::Serial, 1);
    EXPECT_TRUE(dev.serve(hex("010307ce0002a481")).isEmpty()) << "bad CRC";
    EXPECT_TRUE(dev.serve(modbus::RtuFrame(2, readPdu(3, 1999, 2))).isEmpty()) << "another meter";
    // A broadcast write is carried out and never answered.
    EXPECT_TRUE(dev.serve(modbus::RtuFrame(0, writePdu(16, 1, words({floatWord(4.0f)})))).isEmpty());
    // Broadcasts get no reply, so the register itself is the proof that the write was carried out.
    EXPECT_EQ(dev.registers().real(0), 4.0f);

    using S = sim::FrameScan;
    struct ScanCase {
        QByteArray bytes;
        S::Status status;
        qsizetype length;
    };
    // Address, function, start, count, byte count, eight data bytes and CRC: 1 + 1 + 2 + 2 + 1 + 8
    // + 2 = 17.
    const QByteArray write = modbus::RtuFrame(1, writePdu(16, 1, words({1, 2})));
    // Serial frames carry no overall length, so scan() works it out from the function: a read is 8
    // bytes, a block write depends on its byte count. For function 6 it gives no length and
    // reports that the frame ends when the line goes idle.
    for (const ScanCase& c : {ScanCase{hex("01"), S::NeedMore, 0}, ScanCase{hex("010307ce00"), S::NeedMore, 0},
                              ScanCase{hex("010307ce0002a48001"), S::Complete, 8},
                              ScanCase{write.left(8), S::NeedMore, 0}, ScanCase{write, S::Complete, 17},
                              ScanCase{hex("010600000001"), S::UntilIdle, 0}}) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const S s = dev.scan(c.bytes);
        EXPECT_EQ(s.status, c.status);
        if (c.status == S::Complete) {
            EXPECT_EQ(s.length, c.length);
        }
    }
}

TEST(Sim2930Device, PrivilegedCommandsDriveTheDspOfThePlusOnly)
{
    Meter m(true);
    const QByteArray key = modbus::kDefaultPrivilegedKey;
    ASSERT_TRUE(m.dev.dspRunning());
    // Function 27 stops the DSP, 26 transfers the parameters and 28 starts it again. The notes
    // checked below must come in that order, with the refused and repeated commands sent later
    // adding nothing to this list yet.
    Reply r = m.call(modbus::PrivilegedRequestPdu(27, key));
    EXPECT_EQ(r.pdu, modbus::PrivilegedReplyPdu(27, key));
    EXPECT_FALSE(m.dev.dspRunning());
    r = m.call(modbus::PrivilegedRequestPdu(26, key));
    EXPECT_EQ(r.fn(), 26);
    EXPECT_EQ(m.dev.dspTransfers(), 1);
    m.call(modbus::PrivilegedRequestPdu(28, key));
    EXPECT_TRUE(m.dev.dspRunning());
    EXPECT_EQ(m.notes, (QStringList{"dsp: stopped", "dsp: parameters transferred (1)", "dsp: running"}));

    // A wrong key is refused and changes nothing.
    r = m.call(modbus::PrivilegedRequestPdu(27, "XXXX"));
    EXPECT_EQ(r.exception(), 3);
    EXPECT_TRUE(m.dev.dspRunning());
    m.dev.setKey("ABCD");
    // setKey() replaces the key the meter compares with, so the new one is accepted from here on.
    EXPECT_EQ(m.call(modbus::PrivilegedRequestPdu(27, "ABCD")).exception(), 0);

    // The 2930+ block write lands in the Plus block.
    EXPECT_EQ(m.call(writePdu(25, 977, QByteArray(44, '\1'))).exception(), 0);
    // 44 bytes are 22 registers, 977 to 998, so this is the last one written and the last one the
    // Plus has.
    EXPECT_EQ(m.dev.registers().reg16(998), 0x0101);
}

// Input values as the meter's documentation numbers them: the simulator and
// the program's map are each checked against these, not against each other.
namespace live {
// Indexes of 32-bit values, not registers: value v is read at input register 2v + 1, so the first
// path velocity, 27, is at 55. Section items come in runs of 5 and path items in runs of 10.
constexpr int SectionFlow = 0, SectionVolume = 5, SectionStatus = 20, TotalFlow = 25, PathVelocity = 27,
              PathVSound = 37, PathTravelFwd = 97, PathTravelRev = 107, PathDeltaTime = 117, PathStatus = 127,
              LevelValue = 137;
}

TEST(Sim2930Device, LiveValuesFollowTheConfigurationAndEvolve)
{
    Meter m(false);
    // Sections 1 (paths 1-4, area 2) and 3 (paths 5-6); sections 2, 4, 5 off.
    auto setSection = [&](int s, uint32_t paths, float area) {
        // Section s starts at register 31 + 72 s; PathEnable is its 30th value.
        m.call(writePdu(16, 31 + 72 * s + 2 * 29, words({paths})));
        m.call(writePdu(16, 31 + 72 * s, words({floatWord(area)})));
    };
    // Bit p of the mask stands for path p + 1: 0F is paths 1 to 4, and 30 hex is paths 5 and 6.
    setSection(0, 0x0F, 2.0f);
    setSection(2, 0x30, 3.0f);

    // One read may carry at most 125 registers, so the 320 input registers are fetched as 120 +
    // 120 + 80. The even counts keep each value whole, and `now` stands still between the reads,
    // so the parts belong together.
    auto liveNow = [&] {
        std::vector<uint32_t> v;
        for (int first : {1, 121, 241}) {
            const auto part = m.call(readPdu(4, first, first == 241 ? 80 : 120)).values();
            v.insert(v.end(), part.begin(), part.end());
        }
        return v;
    };
    auto f = [](uint32_t w) { return std::bit_cast<float>(w); };
    const auto a = liveNow();
    ASSERT_EQ(a.size(), 160u);
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        const bool on = s == 0 || s == 2;
        EXPECT_EQ(a[size_t(live::SectionStatus + s)] & 1u, on ? 1u : 0u);
        EXPECT_EQ(f(a[size_t(live::SectionFlow + s)]) > 0, on);
    }
    // Flow is the mean path velocity times the area.
    double mean = 0;
    for (int p = 0; p < 4; ++p)
        mean += f(a[size_t(live::PathVelocity + p)]) / 4;
    EXPECT_NEAR(f(a[live::SectionFlow]), mean * 2.0, 1e-3);
    // Only sections 1 and 3 are on, so their flows make up the total.
    EXPECT_NEAR(f(a[live::TotalFlow]), f(a[live::SectionFlow]) + f(a[live::SectionFlow + 2]), 1e-3);
    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        const bool used = p < 6;
        EXPECT_EQ(a[size_t(live::PathStatus + p)], used ? 1u : 0u);
        if (used) {
            EXPECT_GT(f(a[size_t(live::PathTravelRev + p)]), f(a[size_t(live::PathTravelFwd + p)]));
            // Single precision of ~2 ms travel times: within half a nanosecond.
            EXPECT_NEAR(f(a[size_t(live::PathDeltaTime + p)]),
                        f(a[size_t(live::PathTravelRev + p)]) - f(a[size_t(live::PathTravelFwd + p)]), 5e-10);
            EXPECT_NEAR(f(a[size_t(live::PathVSound + p)]), 4860, 30);
        }
    }
    // Level input 1 feeds section 1 (the default LevelEnable).
    EXPECT_GT(f(a[live::LevelValue]), 0);
    EXPECT_EQ(f(a[live::LevelValue + 1]), 0);

    // An hour later the volume holds about an hour of flow.
    m.now = m.now.addSecs(3600);
    const auto b = liveNow();
    // The volume is in units of 43560, the factory VolScaling, and the flow scaling is 1. The 1%
    // margin leaves room for the flow changing during the hour.
    const double expected = 3600.0 * f(a[live::SectionFlow]) / 43560.0;
    EXPECT_NEAR(f(b[live::SectionVolume]), expected, expected * 0.01);
    EXPECT_NE(a[live::PathVelocity], b[live::PathVelocity]);

    // Writing a section's volume restarts its total there.
    m.call(writePdu(16, 55, words({floatWord(1000.0f)})));
    // No simulated time passes between the write and this read, so nothing has been added to the
    // 1000 yet.
    EXPECT_NEAR(f(liveNow()[live::SectionVolume]), 1000.0, 1e-3);
}

TEST(Sim2930Device, FaultHooksDamageExactlyWhatTheyName)
{
    for (LinkKind link : {LinkKind::Serial, LinkKind::Tcp}) {
        SCOPED_TRACE(link == LinkKind::Tcp ? "tcp" : "serial");
        sim2930::Device dev(false, link, 1);
        const QByteArray request = link == LinkKind::Tcp ? modbus::TcpFrame(5, 1, readPdu(3, 1, 4))
                                                         : modbus::RtuFrame(1, readPdu(3, 1, 4));
        const QByteArray good = dev.serve(request);
        const auto crcOk = [](const QByteArray& b) {
            return modbus::RtuCrcOk(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
        };

        QByteArray bad = good;
        // Works on the reply in place. A serial frame gets a wrong CRC; a TCP frame has none, so
        // its transaction number is changed instead. The rest must stay as it was.
        dev.corruptCheck(bad);
        EXPECT_EQ(bad.size(), good.size());
        if (link == LinkKind::Serial) {
            EXPECT_FALSE(crcOk(bad));
            EXPECT_EQ(bad.left(bad.size() - 2), good.left(good.size() - 2));
        } else {
            EXPECT_NE(bad.left(2), good.left(2));
            EXPECT_EQ(bad.mid(2), good.mid(2));
        }

        QByteArray other = good;
        dev.misaddress(other);
        const int at = link == LinkKind::Tcp ? 6 : 0;
        EXPECT_NE(other[at], good[at]);
        // 0 is the broadcast address, so a reply must not appear to come from it.
        EXPECT_NE(uint8_t(other[at]), 0);
        if (link == LinkKind::Serial) {
            // The CRC is worked out again after the address changes, so the address is the one
            // thing wrong with the frame.
            EXPECT_TRUE(crcOk(other));
        }

        const QByteArray exc = dev.exceptionReply(request);
        const int fnAt = link == LinkKind::Tcp ? 7 : 1;
        ASSERT_GT(exc.size(), fnAt + 1);
        // Function 3 with the top bit set. The exception is built from the request, not from an
        // earlier reply.
        EXPECT_EQ(uint8_t(exc[fnAt]), 0x83);
        EXPECT_EQ(uint8_t(exc[fnAt + 1]), modbus::ServerDeviceFailure);
        if (link == LinkKind::Serial) {
            EXPECT_TRUE(crcOk(exc));
        }
    }
}

TEST(Sim2930Device, ArbitraryBytesNeverBreakTheFramingOrTheReplies)
{
    // Every count and length in a request comes from the wire: random and
    // mutated frames must give either silence or a well-formed reply.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (LinkKind link : {LinkKind::Serial, LinkKind::Tcp}) {
        sim2930::Device dev(true, link, 3);
        for (int i = 0; i < 20000; ++i) {
            QByteArray frame;
            // Odd rounds send plain random bytes, which the framing mostly stops; even rounds send
            // reframed requests that get further in.
            if (i % 2) {
                const int n = std::uniform_int_distribution<int>(0, 300)(rng);
                for (int k = 0; k < n; ++k)
                    frame.append(char(byte(rng)));
            } else {
                // A valid request with a few bytes changed, then reframed.
                const QByteArray pdu = i % 4 ? readPdu(uint8_t(3 + (i / 2) % 2), byte(rng) * 4, byte(rng) % 130)
                                             : writePdu(uint8_t((i / 4) % 2 ? 16 : 25), byte(rng) * 4, QByteArray(byte(rng) % 130 * 2, '\7'));
                QByteArray body = pdu;
                // The empty check keeps the remainder below from dividing by zero.
                for (int k = 0; k < 2 && !body.isEmpty(); ++k)
                    body[byte(rng) % body.size()] = char(byte(rng));
                // Framed after the changes, so CRC or header fit the damaged body and the request
                // handling itself is put to the test.
                frame = link == LinkKind::Tcp ? modbus::TcpFrame(uint16_t(i), 1, body) : modbus::RtuFrame(1, body);
            }
            const sim::FrameScan scan = dev.scan(frame);
            if (scan.status == sim::FrameScan::Complete || scan.status == sim::FrameScan::Garbage) {
                // A caller drops `length` bytes and scans again: 0 would keep it in place for
                // ever, and more than the frame holds would run past its end.
                ASSERT_GE(scan.length, 1);
                ASSERT_LE(scan.length, frame.size());
            }
            // Frames that scan() did not accept are served whole, because serve() has to cope with
            // them as well.
            const QByteArray request = scan.status == sim::FrameScan::Complete ? frame.left(scan.length) : frame;
            QByteArray reply = dev.serve(request);
            if (!reply.isEmpty()) {
                if (link == LinkKind::Serial)
                    ASSERT_TRUE(modbus::RtuCrcOk(reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size())));
                else
                    ASSERT_EQ(simmb::be16(reply, 4), reply.size() - 6);
                // The hooks edit by fixed offsets, so they are run on replies of many lengths.
                dev.corruptCheck(reply);
                dev.misaddress(reply);
            }
            // The result is not compared; the call has to get through arbitrary requests, empty
            // ones included.
            dev.exceptionReply(request);
        }
    }
}
