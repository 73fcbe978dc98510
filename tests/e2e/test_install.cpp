// The installed programs, run from a temporary prefix and from the unpacked
// .deb: each finds what it needs under its own prefix, not in the build tree.
#include "common/program_run.h"
#include "common/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Two tests obtain an installation in different ways, one with cmake --install into a fresh prefix
// and one by unpacking a newly packed .deb, and both hand the prefix to checkInstalledPrograms.
// That helper checks the layout first, then runs the self-test, the help text and a poll of a
// simulator, all with programs under the prefix. Both tests draw on the build tree in kBuildDir,
// which must already be built, since cmake --install copies files and builds nothing.
const QString kBuildDir = QStringLiteral(PELION_BUILD_DIR);

// The files an installation must hold, relative to its prefix.
const char* const kLayout[] = {
    "bin/pelion32",
    "bin/pelion",
    "bin/pelion-sim",
    "lib/pelion32/libplotix.so",
    "share/pelion32/help/index.html",
    "share/applications/pelion32.desktop",
    "share/icons/hicolor/scalable/apps/pelion32.svg",
    "share/man/man1/pelion.1.gz",
    "share/man/man1/pelion-sim.1.gz",
};

// Starts the installed simulator and gives its port; 0 when it did not come up.
quint16 startSimulator(QProcess& sim, const QString& program, const QString& model)
{
    testenv::endWithTestProcess(sim);
    // Port 0 lets the system pick a free port, so the real number is known only from the line the
    // simulator prints.
    sim.start(program, {"--model", model, "--tcp", "127.0.0.1:0"});
    if (!sim.waitForStarted(10000))
        return 0;
    QByteArray first;
    // Output may arrive in pieces, so they are joined until a whole line is there. The wait
    // returns false on a timeout or when the process ends, which also ends the loop.
    while (!first.contains('\n') && sim.waitForReadyRead(10000))
        first += sim.readAllStandardOutput();
    // The closing newline in the pattern keeps a half-received number from matching: "…:150" cut
    // from "…:15020" gives 0, not port 150.
    const QRegularExpressionMatch m =
        QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)\\n").match(QString::fromLatin1(first));
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

// Every program of the installation under `prefix` runs from there.
void checkInstalledPrograms(const QString& prefix)
{
    for (const char* file : kLayout)
        EXPECT_TRUE(QFileInfo(prefix + "/" + file).isFile()) << file;
    for (const char* program : {"bin/pelion32", "bin/pelion", "bin/pelion-sim"})
        EXPECT_TRUE(QFileInfo(prefix + "/" + program).isExecutable()) << program;

    // Run from a folder of its own: the start folder is where settings land.
    const QString work = testenv::freshDir("start");
    const ProgramRun self = runExecutable(prefix + "/bin/pelion32", {"--self-test"}, work);
    // ASSERT_ leaves only this helper, not the calling test, which is why both tests call it as
    // their last step.
    ASSERT_EQ(self.exitCode, 0) << self.err.toStdString();
    EXPECT_TRUE(self.out.contains("main window: ok\n")) << self.out.toStdString();
    // The expected path is cleaned because the comparison is by text, and the newline after it
    // makes the printed path end exactly there.
    EXPECT_TRUE(self.out.contains("graph control: " + QDir::cleanPath(prefix + "/lib/pelion32/libplotix.so") + "\n"))
        << self.out.toStdString();
    EXPECT_TRUE(self.out.contains("help pages: " + QDir::cleanPath(prefix + "/share/pelion32/help") + "\n"))
        << self.out.toStdString();
    EXPECT_TRUE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();

    const ProgramRun help = runExecutable(prefix + "/bin/pelion", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("\n  poll ")) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());

    QProcess sim;
    const quint16 port = startSimulator(sim, prefix + "/bin/pelion-sim", "2930");
    // On an early return from here the QProcess destructor kills a simulator that is still
    // running.
    ASSERT_NE(port, 0) << sim.readAllStandardError().toStdString();
    const ProgramRun poll = runExecutable(prefix + "/bin/pelion",
                                          {"poll", "--model", "2930", "--tcp", QStringLiteral("127.0.0.1:%1").arg(port)});
    EXPECT_EQ(poll.exitCode, 0) << poll.err.toStdString();
    EXPECT_TRUE(poll.out.startsWith("Poll 1\n\nSection ")) << poll.out.toStdString();
    EXPECT_TRUE(poll.out.contains("\nFlow (ft3/s) ")) << poll.out.toStdString();
    sim.terminate();
    sim.waitForFinished(5000);
}

}  // namespace

TEST(Install, TheInstalledProgramsRunFromATemporaryPrefix)
{
    const QString prefix = testenv::freshDir("prefix");
    const ProgramRun install = runExecutable(PELION_CMAKE_COMMAND, {"--install", kBuildDir, "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();
    checkInstalledPrograms(prefix);
}

TEST(Install, TheDebianPackageHoldsTheLayoutAndDependsOnTheQtRuntime)
{
    const QString out = testenv::freshDir("deb");
    const ProgramRun pack = runExecutable(PELION_CPACK_COMMAND,
                                          {"-G", "DEB", "--config", kBuildDir + "/CPackConfig.cmake", "-B", out},
                                          {}, 120000);
    ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString() << pack.err.toStdString();
    // The output folder is new, so a match comes from this run; exactly one is required before
    // first() is used.
    const QStringList debs = QDir(out).entryList({"pelion32_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << QDir(out).entryList().join(' ').toStdString();
    const QString deb = out + "/" + debs.first();

    // Asking for two fields makes dpkg-deb print each with its name in front; with a single field
    // it prints the bare value.
    const ProgramRun fields = runExecutable("dpkg-deb", {"-f", deb, "Package", "Depends"});
    ASSERT_EQ(fields.exitCode, 0) << fields.err.toStdString();
    EXPECT_TRUE(fields.out.startsWith("Package: pelion32\n")) << fields.out.toStdString();
    // The space or comma before the name and the " (>= " after it demand the whole package name
    // with a minimum version.
    for (const char* runtime : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6serialport6"})
        EXPECT_TRUE(fields.out.contains(QRegularExpression(QStringLiteral("[ ,]%1 \\(>= ").arg(runtime)))) << runtime;

    const QString root = testenv::freshDir("unpacked");
    // Extracting with -x registers nothing with the system and runs no package scripts, so it
    // needs no root rights.
    const ProgramRun unpack = runExecutable("dpkg-deb", {"-x", deb, root});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
    // The package's paths begin with usr, so that folder plays the part of the prefix.
    checkInstalledPrograms(root + "/usr");
}
