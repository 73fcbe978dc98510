#pragma once
// What every verb of `pelion` shares: the console host, the common options,
// printing and option parsing.
#include "platform/console_host.h"

#include <QString>
#include <QStringList>
#include <optional>

// The program's host (installed by main).
ConsoleHost& consoleHost();

struct CommonOptions {
    bool verbose = false;               // -v, --verbose: status texts on stderr
    bool quiet = false;                 // -q, --quiet: no progress line on a terminal
    std::optional<bool> answer;         // --yes / --no
};
// Takes the common options out of `args` (up to a "--", which stays). False
// with `error` set when they contradict each other.
bool takeCommonOptions(QStringList& args, CommonOptions& options, QString& error);
// Gives them to the console host.
void applyCommonOptions(const CommonOptions& options);

// Output: stdout for results, stderr for everything else.
void printOut(const QString& text);
void printErr(const QString& text);
// errno of the first result that could not be written to stdout (0: none);
// a verb whose results did not get out has failed.
int outputError();
// "pelion: <message>" and the verb's usage on stderr; gives ExitUsage.
int usageError(const QString& verb, const QString& message);
// The failure's message on stderr; gives ExitFailed.
int operationFailed(const QString& message);

// Takes "--name VALUE" or "--name=VALUE" out of `args`. nullopt when absent;
// `error` is set when the value is missing.
std::optional<QString> takeOption(QStringList& args, const QString& name, QString& error);
// Takes a flag out of `args`; true when it was there.
bool takeFlag(QStringList& args, const QString& name);
// A whole decimal integer within [min, max].
std::optional<long long> parseInteger(const QString& text, long long min, long long max);
