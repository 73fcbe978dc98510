// C3640 against pelion-sim's 3640 in process, on virtual time: each group
// one at a time, clock, identifier and firmware, and the live poll. The
// 300 ms between frames costs nothing here; the real link's own cases
// (a whole transfer each way, the log, waveforms, faults) are in
// tests/e2e/test_3640_tcp.cpp and test_3640_serial.cpp.
#include "sim3640_session.h"

#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Drives a C3640 meter object against the simulated 3640 reached through Sim3640Session, which
// also supplies the virtual clock and the scripted user. Each test starts a session of its own and
// works through its meter. The first writes parameter groups, connects again and reads them back.
// The second sends a clock and an identifier, compares what returns, and reads the firmware text.
// The third receives the configuration, polls, moves the clock on and polls again to see the
// volume total rise.
TEST(Meter3640OnSim, GroupGetsAndSetsOneAtATime)
{
    Sim3640Session s;
    ASSERT_TRUE(s.start()) << s.error().toStdString();
    C3640& m = *s.meter;

    PathParams p;
    ASSERT_TRUE(m.GetPathParams(&p, sizeof p, 2, true));
    // Each group is read before it is written, so the one changed field goes back with the meter's
    // own values around it rather than uninitialised ones.
    p.Angle = 33.0f;
    ASSERT_TRUE(m.SetPathParams(&p, sizeof p, 2, true));
    LevelParams l;
    ASSERT_TRUE(m.GetLevelParams(&l, sizeof l, 0, true));
    l.Min_mA = 3.5f;
    ASSERT_TRUE(m.SetLevelParams(&l, sizeof l, 0, true));
    OutputParams o;
    ASSERT_TRUE(m.GetOutputParams(&o, sizeof o, 5, true));
    o.Variable = 4;
    ASSERT_TRUE(m.SetOutputParams(&o, sizeof o, 5, true));
    RelayParams r;
    ASSERT_TRUE(m.GetRelayParams(&r, sizeof r, 4, true));
    r.Polarity = 1;
    ASSERT_TRUE(m.SetRelayParams(&r, sizeof r, 4, true));
    SystemParams sys;
    ASSERT_TRUE(m.GetSystemParams(&sys, sizeof sys, true));
    sys.DisplayUnits = 5;
    ASSERT_TRUE(m.SetSystemParams(&sys, sizeof sys, true));
    SectionParams sec;
    ASSERT_TRUE(m.GetSectionParams(&sec, sizeof sec, 3, true));
    sec.LayerWidth[7] = 1.5f;
    ASSERT_TRUE(m.SetSectionParams(&sec, sizeof sec, 3, true));

    ASSERT_TRUE(s.connect());
    // The reference is taken again from s.meter after connect(), and m is not used past this
    // point. The reads below go into new structures, so a match cannot come from the ones edited
    // above.
    C3640& fresh = *s.meter;
    PathParams p2;
    ASSERT_TRUE(fresh.GetPathParams(&p2, sizeof p2, 2, true));
    EXPECT_FLOAT_EQ(p2.Angle, 33.0f);
    LevelParams l2;
    ASSERT_TRUE(fresh.GetLevelParams(&l2, sizeof l2, 0, true));
    EXPECT_FLOAT_EQ(l2.Min_mA, 3.5f);
    OutputParams o2;
    ASSERT_TRUE(fresh.GetOutputParams(&o2, sizeof o2, 5, true));
    EXPECT_EQ(o2.Variable, 4);
    RelayParams r2;
    ASSERT_TRUE(fresh.GetRelayParams(&r2, sizeof r2, 4, true));
    EXPECT_EQ(r2.Polarity, 1);
    SystemParams sys2;
    ASSERT_TRUE(fresh.GetSystemParams(&sys2, sizeof sys2, true));
    EXPECT_EQ(sys2.DisplayUnits, 5);
    SectionParams sec2;
    ASSERT_TRUE(fresh.GetSectionParams(&sec2, sizeof sec2, 3, true));
    EXPECT_FLOAT_EQ(sec2.LayerWidth[7], 1.5f);

    DatalogParams d;
    ASSERT_TRUE(fresh.GetDatalogParams(&d, sizeof d));
    d.TempInterval = 60;
    d.TempMinute = 1;
    // The yes is queued before the call because SetDatalogParams may ask the user inside it; the
    // setters above are given no answer.
    s.ui.answerYes();
    ASSERT_TRUE(fresh.SetDatalogParams(&d, sizeof d));
    DatalogParams d2;
    ASSERT_TRUE(fresh.GetDatalogParams(&d2, sizeof d2));
    EXPECT_EQ(d2.TempInterval, 60);
    fresh.ResumeMeter();
}


