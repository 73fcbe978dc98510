// The program's 2930 and 2930+ meter objects against pelion-sim, over
// loopback TCP and over RTU on a socat pty pair: full receive and send,
// single records, poll, clock, identity and Ethernet, the Plus block and the
// DSP, and each fault kind of the simulator once over a real link.
#include "common/fault_cases.h"
#include "common/meters_2930.h"
#include "common/pty_pair.h"
#include "common/scripted_host.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "link/link_types.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "params/binary_param_file.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

enum class Link { Tcp, Rtu };

struct Variant {
    Link link;
    bool plus;
};

std::string nameOf(const testing::TestParamInfo<Variant>& p)
{
    return std::string(p.param.plus ? "Plus" : "Plain") + (p.param.link == Link::Tcp ? "Tcp" : "Rtu");
}

// One simulator and one meter object connected to it.
class Rig {
public:
    Rig(Link link, bool plus) : m_link(link), m_meters(plus) {}

    bool start(const QStringList& simArgs = {})
    {
        const QString model = m_meters.plus() ? "2930+" : "2930";
        if (m_link == Link::Tcp)
            return m_sim.startTcp(model, simArgs);
        m_pty = std::make_unique<PtyPair>();
        if (!m_pty->ok())
            return false;
        m_meters.center.m_devicePath = m_pty->endA();
        return m_sim.startSerial(model, m_pty->endB(), simArgs);
    }

    ConnectionChoice choice(int meterId = 1) const
    {
        ConnectionChoice c;
        c.meterId = meterId;
        c.portNumber = 1;
        if (m_link == Link::Tcp) {
            c.protocol = LinkTcpIp;
            c.ipAddress = 0x7F000001;
            c.serverPort = m_sim.port();
        } else {
            c.protocol = LinkRs232;
        }
        return c;
    }

    // A new meter object, connected through the scripted connection dialog.
    C2930MB* connect(int meterId = 1) { return m_meters.connect(host, choice(meterId)); }
    // Disconnects and forgets a meter object, so the next one opens the port anew.
    void drop(C2930MB* meter) { m_meters.drop(meter); }

    SimProcess& sim() { return m_sim; }
    ScriptedHost host;

private:
    Link m_link;
    std::unique_ptr<PtyPair> m_pty;
    SimProcess m_sim;
    Meters2930 m_meters;
};

template <class R>
R get(C2930MB& m, int index = 0)
{
    R r{};
    bool ok = false;
    if constexpr (std::is_same_v<R, SystemParams>)
        ok = m.GetSystemParams(&r, sizeof r, false);
    else if constexpr (std::is_same_v<R, SectionParams>)
        ok = m.GetSectionParams(&r, sizeof r, index, false);
    else if constexpr (std::is_same_v<R, PathParams>)
        ok = m.GetPathParams(&r, sizeof r, index, false);
    else if constexpr (std::is_same_v<R, RelayParams>)
        ok = m.GetRelayParams(&r, sizeof r, index, false);
    else if constexpr (std::is_same_v<R, PlusParams>)
        ok = m.GetPlusParams(&r, sizeof r, false);
    EXPECT_TRUE(ok);
    return r;
}

class Meter2930Sim : public testing::TestWithParam<Variant> {};

}

