#pragma once
// Runs a program to its end, the way a script would: standard input closed,
// output collected, killed if it hangs.
#include <QString>
#include <QStringList>

struct ProgramRun {
    int exitCode = -1;   // -1: did not start, crashed or hung
    QString out, err;
    qint64 ms = 0;       // wall time of the run
};

// `program` is a path, or a name looked up on PATH (pdftotext, mbpoll, ...).
ProgramRun runExecutable(const QString& program, const QStringList& args, const QString& workDir = {},
                         int timeoutMs = 60000);

// One of the built programs (pelion, pelion-sim, plotix-register, ...).
ProgramRun runProgram(const QString& name, const QStringList& args, const QString& workDir = {},
                      int timeoutMs = 60000);

inline ProgramRun runPelion(const QStringList& args, const QString& workDir = {}, int timeoutMs = 60000)
{
    return runProgram(QStringLiteral("pelion"), args, workDir, timeoutMs);
}
