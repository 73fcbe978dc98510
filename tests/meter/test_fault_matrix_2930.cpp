// The 2930 and 2930+ meter objects against pelion-sim's own meter and fault
// plan, in process over the scripted link on virtual time: every fault kind
// on both framings, where a timeout costs nothing. The e2e suites keep one
// real-time case per fault kind that proves the same over a socket and a pty.
#include "common/fault_cases.h"
#include "common/manual_clock.h"
#include "common/meters_2930.h"
#include "common/scripted_host.h"
#include "common/sim_peer.h"
#include "common/test_env.h"
#include "link/link_types.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAttempts = 5;

using faults::Case;
using faults::kKinds;
using faults::nameOf;
using faults::rule;

QString onRequests(const QString& fault, int first, int count = kAttempts)
{
    return faults::onRequests(fault, first, count);
}

// Longest wait of one attempt at reading `values` values: the reply's time
// unit, twice over TCP after its 50 ms settling pause.
int64_t readAttemptMs(bool tcp, int values)
{
    return tcp ? 50 + 2 * 15 * (4 * values + 13) : 20 * 4 * values + 260;
}

// One in-process simulator and the meter objects connected to it.
class Rig {
public:
    Rig(bool tcp, bool plus) : m_tcp(tcp), m_meters(plus) {}

    bool start(const QStringList& simArgs = {})
    {
        const QString model = m_meters.plus() ? QStringLiteral("2930+") : QStringLiteral("2930");
        return m_tcp ? sim.startTcp(model, simArgs) : sim.startSerial(model, simArgs);
    }

    C2930MB* connect(int meterId = 1)
    {
        ConnectionChoice c;
        c.meterId = meterId;
        c.portNumber = 1;
        c.protocol = m_tcp ? LinkTcpIp : LinkRs232;
        c.ipAddress = 0x7F000001;
        c.serverPort = 502;
        return m_meters.connect(host, c);
    }

    ManualClock clock;   // first: everything below lives on virtual time
    ScriptedHost host;
    SimPeer sim;

private:
    bool m_tcp;
    Meters2930 m_meters;
};

QByteArray imageOf(const C2930MB& m)
{
    const auto img = m.params().image();
    return {reinterpret_cast<const char*>(img.data()), qsizetype(img.size())};
}

// One value (the IP address) whose every attempt meets the fault: the read
// fails after exactly five attempts, within their waits, and the next read
// over the same link works. A late reply over TCP comes during a later
// attempt and is told apart by its transaction id; RTU has none, so there the
// delay outlasts all five attempts.
void everyAttemptFailsThenTheLinkRecovers(const Case& c)
{
    Rig rig(c.tcp, false);
    // Request 1 is Connect's firmware check; 2-6 are the attempts below.
    const QString list = onRequests(rule(c.kind, c.tcp ? 1500 : 2500), 2);
    ASSERT_TRUE(rig.start({"--faults", list})) << rig.sim.error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter) << rig.host.messages().join(" | ").toStdString();
    ASSERT_EQ(rig.sim.requests(), 1);

    const int64_t t0 = TickCount();
    uint32_t ip = 0;
    EXPECT_FALSE(meter->GetIPAddress(ip));
    EXPECT_EQ(rig.sim.requests(), 1 + kAttempts) << "every attempt reached the meter, no more";
    // A close costs the reconnect before the next attempt, nothing more.
    EXPECT_LE(TickCount() - t0, kAttempts * (readAttemptMs(c.tcp, 1) + 200)) << "bounded by the attempts' waits";

    EXPECT_TRUE(meter->GetIPAddress(ip)) << "the link works again: " << rig.host.messages().join(" | ").toStdString();
    EXPECT_NE(ip, 0u);
}

