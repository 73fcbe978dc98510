// The register protocol on a link, against a scripted peer in virtual time:
// frames, time units, retries, reply checks, limits and the privileged key.
#include "link/comm.h"
#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "meter/modbus_frame.h"
#include "meter/register_protocol.h"
#include "platform/tick_clock.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "base/file_utils.h"
#include "base/inistore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

using namespace modbus;

namespace {

// A view, not a copy: the pointer holds only as long as the array lives and is not modified.
const uint8_t* u8(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// A meter whose holding register r holds r, input register r holds r + 1000.
// `tamper` may rewrite each reply before it goes out (nullopt: stay silent).
struct Meter {
    // The address put into replies. It is not taken from the request, so a test that talks to
    // another slave has to set it, and one that wants a wrong sender can.
    uint8_t slave = 1;
    // Time from the request to its reply, handed to the peer with each answer.
    int64_t delayMs = 5;
    // The index is the zero-based position in requests, so clearing that list makes the next
    // request number 0 again.
    std::function<QByteArray(const Request&, QByteArray reply, int index)> tamper;
    std::vector<Request> requests;
    // Data bytes of the latest write only, in the order they had on the wire.
    QByteArray holdingWritten;

    // The responder keeps a pointer to this object, so the Meter must stay where it is for as long
    // as the peer can be sent anything.
    void attach(FakeLink& peer)
    {
        peer.setResponder([this](FakeLink& p, const QByteArray& sent) { answer(p, sent); });
    }

    // Parses the request in the framing of the link, records it, builds the matching reply and
    // lets tamper change it before it is queued. The request is recorded first, so it counts even
    // when no reply follows.
    void answer(FakeLink& peer, const QByteArray& sent)
    {
        const bool tcp = peer.link && peer.link->m_isTcp;
        Request r;
        const ParseStatus status = tcp ? ParseTcpRequest(u8(sent), sent.size(), r)
                                       : ParseRtuRequest(u8(sent), sent.size(), r);
        // A request that does not parse fails the test and gets no reply.
        ASSERT_EQ(status, ParseStatus::Ok);
        requests.push_back(r);
        QByteArray pdu;
        if (IsRead(r.function)) {
            QByteArray data;
            for (int i = 0; i < r.registers; ++i) {
                // The address on the wire is one less than the register number, hence the + 1. An
                // input read at address 10 gives 10 + 1 + 2 + 1000 = 1013 for its third register,
                // which is number 13.
                const int value = r.address + 1 + i + (r.function == ReadInput ? 1000 : 0);
                // Within a register the high byte goes first; the low-before-high order of the
                // values applies to whole registers only.
                data.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
            }
            pdu = ReadReplyPdu(r.function, data);
        } else if (IsWrite(r.function)) {
            holdingWritten = r.data;
            pdu = WriteReplyPdu(r.function, r.address, r.registers);
        } else {
            pdu = PrivilegedReplyPdu(r.function, r.data);
        }
        QByteArray reply = tcp ? TcpFrame(r.transactionId, slave, pdu) : RtuFrame(slave, pdu);
        if (tamper)
            reply = tamper(r, reply, static_cast<int>(requests.size()) - 1);
        // Empty means silence, or that tamper has already queued replies of its own.
        if (!reply.isEmpty())
            peer.reply(reply, delayMs);
    }
};

// Runs each test once per kind of link given as the parameter. The answering meter is attached
// before the link is opened, so no request can go out without a responder in place.
class RegisterProtocol : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        meter.attach(peer);
        ASSERT_TRUE(link.OpenLink(GetParam()));
    }
    void TearDown() override { link.CloseLink(); }
    bool tcp() const { return GetParam() == LinkTcpIp; }
    // Reply wait of one attempt as the link counts it.
    int64_t waitOf(int64_t unit) const { return tcp() ? 50 + 2 * unit : unit; }
    // Times between successive sends: five attempts give four gaps, so the wait after the last
    // attempt is not covered. With fewer than two sends the result is empty and a loop over it
    // checks nothing.
    std::vector<int64_t> gaps() const
    {
        std::vector<int64_t> out;
        for (size_t i = 1; i < peer.sentAt.size(); ++i)
            out.push_back(peer.sentAt[i] - peer.sentAt[i - 1]);
        return out;
    }

    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    Meter meter;
    CComm link;
};

