// CComm against a scripted peer in virtual time: the receive buffer, the
// wait, opening each link kind, the reconnect of a TCP send, the traffic log.
#include "link/comm.h"
#include "common/fake_link.h"
#include "common/manual_clock.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include "common/scripted_host.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Drives one CComm through open, send, wait and close against a scripted FakeLink, with a
// ManualClock behind TickCount so that elapsed times can be compared exactly. A test queues
// replies as bytes plus a delay in ticks; they come in while the link waits or while PumpDelay
// runs. It then checks the returned count, the unread bytes and the time taken. What the link
// sent, opened and dialled is read back from the peer, and reported errors from the host. The last
// test does without the fixture so that the link can outlive its peer.
class Comm : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the link is closed while its peer still exists.
    void TearDown() override { link.CloseLink(); }
    // A failed ASSERT leaves only this helper, not the test that called it, so later failures in
    // that test may just follow from the open.
    void open(int32_t kind) { ASSERT_TRUE(link.OpenLink(kind)); }

    // Members are destroyed in reverse order: the link goes first, and the clock, host and peer
    // outlast it.
    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    CComm link;
};

TEST_F(Comm, ReplyInPiecesCompletesAndSurplusStaysUnread)
{
    open(LinkRs232);
    // The three delays all count from now: 2 bytes are in at 10, 5 at 20 and 8 at 30. The first
    // wait ends at 20 and leaves "e", which the second wait joins with "fgh".
    peer.reply("ab", 10);
    peer.reply("cde", 20);
    peer.reply("fgh", 30);
    char out[8] = {};
    const int64_t start = TickCount();
    EXPECT_EQ(link.WaitForBytes(out, 4, 1000, false), 4u);
    EXPECT_EQ(QByteArray(out, 4), "abcd");
    EXPECT_EQ(TickCount() - start, 20);     // taken when the fourth byte came
    EXPECT_EQ(link.unreadCount(), 1u);
    EXPECT_EQ(link.WaitForBytes(out, 4, 1000, false), 4u);
    EXPECT_EQ(QByteArray(out, 4), "efgh");
    EXPECT_EQ(link.unreadCount(), 0u);
    EXPECT_EQ(link.writeCount(), 0u);       // empty again: the next reply starts at 0
}

TEST_F(Comm, TimedOutWaitWithAndWithoutPartialReplies)
{
    open(LinkRs232);
    peer.reply("xyz", 5);
    char out[8] = {};
    const int64_t start = TickCount();
    // The last argument decides what a timeout does with a partial reply: false returns 0 and
    // leaves the bytes unread, true hands over what has come and empties the buffer.
    EXPECT_EQ(link.WaitForBytes(out, 5, 100, false), 0u);
    EXPECT_EQ(TickCount() - start, 100);
    EXPECT_EQ(link.unreadCount(), 3u);      // kept
    EXPECT_EQ(link.WaitForBytes(out, 5, 100, true), 3u);
    EXPECT_EQ(QByteArray(out, 3), "xyz");
    EXPECT_EQ(link.unreadCount(), 0u);
    // Never more than wanted, and the surplus of a timed-out wait is gone.
    peer.reply("123", 0);
    peer.reply("4567", 200);
    // All three bytes are due at once, so this wait completes instead of timing out, and its
    // surplus "3" stays for the next one.
    EXPECT_EQ(link.WaitForBytes(out, 2, 100, true), 2u);
    EXPECT_EQ(link.unreadCount(), 1u);
    EXPECT_EQ(link.WaitForBytes(out, 6, 100, true), 1u);    // "3"; "4567" not in yet
    EXPECT_EQ(link.unreadCount(), 0u);
    EXPECT_EQ(link.WaitForBytes(out, 0, 100, true), 0u);
}

TEST_F(Comm, DeadlineDecidesBetweenCompleteAndTimedOut)
{
    open(LinkRs232);
    struct Case { int64_t lastByteAt; uint32_t result; };
    // The deadline itself still counts: with a limit of 100 a last byte at 100 completes the
    // reply, one at 101 is too late.
    for (const Case c : {Case{99, 3}, Case{100, 3}, Case{101, 0}}) {
        link.ClearReceive();
        peer.reply("ab", 0);
        peer.reply("c", c.lastByteAt);
        char out[4] = {};
        const int64_t start = TickCount();
        EXPECT_EQ(link.WaitForBytes(out, 3, 100, false), c.result) << c.lastByteAt;
        EXPECT_EQ(TickCount() - start, std::min<int64_t>(c.lastByteAt, 100));
        // Moves past the byte due at 101, so that no reply is still pending when a round ends.
        PumpDelay(10);
    }
}

