// The block protocol's exchanges on a link, in virtual time: spacing,
// attention retries, log block runs with their plans, retries, status texts
// and cancel, and the size checks made before anything is stored.
#include "meter/block_protocol.h"

#include "link/comm.h"
#include "common/scripted_host.h"
#include "common/manual_clock.h"
#include "platform/tick_clock.h"
#include "test_3640_peer.h"

#include <gtest/gtest.h>

namespace {

// Runs CBlockProtocol over an open serial CComm whose far end is the simulated meter of
// InProcess3640, all on a manual clock. A call on proto sends frames through link; the meter's
// responder decodes them, applies any fault set for that request number and replies. Tests then
// look at three records: the bytes sent, the commands the meter saw and the status texts the
// scripted host collected. Item and log calls send an attention frame first, which is why fault
// numbers are usually counted from the request after it.
class BlockProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The speed is set before the link opens, so that it is in place when OpenLink runs.
        link.m_baud = 19200;
        ASSERT_TRUE(link.OpenLink(LinkRs232));
    }
    void TearDown() override { link.CloseLink(); }

    // The frames the PC sent whose command is `command`.
    std::vector<block::Request> sentOf(int command) const
    {
        std::vector<block::Request> out;
        for (const QByteArray& b : meter.link.sent) {
            // The sent list mixes frames with bare payloads such as item bytes, and anything that
            // is not 16 bytes long cannot be a frame.
            if (b.size() != block::kFrameBytes)
                continue;
            const auto r = block::decodeFrame(std::span(reinterpret_cast<const uint8_t*>(b.constData()), 16));
            if (r && r->command == command)
                out.push_back(*r);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // host, the meter and the link, and outlives them.
    ManualClock clock{1000};
    ScriptedHost ui;
    InProcess3640 meter;
    CComm link;
    CBlockProtocol proto;
};

TEST_F(BlockProtocolTest, SpacedFramesAreAtLeast300msApart)
{
    proto.ResumeMeter(link);
    proto.ResumeMeter(link);
    ASSERT_TRUE(proto.Attention(link));
    // Two resumes and one attention. The gaps are indexed from 1 because each one is measured back
    // to the frame before it.
    ASSERT_EQ(meter.link.sentAt.size(), 3u);
    for (size_t i = 1; i < meter.link.sentAt.size(); ++i)
        EXPECT_GE(meter.link.sentAt[i] - meter.link.sentAt[i - 1], 300) << i;
    // serial links discard stale input before each spaced frame
    EXPECT_EQ(meter.link.flushes, 3);
    // The spacing outlasts the call: the next frame, whichever it is, must also wait 300 ms after
    // the last one.
    EXPECT_GE(proto.nextSendTime(), meter.link.sentAt.back() + 300);
}

TEST_F(BlockProtocolTest, AttentionGivesUpAfterTenSilentAttempts)
{
    meter.faultAlways(InProcess3640::Fault::Drop);
    const int64_t start = TickCount();
    EXPECT_FALSE(proto.Attention(link));
    EXPECT_EQ(sentOf(block::Attention).size(), 10u);
    // Ten attempts that each wait 2000 ms make at least 20 s, which pass on the manual clock and
    // not in real time.
    EXPECT_GE(TickCount() - start, 10 * 2000);
    EXPECT_TRUE(ui.messages().isEmpty()) << "a failed attention shows nothing";
}

TEST_F(BlockProtocolTest, AttentionRejectsAnEchoWithAnotherChecksum)
{
    meter.faultAt(1, InProcess3640::Fault::BadChecksum);
    meter.faultAt(2, InProcess3640::Fault::WrongDevice);
    EXPECT_TRUE(proto.Attention(link));
    // Requests 1 and 2 get damaged echoes and the third a good one, so the attention succeeds on
    // its third frame.
    EXPECT_EQ(sentOf(block::Attention).size(), 3u);
}

TEST_F(BlockProtocolTest, ReceiveAndSendItems)
{
    uint8_t clockItem[40];
    ASSERT_TRUE(proto.ReceiveItem(link, block::ReadClock, clockItem));
    const auto words = meter.device.clock().read(meter.wallClock);
    // Items are runs of 4-byte words, so word 5 begins at byte 20.
    EXPECT_EQ(static_cast<int32_t>(block::getWord(clockItem + 4 * 5)), words[5]);   // day
    EXPECT_EQ(meter.commands, (std::vector<int>{block::Attention, block::ReadClock}));

    // a write: frame, then the item's bytes as they are, then the echo
    SystemParams sys = meter.device.params().system();
    std::vector<uint8_t> item(52);
    std::memcpy(item.data(), &sys, 52);
    // The structure is copied as it lies in memory, and then word 2, at byte 8, is overwritten
    // with a float. The simulated meter must turn 7.0 back into the integer 7, as checked below.
    block::putFloat(item.data() + 4 * 2, 7.0f);   // RepRate travels as a float
    block::putFloat(item.data(), 2.5f);
    ASSERT_TRUE(proto.SendItem(link, block::WriteSystem, item));
    EXPECT_FLOAT_EQ(meter.device.params().system().FlowScaling, 2.5f);
    EXPECT_EQ(meter.device.params().system().RepRate, 7);
    // The last thing sent is the payload: 13 words of 4 bytes, without a frame around them.
    const QByteArray& payload = meter.link.sent.back();
    EXPECT_EQ(payload.size(), 52);
}

TEST_F(BlockProtocolTest, ItemFailuresAnswerFalseAndLeaveTheDestination)
{
    std::vector<uint8_t> dest(52, 0xEE);
    // Request 1 is the attention and request 2 the read. The next call makes requests 3 and 4,
    // hence the fault at 4 below.
    meter.faultAt(2, InProcess3640::Fault::Truncate);
    EXPECT_FALSE(proto.ReceiveItem(link, block::ReadSystem, dest));
    // The 0xEE fill shows whether anything was stored: a truncated or badly summed reply must
    // leave all 52 bytes as they were.
    EXPECT_EQ(dest, std::vector<uint8_t>(52, 0xEE));
    meter.faultAt(4, InProcess3640::Fault::BadChecksum);
    EXPECT_FALSE(proto.ReceiveItem(link, block::ReadSystem, dest));
    EXPECT_EQ(dest, std::vector<uint8_t>(52, 0xEE));
    EXPECT_TRUE(proto.ReceiveItem(link, block::ReadSystem, dest));
    EXPECT_NE(dest, std::vector<uint8_t>(52, 0xEE));
}

TEST_F(BlockProtocolTest, ReadLogBlocksFetchesSubBlocksOfAtMost256Words)
{
    const int words = 600;
    std::vector<uint8_t> dest(4 * words, 0);
    ASSERT_TRUE(proto.ReadLogBlocks(link, 1, 0, words, dest));

    const auto subs = sentOf(block::LogBlock);
    ASSERT_EQ(subs.size(), 3u);
    const int expectedWords[] = {256, 256, 88};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(subs[k].subIndex, k);
        EXPECT_EQ(subs[k].subWords, expectedWords[k]);
        // count stays at the size of the whole block in each request, while subWords gives the
        // size of this piece.
        EXPECT_EQ(subs[k].count, words);
        EXPECT_EQ(subs[k].selector, 1);
        EXPECT_EQ(subs[k].extra, 0);
    }
    const auto expected = meter.device.logMemory().read(1, 0, 0, words);
    for (int i = 0; i < words; ++i)
        ASSERT_EQ(block::getWord(dest.data() + 4 * i), expected[static_cast<size_t>(i)]) << i;
    // Block 0 is shown as 1 because the text counts blocks from 1, while the sub-block after the
    // colon counts from 0.
    EXPECT_EQ(ui.statusTexts().filter(QStringLiteral("Retrieving Block 1:")),
              (QStringList{"Retrieving Block 1:0", "Retrieving Block 1:1", "Retrieving Block 1:2"}));
}

