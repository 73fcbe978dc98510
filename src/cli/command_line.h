#pragma once
// The body of `pelion`: --help, --version and the dispatch to a verb.
#include <QStringList>

// `args` are the arguments after the program name. Gives the exit code.
int runCommandLine(const QStringList& args);
