// What the protocols tell the traffic hook about known exchanges: each
// frame's direction, bytes, meaning and the checks made on it, for the
// register protocol over RTU and TCP and for the 3640 block protocol.
#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "common/scripted_host.h"
#include "common/sim_peer.h"
#include "link/comm.h"
#include "link/traffic.h"
#include "meter/block_protocol.h"
#include "meter/modbus_frame.h"
#include "meter/register_protocol.h"

#include <gtest/gtest.h>
#include <vector>

using namespace modbus;
using traffic::Check;
using traffic::Direction;
using traffic::Record;

namespace {

// The frame parsers take uint8_t pointers while QByteArray holds char. The result points into the
// array, so it is good just as long as the array lives and stays unmodified.
const uint8_t* u8(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Every record published while it lives.
class Recorder {
public:
    // The observer captures this, so a Recorder must stay where it was built. records is declared
    // before m_id, so the vector already exists when the observer that fills it is registered.
    Recorder() : m_id(traffic::addObserver([this](const Record& r) { records.push_back(r); })) {}
    // The destructor body runs before the members go, so the observer is gone before the vector it
    // writes to.
    ~Recorder() { traffic::removeObserver(m_id); }
    std::vector<Record> records;

private:
    int m_id;
};

// "name:+" held, "name:-" failed; checks not made are left out.
QString checksOf(const Record& r)
{
    QStringList out;
    for (const Check& c : r.checks) {
        // A check that was not made adds nothing to the text, so a missing name in an expected
        // string is itself an assertion: the decoder stopped before that check or has no such
        // check for the frame.
        if (c.state != Check::NotMade)
            out << c.name + (c.state == Check::Passed ? ":+" : ":-");
    }
    return out.join(QLatin1Char(' '));
}

// gtest builds a new fixture for each test, so clock and host exist before the links and peers in
// the test body and outlive them.
class TrafficDecoding : public ::testing::Test {
protected:
    ManualClock clock;
    ScriptedHost host;
};

// One read whose first reply is damaged must show up as four records: request, bad reply, the same
// request again, good reply. The read still succeeds because the link repeats the request.
TEST_F(TrafficDecoding, RtuReadWithADamagedReplyThenAGoodOne)
{
    FakeLink peer;
    int replies = 0;
    peer.setResponder([&](FakeLink& p, const QByteArray& sent) {
        Request r;
        // A failed ASSERT here leaves just the responder, not the test. No reply is then sent, and
        // the assertions in the test body fail as well.
        ASSERT_EQ(ParseRtuRequest(u8(sent), sent.size(), r), ParseStatus::Ok);
        QByteArray reply = RtuFrame(1, ReadReplyPdu(3, QByteArray::fromHex("07CF07D0")));
        // Flips one bit in the last CRC byte of the first reply. The bytes before it stay intact,
        // so slave, function and length still pass and the CRC check alone fails.
        if (replies++ == 0)
            reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0x01);
        p.reply(reply, 5);
    });
    CComm link;
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    // Recording begins after the link is open, so the count below covers the exchange itself.
    Recorder rec;
    uint32_t v = 0;
    ASSERT_TRUE(ReadHoldingValues(link, 1, 1, &v, 1999));
    link.CloseLink();

    ASSERT_EQ(rec.records.size(), 4u);
    const Record& request = rec.records[0];
    EXPECT_EQ(request.direction, Direction::Sent);
    // Register 1999 travels as the zero-based address 1998. One 32-bit value takes two registers,
    // hence the count 2 and the range 1999-2000 in the meaning.
    EXPECT_EQ(request.bytes, RtuFrame(1, ReadRequestPdu(3, 1998, 2)));
    EXPECT_EQ(request.meaning, QStringLiteral("slave 1: read holding registers 1999-2000"));
    EXPECT_TRUE(request.checks.empty());
    EXPECT_FALSE(request.tcp);

    const Record& damaged = rec.records[1];
    EXPECT_EQ(damaged.direction, Direction::Received);
    // One byte each for slave, function and byte count, four data bytes and two CRC bytes make 9.
    EXPECT_EQ(damaged.bytes.size(), 9);
    EXPECT_EQ(damaged.meaning, QStringLiteral("reply: reply CRC error"));
    EXPECT_EQ(checksOf(damaged), QStringLiteral("slave:+ function:+ length:+ CRC:-"));
    EXPECT_FALSE(traffic::checksPassed(damaged.checks));

    // The repeat must be byte for byte the first request.
    EXPECT_EQ(rec.records[2].bytes, request.bytes);
    const Record& good = rec.records[3];
    EXPECT_EQ(good.meaning, QStringLiteral("reply: 1 value"));
    EXPECT_EQ(checksOf(good), QStringLiteral("slave:+ function:+ length:+ CRC:+"));
    EXPECT_EQ(traffic::hexText(good), traffic::hexText(RtuFrame(1, ReadReplyPdu(3, QByteArray::fromHex("07CF07D0"))), 0, 0));
}

// The meter confirms a privileged command by echoing its data, so the key crosses the line in both
// directions and has to be masked in the reply as well as in the request.
TEST_F(TrafficDecoding, RtuPrivilegedConfirmationHidesTheEchoedKey)
{
    FakeLink peer;
    peer.setResponder([&](FakeLink& p, const QByteArray& sent) {
        Request r;
        ASSERT_EQ(ParseRtuRequest(u8(sent), sent.size(), r), ParseStatus::Ok);
        p.reply(RtuFrame(1, PrivilegedReplyPdu(r.function, r.data)), 5);
    });
    CComm link;
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    Recorder rec;
    ASSERT_TRUE(SetPrivilegedKey("K3Y!"));
    ASSERT_TRUE(SendPrivilegedCommand(link, DspStart, 1));
    // The key is set through a free function, not on the link, so without this call the test key
    // would stay in place for later code in the same process.
    SetPrivilegedKey({});
    link.CloseLink();
    ASSERT_EQ(rec.records.size(), 2u);
    for (const Record& r : rec.records) {
        EXPECT_FALSE(r.bytes.contains("K3Y!"));
        // Slave and function stay readable and the four key bytes become stars. The test compares
        // the start of the text because the CRC follows the masked part.
        EXPECT_TRUE(traffic::hexText(r).startsWith(QStringLiteral("01 1C ** ** ** ** "))) << traffic::hexText(r).toStdString();
    }
    EXPECT_EQ(checksOf(rec.records[1]), QStringLiteral("slave:+ function:+ length:+ CRC:+"));
}

// Three exchanges over one link: a confirmed command, a reply with a bad length field and an
// exception. The frame checks run in order, and those after a bad length are not made.
TEST_F(TrafficDecoding, TcpRepliesAndTheHiddenKey)
{
    FakeLink peer;
    QByteArray nextReply;
    peer.setResponder([&](FakeLink& p, const QByteArray& sent) {
        Request r;
        ASSERT_EQ(ParseTcpRequest(u8(sent), sent.size(), r), ParseStatus::Ok);
        QByteArray reply = IsPrivileged(r.function) ? TcpFrame(r.transactionId, 1, PrivilegedReplyPdu(r.function, r.data))
                                                    : TcpFrame(r.transactionId, 1, ReadReplyPdu(3, QByteArray(8, '\1')));
        // While nextReply is empty the peer answers properly, using the transaction number of the
        // request. Once set, it replaces the reply, so its transaction number must be right
        // already: the command uses 1, the two reads 2 and 3.
        if (!nextReply.isEmpty())
            reply = nextReply;
        p.reply(reply, 5);
    });
    CComm link;
    ASSERT_TRUE(link.OpenLink(LinkTcpIp));
    // Keeps each failing read to a single request. Three exchanges then give the six records
    // expected below, replies at the odd indexes.
    link.m_retries = 1;
    Recorder rec;
    ASSERT_TRUE(SetPrivilegedKey("K3Y!"));
    ASSERT_TRUE(SendPrivilegedCommand(link, DspStop, 1));
    SetPrivilegedKey({});
    // A reply whose MBAP length is one too many, an exception.
    QByteArray tooLong = TcpFrame(2, 1, ReadReplyPdu(3, QByteArray(8, '\1')));
    // Byte 5 is the low byte of the MBAP length, after two bytes each of transaction and protocol
    // and the high length byte.
    tooLong[5] = static_cast<char>(tooLong[5] + 1);
    nextReply = tooLong;
    uint32_t values[2];
    EXPECT_FALSE(ReadHoldingValues(link, 2, 1, values, 1));
    nextReply = TcpFrame(3, 1, ExceptionPdu(3, IllegalDataAddress));
    EXPECT_FALSE(ReadHoldingValues(link, 2, 1, values, 1));
    link.CloseLink();

    ASSERT_EQ(rec.records.size(), 6u);
    const Record& key = rec.records[0];
    EXPECT_TRUE(key.tcp);
    EXPECT_EQ(key.meaning, QStringLiteral("slave 1: stop the DSP, transaction 1"));
    EXPECT_FALSE(key.bytes.contains("K3Y!")) << "the key never reaches an observer";
    // Transaction 1, protocol 0, length 6, unit 1, function 1B, then the key. The length counts
    // unit, function and the four key bytes.
    EXPECT_EQ(traffic::hexText(key), QStringLiteral("00 01 00 00 00 06 01 1B ** ** ** ** "));
    EXPECT_EQ(rec.records[1].meaning, QStringLiteral("reply: stop the DSP confirmed"));
    EXPECT_FALSE(rec.records[1].bytes.contains("K3Y!"));
    EXPECT_EQ(checksOf(rec.records[3]), QStringLiteral("transaction:+ protocol:+ length:-"));
    EXPECT_EQ(rec.records[3].meaning, QStringLiteral("reply: reply with a wrong length field"));
    EXPECT_EQ(rec.records[5].meaning, QStringLiteral("reply: exception 2 (illegal data address)"));
    // An exception reply carries the function code with its top bit set, 83 instead of 03, so the
    // function check fails although the frame around it is well formed.
    EXPECT_EQ(checksOf(rec.records[5]), QStringLiteral("transaction:+ protocol:+ length:+ unit:+ function:-"));
}

// The simulator sends the echo of the item request twice. The second copy must be recognised and
// dropped, or its 16 bytes would be taken for the start of the 40 data bytes.
TEST_F(TrafficDecoding, BlockProtocolItemWithARepeatedEcho)
{
    SimPeer sim;
    ASSERT_TRUE(sim.startSerial(QStringLiteral("3640"))) << sim.error().toStdString();
    CComm link;
    link.m_baud = 19200;
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    CBlockProtocol proto;
    // The attention echo is frame 1 and the echo of the item request frame 2, so the fault must be
    // set before ReceiveItem starts the exchange.
    sim.frameFaultAt(2, SimPeer::FrameFault::Repeat);   // the clock item's echo
    Recorder rec;
    uint8_t clockItem[40];
    ASSERT_TRUE(proto.ReceiveItem(link, block::ReadClock, clockItem));
    link.CloseLink();

    const block::Frame attention = block::buildFrame(block::Attention);
    const block::Frame request = proto.frame(block::ReadClock);
    const QByteArray attentionBytes(reinterpret_cast<const char*>(attention.data()), 16);
    const QByteArray requestBytes(reinterpret_cast<const char*>(request.data()), 16);
    // Sent frames have no checks. Echoes are checked for header, checksum and match with the
    // request, and the data for its length alone.
    struct Expected { Direction direction; QString meaning; QString checks; QByteArray bytes; };
    const Expected expected[] = {
        {Direction::Sent, "attention", "", attentionBytes},
        {Direction::Received, "echo: attention", "header:+ checksum:+ echo:+", attentionBytes},
        {Direction::Sent, "read real-time clock", "", requestBytes},
        {Direction::Received, "echo: read real-time clock", "header:+ checksum:+ echo:+", requestBytes},
        {Direction::Received, "dropped repeat: read real-time clock", "header:+ checksum:+ echo:+", requestBytes},
        {Direction::Received, "data of read real-time clock, 40 bytes", "length:+",
         QByteArray(reinterpret_cast<const char*>(clockItem), 40)},
    };
    // Must be fatal, because the loop indexes both lists by the same i.
    ASSERT_EQ(rec.records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.records[i].direction, expected[i].direction);
        EXPECT_EQ(rec.records[i].meaning, expected[i].meaning);
        EXPECT_EQ(checksOf(rec.records[i]), expected[i].checks);
        EXPECT_EQ(rec.records[i].bytes, expected[i].bytes);
    }
}

