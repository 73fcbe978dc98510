// The link lease: every protocol operation holds its link for its whole
// length. A disconnect from an event inside one of its waits or pauses ends
// the operation at its next step, and the port closes when the operation is
// back; meters on one RS-485 port keep it open until the last lets go.
#include "common/fake_link.h"
#include "common/scripted_host.h"
#include "link/comm.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c3640.h"
#include "meter/register_protocol.h"
#include "meter/test_2930_server.h"
#include "platform/tick_clock.h"
#include "test_3640_peer.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Virtual time that runs a hook when a wait lets time jump: what an event
// handler inside the wait (a button, a timer) would do at that moment.
class HookedClock : public ManualTickSource {
public:
    using ManualTickSource::ManualTickSource;
    void advanceTo(int64_t deadlineMs) override
    {
        if (onAdvance) {
            auto hook = std::move(onAdvance);
            onAdvance = nullptr;
            if (!hook(deadlineMs))
                onAdvance = std::move(hook);   // not yet: keep watching
        }
        ManualTickSource::advanceTo(deadlineMs);
    }
    // Returns true once it has done its work.
    std::function<bool(int64_t target)> onAdvance;
};

class Lease : public ::testing::Test {
protected:
    void SetUp() override { setTickSource(&clock); }
    void TearDown() override { setTickSource(nullptr); }

    HookedClock clock{10000};
    ScriptedHost host;
};

TEST_F(Lease, CloseFromAHandlerDuringAWaitEndsTheWaitAndTheLeaseClosesThePort)
{
    FakeLink peer;
    CCommCenter center;
    const int index = center.AddLink(0, LinkRs232, 1, 9600, 0, 0, 0, 1);
    ASSERT_TRUE(center.ConnectLink(index, LinkRs232));
    QPointer<CComm> watch(center.Link(index));
    {
        const LinkLease lease = center.Lease(index);
        ASSERT_TRUE(lease);
        EXPECT_TRUE(lease->leased());
        // The operator disconnects while the operation waits for a reply.
        QTimer::singleShot(0, [&] { center.CloseLinkEntry(index); });
        peer.reply("late", 500);
        const int64_t start = TickCount();
        char out[4];
        EXPECT_EQ(lease->WaitForBytes(out, 4, 5000, true), 0u);
        EXPECT_LT(TickCount() - start, 500) << "the wait ends at once, not at its deadline";
        EXPECT_TRUE(lease->closing());
        EXPECT_EQ(center.Link(index), nullptr);
        EXPECT_FALSE(center.Lease(index)) << "a closed entry hands out no lease";
        EXPECT_EQ(peer.closes, 0) << "the port stays while the lease holds it";
        EXPECT_FALSE(watch.isNull());
        // Nothing goes out on a link that is closing, not even a reconnect.
        EXPECT_FALSE(ReadHoldingValues(*lease, 1, 1, out, 1));
        EXPECT_TRUE(peer.sent.empty());
    }
    EXPECT_EQ(peer.closes, 1);
    EXPECT_TRUE(watch.isNull()) << "the last holder freed the link";
    EXPECT_EQ(center.Count(), 0);
}

TEST_F(Lease, ALinkAnOperationHoldsIsNotOpenedUnderIt)
{
    FakeLink peer;
    CCommCenter center;
    const int index = center.AddLink(0, LinkRs232, 1, 9600, 0, 0, 0, 1);
    ASSERT_TRUE(center.ConnectLink(index, LinkRs232));
    const LinkLease lease = center.Lease(index);
    EXPECT_FALSE(center.ConnectLink(index, LinkRs232));
    EXPECT_EQ(peer.opens, 1);
    EXPECT_TRUE(lease->m_connected);
}

ConnectionChoice serial(int32_t protocol, int port, int meterId)
{
    ConnectionChoice c;
    c.protocol = protocol;
    c.portNumber = port;
    c.meterId = meterId;
    return c;
}

class Lease2930 : public Lease {
protected:
    void connect()
    {
        host.queueConnection(serial(LinkRs232, 1, 1));
        ASSERT_TRUE(meter.Connect());
        host.clear();
        server.requests.clear();
        peer.sent.clear();
    }

    FakeLink peer;
    RegisterMeter server{peer};
    CCommCenter center;
    C2930MB meter{&center};
};

