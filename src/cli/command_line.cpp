/*
 * Runs one command: common options are removed and applied first, then the next word selects help,
 * version or a verb, and the verb gets the remaining arguments. Exit codes of runs that print
 * results pass through finished(), which turns a success into a failure when stdout could not be
 * written. commandLineDraws() goes through the same parsing without printing or running anything,
 * so the two functions must keep the same order of checks.
 */
#include "cli/command_line.h"
#include "cli/cli_common.h"
#include "cli/verb_registry.h"
#include "platform/host.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>

namespace {
QString version()
{
    // The compiled-in version serves when the application object was given none.
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(PELION_VERSION) : v;
}

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: pelion [-v] [-q] [--yes | --no] COMMAND [ARGUMENTS]\n"
        "       pelion COMMAND --help\n"
        "       pelion --help | --version\n"
        "\n"
        "The command-line companion of Pelion32.\n"
        "\n"
        "Options for every command:\n"
        "  -v, --verbose   show progress texts on stderr\n"
        "  -q, --quiet     no progress line on a terminal's stderr\n"
        "  --yes, --no     answer every question Yes or No (otherwise asked on a\n"
        "                  terminal, or answered No when there is none)\n"
        "\n"
        "Ctrl-C during a meter operation cancels it after the current exchange\n"
        "(the meter is left running; the exit status is that of a failure).\n"
        "\n"
        "Commands:\n");
    const std::vector<Verb>& verbs = registeredVerbs();
    if (verbs.empty())
        text += QStringLiteral("  (none in this build)\n");
    // The longest verb name sets the column, so the summaries line up whatever verbs are
    // registered.
    int width = 0;
    for (const Verb& v : verbs)
        width = std::max(width, int(v.name.size()));
    for (const Verb& v : verbs)
        text += QStringLiteral("  %1  %2\n").arg(v.name.leftJustified(width), v.summary);
    text += QStringLiteral("\nExit status: 0 success, 1 the operation failed, 2 usage error.");
    return text;
}

// Results that never reached stdout (a full disk, a closed pipe) make a
// success a failure.
int finished(int code)
{
    // Asked even when the verb failed, but only ExitOk is replaced: a verb's own failure code says
    // more than a lost output.
    const int error = outputError();
    if (error == 0 || code != ExitOk)
        return code;
    printErr(QStringLiteral("pelion: the output could not be written (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
    return ExitFailed;
}
}

int runCommandLine(const QStringList& arguments)
{
    QStringList args = arguments;
    CommonOptions options;
    QString error;
    // The whole list is searched up to a "--", so "-v" works after the verb as well as before it.
    if (!takeCommonOptions(args, options, error))
        return usageError(QString(), error);
    applyCommonOptions(options);
    // The host is in place before any verb runs, because verbs reach the user through it.
    setHost(&consoleHost());
    consoleHost().installInterruptHandler();
    // Removes the handler on every return below, including the early ones for help and usage
    // errors.
    const auto restore = qScopeGuard([] { consoleHost().removeInterruptHandler(); });

    // Without a command the help goes to stderr with a usage code; asked for by name, it is a
    // result and goes to stdout with ExitOk.
    if (args.isEmpty()) {
        printErr(helpText());
        return ExitUsage;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        if (!args.isEmpty() && first == QLatin1String("help")) {
            const Verb* v = findVerb(args.constFirst());
            if (!v)
                return usageError(QString(), QStringLiteral("unknown command '%1'").arg(args.constFirst()));
            printOut(QStringLiteral("usage: pelion %1\n%2").arg(v->usage, v->summary));
            return finished(ExitOk);
        }
        printOut(helpText());
        return finished(ExitOk);
    }
    if (first == QLatin1String("--version")) {
        printOut(QStringLiteral("pelion %1").arg(version()));
        return finished(ExitOk);
    }
    const Verb* verb = findVerb(first);
    if (!verb) {
        if (first.startsWith(QLatin1Char('-')))
            return usageError(QString(), QStringLiteral("unknown option '%1'").arg(first));
        return usageError(QString(), QStringLiteral("unknown command '%1'").arg(first));
    }
    if (!args.isEmpty() && (args.constFirst() == QLatin1String("--help") || args.constFirst() == QLatin1String("-h"))) {
        printOut(QStringLiteral("usage: pelion %1\n%2").arg(verb->usage, verb->summary));
        return finished(ExitOk);
    }
    const int code = verb->run(args);
    // A POSIX exit status keeps only the low 8 bits, so a code of 256 would reach the shell as 0,
    // a success. Anything outside 0 to 255 becomes ExitFailed.
    return finished(code < 0 || code > 255 ? int(ExitFailed) : code);
}

bool commandLineDraws(const QStringList& arguments)
{
    // Works on a copy, as runCommandLine() needs the full list again.
    QStringList args = arguments;
    CommonOptions options;
    QString error;
    // Errors are dropped silently here; runCommandLine() meets them again and reports them.
    if (!takeCommonOptions(args, options, error) || args.isEmpty())
        return false;
    const Verb* verb = findVerb(args.takeFirst());
    if (!verb)
        return false;
    if (!args.isEmpty() && (args.constFirst() == QLatin1String("--help") || args.constFirst() == QLatin1String("-h")))
        return false;
    return verbDraws(*verb, args);
}
