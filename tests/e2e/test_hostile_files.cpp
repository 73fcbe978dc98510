// The program in a hostile environment: every kind of file it saves against
// a full disk, a read-only folder and a failing sync; the real pelion on a
// full or read-only tmpfs and with stdout on /dev/full; and files that are
// not what their names say - parameter files of random bytes or NaNs, data
// sets with pipes and links - against pelion and pelion-sim.
#include "base/file_utils.h"
#include "base/inistore.h"
#include "base/save_file.h"
#include "common/program_run.h"
#include "common/scripted_host.h"
#include "common/sim_process.h"
#include "common/test_env.h"
#include "common/test_files.h"
#include "params/binary_param_file.h"
#include "params/param_compare.h"
#include "params/param_file.h"
#include "params/param_print_renderer.h"
#include "params/text_param_file.h"
#include "widgets/picture_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace testfiles;

using savefile_testing::Fault;
using savefile_testing::Stage;

// pelion with stdout going to a file of our choice (e.g. /dev/full).
ProgramRun pelionTo(const QStringList& args, const QString& stdoutFile, const QString& workDir = {})
{
    // Because stdout goes to a file, the returned ProgramRun has its out field left empty; callers
    // can judge only the exit code and stderr. Standard input is the null device, so a question
    // from the program meets end of file and cannot stall the test.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(stdoutFile);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    testenv::endWithTestProcess(p);
    p.start(testenv::binDir() + "/pelion", args);
    ProgramRun r;
    // Ten seconds to start and sixty to finish. Past either limit the process is killed and waited
    // for, so it is gone before its QProcess is destroyed, and the result carries an explanation
    // in err in place of the program's own text.
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "pelion did not run to its end";
        return r;
    }
    // A crash has no exit code of its own to report. It becomes -1, which matches neither the 0
    // nor the 1 that the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A small tmpfs of its own: mounting needs root (CI runs as root); without