INSTANTIATE_TEST_SUITE_P(Framing, RegisterProtocol, ::testing::Values(LinkRs232, LinkTcpIp),
                         [](const auto& info) { return info.param == LinkTcpIp ? "Tcp" : "Rtu"; });

TEST_P(RegisterProtocol, ReadsDecodeValuesOfBothTables)
{
    uint32_t values[62] = {};
    // The argument order differs between the calls: reads take count, slave, destination and first
    // register, writes take count, first register, slave and source. With small numbers a mix-up
    // compiles and may even pass.
    ASSERT_TRUE(ReadHoldingValues(link, 62, 1, values, 1));
    ASSERT_EQ(meter.requests.size(), 1u);
    EXPECT_EQ(meter.requests[0].function, ReadHolding);
    EXPECT_EQ(meter.requests[0].address, 0);
    // Two registers make one 32-bit value, so 62 values ask for 124 registers.
    EXPECT_EQ(meter.requests[0].registers, 124);
    // Low-order register first: value k is (register 2k+2 << 16) | register 2k+1.
    EXPECT_EQ(values[0], (2u << 16) | 1u);
    EXPECT_EQ(values[61], (124u << 16) | 123u);

    uint32_t live[2] = {};
    ASSERT_TRUE(ReadInputValues(link, 2, 1, live, 11));
    EXPECT_EQ(meter.requests[1].function, ReadInput);
    EXPECT_EQ(meter.requests[1].address, 10);
    // Value 1 of a read from register 11 lies in registers 13 and 14, which hold 1013 and 1014.
    EXPECT_EQ(live[1], (1014u << 16) | 1013u);
    EXPECT_EQ(peer.sent.size(), 2u);
    EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(ReplyStatus::Ok));
    EXPECT_TRUE(LastRegisterError(link).isEmpty());
}

// For tests that rest on transaction ids, which serial frames do not carry. Being a fixture of its
// own, it needs its own instantiation and does not rerun the tests of its base.
class RegisterProtocolTcp : public RegisterProtocol {};
INSTANTIATE_TEST_SUITE_P(Framing, RegisterProtocolTcp, ::testing::Values(LinkTcpIp),
                         [](const auto&) { return "Tcp"; });

TEST_P(RegisterProtocolTcp, TransactionIdsCountFromOneAndWrap)
{
    uint32_t v;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999));
    ASSERT_EQ(meter.requests.size(), 3u);
    EXPECT_EQ(meter.requests[0].transactionId, 1);
    EXPECT_EQ(meter.requests[2].transactionId, 3);
    // The member holds the id last used and is raised before a send, so the next request carries 0
    // after wrapping at 16 bits.
    link.m_transactionId = 0xFFFF;
    ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999));
    EXPECT_EQ(meter.requests[3].transactionId, 0);
}

// One attempt for a single value waits 50 + 2 * 15 * (4 + 13) = 560 ms, and the reply takes 610.
// It therefore arrives 50 ms into the following attempt, where its transaction id no longer
// matches. All five attempts pass this way, and the result is no reply, not a bad one.
TEST_P(RegisterProtocolTcp, LateReplyOfAnEarlierTransactionIsNoAnswer)
{
    // Each reply comes so late that it lands in the next attempt's wait:
    // it is passed over there, and no attempt gets its own in time.
    meter.delayMs = 2 * 15 * (4 + 13) + 100;
    uint32_t v = 0;
    EXPECT_FALSE(ReadHoldingValues(link, 1, 1, &v, 1999));
    EXPECT_EQ(meter.requests.size(), 5u);
    EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(ReplyStatus::NoReply));
    EXPECT_EQ(v, 0u);
}

