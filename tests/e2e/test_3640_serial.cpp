// C3640 against pelion-sim --model 3640 on a socat pty pair, the simulator
// pacing its replies to 19200 baud: the same frames as over TCP.
#include "meter/block_protocol.h"
#include "test_3640_support.h"

#include <QDateTime>
#include <cstring>

namespace {

TEST(Meter3640Serial, ReceivePollAndLogOverAPacedLine)
{
    Meter3640Session s;
    ASSERT_TRUE(s.startSerial({"--pace"})) << s.error.toStdString();
    C3640& m = *s.meter;
    EXPECT_TRUE(s.ui.messages().isEmpty());

    ASSERT_TRUE(m.ReceiveAll()) << s.ui.messages().join("|").toStdString();
    EXPECT_EQ(m.params().record<SectionParams>(0).PathEnable, 255);
    ASSERT_TRUE(m.Poll(false));
    EXPECT_GT(m.GetSectionFlow(0), 0.0f);

    SectionParams sec;
    ASSERT_TRUE(m.GetSectionParams(&sec, sizeof sec, 0, false));
    sec.PipeArea = 2.0f;
    ASSERT_TRUE(m.SetSectionParams(&sec, sizeof sec, 0, true));
    SectionParams back;
    ASSERT_TRUE(m.GetSectionParams(&back, sizeof back, 0, true));
    EXPECT_FLOAT_EQ(back.PipeArea, 2.0f);

    uint8_t dir[76];
    ASSERT_EQ(m.ReadLogDirectory(dir, sizeof dir), 1);
    std::vector<uint8_t> buf(4 * 300);
    ASSERT_TRUE(m.ReadLogBlocks(1, 0, 300, std::span<uint8_t>(buf)));
    // three days of 15-minute records ending at the last quarter hour
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QDateTime first = QDateTime::fromSecsSinceEpoch(now / 900 * 900 - 287 * 900);
    const uint32_t w = block::getWord(buf.data());
    EXPECT_EQ((w >> 21) & 0xF, static_cast<uint32_t>(first.date().month()));
    EXPECT_EQ((w >> 16) & 0x1F, static_cast<uint32_t>(first.date().day()));

    ClockRecord c;
    ASSERT_TRUE(m.GetClock(&c, sizeof c));
    EXPECT_EQ(c.day, QDate::currentDate().day());
    ASSERT_TRUE(m.ResumeMeter());
    EXPECT_TRUE(s.sim.waitForStderr(QStringLiteral("3640 resumed normal operation")));
}

TEST(Meter3640Serial, AFailedTransferOnTheLineLeavesTheObject)
{
    Meter3640Session s;
    // connect: 1 attention, 2 resume; the system item (attention 3, item 4,
    // then 5, 6) fails both tries. The item is short, so the rest of the
    // damaged reply is in well before the next frame flushes the line.
    ASSERT_TRUE(s.startSerial({"--faults", "badcrc@4,truncate@6"})) << s.error.toStdString();
    C3640& m = *s.meter;
    const auto img = m.params().image();
    const std::vector<std::byte> before(img.begin(), img.end());
    EXPECT_FALSE(m.ReceiveAll());
    EXPECT_EQ(s.ui.messages(), QStringList{"Unable to Get System Parameters\nCheck connection"});
    const auto after = m.params().image();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    // the line recovers for the next request
    SystemParams sys;
    EXPECT_TRUE(m.GetSystemParams(&sys, sizeof sys, true));
}

} // namespace
