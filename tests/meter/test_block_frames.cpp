// Frames of the 3640 block protocol as bytes: the table, the checksum, the
// read/write flag rule, the extra fields and decoding on the meter's side.
#include "meter/block_protocol.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// Checks the 16-byte frames of the block protocol without a link, by building them, comparing
// bytes and decoding them again. The rule shared by the tests is that all 16 bytes add up to 0
// modulo 256, with byte 15 making up the difference. buildFrame turns a command number and
// optional FrameFields into bytes, and decodeFrame goes back from bytes to a command or to
// nothing. A test that alters a frame on purpose must seal it again, unless the bad sum is what it
// is testing. The last tests cover the split of a log block into sub-blocks and the byte order of
// words and floats.
unsigned sum16(const block::Frame& f) { return std::accumulate(f.begin(), f.end(), 0u) & 0xFF; }

TEST(BlockFrames, AttentionFrameBytes)
{
    const block::Frame f = block::buildFrame(block::Attention);
    // The first 15 bytes add up to 0x61 + 3 + 0x66 = 0xCA, so the check byte is 0x100 - 0xCA =
    // 0x36.
    const block::Frame expected = {0x61, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x66, 0, 0, 0x36};
    EXPECT_EQ(f, expected);
    EXPECT_EQ(sum16(f), 0u);
}

// One expected row of the command table: the two direction flags (bytes 4 and 5), the item code
// (bytes 6 and 7), the word count (bytes 8 to 11) and the letter in byte 12.
struct RowCase {
    int command;
    uint8_t read, write;
    uint16_t code;
    uint32_t words;
    char letter;
};

TEST(BlockFrames, EveryCommandOfTheTable)
{
    const RowCase cases[] = {
        {1, 0, 0, 0x0000, 0, 'f'},    {2, 1, 0, 0x0056, 1, 'c'},    {3, 0, 0, 0x0000, 0, 'e'},
        {4, 1, 0, 0x0057, 1000, 'c'}, {5, 1, 0, 0x004C, 19, 'c'},   {6, 1, 0, 0x0042, 0, 'c'},
        {7, 0, 0, 0x0052, 0, 'r'},    {8, 0, 1, 0x0049, 1, 'a'},    {9, 1, 0, 0x0046, 130, 'c'},
        {10, 1, 0, 0x0053, 11, 'c'},  {11, 1, 0, 0x0000, 13, 'a'},  {12, 1, 0, 0x0001, 144, 'a'},
        {13, 1, 0, 0x0002, 90, 'a'},  {14, 1, 0, 0x0004, 64, 'a'},  {15, 1, 0, 0x0005, 20, 'a'},
        {16, 1, 0, 0x0009, 80, 'a'},  {17, 1, 0, 0x0041, 22, 'a'},  {18, 1, 0, 0x0103, 10, 'a'},
        {19, 0, 1, 0x0053, 11, 'c'},  {20, 0, 1, 0x0000, 13, 'a'},  {21, 0, 1, 0x0001, 144, 'a'},
        {22, 0, 1, 0x0002, 90, 'a'},  {23, 0, 1, 0x0004, 64, 'a'},  {24, 0, 1, 0x0005, 20, 'a'},
        {25, 0, 1, 0x0009, 80, 'a'},  {26, 0, 1, 0x0041, 22, 'a'},  {27, 0, 1, 0x0103, 10, 'a'},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.command);
        const block::Frame f = block::buildFrame(c.command);
        EXPECT_EQ(f[0], 0x61);
        EXPECT_EQ(f[1], 1);
        EXPECT_EQ(f[2], 1);
        EXPECT_EQ(f[3], 1);
        EXPECT_EQ(f[4], c.read);
        EXPECT_EQ(f[5], c.write);
        // The code is stored low byte first: 0x0103 goes out as 0x03 in byte 6 and 0x01 in byte 7.
        EXPECT_EQ(f[6] | (f[7] << 8), c.code);
        EXPECT_EQ(block::getWord(&f[8]), c.words);
        EXPECT_EQ(f[12], static_cast<uint8_t>(c.letter));
        EXPECT_EQ(f[13], 0);
        EXPECT_EQ(f[14], 0);
        EXPECT_EQ(sum16(f), 0u) << "all 16 bytes add up to 0";
        // Decoding cannot go by the code alone. Commands 1 and 3 share code 0 and clear flags and
        // differ only in the letter, while 11 and 20 differ only in the flags.
        const auto decoded = block::decodeFrame(f);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->command, c.command);
    }
}

TEST(BlockFrames, SystemReadAndWriteDifferOnlyInTheFlags)
{
    const block::Frame read = block::buildFrame(block::ReadSystem);
    const block::Frame write = block::buildFrame(block::WriteSystem);
    const block::Frame readBytes = {0x61, 1, 1, 1, 1, 0, 0, 0, 13, 0, 0, 0, 'a', 0, 0, 0};
    for (int i = 0; i < 15; ++i) {
        // Bytes 4 and 5 are the flags, checked separately below. The loop also stops before byte
        // 15, whose 0 in readBytes is not the real check byte.
        if (i == 4 || i == 5)
            continue;
        EXPECT_EQ(read[i], readBytes[i]) << i;
        EXPECT_EQ(write[i], readBytes[i]) << i;
    }
    EXPECT_EQ(read[4], 1);
    EXPECT_EQ(read[5], 0);
    EXPECT_EQ(write[4], 0);
    EXPECT_EQ(write[5], 1);
    // The sum is 97 + 3 + 1 + 13 + 97 = 211, so the check byte is 45. The write frame has the same
    // one, because moving the 1 from byte 4 to byte 5 leaves the sum unchanged.
    EXPECT_EQ(read[15], 0x100 - ((0x61 + 3 + 1 + 13 + 'a') & 0xFF));
    EXPECT_EQ(write[15], read[15]);
}