TEST_P(RegisterProtocolTcp, AReplyToAnEarlierRequestIsPassedOverAndTheRightOneTaken)
{
    // What a cancelled or timed-out request leaves on the line: its reply
    // arrives just before the one the new request waits for. Whatever its
    // size, the first attempt takes the right reply.
    const QByteArray shortStale = TcpFrame(77, 1, WriteReplyPdu(WriteMultiple, 0, 2));
    // 248 data bytes are 62 values, as in the longest read tested here, and far more than the
    // reply awaited. The ids 77 and 78 lie well above the few this test uses, so neither can match
    // a live request.
    const QByteArray longStale = TcpFrame(78, 1, ReadReplyPdu(ReadHolding, QByteArray(248, '\x11')));
    for (const QByteArray& stale : {shortStale, longStale, shortStale + longStale}) {
        meter.requests.clear();
        // The lambda refers to the loop variable, so it is good for this round only; each round,
        // and the code after the loop, installs a new one.
        meter.tamper = [&](const Request&, QByteArray reply, int) { return stale + reply; };
        uint32_t v = 0;
        ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999)) << stale.size();
        EXPECT_EQ(meter.requests.size(), 1u);
        // One request was enough, so the stale bytes cost no attempt, and the value comes from
        // registers 1999 and 2000.
        EXPECT_EQ(v, (2000u << 16) | 1999u);
        const float one = 1.0f;
        ASSERT_TRUE(WriteValues(link, 1, 1, 1, &one)) << stale.size();
        EXPECT_EQ(meter.requests.size(), 2u);
    }
    // A frame of another transaction that is not well formed is still a bad reply.
    meter.requests.clear();
    meter.tamper = [](const Request&, QByteArray reply, int index) {
        if (index == 0) {
            // Bytes 0 and 1 of the header are the transaction id, bytes 2 and 3 the protocol id,
            // which is 0 in a proper frame.
            reply[1] = static_cast<char>(reply[1] + 1);   // another transaction
            reply[3] = 1;                                 // and protocol id 1
        }
        return reply;
    };
    uint32_t v = 0;
    ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999));
    // The malformed frame used up the first attempt, unlike the well-formed stale ones above.
    EXPECT_EQ(meter.requests.size(), 2u);
}

TEST_P(RegisterProtocol, SilentMeterGetsEveryAttemptItsFullTime)
{
    meter.tamper = [](const Request&, QByteArray, int) { return QByteArray(); };
    // Filled with 7 so that a write into the buffer on failure would show.
    uint32_t values[2] = {7, 7};
    EXPECT_FALSE(ReadHoldingValues(link, 2, 1, values, 1));
    ASSERT_EQ(peer.sent.size(), 5u);
    // The 8 is the data bytes of two values. Over TCP the unit is 15 * 21 = 315, so an attempt
    // waits 50 + 630 = 680 ms; on the serial link it is 160 + 260 = 420 ms.
    const int64_t unit = tcp() ? 15 * (8 + 13) : 20 * 8 + 260;
    for (int64_t gap : gaps())
        EXPECT_EQ(gap, waitOf(unit));
    EXPECT_EQ(values[0], 7u);   // nothing written on failure
    EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(ReplyStatus::NoReply));

    // Both lists have to be cleared: gaps() works on sentAt alone, and an old entry would add a
    // false gap.
    peer.sent.clear();
    peer.sentAt.clear();
    const float source[3] = {1, 2, 3};
    EXPECT_FALSE(WriteValues(link, 3, 1, 1, source));
    ASSERT_EQ(peer.sent.size(), 5u);
    // Three values are 12 bytes, so the unit is 720. With the extra 150 between write attempts the
    // gap is 870 ms on the serial link and 50 + 1440 + 150 = 1640 ms over TCP.
    for (int64_t gap : gaps())
        EXPECT_EQ(gap, waitOf(60 * 12) + 150);
}

TEST_P(RegisterProtocol, BadRepliesFailTheAttemptAndTheNextOneFollows)
{
    // Each of the first four replies is wrong in its own way; the fifth is good.
    meter.tamper = [this](const Request& r, QByteArray reply, int index) -> QByteArray {
        // Offset of the function code. The slave address is the byte before it in both framings
        // and the byte count of a read reply the byte after it, so the first two cases need no
        // branch.
        const size_t at = tcp() ? kMbapSize : 1;
        switch (index) {
        case 0: reply[static_cast<int>(at) - 1] = 9; break;                 // another slave
        // Two values make 8 data bytes, so a count of 4 contradicts the request.
        case 1: reply[static_cast<int>(at) + 1] = 4; break;                 // byte count
        // On the serial link the last byte belongs to the CRC. A TCP frame has no checksum and its
        // last byte is data, which could not be recognised as wrong, so there the transaction id
        // is changed too.
        case 2: reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0x55);
                if (tcp()) reply[0] = static_cast<char>(reply[0] ^ 0x40);   // CRC / transaction
                break;
        case 3: reply.chop(1); break;                                       // one byte short
        default: break;
        }
        (void)r;
        return reply;
    };
    uint32_t values[2] = {};
    ASSERT_TRUE(ReadHoldingValues(link, 2, 1, values, 1));
    // Five is the whole allowance, so each bad reply cost exactly one attempt and the last one
    // succeeded.
    EXPECT_EQ(peer.sent.size(), 5u);
    EXPECT_EQ(values[1], (4u << 16) | 3u);
}

