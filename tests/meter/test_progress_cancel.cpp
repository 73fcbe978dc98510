// Cancel during the long transfers of every family: at each step of a
// receive and a send, during a connect to a meter that stays silent, and
// inside a wait. A cancelled transfer takes its failure path without an
// error box: nothing of a receive reaches the object, the meter runs again.
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "meter/c3640.h"

#include "common/manual_clock.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "params/audit_log.h"
#include "meter/test_2930_server.h"
#include "platform/progress.h"
#include "platform/tick_clock.h"
#include "test_3640_peer.h"

#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

using Fault = InProcess3640::Fault;

// Copies the bytes out, so a snapshot taken before a receive does not change along with the set it
// came from.
std::vector<std::byte> imageOf(const ParameterSet& set) { return {set.image().begin(), set.image().end()}; }

// ---- 3640 -------------------------------------------------------------------

class Cancel3640 : public ::testing::Test {
protected:
    // Also runs after tests whose Connect failed, so Disconnect is called on a meter that was
    // never connected too.
    void TearDown() override { meter.Disconnect(); }

    // Queues the connection choice that Connect takes from the scripted host, then clears the host
    // and the command list, so a test counts only its own traffic. A failed ASSERT here leaves
    // this helper only; the calling test goes on.
    void connect()
    {
        ConnectionChoice c;
        c.protocol = LinkTcpIp;
        c.ipAddress = 0x7F000001;
        c.serverPort = 10001;
        ui.queueConnection(c);
        ASSERT_TRUE(meter.Connect());
        ui.clear();
        peer.commands.clear();
    }

    // Item commands the meter saw (attention 1 and resume 3 left out).
    int items() const
    {
        return int(std::count_if(peer.commands.begin(), peer.commands.end(), [](int c) { return c != 1 && c != 3; }));
    }

    ManualClock clock{5000};
    ScriptedHost ui;
    InProcess3640 peer;
    // The meter is given the address of center, so center must be declared before it and is
    // destroyed after it.
    CCommCenter center;
    C3640 meter{&center};
};

// All nine rounds share one connection, so each round also shows that the cancel before it left
// link and meter usable. The whole receive at the end shows that nothing of the cancelled ones
// lingers.
TEST_F(Cancel3640, ReceiveCancelledAtEachStepChangesNothingAndResumesTheMeter)
{
    connect();
    MeterInfo info = peer.device.params().info();
    // Changed on the peer only once connect() has returned, so the connect itself still ran with
    // the old value.
    info.Firmware = 82912000.0f;
    peer.device.params().setInfo(info);
    for (int step = 0; step < 9; ++step) {
        SCOPED_TRACE(step);
        const auto before = imageOf(meter.params());
        ui.clear();
        peer.commands.clear();
        ui.cancelAtStep(step);
        EXPECT_FALSE(meter.ReceiveAll());
        EXPECT_TRUE(ui.cancelPressed());
        // Steps count from zero and the cancel falls before the exchange of its step: a cancel at
        // step 3 leaves three items exchanged and the fourth never asked for.
        EXPECT_EQ(items(), step) << "no exchange after the cancel";
        EXPECT_EQ(imageOf(meter.params()), before);
        EXPECT_FALSE(meter.parametersValid());
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
        EXPECT_EQ(ui.cancelledReports(), QStringList{"Cancelled."});
        // The failure path has to send the resume itself. items() leaves that command out, so this
        // is the line that notices a meter left stopped.
        EXPECT_FALSE(peer.device.stoppedForTransfer());
        EXPECT_FALSE(ProgressActive());
    }
    // The bar counted the nine items of a whole receive.
    ui.clear();
    ASSERT_TRUE(meter.ReceiveAll());
    // This anchors the 9 in the loop above: if a receive gains an item, this count fails and the
    // loop bound has to grow with it.
    EXPECT_EQ(ui.mostStepsShown(), 9);
    EXPECT_TRUE(ui.progressTexts().contains(QStringLiteral("Receiving parameters \u2013 Retrieving Path Parameters")));
}