TEST_F(Comm, NetworkLinksWaitTwiceAsLongAfterALeadIn)
{
    struct Case { int32_t kind; int64_t expected; };
    // For a limit of 300 the serial link waits 300, the modem 2 * 300 = 600, and TCP 2 * 300 + 50
    // = 650.
    for (const Case c : {Case{LinkRs232, 300}, Case{LinkTcpIp, 650}, Case{LinkModem, 600}}) {
        open(c.kind);
        const int64_t start = TickCount();
        char out[1];
        EXPECT_EQ(link.WaitForBytes(out, 1, 300, true), 0u);
        EXPECT_EQ(TickCount() - start, c.expected) << "kind " << c.kind;
        link.CloseLink();
    }
    // A closed link has no time at all.
    const int64_t start = TickCount();
    char out[1];
    EXPECT_EQ(link.WaitForBytes(out, 1, 300, true), 0u);
    EXPECT_EQ(TickCount(), start);
}

TEST_F(Comm, OverflowDropsTheExcessAndFailsTheWait)
{
    open(LinkRs232);
    link.OnControlData(QByteArray(CComm::kRxBufferSize - 10, 'a'));
    // Only 10 bytes are still free, so 10 of these 30 are stored and 20 are counted as dropped.
    link.OnControlData(QByteArray(30, 'b'));
    EXPECT_TRUE(link.overflowed());
    EXPECT_EQ(link.droppedBytes(), 20u);
    EXPECT_EQ(link.unreadCount(), CComm::kRxBufferSize);
    std::vector<char> out(CComm::kRxBufferSize);
    // The full buffer holds far more than 4 bytes, yet the wait gives nothing, even with partial
    // data allowed: after an overflow the content is discarded as a whole.
    EXPECT_EQ(link.WaitForBytes(out.data(), 4, 100, true), 0u);
    EXPECT_EQ(link.unreadCount(), 0u);
    // The next request starts clean.
    link.ClearReceive();
    EXPECT_FALSE(link.overflowed());
    peer.reply("ok", 1);
    EXPECT_EQ(link.WaitForBytes(out.data(), 2, 100, false), 2u);
}

TEST_F(Comm, SendEmptiesTheBufferAndADueLateReplyWithIt)
{
    open(LinkRs232);
    peer.reply("late", 10);
    PumpDelay(20);                      // the late reply arrives during a pause
    link.SendBytes("Q", 1);
    char out[4];
    // The late bytes were already in the buffer when "Q" was sent, and the send dropped them, so
    // they cannot pass for its answer.
    EXPECT_EQ(link.WaitForBytes(out, 4, 50, true), 0u);
    ASSERT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(peer.sent[0], "Q");
}

TEST_F(Comm, SerialOpenThatReportsNoPortStaysClosed)
{
    peer.reportedPort = 0;
    // The peer is not told to fail here; a reported port of 0 alone makes the open fail.
    EXPECT_FALSE(link.OpenLink(LinkRs232));
    EXPECT_EQ(link.m_linkState, LinkClosed);
    EXPECT_FALSE(link.m_connected);
    peer.reportedPort = 4;
    EXPECT_TRUE(link.OpenLink(LinkRs485));
    EXPECT_EQ(link.m_comPort, 4);
    EXPECT_EQ(link.m_linkState, LinkOpenSerial);
    EXPECT_FALSE(link.m_isTcp);
    peer.failOpen = true;
    // The RS-485 link is still open at this point; a failed open does not fall back to it but
    // leaves the link closed.
    EXPECT_FALSE(link.OpenLink(LinkTcpIp));
    EXPECT_FALSE(link.m_isTcp);
    EXPECT_EQ(link.m_linkState, LinkClosed);
}

TEST_F(Comm, ModemCallEndsConnectedFailedOrAtItsBound)
{
    link.m_phone = QStringLiteral("5551234");
    peer.dialDelayMs = 3000;
    const int64_t t0 = TickCount();
    ASSERT_TRUE(link.OpenLink(LinkModem));
    EXPECT_EQ(TickCount() - t0, 3000);
    EXPECT_EQ(peer.lastPhone, QStringLiteral("5551234"));
    EXPECT_EQ(link.m_linkState, LinkOpenNetwork);
    EXPECT_FALSE(link.m_isTcp);

    // A failed call is dialled again, three calls in all, with a pause between.
    peer.dial = FakeLink::Dial::Fail;
    peer.dialDelayMs = 500;
    peer.dials = 0;
    const int64_t t1 = TickCount();
    EXPECT_FALSE(link.OpenLink(LinkModem));
    EXPECT_EQ(peer.dials, 3);
    // Three calls of 500 and the two pauses between them; no pause follows the last call.
    EXPECT_EQ(TickCount() - t1, 3 * 500 + 2 * CComm::kRedialPauseMs);
    EXPECT_TRUE(link.m_dialFailed);
    EXPECT_EQ(link.m_linkState, LinkClosed);

    peer.dials = 0;
    // Queued outcomes are used up first, one for each call; after that `dial` applies.
    peer.dialOutcomes = {FakeLink::Dial::Fail, FakeLink::Dial::Connect};
    EXPECT_TRUE(link.OpenLink(LinkModem));
    EXPECT_EQ(peer.dials, 2);
    EXPECT_FALSE(link.m_dialFailed);

    // A call that never answers ends at the bound, redials included.
    peer.dials = 0;
    peer.dialOutcomes = {FakeLink::Dial::Fail};
    peer.dial = FakeLink::Dial::Silent;
    link.m_dialTimeoutMs = 45000;
    const int64_t t2 = TickCount();
    EXPECT_FALSE(link.OpenLink(LinkModem));
    // The bound covers the whole attempt: the failed call of 500, the pause, and a silent second
    // call that gets only what is left of 45000.
    EXPECT_EQ(TickCount() - t2, 45000);
    EXPECT_EQ(peer.dials, 2);
    EXPECT_TRUE(link.m_dialFailed);
    EXPECT_EQ(peer.closes, peer.opens);    // every failed call hung up
}