// An exception ends only the wait of its attempt; the request is still repeated until all five
// attempts are used up.
TEST_P(RegisterProtocol, ExceptionReplyEndsTheAttemptAtOnceAndKeepsItsCode)
{
    meter.tamper = [this](const Request& r, QByteArray, int) {
        return tcp() ? TcpFrame(r.transactionId, 1, ExceptionPdu(r.function, IllegalDataAddress))
                     : RtuFrame(1, ExceptionPdu(r.function, IllegalDataAddress));
    };
    uint32_t values[4];
    EXPECT_FALSE(ReadHoldingValues(link, 4, 1, values, 1));
    EXPECT_EQ(peer.sent.size(), 5u);
    // The reply takes 5 ms. The serial link goes on at once, while TCP first sits out its 50 ms
    // lead-in; neither waits for the rest of the time a silent meter would get.
    for (int64_t gap : gaps())
        EXPECT_EQ(gap, tcp() ? 50 : meter.delayMs);   // the reply is in by the end of the lead-in
    EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(ReplyStatus::Exception));
    EXPECT_EQ(link.m_lastExceptionCode, IllegalDataAddress);
    EXPECT_EQ(LastRegisterError(link), QStringLiteral("exception 2 (illegal data address)"));

    const float v = 1;
    EXPECT_FALSE(WriteValues(link, 1, 1, 1, &v));
    EXPECT_EQ(link.m_lastExceptionCode, IllegalDataAddress);
}

TEST_P(RegisterProtocol, WritesSwapWordsAndCheckTheirReply)
{
    const float values[2] = {1.0f, -2.0f};
    ASSERT_TRUE(WriteValues(link, 2, 123, 1, values));
    ASSERT_EQ(meter.requests.size(), 1u);
    EXPECT_EQ(meter.requests[0].function, WriteMultiple);
    EXPECT_EQ(meter.requests[0].address, 122);
    EXPECT_EQ(meter.requests[0].registers, 4);
    // 1.0f is 3F800000 and -2.0f is C0000000. The low word goes first, which gives 0000 3F80 and
    // 0000 C000.
    EXPECT_EQ(meter.holdingWritten, QByteArray::fromHex("00003F800000C000"));

    ASSERT_TRUE(WriteBlockValues(link, 2, 951, 1, values));
    EXPECT_EQ(meter.requests[1].function, BlockWrite);

    // A reply from another slave is no confirmation.
    meter.slave = 2;
    // The frame is built for slave 2 and correct in itself, so the address is the only ground for
    // refusing it.
    EXPECT_FALSE(WriteValues(link, 2, 1, 1, values));
    EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(ReplyStatus::WrongSlave));
}