TEST_P(Meter2930Sim, ReceiveEditSendAndReceiveAgain)
{
    const Variant s = GetParam();
    Rig rig(s.link, s.plus);
    const QString saved = testenv::freshDir("saved") + "/meter.acd";
    ASSERT_TRUE(rig.start({"--save", saved})) << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter) << rig.host.messages().join(" | ").toStdString();
    EXPECT_TRUE(rig.host.messages().contains("Connection to meter confirmed"));

    ASSERT_TRUE(meter->ReceiveAll()) << rig.host.messages().join(" | ").toStdString();
    EXPECT_EQ(rig.host.lastStatus(), "Ready...");
    QString firmware;
    ASSERT_TRUE(meter->GetFirmwareText(firmware, false));
    EXPECT_EQ(firmware, s.plus ? "4.05" : "3.12");
    EXPECT_EQ(get<SystemParams>(*meter).VolScaling, 43560.0f);
    EXPECT_EQ(get<RelayParams>(*meter, 15).Delay, 16);
    if (s.plus) {
        EXPECT_EQ(get<PlusParams>(*meter).FineAdjust20mA[7], 54672);
    }

    // Edit in the object, then send the whole set.
    SystemParams sys = get<SystemParams>(*meter);
    sys.FlowScaling = 2.5f;
    ASSERT_TRUE(meter->SetSystemParams(&sys, sizeof sys, false));
    SectionParams sec = get<SectionParams>(*meter, 1);
    sec.PathEnable = 0x300;
    sec.PipeArea = 7.5f;
    ASSERT_TRUE(meter->SetSectionParams(&sec, sizeof sec, 1, false));
    RelayParams relay = get<RelayParams>(*meter, 15);
    relay.Threshold = -3.25f;
    ASSERT_TRUE(meter->SetRelayParams(&relay, sizeof relay, 15, false));
    if (s.plus) {
        PlusParams plus = get<PlusParams>(*meter);
        plus.IntervalMinutes = 5;
        plus.FineAdjust4mA[0] = 11111;
        plus.Permission = 999;   // the meter's own word must win
        ASSERT_TRUE(meter->SetPlusParams(&plus, sizeof plus, false));
    }
    ASSERT_TRUE(meter->SendAll()) << rig.host.messages().join(" | ").toStdString();
    EXPECT_EQ(rig.host.lastStatus(), "Ready...");
    if (s.plus) {
        EXPECT_TRUE(rig.sim().waitForStderr("dsp: running"));
        const QString err = rig.sim().stderrText();
        EXPECT_LT(err.indexOf("dsp: stopped"), err.indexOf("dsp: parameters transferred"));
        EXPECT_LT(err.indexOf("dsp: parameters transferred"), err.indexOf("dsp: running"));
    }
    rig.drop(meter);

    // A fresh object sees what the first one sent.
    C2930MB* again = rig.connect();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->ReceiveAll());
    EXPECT_EQ(get<SystemParams>(*again).FlowScaling, 2.5f);
    EXPECT_EQ(get<SectionParams>(*again, 1).PathEnable, 0x300);
    EXPECT_EQ(get<SectionParams>(*again, 1).PipeArea, 7.5f);
    EXPECT_EQ(get<RelayParams>(*again, 15).Threshold, -3.25f);
    if (s.plus) {
        const PlusParams plus = get<PlusParams>(*again);
        EXPECT_EQ(plus.IntervalMinutes, 5);
        EXPECT_EQ(plus.FineAdjust4mA[0], 11111);
        EXPECT_EQ(plus.Permission, 1) << "the permission word is the meter's";
    }

    // The simulator saved what it was sent.
    ParameterSet file(Family::F2930);
    ASSERT_TRUE(loadBinary(file, s.plus ? ModelCode::M2930Plus : ModelCode::M2930, saved))
        << rig.host.messages().join(" | ").toStdString() << rig.sim().stderrText().toStdString();
    EXPECT_EQ(file.system().FlowScaling, 2.5f);
    EXPECT_EQ(file.record<RelayParams>(15).Threshold, -3.25f);

    // The send kept the meter's clock running where it was.
    ClockRecord clock{};
    ASSERT_TRUE(again->GetClock(&clock, sizeof clock));
    const QDateTime meterTime(QDate(ClockRecord::fullYear(clock.year), clock.month, clock.day),
                              QTime(clock.hours, clock.minutes, clock.seconds));
    EXPECT_LT(std::abs(meterTime.secsTo(QDateTime::currentDateTime())), 30);
}

