// The 2930 model against a register-map meter over a scripted link:
// connecting, record transfers and their register ranges, the full
// transfers' block plans, identity, clock and live data.
#include "meter/c2930mb.h"

#include "common/scripted_host.h"
#include "common/manual_clock.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "meter/test_2930_server.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// The members are declared in the order they depend on each other. The server installs its
// responder on the peer, and the meter works through the center. They are destroyed in reverse, so
// the meter goes first and the clock last.
class Meter2930 : public ::testing::Test {
protected:
    // This runs even when an ASSERT leaves the test early, so the meter lets go of its link while
    // the center and the peer still exist.
    void TearDown() override { meter.Disconnect(); }

    static ConnectionChoice choice(int protocol, int meterId = 1)
    {
        // Serial and TCP fields are both filled in, so one choice serves every protocol and the
        // protocol field alone decides which of them count.
        ConnectionChoice c;
        c.protocol = protocol;
        c.meterId = meterId;
        c.portNumber = 1;
        c.ipAddress = 0x7F000001;
        c.serverPort = 502;
        return c;
    }

    bool connect(int protocol = LinkRs232, int meterId = 1)
    {
        // The scripted host plays the connection dialog, so its answer has to be queued before
        // Connect asks for it.
        host.queueConnection(choice(protocol, meterId));
        return meter.Connect();
    }

    // A register image whose every value is distinct: value k = k * 7 + 3.
    void fillHolding(int values)
    {
        // Value k takes registers 2k + 1 and 2k + 2, low-order half first. Value 0 is 3 in
        // registers 1 and 2, and value 474 is 3321 in registers 949 and 950.
        for (int k = 0; k < values; ++k)
            server.setValue(server.holding, 2 * k + 1, uint32_t(k * 7 + 3));
    }

    ManualClock clock;
    ScriptedHost host;
    FakeLink peer;
    RegisterMeter server{peer};
    CCommCenter center;
    C2930MB meter{&center};
};

// These are the values before any contact with a meter. The path enable of 255 sets the low eight
// bits, one for each of paths 1 to 8, and later tests rely on path 9 being outside section 1.
TEST_F(Meter2930, StartsAsA2930WithItsDefaults)
{
    EXPECT_EQ(meter.modelCode(), 2);
    EXPECT_FALSE(meter.HasPlusFeatures());
    EXPECT_FALSE(meter.readFromMeterOnNextGet());
    EXPECT_EQ(meter.sectionCount(), 5);
    EXPECT_EQ(meter.GetPipeArea(0), 3.1416f);
    EXPECT_EQ(meter.GetPathEnable(0), 255);
    EXPECT_EQ(meter.GetAllPathEnable(), 255);
    EXPECT_EQ(meter.GetAllLevelEnable(), 1);
}

TEST_F(Meter2930, ConnectVerifiesWithTheFirmwareRegister)
{
    // The same meter object goes through both protocols in turn, so the second round also shows
    // that a disconnect leaves it ready to connect another way.
    for (int protocol : {int(LinkRs232), int(LinkTcpIp)}) {
        SCOPED_TRACE(protocol);
        server.setFloat(server.holding, 1999, 2.5f);
        ASSERT_TRUE(connect(protocol));
        EXPECT_TRUE(meter.IsConnected());
        EXPECT_EQ(host.messages().last(), "Connection to meter confirmed");
        // Verifying takes a single read: the firmware version, a float in registers 1999 and 2000.
        // An answer to it is the proof that a meter is there.
        ASSERT_EQ(server.requests.size(), 1u);
        EXPECT_EQ(server.requests[0].function, 3);
        EXPECT_EQ(server.requests[0].firstRegister, 1999);
        EXPECT_EQ(server.requests[0].registers, 2);
        QString fw;
        EXPECT_TRUE(meter.GetFirmwareText(fw, false));
        EXPECT_EQ(fw, "2.5");
        EXPECT_EQ(server.requests.size(), 1u);  // already read while verifying
        // The dialog got the meter's given values.
        EXPECT_EQ(host.connectionRequests().back().modelCode, 2);
        EXPECT_EQ(host.connectionRequests().back().serverPort, 502);
        // Connecting again does not ask again.
        const size_t asked = host.connectionRequests().size();
        // Connecting while connected succeeds at once and shows no dialog. No answer is queued for
        // one here.
        EXPECT_TRUE(meter.Connect());
        EXPECT_EQ(host.connectionRequests().size(), asked);
        meter.Disconnect();
        EXPECT_FALSE(meter.IsConnected());
        // The request list is emptied so that the count of 1 above holds for the next protocol
        // too.
        server.requests.clear();
    }
}

TEST_F(Meter2930, TcpIpWinsOverTheModemChoice)
{
    ConnectionChoice c = choice(LinkTcpIp);
    c.modem = true;   // the dialog takes no phone number for TCP/IP
    host.queueConnection(c);
    EXPECT_TRUE(meter.Connect());
    EXPECT_EQ(peer.openedKinds, std::vector<int32_t>{LinkTcpIp});
    EXPECT_EQ(peer.dials, 0);
}

// With no answers at all, each verification pass runs out its retries. The statuses count the
// passes, and the link must be gone from the center afterwards, or the port would stay taken.
TEST_F(Meter2930, ConnectThatCannotVerifyGivesUpAfterThreePassesAndFreesThePort)
{
    server.answers = [](const SeenRequest&, int) { return false; };
    EXPECT_FALSE(connect());
    EXPECT_FALSE(meter.IsConnected());
    const QStringList st = host.statusTexts();
    EXPECT_TRUE(st.contains("Unable to verify connection Attempt #1"));
    EXPECT_TRUE(st.contains("Unable to verify connection Attempt #2"));
    EXPECT_TRUE(st.contains("Unable to verify connection Attempt #3"));
    EXPECT_FALSE(st.contains("Unable to verify connection Attempt #4"));
    EXPECT_EQ(host.lastStatus(), "Unable to verify connection Attempt #3");
    // Two firmware reads per pass.
    EXPECT_EQ(server.requests.size(), 6u * 5u);
    // The passes share one open port. Only the verification is repeated, not the opening.
    EXPECT_EQ(peer.opens, 1);
    EXPECT_EQ(center.Link(meter.linkIndex()), nullptr);

    // The same serial port can be tried again at once.
    server.answers = [](const SeenRequest&, int) { return true; };
    // This works only if the failed attempt above gave the port back.
    EXPECT_TRUE(connect());
}

