// C3640 against a simulated 3640 in the test process (virtual time): connect
// and verify, the field-major groups, their messages, the whole-set
// transfers, the data-logger settings, the clock, the live poll.
#include "meter/c3640.h"

#include "common/scripted_host.h"
#include "common/manual_clock.h"
#include "common/test_env.h"
#include "params/binary_param_file.h"
#include "params/param_printout.h"
#include "link/comm.h"
#include "link/comm_center.h"
#include "platform/tick_clock.h"
#include "test_3640_peer.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <cstring>

namespace {

using Fault = InProcess3640::Fault;

// The fixture joins a real C3640 to the simulated meter: the comm center holds the link,
// ScriptedHost answers the dialogs and records messages, and the peer logs the requests it
// receives. Tests script answers or faults first, call the meter, then compare those records with
// the simulated device's own state. Channel indexes in the calls count from 0, so index 2 is
// section 3.
class C3640Test : public ::testing::Test {
protected:
    // Runs while every member still exists, so the link is given up before the center, peer and
    // host are destroyed. It is also reached when a test stopped at a failed ASSERT.
    void TearDown() override { meter.Disconnect(); }

    // The scripted dialog answer. Port 3 and meter id 7 differ from what the meter itself
    // proposes, so a test can tell an answer that was taken over from a default that was kept.
    ConnectionChoice serialChoice(int32_t protocol = LinkRs232)
    {
        ConnectionChoice c;
        c.protocol = protocol;
        c.portNumber = 3;
        c.meterId = 7;
        c.ipAddress = 0x7F000001;
        c.serverPort = 10001;
        return c;
    }

    // Connects, then empties the logs so that a test counts only its own traffic and messages. The
    // peer's running request number is not reset, which is why fault positions are given relative
    // to peer.requests. A failed ASSERT in here returns from this helper only; the calling test
    // goes on.
    void connect(int32_t protocol = LinkRs232)
    {
        ui.queueConnection(serialChoice(protocol));
        ASSERT_TRUE(meter.Connect());
        // Removes the "verified" message and the dialog record; without this, later comparisons of
        // the whole message list would fail.
        ui.clear();
        peer.commands.clear();
        peer.link.sent.clear();
    }

    // Fills a group of the simulated meter with distinct values per word.
    void scribble(int base, int words, float start)
    {
        auto image = peer.device.params().image();
        std::vector<std::byte> copy(image.begin(), image.end());
        // Checks the end of the range before any write: base 59 with 144 words needs an image of
        // at least 812 bytes.
        ASSERT_LE(static_cast<size_t>(4 * (base + words)), copy.size());
        for (int w = 0; w < words; ++w)
            block::putFloat(reinterpret_cast<uint8_t*>(&copy.at(static_cast<size_t>(4 * (base + w)))), start + w);
        peer.device.params().setImage(copy);
    }

    // Copies the bytes most recently sent. At least one send must have happened since connect()
    // cleared the list, because back() on an empty list is undefined.
    std::vector<uint8_t> lastPayload() const
    {
        const QByteArray& b = peer.link.sent.back();
        return {b.begin(), b.end()};
    }

    // Members are built in this order and destroyed in reverse, so the meter, which holds a
    // pointer to the center, goes before it. Keep the center declared ahead of the meter.
    ManualClock clock{5000};
    ScriptedHost ui;
    InProcess3640 peer;
    CCommCenter center;
    C3640 meter{&center};
};

TEST_F(C3640Test, ConnectVerifiesByAttentionAndResume)
{
    ui.queueConnection(serialChoice(LinkRs485));
    EXPECT_TRUE(meter.Connect());
    EXPECT_TRUE(meter.IsConnected());
    EXPECT_EQ(ui.messages(), QStringList{"Connection to meter verified"});
    // Verification is a pair: attention stops the meter for a transfer and resume lets it measure
    // again. The stoppedForTransfer check below would fail if the second half were left out.
    EXPECT_EQ(peer.commands, (std::vector<int>{block::Attention, block::Resume}));
    ASSERT_EQ(ui.connectionRequests().size(), 1u);
    const ConnectionChoice asked = ui.connectionRequests()[0];
    EXPECT_EQ(asked.modelCode, 1);
    // This is what the meter proposes to the dialog, before the answer is applied; the scripted
    // answer itself carries port 3.
    EXPECT_EQ(asked.portNumber, 1);
    EXPECT_EQ(asked.serverPort, 10001);
    EXPECT_EQ(meter.meterAddress(), 7) << "RS-485 takes the dialog's meter id";
    const LinkEntry* entry = center.Entry(meter.linkIndex());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->baud, 19200);
    EXPECT_EQ(entry->parity, 0);
    EXPECT_TRUE(entry->shared);
    EXPECT_FALSE(peer.device.stoppedForTransfer());

    // connected already: no dialog
    EXPECT_TRUE(meter.Connect());
    // No further answer was queued, and the count still stands at one, so the second Connect()
    // succeeded from the existing link alone.
    EXPECT_EQ(ui.connectionRequests().size(), 1u);
}

