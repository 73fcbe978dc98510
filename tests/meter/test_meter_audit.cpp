// The audit records the meter objects leave: one per write, with what it
// changes against what was received, and the result the operator saw.
// Against pelion-sim's meters in process, on virtual time.
#include "common/manual_clock.h"
#include "common/meters_2930.h"
#include "common/scripted_host.h"
#include "common/sim_peer.h"
#include "common/test_env.h"
#include "meter/c2930p.h"
#include "meter/meter_audit.h"
#include "params/audit_log.h"
#include "params/param_compare.h"
#include "sim3640_session.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

// googletest finds PrintTo by argument-dependent lookup, so both overloads stand in the global
// namespace, where QString and AuditChange live, and not in the anonymous one below. They make a
// failed comparison of change lists readable as "label before -> after".
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const AuditChange& c, std::ostream* os)
{
    *os << (c.label + " " + c.before + " -> " + c.after).toStdString();
}

namespace {

// Sends the audit records to a file of its own for as long as it lives, then empties the path
// again. The path is global, so only one of these can be in force at a time. The tests declare it
// before the rig, which keeps the path set until the rig is gone.
class AuditLogFile {
public:
    AuditLogFile() : path(testenv::freshDir(QStringLiteral("audit")) + QStringLiteral("/audit.log")) { setAuditLogPath(path); }
    ~AuditLogFile() { setAuditLogPath(QString()); }
    // Reads the file anew on each call, so a list taken earlier doesn't grow with later writes.
    // Skipped lines count as a failure here, because a damaged record would otherwise just look
    // like a missing one.
    QList<AuditRecord> records() const
    {
        const AuditLogContents log = ReadAuditLog(path);
        EXPECT_TRUE(log.readable) << log.error.toStdString();
        EXPECT_EQ(log.skippedLines, 0);
        return log.records;
    }
    const QString path;
};

// A simulator over TCP and one meter connected to it. Member order matters: the clock comes first
// so that the rest is built on virtual time, and the meters come last so that they are destroyed
// while host and simulator still exist.
class Rig2930 {
public:
    explicit Rig2930(bool plus) : meters(plus) {}
    // Answers null if the simulator doesn't start, so callers assert the pointer before using it.
    // The arguments go to the simulator, which is how tests plan their faults.
    C2930MB* start(const QStringList& simArgs = {})
    {
        if (!sim.startTcp(meters.plus() ? QStringLiteral("2930+") : QStringLiteral("2930"), simArgs))
            return nullptr;
        ConnectionChoice c;
        c.meterId = 1;
        c.protocol = LinkTcpIp;
        c.ipAddress = 0x7F000001;
        c.serverPort = 502;
        C2930MB* m = meters.connect(host, c);
        // Drops whatever connecting said, so that later checks on the messages see only those of
        // the operation under test.
        host.clear();
        return m;
    }
    ManualClock clock;
    ScriptedHost host;
    SimPeer sim;
    Meters2930 meters;
};

QStringList labelsOf(const AuditRecord& r)
{
    QStringList out;
    for (const AuditChange& c : r.changes)
        out.append(c.label);
    return out;
}

// Covers a whole record: who, where, when, result and changes. The set is received first because
// the old values come from what the meter is known to hold; the edits are then made in the object
// only and go out with one SendAll.
TEST(MeterAudit, ATransmitRecordsWhoWhereAndTheLabelsItChangesOldToNew)
{
    AuditLogFile log;
    Rig2930 rig(false);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    ASSERT_TRUE(m->ReceiveAll());
    EXPECT_TRUE(log.records().isEmpty()) << "a receive writes nothing to the meter";

    // Indexes count from 0 and labels from 1, so record 1 is reported as "Section 2".
    SectionParams sec = m->params().record<SectionParams>(1);
    const float oldArea = sec.PipeArea;
    // The new area is set relative to the received one, so it differs whatever the simulator
    // starts with.
    sec.PipeArea = oldArea + 1.5f;
    m->params().put(1, sec);
    SystemParams sys = m->params().system();
    const float oldScale = sys.FlowScaling;
    sys.FlowScaling = 2.25f;
    m->params().setSystem(sys);
    // The record's time is compared with the real clock. The second of slack keeps the check true
    // even if the log holds whole seconds only.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(m->SendAll());

    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 1);
    const AuditRecord& r = records[0];
    EXPECT_EQ(r.operation, "Transmit parameters");
    EXPECT_EQ(r.result, "ok");
    EXPECT_EQ(r.family, "2930");
    EXPECT_EQ(r.meterId, 1);
    EXPECT_TRUE(r.link.startsWith("TCP 127.0.0.1:")) << r.link.toStdString();
    EXPECT_FALSE(r.firmware.isEmpty());
    EXPECT_EQ(r.user, AuditUserName());
    EXPECT_EQ(r.host, AuditHostName());
    EXPECT_GE(r.time, before);
    EXPECT_TRUE(r.compared);
    // System comes before Section 2 although the section was edited first: the changes follow the
    // order of the parameter set, not of the edits. comparedValueText takes the raw 32 bits of a
    // value, hence the bit_cast, and its second argument is true for these floats.
    const QList<AuditChange> expected = {
        {"System.FlowScale", comparedValueText(std::bit_cast<uint32_t>(oldScale), true), "2.250000"},
        {"Section 2.PipeArea", comparedValueText(std::bit_cast<uint32_t>(oldArea), true),
         comparedValueText(std::bit_cast<uint32_t>(oldArea + 1.5f), true)},
    };
    EXPECT_EQ(r.changes, expected);

