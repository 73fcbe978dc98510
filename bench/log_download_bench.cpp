// pelion log download --all of a full 3640 main file (196,560 values, twelve
// blocks) from pelion-sim pacing its replies at 19,200 baud over loopback
// TCP. Reports the wall time against the least the protocol allows: every
// reply's wire time at 10 bits per byte plus the pauses the block protocol
// prescribes (300 ms between spaced frames, 50 ms after an attention, 150 ms
// before the connect's resume, 100 ms before a directory or sub-block run,
// 50 ms before each sub-block), taken from the simulator's request log; and
// pelion's CPU time against its wall time.
//
//   log_download_bench BIN_DIR [RECORDS]      (default 39312: a full main file at N = 5)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kBytesPerSecond = 19200.0 / 10.0;

struct Request {
    QByteArray bytes;   // the 16-byte frame
};

// The least time the logged exchanges take, in seconds.
double protocolMinimum(const std::vector<Request>& requests, double* wireSeconds)
{
    double t = 0, lastSpaced = -1e9, wire = 0;
    bool afterAttention = false, connected = false;
    for (const Request& r : requests) {
        const auto b = [&](int i) { return uint8_t(r.bytes[i]); };
        const uint8_t letter = b(12);
        const int item = b(6) | (b(7) << 8);
        int reply = 0;
        bool spaced = true;
        double before = 0, after = 0;
        if (letter == 'f') {                        // attention
            reply = 16;
            after = 0.050;
        } else if (letter == 'e') {                 // resume
            if (!connected)
                before = 0.150;
            connected = true;
        } else if (b(4) == 1 && (item & 0xFF) == 0x42) {   // log block
            spaced = false;
            const int count = b(8) | (b(9) << 8);
            const int sub = b(10) | (b(11) << 8);
            if (sub == 0) {
                reply = 16 + 4 * count;
            } else {
                reply = 16 + 4 * sub + 2;
                before = (b(13) == 0 && afterAttention ? 0.100 : 0.0) + 0.050;
            }
        } else if (b(4) == 1 && item == 0x4C) {     // directory
            spaced = false;
            reply = 16 + 76;
            before = 0.100;
        } else if (b(4) == 1) {                     // an item read: the row's words
            const int words = b(8) | (b(9) << 8);
            reply = 16 + 4 * words;
        } else {
            reply = 16;
        }
        t += before;
        if (spaced) {
            t = std::max(t, lastSpaced + 0.300);
            lastSpaced = t;
        }
        const double w = reply / kBytesPerSecond;
        wire += w;
        t += w + after;
        afterAttention = letter == 'f';
    }
    *wireSeconds = wire;
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: log_download_bench BIN_DIR [RECORDS]\n");
        return 2;
    }
    const QString bin = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString records = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("39312");
    QTemporaryDir work;

    QProcess sim;
    sim.start(bin + QStringLiteral("/pelion-sim"), {"--model", "3640", "--tcp", "127.0.0.1:0", "--pace",
                                                     "--log-records", records, "-v"});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "pelion-sim did not start\n");
        return 1;
    }
    const QString banner = QString::fromLatin1(sim.readLine()).trimmed();
    const QString port = banner.section(QLatin1Char(':'), -1);

    const QByteArray program = QFile::encodeName(bin + QStringLiteral("/pelion"));
    const QByteArray out = QFile::encodeName(work.path() + QStringLiteral("/Data/full"));
    const QByteArray tcp = QStringLiteral("127.0.0.1:%1").arg(port).toLatin1();
    std::vector<const char*> args = {program.constData(), "log", "download", "--model", "3640", "--tcp",
                                     tcp.constData(), "-o", out.constData(), "--all", nullptr};
    QDir::setCurrent(work.path());
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, const_cast<char**>(args.data()), environ) != 0) {
        std::fprintf(stderr, "cannot start pelion\n");
        sim.kill();
        sim.waitForFinished();
        return 1;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        sim.waitForReadyRead(100);   // keeps the simulator's log from filling its pipe
    }
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    sim.terminate();
    sim.waitForFinished(5000);
    const QString log = QString::fromLatin1(sim.readAllStandardError());
    std::vector<Request> requests;
    static const QRegularExpression line(QStringLiteral("^request \\d+: ((?:[0-9a-f]{2} ?){16})"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QByteArray hex = it.next().captured(1).remove(QLatin1Char(' ')).toLatin1();
        requests.push_back({QByteArray::fromHex(hex)});
    }
    double wire = 0;
    const double minimum = protocolMinimum(requests, &wire);
    std::printf("exit %d, %zu requests\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, requests.size());
    std::printf("wall %.1f s; wire %.1f s + mandated pauses %.1f s = %.1f s; wall / that %.3f\n", wallSeconds, wire,
                minimum - wire, minimum, wallSeconds / minimum);
    std::printf("pelion CPU %.2f s; CPU / wall %.4f\n", cpuSeconds, cpuSeconds / wallSeconds);
    return 0;
}