TEST_P(Meter2930Sim, SingleRecordsIdentityEthernetAndClock)
{
    const Variant s = GetParam();
    Rig rig(s.link, s.plus);
    ASSERT_TRUE(rig.start()) << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);

    // All 16 relays in two blocks, then one path written on its own.
    RelayParams relays[16]{};
    ASSERT_TRUE(meter->GetRelayParams(relays, sizeof relays, 16, true));
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(relays[r].Delay, r + 1);
    PathParams path = get<PathParams>(*meter, 9);
    path.Length = 12.75f;
    ASSERT_TRUE(meter->SetPathParams(&path, sizeof path, 9, true));
    PathParams back{};
    ASSERT_TRUE(meter->GetPathParams(&back, sizeof back, 9, true));
    EXPECT_EQ(back.Length, 12.75f);

    // Ethernet words.
    ASSERT_TRUE(meter->SetIPAddress(0xC0A80A21));
    ASSERT_TRUE(meter->SetSubnetMask(0xFFFF0000));
    uint32_t ip = 0, mask = 0;
    ASSERT_TRUE(meter->GetIPAddress(ip));
    ASSERT_TRUE(meter->GetSubnetMask(mask));
    EXPECT_EQ(ip, 0xC0A80A21u);
    EXPECT_EQ(mask, 0xFFFF0000u);

    // Clock: set and read back.
    ClockRecord set{};
    set.day = 29;
    set.month = 2;
    set.year = 28;
    set.hours = 13;
    set.minutes = 14;
    set.seconds = 15;
    ASSERT_TRUE(meter->SetClock(&set, sizeof set));
    ClockRecord got{};
    got.weekday = 6;   // words the 2930 does not carry stay as they were
    ASSERT_TRUE(meter->GetClock(&got, sizeof got));
    EXPECT_EQ(got.day, 29);
    EXPECT_EQ(got.month, 2);
    EXPECT_EQ(got.year, 28);
    EXPECT_EQ(got.hours, 13);
    EXPECT_EQ(got.minutes, 14);
    EXPECT_NEAR(got.seconds, 15, 3);
    EXPECT_EQ(got.weekday, 6);

    // A new host id moves the meter, and the object follows it.
    ASSERT_TRUE(meter->SetHostID(7));
    EXPECT_TRUE(rig.sim().waitForStderr("host id now 7"));
    int32_t host = 0;
    ASSERT_TRUE(meter->GetHostID(host));
    EXPECT_EQ(host, 7);
    rig.drop(meter);
    C2930MB* byNewId = rig.connect(7);
    ASSERT_TRUE(byNewId) << "the meter answers at its new address";
}

TEST_P(Meter2930Sim, PollFillsLiveDataFromTheMeter)
{
    const Variant s = GetParam();
    Rig rig(s.link, s.plus);
    ASSERT_TRUE(rig.start()) << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);
    ASSERT_TRUE(meter->ReceiveAll());
    ASSERT_TRUE(meter->Poll(false)) << rig.host.statusTexts().join(" | ").toStdString();
    EXPECT_TRUE(rig.host.statusTexts().contains("Polling Meter 1"));

    // The default set measures section 1 with paths 1-8 and level input 1.
    EXPECT_TRUE(meter->IsSectionStatusValid(0));
    EXPECT_FALSE(meter->IsSectionStatusValid(1));
    EXPECT_TRUE(meter->IsSectionFull(0));
    EXPECT_GT(meter->GetSectionFlow(0), 0.0f);
    EXPECT_FLOAT_EQ(meter->GetTotalFlow(), meter->GetSectionFlow(0));
    EXPECT_GT(meter->GetLevelValue(0), 0.0f);
    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        const float v = meter->GetPathVelocity(0, p);
        if (p < 8) {
            EXPECT_TRUE(meter->IsPathActive(0, p));
            EXPECT_GT(v, 0.0f);
            EXPECT_LT(v, 10.0f);
        } else {
            EXPECT_EQ(v, NoValue);
        }
    }
    // A live value read on its own agrees with the poll's picture.
    const float vsound = meter->ReadInputValue(37 - 5);   // input register 2*32+11 = 75: value 37
    EXPECT_NEAR(vsound, 4860.0f, 30.0f);
}