TEST_F(C3640Test, ConnectFailures)
{
    // An empty answer stands for a cancelled dialog: Connect() fails, but silently, since the user
    // chose it.
    ui.queueConnection(std::nullopt);
    EXPECT_FALSE(meter.Connect());
    EXPECT_TRUE(ui.messages().isEmpty());

    peer.link.failOpen = true;
    ui.queueConnection(serialChoice());
    EXPECT_FALSE(meter.Connect());
    // The message has a fixed first line and a cause after it. section() cuts out the first line
    // for an exact match, while the cause is matched by a fragment.
    EXPECT_EQ(ui.messages().last().section('\n', 0, 0), QStringLiteral("Not able to connect to meter"));
    EXPECT_TRUE(ui.messages().last().contains("could not be opened")) << ui.messages().last().toStdString();

    // the refused attempt does not keep the port: the next one may use it
    peer.link.failOpen = false;
    // The port now opens but every request is lost, so the failure moves from opening the link to
    // verifying the meter, and the heading changes with it.
    peer.faultAlways(Fault::Drop);
    ui.queueConnection(serialChoice());
    EXPECT_FALSE(meter.Connect());
    EXPECT_EQ(ui.messages().last().section('\n', 0, 0), QStringLiteral("Connection to meter not verified"));
    EXPECT_TRUE(ui.messages().last().contains("no 3640 meter answered")) << ui.messages().last().toStdString();
    EXPECT_FALSE(meter.IsConnected());
    // One close for two failed attempts: the refused open had nothing to close, and the unverified
    // link was closed once. Leaving it open would block the retry below.
    EXPECT_EQ(peer.link.closes, 1);

    peer.clearFaults();
    ui.queueConnection(serialChoice());
    EXPECT_TRUE(meter.Connect());
    EXPECT_EQ(ui.messages().last(), QStringLiteral("Connection to meter verified"));
}

TEST_F(C3640Test, ASerialPortInUseIsRefusedByTheCommCenter)
{
    connect();
    // Both meters share one center, which is where the conflict over the port is noticed. The COM3
    // in the message comes from portNumber 3 in the scripted answer.
    C3640 second(&center);
    ui.queueConnection(serialChoice());   // the same RS-232 port
    EXPECT_FALSE(second.Connect());
    EXPECT_EQ(ui.messages(), QStringList{"A problem has occurred connecting to the comm center\n\n"
                                         "COM3 is in use by another connection of this program.\n"
                                         "Disconnect that meter first, or choose another port."});
    EXPECT_FALSE(second.IsConnected());
    // The refusal must not disturb the meter that already holds the port.
    EXPECT_TRUE(meter.IsConnected());

    MeterInfo info{};
    // The last argument asks for a transfer with the meter, yet for this record both calls succeed
    // on the object alone, as the empty command list shows.
    ASSERT_TRUE(meter.GetMeterInfo(&info, sizeof info, true));
    info.IPAddress = 0x0A000002;
    ASSERT_TRUE(meter.SetMeterInfo(&info, sizeof info, true));
    EXPECT_TRUE(peer.commands.empty()) << "the identity record never travels";
    // A length that is not the record's size is refused even when only the object is asked.
    EXPECT_FALSE(meter.GetMeterInfo(&info, 180, false));
}

TEST_F(C3640Test, ModemConnectDialsThePhoneNumber)
{
    ConnectionChoice c = serialChoice();
    // The protocol stays RS-232 in the choice; the modem flag alone turns the opened link into
    // LinkModem, and the phone number is handed to the link unchanged.
    c.modem = true;
    c.phone = QStringLiteral("5551234");
    ui.queueConnection(c);
    EXPECT_TRUE(meter.Connect());
    EXPECT_EQ(peer.link.lastPhone, QStringLiteral("5551234"));
    EXPECT_EQ(peer.link.openedKinds.back(), LinkModem);
}

TEST_F(C3640Test, TcpIpWinsOverTheModemChoice)
{
    // The dialog takes no phone number for TCP/IP: a modem choice with it
    // connects over TCP/IP, as the 2930 family does.
    ConnectionChoice c = serialChoice(LinkTcpIp);
    c.modem = true;
    ui.queueConnection(c);
    EXPECT_TRUE(meter.Connect());
    // Comparing the whole list also rules out a modem link that was tried first and then given up.
    EXPECT_EQ(peer.link.openedKinds, std::vector<int32_t>{LinkTcpIp});
    EXPECT_EQ(peer.link.dials, 0);
}

TEST_F(C3640Test, DestroyingAConnectedMeterFreesItsLink)
{
    {
        // The inner scope ends without a call to Disconnect(), so the close and the empty center
        // below are the work of the destructor. The fixture's own meter is not connected yet,
        // hence the count of 1.
        C3640 other(&center);
        ui.queueConnection(serialChoice());
        ASSERT_TRUE(other.Connect());
        EXPECT_EQ(center.Count(), 1);
    }
    EXPECT_EQ(peer.link.closes, 1);
    EXPECT_EQ(center.Count(), 0);
    connect();   // the port is free for the next meter
    EXPECT_TRUE(meter.IsConnected());
}