TEST_F(BlockProtocolTest, SubBlockRetriesAndTheirLimit)
{
    // request 1 is the attention; request 3 the second sub-block
    meter.faultAt(3, InProcess3640::Fault::BadChecksum);
    std::vector<uint8_t> dest(4 * 600);
    ASSERT_TRUE(proto.ReadLogBlocks(link, 1, 0, 600, dest));
    EXPECT_TRUE(ui.statusTexts().contains(QStringLiteral("Retrieving Block 1:1 Retry 1")));
    // Three sub-blocks and one repeat. The repeat asks again for the damaged piece alone and does
    // not start the block over.
    EXPECT_EQ(sentOf(block::LogBlock).size(), 4u);

    meter.clearFaults();
    meter.faultAlways(InProcess3640::Fault::Drop);
    // A fault set for one request number overrides the general one, so the attention is answered
    // and the failure falls on the first sub-block.
    meter.faultAt(meter.requests + 1, InProcess3640::Fault::None);   // its attention
    EXPECT_FALSE(proto.ReadLogBlocks(link, 1, 0, 600, dest));
    EXPECT_EQ(sentOf(block::LogBlock).size(), 4u + 5u) << "five tries of the first sub-block";
}

TEST_F(BlockProtocolTest, CancelStopsAfterTheCurrentSubBlock)
{
    std::vector<uint8_t> dest(4 * 1000, 0);
    int subBlocksSeen = 0;
    meter.link.setResponder([&](FakeLink& peer, const QByteArray& sent) {
        const auto r = sent.size() == 16 ? block::decodeFrame(std::span(
                                               reinterpret_cast<const uint8_t*>(sent.constData()), 16))
                                         : std::nullopt;
        // The counter moves only for log block frames, because && stops at the first false test;
        // the attention is not counted. The cancel arrives while the reply to the second sub-block
        // is still to come.
        if (r && r->command == block::LogBlock && ++subBlocksSeen == 2)
            proto.CancelTransfer();   // as the dialog's button would, during the wait
        QByteArray reply = meter.device.serve(sent);
        if (!reply.isEmpty())
            peer.reply(reply, 5);
    });
    EXPECT_TRUE(proto.ReadLogBlocks(link, 1, 0, 1000, dest)) << "a cancelled run answers true";
    EXPECT_EQ(subBlocksSeen, 2);
    // the second sub-block was still stored
    const auto expected = meter.device.logMemory().read(1, 0, 256, 1);
    EXPECT_EQ(block::getWord(dest.data() + 4 * 256), expected[0]);
    // Word 512 would be the first of the third sub-block. It is still 0 from the initial fill, so
    // nothing was stored after the cancel.
    EXPECT_EQ(block::getWord(dest.data() + 4 * 512), 0u);
    EXPECT_TRUE(proto.cancelRequested());

    // the next run starts afresh
    meter.link.setResponder([&](FakeLink& peer, const QByteArray& sent) {
        QByteArray reply = meter.device.serve(sent);
        if (!reply.isEmpty())
            peer.reply(reply, 5);
    });
    // 300 words need two sub-blocks. A cancel flag left over from the run before would be seen
    // again here, so starting a run has to clear it.
    EXPECT_TRUE(proto.ReadLogBlocks(link, 1, 0, 300, dest));
    EXPECT_FALSE(proto.cancelRequested());
}

