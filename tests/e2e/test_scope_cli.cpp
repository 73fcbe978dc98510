// pelion scope against pelion-sim --model 3640 over loopback TCP: the trace
// and its picture, the meter's parameters restored afterwards (read back
// with pelion receive and compared), a restore that fails (exit 1 with the
// message, the kept set left in place), Ctrl-C in the middle of the sweeps,
// drawing a saved trace without a meter, and the usage errors.
#include "common/program_run.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "live/scope_test_support.h"
#include "live/scope_trace.h"
#include "params/param_compare.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>

namespace {

// Gives a test a fresh folder and a saved copy of the plant's parameter set. The simulator belongs
// to the fixture but runs only after startSim(), so the usage tests do without it.
class ScopeCli : public testing::Test {
protected:
    void SetUp() override
    {
        work = testenv::freshDir(QStringLiteral("scopecli"));
        state = work + QStringLiteral("/plant.acd");
        // The file becomes the simulator's starting state, and the same plantSet() is the
        // reference for later comparisons. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(saveBinary(scopetest::plantSet(), ModelCode::M3640, state));
    }
    // `extra` goes behind the state argument, for example to ask for faults. The result is
    // returned so that the test can stop on it with ASSERT_TRUE.
    bool startSim(const QStringList& extra = {})
    {
        if (sim.startTcp(QStringLiteral("3640"), QStringList{"--state", state} + extra))
            return true;
        ADD_FAILURE() << sim.error().toStdString();
        return false;
    }
    // Uses the port of the running simulator, so call it after startSim() has succeeded.
    QStringList link() const
    {
        return {"--model", "3640", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    }
    // The meter's set read back by `pelion receive`, against the plant's.
    QStringList differencesOnTheMeter()
    {
        const QString back = work + QStringLiteral("/back.acd");
        const ProgramRun r = runPelion(QStringList{"receive"} + link() + QStringList{"-o", back}, work);
        // A failure to read back comes out as a list entry, not as an empty list, so the caller's
        // comparison with an empty list fails and prints the reason.
        if (r.exitCode != 0)
            return {QStringLiteral("receive failed: ") + r.err};
        ParameterSet read(Family::F3640);
        if (!loadBinary(read, ModelCode::M3640, back))
            return {QStringLiteral("unreadable ") + back};
        QStringList out;
        for (const ParamDifference& d : compareParameters(scopetest::plantSet(), read))
            out << d.leftLine() + QStringLiteral(" / ") + d.right;
        // Empty when the meter's set equals the plant's; otherwise an entry shows the plant's line
        // and then the value read back.
        return out;
    }

    QString work, state;
    SimProcess sim;
};

TEST_F(ScopeCli, SweepsWriteTheTraceAndItsPictureAndTheMeterGetsItsSetBack)
{
    ASSERT_TRUE(startSim());
    const QString csv = work + QStringLiteral("/trace.csv"), png = work + QStringLiteral("/trace.png");
    ProgramRun r = runPelion(QStringList{"scope"} + link() +
                                 QStringList{"--path", "2", "--zoom", "2", "--envelope", "--sweeps", "2", "-o", csv,
                                             "--png", png},
                             work, 120000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    ScopeTrace t;
    QString error;
    ASSERT_TRUE(ReadScopeTraceFile(csv, t, &error)) << error.toStdString();
    // At 0.2 us a sample, 100 us is 500 samples; the tolerance of 1.0 us allows for five of them.
    EXPECT_NEAR(t.window.end - t.window.start, 100.0, 1.0) << "zoom 2 at 10 MHz: 0.2 us a sample";
    EXPECT_GT(t.readouts.fwdTravelUs, t.window.start);
    EXPECT_LT(t.readouts.fwdTravelUs, t.window.end);
    EXPECT_LT(t.forward[0], 0.5) << "the envelope starts at the floor";
    // Together with the low first sample this shows a signal rising out of the floor, which a flat
    // trace would not pass.
    EXPECT_GT(*std::max_element(t.forward.begin(), t.forward.end()), 1.5);
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(900, 602));
    // The copy of the set received on entry must be gone after a good restore; the failed restore
    // below expects the same file to stay.
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/TempScopePar.acd")));
    // The program has ended but the simulator still runs, so this reads what the restore left in
    // the meter.
    EXPECT_EQ(differencesOnTheMeter(), QStringList{});

    // The saved trace drawn again without a meter.
    const QString again = work + QStringLiteral("/again.png");
    // Works from the csv written by the sweeps above, so it has to follow them; no link arguments
    // are given.
    r = runPelion({"scope", "--open", csv, "--png", again}, work);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(again).size(), QSize(900, 602));
    // Two numeric lines come before the bad one, so the file fails part of the way through and not
    // at its first line.
    QFile broken(work + QStringLiteral("/broken.dat"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("12\n13\nnot a number\n");
    // Closing writes out the buffered bytes before the other process opens the file.
    broken.close();
    r = runPelion({"scope", "--open", broken.fileName(), "--png", again}, work);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Unable to display the waveform file"))) << r.err.toStdString();
}

TEST_F(ScopeCli, AFailedRestoreExitsOneWithTheMessageAndKeepsTheSet)
{
    ASSERT_TRUE(startSim({"--faults", "drop:20"}));   // every system group is lost
    const QString csv = work + QStringLiteral("/trace.csv");
    const ProgramRun r =
        runPelion(QStringList{"scope"} + link() + QStringList{"--path", "1", "-o", csv}, work, 120000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Unable to restore Flowmeter Parameters"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("pelion: the meter's parameters were not restored; the set received on "
                                              "entry is kept in ") +
                               work + QStringLiteral("/TempScopePar.acd")))
        << r.err.toStdString();
    // With the restore failed, this file is the remaining copy of the entry set, so it has to load
    // and match the plant's set in full.
    ParameterSet kept(Family::F3640);
    ASSERT_TRUE(loadBinary(kept, ModelCode::M3640, work + QStringLiteral("/TempScopePar.acd")));
    EXPECT_TRUE(compareParameters(scopetest::plantSet(), kept).isEmpty());
    // The failed run leaves no trace file either.
    EXPECT_FALSE(QFileInfo::exists(csv));
}

TEST_F(ScopeCli, CtrlCStopsTheSweepsAndRestores)
{
    ASSERT_TRUE(startSim());
    // Started directly and not through runPelion(), since the test must read the output and send a
    // signal while the program is still running.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(work);
    testenv::endWithTestProcess(p);
    p.start(testenv::binDir() + QStringLiteral("/pelion"),
            QStringList{"scope", "-v"} + link() +
                QStringList{"--path", "4", "--sweeps", "100000", "-o", work + QStringLiteral("/t.csv")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray err;
    const QDeadlineTimer deadline(90000);
    // A second progress line puts the signal among the sweeps, with nearly all of the 100000 still
    // to go. Counting over the collected output also finds a line that arrived in two pieces.
    while (err.count("Acquiring Waveform Data") < 2 && !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(500);
        err += p.readAllStandardError();
    }
    // Stops the test here if the sweeps never got under way, since an interrupt at that point
    // would check something else.
    ASSERT_GE(err.count("Acquiring Waveform Data"), 2) << err.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    // Collects the messages about the interruption and the restore, written after the last read in
    // the loop.
    err += p.readAllStandardError();
    // A process ended by the signal itself would report CrashExit; NormalExit shows that the
    // program handled SIGINT and left by its own exit path.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("pelion: interrupted; stopping the sweeps and restoring the meter's parameters"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("the meter's parameters were restored")) << err.toStdString();
    // Far below the 100000 asked for, yet with room for sweeps that began before the signal was
    // noticed.
    EXPECT_LT(err.count("Acquiring Waveform Data"), 10);
    EXPECT_EQ(differencesOnTheMeter(), QStringList{});
}

TEST_F(ScopeCli, UsageErrors)
{
    // No simulator is started for these cases: the arguments have to be refused with exit code 2,
    // before a connection matters.
    const QStringList tcp = {"--model", "3640", "--tcp", "127.0.0.1:1"};
    // `args` follows the word "scope" on the command line, and `says` is a fragment to be found in
    // the error output.
    struct Case {
        const char* name;
        QStringList args;
        const char* says;
    };
    // A row breaks one rule and keeps its other arguments acceptable, so the message belongs to
    // that rule. Path 11 and zoom 9 lie just above their ranges of 1 to 10 and 1 to 8.
    const Case cases[] = {
        {"no path", tcp + QStringList{"-o", "t.csv"}, "--path P (1-10) is required"},
        {"path 11", tcp + QStringList{"--path", "11", "-o", "t.csv"}, "--path must be a path number from 1 to 10"},
        {"zoom 9", tcp + QStringList{"--path", "1", "--zoom", "9", "-o", "t.csv"}, "--zoom must be 1 to 8"},
        {"no sweeps", tcp + QStringList{"--path", "1", "--sweeps", "0", "-o", "t.csv"}, "--sweeps must be"},
        {"no output", tcp + QStringList{"--path", "1"}, "-o TRACE.csv is required"},
        {"a 2930", QStringList{"--model", "2930", "--tcp", "127.0.0.1:1", "--path", "1", "-o", "t.csv"},
         "scope mode needs --model 3640"},
        {"open without picture", QStringList{"--open", "t.csv"}, "--open TRACE.csv|TRACE.dat needs --png OUT.png"},
        {"open with a link", QStringList{"--open", "t.csv", "--png", "t.png", "--path", "1"}, "unexpected argument"},
    };
    for (const Case& c : cases) {
        // Puts the row's name into the failure messages, which would otherwise look alike for all
        // rows.
        SCOPED_TRACE(c.name);
        const ProgramRun r = runPelion(QStringList{"scope"} + c.args, work);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: pelion scope"))) << r.err.toStdString();
    }
}

} // namespace
