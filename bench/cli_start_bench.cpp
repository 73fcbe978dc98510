// The start-up cost of pelion: wall time and peak memory of short runs, the
// ones that draw nothing (a core application) against one that draws (a GUI
// application), each run RUNS times without XDG_RUNTIME_DIR as on a plain
// machine. Prints median and best wall time and the largest peak RSS.
//
//   cli_start_bench BIN_DIR [RUNS]      (default 40)
#include "params/binary_param_file.h"
#include "params/parameter_set.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. runOnce hands it to the child, which therefore
// sees the environment as main has changed it.
extern char** environ;

namespace {

// A negative ms marks a failed run; maxRssKb is then 0 and must not be used.
struct Sample {
    double ms;
    long maxRssKb;
};

// One run with stdout and stderr to /dev/null; ms < 0 when it failed.
Sample runOnce(const QString& program, const QStringList& args)
{
    // Owns the bytes that argv points into, so it has to stay alive and unchanged until
    // posix_spawn has returned.
    std::vector<QByteArray> store{program.toLocal8Bit()};
    for (const QString& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : store)
        argv.push_back(s.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Started after the argument and redirection set-up, so the time covers the spawn, the run and
    // the wait for its end.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, 0};
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this one child, so the peak of an earlier case can't carry
    // over. Death by a signal and a non-zero exit code both count as failure.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {ms, usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cli_start_bench BIN_DIR [RUNS]\n");
        return 2;
    }
    const QString pelion = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/pelion");
    // atoi gives 0 for text that is no number; raising it to 1 keeps at least one sample, which
    // the median and front() below rely on.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
    // Done before the first spawn, since each child gets a copy of the environment as it stands
    // then.
    unsetenv("XDG_RUNTIME_DIR");

    QTemporaryDir work;
    // A parameter file of defaults, written once and shared by the diff, edit and show cases. It
    // lives in work, which must outlast the runs.
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    const QString acd = work.filePath(QStringLiteral("a.acd"));
    if (!saveBinary(set, ModelCode::M2930, acd)) {
        std::fprintf(stderr, "cli_start_bench: cannot write %s\n", qPrintable(acd));
        return 1;
    }

    struct Case {
        const char* what;
        QStringList args;
    };
    const Case cases[] = {
        {"--help (core)", {QStringLiteral("--help")}},
        {"--version (core)", {QStringLiteral("--version")}},
        {"diff A A (core)", {QStringLiteral("diff"), acd, acd}},
        {"edit A --list (core)", {QStringLiteral("edit"), acd, QStringLiteral("--list")}},
        {"show A (GUI)", {QStringLiteral("show"), acd}},
    };
    std::printf("%-24s %10s %10s %12s\n", "pelion run", "median ms", "best ms", "max RSS KB");
    for (const Case& c : cases) {
        std::vector<double> ms;
        long rss = 0;
        for (int i = 0; i < runs; ++i) {
            const Sample s = runOnce(pelion, c.args);
            // One failure ends the whole bench, so each printed row rests on the full number of
            // runs.
            if (s.ms < 0) {
                std::fprintf(stderr, "cli_start_bench: pelion %s failed\n", qPrintable(c.args.join(QLatin1Char(' '))));
                return 1;
            }
            ms.push_back(s.ms);
            rss = std::max(rss, s.maxRssKb);
        }
        std::sort(ms.begin(), ms.end());
        // With 40 sorted samples the median is index 20, the upper of the two middle ones, and the
        // front is the best time.
        std::printf("%-24s %10.1f %10.1f %12ld\n", c.what, ms[ms.size() / 2], ms.front(), rss);
    }
    return 0;
}