TEST_F(Meter2930, FailedOpensTakeVerificationPassesAway)
{
    peer.failOpen = true;
    EXPECT_FALSE(connect());
    // The four opens all fail, so no pass gets as far as sending a request, and the last status
    // speaks of connecting rather than of verifying.
    EXPECT_EQ(peer.opens, 4);
    EXPECT_EQ(host.lastStatus(), "Unable to connect");
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(Meter2930, ConnectRefusesAMeterAddressOutsideTheBus)
{
    // 0 and 248 are the nearest values on either side of the valid 1 to 247. The other two lie
    // further out.
    for (int id : {0, -1, 248, 1000}) {
        host.clear();
        EXPECT_FALSE(connect(LinkRs485, id)) << id;
        // One message that contains the refused number is expected for each id. The host is
        // cleared at the top of the loop so that messages do not add up.
        ASSERT_EQ(host.messages().size(), 1);
        EXPECT_TRUE(host.messages()[0].contains(QString::number(id)));
    }
    // The address is checked before the port is touched, so no link is opened or registered for a
    // refused one.
    EXPECT_EQ(peer.opens, 0);
    EXPECT_EQ(center.Count(), 0);
    EXPECT_TRUE(peer.sent.empty());
}

TEST_F(Meter2930, CancelledDialogDoesNotConnect)
{
    // An empty optional stands for a dialog that was closed without a choice.
    host.queueConnection(std::nullopt);
    EXPECT_FALSE(meter.Connect());
    EXPECT_EQ(peer.opens, 0);
}

// A full read covers 475 values of two registers each, 950 in all. The firmware comes first, then
// eight blocks in rising order. Because each value is distinct, one that lands in the wrong field
// cannot match by chance.
TEST_F(Meter2930, ReceiveAllReadsEightBlocksIntoTheRecords)
{
    fillHolding(475);
    server.setFloat(server.holding, 1999, 7.25f);
    ASSERT_TRUE(connect());
    // The firmware read made while connecting is dropped here, so the list starts with the one
    // ReceiveAll makes itself.
    server.requests.clear();
    ASSERT_TRUE(meter.ReceiveAll());

    const auto reads = server.withFunction(3);
    ASSERT_EQ(reads.size(), 9u);
    EXPECT_EQ(reads[0].firstRegister, 1999);
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(reads[size_t(b) + 1].firstRegister, 1 + 124 * b);
        // Seven blocks of 124 registers make 868, and the last takes the remaining 82. 124 is even
        // and below the 125 registers a Modbus read may carry, so no 32-bit value is split between
        // two blocks.
        EXPECT_EQ(reads[size_t(b) + 1].registers, b < 7 ? 124 : 82);
    }
    EXPECT_EQ(reads[8].firstRegister, 869);

    // Value k landed where the register map puts it.
    auto valueAt = [](int k) { return uint32_t(k * 7 + 3); };
    SystemParams sys;
    ASSERT_TRUE(meter.GetSystemParams(&sys, sizeof sys, false));
    uint32_t w;
    // The test fills the map with integers, so a float field holds an integer's bit pattern.
    // Copying the bytes out compares that pattern, where a float comparison would see a
    // meaningless number.
    std::memcpy(&w, &sys.FlowScaling, 4);
    EXPECT_EQ(w, valueAt(0));
    SectionParams sect;
    ASSERT_TRUE(meter.GetSectionParams(&sect, sizeof sect, 2, false));
    std::memcpy(&w, &sect.PipeArea, 4);
    // Sections start at value 15 and take 36 values each. Index 2 is the third section, so it
    // starts at 15 + 2 * 36 = 87.
    EXPECT_EQ(w, valueAt(15 + 72));
    // Offset 35 is the last of the section's 36 values. Together with the first it pins down both
    // ends of the record.
    EXPECT_EQ(uint32_t(sect.Layers), valueAt(15 + 72 + 35));
    RelayParams relay;
    ASSERT_TRUE(meter.GetRelayParams(&relay, sizeof relay, 15, false));
    // Relays start at value 389 with five values each. The sixteenth starts 75 further on, and
    // offset 79 is its last value.
    EXPECT_EQ(uint32_t(relay.Polarity), valueAt(389 + 79));
    MeterInfo info;
    ASSERT_TRUE(meter.GetMeterInfo(&info, sizeof info, false));
    EXPECT_EQ(uint32_t(info.HostID), valueAt(13));
    EXPECT_EQ(uint32_t(info.SlaveID), valueAt(14));
    // The network values are 471 to 473 and the mode is 474, the last one in the map. Value 471
    // sits at register 2 * 471 + 1 = 943.
    EXPECT_EQ(info.IPAddress, valueAt(471));
    EXPECT_EQ(info.DefaultGateway, valueAt(473));
    EXPECT_EQ(uint32_t(info.ISMode), valueAt(474));
    // The firmware lies outside the eight blocks, so it must come from the separate read of
    // register 1999.
    EXPECT_EQ(info.Firmware, 7.25f);
    EXPECT_EQ(info.InfoValid, 1);
    EXPECT_TRUE(meter.parametersValid());
    EXPECT_EQ(host.lastStatus(), "Ready...");
    EXPECT_TRUE(host.statusTexts().contains("Retrieving block at register 869"));
}

