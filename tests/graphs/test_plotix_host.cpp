// Finding, registering and loading the control library by class identifier.
#include "graphs/plotix_host.h"
#include "plotix/plotix_api.h"
#include "common/program_run.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Checks how the control library gets into the registry file, how the host finds it there by class
// identifier, and what happens when it cannot be loaded. Entries are made by the library's own
// register functions, by the plotix-register program or by hand-written text; findLibrary turns
// them into a path, and create loads that library and makes the control. The tests share one
// registry file, which the fixture removes before and after each of them, so they must not run at
// the same time on the same file.
QString libraryBesideTests() { return QDir(QCoreApplication::applicationDirPath()).filePath("libplotix.so"); }

// A missing or unreadable file gives an empty string, on which a check that text is absent would
// pass. The registration test therefore also looks for an entry that must remain.
QString readRegistry()
{
    QFile f(PlotixHost::registryFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole file, creating its folder first because opening a file does not. A failed
// ASSERT leaves this helper but not the calling test.
void writeRegistry(const QByteArray& text)
{
    QDir().mkpath(QFileInfo(PlotixHost::registryFilePath()).absolutePath());
    QFile f(PlotixHost::registryFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

plotix::RegisterFn entry(const char* name)
{
    // Static, so the library object is set up once and serves later calls. The application object
    // must exist by the first call, since the path comes from it. A symbol that is not found gives
    // null, which the caller has to check.
    static QLibrary lib(libraryBesideTests());
    return reinterpret_cast<plotix::RegisterFn>(lib.resolve(name));
}

class PlotixHostTest : public ::testing::Test {
protected:
    // Also removed beforehand, because a run that was broken off may have left its entries behind.
    void SetUp() override { QFile::remove(PlotixHost::registryFilePath()); }
    void TearDown() override { QFile::remove(PlotixHost::registryFilePath()); }
};

}  // namespace

TEST_F(PlotixHostTest, RegistrationWritesAndRemovesTheEntry)
{
    ASSERT_TRUE(QFileInfo(libraryBesideTests()).isFile());
    // An entry of some other library, which both registering and unregistering must leave alone.
    writeRegistry("[CLSID\\{00000000-0000-0000-0000-000000000001}]\nInprocServer32=/opt/other/libother.so\n");
    auto reg = entry(plotix::kRegisterSymbol);
    auto unreg = entry(plotix::kUnregisterSymbol);
    ASSERT_TRUE(reg && unreg);

    EXPECT_EQ(reg(), plotix::kRegOk);
    EXPECT_EQ(reg(), plotix::kRegOk) << "registering twice replaces the entry";
    const QString text = readRegistry();
    const QString lib = QFileInfo(libraryBesideTests()).absoluteFilePath();
    // After two registrations the section still appears once.
    EXPECT_EQ(text.count("[CLSID\\{7198528C-E277-4B39-B423-7E1B50F46EFA}]"), 1);
    EXPECT_TRUE(text.contains("ProgID=PLOTIX.PlotixCtrl.1"));
    EXPECT_TRUE(text.contains("InprocServer32=" + lib));
    EXPECT_TRUE(text.contains("[PLOTIX.PlotixCtrl.1]"));
    EXPECT_TRUE(text.contains("[CLSID\\{6EEB9956-BC5C-480E-BEDC-F874B515C2FD}]"));
    EXPECT_TRUE(text.contains("[TypeLib\\{42763B07-355E-490B-B5A3-1A353315800B}\\1.0]"));
    EXPECT_TRUE(text.contains("libother.so")) << "other registrations stay";
    EXPECT_EQ(PlotixHost::findLibrary(plotix::kControlClassId), lib);

    EXPECT_EQ(unreg(), plotix::kRegOk);
    const QString after = readRegistry();
    EXPECT_FALSE(after.contains("7198528C"));
    EXPECT_FALSE(after.contains("PLOTIX.PlotixCtrl.1"));
    EXPECT_TRUE(after.contains("libother.so"));
    EXPECT_EQ(unreg(), plotix::kRegTypeLibFailed) << "nothing left to unregister";
}

TEST_F(PlotixHostTest, LookupAcceptsOnlyAbsolutePathsToFiles)
{
    // The first four rows give no absolute path to an existing file, so the lookup falls back to
    // the library beside the program; the last row names that library itself.
    struct Case { QByteArray registered; QString expected; } cases[] = {
        {"", libraryBesideTests()},                               // no entry: beside the program
        {"libplotix.so", libraryBesideTests()},                   // bare name: not searched for
        {"../bin/libplotix.so", libraryBesideTests()},            // relative: ignored
        {"/nonexistent/libplotix.so", libraryBesideTests()},      // missing: ignored
        {libraryBesideTests().toUtf8(), libraryBesideTests()},
    };
    for (const Case& c : cases) {
        writeRegistry("[clsid\\{7198528c-e277-4b39-b423-7e1b50f46efa}]\nInprocServer32 = " + c.registered + "\n");
        EXPECT_EQ(PlotixHost::findLibrary(plotix::kControlClassId), c.expected) << c.registered.constData();
    }
}

TEST_F(PlotixHostTest, CreationFailuresAreReportedAndCallsStaySafe)
{
    QWidget parent;
    {
        // A registered file that is no library.
        const QString bogus = QDir(QFileInfo(PlotixHost::registryFilePath()).absolutePath()).filePath("bogus.so");
        QDir().mkpath(QFileInfo(bogus).absolutePath());
        QFile f(bogus);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file");
        // Closed before the host tries to load it, so that the content is on disk.
        f.close();
        writeRegistry("[CLSID\\{7198528C-E277-4B39-B423-7E1B50F46EFA}]\nInprocServer32=" + bogus.toUtf8() + "\n");
        PlotixHost host;
        // The path is absolute and the file exists, so the lookup accepts it and the failure comes
        // from loading it.
        EXPECT_FALSE(host.create(&parent));
        EXPECT_TRUE(host.errorString().contains("bogus.so")) << host.errorString().toStdString();
        // After a failed create, calls report NoControl and property reads give an empty value.
        EXPECT_EQ(host.invoke(plotix::DISPID_RedrawGraph, plotix::InvokeKind::Method), plotix::Status::NoControl);
        EXPECT_TRUE(host.get(plotix::DISPID_GraphTitle).isEmpty());
    }
    QFile::remove(PlotixHost::registryFilePath());
    {
        PlotixHost host;
        // With the bogus entry removed, the library beside the program is loaded, but it has no
        // class with this identifier.
        EXPECT_FALSE(host.create(&parent, "{00000000-0000-0000-0000-000000000000}"));
        EXPECT_TRUE(host.errorString().contains("does not provide")) << host.errorString().toStdString();
    }
    {
        // The parent takes the control with it; the host notices.
        auto* owner = new QWidget;
        PlotixHost host;
        ASSERT_TRUE(host.create(owner)) << host.errorString().toStdString();
        EXPECT_EQ(host.widget()->parentWidget(), owner);
        EXPECT_EQ(host.get(plotix::DISPID_GraphTitle).toString(), "Tessaron");
        EXPECT_FALSE(host.create(owner)) << "one control per host";
        // Qt deletes child widgets with their parent, so the control is gone while the host object
        // lives on. The host has to notice this, or the invoke below would use a deleted widget.
        delete owner;
        EXPECT_FALSE(host.isCreated());
        EXPECT_EQ(host.invoke(plotix::DISPID_RedrawGraph, plotix::InvokeKind::Method), plotix::Status::NoControl);
    }
}

TEST_F(PlotixHostTest, RegisterProgramWritesTheEntryTheHostFinds)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("plotix-register");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    // Joins standard output and error, so the text checks do not depend on which one the program
    // writes to.
    auto run = [&](const QStringList& args, QString* out = nullptr) {
        const ProgramRun r = runExecutable(program, args, {}, 30000);
        if (out)
            *out = r.out + r.err;
        return r.exitCode;
    };
    QString text;
    // Without arguments the program registers the library that lies beside it.
    EXPECT_EQ(run({}, &text), 0) << text.toStdString();
    EXPECT_TRUE(text.startsWith("Registered "));
    EXPECT_EQ(PlotixHost::findLibrary(plotix::kControlClassId), QFileInfo(libraryBesideTests()).absoluteFilePath());
    EXPECT_TRUE(readRegistry().contains("PLOTIX.PlotixCtrl.1"));
    EXPECT_EQ(run({"--unregister"}), 0);
    EXPECT_FALSE(readRegistry().contains("PLOTIX.PlotixCtrl.1"));
    // The exit code tells failures apart: 2 when there is nothing to unregister, 1 when the named
    // file is missing or is no library.
    EXPECT_EQ(run({"-u"}, &text), 2) << "nothing registered any more";
    EXPECT_TRUE(text.contains("0x80040200")) << text.toStdString();
    EXPECT_EQ(run({"/nonexistent/libplotix.so"}, &text), 1);
    EXPECT_EQ(run({PlotixHost::registryFilePath()}, &text), 1) << "not a library";
}
