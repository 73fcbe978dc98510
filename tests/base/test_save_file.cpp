// Saving by temporary file and rename, all-or-none appends, and opening
// outside files for reading only when they are regular files.
#include "base/inistore.h"
#include "base/regular_file.h"
#include "base/save_file.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testfiles;

using savefile_testing::Fault;
using savefile_testing::Stage;

// Tests here work on real files in a fresh folder and judge each operation by its return value,
// the error it reports, the contents left behind and often the whole folder listing, where a stray
// temporary would show. Failures come from a fault set through free functions, not passed to the
// call under test. It therefore stays armed until it is cleared, and this guard ties it to a
// scope. Prepare files before the guard is built, and end its scope before any step that has to
// succeed.
struct FaultGuard {
    explicit FaultGuard(const Fault& f) { savefile_testing::injectFault(f); }
    ~FaultGuard() { savefile_testing::clearFault(); }
};

// Opening a pipe for reading normally waits for a writer, and none ever comes here, so code that
// opens it carelessly hangs instead of failing. The check is an EXPECT because ASSERT cannot be
// used in a function that returns a value.
QString makeFifo(const QString& path)
{
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    return path;
}

}  // namespace

TEST(SaveFile, ReplacesTheTargetAndKeepsItsPermissions)
{
    const QString dir = testenv::freshDir();
    const QString path = dir + "/plant.cfg";
    writeAll(path, "old");
    // 0640 is neither the 0600 of a typical private temporary nor the 0644 that a umask of 022
    // gives, so finding it afterwards means the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Starts at -1 so that the 0 checked below must have been stored by the successful call.
    int error = -1;
    ASSERT_TRUE(SaveFileContent(path, "new contents", &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readAll(path), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir), QStringList{"plant.cfg"});

    // A link stays a link; the file it names gets the contents.
    ASSERT_TRUE(QFile::link(path, dir + "/current.cfg"));
    // Renaming onto the link's own name would turn it into a regular file and leave plant.cfg with
    // the old contents; the two checks below catch each half of that.
    ASSERT_TRUE(SaveFileContent(dir + "/current.cfg", "through the link"));
    EXPECT_TRUE(QFileInfo(dir + "/current.cfg").isSymLink());
    EXPECT_EQ(readAll(path), "through the link");
}