TEST_F(Meter2930, FailedReceiveNamesTheBlockAndKeepsTheParameters)
{
    fillHolding(475);
    ASSERT_TRUE(connect());
    // Two blocks will arrive before the third fails. Comparing with this copy shows that their
    // values never reach the stored parameters.
    const ParameterSet before = meter.params();
    // The third block (register 249) never answers.
    server.answers = [](const SeenRequest& r, int) { return r.firstRegister != 249; };
    host.clear();
    EXPECT_FALSE(meter.ReceiveAll());
    // 249 is the start of the third block, 1 + 2 * 124. The message gives that register, not the
    // number of the block.
    EXPECT_EQ(host.messages(), QStringList{"Parameter retrieval failed at register index 249"});
    EXPECT_TRUE(meter.params() == before);
    EXPECT_FALSE(meter.parametersValid());

    // Now the blocks would answer but the firmware read does not. The transfer ends there, with a
    // message of its own.
    server.answers = [](const SeenRequest& r, int) { return r.firstRegister != 1999; };
    host.clear();
    EXPECT_FALSE(meter.ReceiveAll());
    EXPECT_EQ(host.messages(), QStringList{"Unable to Get Firmware Version\nCheck connection"});
}

TEST_F(Meter2930, SendAllWritesEightBlocksWithTheMetersClockAndPulseMode)
{
    ASSERT_TRUE(connect());
    // These two values are the meter's clock: day 15, month 3, year 24, and then 30 seconds, 45
    // minutes, 12 hours. Sending everything writes over their registers as well, so the meter's
    // own values have to go back out unchanged.
    server.setValue(server.holding, 939, 0x0F030018);
    server.setValue(server.holding, 941, 0x1E2D0C00);
    server.setValue(server.holding, 949, 3);
    MeterInfo info;
    meter.GetMeterInfo(&info, sizeof info, false);
    // The stored mode is made to differ from the 3 in the meter. The check further down expects 3,
    // so SendAll must take the mode from the meter and not from here.
    info.ISMode = 1;
    info.ClockCode = 1;   // 5 MHz
    meter.SetMeterInfo(&info, sizeof info, false);
    server.requests.clear();
    ASSERT_TRUE(meter.SendAll());

    const auto writes = server.withFunction(16);
    ASSERT_EQ(writes.size(), 8u);
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(writes[size_t(b)].firstRegister, 1 + 122 * b);
        // Seven blocks of 122 registers make 854, and the last takes 96, again 950 in all. Writes
        // use smaller blocks than reads because a Modbus write carries at most 123 registers, and
        // 122 is the largest even count below that.
        EXPECT_EQ(writes[size_t(b)].registers, b < 7 ? 122 : 96);
    }
    EXPECT_EQ(writes[7].firstRegister, 855);
    EXPECT_EQ(server.value(server.holding, 939), 0x0F030018u);
    EXPECT_EQ(server.value(server.holding, 941), 0x1E2D0C00u);
    EXPECT_EQ(server.value(server.holding, 949), 3u);
    // SysClock went out as the clock code says.
    float sysClock;
    const uint32_t raw = server.value(server.holding, 7);
    std::memcpy(&sysClock, &raw, 4);
    // Register 7 holds value 3, the system clock. Clock code 1 stands for 5 MHz, so the float sent
    // is 5.0.
    EXPECT_EQ(sysClock, 5.0f);
    EXPECT_EQ(host.lastStatus(), "Ready...");
}

TEST_F(Meter2930, SendAllStopsAtTheFirstFailure)
{
    ASSERT_TRUE(connect());
    struct Case { int failing; int function; const char* message; };
    // The first two cases fail the reads that fetch the clock and the pulse mode before the first
    // block is sent. The third fails the write block at 1 + 2 * 122 = 245.
    const Case cases[] = {
        {939, 3, "Unable to get current RTC setting from flowmeter"},
        {949, 3, "Unable to get current Pulse/Burst setting from flowmeter"},
        {245, 16, "Parameter transmission failed at register index 245"},
    };
    for (const Case& c : cases) {
        // The lambda takes its own copy of the case, because the server keeps it after this pass
        // of the loop has ended.
        server.answers = [c](const SeenRequest& r, int) { return !(r.firstRegister == c.failing && r.function == c.function); };
        server.requests.clear();
        host.clear();
        EXPECT_FALSE(meter.SendAll());
        EXPECT_EQ(host.messages(), QStringList{c.message});
        // Nothing is written after the failure.
        for (const auto& r : server.withFunction(16))
            EXPECT_LE(r.firstRegister, c.failing);
    }
}

