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
#include <utility>
#include <vector>

enum ExitCode : int { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

using VerbRun = std::function<int(const QStringList& args)>;

// Whether a verb draws (PDF, pictures, the graph control). Only a run that
// draws gets a GUI application; the others start without one, so they need
// no display platform and start quicker and smaller.
enum class Draws { Never, Always, WithOption };

struct Verb {
    Verb() = default;
    Verb(QString name, QString usage, QString summary, VerbRun run, Draws draws = Draws::Never,
         QString drawOption = {})
        : name(std::move(name)), usage(std::move(usage)), summary(std::move(summary)), run(std::move(run)),
          draws(draws), drawOption(std::move(drawOption))
    {
    }

    QString name;
    QString usage;      // synopsis after "pelion ", e.g. "show [--model M] FILE"
    QString summary;    // one line for the command list
    VerbRun run;
    Draws draws = Draws::Never;
    QString drawOption; // Draws::WithOption: the option that makes it draw, e.g. "--pdf"
};

// Adds a verb; a second verb of the same name replaces the first.
void registerVerb(Verb verb);
// Every verb, sorted by name.
const std::vector<Verb>& registeredVerbs();
const Verb* findVerb(const QString& name);
// Whether `verb` run with `args` (the arguments after it) draws.
bool verbDraws(const Verb& verb, const QStringList& args);

struct VerbRegistration {
    explicit VerbRegistration(Verb verb) { registerVerb(std::move(verb)); }
};