// Refused calls must fail before anything reaches the link. The number of frames sent and the
// clock are compared around all the cases, so a refusal that came only after a wait or a retry
// would show too.
TEST_P(RegisterProtocol, RequestsOutsideTheLimitsAreNeverSent)
{
    std::vector<uint32_t> buffer(64, 0);
    // A long but permitted write first, so the refusals below do not come from a link that cannot
    // send at all.
    EXPECT_TRUE(WriteValues(link, 61, 1, 1, buffer.data()));
    const size_t sent = peer.sent.size();
    struct Case { const char* name; std::function<bool()> call; };
    // A value takes two registers, so two values from 9997 reach 10000 and two from 49997 reach
    // 50000, each one past the end. Function 16 is the ordinary multiple write and so no
    // privileged command. The lambdas refer to link and buffer and run only in the loop below.
    const Case cases[] = {
        {"write 63 values", [&] { return WriteValues(link, 63, 1, 1, buffer.data()); }},
        {"write past 9999", [&] { return WriteValues(link, 2, 9997, 1, buffer.data()); }},
        {"read past 49999", [&] { return ReadHoldingValues(link, 2, 1, buffer.data(), 49997); }},
        {"read 63 values", [&] { return ReadHoldingValues(link, 63, 1, buffer.data(), 1); }},
        {"read no values", [&] { return ReadHoldingValues(link, 0, 1, buffer.data(), 1); }},
        {"register 0", [&] { return ReadInputValues(link, 1, 1, buffer.data(), 0); }},
        {"broadcast slave", [&] { return ReadHoldingValues(link, 1, 0, buffer.data(), 1); }},
        {"slave 248", [&] { return WriteValues(link, 1, 1, 248, buffer.data()); }},
        {"no destination", [&] { return ReadHoldingValues(link, 1, 1, nullptr, 1); }},
        {"not privileged", [&] { return SendPrivilegedCommand(link, 16, 1); }},
    };
    const int64_t before = TickCount();
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(link.m_lastReplyStatus, static_cast<int32_t>(ReplyStatus::NotSent)) << c.name;
    }
    EXPECT_EQ(peer.sent.size(), sent);
    EXPECT_EQ(TickCount(), before);
    // The edges themselves are allowed.
    EXPECT_TRUE(ReadHoldingValues(link, 1, 1, buffer.data(), 49998));
    EXPECT_TRUE(WriteValues(link, 1, 9998, 1, buffer.data()));
    // The simulated meter answers with its own address, so it has to be changed along with the
    // request or the reply would count as one from a wrong slave.
    meter.slave = 247;   // the highest address a meter may have
    EXPECT_TRUE(ReadHoldingValues(link, 1, 247, buffer.data(), 1));
    EXPECT_EQ(meter.requests.back().unit, 247);
}

// The key is written straight into the settings, past the check in SetPrivilegedKey, so it is the
// reading side that must cope with a wrong length. Four characters are taken as stored; three or
// five give the default.
TEST(RegisterPrivilegedKey, StoredKeyOfAnotherLengthReadsAsTheDefault)
{
    const QString folder = testenv::freshDir(QStringLiteral("key"));
    // Kept so that the start folder can be put back for the tests that follow.
    const QString before = StartFolder();
    setStartFolder(folder);
    const QString group = QString::fromLatin1(kPrivilegedKeyGroup);
    const QString name = QString::fromLatin1(kPrivilegedKeyName);
    struct Case { const char* stored; const char* key; };
    for (const Case& c : {Case{"WXYZ", "WXYZ"}, Case{"ABC", kDefaultPrivilegedKey},
                          Case{"ABCDE", kDefaultPrivilegedKey}, Case{"", kDefaultPrivilegedKey}}) {
        ASSERT_TRUE(SetString(group, name, QString::fromLatin1(c.stored), AppSettingsPath()));
        // The new value shows up at once in each round, so the key may not be cached from an
        // earlier read.
        EXPECT_EQ(PrivilegedKey(), QByteArray(c.key)) << c.stored;
    }
    setStartFolder(before);
}

TEST_P(RegisterProtocol, PrivilegedCommandCarriesTheKeyAndOneAttempt)
{
    ASSERT_TRUE(SetPrivilegedKey("TEST"));
    ASSERT_TRUE(SendPrivilegedCommand(link, DspStop, 1));
    ASSERT_EQ(meter.requests.size(), 1u);
    EXPECT_EQ(meter.requests[0].function, DspStop);
    EXPECT_EQ(meter.requests[0].data, QByteArray("TEST"));
    // Only the serial link is flushed for a privileged command.
    EXPECT_EQ(peer.flushes, tcp() ? 0 : 1);

    meter.tamper = [](const Request&, QByteArray, int) { return QByteArray(); };
    const int64_t before = TickCount();
    EXPECT_FALSE(SendPrivilegedCommand(link, DspTransfer, 1));
    EXPECT_EQ(meter.requests.size(), 2u);
    // The single attempt waits 4500 ms on the serial link and 50 + 9000 = 9050 ms over TCP; a
    // second one would double this.
    EXPECT_EQ(TickCount() - before, waitOf(4500));
    // A refused key leaves the one set before in force.
    EXPECT_FALSE(SetPrivilegedKey("TOOLONG"));
    EXPECT_EQ(PrivilegedKey(), QByteArray("TEST"));
    // An empty key brings back the default, which also keeps the test key from reaching later
    // tests.
    ASSERT_TRUE(SetPrivilegedKey({}));
    EXPECT_EQ(PrivilegedKey(), QByteArray(kDefaultPrivilegedKey));
}