// Field-major means that all channels of field 0 come first, then all channels of field 1. For a
// plain field the word is base + field * channels + channel: path index 6, Angle (field 1 of ten
// paths) is 203 + 10 + 6, which scribble filled with 2016.
TEST_F(C3640Test, OneChannelGetsTakeTheirFieldsFromTheFieldMajorItem)
{
    connect();
    // Each group gets its own thousand, so a value taken from the wrong group shows at once. The
    // bases follow each other without gaps: 59 + 144 = 203, 203 + 90 = 293, and so on.
    scribble(59, 144, 1000);   // sections
    scribble(203, 90, 2000);   // paths
    scribble(293, 64, 3000);   // outputs
    scribble(357, 20, 4000);   // levels
    scribble(377, 80, 5000);   // relays

    SectionParams sec;
    ASSERT_TRUE(meter.GetSectionParams(&sec, sizeof sec, 2, true));
    EXPECT_FLOAT_EQ(sec.PipeArea, 1000 + 2);              // field 0, section 3
    EXPECT_FLOAT_EQ(sec.SectionVolume, 1000 + 12 * 4 + 2);
    // Layer arrays keep the eight layers of a section together: 52 words precede the widths, 8 * 2
    // skips sections 1 and 2, and 5 picks the layer, giving 1073. The elevations follow after 4 *
    // 8 words, at 84.
    EXPECT_FLOAT_EQ(sec.LayerWidth[5], 1000 + 52 + 8 * 2 + 5);
    EXPECT_FLOAT_EQ(sec.LayerElevation[0], 1000 + 84 + 8 * 2);
    // scribble stored float bit patterns in every word, including those the record does not hold
    // as floats. memcpy recovers the bits; an ordinary conversion would change them.
    float pathEnable;
    std::memcpy(&pathEnable, &sec.PathEnable, 4);
    EXPECT_FLOAT_EQ(pathEnable, 1000 + 116 + 2);
    float layers;
    std::memcpy(&layers, &sec.Layers, 4);
    EXPECT_FLOAT_EQ(layers, 1000 + 140 + 2);

    PathParams path;
    ASSERT_TRUE(meter.GetPathParams(&path, sizeof path, 6, true));
    EXPECT_FLOAT_EQ(path.Length, 2000 + 6);
    EXPECT_FLOAT_EQ(path.Angle, 2000 + 10 + 6);
    EXPECT_FLOAT_EQ(path.Freq, 2000 + 50 + 6);
    EXPECT_FLOAT_EQ(path.MaxVelocityChange, 2000 + 60 + 6);
    EXPECT_FLOAT_EQ(path.MaxVelocity, 2000 + 70 + 6);

    OutputParams out;
    ASSERT_TRUE(meter.GetOutputParams(&out, sizeof out, 7, true));
    EXPECT_FLOAT_EQ(out.MA4, 3000 + 7);
    EXPECT_FLOAT_EQ(out.ManualOutputValue, 3000 + 16 + 7);

    LevelParams lev;
    ASSERT_TRUE(meter.GetLevelParams(&lev, sizeof lev, 3, true));
    // Field 3 of four level inputs, index 3: 3 * 4 + 3 = 15, so the expected value is 4015.
    EXPECT_FLOAT_EQ(lev.Min_mA, 4000 + 12 + 3);

    RelayParams rel;
    ASSERT_TRUE(meter.GetRelayParams(&rel, sizeof rel, 15, true));
    EXPECT_FLOAT_EQ(rel.Threshold, 5000 + 15);

    // only the asked channel reached the object
    SectionParams other;
    // With false the call answers from the object and sends nothing. Section 2 still has its
    // default area although the meter holds 1001 there, while section 3 has the 1002 fetched
    // above.
    ASSERT_TRUE(meter.GetSectionParams(&other, sizeof other, 1, false));
    EXPECT_FLOAT_EQ(other.PipeArea, 3.1416f);
    ASSERT_TRUE(meter.GetSectionParams(&other, sizeof other, 2, false));
    EXPECT_FLOAT_EQ(other.PipeArea, 1002);
}

TEST_F(C3640Test, WholeGroupsTravelInTheMetersLayout)
{
    connect();
    scribble(59, 144, 10);
    std::vector<uint8_t> all(576);
    // An index equal to the channel count selects the whole group, and the length must then be the
    // group's: 4 sections of 144 bytes make 576. The block is passed on in the meter's word order,
    // so the caller cannot treat it as an array of SectionParams.
    ASSERT_TRUE(meter.GetSectionParams(all.data(), 576, 4, true));
    const auto image = peer.device.params().image();
    EXPECT_EQ(std::memcmp(all.data(), image.data() + 4 * 59, 576), 0) << "field-major, not four records";

    struct Case {
        RecordKind kind;
        int bytes, count;
    };
    // Each length is the group's word count times 4, for example 90 words of paths make 360 bytes.
    // Each index is one past the last channel, the whole-group selector.
    for (const Case c : {Case{RecordKind::Path, 360, 10}, Case{RecordKind::Level, 80, 4},
                         Case{RecordKind::Output, 256, 8}, Case{RecordKind::Relay, 320, 16}}) {
        std::vector<uint8_t> buf(static_cast<size_t>(c.bytes));
        bool ok = false;
        switch (c.kind) {
        case RecordKind::Path: ok = meter.GetPathParams(buf.data(), c.bytes, c.count, true); break;
        case RecordKind::Level: ok = meter.GetLevelParams(buf.data(), c.bytes, c.count, true); break;
        case RecordKind::Output: ok = meter.GetOutputParams(buf.data(), c.bytes, c.count, true); break;
        default: ok = meter.GetRelayParams(buf.data(), c.bytes, c.count, true); break;
        }
        EXPECT_TRUE(ok) << c.bytes;
    }

    // wrong sizes and indexes fail without a request
    peer.commands.clear();
    SectionParams sec;
    // Index 4 is valid only together with 576 bytes; with the length of a single record it is
    // refused. The relay call below fails the same way, since index 16 needs 320 bytes, not 20.
    EXPECT_FALSE(meter.GetSectionParams(&sec, sizeof sec, 4, true));
    // One word too short. The length must match exactly, so a caller built with a different record
    // layout is turned away before any copying.
    EXPECT_FALSE(meter.GetSectionParams(&sec, sizeof sec - 4, 0, true));
    EXPECT_FALSE(meter.GetSectionParams(&sec, sizeof sec, -1, true));
    SystemParams sys;
    EXPECT_FALSE(meter.GetSystemParams(&sys, 48, true));
    EXPECT_FALSE(meter.SetRelayParams(&sec, 20, 16, true));
    EXPECT_FALSE(meter.lastOperationSucceeded());
    EXPECT_TRUE(peer.commands.empty());
}

TEST_F(C3640Test, RepRateTravelsAsAFloat)
{
    connect();
    SystemParams sys;
    // Starts from the object's current values so that the later send changes nothing but RepRate.
    ASSERT_TRUE(meter.GetSystemParams(&sys, sizeof sys, false));
    sys.RepRate = 3;
    ASSERT_TRUE(meter.SetSystemParams(&sys, sizeof sys, true));
    const auto payload = lastPayload();
    ASSERT_EQ(payload.size(), 52u);
    // RepRate is the third word of the system group, hence byte 8 of the 52-byte payload. The
    // record holds it as an integer, so the conversion to float has to happen on the way out.
    EXPECT_EQ(block::getWord(payload.data() + 8), 0x40400000u) << "3 goes out as 3.0";

    // a meter value of 2.7 reads back truncated
    scribble(46 + 2, 1, 2.7f);
    ASSERT_TRUE(meter.GetSystemParams(&sys, sizeof sys, true));
    EXPECT_EQ(sys.RepRate, 2);
}