TEST_P(Meter2930Sim, BlocksMeterInfoAndSectionVolume)
{
    const Variant s = GetParam();
    Rig rig(s.link, s.plus);
    ASSERT_TRUE(rig.start()) << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);

    // Ethernet block: IP address, mask, gateway, pulse/burst mode.
    const uint32_t eth[3] = {0xC0A80005, 0xFFFFFF00, 0xC0A80001};
    ASSERT_TRUE(meter->WriteEthernetBlock(eth, sizeof eth));
    uint32_t back[4] = {};
    ASSERT_TRUE(meter->ReadEthernetBlock(back, sizeof back));
    EXPECT_EQ(back[0], eth[0]);
    EXPECT_EQ(back[1], eth[1]);
    EXPECT_EQ(back[2], eth[2]);
    EXPECT_EQ(back[3], 0u);
    int32_t ids[2] = {};
    ASSERT_TRUE(meter->ReadIdBlock(ids, sizeof ids));
    EXPECT_EQ(ids[0], 1);

    MeterInfo info{};
    ASSERT_TRUE(meter->GetMeterInfo(&info, sizeof info, true));
    EXPECT_FLOAT_EQ(info.Firmware, s.plus ? 4.05f : 3.12f);
    EXPECT_EQ(info.IPAddress, eth[0]);
    EXPECT_EQ(info.HostID, 1);

    // A section's volume written on its own restarts the live total there.
    ASSERT_TRUE(meter->SetSectionVolume(0, 500.0f));
    ASSERT_TRUE(meter->Poll(false));
    EXPECT_NEAR(meter->GetSectionVolume(0), 500.0f, 1.0f);
}

TEST_P(Meter2930Sim, PlusBlockAndDspCommands)
{
    const Variant s = GetParam();
    Rig rig(s.link, s.plus);
    ASSERT_TRUE(rig.start()) << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);
    if (!s.plus) {
        // A 2930 has neither: nothing is sent.
        PlusParams p{};
        EXPECT_FALSE(meter->HasPlusFeatures());
        EXPECT_FALSE(meter->StopDsp());
        EXPECT_FALSE(meter->StartDsp());
        EXPECT_FALSE(meter->ReadPlusBlock(&p, sizeof p));
        EXPECT_FALSE(rig.sim().stderrText().contains("dsp:"));
        return;
    }
    PlusParams plus{};
    ASSERT_TRUE(meter->GetPlusParams(&plus, sizeof plus, true));
    EXPECT_EQ(plus.Permission, 1);
    EXPECT_EQ(plus.FineAdjust4mA[3], 10922);
    plus.IntervalHours = 3;
    plus.DatalogSwitch = 1;
    plus.Permission = 77;
    ASSERT_TRUE(meter->SetPlusParams(&plus, sizeof plus, true));
    PlusParams block{};
    ASSERT_TRUE(meter->ReadPlusBlock(&block, sizeof block));
    EXPECT_EQ(block.IntervalHours, 3);
    EXPECT_EQ(block.DatalogSwitch, 1);
    EXPECT_EQ(block.Permission, 1) << "the meter's permission word went back";

    EXPECT_TRUE(meter->StopDsp());
    EXPECT_TRUE(rig.sim().waitForStderr("dsp: stopped"));
    EXPECT_TRUE(meter->StartDsp());
    EXPECT_TRUE(rig.sim().waitForStderr("dsp: running"));
}

INSTANTIATE_TEST_SUITE_P(Sim, Meter2930Sim,
                         testing::Values(Variant{Link::Tcp, false}, Variant{Link::Rtu, false}, Variant{Link::Tcp, true},
                                         Variant{Link::Rtu, true}),
                         nameOf);

// --- faults ----------------------------------------------------------------

namespace {

using faults::onRequests;

constexpr int kAttempts = 5;

struct FaultCase {
    const char* kind;
    Link link;
};

std::string faultName(const testing::TestParamInfo<FaultCase>& p)
{
    QString k = QString::fromLatin1(p.param.kind);
    k.replace('=', '_');
    return k.toStdString() + (p.param.link == Link::Tcp ? "_Tcp" : "_Rtu");
}

class Fault2930Sim : public testing::TestWithParam<FaultCase> {};

}

