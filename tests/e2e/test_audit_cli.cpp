// The command-line writes leave their audit records in audit.log of the
// working folder, and `pelion audit` prints them: the table, --json,
// --since, and its exit codes. Against pelion-sim over loopback TCP.
#include "common/program_run.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "params/audit_log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs the pelion program against a simulated meter and checks which audit records its writing
// commands leave behind. A test that talks to a meter starts the simulator first, because link()
// takes the port from it, then runs its commands and reads the log back through `pelion audit`.
// The runs of one test share the work folder: records pile up in its audit.log in the order of the
// commands, and the tests count and index them by that order. auditJson() is the way to the parsed
// records, while the table is checked as plain text.
class AuditCli : public ::testing::Test {
protected:
    QStringList link(const QString& model) const
    {
        return {"--model", model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    }
    ProgramRun pelion(const QStringList& args) { return runPelion(args, work); }
    QJsonArray auditJson(const QStringList& extra = {})
    {
        // A failed run or an answer that is not an array is marked as a failure but does not stop
        // the test here: doc.array() is then empty, so the caller's size check fails as well.
        const ProgramRun r = pelion(QStringList{"audit", "--json"} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8());
        EXPECT_TRUE(doc.isArray()) << r.out.toStdString();
        return doc.array();
    }

    SimProcess sim;
    // GoogleTest builds a new fixture object for each test, so this initialiser gives every test
    // its own folder and no count includes records of another test.
    QString work = testenv::freshDir(QStringLiteral("audit-cli"));
};

TEST_F(AuditCli, TheWritesOfThe2930VerbsArePrintedAsATableAndAsJson)
{
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    ProgramRun r = pelion(QStringList{"receive"} + link("2930") + QStringList{"-o", work + "/a.cfg"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(work + "/audit.log")) << "a receive writes nothing to the meter";

    r = pelion(QStringList{"send"} + link("2930") + QStringList{work + "/a.cfg", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion(QStringList{"clock"} + link("2930") + QStringList{"--set", "01/04/2027 10:00:00"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion(QStringList{"volume"} + link("2930") + QStringList{"--section", "2", "--value", "100"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QJsonArray all = auditJson();
    // Send, clock and volume make three; neither the receive before them nor the audit runs may
    // add one.
    ASSERT_EQ(all.size(), 3);
    QStringList ops;
    for (const QJsonValue& v : all) {
        const QJsonObject o = v.toObject();
        ops.append(o["operation"].toString());
        EXPECT_EQ(o["result"].toString(), "ok");
        EXPECT_EQ(o["family"].toString(), "2930");
        EXPECT_EQ(o["link"].toString(), QStringLiteral("TCP 127.0.0.1:%1").arg(sim.port()));
        EXPECT_EQ(o["meterId"].toInt(), 1);
        EXPECT_EQ(o["user"].toString(), AuditUserName());
    }
    // The order matters beyond this line: all[1] is taken as the clock record and all[2] as the
    // volume record below.
    EXPECT_EQ(ops, (QStringList{"Transmit parameters", "Set clock", "Set section volume"}));
    // A send reads nothing from the meter first.
    EXPECT_FALSE(all[0].toObject()["compared"].toBool());
    const QJsonObject clock = all[1].toObject()["changes"].toArray()[0].toObject();
    EXPECT_EQ(clock["label"].toString(), "Clock");
    EXPECT_EQ(clock["new"].toString(), "01/04/2027 10:00:00");
    EXPECT_EQ(all[2].toObject()["changes"].toArray()[0].toObject()["label"].toString(), "Section 2.SectionVolume");

    r = pelion({"audit"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // One heading and at least one line for each of the three records; the indented change lines
    // come on top of these four.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Time")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("Operation"));
    EXPECT_TRUE(r.out.contains("    (not compared: nothing received before)")) << r.out.toStdString();
    // The old value shows as ? because the command sets the clock without a known previous value
    // to print.
    EXPECT_TRUE(r.out.contains("    Clock: ? -> 01/04/2027 10:00:00")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("    Section 2.SectionVolume: ? -> 100.0")) << r.out.toStdString();

    // --since: an hour from now keeps nothing, a past day everything.
    const QString later = QDateTime::currentDateTime().addSecs(3600).toString("yyyy-MM-ddTHH:mm");
    // The bound lies an hour ahead of all three records, so the filter must leave an empty array
    // and still exit with 0.
    EXPECT_TRUE(auditJson({"--since", later}).isEmpty());
    EXPECT_EQ(auditJson({"--since", "2000-01-01"}).size(), 3);
    r = pelion({"audit", "--since", later});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
}

TEST_F(AuditCli, AFailedSendIsRecordedWithWhatPelionSaid)
{
    // The meter refuses every multiple-register write.
    ASSERT_TRUE(sim.startTcp("2930", {"--faults", "exception:16"})) << sim.error().toStdString();
    // The receive has to succeed under the fault, since it makes the file that the send needs; it
    // only reads, and the fault is limited to writes.
    ProgramRun r = pelion(QStringList{"receive"} + link("2930") + QStringList{"-o", work + "/a.cfg"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion(QStringList{"send"} + link("2930") + QStringList{work + "/a.cfg", "--yes"});
    ASSERT_EQ(r.exitCode, 1);
    const QJsonArray all = auditJson();
    ASSERT_EQ(all.size(), 1);
    const QString result = all[0].toObject()["result"].toString();
    EXPECT_TRUE(result.startsWith("Parameter transmission failed at register index")) << result.toStdString();
    // The text stored in the record must be the same one the user saw on stderr, not a second
    // wording of the failure.
    EXPECT_TRUE(r.err.contains(result)) << r.err.toStdString();
}

TEST_F(AuditCli, A3640LogSetupChangeListsTheFieldsItChanges)
{
    ASSERT_TRUE(sim.startTcp("3640", {"--log-interval", "60"})) << sim.error().toStdString();
    // The simulator starts with a 60 s interval, that is 0:01:00, so asking for 0:15:00 moves the
    // minute field from 1 to 15. That is why Datalog.MainMinute must be among the labels.
    ProgramRun r = pelion(QStringList{"log", "setup"} + link("3640") + QStringList{"--set", "interval=0:15:00", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = pelion(QStringList{"log", "setup"} + link("3640") + QStringList{"--set", "interval=0:20:00"});
    EXPECT_EQ(r.exitCode, 1) << "not confirmed: nothing goes out, nothing is recorded";
    const QJsonArray all = auditJson();
    ASSERT_EQ(all.size(), 1);
    const QJsonObject first = all[0].toObject();
    EXPECT_EQ(first["operation"].toString(), "Datalog setup");
    EXPECT_EQ(first["result"].toString(), "ok");
    EXPECT_EQ(first["family"].toString(), "3640");
    // Unlike the 2930 send above, this change is compared with the setup the meter had, which is
    // what makes a list of changed fields possible.
    EXPECT_TRUE(first["compared"].toBool());
    QStringList labels;
    for (const QJsonValue& c : first["changes"].toArray())
        labels.append(c.toObject()["label"].toString());
    EXPECT_TRUE(labels.contains("Datalog.MainMinute")) << labels.join(", ").toStdString();
}

TEST_F(AuditCli, HostileOrTornLinesPrintSafelyAndUsageErrorsExit2)
{
    AuditRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.operation = "Transmit parameters";
    // Printed raw, the line break would make the rest of the name look like a record of its own,
    // and the escape sequence in the link would clear the terminal.
    r.user = "evil\n2027-01-01 00:00:00  root";
    r.link = "\x1b[2J=cmd";
    r.result = "ok";
    ASSERT_TRUE(AppendAuditRecord(work + "/audit.log", r));
    QFile f(work + "/audit.log");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("{\"time\":\"2027-01-04T19:20:01Z\",\"operat");   // a crash mid-append
    f.close();

    ProgramRun run = pelion({"audit"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // The heading and one record: a raw line break in the user name would give a third line, and
    // so would the torn record.
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[1].contains("evil\\n2027-01-01 00:00:00  root")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("\\x1b[2J=cmd"));
    EXPECT_FALSE(run.out.contains('\x1b'));
    // The count of unreadable lines goes to stderr, so stdout stays parseable for the --json run
    // that follows.
    EXPECT_TRUE(run.err.contains("1 line(s)")) << run.err.toStdString();

    const QJsonArray all = auditJson();
    ASSERT_EQ(all.size(), 1);
    // Escaping belongs to the table only; JSON gives the name back with its real line break.
    EXPECT_EQ(all[0].toObject()["user"].toString(), r.user);

    // A date that does not parse, an option without its value, a stray argument, and --file
    // without a path: all are usage errors, apart from the exit code 1 of a log that cannot be
    // read.
    for (const QStringList& args : {QStringList{"audit", "--since", "yesterday"}, QStringList{"audit", "--since"},
                                    QStringList{"audit", "extra"}, QStringList{"audit", "--file"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(pelion(args).exitCode, 2);
    }
    // A log that cannot be read.
    const QString other = testenv::freshDir(QStringLiteral("audit-unreadable"));
    // A folder named audit.log exists but cannot be read as a file. This works for every user,
    // whereas removed read permission would not stop root.
    ASSERT_TRUE(QDir(other).mkdir("audit.log"));
    run = runPelion({"audit"}, other);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("audit.log")) << run.err.toStdString();
    // The work folder holds a readable log at this point, so exit code 1 shows that --file is used
    // in place of it.
    EXPECT_EQ(pelion({"audit", "--file", other + "/audit.log"}).exitCode, 1);
    // No log yet: nothing to print.
    run = runPelion({"audit", "--json"}, testenv::freshDir(QStringLiteral("audit-none")));
    // A missing log counts as an empty one and succeeds, in contrast to the unreadable one above.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array().size(), 0);
}

}  // namespace
