#include "cli/verb_registry.h"

#include <algorithm>

namespace {
// A function-local static is built on first use, so a registration in another source file can run
// before this file's own statics.
std::vector<Verb>& table()
{
    static std::vector<Verb> verbs;  // filled during static initialisation
    return verbs;
}
}

void registerVerb(Verb verb)
{
    std::vector<Verb>& verbs = table();
    const auto at = std::lower_bound(verbs.begin(), verbs.end(), verb.name,
                                     [](const Verb& v, const QString& name) { return v.name < name; });
    if (at != verbs.end() && at->name == verb.name)
        *at = std::move(verb);
    else
        verbs.insert(at, std::move(verb));
}

const std::vector<Verb>& registeredVerbs() { return table(); }

const Verb* findVerb(const QString& name)
{
    for (const Verb& v : table())
        if (v.name == name)
            return &v;
    return nullptr;
}

bool verbDraws(const Verb& verb, const QStringList& args)
{
    switch (verb.draws) {
    case Draws::Never: return false;
    case Draws::Always: return true;
    case Draws::WithOption: break;
    }
    // Anywhere in the arguments: a GUI application too many costs only time,
    // one too few would fail the drawing.
    for (const QString& a : args) {
        if (a == verb.drawOption || a.startsWith(verb.drawOption + QLatin1Char('=')))
            return true;
    }
    return false;
}