TEST_F(C3640Test, SettingOneRelaySendsAllSixteen)
{
    connect();
    RelayParams rel{};
    rel.Threshold = 42.5f;
    rel.Delay = 9;
    ASSERT_TRUE(meter.SetRelayParams(&rel, sizeof rel, 4, true));
    EXPECT_EQ(peer.commands.back(), block::WriteRelays);
    const auto payload = lastPayload();
    ASSERT_EQ(payload.size(), 320u);
    // Sixteen thresholds come first, 4 bytes each, so relay index 4 lies at byte 16 and its
    // neighbour at byte 20. The item has no form for one relay: the other fifteen are filled in
    // from the object, and stale values there would overwrite the meter's.
    EXPECT_FLOAT_EQ(block::getFloat(payload.data() + 4 * 4), 42.5f);
    EXPECT_FLOAT_EQ(block::getFloat(payload.data() + 4 * 5), 10.0f) << "relay 6 keeps its threshold";
    EXPECT_EQ(peer.device.params().record<RelayParams>(4).Delay, 9);
    // Relay 1 still has its delay of 10, so the new 9 reached only the relay that was set.
    EXPECT_EQ(peer.device.params().record<RelayParams>(0).Delay, 10);
}

TEST_F(C3640Test, GroupTransferFailuresShowTheirMessages)
{
    connect();
    struct Case {
        RecordKind kind;
        const char* get;
        const char* set;
    };
    // The texts are compared exactly, and they are not uniform: the level row says "Level input
    // Parameters" when sending but "Level Parameters" when retrieving. Building them from one
    // pattern would break that row.
    const Case cases[] = {
        {RecordKind::System, "Unable to retrieve System Parameters from flowmeter\n\nCheck Connections and try again",
         "Unable to send System Parameters to the flowmeter\n\nCheck Connections and try again"},
        {RecordKind::Section, "Unable to retrieve Section Parameters from flowmeter\n\nCheck Connections and try again",
         "Unable to send Section Parameters to the flowmeter\n\nCheck Connections and try again"},
        {RecordKind::Path, "Unable to retrieve Path Parameters from flowmeter\n\nCheck Connections and try again",
         "Unable to send Path Parameters to the flowmeter\n\nCheck Connections and try again"},
        {RecordKind::Level, "Unable to retrieve Level Parameters from flowmeter\n\nCheck Connections and try again",
         "Unable to send Level input Parameters to the flowmeter\n\nCheck Connections and try again"},
        {RecordKind::Output, "Unable to retrieve Analog Output Parameters from flowmeter\n\nCheck Connections and try again",
         "Unable to send Analog Output Parameters to the flowmeter\n\nCheck Connections and try again"},
        {RecordKind::Relay, "Unable to retrieve Relay Parameters from flowmeter\n\nCheck Connections and try again",
         "Unable to send Relay Parameters to the flowmeter\n\nCheck Connections and try again"},
    };
    // every item request fails; attentions pass, so each transfer is tried twice
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ui.clear();
        peer.commands.clear();
        // Only item requests are damaged, so each try gets past its attention and fails at the
        // data. That separates a failed transfer from a meter that does not answer at all.
        peer.faultItems(Fault::Truncate);
        std::vector<uint8_t> rec(static_cast<size_t>(recordSize(c.kind)));
        // Loads the object's present values first. The set then carries ordinary data, and the
        // copy in before shows whether the failed get wrote into the caller's buffer.
        meter.params().get(c.kind, 0, std::as_writable_bytes(std::span(rec)));
        const auto before = rec;
        bool got = false, set = false;
        // Both calls run whatever the first returns, get before set, which fixes the order of the
        // two messages expected below.
        switch (c.kind) {
        case RecordKind::System: got = meter.GetSystemParams(rec.data(), int(rec.size()), true); set = meter.SetSystemParams(rec.data(), int(rec.size()), true); break;
        case RecordKind::Section: got = meter.GetSectionParams(rec.data(), int(rec.size()), 0, true); set = meter.SetSectionParams(rec.data(), int(rec.size()), 0, true); break;
        case RecordKind::Path: got = meter.GetPathParams(rec.data(), int(rec.size()), 0, true); set = meter.SetPathParams(rec.data(), int(rec.size()), 0, true); break;
        case RecordKind::Level: got = meter.GetLevelParams(rec.data(), int(rec.size()), 0, true); set = meter.SetLevelParams(rec.data(), int(rec.size()), 0, true); break;
        case RecordKind::Output: got = meter.GetOutputParams(rec.data(), int(rec.size()), 0, true); set = meter.SetOutputParams(rec.data(), int(rec.size()), 0, true); break;
        default: got = meter.GetRelayParams(rec.data(), int(rec.size()), 0, true); set = meter.SetRelayParams(rec.data(), int(rec.size()), 0, true); break;
        }
        EXPECT_FALSE(got);
        EXPECT_FALSE(set);
        EXPECT_EQ(rec, before) << "a failed get leaves the caller's record";
        // Two tries per transfer still give one message: it appears after the retry has failed
        // too.
        EXPECT_EQ(ui.messages(), (QStringList{c.get, c.set}));
        int items = 0;
        for (int cmd : peer.commands)
            items += cmd != block::Attention;
        // Attentions are left out of the count, which leaves two tries of the get and two of the
        // set.
        EXPECT_EQ(items, 4) << "one retry each";
    }
}