    // The meter now holds the sent set: the same transmit again changes nothing.
    ASSERT_TRUE(m->SendAll());
    const QList<AuditRecord> again = log.records();
    ASSERT_EQ(again.size(), 2);
    // An empty change list alone would not tell "nothing differs" from "nothing known to compare
    // with"; the compared flag does.
    EXPECT_TRUE(again[1].compared);
    EXPECT_TRUE(again[1].changes.isEmpty()) << AuditChangesText(again[1]).toStdString();
}

// A record lists old values only for data that has passed between this object and the meter on the
// current connection. The test walks through the cases in turn: never read, read and then sent,
// sent before, and connected anew.
TEST(MeterAudit, OnlyWhatWasReceivedOrSentIsCompared)
{
    AuditLogFile log;
    Rig2930 rig(false);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    // A group never read from this meter: no old values.
    PathParams path;
    // The false takes the group from the object without asking the meter, so it doesn't count as
    // received.
    ASSERT_TRUE(m->GetPathParams(&path, sizeof path, 3, false));
    path.Angle = 44.0f;
    ASSERT_TRUE(m->SetPathParams(&path, sizeof path, 3, true));
    // A group read first, then sent.
    SectionParams sec;
    ASSERT_TRUE(m->GetSectionParams(&sec, sizeof sec, 0, true));
    sec.MinGoodPaths = sec.MinGoodPaths + 1;
    ASSERT_TRUE(m->SetSectionParams(&sec, sizeof sec, 0, true));
    // What was sent is what the meter holds now.
    path.Angle = 45.0f;
    ASSERT_TRUE(m->SetPathParams(&path, sizeof path, 3, true));

    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].operation, "Send Path 4 parameters");
    // The write itself succeeds. Without old values the record says that it was not compared
    // instead of listing the object's defaults as if the meter had held them.
    EXPECT_FALSE(records[0].compared);
    EXPECT_TRUE(records[0].changes.isEmpty());
    EXPECT_EQ(AuditChangesText(records[0]), "(not compared: nothing received before)");
    EXPECT_EQ(records[1].operation, "Send Section 1 parameters");
    EXPECT_TRUE(records[1].compared);
    EXPECT_EQ(labelsOf(records[1]), QStringList{"Section 1.MinGoodPaths"});
    // The old value 44 can only come from the first send, since path 4 was never read from the
    // meter. Angle is the sole field that differs between the two sends.
    EXPECT_EQ(records[2].changes, (QList<AuditChange>{{"Path 4.Angle", "44.000000", "45.000000"}}));

    // Another connection may reach another meter: nothing is known of it.
    m->Disconnect();
    // Connect takes its choice from the host's queue, so the choice must be queued before the
    // call.
    rig.host.queueConnection([] {
        ConnectionChoice c;
        c.meterId = 1;
        c.protocol = LinkTcpIp;
        c.ipAddress = 0x7F000001;
        c.serverPort = 502;
        return c;
    }());
    ASSERT_TRUE(m->Connect());
    ASSERT_TRUE(m->SendAll());
    const QList<AuditRecord> after = log.records();
    ASSERT_EQ(after.size(), 4);
    // The full set was sent over the new connection, yet nothing is compared: the values learned
    // before the disconnect were dropped, even though this happens to be the same simulator.
    EXPECT_FALSE(after[3].compared);
}

