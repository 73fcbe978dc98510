#pragma once
// The body of `pelion`: --help, --version and the dispatch to a verb.
#include <QStringList>

// `args` are the arguments after the program name. Gives the exit code.
int runCommandLine(const QStringList& args);
// Whether this run draws (see Verb::draws): main then starts a GUI
// application instead of a core one. Help, version and usage errors never do.
bool commandLineDraws(const QStringList& args);