// Works like the receive test, but compares the commands themselves and not just their number, so
// a changed order of the groups fails as well.
TEST_F(Cancel3640, SendCancelledAtEachStepSendsNoFurtherGroup)
{
    const QString auditPath = testenv::freshDir(QStringLiteral("audit")) + QStringLiteral("/audit.log");
    setAuditLogPath(auditPath);
    // A failed ASSERT returns from the test early; the guard resets the path on that way out too,
    // so later tests do not write into this folder.
    const auto restore = qScopeGuard([] { setAuditLogPath(QString()); });
    connect();
    // The order in which a send writes its groups, with 24 ahead of 23. A cancel at step k must
    // leave exactly the first k of them: step 3 gives 20, 21, 22.
    const std::vector<int> writes{20, 21, 22, 24, 23, 25, 19};
    for (int step = 0; step < 7; ++step) {
        SCOPED_TRACE(step);
        ui.clear();
        peer.commands.clear();
        ui.cancelAtStep(step);
        EXPECT_FALSE(meter.SendAll());
        std::vector<int> sent;
        // The same filter as items(), but keeping the commands in their order.
        for (int c : peer.commands)
            if (c != 1 && c != 3)
                sent.push_back(c);
        EXPECT_EQ(sent, std::vector<int>(writes.begin(), writes.begin() + step));
        EXPECT_TRUE(ui.messages().isEmpty());
        EXPECT_EQ(ui.lastStatus(), QStringLiteral("Cancelled."));
        EXPECT_FALSE(peer.device.stoppedForTransfer());
        // The audit trail says the transmit was cancelled, not that it went well.
        const AuditLogContents log = ReadAuditLog(auditPath);
        // An ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(log.records.isEmpty());
        EXPECT_EQ(log.records.back().operation, QStringLiteral("Transmit parameters"));
        EXPECT_EQ(log.records.back().result, QStringLiteral("Cancelled."));
    }
}

TEST_F(Cancel3640, ConnectToASilentMeterShowsItsAttemptsAndStopsAtTheCancel)
{
    // The peer still records each command it drops, which is what lets the test count the
    // attentions below.
    peer.faultAlways(Fault::Drop);
    ConnectionChoice c;
    c.protocol = LinkTcpIp;
    c.ipAddress = 0x7F000001;
    c.serverPort = 10001;
    ui.queueConnection(c);
    // The cancel comes with the text that announces the third attempt, before its attention is
    // sent, so only two attentions are expected.
    ui.cancelAtText(QStringLiteral("attempt 3 of 10"));
    const int64_t start = TickCount();
    EXPECT_FALSE(meter.Connect());
    EXPECT_FALSE(meter.IsConnected());
    const QStringList texts = ui.progressTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Connecting to the meter \u2013 waiting for the meter: attempt 1 of 10")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Connecting to the meter \u2013 waiting for the meter: attempt 2 of 10")));
    // two attentions went out, then the resume that leaves a late listener running
    EXPECT_EQ(peer.commands, (std::vector<int>{1, 1, 3}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.cancelledReports(), QStringList{"Cancelled."});
    // two unanswered attempts of about 4.4 s, not ten
    EXPECT_LT(TickCount() - start, 3 * 4400);
    EXPECT_FALSE(ProgressActive());
}