// it the tests that need one skip.
class SmallTmpfs {
public:
    // A failed mount does not throw; the object is still built and ok() tells the test whether to
    // go on or skip. The size option is what makes the disk small enough to fill quickly.
    explicit SmallTmpfs(int kilobytes) : m_dir(testenv::freshDir("tmpfs"))
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
        // errno has to be read straight after mount, before another call can overwrite it. why()
        // turns it into text later.
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallTmpfs()
    {
        // Only a mount that succeeded is undone. MNT_DETACH takes the file system out of the tree
        // at once even if some file on it is still open, where a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    bool ok() const { return m_mounted; }
    QString why() const { return QStringLiteral("no tmpfs could be mounted (%1): needs root").arg(QString::fromLocal8Bit(std::strerror(m_error))); }
    QString dir() const { return m_dir; }
    // Takes every block that is left.
    void fill()
    {
        // Unbuffered, so each write reaches the file system and a full disk shows up in its return
        // value; with buffering the loop would run on past the end. The first short or failed
        // write ends it. A 256 KB disk holds at most 64 of these 4,096-byte blocks, fewer when
        // other files are already there.
        QFile f(m_dir + "/filler");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
    }
    void free() { QFile::remove(m_dir + "/filler"); }
    bool readOnly()
    {
        // A remount replaces the mount flags, so nosuid and nodev are given again to keep them.
        // The kernel refuses to turn a mount read-only while a file on it is open for writing, in
        // which case this returns false.
        return ::mount(nullptr, QFile::encodeName(m_dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }

private:
    QString m_dir;
    // Decides whether the destructor has anything to unmount.
    bool m_mounted = false;
    int m_error = 0;
};

// One save of each kind the program writes, into `path` (whose old contents
// must survive a failure); what it told the operator lands in `said`.
struct SaveKind {
    const char* name;
    // The ending matters beyond the name: the test recognises the data-set record by .csv when it
    // decides whether a message is due.
    const char* file;
    // Returns false when the save failed. Of the kinds below only the picture writes to said;
    // messages from the others are looked for in the ScriptedHost, so a check has to read both.
    std::function<bool(const QString& path, QString& said)> save;
};

// The parameter savers share one set with default values. Each lambda holds its own shared_ptr to
// it, so the set outlives this function for as long as an entry of the returned list exists.
std::vector<SaveKind> saveKinds()
{
    const auto set = std::make_shared<ParameterSet>(ParameterSet::forModel(ModelCode::M2930));
    set->applyDefaults();
    return {
        {"binary parameter file", "m.acd", [set](const QString& path, QString&) { return saveBinary(*set, ModelCode::M2930, path); }},
        {"text parameter file", "m.cfg", [set](const QString& path, QString&) { return writeTextFile(*set, ModelCode::M2930, path); }},
        {"printout PDF", "m.pdf",
         [set](const QString& path, QString&) { return printParametersToPdf(path, *set, ModelCode::M2930, "T"); }},
        {"window picture", "m.bmp",
         [](const QString& path, QString& said) {
             QImage image(40, 30, QImage::Format_RGB32);
             image.fill(Qt::blue);
             return WriteBmpFile(image, path, &said);
         }},
        {"settings", "Pelion32.set",
         [](const QString& path, QString&) { return SetString("Application", "Last", "x.cfg", path); }},
        {"data-set record", "03152024 S.csv",
         [](const QString& path, QString&) {
             // One record spans two files: a new Q1 file beside path, then path itself. A failure
             // must undo both halves, which shows as a folder listing without Q1 and the old bytes
             // in path.
             const QString folder = QFileInfo(path).path();
             return AppendRecordLines({{folder + "/03152024 Q1.csv", "03/15/24 10:00:00,1,2\r\n"},
                                       {path, "03/15/24 10:00:00,3,4\r\n"}});
         }},
    };
}

// Written to each target before a save is attempted. Comparing the bytes afterwards reveals a file
// that was truncated, replaced or appended to.
const char kOld[] = "the file as it was\r\n";

}  // namespace

// Takes six kinds of save through three conditions, 18 cases in all. The faults are injected
// inside this process, so no real full disk and no root rights are needed. Each case has its own
// folder and its own host, which keeps the files and messages of one case out of the next.
TEST(HostileDisk, EverySaveFailsCleanlyAndSaysWhichFile)
{
    struct Condition {
        const char* name;
        Fault fault;
    };
    // Each fault names the step of a save that fails and the errno it fails with, so creating,
    // writing and syncing are each broken on their own.
    const Condition conditions[] = {
        {"full disk", {Stage::Write, ENOSPC, 0}},
        {"read-only folder", {Stage::Create, EROFS, 0}},
        {"failed flush", {Stage::Sync, EIO, 0}},
    };
    for (const SaveKind& kind : saveKinds()) {
        for (const Condition& c : conditions) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            ScriptedHost host;
            const QString dir = testenv::freshDir();
            const QString path = dir + "/" + kind.file;
            writeAll(path, kOld);
            // Taken once the old file is in place, so the listing afterwards must again hold that
            // file and nothing else.
            const QStringList before = entries(dir);
            QString said;
            // The fault is active for the one save only. It is cleared before the checks, so an
            // early failure there cannot leave it behind for the next case.
            savefile_testing::injectFault(c.fault);
            const bool ok = kind.save(path, said);
            savefile_testing::clearFault();
            EXPECT_FALSE(ok);
            EXPECT_EQ(readAll(path), kOld);
            EXPECT_EQ(entries(dir), before);   // no temporary, no half record
            // Joins the two ways a message can reach the operator, so the check does not depend on
            // which one a kind uses.
            const QString told = said + host.messages().join('\n');
            // A record appended to a file it cannot open is the caller's to report.
            if (!(c.fault.stage == Stage::Create && QByteArray(kind.file).endsWith(".csv"))) {
                // Only the folder part is required, because a data-set record may fail on either
                // of its two files.
                EXPECT_TRUE(told.contains(dir + "/")) << told.toStdString();
            }
        }
    }
}

TEST(HostileDisk, TheProgramOnAFullOrReadOnlyDiskFailsAndKeepsTheOldFiles)
{
    // Unlike the injected faults above, this test needs a real file system, since pelion runs as a
    // separate process. Without root there is no mount and the test skips.
    SmallTmpfs disk(256);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    const QStringList link{"--model", "2930", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    ScriptedHost host;
    const QString work = testenv::freshDir();
    // The source file is kept off the small disk, so reading it works in both states and a failure
    // can come only from the output.
    ASSERT_TRUE(writeTextFile(ParameterSet::forModel(ModelCode::M2930), ModelCode::M2930, work + "/in.cfg"));
    const QString full = disk.dir();
    // These must exist before the disk is filled, since there is no room for them afterwards. The
    // runs also try new.acd, which is left out here because it must not come into being.
    const QStringList targets{"m.acd", "m.cfg", "existing.acd", "p.pdf"};
    for (const QString& t : targets)
        writeAll(full + "/" + t, kOld);

    const QList<QStringList> runs{
        {"convert", work + "/in.cfg", full + "/m.acd", "--model", "2930"},
        {"convert", work + "/in.cfg", full + "/m.cfg", "--model", "2930"},
        {"convert", work + "/in.cfg", full + "/new.acd", "--model", "2930"},
        QStringList{"receive"} + link + QStringList{"-o", full + "/existing.acd"},
        {"show", work + "/in.cfg", "--model", "2930", "--pdf", full + "/p.pdf"},
    };
    // The order matters: filling needs a writable disk, so the read-only state comes second. The
    // filler file stays in place and is therefore part of the expected listing both times.
    for (const char* state : {"full", "read-only"}) {
        if (QByteArray(state) == "full")
            disk.fill();
        else
            ASSERT_TRUE(disk.readOnly());
        for (const QStringList& args : runs) {
            SCOPED_TRACE(std::string(state) + ": " + args.join(' ').toStdString());
            const ProgramRun r = runPelion(args, work);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(full + "/")) << r.err.toStdString();   // names the file
        }
        for (const QString& t : targets)
            EXPECT_EQ(readAll(full + "/" + t), kOld) << t.toStdString();
        // An exact listing also catches leftovers: a temporary file or a partly written new.acd
        // would be an extra entry. Sorting puts filler between existing.acd and m.acd, in the
        // order the listing has.
        QStringList expected = targets + QStringList{"filler"};
        expected.sort();
        EXPECT_EQ(entries(full), expected);
    }
}

TEST(HostileDisk, ResultsThatCannotReachStdoutFailTheVerb)
{
    // Writes to /dev/full fail with ENOSPC, as on a disk with no space, and need no special
    // rights.
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ScriptedHost host;
    const QString work = testenv::freshDir();
    ASSERT_TRUE(saveBinary(ParameterSet::forModel(ModelCode::M2930), ModelCode::M2930, work + "/a.acd"));
    ASSERT_TRUE(QDir().mkpath(work + "/set"));
    // One line in one series file is the smallest set with a record 1, so both dataset commands
    // have something to print.
    writeAll(work + "/set/03152024 S.csv", "03/15/24 10:00:00,1,2\r\n");
    const QList<QStringList> runs{
        {"show", work + "/a.acd"},
        {"diff", work + "/a.acd", work + "/a.acd"},
        {"dataset", "info", work + "/set"},
        {"dataset", "record", work + "/set", "1", "--json"},
        {"--help"},
        {"--version"},
        {"show", "--help"},
    };
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // The control run: the same command must succeed when its output can go somewhere. Only
        // then does the exit code of 1 below point to the failed output and not to the arguments.
        EXPECT_EQ(pelionTo(args, "/dev/null").exitCode, 0);
        const ProgramRun r = pelionTo(args, "/dev/full");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("the output could not be written")) << r.err.toStdString();
    }
    // A PDF onto the device itself.
    const ProgramRun pdf = runPelion({"show", work + "/a.acd", "--pdf", "/dev/full"});
    EXPECT_EQ(pdf.exitCode, 1);
    EXPECT_TRUE(pdf.err.contains(QStringLiteral("Error code %1 writing file\n/dev/full").arg(ENOSPC))) << pdf.err.toStdString();
}

