// The built pelion program: help, version, usage errors and exit codes.
#include "common/program_run.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>

namespace {
// An empty work folder leaves the current one in place. The limit is 30 seconds, half of
// runPelion()'s default.
ProgramRun pelion(const QStringList& args) { return runPelion(args, {}, 30000); }
}

TEST(PelionProgram, HelpAndVersion)
{
    const ProgramRun help = pelion({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: pelion"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status: 0 success, 1 the operation failed, 2 usage error.")));

    const ProgramRun version = pelion({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Any three numbers will do, so a new version does not break the test.
    EXPECT_TRUE(version.out.contains(QRegularExpression(QStringLiteral("^pelion \\d+\\.\\d+\\.\\d+\\n$"))))
        << version.out.toStdString();
}

TEST(PelionProgram, UsageErrorsExitTwoWithAMessageOnStderr)
{
    struct Case { QStringList args; const char* said; };
    // Without arguments the usage text goes to stderr, whereas --help prints it to stdout. The
    // last case shows that contradictory options are refused even when help is asked for.
    const Case cases[] = {
        {{}, "Usage: pelion"},
        {{QStringLiteral("no-such-command")}, "unknown command 'no-such-command'"},
        {{QStringLiteral("--frobnicate")}, "unknown option '--frobnicate'"},
        {{QStringLiteral("--yes"), QStringLiteral("--no"), QStringLiteral("--help")}, "--yes and --no"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = pelion(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        // Nothing may reach stdout, or a script reading it would take the error text for a result.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << r.err.toStdString();
    }
}
