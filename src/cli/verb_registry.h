#pragma once
// The verbs of `pelion`. Each verb lives in its own file verb_<name>.cpp and
// registers itself:
//
//   static const VerbRegistration reg({"show", "show [--model M] FILE",
//                                      "print a parameter file", &runShow});
//
// `run` gets the arguments after the verb, with the common options (-v,
// --verbose, --yes, --no; see cli_common.h) already taken out and applied.
// "pelion <verb> --help" prints the usage without calling the verb.
// Exit codes: 0 success, 1 the operation failed (its message on stderr),
// 2 usage error.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum ExitCode : int { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

using VerbRun = std::function<int(const QStringList& args)>;

struct Verb {
    QString name;
    QString usage;      // synopsis after "pelion ", e.g. "show [--model M] FILE"
    QString summary;    // one line for the command list
    VerbRun run;
};

// Adds a verb; a second verb of the same name replaces the first.
void registerVerb(Verb verb);
// Every verb, sorted by name.
const std::vector<Verb>& registeredVerbs();
const Verb* findVerb(const QString& name);

struct VerbRegistration {
    explicit VerbRegistration(Verb verb) { registerVerb(std::move(verb)); }
};
