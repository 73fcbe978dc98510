// pelion poll --log and pelion dataset against pelion-sim over loopback TCP
// and a socat pty pair: the data sets a run writes, what info and record
// read back from them, binary and legacy folders, and the usage errors.
#include "common/pty_pair.h"
#include "common/sim_process.h"
#include "common/program_run.h"
#include "common/read_all.h"
#include "common/test_env.h"
#include "datalog/field_parser.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <cstring>

namespace {

using CliRun = ProgramRun;

// Shared by the tests here: SetUp gives each one a fresh folder, and pelion runs with that folder
// as its working directory, so relative arguments such as Data/Data-1, bin or set resolve inside
// it. The simulator is a member too, so each test starts its own for the model it needs, or none
// at all.
class DataSetCli : public ::testing::Test {
protected:
    void SetUp() override { work = testenv::freshDir("cli"); }

    CliRun pelion(const QStringList& args) { return runPelion(args, work); }

    // Splits on LF alone, so the CR of a CR LF ending stays on the line for callers to check. The
    // text "a\r\nb\r\n" gives two entries, "a\r" and "b\r".
    static QByteArrayList lines(const QString& path)
    {
        QByteArrayList out = readAll(path).split('\n');
        // The split leaves an empty piece after the last LF. Dropping it makes the list size equal
        // to the number of complete lines, and gives zero for an empty file.
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    // Bad JSON is recorded as a failure but does not stop the test: the caller then gets an empty
    // object, whose lookups give zero or empty values. ASSERT cannot be used here because the
    // function returns a value.
    static QJsonObject json(const QString& text)
    {
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson(text.trimmed().toUtf8(), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << text.toStdString();
        return d.object();
    }

    QString work;
    SimProcess sim;
};

TEST_F(DataSetCli, A2930RunOverTcpReadsBackRecordByRecord)
{
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    const QStringList link{"--model", "2930", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    const QString prefix = QDate::currentDate().toString("MMddyyyy");

    // With --json each poll prints one object on a line of its own, which is why stdout can be
    // split into three polls further down.
    CliRun r = pelion(QStringList{"poll"} + link + QStringList{"--count", "3", "--interval", "20", "--log", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString set = work + "/Data/Data-1";
    EXPECT_TRUE(r.err.contains("pelion: logging to " + set)) << r.err.toStdString();
    const QStringList polled = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(polled.size(), 3);
    // Each poll adds one line to each of these series files, so three polls make three lines.
    for (const char* code : {" S.csv", " ES.csv", " EP.csv", " EL.csv"}) {
        const QByteArrayList l = lines(set + "/" + prefix + code);
        ASSERT_EQ(l.size(), 3) << code;
        for (const QByteArray& line : l)
            EXPECT_TRUE(line.endsWith('\r')) << code;  // CR LF line ends
    }
    // A second run gets its own folder.
    r = pelion(QStringList{"poll"} + link + QStringList{"--count", "1", "--log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lines(work + "/Data/Data-2/" + prefix + " S.csv").size(), 1);

    r = pelion({"dataset", "info", "Data/Data-1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArrayList s = lines(set + "/" + prefix + " S.csv");
    const QString first = *LineFields(s[0].constData()).time();
    const QString last = *LineFields(s[2].constData()).time();
    // The span must repeat the time columns of the first and last lines as text, so the expected
    // values are taken from the file and not from the clock.
    EXPECT_EQ(r.out.trimmed(), QString("kind: csv\nprefix: %1\nrecords: 3\nspan: %2 to %3").arg(prefix, first, last));

    // Record 2 holds what poll 2 printed and what the files hold on line 2.
    r = pelion({"dataset", "record", "Data/Data-1", "2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject rec = json(r.out);
    // Record numbers start at 1 while the list of polled lines starts at 0, so record 2 pairs with
    // polled[1] and with line s[1].
    const QJsonObject poll2 = json(polled[1]);
    EXPECT_EQ(rec["n"].toInt(), 2);
    EXPECT_EQ(rec["time"].toString(), *LineFields(s[1].constData()).time());
    const LineFields s2(s[1].constData());
    // The field parser yields a float, so the JSON double is narrowed before the two are compared.
    // Column 0 holds the time and column 1 the total flow.
    EXPECT_FLOAT_EQ(float(rec["TotalFlow"].toDouble()), s2.value(1));
    // The poll printed its value directly while the record went through the file's decimal text,
    // so they may differ by rounding: 1.23456789 kept to six decimals is 1.234568, about 1e-7 away
    // and well inside the tolerance.
    EXPECT_NEAR(rec["TotalFlow"].toDouble(), poll2["TotalFlow"].toDouble(), 1e-5);
    EXPECT_EQ(rec["PathStatus"].toArray(), poll2["PathStatus"].toArray());
    EXPECT_EQ(rec["SectionStatus"].toArray(), poll2["SectionStatus"].toArray());
    EXPECT_EQ(rec["LevelStatus"].toArray(), poll2["LevelStatus"].toArray());
    const QJsonArray velocity = rec["PathVelocity"].toArray();
    const QJsonArray polledVelocity = poll2["PathVelocity"].toArray();
    ASSERT_EQ(velocity.size(), 10);
    for (int p = 0; p < 10; ++p) {
        if (polledVelocity[p].isNull())
            continue;
        // A path not in use is an empty column; one in use reads back to six decimals.
        if (!velocity[p].isNull()) {
            EXPECT_NEAR(velocity[p].toDouble(), polledVelocity[p].toDouble(), 1e-5) << p;
        }
    }
    // The loop skips nulls on either side, so a record with ten empty velocities would get through
    // it. This line demands a number for at least the first path.
    EXPECT_FALSE(velocity[0].isNull());

    // Beyond the last record: nothing on stdout, the reason on stderr, exit 1.
    for (const QStringList& form : {QStringList{"--json"}, QStringList{}}) {
        // Three polls were logged, so 4 is the first number past the end. The failure must look
        // the same in JSON and in plain form.
        r = pelion(QStringList{"dataset", "record", "Data/Data-1", "4", "--section", "2"} + form);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains("record 4 of Data/Data-1 not found (3 records)")) << r.err.toStdString();
    }
}

TEST_F(DataSetCli, A3640RunOverAPtyIntoAChosenFolder)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    ASSERT_TRUE(sim.startSerial("3640", pty.endA())) << sim.error().toStdString();
    ASSERT_TRUE(QDir().mkpath(work + "/runs"));
    const QString prefix = QDate::currentDate().toString("MMddyyyy");
    // A folder given after --log takes the place of the default root: the set becomes runs/Data-1,
    // with no Data level in between.
    CliRun r = pelion({"poll", "--model", "3640", "--serial", pty.endB(), "--count", "2", "--interval", "10",
                       "--log", work + "/runs"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString set = work + "/runs/Data-1";
    const QByteArrayList e = lines(set + "/" + prefix + " E.csv");
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(LineFields(e[0].constData()).count(), 4);  // time and the three packed words
    // For this model the status goes into one E file, so the separate ES file of the 2930 run must
    // not appear.
    EXPECT_FALSE(QFile::exists(set + "/" + prefix + " ES.csv"));

    // The model has to be named when reading as well. Without it the same folder is read as a 2930
    // set, as the next run shows.
    r = pelion({"dataset", "record", set, "1", "--model", "3640", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject rec = json(r.out);
    const LineFields e1(e[0].constData());
    EXPECT_EQ(rec["PathWord"].toInt(), e1.integer(1));
    EXPECT_EQ(rec["SectionWord"].toInt(), e1.integer(2));
    EXPECT_EQ(rec["LevelWord"].toInt(), e1.integer(3));
    EXPECT_EQ(rec["SectionFlow"].toArray().size(), 4);

    // Read by a 2930 object the three words become per-channel words.
    r = pelion({"dataset", "record", set, "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject as2930 = json(r.out);
    EXPECT_FALSE(as2930.contains("PathWord"));
    const int32_t sectionWord = e1.integer(2);
    // Bit 0 of the packed section word must turn up as bit 0 of the first section's own word. The
    // fifth entry has no counterpart in a set with four sections and reads as 0.
    EXPECT_EQ(as2930["SectionStatus"].toArray()[0].toInt() & 1, sectionWord & 1);
    EXPECT_EQ(as2930["SectionStatus"].toArray()[4].toInt(), 0);
}

TEST_F(DataSetCli, BinaryAndLegacyFolders)
{
    ASSERT_TRUE(QDir().mkpath(work + "/bin"));
    QByteArray log;
    // Builds ten 652-byte records by hand: date in the first four bytes, time in the next four,
    // total flow at byte 108. On a little-endian machine the date bytes are 24, 0, 3, 15 and the
    // first time bytes 0, 14, 5, 9, read back as 03/15/2024 14:05:09. The last record has i = 9,
    // hence second 18 and flow 13.5.
    for (int i = 0; i < 10; ++i) {
        QByteArray rec(652, '\0');
        const uint32_t date = 24u | 3u << 16 | 15u << 24;
        const uint32_t time = 14u << 8 | 5u << 16 | uint32_t(9 + i) << 24;
        const float flow = 1.5f * float(i);
        std::memcpy(rec.data(), &date, 4);
        std::memcpy(rec.data() + 4, &time, 4);
        std::memcpy(rec.data() + 8 + 100, &flow, 4);
        log += rec;
    }
    QFile f(work + "/bin/LOG.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The ten records take 6,520 bytes. The 80 left over are less than one record, so they must
    // not be counted or disturb the last one.
    f.write(log + QByteArray(80, '\x7f'));  // 6,600 bytes: still 10 records
    f.close();

    CliRun r = pelion({"dataset", "info", "bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "kind: binary\nprefix: LOG.bin\nrecords: 10\nspan: 03/15/2024 14:05:09 to 03/15/2024 14:05:18");
    r = pelion({"dataset", "record", "bin", "10", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(json(r.out)["time"].toString(), "03/15/2024 14:05:18");
    EXPECT_DOUBLE_EQ(json(r.out)["TotalFlow"].toDouble(), 13.5);
    r = pelion({"dataset", "info", "bin", "--model", "3640"});  // the 3640 reads no binary logs
    EXPECT_TRUE(r.out.contains("records: 0")) << r.out.toStdString();

    // A sect1 subfolder is enough to make the folder a legacy set. Having no records is no error
    // for info, so the exit code stays 0 and the span is blank.
    ASSERT_TRUE(QDir().mkpath(work + "/legacy/sect1"));
    r = pelion({"dataset", "info", "legacy"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "kind: legacy\nprefix: \nrecords: 0\nspan:");
}

TEST_F(DataSetCli, UsageErrorsAndFailures)
{
    ASSERT_TRUE(QDir().mkpath(work + "/set"));
    struct Case { QStringList args; int exitCode; };
    // Exit code 2 stands for a command line that is wrong in itself, 1 for a well-formed one that
    // cannot be carried out. The section limit depends on the model: 6 is refused without --model,
    // and 5 is refused for the 3640, which has four sections.
    const Case cases[] = {
        {{"dataset"}, 2},
        {{"dataset", "list"}, 2},
        {{"dataset", "info"}, 2},
        {{"dataset", "info", "set", "extra"}, 2},
        {{"dataset", "info", "set", "--model", "1234"}, 2},
        {{"dataset", "record", "set"}, 2},
        {{"dataset", "record", "set", "0"}, 2},
        {{"dataset", "record", "set", "x"}, 2},
        {{"dataset", "record", "set", "1", "--section", "6"}, 2},
        {{"dataset", "record", "set", "1", "--section", "5", "--model", "3640"}, 2},
        {{"dataset", "info", "missing"}, 1},
        {{"dataset", "record", "set", "1"}, 1},  // nothing in it
        {{"poll", "--model", "2930", "--tcp", "127.0.0.1:1", "--log="}, 2},
    };
    for (const Case& c : cases) {
        const CliRun r = pelion(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    }
    // A data root that cannot hold the run's folder fails before polling.
    QFile blocker(work + "/file");
    // A plain file sits where the data root should be, so no Data-1 can be made below it, whatever
    // rights the test runs with.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The simulator answers, so the exit code of 1 cannot come from a failed connection. Empty
    // stdout then shows that no poll was printed.
    ASSERT_TRUE(sim.startTcp("2930"));
    const CliRun r = pelion({"poll", "--model", "2930", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                             "--log", work + "/file"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Unable to create folder " + work + "/file/Data-1")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

}  // namespace
