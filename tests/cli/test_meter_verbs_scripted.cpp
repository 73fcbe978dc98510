// The meter verbs of pelion run in process against pelion-sim's own meter
// and fault plan on the scripted link, on virtual time: the fault table of
// the receive over both framings, the silent address of an RS-485 line, the
// 3640's text file, and the 2930 family's transfers, poll, clock and version
// on every link option. tests/e2e runs the program for a failing and a
// retried fault and for each family and link option once.
#include "cli/command_line.h"
#include "common/cli_2930_cases.h"
#include "common/fault_cases.h"
#include "common/manual_clock.h"
#include "common/program_run.h"
#include "common/sim_peer.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "meter/c3640.h"
#include "platform/host.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// `pelion ARGS` as a call, as a script runs it: standard input is no
// terminal, the output is captured; ms is virtual time.
ProgramRun runHere(const QStringList& args)
{
    Host* previous = &host();
    const int savedInput = dup(STDIN_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (savedInput < 0 || nothing < 0 || dup2(nothing, STDIN_FILENO) < 0) {
        ADD_FAILURE() << "cannot close standard input for the run";
        return {};
    }
    close(nothing);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int64_t start = TickCount();
    ProgramRun r;
    r.exitCode = runCommandLine(args);
    r.ms = TickCount() - start;
    r.out = QString::fromStdString(testing::internal::GetCapturedStdout());
    r.err = QString::fromStdString(testing::internal::GetCapturedStderr());
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    setHost(previous);
    return r;
}

// The link options of a model; any address reaches the peer.
QStringList linkTo(const QString& model, bool tcp)
{
    if (tcp)
        return {"--model", model, "--tcp", "127.0.0.1:5020"};
    return {"--model", model, "--serial", "/dev/ttyFAKE0"};
}

class MeterVerbsScripted : public ::testing::Test {
protected:
    QStringList link(const QString& model, bool tcp) const { return linkTo(model, tcp); }
    QString path(const QString& name) const { return work + "/" + name; }

    ManualClock clock;   // first: the peer and the runs live on virtual time
    SimPeer sim;
    QString work = testenv::freshDir("cli");
};

// The shared cases of the 2930 family's verbs, in process.
class Scripted2930 : public cli2930::Backend {
public:
    bool startSim(const QString& model, bool tcp, const QStringList& extra) override
    {
        m_model = model;
        m_tcp = tcp;
        return tcp ? sim.startTcp(model, extra) : sim.startSerial(model, extra);
    }
    QString simError() const override { return sim.error(); }
    QStringList link() const override { return linkTo(m_model, m_tcp); }
    ProgramRun pelion(const QStringList& args) override { return runHere(args); }
    bool simSaid(const QString& text) override
    {
        const bool said = sim.notesText().contains(text);
        EXPECT_TRUE(said) << sim.notesText().toStdString();
        return said;
    }

    ManualClock clock;
    SimPeer sim;

private:
    QString m_model;
    bool m_tcp = true;
};

const cli2930::Transport kTransports[] = {{"2930", true}, {"2930", false}, {"2930+", true}, {"2930+", false}};

TEST_F(MeterVerbsScripted, FaultsFailTheReceiveAndWriteNothing)
{
    struct Case {
        const char* faults;
        bool fails;
        const char* rtuFaults = nullptr;   // when RTU needs another rule
    };
    const Case cases[] = {
        {"drop@3", false},        // one lost reply is retried
        {"badcrc@4", false},
        {"truncate@2", false},
        {"wrongslave@5", false},
        {"delay=100@3", false},
        // Every reply comes after its time-out. RTU has no transaction id: a
        // late reply satisfies whichever attempt waits when it comes, so
        // there it comes after the connect's last pass.
        {"delay=3000", true, "delay=20000"},
        {"exception", true},
        {"drop", true},
        {"close", true},
        {"wrongslave", true},
    };
    for (bool tcp : {true, false}) {
        for (const Case& c : cases) {
            const QString faults = QString::fromLatin1(!tcp && c.rtuFaults ? c.rtuFaults : c.faults);
            SCOPED_TRACE(QString("%1 over %2").arg(faults, tcp ? "TCP" : "RTU").toStdString());
            ASSERT_TRUE(tcp ? sim.startTcp("2930", {"--faults", faults}) : sim.startSerial("2930", {"--faults", faults}))
                << sim.error().toStdString();
            const QString out = path(QString("f-%1-%2.cfg").arg(faults, tcp ? "tcp" : "rtu").replace('@', '-'));
            faults::expectReceiveOutcome(runHere(QStringList{"receive"} + link("2930", tcp) + QStringList{"-o", out}),
                                         out, c.fails);
        }
    }
}

// Only the addressed meter of an RS-485 line answers; another address gets
// no reply at all, and the connect gives up after its three passes.
TEST_F(MeterVerbsScripted, AnotherAddressOnAnRs485LineGetsNoAnswer)
{
    ASSERT_TRUE(sim.startSerial("2930", {"--id", "5"})) << sim.error().toStdString();
    ProgramRun r = runHere(QStringList{"version"} + link("2930", false) + QStringList{"--rs485", "--id", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.trimmed().isEmpty());

    const int64_t before = sim.requests();
    r = runHere(QStringList{"version"} + link("2930", false) + QStringList{"--rs485", "--id", "6"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("unable to connect")) << r.err.toStdString();
    EXPECT_EQ(sim.requests() - before, 3 * 2 * 5 + 1)
        << "three passes of two reads of five attempts, then one question in the 3640's protocol";
    EXPECT_TRUE(r.err.contains("no 2930 meter answered")) << r.err.toStdString();
    EXPECT_LT(r.ms, 60000);
}

// The 3640 through the same verb into a text parameter file.
TEST_F(MeterVerbsScripted, A3640IsReceivedIntoATextFile)
{
    ASSERT_TRUE(sim.startTcp("3640")) << sim.error().toStdString();
    const ProgramRun r = runHere(QStringList{"receive"} + link("3640", true) + QStringList{"-o", path("m.cfg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    CCommCenter center;
    C3640 back(&center);
    ASSERT_TRUE(back.ReadTextFile(path("m.cfg")));
    EXPECT_EQ(back.params().record<SectionParams>(0).PathEnable, 255) << "the simulator's section 1 runs paths 1-8";
    EXPECT_TRUE(sim.notesText().contains("3640 resumed normal operation")) << "the meter is not left stopped";
}

// Every family on both link options, as test_cli_2930.cpp runs two of them
// through the program.
TEST(MeterVerbsScripted2930, ReceiveSendAndReceiveBack)
{
    for (const cli2930::Transport& t : kTransports) {
        SCOPED_TRACE(cli2930::nameOf(t));
        Scripted2930 b;
        cli2930::receiveSendAndReceiveBack(b, t);
    }
}

TEST(MeterVerbsScripted2930, PollClockAndVersion)
{
    for (const cli2930::Transport& t : kTransports) {
        SCOPED_TRACE(cli2930::nameOf(t));
        Scripted2930 b;
        cli2930::pollClockAndVersion(b, t);
    }
}

}  // namespace
