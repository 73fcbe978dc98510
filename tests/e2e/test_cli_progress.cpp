// pelion's progress line and Ctrl-C, against pelion-sim over loopback TCP:
// on a terminal (forkpty) the line is rewritten in place, piped or with
// --quiet there is none; Ctrl-C typed on the terminal stops a receive with
// the exit status of a failure and writes no file.
#include "common/program_run.h"
#include "common/sim_process.h"
#include "common/test_env.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct TerminalRun {
    QString shown;      // everything the terminal received
    int exitCode = -1;
    bool interrupted = false;
};

// Runs pelion on a fresh pseudo-terminal; types Ctrl-C once `interruptWhen`
// appears in its output (empty: never).
TerminalRun runOnTerminal(const QStringList& args, const QString& interruptWhen = {})
{
    TerminalRun run;
    const QByteArray program = (testenv::binDir() + QStringLiteral("/pelion")).toLocal8Bit();
    std::vector<QByteArray> argv8{program};
    for (const QString& a : args)
        argv8.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 40;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    if (pid == 0) {
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    QByteArray all;
    const int64_t limitMs = 60000;
    int64_t waited = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;   // the child closed the terminal
            all.append(buf, qsizetype(n));
            if (!run.interrupted && !interruptWhen.isEmpty() && QString::fromLocal8Bit(all).contains(interruptWhen)) {
                const char ctrlC = 0x03;   // the terminal turns it into SIGINT
                EXPECT_EQ(::write(master, &ctrlC, 1), 1);
                run.interrupted = true;
            }
        } else if ((waited += 100) > limitMs) {
            ADD_FAILURE() << "pelion did not end";
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ::close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.shown = QString::fromLocal8Bit(all);
    return run;
}

class CliProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        // every answer a little late, so a receive takes about two seconds
        ASSERT_TRUE(sim.startTcp(QStringLiteral("2930"), {QStringLiteral("--faults"), QStringLiteral("delay=40%100")}))
            << sim.error().toStdString();
        work = testenv::freshDir(QStringLiteral("cliprogress"));
    }
    QStringList receive(const QString& out, const QStringList& options = {}) const
    {
        return options + QStringList{QStringLiteral("receive"), QStringLiteral("--model"), QStringLiteral("2930"),
                                     QStringLiteral("--tcp"),
                                     QStringLiteral("%1:%2").arg(sim.host()).arg(sim.port()), QStringLiteral("-o"),
                                     out};
    }

    SimProcess sim;
    QString work;
};

TEST_F(CliProgress, TheProgressLineShowsOnATerminalOnly)
{
    const QString onTerminal = work + QStringLiteral("/terminal.cfg");
    const TerminalRun t = runOnTerminal(receive(onTerminal));
    EXPECT_EQ(t.exitCode, 0) << t.shown.toStdString();
    EXPECT_TRUE(t.shown.contains(QStringLiteral("\r[ 11%] Receiving parameters - Retrieving block 1 of 8")))
        << t.shown.toStdString();
    EXPECT_TRUE(t.shown.contains(QStringLiteral("Connecting to the meter - attempt 1 of 3")));
    EXPECT_TRUE(QFile::exists(onTerminal));

    const TerminalRun quiet = runOnTerminal(receive(work + QStringLiteral("/quiet.cfg"), {QStringLiteral("--quiet")}));
    EXPECT_EQ(quiet.exitCode, 0) << quiet.shown.toStdString();
    EXPECT_FALSE(quiet.shown.contains(QStringLiteral("Receiving parameters"))) << quiet.shown.toStdString();

    const QString piped = work + QStringLiteral("/piped.cfg");
    const ProgramRun p = runPelion(receive(piped), work);
    EXPECT_EQ(p.exitCode, 0) << p.err.toStdString();
    EXPECT_FALSE(p.err.contains(QLatin1Char('\r'))) << p.err.toStdString();
    EXPECT_FALSE(p.err.contains(QStringLiteral("Receiving parameters")));
    EXPECT_TRUE(QFile::exists(piped));
}

TEST_F(CliProgress, CtrlCStopsAReceiveAsAFailureAndWritesNothing)
{
    const QString out = work + QStringLiteral("/cancelled.cfg");
    const TerminalRun t = runOnTerminal(receive(out), QStringLiteral("Retrieving block 2 of 8"));
    ASSERT_TRUE(t.interrupted) << t.shown.toStdString();
    EXPECT_EQ(t.exitCode, 1) << t.shown.toStdString();
    EXPECT_TRUE(t.shown.contains(QStringLiteral("Cancelled.")));
    EXPECT_TRUE(t.shown.contains(QStringLiteral("pelion: receiving the parameters failed")));
    EXPECT_FALSE(t.shown.contains(QStringLiteral("Unable to Get"))) << "no error text for a cancel";
    EXPECT_FALSE(t.shown.contains(QStringLiteral("Retrieving block 8 of 8"))) << "stopped early";
    EXPECT_FALSE(QFile::exists(out));
    // nothing is left half-done on the link: the next receive works at once
    const ProgramRun again = runPelion(receive(out), work);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

}  // namespace