// One row of the table below. An empty changedLabel is a check of its own: the record's change
// text must then be empty, which also rules out the "not compared" text.
struct WriteCase {
    const char* name;
    std::function<bool(C2930MB&)> write;
    const char* operation;
    const char* changedLabel;   // empty: none expected
};

// Runs each kind of write once and expects a single record for it, even where one operation is
// made of several commands. A full transmit stops and starts the DSP on its way, but those steps
// leave no records of their own, while StopDsp and StartDsp called directly do.
TEST(MeterAudit, EachWriteKindOfThe2930PlusAppendsExactlyOneRecord)
{
    // The year has two digits, 27 for 2027. The lambda below captures this record by reference,
    // which holds because the table doesn't outlive it.
    ClockRecord clock{};
    clock.day = 4;
    clock.month = 1;
    clock.year = 27;
    clock.hours = 19;
    clock.minutes = 5;
    clock.seconds = 30;
    // Each write that names a label starts from received data or sends a value meant to differ
    // from it, because an unchanged value would not be listed.
    const WriteCase cases[] = {
        {"transmit, with its DSP stop and start inside", [](C2930MB& m) { return m.SendAll(); }, "Transmit parameters", ""},
        {"clock", [&](C2930MB& m) { return m.SetClock(&clock, sizeof clock); }, "Set clock", "Clock"},
        {"volume", [](C2930MB& m) { return m.SetSectionVolume(2, 1234.5f); }, "Set section volume",
         "Section 3.SectionVolume"},
        {"stop DSP", [](C2930MB& m) { return m.StopDsp(); }, "Stop DSP", ""},
        {"start DSP", [](C2930MB& m) { return m.StartDsp(); }, "Start DSP", ""},
        {"dialog group", [](C2930MB& m) {
             RelayParams r = m.params().record<RelayParams>(5);
             r.Delay += 3;
             return m.SetRelayParams(&r, sizeof r, 5, true);
         }, "Send Relay 6 parameters", "Relay 6.Delay"},
        {"identity ids", [](C2930MB& m) {
             const int32_t ids[2] = {1, m.params().info().SlaveID + 7};
             return m.WriteIdBlock(ids, sizeof ids);
         }, "Write meter ID", "Identity.SlaveID"},
        {"identity Ethernet", [](C2930MB& m) {
             const uint32_t eth[3] = {0x0A000007, 0xFFFFFF00, 0x0A000001};
             return m.WriteEthernetBlock(eth, sizeof eth);
         }, "Write Ethernet settings", "Identity.IPAddress"},
        {"2930+ block", [](C2930MB& m) {
             PlusParams p = m.params().record<PlusParams>();
             // The remainder keeps the minutes below 60 and still gives a different value: 10
             // becomes 15, and 58 becomes 3.
             p.IntervalMinutes = (p.IntervalMinutes + 5) % 60;
             return m.SetPlusParams(&p, sizeof p, true);
         }, "Send 2930+ settings", "Plus.IntervalMinutes"},
        {"meter information", [](C2930MB& m) {
             MeterInfo info = m.params().info();
             info.SubnetMask = 0xFFFF0000;
             return m.SetMeterInfo(&info, sizeof info, true);
         }, "Send identity", "Identity.SubnetMask"},
    };
    // Each case gets a fresh log, simulator and meter. Otherwise the count of one would include
    // earlier cases, and their writes would change the values compared with.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        AuditLogFile log;
        Rig2930 rig(true);
        C2930MB* m = rig.start();
        ASSERT_TRUE(m) << rig.sim.error().toStdString();
        // The receive supplies the old values, so a transmit straight after it has nothing to
        // report. It leaves no record itself.
        ASSERT_TRUE(m->ReceiveAll());
        ASSERT_TRUE(c.write(*m)) << rig.host.messages().join('|').toStdString();
        const QList<AuditRecord> records = log.records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].operation, c.operation);
        EXPECT_EQ(records[0].family, "2930+");
        EXPECT_EQ(records[0].result, "ok");
        // The label only has to be among the changes, because one write may change several fields.
        // The if and else need no braces, since googletest's macros are built to stand in them.
        if (*c.changedLabel)
            EXPECT_TRUE(labelsOf(records[0]).contains(c.changedLabel)) << AuditChangesText(records[0]).toStdString();
        else
            EXPECT_TRUE(AuditChangesText(records[0]).isEmpty()) << AuditChangesText(records[0]).toStdString();
    }
}