// Here the cancel does not come from the host's progress script but through the Qt event loop. The
// zero timer can fire only if the wait for the reply dispatches events, so a wait that blocks
// until its deadline fails this test.
TEST_F(Cancel3640, AWaitForTheMeterEndsAtTheCancelNotAtItsDeadline)
{
    peer.faultAlways(Fault::Drop);
    // the operator's click arrives as an event while the first attention waits
    peer.onRequest = [](int) { QTimer::singleShot(0, [] { RequestCancel(); }); };
    ConnectionChoice c;
    c.protocol = LinkTcpIp;
    c.ipAddress = 0x7F000001;
    c.serverPort = 10001;
    ui.queueConnection(c);
    const int64_t start = TickCount();
    EXPECT_FALSE(meter.Connect());
    // Only the attentions are counted, as the resume goes out after the cancel as well.
    EXPECT_EQ(std::count(peer.commands.begin(), peer.commands.end(), 1), 1);
    // the attention's deadline is 4 s away; the resume's spacing is all that remains
    EXPECT_LT(TickCount() - start, 1000);
    EXPECT_TRUE(ui.messages().isEmpty());
}

// A request made while no long work is running must not be remembered, or the next transfer would
// find it at its first step and stop without anyone having cancelled it.
TEST_F(Cancel3640, ARequestOutsideLongWorkIsIgnored)
{
    RequestCancel();
    EXPECT_FALSE(CancelRequested());
    connect();
    EXPECT_TRUE(meter.ReceiveAll());
}

// ---- 2930 and 2930+ ---------------------------------------------------------

class Cancel2930 : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { meter->Disconnect(); }

    // Also called by the initializer of the meter member while the fixture is being built, so it
    // may depend on the test parameter but not on other members.
    bool plus() const { return GetParam(); }

    // Clears the requests and privileged commands of the connect itself; the tests below compare
    // both lists exactly.
    void connect()
    {
        ConnectionChoice c;
        c.protocol = LinkRs232;
        c.meterId = 1;
        c.portNumber = 1;
        host.queueConnection(c);
        ASSERT_TRUE(meter->Connect());
        server.requests.clear();
        server.privileged.clear();
        host.clear();
    }

    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    // Built on peer, so it has to stay declared after it.
    RegisterMeter server{peer};
    CCommCenter center;
    // Both branches must have one type for the conditional, hence the explicit conversion of the
    // first to the base pointer.
    std::unique_ptr<C2930MB> meter = plus() ? std::unique_ptr<C2930MB>(std::make_unique<C2930P>(&center))
                                            : std::make_unique<C2930MB>(&center);
};

TEST_P(Cancel2930, ReceiveCancelledAtEachStepChangesNothing)
{
    // Value k starts at register 2k + 1, so the 475 values start at registers 1, 3, 5 up to 949.
    // They are all different and none is zero (3, 10, 17 and so on).
    for (int k = 0; k < 475; ++k)
        server.setValue(server.holding, 2 * k + 1, uint32_t(k * 7 + 3));
    connect();
    // firmware, eight register blocks, the Plus block
    const int steps = plus() ? 10 : 9;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const ParameterSet before = meter->params();
        server.requests.clear();
        host.clear();
        host.cancelAtStep(step);
        EXPECT_FALSE(meter->ReceiveAll());
        // One read with function 3 belongs to each step, so a cancel at step k leaves k of them.
        EXPECT_EQ(int(server.withFunction(3).size()), step);
        EXPECT_TRUE(meter->params() == before);
        EXPECT_FALSE(meter->parametersValid());
        EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join('|').toStdString();
        EXPECT_EQ(host.cancelledReports(), QStringList{"Cancelled."});
    }
    host.clear();
    ASSERT_TRUE(meter->ReceiveAll());
    // Ties the number of rounds above to what a whole receive really shows.
    EXPECT_EQ(host.mostStepsShown(), steps);
    // The block text counts the eight register blocks only, on the Plus too; the firmware and the
    // Plus block are steps of their own.
    EXPECT_TRUE(host.progressTexts().contains(QStringLiteral("Receiving parameters \u2013 Retrieving block 3 of 8")));
}

