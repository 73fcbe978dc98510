// How pelion starts: only runs that draw get a GUI application, and a plain
// machine's session-less environment leaves stderr clean.
#include "cli/command_line.h"
#include "cli/verb_registry.h"
#include "common/test_env.h"
#include "params/binary_param_file.h"
#include "params/parameter_set.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <map>

namespace {

struct CliRun {
    int exitCode = -1;  // -1: crashed, hung or did not start
    QString out, err;
};

// The built pelion with `env` changed: names mapped to a value are set,
// names mapped to a null string removed.
CliRun pelionWith(const QStringList& args, const std::map<QString, QString>& env, const QString& workDir = {},
                  const QString& program = QStringLiteral("pelion"))
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) {
        if (value.isNull())
            e.remove(name);
        else
            e.insert(name, value);
    }
    QProcess p;
    p.setProcessEnvironment(e);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    testenv::endWithTestProcess(p);
    p.start(testenv::binDir() + "/" + program, args);
    CliRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString parameterFile()
{
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    const QString path = testenv::freshDir("params") + "/a.acd";
    EXPECT_TRUE(saveBinary(set, ModelCode::M2930, path));
    return path;
}

int noop(const QStringList&) { return ExitOk; }

const VerbRegistration never({"zz-never", "zz-never", "draws nothing", &noop});
const VerbRegistration always({"zz-always", "zz-always", "always draws", &noop, Draws::Always});
const VerbRegistration withPdf({"zz-pdf", "zz-pdf [--pdf OUT]", "draws with --pdf", &noop, Draws::WithOption, "--pdf"});

}  // namespace

TEST(CliStartup, OnlyRunsThatDrawWantAGuiApplication)
{
    struct Case {
        QStringList args;
        bool draws;
    };
    const Case cases[] = {
        {{}, false},
        {{"--help"}, false},
        {{"--version"}, false},
        {{"no-such-verb"}, false},
        {{"zz-never", "--pdf", "x"}, false},
        {{"zz-always"}, true},
        {{"-v", "--yes", "zz-always", "a"}, true},  // common options before the verb
        {{"zz-always", "--help"}, false},            // the usage only
        {{"zz-always", "-h"}, false},
        {{"--yes", "--no", "zz-always"}, false},     // a usage error
        {{"zz-pdf", "in.acd"}, false},
        {{"zz-pdf", "in.acd", "--pdf", "out.pdf"}, true},
        {{"zz-pdf", "--pdf=out.pdf", "in.acd"}, true},
        {{"zz-pdf", "--pdfx", "in.acd"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineDraws(c.args), c.draws) << c.args.join(' ').toStdString();
}

// A GUI application cannot start on a platform that does not exist; a core
// one never asks for it. So every run that draws nothing works with a bogus
// platform, and a drawing run shows that the check can fail.
TEST(CliStartup, RunsThatDrawNothingNeedNoGuiPlatform)
{
    const QString acd = parameterFile();
    const std::map<QString, QString> bogus{{"QT_QPA_PLATFORM", "bogus"}, {"DISPLAY", QString()}};
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"show", "--help"}, 0},
        {{"diff", acd, acd}, 0},
        {{"edit", acd, "--list"}, 0},
        {{"convert", acd, testenv::freshDir("out") + "/b.cfg"}, 0},
        {{"poll", "--model", "2930", "--tcp", "127.0.0.1", "--count", "0"}, 2},
        {{"scope", "--open", acd}, 2},  // no --png: a usage error, not a drawing
    };
    for (const Case& c : cases) {
        const CliRun r = pelionWith(c.args, bogus);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    }
    for (const QStringList& drawing : {QStringList{"show", acd}, QStringList{"scope", "--open", acd, "--png", "x.png"}}) {
        const CliRun r = pelionWith(drawing, bogus);
        EXPECT_NE(r.exitCode, 0) << drawing.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("bogus")) << r.err.toStdString();
    }
    // The same drawing run on the platform pelion picks for itself works.
    const CliRun shown = pelionWith({"show", acd}, {{"QT_QPA_PLATFORM", QString()}, {"DISPLAY", QString()}});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains("[System]")) << shown.out.toStdString();
}

TEST(CliStartup, NoRuntimeFolderWarningsWithoutASession)
{
    const QString acd = parameterFile();
    const std::map<QString, QString> plain{{"XDG_RUNTIME_DIR", QString()}, {"QT_QPA_PLATFORM", QString()},
                                           {"DISPLAY", QString()}};
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"diff", acd, acd}, QStringList{"show", acd},
                                    QStringList{"show", acd, "--pdf", testenv::freshDir("pdf") + "/a.pdf"}}) {
        const CliRun r = pelionWith(args, plain);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, QString()) << args.join(' ').toStdString();
    }
    // Nor from the desktop program's start.
    const CliRun desktop = pelionWith({"--self-test"}, {{"XDG_RUNTIME_DIR", QString()}, {"QT_QPA_PLATFORM", "offscreen"}},
                                      {}, QStringLiteral("pelion32"));
    EXPECT_EQ(desktop.exitCode, 0) << desktop.err.toStdString();
    EXPECT_FALSE(desktop.err.contains("XDG_RUNTIME_DIR")) << desktop.err.toStdString();
    // Real warnings still get through: a runtime folder that is not private.
    const QString open = testenv::freshDir("runtime");
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const CliRun r = pelionWith({"show", acd}, {{"XDG_RUNTIME_DIR", open}, {"QT_QPA_PLATFORM", QString()}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("QStandardPaths")) << r.err.toStdString();
}