TEST_F(Meter2930, RecordTransfersUseTheirRegisterRanges)
{
    fillHolding(475);
    ASSERT_TRUE(connect());
    // A record's registers are its bytes divided by two, and its first register is the group's
    // start plus the index times that. Path 10 takes 36 / 2 = 18 registers from 391 + 9 * 18 =
    // 553. A section volume is one float, 24 registers into its section: 31 + 72 + 24 = 127.
    struct Case { const char* name; std::function<bool()> op; int reg; int registers; };
    // All cases share this buffer, so a set sends whatever the gets before it left there. Only the
    // ranges are checked, not the contents.
    std::vector<std::byte> buf(320);
    void* b = buf.data();
    const Case cases[] = {
        {"system", [&] { return meter.GetSystemParams(b, 52, true); }, 1, 26},
        {"section 3", [&] { return meter.GetSectionParams(b, 144, 2, true); }, 175, 72},
        {"path 10", [&] { return meter.GetPathParams(b, 36, 9, true); }, 553, 18},
        {"output 2", [&] { return meter.GetOutputParams(b, 32, 1, true); }, 587, 16},
        {"level 8", [&] { return meter.GetLevelParams(b, 20, 7, true); }, 769, 10},
        {"relay 16", [&] { return meter.GetRelayParams(b, 20, 15, true); }, 929, 10},
        {"set section 5", [&] { return meter.SetSectionParams(b, 144, 4, true); }, 319, 72},
        {"set path 1", [&] { return meter.SetPathParams(b, 36, 0, true); }, 391, 18},
        {"set output 8", [&] { return meter.SetOutputParams(b, 32, 7, true); }, 683, 16},
        {"set level 1", [&] { return meter.SetLevelParams(b, 20, 0, true); }, 699, 10},
        {"set relay 1", [&] { return meter.SetRelayParams(b, 20, 0, true); }, 779, 10},
        {"set system", [&] { return meter.SetSystemParams(b, 52, true); }, 1, 26},
        {"section volume 2", [&] { return meter.SetSectionVolume(1, 5.0f); }, 127, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        ASSERT_TRUE(c.op());
        // A single record fits in one request, so exactly one must go out, without extra reads
        // before a set.
        ASSERT_EQ(server.requests.size(), 1u);
        EXPECT_EQ(server.requests[0].firstRegister, c.reg);
        EXPECT_EQ(server.requests[0].registers, c.registers);
    }
}

TEST_F(Meter2930, AllRecordGroupsTravelInTwoBlocksAndNeedAWholeGroupBuffer)
{
    fillHolding(475);
    ASSERT_TRUE(connect());
    server.requests.clear();
    std::vector<std::byte> relays(320);
    // An index equal to the number of records, here 16, asks for the whole group. Its 160
    // registers are more than one Modbus request can carry, so it goes as two blocks of 80 and the
    // second starts at 779 + 80 = 859.
    ASSERT_TRUE(meter.GetRelayParams(relays.data(), 320, 16, true));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[0].firstRegister, 779);
    EXPECT_EQ(server.requests[0].registers, 80);
    EXPECT_EQ(server.requests[1].firstRegister, 859);
    RelayParams last;
    // The sixteenth record starts at byte 15 * 20 = 300. It came with the second request, so this
    // also checks where that block is placed in the buffer.
    std::memcpy(&last, relays.data() + 300, 20);
    EXPECT_EQ(uint32_t(last.Polarity), uint32_t((389 + 79) * 7 + 3));

    server.requests.clear();
    std::vector<std::byte> outputs(256);
    // Eight outputs of 16 registers make 128, just over what one read can carry, so they split
    // into 64 and 64.
    ASSERT_TRUE(meter.GetOutputParams(outputs.data(), 256, 8, true));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[0].firstRegister, 571);
    EXPECT_EQ(server.requests[1].firstRegister, 635);
    EXPECT_EQ(server.requests[1].registers, 64);

    server.requests.clear();
    ASSERT_TRUE(meter.SetRelayParams(relays.data(), 320, 16, true));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[1].firstRegister, 859);  // relays 9 to 16
    server.requests.clear();
    std::vector<std::byte> levels(160);
    // Eight levels of 10 registers make 80, which fits in one request, so this group is not split.
    ASSERT_TRUE(meter.GetLevelParams(levels.data(), 160, 8, true));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].registers, 80);

    // One record's size for "all" would overrun the caller's buffer.
    server.requests.clear();
    // The buffer is filled with a pattern, so a refused call that still copied something would
    // show in the comparison below.
    std::vector<std::byte> guard(400, std::byte{0x11});
    EXPECT_FALSE(meter.GetRelayParams(guard.data(), 20, 16, true));
    EXPECT_FALSE(meter.GetOutputParams(guard.data(), 32, 8, true));
    // The size is checked in the same way when no transfer is asked for and the values would come
    // from the stored parameters.
    EXPECT_FALSE(meter.GetLevelParams(guard.data(), 20, 8, false));
    EXPECT_EQ(guard, std::vector<std::byte>(400, std::byte{0x11}));
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(Meter2930, WrongSizeOrIndexFailsWithoutARequest)
{
    ASSERT_TRUE(connect());
    server.requests.clear();
    std::vector<std::byte> b(400);
    // The flag is set by hand so that the check after the next call shows a refused argument
    // clearing it.
    meter.setLastOperationSucceeded(true);
    // Section indexes run from 0 to 4, so 5 is the first one outside.
    EXPECT_FALSE(meter.GetSectionParams(b.data(), 144, 5, true));
    EXPECT_FALSE(meter.lastOperationSucceeded());
    EXPECT_FALSE(meter.GetSectionParams(b.data(), 720, 5, true));   // no "all" for sections
    // 16 means all relays, so 17 is the first index that is refused. Level index 9 below is
    // refused for the same reason, as 8 means all levels.
    EXPECT_FALSE(meter.GetRelayParams(b.data(), 20, 17, true));
    EXPECT_FALSE(meter.GetPathParams(b.data(), 36, -1, true));
    EXPECT_FALSE(meter.GetPathParams(b.data(), 40, 0, true));
    EXPECT_FALSE(meter.GetSystemParams(b.data(), 48, true));
    EXPECT_FALSE(meter.SetSectionParams(b.data(), 144, 5, true));
    EXPECT_FALSE(meter.SetLevelParams(b.data(), 20, 9, true));
    EXPECT_FALSE(meter.GetMeterInfo(b.data(), 180, true));
    EXPECT_FALSE(meter.SetSectionVolume(5, 1.0f));
    // An index that is refused gives 0.0, which cannot be told from a real reading of 0. Index 155
    // would start at register 2 * 155 + 11 = 321, past the 320 registers a poll covers.
    EXPECT_EQ(meter.ReadInputValue(155), 0.0f);
    EXPECT_EQ(meter.ReadInputValue(-1), 0.0f);
    // Blocks that one request cannot carry.
    EXPECT_FALSE(meter.ReadIdBlock(b.data(), 0));
    EXPECT_FALSE(meter.ReadIdBlock(b.data(), 3));
    // 63 values are 126 registers, one over the 125 that a Modbus read may carry. The 3 bytes in
    // the line above are not even one whole value.
    EXPECT_FALSE(meter.ReadIdBlock(b.data(), 63 * 4));
    EXPECT_FALSE(meter.WriteEthernetBlock(b.data(), 63 * 4));
    EXPECT_FALSE(meter.ReadEthernetBlock(nullptr, 16));
    EXPECT_TRUE(server.requests.empty());
    EXPECT_TRUE(host.messages().size() == 1);  // only the connect confirmation
}

