/*
 * Takes options out of an argument list, prints results and messages, and remembers whether stdout
 * failed. The take functions erase what they recognise, so they can run one after another over the
 * same list, and a bare "--" ends their search. Both printers go through put(), but only
 * printOut() records a failure, in g_outError, which outputError() hands to whoever decides the
 * exit code.
 */
#include "cli/cli_common.h"
#include "cli/verb_registry.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>

ConsoleHost& consoleHost()
{
    static ConsoleHost console;
    return console;
}

bool takeCommonOptions(QStringList& args, CommonOptions& options, QString& error)
{
    bool yes = false;
    bool no = false;
    // i moves on only past entries that stay: removeAt() shifts the next entry into slot i, so
    // stepping after a removal would skip it.
    for (qsizetype i = 0; i < args.size();) {
        const QString& a = args[i];
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-v") || a == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (a == QLatin1String("-q") || a == QLatin1String("--quiet")) {
            options.quiet = true;
        } else if (a == QLatin1String("--yes")) {
            yes = true;
        } else if (a == QLatin1String("--no")) {
            no = true;
        } else {
            ++i;
            continue;
        }
        args.removeAt(i);
    }
    if (yes && no) {
        error = QStringLiteral("--yes and --no cannot be given together");
        return false;
    }
    // With neither option the answer keeps no value, which is different from a No.
    if (yes || no)
        options.answer = yes;
    return true;
}

void applyCommonOptions(const CommonOptions& options)
{
    consoleHost().setVerbose(options.verbose);
    consoleHost().setQuiet(options.quiet);
    consoleHost().setAnswer(options.answer);
}

namespace {
int g_outError = 0;

bool put(FILE* stream, const QString& text)
{
    QByteArray bytes = text.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    // Cleared so that printOut() cannot pick up an errno left by an earlier call.
    errno = 0;
    // The flush makes a full disk or closed pipe show up in this call instead of staying hidden in
    // the buffer.
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size())
                    && std::fflush(stream) == 0;
    return ok;
}
}

void printOut(const QString& text)
{
    // Only the first failure is kept; EIO stands in when the library set no errno, since 0 would
    // read as success.
    if (!put(stdout, text) && g_outError == 0)
        g_outError = errno != 0 ? errno : EIO;
}

int outputError()
{
    if (g_outError == 0 && std::fflush(stdout) != 0)
        g_outError = errno != 0 ? errno : EIO;
    return g_outError;
}

void printErr(const QString& text) { put(stderr, text); }

int usageError(const QString& verb, const QString& message)
{
    printErr(QStringLiteral("pelion: %1").arg(message));
    if (const Verb* v = findVerb(verb))
        printErr(QStringLiteral("usage: pelion %1").arg(v->usage));
    else
        printErr(QStringLiteral("Try 'pelion --help'."));
    return ExitUsage;
}

int operationFailed(const QString& message)
{
    printErr(message);
    return ExitFailed;
}

// nullopt means absent or lacking its value; only `error` tells the two apart, and it is not
// cleared here. "--id=7" gives "7" and "--id=" an empty string. One call takes the first
// occurrence, so a repeat stays in args.
std::optional<QString> takeOption(QStringList& args, const QString& name, QString& error)
{
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            break;
        if (args[i].startsWith(prefix)) {
            const QString value = args[i].mid(prefix.size());
            args.removeAt(i);
            return value;
        }
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(name);
                args.removeAt(i);
                return std::nullopt;
            }
            const QString value = args[i + 1];
            args.remove(i, 2);
            return value;
        }
    }
    return std::nullopt;
}

bool takeFlag(QStringList& args, const QString& name)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            break;
        if (args[i] == name) {
            args.removeAt(i);
            return true;
        }
    }
    return false;
}

std::optional<long long> parseInteger(const QString& text, long long min, long long max)
{
    bool ok = false;
    // The conversion refuses empty text, trailing characters and overflow, so "12x" gives nullopt,
    // not 12.
    const long long value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}