TEST(MeterAudit, AnIdentityWriteIsWhatTheNextOneComparesWith)
{
    AuditLogFile log;
    Rig2930 rig(false);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    ASSERT_TRUE(m->ReceiveAll());
    const uint32_t first[3] = {0x0A000007, 0xFFFFFF00, 0x0A000001};
    ASSERT_TRUE(m->WriteEthernetBlock(first, sizeof first));
    const uint32_t second[3] = {0x0A000008, 0xFFFFFF00, 0x0A000001};
    ASSERT_TRUE(m->WriteEthernetBlock(second, sizeof second));
    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].changes, (QList<AuditChange>{{"Identity.IPAddress", "10.0.0.7", "10.0.0.8"}}));
}

// Without a receive first, the old values show as "?" but the new ones are still written out.
TEST(MeterAudit, TheClockAndVolumeRecordsCarryTheNewValues)
{
    AuditLogFile log;
    Rig2930 rig(false);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    ClockRecord clock{};
    clock.day = 28;
    clock.month = 2;
    // Two digits again: 31 appears in the record as 2031, in month/day/year order.
    clock.year = 31;
    clock.hours = 7;
    clock.minutes = 8;
    clock.seconds = 9;
    ASSERT_TRUE(m->SetClock(&clock, sizeof clock));
    ASSERT_TRUE(m->SetSectionVolume(0, 250.0f));
    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].changes, (QList<AuditChange>{{"Clock", "?", "02/28/2031 07:08:09"}}));
    // No poll yet: the meter's volume before is not known.
    EXPECT_EQ(records[1].changes, (QList<AuditChange>{{"Section 1.SectionVolume", "?", "250.0"}}));
}

// The faults "KIND@n" for the `count` requests after the first `after`.
QString faultsAfter(const char* kind, int64_t after, int count)
{
    // Counts on from the last good request: "drop" after 5 with a count of 2 gives
    // "drop@6,drop@7".
    QStringList rules;
    for (int i = 1; i <= count; ++i)
        rules.append(QStringLiteral("%1@%2").arg(QLatin1String(kind)).arg(after + i));
    return rules.join(QLatin1Char(','));
}

// The faults have to begin right after the receive. Instead of a fixed number, a probe run against
// an identical simulator counts the requests that connecting and receiving take, and the real run
// places its faults behind them.
TEST(MeterAudit, AFailedWriteRecordsWhatTheOperatorWasTold)
{
    int64_t received = 0;
    {
        // The inner scope ends the probe before the second rig is built, so their clocks, hosts
        // and simulators never overlap.
        Rig2930 probe(false);
        C2930MB* m = probe.start();
        ASSERT_TRUE(m && m->ReceiveAll()) << probe.sim.error().toStdString();
        received = probe.sim.requests();
    }
    AuditLogFile log;
    Rig2930 rig(false);
    // Everything after the receive is refused.
    C2930MB* m = rig.start({"--faults", faultsAfter("exception", received, 12)});
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    ASSERT_TRUE(m->ReceiveAll());
    EXPECT_FALSE(m->SendAll());
    ASSERT_FALSE(rig.host.messages().isEmpty());
    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records[0].ok());
    // The result is the first message shown to the operator, with its line breaks turned into
    // spaces.
    EXPECT_EQ(records[0].result, QString(rig.host.messages().constFirst()).replace('\n', ' '));
    EXPECT_EQ(records[0].operation, "Transmit parameters");
}

// Three ways to leave no trace: changing the object only, reading from the meter, and calling a
// write on a disconnected meter. The last answers false, but since nothing was sent there is no
// failed record either.
TEST(MeterAudit, NoRecordWhenNothingGoesOut)
{
    AuditLogFile log;
    Rig2930 rig(true);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    SystemParams sys;
    ASSERT_TRUE(m->GetSystemParams(&sys, sizeof sys, true));
    ASSERT_TRUE(m->SetSystemParams(&sys, sizeof sys, false));   // the object only
    ClockRecord c{};
    ASSERT_TRUE(m->GetClock(&c, sizeof c));
    m->Disconnect();
    EXPECT_FALSE(m->SendAll());
    EXPECT_FALSE(m->StopDsp());
    EXPECT_TRUE(log.records().isEmpty());
}

// The given name holds while the AuditOperationName object lives. The second SendAll, after the
// block, is back to the usual name.
TEST(MeterAudit, TheCallerCanNameTheWritesOfALongerOperation)
{
    AuditLogFile log;
    Rig2930 rig(false);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    {
        const AuditOperationName named(*m, "Restore parameters after scope");
        ASSERT_TRUE(m->SendAll());
    }
    ASSERT_TRUE(m->SendAll());
    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].operation, "Restore parameters after scope");
    EXPECT_EQ(records[1].operation, "Transmit parameters");
}