// With no delay the reply may already be in when the send returns. Input must not be discarded
// between the send and the wait: a privileged command has only one attempt, so a lost reply would
// fail it.
TEST_P(RegisterProtocol, PrivilegedReplyThatArrivesDuringTheSendIsKept)
{
    // Over TCP the send may dispatch events (a reconnect does), so a
    // meter on a fast network can answer before the send returns.
    if (!tcp())
        GTEST_SKIP() << "a serial meter cannot answer before the request is on the wire";
    meter.delayMs = 0;
    EXPECT_TRUE(SendPrivilegedCommand(link, DspStop, 1));
    EXPECT_EQ(meter.requests.size(), 1u);
}

TEST_P(RegisterProtocol, ReplyInPiecesIsComplete)
{
    meter.tamper = [this](const Request&, QByteArray reply, int) {
        // The serial reply has 9 bytes and is cut into 3, 4 and 2; the TCP one has 13 and is cut
        // into 3, 4 and 6, the first cut falling inside its header. The last piece comes after 60
        // ms, well within one attempt.
        peer.reply(reply.left(3), 10);
        peer.reply(reply.mid(3, 4), 30);
        peer.reply(reply.mid(7), 60);
        // The pieces are queued already; an empty result keeps answer() from sending the whole
        // reply again.
        return QByteArray();
    };
    uint32_t v = 0;
    ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999));
    EXPECT_EQ(v, (2000u << 16) | 1999u);
    // A single send shows that an incomplete reply was waited for and not taken as a bad one.
    EXPECT_EQ(peer.sent.size(), 1u);
}

TEST(RegisterTrafficLog, TcpTrafficIsLoggedWithTheKeyMasked)
{
    ManualClock clock;
    const QString folder = testenv::freshDir(QStringLiteral("iplog"));
    // The folder is shared by all CComm objects, so it is reset after the block.
    CComm::SetTrafficLogFolder(folder);
    {
        // The block ends the life of the link before the log is read.
        FakeLink peer;
        Meter meter;
        meter.attach(peer);
        CComm link;
        link.m_logTraffic = true;
        ASSERT_TRUE(link.OpenLink(LinkTcpIp));
        SetPrivilegedKey("K3Y!");
        ASSERT_TRUE(SendPrivilegedCommand(link, DspStart, 1));
        uint32_t v;
        ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999));
        // Puts the default key back for other tests.
        SetPrivilegedKey({});
    }
    CComm::SetTrafficLogFolder({});

    QFile log(folder + QStringLiteral("/iplog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // These are the hex codes of the four characters of the key set above, in the form the log
    // would print them.
    EXPECT_FALSE(text.contains("4B 33 59 21")) << text.constData();
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 5);
    // The line break is written ahead of each entry and not after it. The file therefore starts
    // with an empty line, and the last entry has no carriage return.
    EXPECT_EQ(lines[0], "\r");
    EXPECT_EQ(lines[1], "00 01 00 00 00 06 01 1C ** ** ** ** \r");   // privileged request
    EXPECT_EQ(lines[2], "00 01 00 00 00 06 01 1C \r");                // its 8 reply bytes
    // 07 CE is 1998, the address of register 1999, and 00 02 is the two registers of one value.
    EXPECT_EQ(lines[3], "00 02 00 00 00 06 01 03 07 CE 00 02 \r");    // read request
    // The data are registers 1999 (07 CF) and 2000 (07 D0), the low-order one first.
    EXPECT_EQ(lines[4], "00 02 00 00 00 07 01 03 04 07 CF 07 D0 ");   // read reply
}

}  // namespace