// An intact frame that answers some other request must not end the exchange. Attention drops it,
// goes on reading and still succeeds with the echo behind it.
TEST_F(TrafficDecoding, BlockProtocolStrayAndUnansweredFrames)
{
    FakeLink peer;
    const block::Frame attention = block::buildFrame(block::Attention);
    const block::Frame stray = block::buildFrame(block::ReadPaths);
    peer.setResponder([&](FakeLink& p, const QByteArray&) {
        // an answer to an earlier frame first, then the echo; the item never comes
        p.reply(QByteArray(reinterpret_cast<const char*>(stray.data()), 16) +
                    QByteArray(reinterpret_cast<const char*>(attention.data()), 16),
                5);
    });
    CComm link;
    ASSERT_TRUE(link.OpenLink(LinkRs232));
    CBlockProtocol proto;
    Recorder rec;
    ASSERT_TRUE(proto.Attention(link));
    link.CloseLink();
    ASSERT_EQ(rec.records.size(), 3u);
    EXPECT_EQ(rec.records[1].meaning, QStringLiteral("dropped: read path parameters (not the echo of attention)"));
    // The stray frame is well formed, so header and checksum pass and the echo check is what
    // rejects it.
    EXPECT_EQ(checksOf(rec.records[1]), QStringLiteral("header:+ checksum:+ echo:-"));
    EXPECT_EQ(rec.records[2].meaning, QStringLiteral("echo: attention"));
}