// The audit must not decide the outcome of a write: the meter has taken the parameters, so SendAll
// stays true and the lost record is reported as a message.
TEST(MeterAudit, AnUnwritableLogIsReportedAndTheWriteKeepsItsResult)
{
    Rig2930 rig(false);
    C2930MB* m = rig.start();
    ASSERT_TRUE(m) << rig.sim.error().toStdString();
    const QString dir = testenv::freshDir(QStringLiteral("audit-dir"));
    setAuditLogPath(dir);   // a folder: no file can be opened there
    const bool sent = m->SendAll();
    // There is no AuditLogFile here to restore the path, and the ASSERT below may leave the test
    // early, so it is emptied before any check.
    setAuditLogPath(QString());
    EXPECT_TRUE(sent);
    ASSERT_EQ(rig.host.messages().size(), 1);
    EXPECT_TRUE(rig.host.messages()[0].startsWith("Unable to write the audit record of \"Transmit parameters\""))
        << rig.host.messages()[0].toStdString();
}

// The link text is built from the connection choice: baud index 1 reads 19200 and parity index 2
// reads 8E1. Only its start and end are checked, which leaves room for a device name in between.
TEST(MeterAudit, TheLinkOfASerialMeter)
{
    ManualClock clock;
    ScriptedHost host;
    SimPeer sim;
    ASSERT_TRUE(sim.startSerial("2930+")) << sim.error().toStdString();
    Meters2930 meters(true);
    ConnectionChoice c;
    c.meterId = 1;
    c.portNumber = 1;
    c.protocol = LinkRs485;
    c.baudIndex = 1;
    c.parityIndex = 2;
    C2930MB* m = meters.connect(host, c);
    ASSERT_TRUE(m) << host.messages().join('|').toStdString();
    const QString text = AuditLinkText(*m);
    EXPECT_TRUE(text.startsWith("RS-485 COM1")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" 19200 8E1")) << text.toStdString();
    m->Disconnect();
    EXPECT_EQ(AuditLinkText(*m), "") << "no link, nothing to name";
}

// While an AuditedWrite lives it listens to the host's messages. Two that overlap may end in
// either order, and the one that remains must still hear messages and pass them on.
TEST(MeterAudit, OverlappingWritesOfTwoMetersEndInAnyOrder)
{
    AuditLogFile log;
    ScriptedHost host;
    CCommCenter center;
    C2930MB first(&center);
    C2930MB second(&center);
    // Held by pointer so that the first can be destroyed before the second; plain locals would
    // always go in the reverse order of their creation.
    auto outer = std::make_unique<AuditedWrite>(first, "first", "");
    auto inner = std::make_unique<AuditedWrite>(second, "second", "");
    ::host().message("while both run");
    // Finished as failed, so the result is made from the messages heard meanwhile and not "ok".
    outer->finish(false);
    outer.reset();
    ::host().message("after the first ended");
    inner->finish(false);
    inner.reset();
    EXPECT_EQ(&::host(), &host) << "the host in force before is back";
    // Each message reaches the real host once, even the one sent while both were listening.
    EXPECT_EQ(host.messages(), (QStringList{"while both run", "after the first ended"}));
    const QList<AuditRecord> records = log.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].operation, "first");
    EXPECT_EQ(records[1].operation, "second");
    // The second write heard both messages and joins them with " / ". The first one's end neither
    // cut it off nor lost what it had heard.
    EXPECT_EQ(records[1].result, "while both run / after the first ended");
}

// ---- the 3640 -------------------------------------------------------------------