TEST_F(Comm, AbortedTcpSendReconnectsOnceAndSendsAgain)
{
    open(LinkTcpIp);
    peer.closeFromPeer();
    const int64_t t0 = TickCount();
    link.SendBytes("AB", 2);
    // The reconnect costs 100 ticks before the bytes go out again.
    EXPECT_EQ(TickCount() - t0, 100);
    EXPECT_EQ(peer.opens, 2);
    // The aborted attempt leaves no entry, so "AB" appears once although it was tried twice.
    ASSERT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(peer.sent[0], "AB");
    EXPECT_TRUE(link.m_isTcp);
    EXPECT_TRUE(host.messages().isEmpty());

    // The connection does not come back: the send just ends.
    peer.closeFromPeer();
    peer.failOpen = true;
    link.SendBytes("CD", 2);
    EXPECT_EQ(peer.sent.size(), 1u);
    EXPECT_FALSE(link.m_isTcp);
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST_F(Comm, OtherSendErrorsAreReported)
{
    open(LinkTcpIp);
    // Scripts the result of one send. Unlike an aborted connection, this error is shown to the
    // user and nothing is sent again.
    peer.sendResults.push_back({SendResult::Failed, 10055});
    link.snd_message("AB", 2);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Error 10055 occurred attempting to send data in snd_message")});
    EXPECT_TRUE(peer.sent.empty());
    link.OnReceiveError(10057, true);
    EXPECT_EQ(host.messages().last(), QStringLiteral("Error 10057 occurred attempting to receive data"));
    EXPECT_FALSE(link.m_connected);
}

TEST_F(Comm, TrafficLogLinesAndMasking)
{
    const QString folder = testenv::freshDir(QStringLiteral("log"));
    CComm::SetTrafficLogFolder(folder);
    const uint8_t bytes[] = {0x01, 0x03, 0x00};
    link.LogTraffic(bytes, 3);
    const uint8_t secret[] = {0xAB, 0x50, 0x4C, 0x33, 0x32, 0x0F};
    // Masks 4 bytes from index 1: 50 4C 33 32 become asterisks, while AB and 0F stay readable.
    link.LogTraffic(secret, 6, 1, 4);
    // The folder belongs to the class, not to this link, so it is reset before an ASSERT can leave
    // the test.
    CComm::SetTrafficLogFolder({});
    QFile log(folder + QStringLiteral("/iplog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("\r\n01 03 00 \r\nAB ** ** ** ** 0F "));
}

TEST_F(Comm, TcpSendsAreLoggedWhenAskedFor)
{
    const QString folder = testenv::freshDir(QStringLiteral("log"));
    CComm::SetTrafficLogFolder(folder);
    open(LinkTcpIp);
    // Sent before m_logTraffic is set, so these bytes must be missing from the log.
    link.SendBytes("\x10\x20", 2);
    link.m_logTraffic = true;
    link.SendBytes("\x0A\xFF", 2);
    CComm::SetTrafficLogFolder({});
    QFile log(folder + QStringLiteral("/iplog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("\r\n0A FF "));
}

}  // namespace

namespace {

TEST(FakeLinkLifetime, LinkOutlivingItsPeerTalksToNobody)
{
    ManualClock clock;
    ScriptedHost host;
    CComm link;
    {
        FakeLink peer;
        ASSERT_TRUE(link.OpenLink(LinkRs232));
        // Due only after the peer is gone: the wait below runs past tick 10 and must still get
        // nothing.
        peer.reply("x", 10);
    }
    link.SendBytes("Q", 1);
    char out[1];
    EXPECT_EQ(link.WaitForBytes(out, 1, 50, true), 0u);
    link.CloseLink();
    EXPECT_EQ(link.m_linkState, LinkClosed);
}

}  // namespace
