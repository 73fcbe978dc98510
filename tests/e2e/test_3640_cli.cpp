// The pelion meter verbs with --model 3640 against pelion-sim, and the
// volume verb for both families: output, exit codes, what reaches the meter.
#include "common/pty_pair.h"
#include "common/sim_process.h"
#include "common/program_run.h"
#include "common/read_all.h"
#include "common/test_env.h"
#include "params/binary_param_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs the command-line program as a separate process against a simulator process and checks its
// exit code, its output, the files it writes and the simulator's stderr. The usual path is to
// start the simulator, build arguments that name its port, run one verb in the test's work
// directory, then check what came back. Successive runs in one test share the simulator, so a
// value written by one verb can be read by the next. Exit code 0 means success, 1 a failed
// connection or exchange, and 2 rejected arguments.
ProgramRun pelion(const QString& work, const QStringList& args) { return runPelion(args, work); }

// Parses the last non-empty line, so text printed ahead of the JSON does no harm. Empty or
// unparsable output gives an empty object, which shows up as failed expectations on its keys
// rather than a crash.
QJsonObject lastJson(const QString& out)
{
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

class Cli3640 : public ::testing::Test {
protected:
    void SetUp() override { work = testenv::freshDir("cli3640"); }
    // Reads the port at the time of the call, so call it after the simulator has started. The
    // model passed here has to match the one the simulator was started with.
    QStringList tcp(const QString& model = "3640") const
    {
        return {"--model", model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    }
    QString work;
    SimProcess sim;
};

TEST_F(Cli3640, MeterVerbsSpeakTheBlockProtocol)
{
    ASSERT_TRUE(sim.startTcp("3640")) << sim.error().toStdString();

    ProgramRun r = pelion(work, QStringList{"version"} + tcp());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("82712000"));

    const QString resumed = QStringLiteral("3640 resumed normal operation");
    // The version run above has already logged resumes, so the count is taken just before the
    // receive and only the increase is judged.
    const int resumedBefore = sim.stderrText().count(resumed);
    r = pelion(work, QStringList{"receive"} + tcp() + QStringList{"-o", work + "/meter.acd"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(binaryFileModel(work + "/meter.acd"), 1);
    EXPECT_TRUE(sim.waitForStderr("3640 stopped for a transfer"));
    // Once after the connect's verification and once after the transfer: the
    // meter is not left stopped.
    EXPECT_TRUE(sim.waitForStderrCount(resumed, resumedBefore + 2)) << sim.stderrText().toStdString();

    // Sends back the file that the receive wrote, which is why the receive has to succeed for the
    // test to go on.
    r = pelion(work, QStringList{"send"} + tcp() + QStringList{work + "/meter.acd", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    r = pelion(work, QStringList{"clock"} + tcp());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QDate::currentDate().toString("MM/dd/yyyy"))) << r.out.toStdString();

    r = pelion(work, QStringList{"poll", "--json"} + tcp());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject live = lastJson(r.out);
    // The 3640's four sections and its own status words.
    EXPECT_EQ(live["SectionFlow"].toArray().size(), 4);
    EXPECT_GT(live["SectionFlow"].toArray()[0].toDouble(), 0.0);
    EXPECT_EQ(live["PathWord"].toInt(), 0);
    EXPECT_TRUE(live.contains("SectionWord"));
    EXPECT_FALSE(live.contains("SectionStatus"));
    EXPECT_TRUE(sim.waitForStderr("3640 resumed normal operation"));
}

TEST_F(Cli3640, VolumeSetsTheSectionTotal)
{
    ASSERT_TRUE(sim.startTcp("3640")) << sim.error().toStdString();
    ProgramRun r = pelion(work, QStringList{"volume"} + tcp() + QStringList{"--section", "1", "--value", "25000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("section 1 volume set to 25000.000")) << r.out.toStdString();

    r = pelion(work, QStringList{"poll", "--json"} + tcp());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const double volume = lastJson(r.out)["SectionVolumeTotal"].toArray()[0].toDouble();
    // The simulated flow keeps adding to the total between the two runs, so an exact match would
    // fail. The written 25000 is the lower bound and the total must stay below 25600.
    EXPECT_GE(volume, 25000.0);
    EXPECT_LT(volume, 25000.0 + 600.0) << "a few seconds of flow since";

    // bad input never reaches the meter
    struct Case {
        QStringList args;
        const char* says;
    };
    // Sections 0 and 5 sit just outside each end of the range 1 to 4. The text "nan" has its own
    // case because common number parsers accept it, yet it must not count as a volume.
    const Case bad[] = {
        {{"--section", "5", "--value", "1"}, "from 1 to 4"},
        {{"--section", "0", "--value", "1"}, "from 1 to 4"},
        {{"--section", "1", "--value", "lots"}, "wants a number"},
        {{"--section", "1", "--value", "nan"}, "wants a number"},
        {{"--section", "1"}, "required"},
        {{"--section", "1", "--value", "1", "extra"}, "unexpected"},
    };
    // The simulator is still running here, so exit code 2 comes from the argument check and not
    // from a failed connection.
    for (const Case& c : bad) {
        r = pelion(work, QStringList{"volume"} + tcp() + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
}

TEST_F(Cli3640, VolumeFailuresExitOne)
{
    // the section volume request (4: after connect's attention and resume,
    // and its own attention) goes unanswered
    ASSERT_TRUE(sim.startTcp("3640", {"--faults", "drop@4"})) << sim.error().toStdString();
    // One unanswered request is enough to fail the verb, and the message has to name the section
    // that was asked for.
    ProgramRun r = pelion(work, QStringList{"volume"} + tcp() + QStringList{"--section", "2", "--value", "10"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Unable to set the volume of section 2")) << r.err.toStdString();

    // With the simulator gone the same command fails earlier, at the connection. The exit code
    // stays 1 and only the message tells the two cases apart.
    sim.stop();
    r = pelion(work, QStringList{"volume"} + tcp() + QStringList{"--section", "2", "--value", "10"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Not able to connect to meter")) << r.err.toStdString();
}

TEST_F(Cli3640, VolumeOnA2930AndOverAPty)
{
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    // Section 5 is refused for a 3640 but accepted here, so the permitted range depends on the
    // model.
    ProgramRun r = pelion(work, QStringList{"volume"} + tcp("2930") + QStringList{"--section", "5", "--value", "77"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    sim.stop();

    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    SimProcess serial;
    // The simulator holds one end of the pty pair and the program opens the other. The arguments
    // are written out in full because tcp() would add a network address.
    ASSERT_TRUE(serial.startSerial("3640", pty.endA())) << serial.error().toStdString();
    r = pelion(work, {"volume", "--model", "3640", "--serial", pty.endB(), "--section", "3", "--value", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

} // namespace

namespace {

TEST_F(Cli3640, SimulatorStartsFromAStateFile)
{
    // Path 4's length and section 0's mask are changed from the defaults, so finding them in the
    // received file shows that the state file was loaded. 0x3FF sets the ten bits 0 to 9, and
    // 31.25 is exact in a float.
    ParameterSet set(Family::F3640);
    set.applyDefaults();
    PathParams p = set.record<PathParams>(4);
    p.Length = 31.25f;
    set.put(4, p);
    SectionParams s = set.record<SectionParams>(0);
    s.PathEnable = 0x3FF;
    set.put(0, s);
    ASSERT_TRUE(saveBinary(set, ModelCode::M3640, work + "/state.acd"));
    ASSERT_TRUE(sim.startTcp("3640", {"--state", work + "/state.acd"})) << sim.error().toStdString();

    const ProgramRun r = pelion(work, QStringList{"receive"} + tcp() + QStringList{"-o", work + "/back.acd"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ParameterSet back(Family::F3640);
    ASSERT_TRUE(loadBinary(back, ModelCode::M3640, work + "/back.acd"));
    EXPECT_FLOAT_EQ(back.record<PathParams>(4).Length, 31.25f);
    EXPECT_EQ(back.record<SectionParams>(0).PathEnable, 0x3FF);

    // a 2930 file is no 3640 state
    ParameterSet other(Family::F2930);
    ASSERT_TRUE(saveBinary(other, ModelCode::M2930, work + "/other.acd"));
    // A second process object is used because the first simulator is still running. The start
    // itself must report failure.
    SimProcess wrong;
    EXPECT_FALSE(wrong.startTcp("3640", {"--state", work + "/other.acd"}));
}

} // namespace

namespace {

TEST_F(Cli3640, TrafficLogHoldsOnlyWhatThePcSent)
{
    ASSERT_TRUE(sim.startTcp("3640")) << sim.error().toStdString();
    const ProgramRun r = pelion(work, QStringList{"version", "--traffic-log"} + tcp());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromLatin1(readAll(work + "/iplog.txt")).split("\r\n", Qt::SkipEmptyParts);
    // Stops the test before the indexing below if fewer than four frames were logged.
    ASSERT_GE(lines.size(), 4);
    // The last byte brings the sum of the frame to zero modulo 256: 61 + 01 + 01 + 01 + 66 is CA
    // hex, and CA + 36 is 100.
    EXPECT_EQ(lines[0], "61 01 01 01 00 00 00 00 00 00 00 00 66 00 00 36 ");   // attention
    EXPECT_EQ(lines[1], "61 01 01 01 00 00 00 00 00 00 00 00 65 00 00 37 ");   // resume
    // The resume before it put the meter back to normal operation, so attention is sent again
    // ahead of the firmware request.
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_EQ(lines[3], "61 01 01 01 01 00 56 00 01 00 00 00 63 00 00 E1 ");   // firmware
    // Covers the lines after the fourth too. Sixteen bytes, each written as two hex digits and a
    // space, make 48 characters including the trailing space.
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), 16 * 3) << "frames only, no replies: " << line.toStdString();
}

} // namespace
