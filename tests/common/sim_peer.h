#pragma once
// pelion-sim's meter inside the test process: the simulator's own device and
// fault plan answer over a FakeLink, on the tick clock. With a ManualClock a
// fault list that costs seconds of timeouts against the program costs none:
//
//   ManualClock clock;
//   SimPeer sim;
//   ASSERT_TRUE(sim.startTcp("2930", {"--faults", "drop@3"})) << sim.error().toStdString();
//   ... connect a meter object over TCP (any address reaches the peer) ...
//   EXPECT_TRUE(sim.notesText().contains("dsp: stopped"));
//
// start() takes pelion-sim's arguments; the transport option picks the
// framing, nothing is opened. Requests are counted and damaged as the
// program does it: a delayed reply holds back the ones after it, "close"
// ends a TCP connection (the link's next send reconnects) and leaves a
// serial line silent for that request. --pace is not offered: the peer
// answers at once (after replyDelayMs). The meter's clock starts at the PC's
// time and then follows the tick clock.
#include "common/fake_link.h"
#include "sim/sim_device.h"
#include "sim/sim_faults.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class SimPeer {
public:
    SimPeer();
    ~SimPeer();
    SimPeer(const SimPeer&) = delete;
    SimPeer& operator=(const SimPeer&) = delete;

    // False with error() set for arguments pelion-sim refuses (or --pace).
    bool start(const QStringList& args);
    // --model MODEL --tcp 127.0.0.1:0, then `extra`.
    bool startTcp(const QString& model, const QStringList& extra = {});
    // --model MODEL --serial (a line of the FakeLink), then `extra`.
    bool startSerial(const QString& model, const QStringList& extra = {});

    QString error() const { return m_error; }
    // What pelion-sim would print on stderr about its state, one note a line.
    QString notesText() const { return m_notes.join(QLatin1Char('\n')); }
    // Requests the meter has seen (the count the fault rules use).
    int64_t requests() const { return m_faults ? m_faults->requestCount() : 0; }
    sim::SimDevice* device() const { return m_device.get(); }

    FakeLink link;
    int64_t replyDelayMs = 2;   // the loopback's latency

private:
    void feed(FakeLink& peer, const QByteArray& sent);
    // False when the connection was closed.
    bool serve(FakeLink& peer, const QByteArray& request);

    std::unique_ptr<sim::SimDevice> m_device;
    std::unique_ptr<sim::FaultPlan> m_faults;
    bool m_tcp = true;
    QByteArray m_pending;
    int64_t m_firstByteAt = 0;
    QStringList m_notes;
    QString m_error;
};
