/*
 * Hands out the folders a test works in and ties child processes to the life of the test process.
 * setProcessDir() must run before the first freshDir(), which builds its paths on the stored
 * folder.
 */
#include "common/test_env.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <atomic>
#include <cstdlib>

namespace testenv {
namespace {
QString g_processDir;
std::atomic<int> g_counter{0};
}

void setProcessDir(const QString& dir) { g_processDir = dir; }

QString processDir() { return g_processDir; }

QString freshDir(const QString& hint)
{
    const QString path = QStringLiteral("%1/%2-%3").arg(g_processDir, hint).arg(++g_counter);
    QDir().mkpath(path);
    return path;
}

QString binDir()
{
    const char* env = std::getenv("PELION_BIN_DIR");
    return env ? QString::fromLocal8Bit(env) : QCoreApplication::applicationDirPath();
}

QString sourceDir()
{
    const char* env = std::getenv("PELION_SOURCE_DIR");
    return env ? QString::fromLocal8Bit(env) : QString();
}

void endWithTestProcess(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended before prctl() took effect, and then no signal would come; a
        // changed parent id reveals that.
        if (getppid() != parent)
            _exit(127);  // the test process is already gone
    });
}
}
