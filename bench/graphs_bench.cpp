// Graph figures, printed side by side in one run:
//
//   - 10 series of a year-long live data set (525,600 lines a file) loaded
//     and drawn by the historical graph's control, offscreen at 1600 x 900;
//     its wall time against one plain sequential read of the same files and
//     its peak memory per loaded point (each in a child process of its own);
//   - the same into a PNG with `pelion plot`, against kst2 drawing the same
//     values from one whitespace-separated file (when kst2 is installed);
//   - one live poll of 74 series appended to a Real-Time graph that already
//     holds 4000 points a series.
//
//   graphs_bench [--lines N] [--dir FOLDER] [--runs N]
//   graphs_bench --live          the live poll only
#include "graphs/dgraph_ctrl_window.h"
#include "graphs/historical_loader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Starts each series file name: with the first suffix below it gives "01012025 S.csv".
const char* const kPrefix = "01012025";
// The ten plotted variables: series codes and where they come from.
const int kCodes[10] = {0, 1, 11, 2, 6, 24, 25, 26, 64, 34};
// The position is the file's index in makeDataSet, where files[i] and out[i] belong to kFiles[i].
// Reordering the names without the code that fills out would put values into the wrong files.
const char* const kFiles[] = {" S.csv", " Q1.csv", " Q2.csv", " T1.csv", " V.csv", " P1.csv"};

// Reads one kB figure from the process status: "VmRSS:" for the present resident size, "VmHWM:"
// for its peak so far. The field must include the colon. Gives 0 when the file or the field isn't
// there.
long rssKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

// Appends v with a fixed number of decimals, 2.5 with 6 giving "2.500000". to_chars ignores the
// locale, so the decimal separator stays a point and can't be taken for a comma between columns.
// The values written here are far shorter than the 64-character buffer.
void put(QByteArray& out, double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, int(r.ptr - buf));
}

// The data set and the same values for kst2, written once.
bool makeDataSet(const QString& folder, int lines)
{
    // Finding both this file and the last series file is enough to reuse the folder as it is; the
    // number of lines in them isn't compared with the argument.
    const QString kstFile = folder + QStringLiteral("/kst.txt");
    if (QFile::exists(kstFile) && QFile::exists(folder + QLatin1Char('/') + QLatin1String(kPrefix) + QLatin1String(kFiles[5])))
        return true;
    QDir().mkpath(folder);
    QFile files[6], kst(kstFile);
    for (int i = 0; i < 6; ++i) {
        files[i].setFileName(folder + QLatin1Char('/') + QLatin1String(kPrefix) + QLatin1String(kFiles[i]));
        if (!files[i].open(QIODevice::WriteOnly))
            return false;
    }
    if (!kst.open(QIODevice::WriteOnly))
        return false;
    // 01/01/2025 00:00 is OLE day 45658.
    const double day0 = 45658.0;
    // Month lengths of 2025, which isn't a leap year; they add up to 365 days, or 525,600 minutes.
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    QByteArray out[6], k;
    for (int i = 0; i < lines; ++i) {
        const int dayIndex = i / 1440, minute = i % 1440;
        int month = 0, day = dayIndex;
        // Takes whole months off the day index: 31 becomes month 1, day 0, printed as 02/01. The
        // month < 11 test keeps the index inside the table.
        while (month < 11 && day >= monthDays[month])
            day -= monthDays[month++];
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/25 %02d:%02d:00", month + 1, day + 1, minute / 60, minute % 60);
        const double t = day0 + dayIndex + minute / 1440.0;
        // The order here is that of value columns 2 to 11 in kst.txt and of the names main passes
        // to pelion plot, so both programs draw the same ten curves.
        const double v[10] = {150 + 50 * std::sin(i / 5000.0), 20 + 5 * std::sin(i / 700.0), 2 + std::cos(i / 900.0),
                              18 + 4 * std::cos(i / 800.0), 12 + std::sin(i / 20000.0), 1.5 + 0.2 * std::sin(i / 300.0),
                              1.6 + 0.2 * std::sin(i / 310.0), 1.7 + 0.2 * std::sin(i / 320.0),
                              1480 + 3 * std::sin(i / 4000.0), 30 + 2 * std::cos(i / 600.0)};
        for (auto& o : out)
            o += stamp;
        // S: total flow, volume; Q1: flow, level; Q2: flow, level; T1: volume, temperature.
        out[0] += ','; put(out[0], v[0], 6); out[0] += ','; put(out[0], 1e6 + i, 0);
        out[1] += ','; put(out[1], v[1], 6); out[1] += ','; put(out[1], v[2], 6);
        out[2] += ','; put(out[2], v[3], 6); out[2] += ','; put(out[2], 1.0, 6);
        out[3] += ','; put(out[3], 5e5 + i, 0); out[3] += ','; put(out[3], v[4], 6);
        // Ten path columns: the first three carry v[5] to v[7], the next two a constant 1.5, and
        // the last five stay empty but keep their commas, so the column count is the same on every
        // line.
        for (int p = 0; p < 10; ++p) {
            out[4] += ',';
            if (p < 5)
                put(out[4], p < 3 ? v[5 + p] : 1.5, 6);
        }
        out[5] += ','; put(out[5], v[8], 6); out[5] += ','; put(out[5], v[9], 6);
        // Seven constant columns, 42 to 48, follow the two plotted ones. They bring the line to
        // nine values that a reader has to get past.
        for (int f = 2; f < 9; ++f) {
            out[5] += ',';
            put(out[5], 40.0 + f, 6);
        }
        for (auto& o : out)
            o += "\r\n";
        // A minute is about 0.000694 day; eight decimals resolve it to about a millisecond.
        put(k, t, 8);
        for (double x : v) {
            k += ' ';
            put(k, x, 6);
        }
        k += '\n';
        // Only k is measured, but all seven buffers are written and emptied together, about every
        // 4 MiB of k. The second condition writes what is left after the last line.
        if (k.size() > (1 << 22) || i + 1 == lines) {
            for (int f = 0; f < 6; ++f) {
                if (files[f].write(out[f]) != out[f].size())
                    return false;
                out[f].clear();
            }
            if (kst.write(k) != k.size())
                return false;
            k.clear();
        }
    }
    return true;
}