TEST_F(Meter2930, FailedTransfersShowTheGroupMessage)
{
    ASSERT_TRUE(connect());
    // The silence starts only after the connect, which needs an answer for its verification.
    server.answers = [](const SeenRequest&, int) { return false; };
    std::vector<std::byte> b(400);
    // Indexes count from 0 and the messages from 1, so section index 1 is reported as Section 2
    // and path index 9 as Path 10.
    struct Case { std::function<bool()> op; const char* message; };
    const Case cases[] = {
        {[&] { return meter.GetSystemParams(b.data(), 52, true); },
         "Unable to retrieve System Parameters from flowmeter\n\nCheck Connections and try again"},
        {[&] { return meter.SetSystemParams(b.data(), 52, true); },
         "Unable to send System Parameters to the flowmeter\n\nCheck Connections and try again"},
        {[&] { return meter.GetSectionParams(b.data(), 144, 1, true); },
         "Unable to retrieve parameters for Section 2\n\nCheck cable connections."},
        {[&] { return meter.SetPathParams(b.data(), 36, 9, true); },
         "Unable to set parameters for Path 10\n\nCheck cable connections."},
        {[&] { return meter.GetOutputParams(b.data(), 32, 0, true); },
         "Unable to get parameters for Analog Output Channel 1\n\nCheck cable connections."},
        {[&] { return meter.SetLevelParams(b.data(), 20, 3, true); },
         "Unable to set parameters for Level Channel 4\n\nCheck cable connections."},
        {[&] { return meter.GetRelayParams(b.data(), 20, 6, true); },
         "Unable to retrieve parameters for Relay 7\n\nCheck cable connections."},
    };
    for (const Case& c : cases) {
        // The connect confirmation and the previous case's message must go, as the comparison is
        // with the whole list.
        host.clear();
        EXPECT_FALSE(c.op());
        EXPECT_EQ(host.messages(), QStringList{c.message});
    }
}

// The two directions differ on purpose of the data: a failed get leaves the stored record alone,
// while a failed set has already stored the new one. A false from a set therefore does not mean
// that the parameters are unchanged.
TEST_F(Meter2930, GetKeepsTheStoredRecordOnFailureAndSetKeepsTheNewOne)
{
    ASSERT_TRUE(connect());
    PathParams p;
    ASSERT_TRUE(meter.GetPathParams(&p, sizeof p, 3, false));
    server.answers = [](const SeenRequest&, int) { return false; };
    PathParams scratch;
    EXPECT_FALSE(meter.GetPathParams(&scratch, sizeof scratch, 3, true));
    PathParams after;
    meter.GetPathParams(&after, sizeof after, 3, false);
    // All bytes are compared, so a reply that was copied in part would show in whichever field it
    // reached.
    EXPECT_EQ(std::memcmp(&after, &p, sizeof p), 0);

    p.Angle = 33.0f;
    EXPECT_FALSE(meter.SetPathParams(&p, sizeof p, 3, true));
    meter.GetPathParams(&after, sizeof after, 3, false);
    EXPECT_EQ(after.Angle, 33.0f);
}

TEST_F(Meter2930, SystemCodesDriveClockAndOutputScale)
{
    fillHolding(475);
    ASSERT_TRUE(connect());
    // The clock and the output scale each map to a code: 10, 5 and 2 MHz to 0, 1 and 2, and 1.0,
    // 0.5 and 0.25 likewise. The last case, 7 MHz and 0.3, shows that a value outside the table
    // also gets code 2.
    struct Case { float sysClock; float scale; int clockCode; int outputCode; };
    for (const Case c : {Case{10.0f, 1.0f, 0, 0}, Case{5.0f, 0.5f, 1, 1}, Case{2.0f, 0.25f, 2, 2}, Case{7.0f, 0.3f, 2, 2}}) {
        server.setFloat(server.holding, 7, c.sysClock);
        server.setFloat(server.holding, 9, c.scale);
        SystemParams sys;
        ASSERT_TRUE(meter.GetSystemParams(&sys, sizeof sys, true));
        MeterInfo info;
        meter.GetMeterInfo(&info, sizeof info, false);
        EXPECT_EQ(info.ClockCode, c.clockCode) << c.sysClock;
        EXPECT_EQ(info.OutputTypeCode, c.outputCode) << c.scale;
    }
    // A set takes the two fields from the codes, whatever the record says.
    MeterInfo info;
    meter.GetMeterInfo(&info, sizeof info, false);
    info.ClockCode = 1;
    info.OutputTypeCode = 0;
    // The codes are only stored here, without a transfer, and the next SetSystemParams picks them
    // up.
    meter.SetMeterInfo(&info, sizeof info, false);
    SystemParams sys;
    meter.GetSystemParams(&sys, sizeof sys, false);
    sys.SysClock = 99.0f;
    sys.AnalogOutScale = 99.0f;
    ASSERT_TRUE(meter.SetSystemParams(&sys, sizeof sys, false));
    meter.GetSystemParams(&sys, sizeof sys, false);
    // Both 99.0 values are discarded: clock code 1 gives 5 MHz and output code 0 gives a scale of
    // 1.0. To change either field, a caller has to change its code.
    EXPECT_EQ(sys.SysClock, 5.0f);
    EXPECT_EQ(sys.AnalogOutScale, 1.0f);
}

