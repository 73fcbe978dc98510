// The 2930+: the Plus block, the permission word, the DSP commands and the
// full send with the block-write function and the DSP transfer.
#include "meter/c2930p.h"

#include "common/scripted_host.h"
#include "common/manual_clock.h"
#include "link/comm_center.h"
#include "meter/register_protocol.h"
#include "meter/test_2930_server.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>
#include <QDir>
#include <cstring>

namespace {

// The meter is declared last, so it is destroyed first, while the center it points to and the
// server and peer behind it still exist. TearDown disconnects before any of these members goes.
class Meter2930Plus : public ::testing::Test {
protected:
    void TearDown() override { meter.Disconnect(); }

    // Queues the answers a user would give in the connection dialog, lets Connect take them, and
    // returns whether it succeeded. The defaults give a serial link with the first baud and parity
    // entries.
    bool connect(int protocol = LinkRs232, int baudIndex = 0, int parityIndex = 0)
    {
        ConnectionChoice c;
        c.protocol = protocol;
        c.meterId = 1;
        c.ipAddress = 0x7F000001;
        c.serverPort = 502;
        c.baudIndex = baudIndex;
        c.parityIndex = parityIndex;
        host.queueConnection(c);
        const bool ok = meter.Connect();
        // The traffic and messages of Connect itself are dropped, even when it failed, so the
        // request counts and status texts in a test start from zero.
        server.requests.clear();
        server.privileged.clear();
        host.clear();
        return ok;
    }

