// The Audit Trail window over a long log, offscreen: the time to read and
// show it, to filter it, and the memory it takes.
//
//   audit_window_bench [RECORDS]      (default 100000)
#include "app/audit_window.h"
#include "params/audit_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
// Current resident set of this process in kB, or -1 when the status file can't be opened or holds
// no VmRSS line. main takes the difference of two readings as the window's memory.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The label is six characters long, hence mid(6): "VmRSS:   5120 kB" trims to "5120 kB",
        // whose first word gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while being constructed. A
    // value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/audit.log");
    {
        AuditRecord r = NewAuditRecord();
        r.family = QStringLiteral("2930+");
        r.link = QStringLiteral("TCP 10.0.0.7:502");
        r.meterId = 1;
        r.firmware = QStringLiteral("3.12");
        r.changes = {{QStringLiteral("Section 1.PipeArea"), QStringLiteral("2.500000"), QStringLiteral("3.000000")}};
        // The enclosing block ends before the window opens the log, so the QFile destructor has
        // flushed and closed it by then.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (long i = 0; i < records; ++i) {
            // Of 100000 records, 14286 have an index divisible by 7 and get "Set clock", the text
            // the "clock" filter below looks for.
            r.operation = i % 7 ? QStringLiteral("Transmit parameters") : QStringLiteral("Set clock");
            r.result = i % 11 ? QStringLiteral("ok") : QStringLiteral("Unable to send Section Parameters");
            f.write(AuditLine(r));
        }
    }
    // Taken after the log is written, so building the file stays out of the window's figure.
    const long before = residentKb();
    QElapsedTimer t;
    t.start();
    CAuditWindow window;
    window.setLogPath(path);
    window.show();
    // Runs the pending show and paint events inside the timed span; restart() then returns that
    // span and begins the next one.
    app.processEvents();
    const qint64 shown = t.restart();
    window.filterEdit()->setText(QStringLiteral("clock"));
    app.processEvents();
    const qint64 filtered = t.restart();
    const qsizetype kept = window.shownRecords().size();
    window.filterEdit()->clear();
    app.processEvents();
    const qint64 cleared = t.elapsed();
    std::printf("%ld records (%lld bytes): shown in %lld ms, filtered to %lld rows in %lld ms, all again in %lld ms, "
                "%ld kB resident for the window\n",
                records, static_cast<long long>(QFile(path).size()), static_cast<long long>(shown),
                static_cast<long long>(kept), static_cast<long long>(filtered),
                static_cast<long long>(cleared), residentKb() - before);
    return 0;
}
