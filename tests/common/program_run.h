#pragma once
// Runs one of the built programs (pelion, pelion-sim, ...) to its end, the way
// a script would: standard input closed, output collected, killed if it hangs.
#include <QString>
#include <QStringList>

struct ProgramRun {
    int exitCode = -1;   // -1: did not start, crashed or hung
    QString out, err;
    qint64 ms = 0;       // wall time of the run
};

ProgramRun runProgram(const QString& name, const QStringList& args, const QString& workDir = {},
                      int timeoutMs = 60000);

inline ProgramRun runPelion(const QStringList& args, const QString& workDir = {}, int timeoutMs = 60000)
{
    return runProgram(QStringLiteral("pelion"), args, workDir, timeoutMs);
}