TEST_F(C3640Test, ReceiveAllFillsTheObjectAndReportsItsSteps)
{
    connect();
    scribble(203, 90, 77);
    MeterInfo info = peer.device.params().info();
    const char id[] = "PLANT-7";
    // "PLANT-7" has seven characters; the rest of the eleven is zeroed so that nothing of an
    // earlier id remains behind it.
    for (int i = 0; i < 11; ++i)
        info.FlowMeterID[i] = i < 7 ? id[i] : 0;
    // A float of this size is spaced in steps of 8, and 82912000 is a multiple of 8, so the number
    // is held exactly and can be compared as text below.
    info.Firmware = 82912000.0f;
    peer.device.params().setInfo(info);

    ASSERT_TRUE(meter.ReceiveAll());
    // The list fixes the order of the steps as well as their wording, with levels ahead of analog
    // outputs, and "Ready..." closing the run.
    EXPECT_EQ(ui.statusTexts(), (QStringList{"Retrieving System Parameters", "Retrieving Section Parameters",
                                             "Retrieving Path Parameters", "Retrieving Level Parameters",
                                             "Retrieving Analog Output Parameters",
                                             "Retrieving Contact Closure Parameters", "Retrieving Datalog Parameters",
                                             "Getting Firmware Version", "Getting Flowmeter ID", "Ready..."}));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(meter.parametersValid());
    EXPECT_TRUE(meter.lastOperationSucceeded());
    // Length is field 0, so path index 4 is the fifth scribbled word, 81. Reading the paths as ten
    // consecutive records would give another value.
    EXPECT_EQ(meter.params().record<PathParams>(4).Length, 77 + 4);
    QString text;
    EXPECT_EQ(meter.GetFlowMeterIdText(text), QStringLiteral("PLANT-7"));
    ASSERT_TRUE(meter.GetFirmwareText(text, false));
    EXPECT_EQ(text, QStringLiteral("82912000"));
    EXPECT_EQ(meter.params().info().InfoValid, 1) << "summary words derived";
    EXPECT_TRUE(peer.device.stoppedForTransfer()) << "the caller resumes the meter";
}

TEST_F(C3640Test, AFailedReceiveAllChangesNothing)
{
    connect();
    scribble(59, 144 + 90 + 64, 500);
    // This is the object's image, not the simulated meter's. The scribbled values differ from it,
    // so a partly stored transfer would be visible.
    const auto before = std::vector<std::byte>(meter.params().image().begin(), meter.params().image().end());
    // sections pass, paths fail both tries (request numbers count attentions too)
    const int pathRequest = peer.requests + 6;
    peer.faultAt(pathRequest, Fault::Drop);
    peer.faultAt(pathRequest + 2, Fault::BadChecksum);
    EXPECT_FALSE(meter.ReceiveAll());
    EXPECT_EQ(ui.messages(), QStringList{"Unable to Get Path Parameters\nCheck connection"});
    const auto after = std::vector<std::byte>(meter.params().image().begin(), meter.params().image().end());
    // The system and section data had already arrived when the paths failed. The object must
    // therefore take over the new values only after the whole set has been read.
    EXPECT_EQ(before, after) << "data stay as they were";
    EXPECT_FALSE(meter.parametersValid());
}

TEST_F(C3640Test, SendAllSendsEveryGroupAndTheId)
{
    connect();
    SectionParams sec = meter.params().record<SectionParams>(1);
    sec.PipeArea = 9.5f;
    // Neither this edit nor the new id sends anything by itself; otherwise the command list below
    // would hold more than the transfers of SendAll().
    ASSERT_TRUE(meter.SetSectionParams(&sec, sizeof sec, 1, false));
    meter.SetFlowMeterIdText(QStringLiteral("NORTH"), 0);
    ASSERT_TRUE(meter.SendAll());
    // Seven items, each preceded by a 1. The order is not numeric: 24 goes ahead of 23, and 19
    // comes last.
    EXPECT_EQ(peer.commands, (std::vector<int>{1, 20, 1, 21, 1, 22, 1, 24, 1, 23, 1, 25, 1, 19}));
    EXPECT_FLOAT_EQ(peer.device.params().record<SectionParams>(1).PipeArea, 9.5f);
    EXPECT_EQ(FlowMeterIdText(peer.device.params()), QStringLiteral("NORTH"));
    EXPECT_EQ(ui.lastStatus(), QStringLiteral("Ready..."));

    ui.clear();
    peer.faultAlways(Fault::Drop);
    // The rule for one request number overrides the general one. The first attention gets through
    // and everything after it is lost, so the run ends at the system group, the first one sent.
    peer.faultAt(peer.requests + 1, Fault::None);
    EXPECT_FALSE(meter.SendAll());
    EXPECT_EQ(ui.messages(), QStringList{"Unable to Send System Parameters\nCommunication with Flowmeter Failed"});
}

TEST_F(C3640Test, DatalogSettings)
{
    connect();
    DatalogParams d{};
    ASSERT_TRUE(meter.GetDatalogParams(&d, sizeof d));
    EXPECT_EQ(d.MainInterval, 900);

    d.MainInterval = 600;
    // The answer must be scripted before the call, because SetDatalogParams asks its question
    // while it runs.
    ui.answerNo();
    EXPECT_FALSE(meter.SetDatalogParams(&d, sizeof d));
    EXPECT_EQ(ui.questions(), QStringList{"Do you really want to send these changes to the meter"});
    EXPECT_EQ(peer.device.params().record<DatalogParams>().MainInterval, 900);
    // Refusing stops the transfer only. The object already has 600 while the meter still has 900,
    // so the two differ until a later send or read.
    EXPECT_EQ(meter.params().record<DatalogParams>().MainInterval, 600) << "the object keeps the change";

    ui.answerYes();
    EXPECT_TRUE(meter.SetDatalogParams(&d, sizeof d));
    EXPECT_EQ(peer.device.params().record<DatalogParams>().MainInterval, 600);

    DatalogParams keep{};
    // A marker value that the meter does not hold, so any write into the caller's record by the
    // failed read would show.
    keep.MainInterval = 12345;
    peer.faultAlways(Fault::Truncate);
    EXPECT_FALSE(meter.GetDatalogParams(&keep, sizeof keep));
    EXPECT_EQ(keep.MainInterval, 12345) << "a failed read leaves the caller's record";
    EXPECT_FALSE(meter.GetDatalogParams(&keep, 84));
}