// The last block of a receive fails: nothing of the earlier blocks reaches
// the object, and the next receive gets the meter's set. A delay outlasts
// one attempt at the block over TCP, all five over RTU.
void aFailedLastBlockLeavesTheParameterSetUnchanged(const Case& c, const QString& state)
{
    const int blockAttemptMs = int(readAttemptMs(c.tcp, 62));
    const int delayMs = c.tcp ? blockAttemptMs + 2000 : kAttempts * blockAttemptMs + 2000;
    Rig rig(c.tcp, false);
    // 1 Connect's check, 2 ReceiveAll's firmware, 3-9 the blocks at 1-745,
    // 10-14 the attempts at the last block (register 869).
    ASSERT_TRUE(rig.start({"--state", state, "--faults", onRequests(rule(c.kind, delayMs), 10)}))
        << rig.sim.error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);
    const QByteArray before = imageOf(*meter);
    EXPECT_FALSE(meter->ReceiveAll());
    EXPECT_TRUE(rig.host.messages().contains("Parameter retrieval failed at register index 869"))
        << rig.host.messages().join(" | ").toStdString();
    EXPECT_EQ(imageOf(*meter), before);
    EXPECT_FALSE(meter->parametersValid());
    SystemParams kept{};
    ASSERT_TRUE(meter->GetSystemParams(&kept, sizeof kept, false));
    EXPECT_EQ(kept.FlowScaling, 1.0f) << "the object's own default";

    // Over TCP late replies of the failed block come during the next receive
    // and are not taken for its blocks'; a serial line is quiet again first.
    if (!c.tcp)
        rig.clock.advance(delayMs);
    ASSERT_TRUE(meter->ReceiveAll()) << rig.host.messages().join(" | ").toStdString();
    SystemParams got{};
    ASSERT_TRUE(meter->GetSystemParams(&got, sizeof got, false));
    EXPECT_EQ(got.FlowScaling, 4.0f);
}

// The second block of a 2930+ send fails: the send says where, never
// transfers to the DSP, and starts the DSP again.
void aFailedBlockOfAPlusSendRestartsTheDsp(const Case& c)
{
    Rig rig(c.tcp, true);
    // 1 Connect, 2 clock, 3 pulse/burst, 4 permission, 5.. the blocks.
    ASSERT_TRUE(rig.start({"--faults", onRequests(c.kind, 6)})) << rig.sim.error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);
    EXPECT_FALSE(meter->SendAll());
    EXPECT_TRUE(rig.host.messages().contains("Parameter transmission failed at register index 123"))
        << rig.host.messages().join(" | ").toStdString();
    EXPECT_TRUE(rig.sim.notesText().endsWith("dsp: running")) << rig.sim.notesText().toStdString();
    EXPECT_FALSE(rig.sim.notesText().contains("dsp: parameters transferred"));
}

// A meter that expects another key refuses every privileged command: each
// command gives up after its few tries, the link stays usable, and a full
// send whose DSP commands are never confirmed fails and says so.
void anUnconfirmedDspCommandAnswersFalseAfterAFewTries(bool tcp)
{
    Rig rig(tcp, true);
    ASSERT_TRUE(rig.start({"--key", "ZZZZ"})) << rig.sim.error().toStdString();
    C2930MB* meter = rig.connect();
    ASSERT_TRUE(meter);
    const int64_t t0 = TickCount();
    const int64_t requestsBefore = rig.sim.requests();
    EXPECT_FALSE(meter->StopDsp());
    EXPECT_FALSE(meter->StartDsp());
    EXPECT_LT(TickCount() - t0, 60000) << "bounded repeats";
    const int64_t tries = rig.sim.requests() - requestsBefore;
    EXPECT_GE(tries, 2);
    EXPECT_LE(tries, 2 * kAttempts);
    EXPECT_FALSE(rig.sim.notesText().contains("dsp:"));
    uint32_t ip = 0;
    EXPECT_TRUE(meter->GetIPAddress(ip)) << "the link still works";

    const qsizetype before = rig.host.messages().size();
    EXPECT_FALSE(meter->SendAll());
    EXPECT_GT(rig.host.messages().size(), before) << rig.host.messages().join(" | ").toStdString();
    EXPECT_FALSE(rig.sim.notesText().contains("dsp:"));
}

}  // namespace

TEST(FaultMatrix2930, EveryAttemptFailsThenTheLinkRecovers)
{
    for (const Case& c : faults::onBothLinks(kKinds)) {
        SCOPED_TRACE(nameOf(c));
        everyAttemptFailsThenTheLinkRecovers(c);
    }
}

TEST(FaultMatrix2930, AFailedLastBlockLeavesTheParameterSetUnchanged)
{
    const QString state = flowScaling4StateFile(false);
    for (const Case& c : faults::onBothLinks(kKinds)) {
        SCOPED_TRACE(nameOf(c));
        aFailedLastBlockLeavesTheParameterSetUnchanged(c, state);
    }
}

TEST(FaultMatrix2930Plus, AFailedBlockOfASendRestartsTheDsp)
{
    for (const Case& c : faults::onBothLinks({"drop", "badcrc", "exception", "close"})) {
        SCOPED_TRACE(nameOf(c));
        aFailedBlockOfAPlusSendRestartsTheDsp(c);
    }
}

TEST(FaultMatrix2930Plus, AnUnconfirmedDspCommandAnswersFalseAfterAFewTries)
{
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "over TCP" : "over RTU");
        anUnconfirmedDspCommandAnswersFalseAfterAFewTries(tcp);
    }
}
