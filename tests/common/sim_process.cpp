/*
 * Runs pelion-sim as a child process and learns from its first line of output where it can be
 * reached. start() waits for that line and takes a host and port or a serial device from it;
 * startTcp() and startSerial() only build its arguments. Error output collects in one buffer,
 * which the waiting methods search.
 */
#include "common/sim_process.h"

#include "common/test_env.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

SimProcess::~SimProcess()
{
    stop();
}

QString SimProcess::program()
{
    return testenv::binDir() + QStringLiteral("/pelion-sim");
}

bool SimProcess::start(const QStringList& args, int timeoutMs)
{
    // Ends an earlier run, so that one object can be started repeatedly without mixing old results
    // with new ones.
    stop();
    m_firstLine.clear();
    m_host.clear();
    m_device.clear();
    m_error.clear();
    m_stderr.clear();
    m_port = 0;

    m_process.setProgram(program());
    m_process.setArguments(args);
    // canReadLine() and waitForReadyRead() work on the current read channel, so the loop below
    // relies on this being stdout.
    m_process.setReadChannel(QProcess::StandardOutput);
    testenv::endWithTestProcess(m_process);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(program(), m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // The wait is at least 1 ms, as the time left may have dropped to 0 since the check.
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            // The line may have arrived just as the process ended or time ran out, so look once
            // more before giving up.
            if (m_process.canReadLine())
                break;
            m_error = QStringLiteral("pelion-sim printed no first line (exit code %1): %2")
                          .arg(m_process.exitCode())
                          .arg(stderrText());
            stop();
            return false;
        }
    }
    m_firstLine = QString::fromLocal8Bit(m_process.readLine()).trimmed();

    // The brackets are optional: "listening on [::1]:502" gives host "::1" and port 502.
    static const QRegularExpression tcp(QStringLiteral("^listening on \\[?([^\\]]+)\\]?:(\\d+)$"));
    static const QRegularExpression serial(QStringLiteral("^serial (.+)$"));
    if (const auto m = tcp.match(m_firstLine); m.hasMatch()) {
        m_host = m.captured(1);
        m_port = quint16(m.captured(2).toUInt());
    } else if (const auto s = serial.match(m_firstLine); s.hasMatch()) {
        m_device = s.captured(1);
    } else {
        m_error = QStringLiteral("unexpected first line \"%1\"").arg(m_firstLine);
        stop();
        return false;
    }
    return true;
}

bool SimProcess::startTcp(const QString& model, const QStringList& extra)
{
    // Port 0 lets the system pick a free one; the real number comes from the first line.
    return start(QStringList{QStringLiteral("--model"), model, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + extra);
}

bool SimProcess::startSerial(const QString& model, const QString& device, const QStringList& extra)
{
    return start(QStringList{QStringLiteral("--model"), model, QStringLiteral("--serial"), device} + extra);
}

QString SimProcess::stderrText()
{
    // Reading empties the process's buffer, so the text is added to what came before, and a search
    // covers everything since start().
    m_stderr.append(m_process.readAllStandardError());
    return QString::fromLocal8Bit(m_stderr);
}

bool SimProcess::waitForStderr(const QString& text, int timeoutMs)
{
    return waitForStderrCount(text, 1, timeoutMs);
}

bool SimProcess::waitForStderrCount(const QString& text, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (stderrText().count(text) < count) {
        // Text may have come in since the loop's condition was checked, so the result rests on one
        // last count.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return stderrText().count(text) >= count;
        // Blocks on the process's pipes until something arrives or time is up.
        m_process.setReadChannel(QProcess::StandardError);
        // Waits in slices of at most 100 ms, so that the deadline and the process's state are
        // checked regularly. Stdout is made the read channel again afterwards, as start() left it.
        m_process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 100))));
        m_process.setReadChannel(QProcess::StandardOutput);
    }
    return true;
}

int SimProcess::stop()
{
    // A process that ended by itself reports its own exit code, or -1 after a crash. One that has
    // to be ended below gives -1 as well.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_stderr.append(m_process.readAllStandardError());
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Picks up what was written during the shutdown, so stderrText() still has it after the
    // process is gone.
    m_stderr.append(m_process.readAllStandardError());
    return -1;
}