TEST_F(C3640Test, MeterTimeConvertsTwelveHourClocks)
{
    connect();
    struct Case {
        int hours, twelve, pm, year;
        int wantHour, wantYear;
    };
    // The columns are hour, twelve-hour flag, afternoon flag and two-digit year, then the expected
    // hour and year. In twelve-hour mode 12 counts as 0 and the afternoon adds 12: 12 PM gives 12
    // and 1 PM gives 13. The last row shows that the afternoon flag is ignored in 24-hour mode.
    // Years 5 to 24 fall in the 2000s, 75 in the 1900s.
    const Case cases[] = {
        {12, 1, 0, 24, 0, 2024},    // 12 AM is midnight
        {12, 1, 1, 24, 12, 2024},   // 12 PM is noon
        {1, 1, 1, 24, 13, 2024},
        {11, 1, 0, 19, 11, 2019},
        {15, 0, 0, 75, 15, 1975},
        {0, 0, 1, 5, 0, 2005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours * 100 + c.twelve * 10 + c.pm);
        ClockRecord rec;
        rec.seconds = 20;
        rec.minutes = 30;
        rec.hours = c.hours;
        rec.day = 15;
        rec.month = 3;
        rec.year = c.year;
        rec.twelveHour = c.twelve;
        rec.afternoon = c.pm;
        // The record goes to the simulated meter and GetMeterTime() reads it back, so each row
        // passes through both directions of the clock transfer.
        ASSERT_TRUE(meter.SetClock(&rec, sizeof rec));
        const int64_t t = meter.GetMeterTime();
        // fromSecsSinceEpoch yields local time, so the expected hours hold only if the meter's
        // clock fields are taken as local time too.
        const QDateTime got = QDateTime::fromSecsSinceEpoch(t);
        EXPECT_EQ(got.time().hour(), c.wantHour);
        EXPECT_EQ(got.date(), QDate(c.wantYear, 3, 15));
        EXPECT_EQ(got.time().minute(), 30);
    }
    peer.faultAlways(Fault::Drop);
    // Failure is reported as -1, which callers must test for before treating the result as a time.
    EXPECT_EQ(meter.GetMeterTime(), -1);
}