    // Function codes in the order the server recorded them, repeats included, so a test can check
    // both sequence and number of tries.
    std::vector<uint8_t> privilegedSent() const { return server.privileged; }

    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    RegisterMeter server{peer};
    CCommCenter center;
    C2930P meter{&center};
};

TEST_F(Meter2930Plus, IsA2930WithPlusFeatures)
{
    EXPECT_EQ(meter.modelCode(), 3);
    EXPECT_TRUE(meter.HasPlusFeatures());
    CCommCenter c;
    C2930MB plain(&c);
    // Not a 2930+: the DSP commands answer false without a request.
    ASSERT_TRUE(connect());
    EXPECT_FALSE(plain.StopDsp());
    EXPECT_FALSE(plain.StartDsp());
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(Meter2930Plus, ConnectUsesTheSerialSettingsOfTheDialog)
{
    struct Case { int baudIndex; int parityIndex; int baud; };
    // Index 7 has no rate of its own and falls back to 9600, yet GetPcBaudIndex still reports 7 as
    // chosen.
    for (const Case c : {Case{0, 0, 9600}, Case{1, 1, 19200}, Case{2, 2, 38400}, Case{7, 0, 9600}}) {
        ASSERT_TRUE(connect(LinkRs232, c.baudIndex, c.parityIndex));
        const LinkEntry* e = center.Entry(meter.linkIndex());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->baud, c.baud);
        EXPECT_EQ(e->parity, c.parityIndex);
        EXPECT_EQ(meter.GetPcBaudIndex(), c.baudIndex);
        EXPECT_EQ(meter.GetPcParityIndex(), c.parityIndex);
        meter.Disconnect();
    }
}

TEST_F(Meter2930Plus, ReceiveAllAddsThePlusBlockOrKeepsEverything)
{
    // Each value takes two registers, so value k sits at register 2k + 1. Register 951 is k = 475
    // and holds 1475, register 953 holds 1476, and the last value, k = 498 at register 997, holds
    // 1498. Checking a field against its number shows it was read from the right place.
    for (int k = 0; k < 499; ++k)
        server.setValue(server.holding, 2 * k + 1, uint32_t(1000 + k));
    ASSERT_TRUE(connect());
    const ParameterSet before = meter.params();
    // Only reads that start at the Plus block go unanswered, so the failure comes after the other
    // blocks have already arrived.
    server.answers = [](const SeenRequest& r, int) { return r.firstRegister != 951; };
    EXPECT_FALSE(meter.ReceiveAll());
    EXPECT_EQ(host.messages(), QStringList{"Parameter retrieval failed reading Plus Block"});
    // Nine answered reads come first, then ten of the Plus block, 19 in all.
    EXPECT_EQ(server.withFunction(3).back().firstRegister, 951);
    // One retry of the Plus block, each call making the link's five attempts.
    EXPECT_EQ(server.withFunction(3).size(), 1u + 8u + 2u * 5u);
    // The blocks that did arrive must not show up in the object: a receive is taken over whole or
    // not at all.
    EXPECT_TRUE(meter.params() == before);

    server.answers = [](const SeenRequest&, int) { return true; };
    ASSERT_TRUE(meter.ReceiveAll());
    PlusParams plus;
    ASSERT_TRUE(meter.GetPlusParams(&plus, sizeof plus, false));
    EXPECT_EQ(plus.SerialBaudrate, 1475);
    EXPECT_EQ(plus.Permission, 1476);
    EXPECT_EQ(plus.FineAdjust20mA[7], 1498);
    SystemParams sys;
    meter.GetSystemParams(&sys, sizeof sys, false);
    EXPECT_EQ(sys.RepRate, 1002);
}

TEST_F(Meter2930Plus, SendAllWritesNineBlocksThenTransfersToTheDsp)
{
    server.setValue(server.holding, 953, 0xABCD);
    ASSERT_TRUE(connect(LinkTcpIp));
    PlusParams plus;
    meter.GetPlusParams(&plus, sizeof plus, false);
    // Differs from the 0xABCD in the meter, so the check on register 953 can tell whose permission
    // word was sent.
    plus.Permission = 5;
    plus.DatalogMemory = 77;
    meter.SetPlusParams(&plus, sizeof plus, false);
    ASSERT_TRUE(meter.SendAll());

    EXPECT_TRUE(server.withFunction(16).empty());
    const auto writes = server.withFunction(25);
    ASSERT_EQ(writes.size(), 9u);
    // The blocks run over the parameter map without regard to its groups: 8 * 122 + 22 = 998
    // registers. The permission word at 953 falls inside the eighth block, 855 to 976, so it
    // cannot simply be left out of the send.
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(writes[size_t(b)].firstRegister, 1 + 122 * b);
        EXPECT_EQ(writes[size_t(b)].registers, b < 8 ? 122 : 22);
    }
    EXPECT_EQ(writes[8].firstRegister, 977);
    // The permission word went out as the meter holds it; the rest is ours.
    EXPECT_EQ(server.value(server.holding, 953), 0xABCDu);
    EXPECT_EQ(server.value(server.holding, 955), 77u);
    // Stop (27), transfer (26), start (28), each confirmed at the first try.
    EXPECT_EQ(privilegedSent(), (std::vector<uint8_t>{27, 26, 28}));
    // The privileged key went out in every command.
    for (const auto& r : server.requests) {
        if (r.function >= 26) {
            EXPECT_EQ(r.data.size(), 4);
        }
    }
    const QStringList st = host.statusTexts();
    EXPECT_TRUE(st.contains("Initiating transfer to DSP "));
    EXPECT_TRUE(st.contains("Parameters transferred to the DSP"));
    EXPECT_EQ(host.lastStatus(), "Ready...");
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST_F(Meter2930Plus, UnconfirmedTransferIsRetriedThenStartsTheDspAndFails)
{
    ASSERT_TRUE(connect());
    server.confirm = [](uint8_t f) { return f != 26; };
    // Three unconfirmed tries take about 13.5 s on this clock; the limit checked at the end is 23
    // s.
    const int64_t start = TickCount();
    EXPECT_FALSE(meter.SendAll());
    // The start command still follows the last failed transfer, so the DSP is not left stopped.
    EXPECT_EQ(privilegedSent(), (std::vector<uint8_t>{27, 26, 26, 26, 28}));
    const QStringList st = host.statusTexts();
    const int first = int(st.indexOf("Initiating transfer to DSP "));
    ASSERT_GE(first, 0);
    EXPECT_EQ(st[first + 1], "Initiating transfer to DSP .");
    EXPECT_EQ(st[first + 2], "Initiating transfer to DSP ..");
    ASSERT_EQ(host.messages().size(), 1);
    EXPECT_TRUE(host.messages()[0].contains("not confirmed"));
    // Each unconfirmed command waits its serial time-out of 4.5 s, no more.
    EXPECT_LT(TickCount() - start, 4 * 4500 + 5000);
}

TEST_F(Meter2930Plus, SendAllFailures)
{
    ASSERT_TRUE(connect());
    struct Case {
        std::function<bool(const SeenRequest&)> refuse;
        std::function<bool(uint8_t)> confirm;
        const char* message;
        std::vector<uint8_t> privileged;
    };
    // A refused permission read ends the send before any DSP command. A refused third block (1 + 2
    // * 122 = 245) sends only the start command. An unconfirmed stop is tried three times, then
    // the start goes out and no transfer is attempted.
    const Case cases[] = {
        {[](const SeenRequest& r) { return r.firstRegister == 953; }, [](uint8_t) { return true; },
         "Unable to retrieve permission from flowmeter", {}},
        {[](const SeenRequest& r) { return r.function == 25 && r.firstRegister == 245; }, [](uint8_t) { return true; },
         "Parameter transmission failed at register index 245", {28}},
        {[](const SeenRequest&) { return false; }, [](uint8_t f) { return f != 27; },
         "DSP stop command not confirmed", {27, 27, 27, 28}},
    };
    for (const Case& c : cases) {
        // The cases share one connection, so each also shows that the link still works after the
        // failure before it.
        server.answers = [&c](const SeenRequest& r, int) { return !c.refuse(r); };
        server.confirm = c.confirm;
        server.privileged.clear();
        host.clear();
        EXPECT_FALSE(meter.SendAll());
        ASSERT_EQ(host.messages().size(), 1);
        EXPECT_TRUE(host.messages()[0].startsWith(c.message)) << host.messages()[0].toStdString();
        EXPECT_EQ(privilegedSent(), c.privileged);
    }
}

TEST_F(Meter2930Plus, DspCommandsAreBoundedAndReportConfirmation)
{
    ASSERT_TRUE(connect());
    EXPECT_TRUE(meter.StopDsp());
    EXPECT_TRUE(meter.StartDsp());
    EXPECT_EQ(privilegedSent(), (std::vector<uint8_t>{27, 28}));
    server.privileged.clear();
    server.confirm = [](uint8_t) { return false; };
    EXPECT_FALSE(meter.StopDsp());
    // The number of tries is capped, so a meter that never confirms cannot hold the caller
    // forever.
    EXPECT_EQ(privilegedSent().size(), size_t(kPrivilegedAttempts));
    meter.Disconnect();
    server.privileged.clear();
    EXPECT_FALSE(meter.StartDsp());
    EXPECT_TRUE(privilegedSent().empty());
}

TEST_F(Meter2930Plus, WritePlusBlockSendsBackTheMetersPermission)
{
    server.setValue(server.holding, 953, 0x1234);
    ASSERT_TRUE(connect());
    PlusParams p{};
    p.Permission = 99;
    p.IntervalMinutes = 15;
    ASSERT_TRUE(meter.WritePlusBlock(&p, sizeof p));
    // The permission read from the meter is also stored in the caller's buffer, replacing the 99.
    EXPECT_EQ(p.Permission, 0x1234);
    EXPECT_EQ(server.value(server.holding, 953), 0x1234u);
    EXPECT_EQ(server.value(server.holding, 959), 15u);
    EXPECT_EQ(server.withFunction(16).back().firstRegister, 951);
    // 48 registers are 24 values of four bytes, the whole structure.
    EXPECT_EQ(server.withFunction(16).back().registers, 48);

    // One word does not reach the permission word and cannot overrun.
    server.requests.clear();
    // Four bytes cover registers 951 and 952 only, so no permission read is needed and the write
    // is the single request.
    int32_t one = 2;
    ASSERT_TRUE(meter.WritePlusBlock(&one, 4));
    EXPECT_EQ(server.requests.size(), 1u);

    server.answers = [](const SeenRequest& r, int) { return r.firstRegister != 953; };
    EXPECT_FALSE(meter.WritePlusBlock(&p, sizeof p));
    EXPECT_EQ(host.messages().last(), "Unable to get permission");
    EXPECT_FALSE(meter.WritePlusBlock(&p, 0));
    // 252 bytes would be 126 registers, one more than a Modbus register read can carry.
    EXPECT_FALSE(meter.ReadPlusBlock(&p, 63 * 4));

    server.answers = [](const SeenRequest&, int) { return true; };
    PlusParams back{};
    // With true the block is read from the meter, so the 15 comes from the earlier write.
    ASSERT_TRUE(meter.GetPlusParams(&back, sizeof back, true));
    EXPECT_EQ(back.IntervalMinutes, 15);
    // 92 bytes is one value short of the structure and is refused.
    EXPECT_FALSE(meter.GetPlusParams(&back, 92, true));
}

TEST_F(Meter2930Plus, TextFileKeepsThePlusGroups)
{
    const QString path = QDir::temp().filePath("plus.cfg");
    PlusParams p{};
    p.DatalogSwitch = 1;
    p.FineAdjust4mA[3] = 11111;
    meter.SetPlusParams(&p, sizeof p, false);
    ASSERT_TRUE(meter.WriteTextFile(path));
    CCommCenter c;
    // A second object that never held these values, so they can only come from the file. No
    // connection is needed.
    C2930P other(&c);
    ASSERT_TRUE(other.ReadTextFile(path));
    PlusParams q{};
    other.GetPlusParams(&q, sizeof q, false);
    EXPECT_EQ(q.DatalogSwitch, 1);
    EXPECT_EQ(q.FineAdjust4mA[3], 11111);
}

}  // namespace