TEST(MeterAudit3640, WritesOfThe3640AppendOneRecordEach)
{
    // As with the 2930, the log is set up before the session, so its path is in force for the
    // whole run.
    AuditLogFile log;
    Sim3640Session s;
    ASSERT_TRUE(s.start()) << s.error().toStdString();
    C3640& m = *s.meter;
    ASSERT_TRUE(m.ReceiveAll());

    DatalogParams d;
    ASSERT_TRUE(m.GetDatalogParams(&d, sizeof d));
    d.MainInterval += 2;
    // SetDatalogParams asks the operator before it writes, so the answer must be waiting when it
    // is called.
    s.ui.answerYes();
    ASSERT_TRUE(m.SetDatalogParams(&d, sizeof d));

    PathParams p = m.params().record<PathParams>(2);
    p.Angle = 33.0f;
    ASSERT_TRUE(m.SetPathParams(&p, sizeof p, 2, true));

    // The name is put into a copy, so SendFlowMeterId sends bytes that the meter object itself
    // doesn't hold yet.
    ParameterSet named = m.params();
    SetFlowMeterIdText(named, "EAST-12");
    const MeterInfo id = named.info();
    ASSERT_TRUE(m.SendFlowMeterId(id.FlowMeterID, int(sizeof id.FlowMeterID)));

    ClockRecord c{};
    ASSERT_TRUE(m.GetClock(&c, sizeof c));
    ASSERT_TRUE(m.SetClock(&c, sizeof c));
    ASSERT_TRUE(m.SetSectionVolume(1, 10.0f));

    // The object now gets the name that was sent. Without this SendAll would carry the old
    // identifier, and the last record would list it as a second change.
    SetFlowMeterIdText(m.params(), "EAST-12");
    SectionParams sec = m.params().record<SectionParams>(0);
    sec.PipeArea = 9.5f;
    m.params().put(0, sec);
    ASSERT_TRUE(m.SendAll());

    const QList<AuditRecord> r = log.records();
    // Six writes, six records; the receive and the two reads add none.
    ASSERT_EQ(r.size(), 6);
    const QStringList ops = {r[0].operation, r[1].operation, r[2].operation,
                             r[3].operation, r[4].operation, r[5].operation};
    // The 3640 names its path write without a number, unlike "Send Path 4 parameters" of the 2930.
    // Which path it was shows in the change label, "Path 3" for index 2.
    EXPECT_EQ(ops, (QStringList{"Datalog setup", "Send Path parameters", "Send flowmeter ID", "Set clock",
                                "Set section volume", "Transmit parameters"}));
    for (const AuditRecord& rec : r) {
        EXPECT_EQ(rec.result, "ok") << rec.operation.toStdString();
        EXPECT_EQ(rec.family, "3640");
    }
    EXPECT_EQ(labelsOf(r[0]), QStringList{"Datalog.MainInterval"});
    EXPECT_EQ(labelsOf(r[1]), QStringList{"Path 3.Angle"});
    ASSERT_EQ(r[2].changes.size(), 1);
    EXPECT_EQ(r[2].changes[0].label, "System.FlowMeterID");
    EXPECT_EQ(r[2].changes[0].after, "EAST-12");
    // The identifier was sent before: only the pipe area is new to the meter.
    EXPECT_EQ(labelsOf(r[5]), QStringList{"Section 1.PipeArea"});
    EXPECT_EQ(r[5].changes[0].after, "9.500000");
}

// A write the operator declines is still recorded, as cancelled, unlike one that is refused for
// want of a connection. The probe counts the requests up to the datalog read, so that the read
// succeeds and everything after it is dropped.
TEST(MeterAudit3640, ADeclinedOrFailedWriteSaysSo)
{
    int64_t before = 0;
    {
        Sim3640Session probe;
        ASSERT_TRUE(probe.start()) << probe.error().toStdString();
        DatalogParams d;
        ASSERT_TRUE(probe.meter->GetDatalogParams(&d, sizeof d));
        before = probe.sim.requests();
    }
    AuditLogFile log;
    Sim3640Session s;
    // Every request after the datalog read goes unanswered.
    ASSERT_TRUE(s.start({"--faults", faultsAfter("drop", before, 400)})) << s.error().toStdString();
    C3640& m = *s.meter;
    DatalogParams d;
    ASSERT_TRUE(m.GetDatalogParams(&d, sizeof d));
    s.ui.answerNo();
    EXPECT_FALSE(m.SetDatalogParams(&d, sizeof d));
    EXPECT_FALSE(m.SendAll());

    const QList<AuditRecord> r = log.records();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].operation, "Datalog setup");
    EXPECT_EQ(r[0].result, "cancelled by the operator");
    EXPECT_EQ(r[1].operation, "Transmit parameters");
    EXPECT_EQ(r[1].result, "Unable to Send System Parameters Communication with Flowmeter Failed");
    // The failed transmit's message is the first one on the list, so declining the datalog setup
    // showed none. The record holds the same text with a space for the line break.
    EXPECT_EQ(s.ui.messages().constFirst(), "Unable to Send System Parameters\nCommunication with Flowmeter Failed");
}

}  // namespace