TEST_F(C3640Test, PollReadsTheLiveItemWithoutRetry)
{
    connect();
    ASSERT_TRUE(meter.Poll(false));
    // The live words are computed for a given time. Under virtual time the wall clock has not
    // moved since the poll, so the same words can be produced again and compared without
    // tolerance.
    const auto live = peer.device.measurement().liveAt(peer.wallClock);
    EXPECT_FLOAT_EQ(meter.GetSectionFlow(0), std::bit_cast<float>(live[0]));
    // The words are raw 32-bit patterns, hence bit_cast. Index 3 is the fourth path, so its
    // velocity at word 25 puts path 1 at word 22; in the same way the delta times start at word
    // 112.
    EXPECT_FLOAT_EQ(meter.GetPathVelocityRaw(3), std::bit_cast<float>(live[25]));
    EXPECT_FLOAT_EQ(meter.GetDeltaTimeRaw(3), std::bit_cast<float>(live[115]));
    EXPECT_EQ(meter.liveData().SectionWord, static_cast<int32_t>(live[19]));
    EXPECT_TRUE(meter.IsSectionStatusValid(0));
    EXPECT_TRUE(meter.IsSectionFull(0));
    EXPECT_FALSE(meter.IsSectionStatusValid(1));
    EXPECT_TRUE(meter.IsPathShown(0, 7));
    EXPECT_FALSE(meter.IsPathShown(0, 8)) << "path 9 is in no section";
    // The section-based getter returns the NoValue marker for a path outside that section, whereas
    // the Raw getters take a path index alone.
    EXPECT_EQ(meter.GetPathVelocity(0, 8), NoValue);
    EXPECT_EQ(peer.commands, (std::vector<int>{block::Attention, block::LiveItem, block::Resume}));
    EXPECT_FALSE(peer.device.stoppedForTransfer());

    peer.commands.clear();
    ui.clear();
    // Request 1 of the poll is the attention and request 2 the live item. The command list then
    // ends at the lost item: it is neither repeated nor followed by a resume, and no message
    // interrupts a poll that is repeated anyway.
    peer.faultAt(peer.requests + 2, Fault::Drop);
    EXPECT_FALSE(meter.Poll(false));
    EXPECT_EQ(peer.commands, (std::vector<int>{block::Attention, block::LiveItem}));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(C3640Test, StatusWordsDecode)
{
    // liveData() gives write access to the object's status words, so decoding is tested without a
    // connection or a poll.
    LiveData& live = meter.liveData();
    // Each condition has one bit per path, in groups of ten. Path index 2 has bits 2 and 12 set,
    // index 5 has bit 25.
    live.PathWord = (1 << 2) | (1 << (2 + 10)) | (1 << (5 + 20));
    // Three bits per level input: index 1 begins at bit 3, so 5 << 3 is its code.
    live.LevelWord = (5 << 3) | (1 << (5 + 12));
    // Four sections per group: valid from bit 0, failed from 4, substitution from 8, learning from
    // 12. The integration method takes three bits per section from bit 16, so section index 2
    // begins at bit 22. Full begins at bit 28.
    live.SectionWord = (1 << 1) | (1 << (1 + 4)) | (1 << (2 + 8)) | (1 << (3 + 12)) | (6 << (16 + 3 * 2)) | (1 << 29);
    EXPECT_EQ(meter.GetPathStatusCode(2), 1 + 2);
    // One bit of the third group yields both 4 and 8, which is why the velocity error and the zero
    // crossing are reported together for this path.
    EXPECT_EQ(meter.GetPathStatusCode(5), 4 + 8);
    EXPECT_TRUE(meter.IsPathFailed(0, 2));
    EXPECT_TRUE(meter.IsPathOutOfWater(3, 2));
    EXPECT_TRUE(meter.IsPathVelocityError(0, 5));
    EXPECT_TRUE(meter.IsZeroCrossing(0, 5));
    EXPECT_FALSE(meter.IsPathFailed(4, 2)) << "section out of range";
    EXPECT_EQ(meter.GetLevelStatus(1), 5);
    // 5 modulo 4 is 1, so this reads the same three bits as the line before. Path queries behave
    // differently: a section index of 4 is answered with false, not wrapped.
    EXPECT_EQ(meter.GetLevelStatus(5), 5) << "level inputs wrap at 4";
    EXPECT_TRUE(meter.IsSectionStatusValid(1));
    EXPECT_TRUE(meter.IsSectionStatusValid(5)) << "sections wrap at 4";
    EXPECT_TRUE(meter.IsSectionFailed(1));
    EXPECT_TRUE(meter.IsPathSubstitution(2));
    EXPECT_TRUE(meter.IsLearnMode(3));
    EXPECT_EQ(meter.GetIntegrationMethod(2), 6);
    EXPECT_TRUE(meter.IsSectionFull(1));
}

TEST_F(C3640Test, SimulatedPollNeedsNoMeter)
{
    ASSERT_TRUE(meter.Poll(true));
    EXPECT_GT(meter.GetSectionFlow(0), 0.0f) << "section 1 has paths";
    EXPECT_EQ(meter.GetSectionFlow(1), 0.0f);
    EXPECT_NEAR(meter.GetPathVelocityRaw(0), 1.0f, 0.55f) << "a scatter around the path number";
    // The tolerance of 6 microseconds is far below the value itself, so a getter that forgot the
    // scaling and returned 4369 would fail.
    EXPECT_NEAR(meter.GetForwardTravelRaw(0), 4369e-6f, 6e-6f) << "seconds, not microseconds";
    // The total can equal the first section's flow only because the remaining sections contribute
    // nothing.
    EXPECT_FLOAT_EQ(meter.GetTotalFlow(), meter.GetSectionFlow(0));
    EXPECT_TRUE(peer.link.sent.empty());
}

TEST_F(C3640Test, WithoutAConnectionNothingIsSent)
{
    SystemParams sys;
    // Asking for a transfer without a link is not an error for the parameter groups: get and set
    // fall back to the object. Calls that have meaning only with a meter, such as the clock, logs
    // and polls, fail further down.
    EXPECT_TRUE(meter.GetSystemParams(&sys, sizeof sys, true)) << "answers from the object";
    EXPECT_EQ(sys.RepRate, 2);
    sys.RepRate = 5;
    EXPECT_TRUE(meter.SetSystemParams(&sys, sizeof sys, true));
    EXPECT_EQ(meter.params().system().RepRate, 5);
    EXPECT_FALSE(meter.ReceiveAll());
    EXPECT_FALSE(meter.SendAll());
    ClockRecord c;
    EXPECT_FALSE(meter.GetClock(&c, sizeof c));
    EXPECT_FALSE(meter.SetSectionVolume(0, 1.0f));
    EXPECT_FALSE(meter.Poll(false));
    EXPECT_FALSE(meter.ResumeMeter());
    // The directory call reports through a number, so its failure is 0.
    EXPECT_EQ(meter.ReadLogDirectory(&c, 40), 0);
    DatalogParams d;
    EXPECT_TRUE(meter.GetDatalogParams(&d, sizeof d));
    EXPECT_TRUE(meter.SetDatalogParams(&d, sizeof d));
    // The confirmation belongs to sending. With no link the data-logger set stores the record in
    // the object and asks nothing.
    EXPECT_TRUE(ui.questions().isEmpty());
    QString fw;
    EXPECT_TRUE(meter.GetFirmwareText(fw, true));
    EXPECT_EQ(fw, QStringLiteral("82712000"));
    EXPECT_TRUE(peer.link.sent.empty());
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(C3640Test, LogOperationsThroughTheMeter)
{
    connect();
    uint8_t dir[76];
    EXPECT_EQ(meter.ReadLogDirectory(dir, sizeof dir), 1);
    const uint32_t mainValues = block::getWord(dir);
    // Stops the test if the simulated file is too short for the 600 values requested next.
    ASSERT_GT(mainValues, 600u);
    std::vector<uint8_t> buf(4 * 600);
    EXPECT_TRUE(meter.ReadLogBlocks(1, 0, 600, buf.data()));
    EXPECT_EQ(block::getWord(buf.data()), peer.device.logMemory().file(1)[0]);
    EXPECT_TRUE(meter.ReadLogBlock(1, 0, 600, buf.data()));
    // The limit depends on the file: 4096 values for file 0 and 16380 for file 1. The buffer has
    // room for 600 only, so the count has to be refused before any value is stored.
    EXPECT_FALSE(meter.ReadLogBlock(0, 0, 4097, buf.data())) << "beyond a temporary block";
    EXPECT_FALSE(meter.ReadLogBlocks(1, 0, 16381, buf.data())) << "beyond a main block";
    // The span overload knows the buffer's size: 600 values need 2400 bytes and 100 are offered,
    // so it refuses.
    EXPECT_FALSE(meter.ReadLogBlock(1, 0, 600, std::span<uint8_t>(buf).first(100)));

    ASSERT_TRUE(meter.SetSectionVolume(3, 250.0f));
    EXPECT_NEAR(peer.device.measurement().sectionVolume(3, peer.wallClock), 250.0f, 0.01f);
    // Index 3 is the last of the four sections. Unlike the status getters, this call refuses index
    // 4 and does not wrap it to section 1.
    EXPECT_FALSE(meter.SetSectionVolume(4, 1.0f));

    std::vector<uint8_t> wave(4000);
    EXPECT_TRUE(meter.ReadWaveform(wave.data(), 4000, 1, 0));
    EXPECT_TRUE(meter.SendRunCommand());
    EXPECT_TRUE(meter.ResumeMeter());
    EXPECT_FALSE(peer.device.stoppedForTransfer());
}

} // namespace

namespace {

// No link is opened here. The edits go into the object only, and each file is loaded into a fresh
// meter, whose defaults differ from the edited values, so a match can come only from the file.
TEST(C3640Files, BinaryAndTextFilesRoundTrip)
{
    ScriptedHost ui;
    const QString dir = testenv::freshDir();
    CCommCenter center;
    C3640 meter(&center);
    SystemParams sys = meter.params().system();
    sys.RepRate = 3;
    sys.FlowScaling = 2.5f;
    ASSERT_TRUE(meter.SetSystemParams(&sys, sizeof sys, false));
    PathParams p = meter.params().record<PathParams>(9);
    p.MaxVelocity = 17.0f;
    ASSERT_TRUE(meter.SetPathParams(&p, sizeof p, 9, false));
    // Raised beforehand to make the effect visible: SaveBinary() returns true and still leaves
    // this flag lowered, so its return value is what tells whether the save worked.
    meter.setLastOperationSucceeded(true);

    ASSERT_TRUE(meter.SaveBinary(dir + "/set.acd", 0));
    EXPECT_FALSE(meter.lastOperationSucceeded());
    QFile acd(dir + "/set.acd");
    ASSERT_TRUE(acd.open(QIODevice::ReadOnly));
    const QByteArray bytes = acd.readAll();
    // A 4-byte header and the parameter image of 489 words: 4 + 1956.
    ASSERT_EQ(bytes.size(), 1960);
    // The header is the model code 1 with its low byte first. The explicit length is needed
    // because the text would otherwise end at the first zero byte.
    EXPECT_EQ(bytes.left(4), QByteArray("\x01\0\0\0", 4));
    // Past the header, word 48 of the image is RepRate, at byte 196. The file keeps the image as
    // the meter lays it out, so the integer 3 of the record appears as 3.0.
    EXPECT_FLOAT_EQ(block::getFloat(reinterpret_cast<const uint8_t*>(bytes.constData()) + 4 + 4 * (46 + 2)), 3.0f)
        << "RepRate is kept as a float";
    ASSERT_TRUE(meter.WriteTextFile(dir + "/set.cfg"));

    C3640 fromBinary(&center);
    ASSERT_TRUE(fromBinary.LoadBinary(dir + "/set.acd", 0));
    EXPECT_TRUE(fromBinary.parametersValid());
    // The loaded values count as current, so the next get must not replace them with the meter's.
    EXPECT_FALSE(fromBinary.readFromMeterOnNextGet());
    EXPECT_EQ(fromBinary.params().system().RepRate, 3);
    EXPECT_FLOAT_EQ(fromBinary.params().record<PathParams>(9).MaxVelocity, 17.0f);

    C3640 fromText(&center);
    ASSERT_TRUE(fromText.ReadTextFile(dir + "/set.cfg"));
    EXPECT_TRUE(fromText.parametersValid());
    EXPECT_EQ(fromText.params().system().RepRate, 3);
    EXPECT_FLOAT_EQ(fromText.params().system().FlowScaling, 2.5f);

    // another family's binary file is refused and changes nothing
    ParameterSet other(Family::F2930);
    ASSERT_TRUE(saveBinary(other, ModelCode::M2930, dir + "/other.acd"));
    ui.clear();
    C3640 refuses(&center);
    EXPECT_FALSE(refuses.LoadBinary(dir + "/other.acd", 0));
    EXPECT_EQ(ui.messages(), QStringList{"Parameter file is not for this model type"});
    EXPECT_FALSE(refuses.parametersValid());
    // Still the default: the model is checked before anything of the file is taken over.
    EXPECT_EQ(refuses.params().system().RepRate, 2);
}

} // namespace

namespace {

TEST(C3640Files, PrintsTheMetersOwnVariant)
{
    // Records what it is given in place of printing. It copies RepRate during the call and so
    // keeps no reference to the parameter set.
    struct Printer : ParameterPrinter {
        bool print(const ParameterSet& set, ModelCode model, const QString& title) override
        {
            models.push_back(model);
            titles << title;
            repRate = set.system().RepRate;
            return true;
        }
        std::vector<ModelCode> models;
        QStringList titles;
        int repRate = 0;
    } printer;
    ScriptedHost ui;
    CCommCenter center;
    C3640 meter(&center);
    EXPECT_FALSE(meter.PrintParameters(QStringLiteral("plant.cfg"))) << "no printer installed";
    setParameterPrinter(&printer);
    EXPECT_TRUE(meter.PrintParameters(QStringLiteral("plant.cfg")));
    // The installed pointer refers to a local object, so it is withdrawn before the test can
    // leave. It stands ahead of the ASSERT on purpose: a failing ASSERT returns at once and would
    // leave a dangling printer for later tests.
    setParameterPrinter(nullptr);
    ASSERT_EQ(printer.models.size(), 1u);
    EXPECT_EQ(printer.models[0], ModelCode::M3640);
    EXPECT_EQ(printer.titles, QStringList{"plant.cfg"});
    EXPECT_EQ(printer.repRate, 2);
}

} // namespace