TEST_F(BlockProtocolTest, ReadLogBlockStatusTexts)
{
    const int words = 100;
    std::vector<uint8_t> dest(4 * words, 0xAB);
    const int first = meter.requests + 2;   // after the attention
    meter.faultAt(first, InProcess3640::Fault::Drop);
    meter.faultAt(first + 1, InProcess3640::Fault::BadChecksum);
    meter.faultAt(first + 2, InProcess3640::Fault::Truncate);
    // The three faults sit on consecutive requests, so the retries must follow one another without
    // a new attention between them.
    EXPECT_FALSE(proto.ReadLogBlock(link, 1, 2, words, dest));
    EXPECT_EQ(dest, std::vector<uint8_t>(4 * words, 0xAB)) << "nothing stored from a failed read";
    // Block 2 is shown as #3. The full reply would be a 16-byte echo plus 100 words, 416 bytes,
    // and the truncating fault cuts off half, leaving 208.
    const QStringList expected = {
        "Retrieving Block #3", "Timeout error",
        "Retrieving Block #3 Retry #1", "Unable to Confirm Command",
        "Retrieving Block #3 Retry #2", QString("Looking for %1 bytes and only got %2 bytes").arg(16 + 400).arg(208),
    };
    EXPECT_EQ(ui.statusTexts(), expected);

    ASSERT_TRUE(proto.ReadLogBlock(link, 1, 0, words, dest));
    const auto stored = meter.device.logMemory().read(1, 0, 0, words);
    EXPECT_EQ(block::getWord(dest.data() + 4 * 99), stored[99]);
    // a whole-block request carries no sub-block fields
    const auto last = sentOf(block::LogBlock).back();
    // The sub-block word count of 0 is how this request differs from a piece of a run, which names
    // its own size.
    EXPECT_EQ(last.subWords, 0);
    EXPECT_EQ(last.count, words);
}

