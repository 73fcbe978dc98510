// C3640 against pelion-sim --model 3640 over loopback TCP: the whole set
// each way, log directory and blocks, waveforms, and the fault kinds the
// other real-link cases leave out. Each group, clock, identifier and the
// live poll: tests/meter/test_3640_on_sim.cpp, in process.
#include "common/fault_cases.h"
#include "meter/block_protocol.h"
#include "test_3640_support.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace {

// Drives a C3640 object in the test process against a simulator child and compares what the object
// holds with what the simulator gives back. Parameter calls ending in false work on the object's
// own set, which SendAll and ReceiveAll move as a whole; those ending in true exchange a single
// item with the meter. Reconnecting a session replaces the meter object but keeps the simulator,
// so a fresh object shows what was really stored. Faults are addressed by request number, counted
// from the connect, so an added call shifts them. The image helper returns a copy, which stays
// valid when the object changes or is replaced.
std::vector<std::byte> imageOf(const C3640& m)
{
    const auto img = m.params().image();
    return {img.begin(), img.end()};
}

TEST(Meter3640Tcp, ReceiveSendAndReadBack)
{
    Meter3640Session s;
    ASSERT_TRUE(s.startTcp()) << s.error.toStdString();
    C3640& m = *s.meter;

    // Fills the object first: the edits below start from these values, and SendAll later writes
    // the whole set back.
    ASSERT_TRUE(m.ReceiveAll()) << s.ui.messages().join("|").toStdString();
    EXPECT_EQ(s.ui.lastStatus(), QStringLiteral("Ready..."));
    EXPECT_TRUE(s.sim.waitForStderr(QStringLiteral("3640 stopped for a transfer")));
    // The transfer stopped the meter, and it stays stopped until this call.
    ASSERT_TRUE(m.ResumeMeter());
    EXPECT_TRUE(s.sim.waitForStderr(QStringLiteral("3640 resumed normal operation")));

    // change every group and the identifier, send them all
    SystemParams sys;
    ASSERT_TRUE(m.GetSystemParams(&sys, sizeof sys, false));
    sys.RepRate = 3;
    sys.FlowScaling = 1.25f;
    ASSERT_TRUE(m.SetSystemParams(&sys, sizeof sys, false));
    SectionParams sec;
    ASSERT_TRUE(m.GetSectionParams(&sec, sizeof sec, 1, false));
    // Bit n enables path n + 1, so bits 8 and 9 (256 + 512) give 0x300.
    sec.PathEnable = 0x300;   // paths 9 and 10
    sec.PipeArea = 7.0f;
    ASSERT_TRUE(m.SetSectionParams(&sec, sizeof sec, 1, false));
    PathParams path;
    ASSERT_TRUE(m.GetPathParams(&path, sizeof path, 8, false));
    path.Length = 12.5f;
    ASSERT_TRUE(m.SetPathParams(&path, sizeof path, 8, false));
    // Built from scratch and not fetched, so the set replaces the whole record of output 7, not
    // just MA20. The level and relay records below are made the same way.
    OutputParams out{};
    out.MA20 = 99.0f;
    ASSERT_TRUE(m.SetOutputParams(&out, sizeof out, 7, false));
    LevelParams lev{};
    lev.Resistor = 250.0f;
    ASSERT_TRUE(m.SetLevelParams(&lev, sizeof lev, 2, false));
    RelayParams rel{};
    rel.Threshold = 3.5f;
    ASSERT_TRUE(m.SetRelayParams(&rel, sizeof rel, 11, false));
    m.SetFlowMeterIdText(QStringLiteral("EAST-12"), 0);
    ASSERT_TRUE(m.SendAll()) << s.ui.messages().join("|").toStdString();
    m.ResumeMeter();
    // Has to be taken before s.connect(), which destroys the object that m refers to.
    const auto sent = imageOf(m);

    // a fresh meter object reads the same back
    ASSERT_TRUE(s.connect());
    ASSERT_TRUE(s.meter->ReceiveAll());
    // A new reference to the new object; m must not be used from here on.
    C3640& again = *s.meter;
    EXPECT_EQ(again.params().system().RepRate, 3);
    EXPECT_FLOAT_EQ(again.params().system().FlowScaling, 1.25f);
    EXPECT_EQ(again.params().record<SectionParams>(1).PathEnable, 0x300);
    EXPECT_FLOAT_EQ(again.params().record<PathParams>(8).Length, 12.5f);
    EXPECT_FLOAT_EQ(again.params().record<OutputParams>(7).MA20, 99.0f);
    EXPECT_FLOAT_EQ(again.params().record<LevelParams>(2).Resistor, 250.0f);
    EXPECT_FLOAT_EQ(again.params().record<RelayParams>(11).Threshold, 3.5f);
    QString id;
    EXPECT_EQ(again.GetFlowMeterIdText(id), QStringLiteral("EAST-12"));
    // every group item came back byte for byte (words 46..456)
    const auto back = imageOf(again);
    // Skips the first 46 words: the comparison starts at byte 184 and covers 411 words, or 1644
    // bytes.
    EXPECT_EQ(std::memcmp(back.data() + 4 * 46, sent.data() + 4 * 46, 4 * (457 - 46)), 0);
    again.ResumeMeter();
}