TEST(HostileDisk, LoggingThatMeetsAFullDiskKeepsEveryRecordWhole)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp("2930+")) << sim.error().toStdString();
    const QString work = testenv::freshDir();
    const QString set = work + "/Data/Data-1";
    // Started directly and not through a helper that waits for the end, because the test has to
    // change a file while the program is still polling.
    QProcess poll;
    poll.setStandardInputFile(QProcess::nullDevice());
    poll.setWorkingDirectory(work);
    testenv::endWithTestProcess(poll);
    // The interval leaves a gap between the second and third polls in which the file can be
    // swapped.
    poll.start(testenv::binDir() + "/pelion", {"poll", "--model", "2930+", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                                               "--count", "3", "--interval", "600", "--log"});
    // Once two polls are in, one series file in the middle of a record
    // becomes a full disk (the totals are the last file of a record).
    QElapsedTimer clock;
    clock.start();
    // The pattern has a space before the S, so it matches the totals but not the ES file. Since
    // the totals are written last, two lines there mean that two records are complete in the other
    // files as well. Before the file exists the count is 0.
    const auto totalsLines = [&] {
        const QStringList totals = QDir(set).entryList({"* S.csv"}, QDir::Files);
        return totals.isEmpty() ? 0 : readAll(set + "/" + totals[0]).count('\n');
    };
    // Waiting 20 ms for the process to end doubles as the pause between looks at the file. The
    // loop gives up after 30 seconds, or sooner in effect if the program ends, which the next
    // check reports.
    while (totalsLines() < 2 && clock.elapsed() < 30000)
        poll.waitForFinished(20);
    // If the program had already ended, the third poll would have been logged before the swap and
    // the test would prove nothing.
    ASSERT_EQ(poll.state(), QProcess::Running) << poll.readAllStandardError().toStdString();
    QStringList files = QDir(set).entryList({"* EL.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString victim = set + "/" + files[0];
    // The link is made under another name and then renamed over the file. rename replaces the
    // target in one step, so the program cannot find the name missing and create a regular file
    // there. QFile's own rename would refuse, because the target exists.
    ASSERT_TRUE(QFile::link("/dev/full", victim + ".link"));
    ASSERT_EQ(::rename(QFile::encodeName(victim + ".link").constData(), QFile::encodeName(victim).constData()), 0);
    ASSERT_TRUE(poll.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(poll.readAllStandardError());
    EXPECT_EQ(poll.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("File System Error: Unable to write data record to file\n" + victim)) << err.toStdString();
    EXPECT_TRUE(err.contains("Datalogging will be turned off")) << err.toStdString();
    files = QDir(set).entryList(QDir::Files);
    // The swapped file is left out because its two lines went with the old file, and reading
    // /dev/full gives zero bytes without end.
    files.removeAll(QFileInfo(victim).fileName());
    // Makes sure the loop below has files to look at; over an empty list it would pass without
    // checking anything.
    ASSERT_GE(files.size(), 10) << files.join(' ').toStdString();
    for (const QString& f : files)
        EXPECT_EQ(readAll(set + "/" + f).count('\n'), 2) << f.toStdString();   // the third poll is in none
}

TEST(HostileFiles, WhatIsNotAParameterFileIsRefusedEverywhere)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    const QStringList link{"--model", "2930", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    const QString work = testenv::freshDir();
    ScriptedHost host;
    ASSERT_TRUE(writeTextFile(ParameterSet::forModel(ModelCode::M2930), ModelCode::M2930, work + "/good.cfg"));
    // The bytes come from a formula and not from a random source, so each run tests the same file.
    // The product wraps at 32 bits, and the conversion to char keeps the low 8 bits of the shifted
    // value: entry 0 is 0x00, entry 1 is 0xBB.
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 2654435761u) >> 13);
    const QString text = QString::fromLatin1(readAll(work + "/good.cfg"));
    // Takes a good parameter file and stores it as UTF-16 behind a byte order mark, two bytes per
    // character. The wording is right and only the encoding is wrong, and it must still be
    // refused.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const std::pair<const char*, QByteArray> contents[] = {
        {"empty", ""}, {"random", random}, {"nul", QByteArray(2056, '\0')}, {"utf16", utf16}};

    // The meter's parameters before any of the refused sends, for comparison with those at the
    // end.
    ASSERT_EQ(runPelion(QStringList{"receive"} + link + QStringList{"-o", work + "/before.acd"}).exitCode, 0);
    for (const auto& [name, bytes] : contents) {
        SCOPED_TRACE(name);
        const QString bad = work + "/" + name + ".cfg";
        writeAll(bad, bytes);
        // Four verbs that read a parameter file, each with the bad one as input. --yes answers the
        // confirmation in advance, so send can fail only over the file and not over an unanswered
        // question.
        const QList<QStringList> runs{
            {"convert", bad, work + "/out.acd", "--model", "2930"},
            {"show", bad, "--model", "2930"},
            {"diff", bad, work + "/good.cfg", "--model", "2930"},
            QStringList{"--yes", "send"} + link + QStringList{bad},
        };
        for (const QStringList& args : runs) {
            SCOPED_TRACE(args.first().toStdString());
            const ProgramRun r = runPelion(args, work);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains("not a parameter file\n" + bad)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
        }
        EXPECT_FALSE(QFile::exists(work + "/out.acd"));
    }
    // The meter kept its parameters.
    ASSERT_EQ(runPelion(QStringList{"receive"} + link + QStringList{"-o", work + "/after.acd"}).exitCode, 0);
    // diff exits with 0 only for equal sets, so this compares the whole contents of the meter
    // before and after.
    const ProgramRun same = runPelion({"diff", work + "/before.acd", work + "/after.acd"});
    EXPECT_EQ(same.exitCode, 0) << same.out.toStdString();
}