TEST_F(Meter2930, HostIdBecomesTheAddressOfLaterRequests)
{
    ASSERT_TRUE(connect());
    server.requests.clear();
    ASSERT_TRUE(meter.SetHostID(7));
    // The request that changes the id still goes to the old address, since the meter answers there
    // until it has taken the new one.
    EXPECT_EQ(server.requests.back().unit, 1);
    EXPECT_EQ(server.requests.back().firstRegister, 27);
    // The test's meter does not change its address by itself when register 27 is written. Without
    // this line it would ignore the next request, which goes to unit 7.
    server.slave = 7;
    int32_t id = 0;
    ASSERT_TRUE(meter.GetHostID(id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(server.requests.back().unit, 7);

    // Bus addresses outside 1-247 are refused before anything is sent.
    server.requests.clear();
    EXPECT_FALSE(meter.SetHostID(0));
    EXPECT_FALSE(meter.SetHostID(248));
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(meter.meterAddress(), 7);

    // A meter that did not take the new id keeps being asked at the old one.
    server.answers = [](const SeenRequest&, int) { return false; };
    // The address changes only after a confirmed write. If it changed first, one lost reply would
    // leave the program talking to an address where nothing listens.
    EXPECT_FALSE(meter.SetHostID(9));
    EXPECT_EQ(meter.meterAddress(), 7);
}

TEST_F(Meter2930, MeterInfoIsReadAndWrittenInItsOrder)
{
    ASSERT_TRUE(connect());
    server.setValue(server.holding, 943, 0xC0A80105);
    server.requests.clear();
    MeterInfo info;
    ASSERT_TRUE(meter.GetMeterInfo(&info, sizeof info, true));
    std::vector<int> regs;
    for (const auto& r : server.requests)
        regs.push_back(r.firstRegister);
    // The firmware is read first, then the host and slave ids, then the address, mask and gateway
    // registers.
    EXPECT_EQ(regs, (std::vector<int>{1999, 27, 29, 943, 945, 947}));
    EXPECT_EQ(info.IPAddress, 0xC0A80105u);

    info.HostID = 12;
    info.SlaveID = 4;
    server.requests.clear();
    ASSERT_TRUE(meter.SetMeterInfo(&info, sizeof info, true));
    regs.clear();
    for (const auto& r : server.requests)
        regs.push_back(r.firstRegister);
    // The host id is written last. Once it is accepted, requests go to the new address, and this
    // server still answers only at 1, so any write after it would go unanswered.
    EXPECT_EQ(regs, (std::vector<int>{29, 943, 945, 947, 27}));
    EXPECT_EQ(server.value(server.holding, 27), 12u);
    EXPECT_EQ(meter.meterAddress(), 12);

    info.HostID = 0;
    server.requests.clear();
    // An invalid host id is found before the first write, so the meter is not left with some of
    // the new values.
    EXPECT_FALSE(meter.SetMeterInfo(&info, sizeof info, true));
    EXPECT_TRUE(server.requests.empty());
}

// No connection is made in this test, so every operation that needs the meter must fail without a
// byte being sent.
TEST_F(Meter2930, IdentityOperationsNeedTheMeter)
{
    int32_t id = -5;
    uint32_t addr = 5;
    EXPECT_FALSE(meter.GetHostID(id));   // parameters not valid yet
    EXPECT_FALSE(meter.GetSlaveID(id));
    EXPECT_FALSE(meter.GetIPAddress(addr));
    // The return value speaks of the transfer only. The address is stored before it, as the check
    // below shows.
    EXPECT_FALSE(meter.SetIPAddress(0x0A000001));
    MeterInfo info;
    meter.GetMeterInfo(&info, sizeof info, false);
    EXPECT_EQ(info.IPAddress, 0x0A000001u);  // stored all the same
    EXPECT_FALSE(meter.ReceiveAll());
    EXPECT_FALSE(meter.SendAll());
    ClockRecord c;
    EXPECT_FALSE(meter.GetClock(&c, sizeof c));
    EXPECT_FALSE(meter.ReadIdBlock(&c, 8));
    // With no meter this gives the same 0.0 as a refused index does.
    EXPECT_EQ(meter.ReadInputValue(0), 0.0f);
    QString fw;
    EXPECT_FALSE(meter.GetFirmwareText(fw, true));
    EXPECT_TRUE(peer.sent.empty());
}

TEST_F(Meter2930, ClockTravelsInTwoPackedValues)
{
    ASSERT_TRUE(connect());
    ClockRecord set;
    set.seconds = 59; set.minutes = 45; set.hours = 23;
    set.day = 31; set.month = 12; set.year = 26;
    ASSERT_TRUE(meter.SetClock(&set, sizeof set));
    // The date is packed with the day in the top byte, the month in the next and the year in the
    // low half. 31, 12 and 26 give 0x1F0C001A. The time has seconds, minutes and hours from the
    // top byte down, so 59, 45 and 23 give 0x3B2D1700.
    EXPECT_EQ(server.value(server.holding, 939), (31u << 24) | (12u << 16) | 26u);
    EXPECT_EQ(server.value(server.holding, 941), (59u << 24) | (45u << 16) | (23u << 8));

    server.setValue(server.holding, 939, (5u << 24) | (3u << 16) | 24u);
    server.setValue(server.holding, 941, (9u << 24) | (7u << 16) | (14u << 8));
    ClockRecord got;
    // These four fields are filled before the read so that one that gets overwritten or cleared
    // can be noticed.
    got.hundredths = 42; got.weekday = 3; got.twelveHour = 1; got.afternoon = 1;
    ASSERT_TRUE(meter.GetClock(&got, sizeof got));
    EXPECT_EQ(got.day, 5);
    EXPECT_EQ(got.month, 3);
    EXPECT_EQ(got.year, 24);
    EXPECT_EQ(got.hours, 14);
    EXPECT_EQ(got.minutes, 7);
    EXPECT_EQ(got.seconds, 9);
    // The words the 2930 does not carry stay as the caller had them.
    EXPECT_EQ(got.hundredths, 42);
    EXPECT_EQ(got.weekday, 3);
    EXPECT_EQ(got.twelveHour, 1);
    EXPECT_EQ(got.afternoon, 1);
    // 36 is not the size of a clock record, so the call is refused although the meter is
    // connected.
    EXPECT_FALSE(meter.GetClock(&got, 36));
}

TEST_F(Meter2930, IdAndEthernetBlocks)
{
    ASSERT_TRUE(connect());
    server.setValue(server.holding, 27, 1);
    server.setValue(server.holding, 29, 6);
    uint32_t id[2] = {};
    // The host and slave ids lie next to each other at registers 27 and 29, so one read of 8 bytes
    // fetches both, with the slave id second.
    ASSERT_TRUE(meter.ReadIdBlock(id, sizeof id));
    EXPECT_EQ(id[1], 6u);
    const uint32_t eth[4] = {0xC0A80002, 0xFFFFFF00, 0xC0A80001, 2};
    ASSERT_TRUE(meter.WriteEthernetBlock(eth, sizeof eth));
    EXPECT_EQ(server.requests.back().firstRegister, 943);
    // Four 32-bit values take eight registers, 943 to 950. Besides the address, mask and gateway,
    // the block therefore reaches the mode value at 949.
    EXPECT_EQ(server.requests.back().registers, 8);
    uint32_t back[4] = {};
    ASSERT_TRUE(meter.ReadEthernetBlock(back, sizeof back));
    EXPECT_EQ(std::memcmp(back, eth, sizeof eth), 0);
    uint32_t mask = 0;
    // The mask is read on its own from register 945, which confirms that the block write put its
    // second value there.
    ASSERT_TRUE(meter.GetSubnetMask(mask));
    EXPECT_EQ(mask, 0xFFFFFF00u);
}

TEST_F(Meter2930, PollReadsThreeBlocksOfInputValues)
{
    // Each float is its own index plus 0.5, so a reading tells which value it came from: 26.5 is
    // value 26, at register 53.
    for (int k = 0; k < 160; ++k)
        server.setFloat(server.input, 2 * k + 1, float(k) + 0.5f);
    // Status words are integers, so these three places are overwritten with raw values after the
    // float fill.
    server.setValue(server.input, 2 * 20 + 1, 0x21);    // section 1 status
    server.setValue(server.input, 2 * 127 + 1, 0x07);   // path 1 status
    server.setValue(server.input, 2 * 153 + 1, 5);      // level 1 status
    ASSERT_TRUE(connect());
    server.requests.clear();
    host.clear();
    ASSERT_TRUE(meter.Poll(false));
    EXPECT_TRUE(meter.pollSucceeded());
    ASSERT_EQ(server.requests.size(), 3u);
    // 120, 120 and 80 registers make 320, the 160 values of a whole poll.
    const int regs[3][2] = {{1, 120}, {121, 120}, {241, 80}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(server.requests[size_t(i)].function, 4);
        EXPECT_EQ(server.requests[size_t(i)].firstRegister, regs[i][0]);
        EXPECT_EQ(server.requests[size_t(i)].registers, regs[i][1]);
    }
    EXPECT_EQ(host.statusTexts().first(), QString("Polling Meter %1").arg(meter.linkIndex() + 1));
    EXPECT_EQ(meter.GetSectionFlow(0), 0.5f);
    // The second section's volume is value 6, so the volumes follow directly after the five
    // section flows at 0 to 4.
    EXPECT_EQ(meter.GetSectionVolume(1), 6.5f);
    EXPECT_EQ(meter.GetTotalVolume(), 26.5f);
    EXPECT_EQ(meter.GetPathVelocityRaw(0), 27.5f);
    EXPECT_EQ(meter.GetDeltaTimeRaw(9), 126.5f);
    EXPECT_EQ(meter.GetLevelValue(7), 144.5f);
    EXPECT_TRUE(meter.IsSectionStatusValid(0));
    EXPECT_EQ(meter.GetIntegrationMethod(0), 1);
    EXPECT_TRUE(meter.IsPathActive(0, 0));
    // Path status 0x07 reports active, failed and out of water at the same time. The three states
    // do not exclude each other.
    EXPECT_TRUE(meter.IsPathFailed(0, 0));
    EXPECT_TRUE(meter.IsPathOutOfWater(0, 0));
    EXPECT_EQ(meter.GetPathStatusCode(0), 3);
    EXPECT_EQ(meter.GetLevelStatus(0), 5);

    // A poll that fails part-way keeps the previous values whole.
    server.setFloat(server.input, 1, 99.0f);
    // The first block arrives with the new 99.0 and only the third fails. The flow still reads 0.5
    // afterwards, so received values are taken over only once all three blocks are in.
    server.answers = [](const SeenRequest& r, int) { return r.firstRegister != 241; };
    EXPECT_FALSE(meter.Poll(false));
    EXPECT_FALSE(meter.pollSucceeded());
    EXPECT_EQ(host.lastStatus(), "Communication Error ID = 0");
    EXPECT_EQ(meter.GetSectionFlow(0), 0.5f);

    server.answers = [](const SeenRequest&, int) { return true; };
    // A single read counts from the sixth value of the map, not the first. Index 5 is value 10, at
    // register 2 * 5 + 11 = 21.
    server.setFloat(server.input, 2 * 5 + 11, 1234.0f);
    EXPECT_EQ(meter.ReadInputValue(5), 1234.0f);
    EXPECT_EQ(server.requests.back().firstRegister, 21);
}

TEST_F(Meter2930, PollWithoutAMeter)
{
    // A live poll needs a connection. Poll(true) does not, and fills the live data with made-up
    // readings instead.
    EXPECT_FALSE(meter.Poll(false));
    EXPECT_FALSE(meter.pollSucceeded());
    const int64_t start = TickCount();
    ASSERT_TRUE(meter.Poll(true));
    // The made-up poll takes at least 300 ticks. They are counted on the fixture's manual clock,
    // not as real waiting.
    EXPECT_GE(TickCount() - start, 300);
    // Section 1 has paths 1-8: its values are near their centres, the others empty.
    EXPECT_NEAR(meter.GetSectionFlow(0), 100.0 * 3.1416, 30 * 3.1416);
    EXPECT_NEAR(meter.GetSectionTemperature(0), 55.0, 15.0);
    EXPECT_EQ(meter.liveData().SectionStatus[0], 1);
    EXPECT_EQ(meter.liveData().SectionStatus[1], 0);
    // Section 1 is the only one with paths enabled, so the total must equal its flow.
    EXPECT_FLOAT_EQ(meter.GetTotalFlow(), meter.GetSectionFlow(0));
    for (int p = 0; p < 10; ++p) {
        EXPECT_NEAR(meter.GetPathVelocityRaw(p), p + 1.0, 1.0);
        EXPECT_NEAR(meter.GetSoundVelocityRaw(p), 4801.0 + p, 10.0);
        EXPECT_NEAR(meter.GetForwardTravelRaw(p), 4369e-6, 10e-6);
        // The readings vary from poll to poll, but the difference must still be reverse minus
        // forward of the same path.
        EXPECT_FLOAT_EQ(meter.GetDeltaTimeRaw(p), meter.GetReverseTravelRaw(p) - meter.GetForwardTravelRaw(p));
    }
}

TEST_F(Meter2930, SectionAccessorsWrapAtFiveSections)
{
    for (int s = 0; s < 5; ++s) {
        // The live data is written directly, so no connection or poll is needed to test the
        // accessors.
        meter.liveData().SectionFlow[s] = float(s + 1);
        meter.liveData().SectionLevel[s] = float(10 + s);
        meter.liveData().SectionStatus[s] = s == 0 ? 0x10 : 0x02;
    }
    EXPECT_EQ(meter.GetSectionFlow(4), 5.0f);
    // Section indexes wrap modulo 5: 5 reads section 0, 6 reads 1 and 9 reads 4. A wrong index
    // therefore returns another section's value instead of an error.
    EXPECT_EQ(meter.GetSectionFlow(5), 1.0f);
    EXPECT_EQ(meter.GetSectionLevel(6), 11.0f);
    EXPECT_TRUE(meter.IsSectionFull(5));
    // Index 9 wraps to section 4, whose status is 0x02. Section 0 has 0x10 instead, so the full
    // and failed checks look at different bits.
    EXPECT_TRUE(meter.IsSectionFailed(9));
    meter.liveData().LevelValue[0] = 3.0f;
    // Levels wrap too, but at eight, so index 8 reads the first one.
    EXPECT_EQ(meter.GetLevelValue(8), 3.0f);
}

TEST_F(Meter2930, PathShownFollowsActivityEnableAndPlayback)
{
    // Section 1 enables paths 1-8 by default; path 9 is outside it.
    struct Case { int path; int32_t status; float velocity; bool playback; bool shown; };
    // An active path is shown only if the section's mask contains it. An inactive one is shown
    // only in playback and only if it has a velocity, and then the mask is not asked.
    const Case cases[] = {
        {0, 1, 2.0f, false, true},      // active and enabled
        {8, 1, 2.0f, false, false},     // active but not in the section
        {8, 1, 2.0f, true, false},      // playback does not override the mask of an active path
        {0, 0, 2.0f, false, false},     // not active, live
        {8, 0, 2.0f, true, true},       // not active, playback with a value
        {8, 0, NoValue, true, false},   // playback without a value
    };
    for (const Case& c : cases) {
        meter.liveData().PathStatus[c.path] = c.status;
        meter.liveData().PathVelocity[c.path] = c.velocity;
        meter.liveData().PathSnr[c.path] = 17.0f;
        meter.setPlayback(c.playback);
        EXPECT_EQ(meter.IsPathShown(0, c.path), c.shown) << c.path << " " << c.status << " " << c.playback;
        // The section-based accessor hides the reading of a path that is not shown by returning
        // NoValue. The raw accessor on the next line returns it in either case.
        EXPECT_EQ(meter.GetPathSnr(0, c.path), c.shown ? 17.0f : NoValue);
        EXPECT_EQ(meter.GetPathSnrRaw(c.path), 17.0f);
    }
    // Unlike the section accessors, these checks do not wrap. Section 5 and path 10 are simply not
    // shown, and a negative section gives NoValue.
    EXPECT_FALSE(meter.IsPathShown(5, 0));
    EXPECT_FALSE(meter.IsPathShown(0, 10));
    EXPECT_EQ(meter.GetPathVelocity(-1, 0), NoValue);
}

TEST_F(Meter2930, FileOperationsGoThroughTheParameterFiles)
{
    const QString dir = testenv::freshDir();
    MeterInfo info;
    meter.GetMeterInfo(&info, sizeof info, false);
    info.HostID = 17;
    // The id is stored without a meter. 17 differs from the default address, so finding it in
    // another object proves that it came through the file.
    meter.SetMeterInfo(&info, sizeof info, false);
    ASSERT_TRUE(meter.SaveBinary(dir + "/a.acd", 0));
    ASSERT_TRUE(meter.WriteTextFile(dir + "/a.cfg"));

    C2930MB other(&center);
    ASSERT_TRUE(other.LoadBinary(dir + "/a.acd", 0));
    // Loading also changes the address used for requests, not just the stored host id.
    EXPECT_EQ(other.meterAddress(), 17);
    // Parameters from a file count as valid without any contact with a meter.
    EXPECT_TRUE(other.parametersValid());
    C2930MB third(&center);
    ASSERT_TRUE(third.ReadTextFile(dir + "/a.cfg"));
    EXPECT_EQ(third.meterAddress(), 17);
    // The text file was read and the call returned true, yet this flag stays false. The return
    // value is what tells whether the load worked.
    EXPECT_FALSE(third.lastOperationSucceeded());
}

}  // namespace
