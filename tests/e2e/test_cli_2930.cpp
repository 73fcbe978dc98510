// The pelion meter verbs against pelion-sim (2930 and 2930+), over loopback
// TCP and over a socat pty pair: receive, send, poll, clock and version,
// their exit codes, and what a meter fault does to them. The 3640 through
// the same verbs: test_3640_cli.cpp.
#include "common/cli_2930_cases.h"
#include "common/pty_pair.h"
#include "common/sim_process.h"
#include "common/fault_cases.h"
#include "common/program_run.h"
#include "common/read_all.h"
#include "common/test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

using CliRun = ProgramRun;
using cli2930::writeState;

class Cli2930 : public ::testing::Test, public cli2930::Backend {
protected:
    // Starts the simulator over TCP or on one end of a pty pair.
    bool start(const QString& model, bool tcp, const QStringList& extra = {})
    {
        // Kept for link(), so that a later command line names the same model and transport that
        // the simulator was started with.
        m_tcp = tcp;
        m_model = model;
        if (tcp)
            return sim.startTcp(model, extra);
        pty = std::make_unique<PtyPair>();
        if (!pty->ok())
            return false;
        // The simulator sits on end A and link() hands end B to the client; both on the same end
        // would never hear each other.
        return sim.startSerial(model, pty->endA(), extra);
    }