TEST(HostileFiles, ValuesThatAreNoNumberAreNamedAndSentOnlyWhenForced)
{
    SimProcess sim;
    ASSERT_TRUE(sim.startTcp("2930")) << sim.error().toStdString();
    const QStringList link{"--model", "2930", "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    const QString work = testenv::freshDir();
    ScriptedHost host;
    ParameterSet set = ParameterSet::forModel(ModelCode::M2930);
    set.applyDefaults();
    // record() is copied into a local variable, so the changed value counts only once put() has
    // stored it back. Index 0 is the section that messages call Section1.
    SectionParams sec = set.record<SectionParams>(0);
    sec.PipeArea = std::numeric_limits<float>::quiet_NaN();
    set.put(0, sec);
    PathParams path = set.record<PathParams>(0);
    path.Angle = std::numeric_limits<float>::infinity();
    set.put(0, path);
    const QString acd = work + "/odd.acd";
    ASSERT_TRUE(saveBinary(set, ModelCode::M2930, acd));
    ASSERT_TRUE(writeTextFile(set, ModelCode::M2930, work + "/odd.cfg"));

    // A file holding NaN equals itself, and the printout shows nothing for it.
    for (const QString& f : {acd, work + "/odd.cfg"}) {
        // NaN is unequal to itself under ordinary float comparison, so a plain == would report a
        // difference between a file and itself.
        const ProgramRun diff = runPelion({"diff", f, f, "--model", "2930"});
        EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString();
        EXPECT_EQ(diff.out.trimmed(), "No Differences found");
    }
    const ProgramRun show = runPelion({"show", acd});
    EXPECT_EQ(show.exitCode, 0);
    // The line must still be printed, with nothing after the equals sign.
    EXPECT_TRUE(show.out.contains("\nPipe Area = \n")) << show.out.toStdString();
    EXPECT_FALSE(show.out.contains("nan") || show.out.contains("inf.0")) << show.out.toStdString();

    ASSERT_EQ(runPelion(QStringList{"receive"} + link + QStringList{"-o", work + "/before.acd"}).exitCode, 0);
    for (const QString& f : {acd, work + "/odd.cfg"}) {
        SCOPED_TRACE(f.toStdString());
        // Even with --yes the send is refused: that option answers questions but does not stand in
        // for --force.
        const ProgramRun refused = runPelion(QStringList{"--yes", "send"} + link + QStringList{f});
        EXPECT_EQ(refused.exitCode, 1);
        // Both fields must be named in one message, so the operator sees the full list and not
        // just the first hit.
        EXPECT_TRUE(refused.err.contains("[Section1] PipeArea, [Path1] Angle")) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains("--force")) << refused.err.toStdString();
        ASSERT_EQ(runPelion(QStringList{"receive"} + link + QStringList{"-o", work + "/after.acd"}).exitCode, 0);
        // Read back after each refusal, to show that no part of the set reached the meter before
        // the check stopped it.
        EXPECT_EQ(runPelion({"diff", work + "/before.acd", work + "/after.acd"}).exitCode, 0);
    }
    const ProgramRun forced = runPelion(QStringList{"--yes", "send"} + link + QStringList{acd, "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    ASSERT_EQ(runPelion(QStringList{"receive"} + link + QStringList{"-o", work + "/after.acd"}).exitCode, 0);
    const ProgramRun changed = runPelion({"diff", work + "/before.acd", work + "/after.acd"});
    // Here an exit code of 1 is the wanted result: diff found differences, so the forced values
    // did arrive.
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_TRUE(changed.out.contains("Section 1.PipeArea\t")) << changed.out.toStdString();
}

TEST(HostileFiles, AReceivedSetReadsBackFromItsTextFileAsItCame)
{
    ScriptedHost host;
    for (const char* model : {"3640", "2930", "2930+"}) {
        SCOPED_TRACE(model);
        SimProcess sim;
        ASSERT_TRUE(sim.startTcp(model)) << sim.error().toStdString();
        const QStringList link{"--model", model, "--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())};
        const QString work = testenv::freshDir();
        // The .acd holds the received words as they came; its text copy is what the meter's set writes.
        ASSERT_EQ(runPelion(QStringList{"receive"} + link + QStringList{"-o", work + "/r.acd"}).exitCode, 0);
        ASSERT_EQ(runPelion({"convert", work + "/r.acd", work + "/r.cfg"}).exitCode, 0);
        QString error;
        // The binary file is read without a model given; the one found in it is then passed on for
        // reading the text file.
        const auto acd = readParameterFile(work + "/r.acd", std::nullopt, error);
        const auto cfg = readParameterFile(work + "/r.cfg", acd->model, error);
        ASSERT_TRUE(acd && cfg) << error.toStdString();
        // Every value the text file carries is the meter's, bit for bit; a path
        // no section uses has no group in it and reads back as the defaults.
        const int32_t inUse = AllPathEnable(acd->set);
        // Comparing bit patterns exposes the smallest rounding in the text form, which a
        // comparison with a tolerance would hide.
        for (const ParamDifference& d : compareParameters(acd->set, cfg->set, FloatRule::SameBitsEqual)) {
            // Labels count paths from 1 and the mask from 0: a label starting "Path 7." is looked
            // up as index 6. A difference is accepted only for a path whose bit is not set; one in
            // a section or in a path in use fails the test.
            const QRegularExpressionMatch path = QRegularExpression("^Path (\\d+)\\.").match(d.label);
            EXPECT_TRUE(path.hasMatch() && !pathInMask(inUse, path.captured(1).toInt() - 1))
                << d.leftLine().toStdString() << " / " << d.right.toStdString();
        }
    }
}

TEST(HostileFiles, AnIsModeOutsideItsChoicesIsKeptInTextAndRefusedInBinary)
{
    const QString work = testenv::freshDir();
    ScriptedHost host;
    ParameterSet set = ParameterSet::forModel(ModelCode::M2930);
    set.applyDefaults();
    ASSERT_TRUE(writeTextFile(set, ModelCode::M2930, work + "/a.cfg"));
    QByteArray text = readAll(work + "/a.cfg");
    // The defaults write 0 here. If that line were not found the text would stay valid, the
    // conversion below would succeed, and the exit code check would fail, so a missed replacement
    // cannot go unnoticed.
    text.replace("IS/Non-IS/Burst = 0\r\n", "IS/Non-IS/Burst = -1\r\n");
    writeAll(work + "/a.cfg", text);

    const ProgramRun acd = runPelion({"convert", work + "/a.cfg", work + "/a.acd", "--model", "2930"});
    EXPECT_EQ(acd.exitCode, 1);
    EXPECT_TRUE(acd.err.contains("IS/Non-IS/Burst = -1 is none of its choices")) << acd.err.toStdString();
    EXPECT_FALSE(QFile::exists(work + "/a.acd"));
    // Converting from text to text must not refuse or correct the value.
    ASSERT_EQ(runPelion({"convert", work + "/a.cfg", work + "/b.cfg", "--model", "2930"}).exitCode, 0);
    // The leading line break makes the match cover the whole line, so the value cannot be part of
    // a longer one.
    EXPECT_TRUE(readAll(work + "/b.cfg").contains("\r\nIS/Non-IS/Burst = -1\r\n"));
}

TEST(HostileFiles, DataSetsWithPipesAndLinksAreReadWithoutHangingOrLeaving)
{
    const QString work = testenv::freshDir();
    const QString set = work + "/set";
    ASSERT_TRUE(QDir().mkpath(set));
    const QString p = "03152024";
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here,
    // so a reader that opened files by name alone would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(set + "/" + p + " E.csv").constData(), 0600), 0);
    // The one regular file in the set, so both records and the span must come from it.
    writeAll(set + "/" + p + " Q1.csv", "03/15/24 10:00:00,1.5,2.5\r\n03/15/24 10:01:00,3.5,4.5\r\n");
    // One link leads to a file outside the folder, the next to a device that yields data without
    // end. Neither may be taken for a series.
    ASSERT_TRUE(QFile::link("/etc/passwd", set + "/" + p + " V.csv"));
    ASSERT_TRUE(QFile::link("/dev/zero", set + "/" + p + " S.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(set + "/" + p + " ES.csv").constData(), 0600), 0);

    ProgramRun r = runPelion({"dataset", "info", set}, work, 20000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "kind: csv\nprefix: 03152024\nrecords: 2\nspan: 03/15/24 10:00:00 to 03/15/24 10:01:00");
    r = runPelion({"dataset", "record", set, "2", "--json"}, work, 20000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 3.5 is the first value on the second line of Q1. The totals and velocities belong to files
    // that are only links, so they read as null and the record itself still succeeds.
    EXPECT_TRUE(r.out.contains("\"SectionFlow\":[3.5,")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"TotalFlow\":null")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\"PathVelocity\":[null,null,null,null,null,null,null,null,null,null]"))
        << r.out.toStdString();
    r = runPelion({"dataset", "record", set, "3", "--json"}, work, 20000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
}

TEST(HostileFiles, RecordNumbersBeyondThirtyTwoBitsAreRefusedWithTheLimit)
{
    const QString work = testenv::freshDir();
    const QString set = work + "/bin";
    ASSERT_TRUE(QDir().mkpath(set));
    QFile log(set + "/LOG.bin");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // Gives 2147483653 records, five more than 2^31. The shift is done in 64 bits because 1 << 31
    // does not fit an int, and the size of about 1.4 TB needs 64 bits as well.
    const qint64 records = (qint64(1) << 31) + 5;
    // Growing the file writes no data, so it takes hardly any disk space where sparse files are
    // supported. A file system with a lower size limit refuses, and the test skips.
    if (!log.resize(records * 652))   // sparse
        GTEST_SKIP() << "this file system holds no file of " << records * 652 << " bytes";
    log.close();

    ProgramRun r = runPelion({"dataset", "info", set}, work);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // info reports the full count even though the last six records cannot be read, and says so on
    // stderr.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nrecords: %1\n").arg(records))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("records beyond 2147483647 cannot be read")) << r.err.toStdString();
    // The highest number accepted. It checks that the position in the file is worked out in more
    // than 32 bits.
    r = runPelion({"dataset", "record", set, "2147483647", "--json"}, work);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("{\"n\":2147483647,")) << r.out.toStdString();
    // The first number past the limit, the largest that fits 64 signed bits, and one too large
    // even for that. All three must end in the same usage error and not wrap round to some valid
    // record.
    for (const char* n : {"2147483648", "9223372036854775807", "99999999999999999999"}) {
        r = runPelion({"dataset", "record", set, n}, work);
        EXPECT_EQ(r.exitCode, 2) << n;
        EXPECT_TRUE(r.err.contains("the record number must be 1 to 2147483647")) << r.err.toStdString();
    }
}

TEST(HostileFiles, InfoAndRecordAgreeOnHowManyRecordsThereAre)
{
    const QString work = testenv::freshDir();
    const QByteArray line = "03/15/24 10:00:00,1.5,2.5\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> files;   // name, lines
        int records;
    };
    // In the first case the files disagree, with 20, 21 and 300 lines, and the set has 20 records.
    // In the second both files hold lines, but nothing in their names can serve as a prefix, so
    // there are no records.
    const Case cases[] = {
        {"one file longer than the first", {{"03152024 E.csv", 20}, {"03152024 Q1.csv", 21}, {"03152024 S.csv", 300}}, 20},
        {"names without a prefix", {{"..Q1.csv", 5}, {"..S.csv", 5}}, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString set = work + QStringLiteral("/set%1").arg(k++);
        ASSERT_TRUE(QDir().mkpath(set));
        for (const auto& [name, count] : c.files)
            writeAll(set + "/" + name, line.repeated(count));
        const ProgramRun info = runPelion({"dataset", "info", set});
        EXPECT_TRUE(info.out.contains(QStringLiteral("\nrecords: %1\n").arg(c.records))) << info.out.toStdString();
        // Tries the last record, the one after it, and 300. With 20 records, 21 still has lines in
        // two of the files and 300 in one, yet both must be refused.
        for (int n : {c.records, c.records + 1, 300}) {
            // With no records the first number would be 0, which is a usage error with another
            // exit code, so it is left out.
            if (n < 1)
                continue;
            const ProgramRun r = runPelion({"dataset", "record", set, QString::number(n), "--json"});
            EXPECT_EQ(r.exitCode, n <= c.records ? 0 : 1) << n;
            // Output must be there exactly when the record exists, so a refused number prints no
            // partial record.
            EXPECT_EQ(r.out.isEmpty(), n > c.records) << n;
        }
    }
}