TEST(Meter3640Tcp, LogDirectoryAndAMultiSubBlockRead)
{
    Meter3640Session s;
    ASSERT_TRUE(s.startTcp()) << s.error.toStdString();
    C3640& m = *s.meter;

    uint8_t dir[76];
    ASSERT_EQ(m.ReadLogDirectory(dir, sizeof dir), 1);
    // The directory opens with two counts of values, not of records: the main log at byte 0 and
    // the temporary log at byte 4.
    const uint32_t mainValues = block::getWord(dir);
    const uint32_t tempValues = block::getWord(dir + 4);
    DatalogParams d;
    ASSERT_TRUE(m.GetDatalogParams(&d, sizeof d));
    const int n = d.MainNumParameters;
    ASSERT_EQ(n, 5) << "time, three status words, section 1 flow";
    EXPECT_EQ(mainValues % n, 0u);
    // 96 quarter hours a day for three days is 288 records, or 1440 values at five per record.
    EXPECT_EQ(mainValues / n, 3u * 96u) << "three days at 15 minutes";
    EXPECT_GT(tempValues, 0u);

    // 600 words are 120 whole records. The status text checked below shows that the read took more
    // than one sub-block.
    const int words = 600;
    std::vector<uint8_t> buf(4 * words);
    ASSERT_TRUE(m.ReadLogBlocks(1, 0, words, std::span<uint8_t>(buf)));
    EXPECT_TRUE(s.ui.statusTexts().contains(QStringLiteral("Retrieving Block 1:2")));
    // whole records: a time word every n words, 15 minutes apart
    auto minutesOf = [&](int record) {
        const uint32_t w = block::getWord(buf.data() + 4 * n * record);
        // The time word packs the minute in bits 5 to 10, the hour in 11 to 15 and the day in 16
        // to 20. Day 4 at 12:15 becomes (4 * 24 + 12) * 60 + 15 = 6495.
        const int minute = (w >> 5) & 0x3F, hour = (w >> 11) & 0x1F, day = (w >> 16) & 0x1F;
        return (day * 24 + hour) * 60 + minute;
    };
    for (int r = 1; r < words / n; ++r) {
        // The month is left out of the sum, so going from day 31 at 23:45 to day 1 at 00:00 gives
        // 1440 - 46065, a negative step.
        const int step = minutesOf(r) - minutesOf(r - 1);
        EXPECT_TRUE(step == 15 || step < 0) << r;   // a month boundary wraps
    }
    const uint32_t w0 = block::getWord(buf.data());
    // The top seven bits hold a two-digit year with the turn at 70: 19 means 2019 and 99 means
    // 1999.
    const int year = (w0 >> 25) < 70 ? 2000 + int(w0 >> 25) : 1900 + int(w0 >> 25);
    // In the first days of January the oldest record still belongs to the previous year.
    EXPECT_NEAR(year, QDate::currentDate().year(), 1);
    // the section's flow, an IEEE single after the three status words
    float flow;
    // Byte 16 is the fifth word, after the time and three status words. memcpy takes the bits as a
    // float without breaking aliasing rules.
    std::memcpy(&flow, buf.data() + 16, 4);
    EXPECT_GT(flow, 0.0f);

    // the same block in one piece agrees
    std::vector<uint8_t> whole(4 * words);
    ASSERT_TRUE(m.ReadLogBlock(1, 0, words, std::span<uint8_t>(whole)));
    EXPECT_EQ(whole, buf);
    m.ResumeMeter();
}