TEST(BlockFrames, LogBlockFrameCarriesItsExtraFields)
{
    block::FrameFields f;
    f.selector = 1;      // main log
    f.extra = 3;         // block 3
    f.count = 600;       // words asked for
    // These are the fields for the last piece of a 600-word block: two pieces of 256 words leave
    // 88, at index 2.
    f.subWords = 88;
    f.subIndex = 2;
    const block::Frame frame = block::buildFrame(block::LogBlock, f);
    EXPECT_EQ(frame[6], 'B');
    EXPECT_EQ(frame[7], 3);
    // 600 is 0x0258, so byte 8 holds 0x58 and byte 9 holds 2.
    EXPECT_EQ(frame[8], 600 & 0xFF);
    EXPECT_EQ(frame[9], 600 >> 8);
    EXPECT_EQ(frame[10], 88);
    EXPECT_EQ(frame[11], 0);
    EXPECT_EQ(frame[12], 'c');
    EXPECT_EQ(frame[13], 2);
    EXPECT_EQ(frame[14], 1);
    EXPECT_EQ(sum16(frame), 0u);

    const auto r = block::decodeFrame(frame);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, block::LogBlock);
    EXPECT_EQ(r->extra, 3);
    EXPECT_EQ(r->count, 600);
    EXPECT_EQ(r->subWords, 88);
    EXPECT_EQ(r->subIndex, 2);
    EXPECT_EQ(r->selector, 1);
}

TEST(BlockFrames, ByteSevenDoesNotHideTheCommand)
{
    // waveform option and section number ride in byte 7
    block::FrameFields wave;
    // Byte 7 is the high half of the code in rows such as 0x0103 but carries a parameter here, so
    // the decoder must still find the command when that byte is not 0.
    wave.extra = 1;
    wave.selector = 4;
    auto r = block::decodeFrame(block::buildFrame(block::Waveform, wave));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, block::Waveform);
    EXPECT_EQ(r->selector, 4);

    block::FrameFields section;
    section.extra = 2;
    r = block::decodeFrame(block::buildFrame(block::SectionVolume, section));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, block::SectionVolume);
    EXPECT_EQ(r->extra, 2);
}

TEST(BlockFrames, DecodingRejectsDamagedOrUnknownFrames)
{
    block::Frame good = block::buildFrame(block::ReadClock);
    ASSERT_TRUE(block::decodeFrame(good));

    block::Frame badSum = good;
    // Flipping the lowest bit changes the sum by one, which is enough for the frame to be refused.
    badSum[15] ^= 1;
    EXPECT_FALSE(block::decodeFrame(badSum));

    block::Frame badHeader = good;
    badHeader[2] = 2;
    // Sealing again makes the sum right, so the refusal must come from the header byte. The two
    // cases below do the same for the item code and the flags.
    block::seal(badHeader);
    EXPECT_FALSE(block::decodeFrame(badHeader));

    block::Frame unknownItem = good;
    unknownItem[6] = 0x77;
    block::seal(unknownItem);
    EXPECT_FALSE(block::decodeFrame(unknownItem));

    block::Frame bothFlags = good;
    bothFlags[5] = 1;
    block::seal(bothFlags);
    EXPECT_FALSE(block::decodeFrame(bothFlags));

    EXPECT_FALSE(block::decodeFrame(std::span<const uint8_t>(good.data(), 15)));
    EXPECT_FALSE(block::commandRow(0));
    EXPECT_FALSE(block::commandRow(28));
    // An unknown command gives an all-zero frame. Its bytes also add up to 0, so the checksum
    // alone would not show that it is no real frame.
    EXPECT_EQ(block::buildFrame(28), block::Frame{});
}

TEST(BlockFrames, SubBlockPlans)
{
    struct Case {
        int words;
        std::vector<std::pair<int, int>> plan;   // words, expected bytes
    };
    // The expected bytes are four per word plus 18: 256 words give 1042, 88 give 370 and 1 gives
    // 22. 256 and 257 sit on either side of the limit, and 0 words must give an empty plan.
    const Case cases[] = {
        {600, {{256, 1042}, {256, 1042}, {88, 370}}},
        {256, {{256, 1042}}},
        {257, {{256, 1042}, {1, 22}}},
        {1, {{1, 22}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const auto plan = block::subBlockPlan(c.words);
        // This has to stop the test on a mismatch, because the loop indexes both lists by the same
        // i.
        ASSERT_EQ(plan.size(), c.plan.size());
        int offset = 0;
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].index, static_cast<int>(i));
            EXPECT_EQ(plan[i].words, c.plan[i].first);
            EXPECT_EQ(plan[i].expectedBytes, c.plan[i].second);
            // For 600 words the offsets are 0, 256 and 512.
            EXPECT_EQ(plan[i].offsetWords, offset) << "sub-blocks fill the block in order";
            offset += plan[i].words;
        }
    }
}

TEST(BlockFrames, WordsAreLittleEndian)
{
    uint8_t b[4];
    block::putWord(b, 0x11223344u);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    block::putFloat(b, 3.0f);
    // 3.0 is 1.5 times 2, so the biased exponent is 128 and the top fraction bit is set, which
    // gives 0x40400000.
    EXPECT_EQ(block::getWord(b), 0x40400000u);
    EXPECT_FLOAT_EQ(block::getFloat(b), 3.0f);
}

} // namespace