TEST(SaveFile, AFailureAtAnyStepKeepsTheOldFileAndLeavesNothingBehind)
{
    struct Case {
        const char* what;
        Fault fault;
    };
    // The last number is how many passes of the stage succeed before one fails: 0 hits the first,
    // 2 the third.
    const Case cases[] = {
        {"full disk on the first write", {Stage::Write, ENOSPC, 0}},
        {"full disk on a later write", {Stage::Write, ENOSPC, 2}},
        {"read-only folder", {Stage::Create, EROFS, 0}},
        {"failing sync", {Stage::Sync, EIO, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::freshDir();
        const QString path = dir + "/m.acd";
        writeAll(path, "the good file");
        FaultGuard guard(c.fault);
        SaveFile file(path);
        bool ok = file.open();
        // Four writes are enough to reach the fault that lets two pass. With the Create fault
        // open() already fails and the loop is skipped; with the Sync fault all four succeed and
        // commit() has to fail.
        for (int i = 0; ok && i < 4; ++i)
            ok = file.write("0123456789");
        ok = ok && file.commit();
        EXPECT_FALSE(ok);
        EXPECT_EQ(file.error(), c.fault.error);
        EXPECT_FALSE(file.commit());   // a failed save stays failed
        EXPECT_EQ(readAll(path), "the good file");
        // The SaveFile object is still alive here, so the temporary must be removed by the failing
        // calls, not left to the destructor.
        EXPECT_EQ(entries(dir), QStringList{"m.acd"});
    }
}

TEST(SaveFile, DevicesArePassedThroughAndFoldersRefused)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    int error = 0;
    // Every write to /dev/full fails with ENOSPC, so this error shows that the bytes went to the
    // device itself and not to a temporary beside it.
    EXPECT_FALSE(SaveFileContent("/dev/full", QByteArray(5000, 'x'), &error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());   // still the device
    EXPECT_TRUE(SaveFileContent("/dev/null", "x", &error));
    const QString dir = testenv::freshDir();
    EXPECT_FALSE(SaveFileContent(dir, "x", &error));
    EXPECT_EQ(error, EISDIR);
    // Missing parent folders are reported, not created.
    EXPECT_FALSE(SaveFileContent(dir + "/no/such/folder/x.cfg", "x", &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(SaveFile, TheNextSaveRemovesTemporariesOfKilledSavesOnly)
{
    const QString dir = testenv::freshDir();
    const QString path = dir + "/m.cfg";
    writeAll(path, "before");

    // A save killed between its sync and its rename.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set after the fork and so exists only in the child; the parent's saves
        // further down run without it. SIGKILL cannot be caught, so no destructor gets to remove
        // the temporary.
        savefile_testing::setBeforeRename([](const QString&) { ::raise(SIGKILL); });
        SaveFile file(path);
        if (file.open() && file.write("half-saved"))
            file.commit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the hook never ran, the child would reach _exit(0) and be reported as a normal exit,
    // which fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readAll(path), "before");
    const QStringList left = entries(dir);
    ASSERT_EQ(left.size(), 2);
    const QString stray = left[0] == "m.cfg" ? left[1] : left[0];
    EXPECT_TRUE(stray.startsWith(".m.cfg.pelion-save-")) << stray.toStdString();

    // A save that is still running holds its temporary locked; names that
    // only look alike are somebody else's.
    const QString running = dir + "/.other.cfg.pelion-save-Ab12Cd";
    writeAll(running, "in progress");
    // An flock belongs to the open file description, so it also holds against a separate open() in
    // this same process. It lasts until the descriptor is closed.
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Each name breaks one part of the pattern: a suffix of eight characters instead of six, no
    // leading dot, no marker at all, and an underscore among the letters and digits.
    const QStringList foreign{".m.cfg.pelion-save-toolong1", "m.cfg.pelion-save-Ab12Cd", "m.cfg.AbCdEf",
                              ".m.cfg.pelion-save-Ab_2Cd"};
    for (const QString& name : foreign)
        writeAll(dir + "/" + name, "keep");

    ASSERT_TRUE(SaveFileContent(dir + "/elsewhere.cfg", "x"));   // any save into the folder
    // Seven names: the four foreign ones, the locked temporary and two saved files. The killed
    // save's stray is missing, although the save that removed it was for a different target.
    QStringList expected = foreign + QStringList{".other.cfg.pelion-save-Ab12Cd", "elsewhere.cfg", "m.cfg"};
    expected.sort();
    QStringList now = entries(dir);
    now.sort();
    EXPECT_EQ(now, expected);
    ::close(lock);
    ASSERT_TRUE(SaveFileContent(path, "after"));
    EXPECT_FALSE(QFile::exists(running));   // its save is gone now
    EXPECT_EQ(readAll(path), "after");
}

TEST(AppendAllOrNone, ARecordReachesAllOfItsFilesOrNone)
{
    struct Case {
        const char* what;
        Fault fault;
        qsizetype failing;
    };
    // Q1.csv and V.csv exist beforehand, T1.csv and S.csv do not. With the third file full, Q1.csv
    // and T1.csv have already been written, so one must be cut back to its first line and the
    // other deleted. The Create count of 3 reaches S.csv, so opening an existing file counts as a
    // pass too.
    const Case cases[] = {
        {"first file full", {Stage::Write, ENOSPC, 0}, 0},
        {"third file full", {Stage::Write, ENOSPC, 2}, 2},
        {"last file cannot be created", {Stage::Create, EROFS, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::freshDir();
        const QStringList names{"Q1.csv", "T1.csv", "V.csv", "S.csv"};
        writeAll(dir + "/Q1.csv", "line 1\r\n");
        writeAll(dir + "/V.csv", "line 1\r\n");
        std::vector<AppendItem> items;
        for (const QString& n : names)
            items.push_back({dir + "/" + n, "line 2\r\n"});
        AppendFailure why;
        {
            // The inner block disarms the fault before the same items are appended again below.
            FaultGuard guard(c.fault);
            EXPECT_FALSE(AppendAllOrNone(items, &why));
        }
        EXPECT_EQ(why.item, c.failing);
        EXPECT_EQ(why.error, c.fault.error);
        EXPECT_EQ(why.opening, c.fault.stage == Stage::Create);
        EXPECT_EQ(readAll(dir + "/Q1.csv"), "line 1\r\n");
        EXPECT_EQ(readAll(dir + "/V.csv"), "line 1\r\n");
        EXPECT_EQ(entries(dir), (QStringList{"Q1.csv", "V.csv"}));   // the files it created are gone

        ASSERT_TRUE(AppendAllOrNone(items, &why));
        for (const QString& n : names)
            EXPECT_TRUE(readAll(dir + "/" + n).endsWith("line 2\r\n")) << n.toStdString();
    }
}

TEST(AppendAllOrNone, APipeOfASeriesFileNameDoesNotBlock)
{
    const QString dir = testenv::freshDir();
    makeFifo(dir + "/E.csv");
    QElapsedTimer clock;
    clock.start();
    AppendFailure why;
    // The pipe comes second, so Q1.csv shows that a file handled earlier does not survive the
    // refusal of a later one.
    EXPECT_FALSE(AppendAllOrNone({{dir + "/Q1.csv", "x\n"}, {dir + "/E.csv", "x\n"}}, &why));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(why.item, 1);
    EXPECT_TRUE(why.opening);
    EXPECT_FALSE(QFile::exists(dir + "/Q1.csv"));
}

TEST(RegularFile, OnlyRegularFilesOpenAndLinksStayInTheirFolder)
{
    const QString dir = testenv::freshDir("set");
    const QString outside = testenv::freshDir("outside");
    writeAll(dir + "/a.csv", "a");
    writeAll(outside + "/b.csv", "b");
    ASSERT_TRUE(QDir().mkpath(dir + "/sect1"));
    writeAll(dir + "/sect1/c", "c");
    makeFifo(dir + "/pipe.csv");
    ASSERT_TRUE(QFile::link(dir + "/a.csv", dir + "/inside.csv"));
    ASSERT_TRUE(QFile::link(outside + "/b.csv", dir + "/out.csv"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero.csv"));
    // A relative link is resolved from the folder that holds it, so this needs both fresh folders
    // to have the same parent.
    ASSERT_TRUE(QFile::link("../" + QFileInfo(outside).fileName() + "/b.csv", dir + "/relative.csv"));

    struct Case {
        const char* name;
        bool confined;
        int error;   // 0: opens
    };
    // EXDEV marks a link that leads out of the confining folder; out.csv opens once the
    // confinement is dropped. Devices and pipes give EINVAL, folders EISDIR.
    const Case cases[] = {
        {"a.csv", true, 0},          {"sect1/c", true, 0},       {"inside.csv", true, 0},
        {"out.csv", true, EXDEV},    {"out.csv", false, 0},      {"relative.csv", true, EXDEV},
        {"zero.csv", false, EINVAL}, {"pipe.csv", false, EINVAL}, {"sect1", false, EISDIR},
        {"missing.csv", false, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.confined ? " inside" : ""));
        const QString path = dir + "/" + c.name;
        // An empty folder name means no confinement.
        const QString folder = c.confined ? dir : QString();
        // Cleared so that an error left by an earlier case cannot pass for this one's.
        errno = 0;
        QFile file;
        const bool opened = OpenRegularFile(file, path, folder);
        EXPECT_EQ(opened, c.error == 0);
        if (!opened)
            EXPECT_EQ(errno, c.error);
        else
            EXPECT_FALSE(file.readAll().isEmpty());
        EXPECT_EQ(IsRegularFile(path, folder), c.error == 0);
    }
}

TEST(RegularFile, ASettingsFileThatIsAPipeReadsAsDefaultsWithoutBlocking)
{
    ScriptedHost host;
    const QString file = makeFifo(testenv::freshDir() + "/Pelion32.set");
    EXPECT_EQ(GetString("Application", "Last", "none", file), "none");
    EXPECT_EQ(GetInteger("Application", "flg", 7, file), 7);
    EXPECT_FALSE(SetInteger("Application", "flg", 1, file));   // never replaced
    EXPECT_FALSE(QFileInfo(file).isFile());
}

TEST(RegularFile, AFailedSettingsWriteIsNamed)
{
    ScriptedHost host;
    const QString file = testenv::freshDir() + "/Pelion32.set";
    ASSERT_TRUE(SetInteger("Application", "flg", 1, file));
    {
        FaultGuard guard({Stage::Write, ENOSPC, 0});
        EXPECT_FALSE(SetInteger("Application", "flg", 2, file));
    }
    // The default of 0 differs from both written values, so the result tells a lost entry (0), the
    // kept one (1) and the failed write (2) apart.
    EXPECT_EQ(GetInteger("Application", "flg", 0, file), 1);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Error code %1 writing file\n%2").arg(ENOSPC).arg(file)});
}