TEST_F(Lease2930, DisconnectInsideAnOperationEndsItThereAndTheReturnClosesThePort)
{
    // Where the operator's Disconnect lands: in the wait for the first reply,
    // or in the pause before the write is tried again.
    struct Case {
        const char* where;
        bool inRetryPause;
    };
    for (const Case c : {Case{"reply wait", false}, Case{"retry pause", true}}) {
        SCOPED_TRACE(c.where);
        connect();
        const int closesBefore = peer.closes;
        server.answers = [](const SeenRequest&, int) { return false; };
        if (c.inRetryPause) {
            // The first write waits 13 × 4 × 60 ms; then the pause of 150 ms.
            clock.onAdvance = [&](int64_t target) {
                if (peer.sentAt.empty() || target < peer.sentAt[0] + 13 * 240 + 150)
                    return false;
                EXPECT_EQ(peer.closes, closesBefore);
                meter.Disconnect();
                EXPECT_EQ(peer.closes, closesBefore) << "the write still holds the port";
                return true;
            };
        } else {
            QTimer::singleShot(0, [&] { meter.Disconnect(); });
        }
        SystemParams sys;
        ASSERT_TRUE(meter.GetSystemParams(&sys, sizeof sys, false));
        const int64_t start = TickCount();
        EXPECT_FALSE(meter.SetSystemParams(&sys, sizeof sys, true));
        EXPECT_EQ(server.requests.size(), 1u) << "no attempt after the disconnect";
        EXPECT_LT(TickCount() - start, 13 * 240 + 150 + 150);
        EXPECT_FALSE(meter.IsConnected());
        EXPECT_EQ(peer.closes, closesBefore + 1);
        EXPECT_EQ(center.Count(), 0);
        EXPECT_FALSE(meter.ReceiveAll());
        EXPECT_EQ(server.requests.size(), 1u);
        server.answers = [](const SeenRequest&, int) { return true; };
    }
}

TEST_F(Lease, Rs485MetersShareTheLinkUntilTheLastLetsGo)
{
    FakeLink peer;
    RegisterMeter server{peer};
    server.otherSlave = 2;
    CCommCenter center;
    C2930MB first(&center);
    C2930MB second(&center);
    host.queueConnection(serial(LinkRs485, 3, 1));
    ASSERT_TRUE(first.Connect());
    host.queueConnection(serial(LinkRs485, 3, 2));
    ASSERT_TRUE(second.Connect());
    EXPECT_EQ(peer.opens, 1);
    EXPECT_EQ(center.Link(first.linkIndex()), center.Link(second.linkIndex()));

    // One meter lets go while the other's request waits: that request goes
    // on undisturbed and gets its reply.
    QTimer::singleShot(0, [&] { first.Disconnect(); });
    int32_t id = 0;
    EXPECT_TRUE(second.GetSlaveID(id));
    EXPECT_FALSE(first.IsConnected());
    EXPECT_EQ(peer.closes, 0);
    EXPECT_TRUE(second.Poll(false));
    EXPECT_EQ(server.requests.back().unit, 2);

    second.Disconnect();
    EXPECT_EQ(peer.closes, 1);
    EXPECT_EQ(center.Count(), 0);
}

class Lease3640 : public Lease {
protected:
    void connect()
    {
        host.queueConnection(serial(LinkRs232, 3, 1));
        ASSERT_TRUE(meter.Connect());
        host.clear();
        peer.commands.clear();
        peer.link.sent.clear();
    }

    InProcess3640 peer;
    CCommCenter center;
    C3640 meter{&center};
};

TEST_F(Lease3640, DisconnectInAPauseOfABlockRunStopsItAndFailsIt)
{
    connect();
    const int closesBefore = peer.link.closes;
    // The run pauses 50 ms before every sub-block; the disconnect comes in
    // the pause before the second of three.
    clock.onAdvance = [&](int64_t) {
        int subBlocks = 0;
        for (int command : peer.commands)
            subBlocks += command == block::LogBlock;
        if (subBlocks < 1 || peer.link.m_pending.size() > 0)
            return false;
        meter.Disconnect();
        return true;
    };
    std::vector<uint8_t> buffer(4 * 600);
    EXPECT_FALSE(meter.ReadLogBlocks(1, 0, 600, std::span(buffer)));
    int subBlocks = 0;
    for (int command : peer.commands)
        subBlocks += command == block::LogBlock;
    EXPECT_EQ(subBlocks, 1) << "no sub-block after the disconnect";
    EXPECT_FALSE(meter.IsConnected());
    EXPECT_EQ(peer.link.closes, closesBefore + 1);
    EXPECT_FALSE(meter.Poll(false));
    EXPECT_FALSE(meter.ResumeMeter());
}

TEST_F(Lease3640, DisconnectInsideAPollEndsItAndTheMeterCanConnectAgain)
{
    connect();
    // A menu command run while the poll's request is sent.
    peer.onRequest = [this](int command) {
        if (command == block::LiveItem)
            meter.Disconnect();
    };
    EXPECT_FALSE(meter.Poll(false));
    EXPECT_FALSE(meter.IsConnected());
    EXPECT_EQ(center.Count(), 0);
    EXPECT_FALSE(meter.ResumeMeter());
    peer.onRequest = nullptr;
    connect();
    EXPECT_TRUE(meter.Poll(false));
}

}  // namespace