    QStringList link() const override
    {
        if (m_tcp)
            return {"--model", m_model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
        return {"--model", m_model, "--serial", pty->endB()};
    }

    CliRun pelion(const QStringList& args) override { return runPelion(args, work); }

    bool startSim(const QString& model, bool tcp, const QStringList& extra) override { return start(model, tcp, extra); }
    QString simError() const override { return sim.error(); }
    bool simSaid(const QString& text) override
    {
        const bool said = sim.waitForStderr(text);
        EXPECT_TRUE(said) << sim.stderrText().toStdString();
        return said;
    }

    SimProcess sim;
    std::unique_ptr<PtyPair> pty;
    bool m_tcp = true;
    QString m_model;
};

class Cli2930Link : public Cli2930, public ::testing::WithParamInterface<cli2930::Transport> {};

TEST_P(Cli2930Link, ReceiveSendAndReceiveBack) { cli2930::receiveSendAndReceiveBack(*this, GetParam()); }

TEST_P(Cli2930Link, PollClockAndVersion) { cli2930::pollClockAndVersion(*this, GetParam()); }

// Each family and each link option once through the program; all four
// pairs in process: tests/cli/test_meter_verbs_scripted.cpp.
INSTANTIATE_TEST_SUITE_P(Transports, Cli2930Link,
                         ::testing::Values(cli2930::Transport{"2930", false}, cli2930::Transport{"2930+", true}),
                         [](const auto& info) { return cli2930::nameOf(info.param); });

// The program itself under a fault that fails the receive and one that is
// retried away. The whole fault table, over both framings, runs in process
// on virtual time: tests/cli/test_meter_verbs_scripted.cpp.
TEST_F(Cli2930, FaultsFailTheReceiveAndWriteNothing)
{
    struct Case { const char* faults; bool fails; };
    const Case cases[] = {
        {"badcrc@4", false},      // one damaged reply is retried
        {"exception", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        sim.stop();
        ASSERT_TRUE(start("2930", true, {"--faults", c.faults})) << sim.error().toStdString();
        const QString out = path(QString("f-%1.cfg").arg(c.faults).replace('@', '-'));
        faults::expectReceiveOutcome(pelion(QStringList{"receive"} + link() + QStringList{"-o", out}), out, c.fails);
    }
}

TEST_F(Cli2930, FaultAfterConnectingNamesTheBlock)
{
    // Request 1 verifies the connection, 2 the firmware, 3 the first block.
    ASSERT_TRUE(start("2930", true, {"--faults", "exception@4,exception@5,exception@6,exception@7,exception@8"}));
    // Request 3 brings the first block in; requests 4 to 8 are the five attempts at the second
    // one, which starts at register 125. With fewer faults a retry would succeed and the receive
    // would go through.
    const CliRun r = pelion(QStringList{"receive"} + link() + QStringList{"-o", path("x.acd")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Parameter retrieval failed at register index 125")) << r.err.toStdString();
    // The first block had already arrived, yet a partial set must not reach the disk.
    EXPECT_FALSE(QFile::exists(path("x.acd")));
}

TEST_F(Cli2930, AFailedPollIsReportedAndPollingGoesOn)
{
    // Requests 1 and 2 verify the connection (and its retry is not needed);
    // the five attempts of the first poll's first block all meet exceptions.
    ASSERT_TRUE(start("2930", true, {"--faults", "exception@2,exception@3,exception@4,exception@5,exception@6"}));
    // The five faults are spent on poll 1, so poll 2 meets a healthy meter. One failed poll is
    // enough for exit code 1 even though the run goes on to its end.
    const CliRun r = pelion(QStringList{"poll"} + link() + QStringList{"--json", "--count", "2", "--interval", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("poll 1 failed: Communication Error ID = 0")) << r.err.toStdString();
    // Two polls but one line: the failed poll is reported on stderr and leaves no line on stdout.
    EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts).size(), 1);
}

TEST_F(Cli2930, TrafficLogHidesThePrivilegedKey)
{
    ASSERT_TRUE(start("2930+", true));
    writeState(path("p.acd"), true, 2.0f, 3);
    const CliRun r = pelion(QStringList{"send", "--yes", "--traffic-log"} + link() + QStringList{path("p.acd")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray text = readAll(path("iplog.txt"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(" 1B "));            // the DSP stop went out and is logged
    EXPECT_FALSE(text.contains("50 4C 33 32"));    // but not the key "PL32"
}

TEST_F(Cli2930, UsageErrorsNeedNoMeter)
{
    const QStringList cases[] = {
        {"receive", "--tcp", "127.0.0.1", "-o", "a.cfg"},                          // no model
        {"receive", "--model", "2931", "--tcp", "127.0.0.1", "-o", "a.cfg"},
        {"receive", "--model", "2930", "-o", "a.cfg"},                               // no link
        {"receive", "--model", "2930", "--tcp", "127.0.0.1", "--serial", "/dev/null", "-o", "a.cfg"},
        {"receive", "--model", "2930", "--tcp", "127.0.0.1", "-o", "a.txt"},
        {"receive", "--model", "2930", "--tcp", "127.0.0.1:99999", "-o", "a.cfg"},
        {"version", "--model", "2930", "--tcp", "127.0.0.1", "--id", "0"},
        {"version", "--model", "2930", "--tcp", "127.0.0.1", "--id", "248"},
        {"version", "--model", "2930", "--serial", "/dev/null", "--baud", "19200"},
        {"version", "--model", "2930+", "--serial", "/dev/null", "--baud", "4800"},
        {"version", "--model", "2930", "--modem", "/dev/null", "--phone", "123;ATH"},
        {"clock", "--model", "2930", "--tcp", "127.0.0.1", "--set", "13/45/2024 10:00:00"},
        {"poll", "--model", "2930", "--tcp", "127.0.0.1", "--count", "0"},
    };
    for (const QStringList& args : cases) {
        const CliRun r = runPelion(args, work, 10000);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage: pelion")) << args.join(' ').toStdString();
    }
}

// That another address of the line gets no answer costs the connect's three
// passes of timeouts: tests/cli/test_meter_verbs_scripted.cpp runs it.
TEST_F(Cli2930, MeterAddressOnAnRs485Line)
{
    ASSERT_TRUE(start("2930", false, {"--id", "5"})) << sim.error().toStdString();
    const CliRun r = pelion(QStringList{"version"} + link() + QStringList{"--rs485", "--id", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(Cli2930, NoMeterListening)
{
    ASSERT_TRUE(start("2930", true));
    // The simulator is started only to learn a port that was free a moment ago. The number is
    // saved before the stop, and afterwards nothing listens there.
    const quint16 port = sim.port();
    sim.stop();
    const CliRun r = pelion({"version", "--model", "2930", "--tcp", QString("127.0.0.1:%1").arg(port)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("unable to connect")) << r.err.toStdString();
}

}  // namespace
