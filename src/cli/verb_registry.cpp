/*
 * Keeps the verbs in one vector sorted by name, which registration fills and lookups read.
 */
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