TEST(Meter3640OnSim, ClockIdentifierAndFirmware)
{
    Sim3640Session s;
    ASSERT_TRUE(s.start()) << s.error().toStdString();
    C3640& m = *s.meter;

    const QDateTime target(QDate(2019, 7, 4), QTime(12, 15, 0));
    ClockRecord c;
    c.seconds = 0;
    c.minutes = 15;
    c.hours = 12;
    c.weekday = 4;
    c.day = 4;
    c.month = 7;
    c.year = 19;
    // In twelve-hour form, hours 12 needs the afternoon flag to tell noon from midnight: with
    // afternoon 0, 12:15 would lie twelve hours earlier and miss the 5 s tolerance below.
    c.twelveHour = 1;
    c.afternoon = 1;   // 12:15 PM
    ASSERT_TRUE(m.SetClock(&c, sizeof c));
    const int64_t t = m.GetMeterTime();
    // target has no explicit zone, so Qt takes it as local time, and GetMeterTime has to read the
    // meter's clock fields the same way.
    EXPECT_NEAR(static_cast<double>(t), static_cast<double>(target.toSecsSinceEpoch()), 5.0);
    ClockRecord read;
    ASSERT_TRUE(m.GetClock(&read, sizeof read));
    EXPECT_EQ(read.twelveHour, 1);
    EXPECT_EQ(read.year, 19);
    EXPECT_EQ(read.hours, 12);
    EXPECT_EQ(read.afternoon, 1);

    // One character per 32-bit word, 11 words or 44 bytes, with the tail set to zero so that the
    // memcmp below can compare the whole array.
    int32_t idWords[11] = {'T', 'A', 'N', 'K', ' ', '2', 0, 0, 0, 0, 0};
    ASSERT_TRUE(m.SendFlowMeterId(idWords, sizeof idWords));
    int32_t back[11] = {};
    ASSERT_TRUE(m.ReceiveFlowMeterId(back, sizeof back));
    EXPECT_EQ(std::memcmp(idWords, back, sizeof back), 0);
    // 40 bytes is one word short of the 44 an identifier takes, so the call must refuse.
    EXPECT_FALSE(m.ReceiveFlowMeterId(back, 40));

    QString fw;
    ASSERT_TRUE(m.GetFirmwareText(fw, true));
    EXPECT_EQ(fw, QStringLiteral("82712000"));
    m.ResumeMeter();
}


TEST(Meter3640OnSim, PollFollowsTheConfiguredSections)
{
    Sim3640Session s;
    ASSERT_TRUE(s.start()) << s.error().toStdString();
    C3640& m = *s.meter;
    ASSERT_TRUE(m.ReceiveAll());
    ASSERT_TRUE(m.Poll(false));
    const float first = m.GetSectionVolume(0);
    EXPECT_GT(m.GetSectionFlow(0), 0.0f) << "section 1 has paths 1-8";
    EXPECT_EQ(m.GetSectionFlow(1), 0.0f);
    // Section 2 reads exactly zero, and the total has to equal section 1 alone within 0.001.
    EXPECT_NEAR(m.GetTotalFlow(), m.GetSectionFlow(0), 1e-3f);
    EXPECT_TRUE(m.IsSectionStatusValid(0));
    EXPECT_FALSE(m.IsSectionStatusValid(2));
    for (int p = 0; p < 8; ++p) {
        EXPECT_GT(m.GetPathVelocity(0, p), 0.5f) << p;
        EXPECT_GT(m.GetSoundVelocity(0, p), 1000.0f) << p;
        // Sound travelling against the flow takes longer, so swapped directions would fail here.
        EXPECT_GT(m.GetReverseTravel(0, p), m.GetForwardTravel(0, p)) << "flow runs forward";
        EXPECT_GT(m.GetForwardTravel(0, p), 1e-4f) << "seconds";
    }
    // Paths count from 0, so 9 is the tenth path, beyond the eight of this section.
    EXPECT_EQ(m.GetPathVelocity(0, 9), NoValue);
    // The volume can grow only if time passes between the two polls, and the test has to move the
    // virtual clock itself.
    s.clock.advance(1100);
    ASSERT_TRUE(m.Poll(false));
    EXPECT_GT(m.GetSectionVolume(0), first) << "the total grows";
}

}  // namespace