TEST_F(BlockProtocolTest, CountsAreCheckedAgainstTheDestinationFirst)
{
    std::vector<uint8_t> small(4 * 99);
    // 100 words need 400 bytes and the buffer has 396, so both readers must refuse.
    EXPECT_FALSE(proto.ReadLogBlock(link, 1, 0, 100, small));
    EXPECT_FALSE(proto.ReadLogBlocks(link, 1, 0, 100, small));
    EXPECT_FALSE(proto.ReadLogBlock(link, 1, 0, 0, small));
    EXPECT_FALSE(proto.ReadLogBlock(link, 1, 0, -4, small));
    std::vector<uint8_t> huge(4 * 20000);
    // Here the destination is large enough for all 80,000 bytes, so the refusal has to come from
    // the limit on what can be received.
    EXPECT_FALSE(proto.ReadLogBlock(link, 1, 0, 20000, huge)) << "a reply that can never fit the receive buffer";
    std::vector<uint8_t> empty;
    EXPECT_FALSE(proto.ReceiveItem(link, block::ReadClock, empty));
    EXPECT_EQ(proto.ReadLogDirectory(link, empty), 0);
    // The checks come before the attention too, since not a single byte was sent.
    EXPECT_TRUE(meter.link.sent.empty()) << "nothing is asked for when it cannot be stored";
}

TEST_F(BlockProtocolTest, LogDirectoryAnswersTheEchoCode)
{
    uint8_t dir[76];
    EXPECT_EQ(proto.ReadLogDirectory(link, dir), 1);
    const auto expected = meter.device.logMemory().directory();
    EXPECT_EQ(block::getWord(dir), expected[0]);
    EXPECT_EQ(block::getWord(dir + 4), expected[1]);
    EXPECT_GT(expected[0], 0u);

    // The next request is the attention, so the one after it is the directory read. One lost reply
    // is enough to make the answer 0.
    meter.faultAt(meter.requests + 2, InProcess3640::Fault::Drop);
    EXPECT_EQ(proto.ReadLogDirectory(link, dir), 0);
    EXPECT_EQ(ui.lastStatus(), QStringLiteral("No response from meter"));
}

TEST_F(BlockProtocolTest, SectionVolumeGoesOutAsFrameThenFloat)
{
    ASSERT_TRUE(proto.SetSectionVolume(link, 2, 1234.5f));
    const auto frames = sentOf(block::SectionVolume);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].extra, 2);
    // The volume follows its frame as four separate bytes, so it is the last entry in the sent
    // list.
    const QByteArray value = meter.link.sent.back();
    ASSERT_EQ(value.size(), 4);
    EXPECT_FLOAT_EQ(block::getFloat(reinterpret_cast<const uint8_t*>(value.constData())), 1234.5f);
    // wallClock does not move with the manual clock, so the volume is read back at the same
    // instant at which it was set.
    EXPECT_NEAR(meter.device.measurement().sectionVolume(2, meter.wallClock), 1234.5f, 0.01f);
}

TEST_F(BlockProtocolTest, WaveformAsksForChannelAndOption)
{
    std::vector<uint8_t> samples(4000);
    ASSERT_TRUE(proto.ReadWaveform(link, samples, 3, 1));
    const auto frames = sentOf(block::Waveform);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].selector, 3);
    EXPECT_EQ(frames[0].extra, 1);
    // The limits start far outside the expected range, so the first sample replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 1000; ++i) {
        const float v = block::getFloat(samples.data() + 4 * i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 255.0f);
    EXPECT_GT(hi - lo, 50.0f) << "a received burst, not a flat line";
}

TEST_F(BlockProtocolTest, RunCommandNeedsAnAnswer)
{
    EXPECT_TRUE(proto.SendRunCommand(link));
    EXPECT_EQ(meter.commands.back(), block::Run);
    meter.faultAlways(InProcess3640::Fault::Drop);
    EXPECT_FALSE(proto.SendRunCommand(link));
}

} // namespace

namespace {

// Rows keep the fields last written; a whole-block read after a sub-block
// run must still ask for the whole block.
TEST_F(BlockProtocolTest, WholeBlockReadAfterASubBlockRun)
{
    std::vector<uint8_t> dest(4 * 300);
    ASSERT_TRUE(proto.ReadLogBlocks(link, 1, 0, 300, dest));
    // 300 words went as pieces of 256 and 44, so the row is left holding index 1. The whole-block
    // read below must set it back to 0, or it would ask for a piece.
    EXPECT_EQ(proto.frame(block::LogBlock)[block::kOffSubIndex], 1);
    std::vector<uint8_t> whole(4 * 300);
    ASSERT_TRUE(proto.ReadLogBlock(link, 1, 0, 300, whole));
    EXPECT_EQ(whole, dest);
    // Word 295 lies past the first 256, so it would be missed by a read that stopped after one
    // sub-block.
    EXPECT_NE(block::getWord(whole.data() + 4 * 295), 0u) << "a time word near the end";
    EXPECT_EQ(proto.frame(block::LogBlock)[block::kOffSelector], 1);
    EXPECT_EQ(proto.frame(block::LogBlock)[block::kOffSubIndex], 0);
    EXPECT_EQ(proto.commandInUse(), block::LogBlock);
}

} // namespace