// ---- child modes

int childPlain(const QString& folder)
{
    // The baseline: opens and reads the six files in turn in 1 MiB pieces. Counting the newlines
    // makes the loop touch every byte. Prints microseconds, lines and bytes; main uses the first.
    QElapsedTimer timer;
    timer.start();
    long long lines = 0, bytes = 0;
    std::vector<char> buf(1 << 20);
    for (const char* name : kFiles) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kPrefix) + QLatin1String(name));
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0)
            return 1;
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
            bytes += n;
            lines += std::count(buf.data(), buf.data() + n, '\n');
        }
        ::close(fd);
    }
    std::printf("%lld %lld %lld\n", (long long)timer.nsecsElapsed() / 1000, lines, bytes);
    return 0;
}

// Loads and draws the ten series, then prints load time, load and draw time, points, memory growth
// and whether a picture came out. It needs a process of its own because VmHWM never falls, so an
// earlier load would hide this one's peak.
int childWindow(const QString& folder)
{
    QWidget window;
    window.resize(1600, 900);
    CDgraph_ctrl graph;
    if (!graph.Create(&window, QRect(0, 0, 1600, 900))) {
        std::fprintf(stderr, "%s\n", qPrintable(graph.errorString()));
        return 1;
    }
    SetUpHistoricalGraph(graph);
    // It also keeps the cost of the first layout out of the timer, and its memory goes into the
    // baseline read next.
    graph.widget()->grab();  // the empty graph laid out, as the window shows it before loading
    const long before = rssKb("VmRSS:");
    GraphSelection selection;
    for (int c : kCodes)
        selection.set(c, true);
    std::vector<PlottedSeries> records;
    int added = 0;
    HistoricalLoadView quiet;
    QElapsedTimer timer;
    timer.start();
    // Fills records with the loaded series; their number then bounds the loop that adds up the
    // points.
    ShowHistoricalSelection(graph, selection, records, added, folder, DataSetKind::Csv, 2, quiet);
    const qint64 loadUs = timer.nsecsElapsed() / 1000;
    // grab() renders the widget at once, without waiting for the event loop. The timer keeps
    // running from before the load, so totalUs includes loadUs.
    const QImage picture = graph.widget()->grab().toImage();
    const qint64 totalUs = timer.nsecsElapsed() / 1000;
    long long points = 0;
    for (short s = 0; s < short(records.size()); ++s)
        points += graph.PointCount(s);
    const long peak = rssKb("VmHWM:");
    std::printf("%lld %lld %lld %ld %d\n", (long long)loadUs, (long long)totalUs, points, peak - before,
                picture.isNull() ? 0 : 1);
    return 0;
}

// ---- the live poll

