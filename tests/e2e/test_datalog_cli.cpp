// pelion log setup|dir|download against pelion-sim --model 3640 over TCP and
// a pty pair, and pelion translate: what they print, their exit codes, and
// every data set they write read back with pelion dataset info/record and
// compared with what the simulated plant logged at each record's time.
#include "common/program_run.h"
#include "common/pty_pair.h"
#include "common/read_all.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "params/binary_param_file.h"
#include "params/parameter_set.h"
#include "sim/sim3640_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QtEndian>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Drives the pelion log commands and pelion translate as a user would and checks the data sets
// they write. A log test starts a simulator with a chosen record count and interval, downloads
// into Data/ under the fixture's work folder, and reads the result back through `pelion dataset`
// or straight from the CSV files. expectPlantValues() computes the expected values itself from
// each record's time, so it does not depend on the download being right. The translate test needs
// no meter: writeBin() makes a log whose values tell their record and column.
QJsonObject jsonOf(const QString& out)
{
    // Only the last line that is not empty is parsed, so text printed before the JSON does no
    // harm; with no output the object is empty and the caller's field checks fail.
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

// "key: value" lines of a text output.
QString field(const QString& out, const QString& key)
{
    // The key must open the line and be followed by a colon and a space, so "records" does not
    // match inside a longer key. The first match wins, and a missing key gives an empty string.
    for (const QString& line : out.split('\n'))
        if (line.startsWith(key + QStringLiteral(": ")))
            return line.mid(key.size() + 2).trimmed();
    return {};
}

QStringList linesOf(const QString& path)
{
    // Dropping empty parts removes the piece after the final line end, so the size of the list
    // equals the number of records in the file.
    return QString::fromLatin1(readAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

class DatalogCli : public ::testing::Test {
protected:
    void SetUp() override { work = testenv::freshDir(QStringLiteral("logcli")); }
    QStringList link() const { return {"--model", "3640", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())}; }
    ProgramRun pelion(const QStringList& args) { return runPelion(args, work, 120000); }
    // Matches the downloads' "-o Data/NAME", which pelion resolves against its working folder,
    // work.
    QString dataSet(const QString& name) const { return work + QStringLiteral("/Data/") + name; }

    // Checks every `step`-th record of a downloaded data set against the
    // simulated plant at the record's time: the section 1 flow and the
    // status words the simulator logs for the default configuration.
    void expectPlantValues(const QString& folder, int records, int step)
    {
        ParameterSet params(Family::F3640);
        params.applyDefaults();
        // The plant is a function of the parameters and the time alone as used here, so the same
        // defaults as the simulator's give the values it logged, without asking it.
        const sim3640::Measurement plant(params, 0);
        // Every check starts the program once, so only a sample is read: step 997 over 7000
        // records takes 1, 998, 1995 and so on up to 6980, eight in all.
        for (int n = 1; n <= records; n += step) {
            const ProgramRun r = pelion({"dataset", "record", folder, QString::number(n), "--model", "3640", "--json"});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QJsonObject o = jsonOf(r.out);
            const QDateTime at = QDateTime::fromString(o["time"].toString(), QStringLiteral("MM/dd/yyyy HH:mm:ss"));
            ASSERT_TRUE(at.isValid()) << o["time"].toString().toStdString();
            // The stamp carries no time zone and is read as local time; the comparison holds
            // because the simulator's log is stamped in local time too.
            const double t = double(at.toSecsSinceEpoch());
            EXPECT_NEAR(o["SectionFlow"].toArray()[0].toDouble(), plant.sectionFlow(0, t), 0.0005) << n;
            const sim3640::LiveItem live = plant.liveAt(t);
            // JSON carries the status word as a signed number, hence the cast: a word with its top
            // bit set would otherwise compare as a large positive value.
            EXPECT_EQ(o["PathWord"].toInt(), int32_t(live[18])) << n;
            EXPECT_EQ(o["SectionWord"].toInt(), int32_t(live[19])) << n;
        }
    }

    QString work;
    SimProcess sim;
};

TEST_F(DatalogCli, SetupAndDirectory)
{
    ASSERT_TRUE(sim.startTcp("3640", {"--log-records", "7000", "--log-interval", "60"})) << sim.error().toStdString();
    ProgramRun r = pelion(QStringList{"log", "dir"} + link() + QStringList{"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject d = jsonOf(r.out);
    // 7000 records of 5 values each. A full block holds 16380 words, or 3276 records, so the log
    // takes two full blocks and a third of 2240 words.
    EXPECT_EQ(d["mainValues"].toInt(), 35000);
    EXPECT_EQ(d["valuesPerRecord"].toInt(), 5);
    EXPECT_EQ(d["blocks"].toInt(), 3);
    EXPECT_EQ(d["lastBlockWords"].toInt(), 35000 - 2 * 16380);
    // 7000 records one minute apart are 7000 / 60 = 116.7 hours.
    EXPECT_EQ(d["summary"].toString(), QStringLiteral("  3 Blocks Saved = 116.7 Hours"));
    EXPECT_EQ(d["firmware"].toString(), QStringLiteral("82712000"));
    EXPECT_FALSE(d["twelveHour"].toBool());

    r = pelion(QStringList{"log", "setup"} + link());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(field(r.out, "interval"), QStringLiteral("00:01:00 (60 s)"));
    // The log holds at most 196560 values: at 5 per record that is 39312 records, and at one a
    // minute 27.3 days, or 3 weeks, 6 days and 7 hours.
    EXPECT_TRUE(r.out.contains("Memory Capacity = 3 Weeks, 6 Days, 7 Hours. 5 Variables Chosen")) << r.out.toStdString();

    // A change reaches the meter, which starts a new log of the new layout.
    r = pelion(QStringList{"log", "setup"} + link() +
               QStringList{"--set", "variables=Section Flow,Section Level,12", "--set", "paths=1-2", "--set",
                           "interval=0:15:00", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(field(r.out, "values per record"), QStringLiteral("10"));
    r = pelion(QStringList{"log", "setup"} + link() + QStringList{"--json"});
    d = jsonOf(r.out);
    // This is a second run of the program, so the 10 was read from the meter and not remembered
    // from the change.
    EXPECT_EQ(d["valuesPerRecordStored"].toInt(), 10);
    EXPECT_EQ(d["paths"].toArray().size(), 2);
    // The third variable was given by its number, 12, and comes back by name: --set takes both
    // forms.
    EXPECT_EQ(d["variables"].toArray()[2].toString(), QStringLiteral("Path travel time"));
    r = pelion(QStringList{"log", "dir"} + link() + QStringList{"--json"});
    EXPECT_EQ(jsonOf(r.out)["valuesPerRecord"].toInt(), 10);

    // Without --yes nothing is sent.
    r = pelion(QStringList{"log", "setup"} + link() + QStringList{"--set", "status=off"});
    // Leaving out the confirmation is a refusal with exit code 1, while the malformed commands
    // below end with 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nothing was sent")) << r.err.toStdString();

    struct Bad {
        QStringList args;
        const char* says;
    } bad[] = {
        {{"setup", "--set", "interval=25:00:00"}, "hours 0-24"},
        {{"setup", "--set", "sections=5"}, "from 1 to 4"},
        {{"setup", "--set", "variables=Flow"}, "unknown variable 'Flow'"},
        {{"setup", "--set", "colour=red"}, "unknown --set key"},
        {{"setup", "--file", "both"}, "main or temp"},
        {{"download"}, "-o DIR is required"},
        {{"download", "-o", "x", "--all", "--recent", "2"}, "cannot be given together"},
        {{"download", "-o", "x", "--recent", "0"}, "--recent wants"},
        {{"rotate"}, "unknown log command"},
    };
    for (const Bad& b : bad) {
        QStringList args{"log", b.args[0]};
        // The first entry is the subcommand and has to come before the link options; the unknown
        // command is run without a link.
        if (b.args[0] != QLatin1String("rotate"))
            args += link();
        args += b.args.mid(1);
        r = pelion(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(b.says))) << r.err.toStdString();
    }
}

TEST_F(DatalogCli, DownloadAllRecentAndAppendReadBack)
{
    ASSERT_TRUE(sim.startTcp("3640", {"--log-records", "7000", "--log-interval", "60"})) << sim.error().toStdString();
    ProgramRun r = pelion(QStringList{"log", "download"} + link() + QStringList{"-o", "Data/all", "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Blocks are counted from 1 for the user and from 0 as index. The last one has 2240 words of 4
    // bytes, which makes 8960 bytes.
    EXPECT_TRUE(r.err.contains(QRegularExpression("block 3 of 3 \\(index 2\\): stored, 8960 bytes, [0-9.]+ s elapsed")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 blocks, 7000 records into")) << r.out.toStdString();
    r = pelion({"dataset", "info", dataSet("all"), "--model", "3640"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(field(r.out, "records"), QStringLiteral("7000"));
    expectPlantValues(dataSet("all"), 7000, 997);

    r = pelion(QStringList{"log", "download"} + link() + QStringList{"-o", "Data/recent", "--recent", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion({"dataset", "info", dataSet("recent"), "--model", "3640"});
    EXPECT_EQ(field(r.out, "records"), QStringLiteral("448"));   // 7000 - 2 x 3276
    // The most recent block is the end of the full download, line for line.
    const QString prefix = field(r.out, "prefix");
    const QStringList recent = linesOf(dataSet("recent") + "/" + prefix + " Q1.csv");
    // The prefix is part of the file names and is asked for separately, since the full set starts
    // more than four days before the recent one.
    QString allPrefix = field(pelion({"dataset", "info", dataSet("all"), "--model", "3640"}).out, "prefix");
    const QStringList all = linesOf(dataSet("all") + "/" + allPrefix + " Q1.csv");
    ASSERT_EQ(recent.size(), 448);
    // Skipping 6552 lines leaves the last 448 of the full download, which must equal the recent
    // block in text and order.
    EXPECT_EQ(recent, all.mid(7000 - 448));

    // Appending twice adds nothing the data set holds.
    for (int i = 0; i < 2; ++i) {
        // The first pass appends to a fresh download and the second to a set that was already
        // appended to; both must find every record present.
        r = pelion(QStringList{"log", "download"} + link() + QStringList{"-o", "Data/all", "--append"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(", 0 records into")) << r.out.toStdString();
    }
    const QStringList after = linesOf(dataSet("all") + "/" + allPrefix + " E.csv");
    EXPECT_EQ(after.size(), 7000);
    QSet<QString> stamps;
    for (const QString& line : after)
        stamps.insert(line.section(',', 0, 0));
    // As many different stamps as lines means that no record is stored twice.
    EXPECT_EQ(stamps.size(), 7000);

    // An existing data set without --append: overwrite only when told.
    QFile keep(dataSet("all") + "/notes.txt");
    // A file that is not part of the data set: overwriting may remove the series files but has to
    // leave this one.
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    r = pelion(QStringList{"log", "download", "--yes"} + link() + QStringList{"-o", "Data/all", "--recent", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Removed 2 series files from")) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dataSet("all") + "/notes.txt"));
    // The files now carry the prefix of the recent block and hold its 448 records alone, so the
    // old set was replaced and not merged.
    EXPECT_EQ(linesOf(dataSet("all") + "/" + prefix + " E.csv").size(), 448);
}

TEST_F(DatalogCli, AFaultDuringTheSecondBlockKeepsTheFirst)
{
    // Requests 1-11 are the connect and the directory step, 12-13 block 0,
    // 14 block 1's attention, 15-17 its three tries.
    ASSERT_TRUE(sim.startTcp("3640", {"--log-records", "7000", "--log-interval", "60", "--faults",
                                      "badcrc@15,badcrc@16,badcrc@17"}))
        << sim.error().toStdString();
    const ProgramRun r = pelion(QStringList{"log", "download"} + link() + QStringList{"-o", "Data/cut", "--all"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Block transfer failed\n\nCommunication lost")) << r.err.toStdString();
    // One full block of 16380 words at 5 values a record gives 3276 records; they stay usable
    // although the command itself ends with 1.
    EXPECT_TRUE(r.out.contains("1 blocks, 3276 records")) << r.out.toStdString();
    const ProgramRun info = pelion({"dataset", "info", dataSet("cut"), "--model", "3640"});
    EXPECT_EQ(field(info.out, "records"), QStringLiteral("3276"));
    expectPlantValues(dataSet("cut"), 3276, 1091);
}

TEST_F(DatalogCli, HostileLoggerSettingsAreRefusedBeforeAnyBlock)
{
    // In turn: no values per record, so words cannot be split into records; a count that disagrees
    // with the 5 that the chosen variables make; and more values than the log can hold.
    struct Case {
        QStringList options;
        const char* says;
    } cases[] = {
        {{"--log-n", "0"}, "reports 0 values per record"},
        {{"--log-n", "7"}, "logs make 5"},
        {{"--log-count", "300000"}, "which holds at most 196560"},
    };
    for (const Case& c : cases) {
        // Each case needs a simulator with other options, so it has its own here. link() would
        // give the port of the fixture's simulator, which is not started in this test, hence the
        // separate option list.
        SimProcess hostile;
        ASSERT_TRUE(hostile.startTcp("3640", c.options + QStringList{"-v"})) << hostile.error().toStdString();
        const QStringList tcp{"--model", "3640", "--tcp", QStringLiteral("127.0.0.1:%1").arg(hostile.port())};
        ProgramRun r = pelion(QStringList{"log", "download"} + tcp + QStringList{"-o", "Data/hostile", "--all"});
        EXPECT_EQ(r.exitCode, 1) << c.says;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Collection is aborted")) << r.err.toStdString();
        // The check comes before anything is written: not even the folder may exist after a
        // refusal.
        EXPECT_FALSE(QFileInfo::exists(dataSet("hostile"))) << c.says;
        EXPECT_FALSE(hostile.stderrText().contains(" 01 00 42 ")) << "a log block was asked for";
        r = pelion(QStringList{"log", "dir"} + tcp);
        EXPECT_EQ(r.exitCode, 1);
    }
}

TEST_F(DatalogCli, OverAPtyWithTheTwelveHourClock)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    SimProcess serial;
    ASSERT_TRUE(serial.startSerial("3640", pty.endA(), {"--log-records", "500", "--log-interval", "600", "--twelve-hour"}))
        << serial.error().toStdString();
    const QStringList line{"--model", "3640", "--serial", pty.endB()};
    ProgramRun r = pelion(QStringList{"log", "dir"} + line);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(field(r.out, "twelve-hour clock"), QStringLiteral("yes"));
    // 500 records of 5 values are 2500 words, well inside one block.
    EXPECT_EQ(field(r.out, "blocks"), QStringLiteral("1"));
    r = pelion(QStringList{"log", "download"} + line + QStringList{"-o", "Data/serial"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion({"dataset", "info", dataSet("serial"), "--model", "3640"});
    EXPECT_EQ(field(r.out, "records"), QStringLiteral("500"));
    const QStringList e = linesOf(dataSet("serial") + "/" + field(r.out, "prefix") + " E.csv");
    ASSERT_EQ(e.size(), 500);
    // Hours run from 01 to 12, never 00 or 13, with AM or PM behind them. The minutes end in 0 and
    // the seconds are 00 because records are ten minutes apart.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} (0[1-9]|1[0-2]):\\d0:00 [AP]M,").match(e[0]).hasMatch())
        << e[0].toStdString();
    // The stamps read back as 12-hour times: each one interval after the last.
    QDateTime previous;
    // The 500 records cover about 83 hours and so cross noon and midnight several times. A wrong
    // AM or PM, say 12:00 AM after 11:50 AM, would break the 600 s step there.
    for (const QString& l : e) {
        const QDateTime t = QDateTime::fromString(l.section(',', 0, 0), QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
        ASSERT_TRUE(t.isValid()) << l.toStdString();
        // The first record has no predecessor; previous is still invalid then.
        if (previous.isValid()) {
            EXPECT_EQ(previous.secsTo(t), 600) << l.toStdString();
        }
        previous = t;
    }
}

TEST_F(DatalogCli, CtrlCStopsAfterTheCurrentSubBlockAndKeepsWhatWasStored)
{
    // A firmware that reads blocks in sub-blocks, a paced line, small blocks.
    ParameterSet params(Family::F3640);
    params.applyDefaults();
    MeterInfo info = params.info();
    info.Firmware = 72712000.0f;
    params.setInfo(info);
    // The simulator takes its parameters from this file through --state, so it has to be written
    // before the start.
    ASSERT_TRUE(saveBinary(params, ModelCode::M3640, work + "/state.acd"));
    ASSERT_TRUE(sim.startTcp("3640", {"--state", work + "/state.acd", "--pace", "--log-file", "temp",
                                      "--log-records", "2400", "--log-interval", "60"}))
        << sim.error().toStdString();
    // runPelion() returns when the program has ended, but here a signal must reach it in
    // mid-download, so the test handles the process itself.
    QProcess p;
    p.setWorkingDirectory(work);
    p.setStandardInputFile(QProcess::nullDevice());
    testenv::endWithTestProcess(p);
    p.start(testenv::binDir() + "/pelion", QStringList{"log", "download"} + link() + QStringList{"-o", "Data/cut"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    // No event loop runs here, so the wait is also what brings in new output and notices an exit.
    // It is capped at a second, and the loop ends as well if pelion stops early, which the check
    // below then reports.
    while (!err.contains("block 1 of 3") && p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        err += p.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("block 1 of 3")) << err.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    err += p.readAllStandardError();
    // pelion must catch the interrupt and finish by itself; a process killed by the signal would
    // show as a crash exit.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("cancelling after the current sub-block")) << err.toStdString();
    EXPECT_TRUE(err.contains("the download was cancelled; 1 blocks were stored")) << err.toStdString();
    EXPECT_FALSE(err.contains("block 2 of 3"));
    const ProgramRun info2 = pelion({"dataset", "info", dataSet("cut"), "--model", "3640"});
    // A block of this log holds 819 records, so 2400 make three blocks. Exactly 819 means that the
    // first was kept whole and nothing of the interrupted second one was stored.
    EXPECT_EQ(field(info2.out, "records"), QStringLiteral("819"));
    // Even a cancelled download has to release the meter, which is stopped for the transfer.
    EXPECT_TRUE(sim.waitForStderr("3640 resumed normal operation"));
}

// ---- pelion translate ----

QString writeBin(const QString& path, int records)
{
    // Each record is an 8-byte time stamp followed by the live data; bytes not filled below stay
    // zero.
    QByteArray bytes(records * BinRecordBytes, '\0');
    for (int r = 0; r < records; ++r) {
        char* p = bytes.data() + r * BinRecordBytes;
        // Record 0 is at 10:00:00 and each further one 10 s later. The date is fixed, so records
        // must stay below 5041: number 5040 would fall on midnight and give hour 24.
        const int t = 10 * 3600 + r * 10;
        // From the low end: the year as 24, the month in the third byte and the day in the fourth,
        // read back as 03/15/2024. The next word holds hour, minute and second in its upper three
        // bytes.
        qToLittleEndian(uint32_t(24) | 3u << 16 | 15u << 24, p);
        qToLittleEndian(uint32_t(t / 3600) << 8 | uint32_t(t / 60 % 60) << 16 | uint32_t(t % 60) << 24, p + 4);
        LiveData d{};
        // Every value tells where it came from: record 6 has 6.1 as the flow of section 2 and 2.06
        // as the velocity of path 3, so a shifted record or column shows at once.
        for (int s = 0; s < 5; ++s)
            d.SectionFlow[s] = float(r + s / 10.0);
        for (int q = 0; q < 10; ++q)
            d.PathVelocity[q] = float(q + r / 100.0);
        d.SectionStatus[0] = 1;
        d.PathStatus[2] = 0x9;
        // Only the leading part of LiveData that a 2930 record has is copied; the whole structure
        // is not what the format stores.
        std::memcpy(p + 8, &d, LiveData::k2930Bytes);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The data is flushed when f is destroyed on return, so the file is complete before pelion
    // opens it.
    f.write(bytes);
    return path;
}

TEST_F(DatalogCli, TranslateIntoANewAndAnAppendedDataSet)
{
    const QString bin = writeBin(work + "/log.bin", 2500);
    ProgramRun r = pelion({"translate", bin, "-o", "Data/bin", "--sections", "1,2", "--paths", "1-3", "--vars",
                           "Section Flow,Path velocity", "--status", "--interval", "0:1:00"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The conversion reports its progress in steps of 1000 records, so 2500 end with a short step
    // of 500.
    EXPECT_TRUE(r.err.contains("Converting records 0 to 999 of 2500")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Converting records 2000 to 2499 of 2500"));
    EXPECT_TRUE(r.out.startsWith("Records Translated: 2500 into")) << r.out.toStdString();
    r = pelion({"dataset", "info", dataSet("bin"), "--model", "2930"});
    EXPECT_EQ(field(r.out, "prefix"), QStringLiteral("03150024"));
    // Minute 0 to minute 416 are 417 lines; the last one is at 16:56:00.
    EXPECT_EQ(field(r.out, "records"), QStringLiteral("417"));   // one a minute over 24,990 s
    // One line a minute takes every sixth raw record, so the data set's record 2 is raw record 6,
    // which explains 10:01:00, 6.1 and 2.06 below.
    r = pelion({"dataset", "record", dataSet("bin"), "2", "--model", "2930", "--section", "2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject o = jsonOf(r.out);
    EXPECT_EQ(o["time"].toString(), QStringLiteral("03/15/2024 10:01:00"));
    EXPECT_NEAR(o["SectionFlow"].toArray()[1].toDouble(), 6.1, 1e-6);
    EXPECT_NEAR(o["PathVelocity"].toArray()[2].toDouble(), 2.06, 1e-6);
    // Path 4 was not among --paths 1-3: a value that was not stored reads as null, not as 0.
    EXPECT_TRUE(o["PathVelocity"].toArray()[3].isNull());
    EXPECT_EQ(o["PathStatus"].toArray()[2].toInt(), 9);

    // Appending a longer log: its choices come from the data set; what it holds is left out.
    const QString longer = writeBin(work + "/longer.bin", 3000);
    r = pelion({"translate", longer, "-o", "Data/bin", "--append", "--interval", "0:1:00"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion({"dataset", "info", dataSet("bin"), "--model", "2930"});
    // After 16:56:00 (the last line of "03150024 EL.csv", the first file):
    // 16:56:10 and each minute from it up to the log's end at 18:19:50.
    EXPECT_EQ(field(r.out, "records"), QStringLiteral("501"));
    EXPECT_TRUE(field(r.out, "span").endsWith("03/15/2024 18:19:10")) << r.out.toStdString();

    // Existing data set without --append or --yes; nothing chosen; no file.
    r = pelion({"translate", bin, "-o", "Data/bin", "--sections", "1", "--vars", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nothing was translated")) << r.err.toStdString();
    // Sections alone are not enough for a new data set; unlike an append, it has no earlier choice
    // of variables to take over.
    r = pelion({"translate", bin, "-o", "Data/none", "--sections", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No variables chosen!!!")) << r.err.toStdString();
    // An input file that is missing fails with 1 when the work is tried; a missing -o or a path
    // number above 10 is a usage error and gives 2.
    r = pelion({"translate", work + "/missing.bin", "-o", "Data/x"});
    EXPECT_EQ(r.exitCode, 1);
    r = pelion({"translate", bin});
    EXPECT_EQ(r.exitCode, 2);
    r = pelion({"translate", bin, "-o", "Data/x", "--paths", "11"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--paths wants numbers from 1 to 10")) << r.err.toStdString();
}

}  // namespace
