// An independent Modbus master (Debian's mbpoll) against pelion-sim, over
// loopback TCP and over RTU on a socat pty pair: functions 3, 4 and 16 with
// mbpoll's 1-based references and its low-word-first 32-bit types.
#include "common/program_run.h"
#include "common/pty_pair.h"
#include "common/sim_process.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

struct MbpollResult {
    int exitCode = -1;
    QString output;
    // reference -> value text, from the "[ref]: value" lines
    std::map<int, QString> values;
};

class MbpollSim : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            GTEST_SKIP() << "mbpoll is not installed";
        tcp = GetParam();
    }

    bool startSim(const QString& model)
    {
        if (tcp)
            return sim.startTcp(model);
        pty = std::make_unique<PtyPair>();
        if (!pty->ok())
            return false;
        return sim.startSerial(model, pty->endB(), {"--baud", "19200"});
    }

    MbpollResult run(QStringList args)
    {
        QStringList link;
        if (tcp)
            link = {"-m", "tcp", "-p", QString::number(sim.port()), "-o", "2"};
        else
            link = {"-m", "rtu", "-b", "19200", "-P", "none", "-o", "2"};
        // Options first, then the device or host, then any values to write.
        QStringList values;
        const qsizetype dashes = args.indexOf("--");
        if (dashes >= 0) {
            values = args.mid(dashes);
            args = args.first(dashes);
        }
        const ProgramRun run =
            runExecutable("mbpoll", link + args + QStringList{tcp ? sim.host() : pty->endA()} + values, {}, 15000);
        MbpollResult r;
        r.exitCode = run.exitCode;
        r.output = run.out + run.err;
        static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\S+))", QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(r.output); it.hasNext();) {
            const auto m = it.next();
            r.values[m.captured(1).toInt()] = m.captured(2);
        }
        return r;
    }

    bool tcp = true;
    std::unique_ptr<PtyPair> pty;
    SimProcess sim;
};

}

TEST_P(MbpollSim, ReadsAndWritesHoldingRegisters)
{
    ASSERT_TRUE(startSim("2930")) << sim.error().toStdString();
    // Firmware (function 3) and the system record's first floats.
    auto r = run({"-1", "-a", "1", "-t", "4:float", "-r", "1999", "-c", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(r.values[1999], "3.12");
    r = run({"-1", "-a", "1", "-t", "4:float", "-r", "1", "-c", "2"});
    EXPECT_EQ(r.values[1], "1");
    EXPECT_EQ(r.values[3], "43560");

    // Function 16: two floats into path 1's Angle and Length, read back.
    r = run({"-a", "1", "-t", "4:float", "-r", "391", "--", "30.5", "-12.25"});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("Written 2 references")) << r.output.toStdString();
    r = run({"-1", "-a", "1", "-t", "4:float", "-r", "391", "-c", "2"});
    EXPECT_EQ(r.values[391], "30.5");
    EXPECT_EQ(r.values[393], "-12.25");

    // Raw 16-bit registers: 1.0 is 0x0000 then 0x3F80.
    r = run({"-1", "-a", "1", "-t", "4:hex", "-r", "1", "-c", "2"});
    EXPECT_EQ(r.values[1], "0x0000");
    EXPECT_EQ(r.values[2], "0x3F80");

    // Outside the map: the exception reaches mbpoll as such.
    r = run({"-1", "-a", "1", "-t", "4", "-r", "951", "-c", "2"});
    EXPECT_TRUE(r.output.contains("Illegal data address", Qt::CaseInsensitive)) << r.output.toStdString();
}

TEST_P(MbpollSim, ReadsLiveInputRegistersAndThePlusBlock)
{
    ASSERT_TRUE(startSim("2930+")) << sim.error().toStdString();
    // Section 1 is in use by default: status valid, full pipe, pipe integration.
    auto r = run({"-1", "-a", "1", "-t", "3:int", "-r", "41", "-c", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(r.values[41], "49");
    // Path 1's sound velocity (value 37) is that of water in ft/s.
    r = run({"-1", "-a", "1", "-t", "3:float", "-r", "75", "-c", "1"});
    EXPECT_NEAR(r.values[75].toDouble(), 4860, 30) << r.output.toStdString();
    // The last Plus word: the 20 mA fine adjustment of output 8.
    r = run({"-1", "-a", "1", "-t", "4:int", "-r", "997", "-c", "1"});
    EXPECT_EQ(r.values[997], "54672");
    // Another address gets no answer.
    r = run({"-1", "-a", "2", "-o", "0.5", "-t", "4", "-r", "1", "-c", "1"});
    EXPECT_TRUE(r.values.empty()) << r.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Link, MbpollSim, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Tcp" : "Rtu"; });