double plotix_now()
{
    // The current local time as days since 30 December 1899 with the day's fraction, the scale
    // day0 in makeDataSet also uses: 18:00 ends in .75.
    const QDateTime now = QDateTime::currentDateTime();
    return QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

void livePoll()
{
    QWidget window;
    window.resize(1600, 900);
    CDgraph_ctrl graph;
    if (!graph.Create(&window, QRect(0, 0, 1600, 900)))
        return;
    graph.SetAxisType(0, 3);
    graph.SetAxisAutoMax(1, 1);
    graph.SetAxisAutoMin(1, 1);
    graph.SetLegendEnable(true);
    // The colours step by 0x030500 from 0x0000FF; the last, for s = 73, is 0xDC6DFF and still fits
    // in 24 bits.
    for (int s = 0; s < 74; ++s)
        graph.AddSeries(0, QStringLiteral("S%1").arg(s), 0, 1, 0x0000FF + 0x030500u * uint32_t(s), short(s));
    window.show();
    graph.widget()->grab();
    std::vector<double> x(74), y(74);
    // Polls at the current time, one second apart, so the Real-Time window scrolls.
    double t = plotix_now() - 4000.0 / 86400;
    int n = 0;
    // One poll moves the shared t and n on, then gives each of the 74 series one point. With paint
    // it goes through AddPoints, otherwise through SetPts, which leaves the drawing to the next
    // paint.
    auto poll = [&](bool paint) {
        t += 1.0 / 86400;
        ++n;
        for (int s = 0; s < 74; ++s) {
            x[size_t(s)] = t;
            // Keeps series s between s and s + 0.99, so the curves lie in bands of their own: n =
            // 1 and s = 2 give 33 / 100, so 2.33.
            y[size_t(s)] = s + ((n * 7 + s * 13) % 100) / 100.0;
        }
        return paint ? graph.AddPoints(74, x.data(), y.data()) : graph.SetPts(74, x.data(), y.data());
    };
    // Brings each series to 4000 points, the last at about the time t was computed from. The
    // redraw and grab after it settle the full picture before the timer starts.
    for (int i = 0; i < 4000; ++i)
        poll(false);
    graph.RedrawGraph();
    graph.widget()->grab();
    const int polls = 2000;
    QElapsedTimer timer;
    timer.start();
    // Timed by itself as well, because it bears one-time work that would blur the cost of the
    // others.
    poll(true);
    const double firstUs = timer.nsecsElapsed() / 1000.0;
    for (int i = 1; i < polls; ++i)
        poll(true);
    const double appendUs = timer.nsecsElapsed() / 1000.0 / polls;
    // Takes the first poll out of the average: at 10 us over 2000 polls with a first one of 4008
    // us, the others come to (20000 - 4008) / 1999 = 8 us.
    const double steadyUs = (appendUs * polls - firstUs) / (polls - 1);
    timer.restart();
    for (int i = 0; i < polls; ++i)
        poll(false);
    const double setUs = timer.nsecsElapsed() / 1000.0 / polls;
    timer.restart();
    const int repaints = 50;
    // Each round includes a full render through grab(), so this figure is the cost of a poll with
    // its repaint, not of the append alone.
    for (int i = 0; i < repaints; ++i) {
        poll(true);
        graph.UpdateCtrl();
        graph.widget()->grab();
    }
    const double repaintUs = timer.nsecsElapsed() / 1000.0 / repaints;
    std::printf("live poll, 74 series of 4000 points (Real-Time axis, 1600 x 900):\n"
                "  AddPoints of one poll (append, scale, cap, title, paint)  %8.2f us   (target <= 10)\n"
                "    of which the first poll (the cap reached, the full paint's points redrawn) %8.0f us,\n"
                "    the others %.2f us each\n"
                "  SetPts of one poll (the same, drawn with the next paint)  %8.2f us\n"
                "  AddPoints, UpdateCtrl and the repaint it asks for          %8.0f us\n",
                appendUs, firstUs, steadyUs, setUs, repaintUs);
}

struct Run {
    double ms = 0;
    QString out;
    bool ok = false;
};

// Runs a program to its end and times it from before the start until it has finished, with the
// output read after the clock is taken. Any failure leaves ok false and sends the program's error
// text to stderr; callers decide whether to keep the sample.
Run runChild(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    // Waits up to ten minutes, and also returns false when the program never started, so a missing
    // binary becomes a failed run.
    const bool finished = p.waitForFinished(600000);
    Run r;
    r.ms = timer.nsecsElapsed() / 1e6;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return r;
}

double median(std::vector<double> v)
{
    // Sorts its own copy, so the caller's samples keep their order. An even count gives the upper
    // middle value, and no samples give 0, which the report tests for before dividing.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication. The children inherit it through the system environment, so they
    // draw offscreen too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // The program starts itself again in this form for each measurement. The test stands ahead of
    // the normal options so that a child does its one job and exits.
    if (args.size() >= 4 && args[1] == QLatin1String("--child"))
        return args[2] == QLatin1String("plain") ? childPlain(args[3]) : childWindow(args[3]);

    if (args.contains(QStringLiteral("--live"))) {
        livePoll();
        return 0;
    }
    int lines = 525600, runs = 3;
    QString folder = QDir::tempPath() + QStringLiteral("/pelion-graphs-bench/Data-1");
    // Stopping one short of the end guarantees a value after each option; an option standing last
    // is ignored. The ++i steps over the value just used.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines"))
            lines = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir"))
            folder = args[++i];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
    }
    if (!makeDataSet(folder, lines)) {
        std::fprintf(stderr, "cannot write the data set in %s\n", qPrintable(folder));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString bin = QCoreApplication::applicationDirPath();
    // The result is dropped on purpose: after this pass the timed reads and loads find the files
    // in memory.
    runChild(self, {QStringLiteral("--child"), QStringLiteral("plain"), folder});  // warms the page cache

    std::vector<double> plain, load, total, pelion, kst;
    long long points = 0;
    long kb = 0;
    // The plain read, the window and pelion plot take turns within each round, so a slow spell of
    // the machine touches all three.
    for (int r = 0; r < runs; ++r) {
        const Run p = runChild(self, {QStringLiteral("--child"), QStringLiteral("plain"), folder});
        plain.push_back(p.out.section(QLatin1Char(' '), 0, 0).toDouble() / 1000);
        const Run w = runChild(self, {QStringLiteral("--child"), QStringLiteral("window"), folder});
        const QStringList f = w.out.simplified().split(QLatin1Char(' '));
        // A child that failed before printing yields fewer than four fields and adds no sample.
        // Times arrive in microseconds and are kept in milliseconds; the memory is the largest of
        // the runs.
        if (f.size() >= 4) {
            load.push_back(f[0].toDouble() / 1000);
            total.push_back(f[1].toDouble() / 1000);
            points = f[2].toLongLong();
            kb = std::max(kb, f[3].toLong());
        }
        const Run pl = runChild(bin + QStringLiteral("/pelion"),
                                {QStringLiteral("plot"), folder, QStringLiteral("--vars"),
                                 QStringLiteral("Total Flow,Flow-1,Level-1,Flow-2,Temperature-1,Velocity-1,Velocity-2,"
                                                "Velocity-3,VSND-1,Gain-1"),
                                 QStringLiteral("--size"), QStringLiteral("1600x900"), QStringLiteral("-o"),
                                 folder + QStringLiteral("/../plot.png")});
        if (pl.ok)
            pelion.push_back(pl.ms);
    }
    const QString kst2 = QStandardPaths::findExecutable(QStringLiteral("kst2"));
    if (!kst2.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QStringList kargs = {folder + QStringLiteral("/kst.txt"), QStringLiteral("-x"), QStringLiteral("1")};
        // Column 1 is the time given to -x; columns 2 to 11 are the ten values.
        for (int c = 2; c <= 11; ++c)
            kargs << QStringLiteral("-y") << QString::number(c);
        kargs << QStringLiteral("--png") << folder + QStringLiteral("/../kst.png");
        for (int r = 0; r < runs; ++r) {
            const Run k = runChild(kst2, kargs, env);
            if (k.ok)
                kst.push_back(k.ms);
        }
    }

    const double plainMs = median(plain), totalMs = median(total);
    std::printf("historical graph, 10 series of %d lines each (6 files, %lld points), median of %d runs:\n", lines,
                points, runs);
    std::printf("  plain sequential read of the files      %8.1f ms\n", plainMs);
    std::printf("  window control: load                    %8.1f ms\n", median(load));
    std::printf("  window control: load and draw           %8.1f ms   = %.2f x the plain read   (target <= 2.5)\n",
                totalMs, plainMs > 0 ? totalMs / plainMs : 0.0);
    // Growth over the empty graph, spread over the points: 160,000 kB for 5,256,000 points is 31.2
    // bytes each. No points gives 0 instead of a division by zero.
    std::printf("  peak memory while loading               %8.1f MB   = %.1f bytes per point   (target <= 40)\n",
                kb / 1024.0, points > 0 ? kb * 1024.0 / double(points) : 0.0);
    if (!pelion.empty())
        std::printf("  pelion plot to a PNG (whole program)    %8.1f ms\n", median(pelion));
    if (!kst.empty() && !pelion.empty())
        std::printf("  kst2 to a PNG (whole program)           %8.1f ms   pelion plot / kst2 = %.2f   (target <= 0.8)\n",
                    median(kst), median(pelion) / median(kst));
    else
        std::printf("  kst2 not installed: no comparison (apt-get install kst)\n");
    // Runs in this process, after the children have ended, so nothing started here competes with
    // it.
    livePoll();
    return 0;
}