TEST_P(Cancel2930, SendCancelledAtEachStepWritesNoFurtherBlock)
{
    connect();
    // clock and pulse mode, (permission,) the blocks, (stop, transfer, start)
    const int blocks = plus() ? 9 : 8;
    // The zero-based step of the first block: step 0 is clock and pulse mode, and on the Plus step
    // 1 is the permission. The loop ends at the last block; the DSP steps after it have their own
    // test.
    const int firstBlockStep = plus() ? 2 : 1;
    for (int step = 0; step < firstBlockStep + blocks; ++step) {
        SCOPED_TRACE(step);
        server.requests.clear();
        server.privileged.clear();
        host.clear();
        host.cancelAtStep(step);
        EXPECT_FALSE(meter->SendAll());
        // The Plus writes its blocks with function 25, the plain meter with 16.
        const int written = int(server.withFunction(plus() ? 25 : 16).size());
        // Steps ahead of the blocks would give a negative count, hence the max. On the Plus a
        // cancel at step 1 gives 0 and one at step 5 gives 3 blocks.
        EXPECT_EQ(written, std::max(0, step - firstBlockStep));
        EXPECT_TRUE(host.messages().isEmpty()) << host.messages().join('|').toStdString();
        EXPECT_EQ(host.lastStatus(), QStringLiteral("Cancelled."));
        if (plus()) {
            // never stopped, never transferred; once blocks went out the
            // start leaves it measuring, as after a failed block
            EXPECT_EQ(server.privileged, step < firstBlockStep ? std::vector<uint8_t>{} : std::vector<uint8_t>{28});
        }
    }
}

// Only the 2930+ has the DSP transfer.
class Cancel2930Plus : public Cancel2930 {};

// Marks the point of no return in a send. A cancel at the stop step still ends it; from the
// transfer on, the cancel is noted but stop, transfer and start all run, so the DSP is not left
// stopped.
TEST_P(Cancel2930Plus, OnceTheDspIsStoppedTheTransferIsFinished)
{
    connect();
    // the stop step: nothing stopped yet, so the cancel still stops the send
    host.cancelAtText(QStringLiteral("Stopping the DSP"));
    EXPECT_FALSE(meter->SendAll());
    // The stop command 27 is missing here, and only the start went out.
    EXPECT_EQ(server.privileged, (std::vector<uint8_t>{28}));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Cancelled."));
    for (const char* at : {"Transferring to the DSP", "Starting the DSP"}) {
        SCOPED_TRACE(at);
        server.privileged.clear();
        host.clear();
        host.cancelAtText(QString::fromLatin1(at));
        EXPECT_TRUE(meter->SendAll());
        // Proves that the cancel did take place, so the success above is not merely due to a text
        // that never matched.
        EXPECT_TRUE(host.cancelPressed());
        EXPECT_EQ(server.privileged, (std::vector<uint8_t>{27, 26, 28}));
        EXPECT_TRUE(host.messages().isEmpty());
    }
}

TEST_P(Cancel2930, ConnectToASilentMeterStopsAtTheCancel)
{
    // The server goes on recording requests while it withholds the answers.
    server.answers = [](const SeenRequest&, int) { return false; };
    ConnectionChoice c;
    c.protocol = LinkRs232;
    c.meterId = 1;
    c.portNumber = 1;
    host.queueConnection(c);
    host.cancelAtText(QStringLiteral("attempt 2 of 3"));
    EXPECT_FALSE(meter->Connect());
    EXPECT_FALSE(meter->IsConnected());
    EXPECT_TRUE(host.progressTexts().contains(QStringLiteral("Connecting to the meter \u2013 attempt 1 of 3")));
    // one verification pass: two reads of five tries each
    EXPECT_EQ(server.requests.size(), 10u);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("Cancelled."));
    EXPECT_TRUE(host.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Families, Cancel2930, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Plus" : "Plain"; });
// TEST_P binds a test to its own fixture, so this runs only the DSP test and does not repeat those
// of Cancel2930. The plain meter is left out by giving true alone.
INSTANTIATE_TEST_SUITE_P(Dsp, Cancel2930Plus, ::testing::Values(true), [](const auto&) { return "Plus"; });

}  // namespace