// One value (the IP address, register 943) whose every attempt meets the
// fault: the read fails, takes no longer than its attempts' timeouts, and
// the next read over the same link works. RTU has no transaction id, so a
// late reply would satisfy a later attempt of the same request: the serial
// delay outlasts all five attempts. Each kind once over a real socket or
// pty; every kind on both framings, and the failed transfers below with
// every kind: tests/meter/test_fault_matrix_2930.cpp.
TEST_P(Fault2930Sim, EveryAttemptFailsThenTheLinkRecovers)
{
    const FaultCase c = GetParam();
    Rig rig(c.link, false);
    // Request 1 is Connect's firmware check; 2-6 are the attempts below.
    ASSERT_TRUE(rig.start({"--faults", onRequests(c.kind, 2, kAttempts)})) << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);

    QElapsedTimer t;
    t.start();
    uint32_t ip = 0;
    EXPECT_FALSE(meter->GetIPAddress(ip)) << c.kind;
    // Generous: five attempts of at most 2 * (60 + 195) + 50 ms (TCP), or
    // 340 ms (serial), plus the delay fault's own wait.
    EXPECT_LT(t.elapsed(), 15000) << "bounded by the timeouts";
    EXPECT_TRUE(rig.sim().isRunning());

    EXPECT_TRUE(meter->GetIPAddress(ip)) << "the link works again: " << rig.host.messages().join(" | ").toStdString();
    EXPECT_NE(ip, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sim, Fault2930Sim,
                         testing::Values(FaultCase{"delay=1500", Link::Tcp}, FaultCase{"wrongslave", Link::Tcp},
                                         FaultCase{"exception", Link::Tcp}, FaultCase{"close", Link::Tcp},
                                         FaultCase{"drop", Link::Rtu}, FaultCase{"truncate", Link::Rtu},
                                         FaultCase{"badcrc", Link::Rtu}),
                         faultName);

TEST(Fault2930SimTransfer, AFailedLastBlockLeavesTheParameterSetUnchanged)
{
    Rig rig(Link::Tcp, false);
    // 1 Connect's check, 2 ReceiveAll's firmware, 3-9 the blocks at 1-745,
    // 10-14 the attempts at the last block (register 869).
    ASSERT_TRUE(rig.start({"--state", flowScaling4StateFile(false), "--faults", onRequests("exception", 10, kAttempts)}))
        << rig.sim().error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);
    const QByteArray before(reinterpret_cast<const char*>(meter->params().image().data()),
                            qsizetype(meter->params().image().size()));
    EXPECT_FALSE(meter->ReceiveAll());
    EXPECT_TRUE(rig.host.messages().contains("Parameter retrieval failed at register index 869"))
        << rig.host.messages().join(" | ").toStdString();
    const QByteArray after(reinterpret_cast<const char*>(meter->params().image().data()),
                           qsizetype(meter->params().image().size()));
    EXPECT_EQ(after, before);
    EXPECT_EQ(get<SystemParams>(*meter).FlowScaling, 1.0f);

    // The next receive gets the meter's set.
    ASSERT_TRUE(meter->ReceiveAll());
    EXPECT_EQ(get<SystemParams>(*meter).FlowScaling, 4.0f);
}

TEST(Meter2930PlusSerial, ConnectsWithTheChosenSpeedAndParity)
{
    // The 2930+ takes speed and parity from the connection dialog; a pty
    // has neither, and both ends treat them as best effort.
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    SimProcess sim;
    ASSERT_TRUE(sim.startSerial("2930+", pty.endB(), {"--baud", "38400", "--parity", "even", "--pace"}))
        << sim.error().toStdString();
    ScriptedHost host;
    CCommCenter center;
    center.m_devicePath = pty.endA();
    C2930P meter(&center);
    ConnectionChoice c;
    c.protocol = LinkRs232;
    c.meterId = 1;
    c.portNumber = 1;
    c.baudIndex = 2;
    c.parityIndex = 2;
    host.queueConnection(c);
    ASSERT_TRUE(meter.Connect()) << host.messages().join(" | ").toStdString();
    EXPECT_EQ(meter.GetPcBaudIndex(), 2);
    EXPECT_EQ(meter.GetPcParityIndex(), 2);
    ASSERT_TRUE(meter.ReceiveAll()) << host.messages().join(" | ").toStdString();
    EXPECT_EQ(get<PlusParams>(meter).FineAdjust20mA[0], 54672);
    meter.Disconnect();
}
