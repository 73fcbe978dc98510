/*
 * Runs a QProcess and blocks until it ends; a program that does not start or runs out of time
 * returns early, with exitCode still -1 and the reason in err.
 */
#include "common/program_run.h"
#include "common/test_env.h"

#include <QElapsedTimer>
#include <QProcess>

ProgramRun runExecutable(const QString& program, const QStringList& args, const QString& workDir, int timeoutMs)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    testenv::endWithTestProcess(p);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the kill to take effect before p is destroyed.
        p.waitForFinished();
        r.err = program + QStringLiteral(" hung");
        return r;
    }
    r.ms = clock.elapsed();
    // After a crash exitCode() means nothing, so -1 stands in for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

ProgramRun runProgram(const QString& name, const QStringList& args, const QString& workDir, int timeoutMs)
{
    return runExecutable(testenv::binDir() + QLatin1Char('/') + name, args, workDir, timeoutMs);
}