TEST(Meter3640Tcp, WaveformOfTheEnabledPath)
{
    Meter3640Session s;
    ASSERT_TRUE(s.startTcp()) << s.error.toStdString();
    C3640& m = *s.meter;
    std::vector<float> wave(1000);
    // 4000 is the buffer size in bytes, for 1000 floats. The last argument picks the trace: 0 for
    // the waveform, 1 for the envelope.
    ASSERT_TRUE(m.ReadWaveform(wave.data(), 4000, 1, 0));
    std::vector<float> env(1000);
    ASSERT_TRUE(m.ReadWaveform(env.data(), 4000, 1, 1));
    m.ResumeMeter();
    // the waveform swings around mid-scale, the envelope rises from the floor
    const auto [wlo, whi] = std::minmax_element(wave.begin(), wave.begin() + 500);
    // Samples run from 0 to 255, so passing both 100 and 155 proves a swing to either side of the
    // middle.
    EXPECT_LT(*wlo, 100.0f);
    EXPECT_GT(*whi, 155.0f);
    EXPECT_LT(env[0], 20.0f);
    EXPECT_GT(*std::max_element(env.begin(), env.begin() + 500), 100.0f);
    for (float v : wave)
        ASSERT_TRUE(v >= 0.0f && v <= 255.0f);
}

// A fault kind on both tries of the system item: ReceiveAll fails with the
// step's message, in bounded time, and the object keeps its data. Here the
// kinds no other case of the 3640 meets over a real link (drop and badcrc:
// OneFaultIsRetriedAway, truncate and badcrc: test_3640_serial.cpp); every
// kind over TCP and a serial line: tests/meter/test_fault_matrix_3640.cpp.
TEST(Meter3640Tcp, EveryFaultKindFailsAReceiveCleanly)
{
    const char* kinds[] = {"delay=1500", "wrongslave", "exception", "close"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        Meter3640Session s;
        // request 1 and 2: connect's attention and resume; then attention 3,
        // system item 4, attention 5, system item 6
        const QString k = QString::fromLatin1(kind);
        // a late reply shifts the request count (the extra attention tries),
        // so a delay hits every request: attentions still make it in time,
        // the items do not
        const QString faults = k.startsWith("delay") ? k : QStringLiteral("%1@4,%1@6").arg(k);
        ASSERT_TRUE(s.startTcp({"--faults", faults})) << s.error.toStdString();
        C3640& m = *s.meter;
        const auto before = imageOf(m);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(m.ReceiveAll());
        EXPECT_LT(timer.elapsed(), 30000);
        EXPECT_EQ(s.ui.messages(), QStringList{"Unable to Get System Parameters\nCheck connection"});
        EXPECT_EQ(imageOf(m), before);
        EXPECT_FALSE(m.parametersValid());
    }
}

TEST(Meter3640Tcp, OneFaultIsRetriedAway)
{
    Meter3640Session s;
    // the live item (request 4) fails once: the poll does not retry
    ASSERT_TRUE(s.startTcp({"--faults", "badcrc@4,drop@8"})) << s.error.toStdString();
    faults::expectOneFaultRetriedByAGroupGet(*s.meter, s.ui);
}

} // namespace