// Masking acts on the stored record, not just on its text: the bytes are zeroed when the record is
// made, and hexText shows stars at the same places.
TEST(TrafficRecords, HexChecksAndMasks)
{
    traffic::Note note;
    // Offset 1 and length 2 cover 50 and 4C. The neighbours 0A and FF must survive, which shows
    // both ends of the mask are exact.
    note.maskOffset = 1;
    note.maskLength = 2;
    note.checks = {{"CRC", Check::Passed}, {"slave", Check::Failed}, {"length", Check::NotMade}};
    const uint8_t bytes[] = {0x0A, 0x50, 0x4C, 0xFF};
    const Record r = traffic::makeRecord(Direction::Received, bytes, 4, note, false);
    EXPECT_EQ(r.bytes, QByteArray::fromHex("0A0000FF"));
    EXPECT_EQ(traffic::hexText(r), QStringLiteral("0A ** ** FF "));
    EXPECT_EQ(traffic::checksText(r.checks), QStringLiteral("CRC ok, slave FAILED"));
    EXPECT_FALSE(traffic::checksPassed(r.checks));
    // A check that was not made does not count as a failure, neither here nor in checksText, which
    // leaves it out.
    EXPECT_TRUE(traffic::checksPassed({{"CRC", Check::Passed}, {"length", Check::NotMade}}));
}

}  // namespace
