// The built pelion program: help, version, usage errors and exit codes.
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>

namespace {
struct ProgramRun {
    int code = -1;
    QString out, err;
};

ProgramRun pelion(const QStringList& args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testenv::binDir() + QStringLiteral("/pelion"), args);
    ProgramRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        r.err = p.errorString();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
}

TEST(PelionProgram, HelpAndVersion)
{
    const ProgramRun help = pelion({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: pelion"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status: 0 success, 1 the operation failed, 2 usage error.")));

    const ProgramRun version = pelion({QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.contains(QRegularExpression(QStringLiteral("^pelion \\d+\\.\\d+\\.\\d+\\n$"))))
        << version.out.toStdString();
}

TEST(PelionProgram, UsageErrorsExitTwoWithAMessageOnStderr)
{
    struct Case { QStringList args; const char* said; };
    const Case cases[] = {
        {{}, "Usage: pelion"},
        {{QStringLiteral("no-such-command")}, "unknown command 'no-such-command'"},
        {{QStringLiteral("--frobnicate")}, "unknown option '--frobnicate'"},
        {{QStringLiteral("--yes"), QStringLiteral("--no"), QStringLiteral("--help")}, "--yes and --no"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = pelion(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << r.err.toStdString();
    }
}
