#pragma once
// pelion-sim as a child process of a test, for any --model:
//
//   SimProcess sim;
//   ASSERT_TRUE(sim.startTcp("2930", {"--faults", "drop@3"})) << sim.error();
//   connectTo(sim.host(), sim.port());
//   ...
//   EXPECT_TRUE(sim.stderrText().contains("dsp: stopped"));
//
// start() waits for the first stdout line ("listening on ADDR:PORT" or
// "serial DEVICE"); the process is stopped when the object goes.
#include "platform/host.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The built program (testenv::binDir()/pelion-sim).
    static QString program();

    // Starts pelion-sim with `args` and waits for its first line. False with
    // error() set when it did not start, exited, or printed no banner in time.
    bool start(const QStringList& args, int timeoutMs = 10000);
    // --model MODEL --tcp 127.0.0.1:0, then `extra`.
    bool startTcp(const QString& model, const QStringList& extra = {});
    // --model MODEL --serial DEVICE, then `extra`.
    bool startSerial(const QString& model, const QString& device, const QStringList& extra = {});

    QString firstLine() const { return m_firstLine; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // The connection-dialog answer that reaches this simulator over TCP.
    ConnectionChoice tcpChoice(int32_t meterId = 1) const
    {
        ConnectionChoice c;
        c.protocol = 2;
        c.ipAddress = 0x7F000001;  // 127.0.0.1
        c.serverPort = m_port;
        c.meterId = meterId;
        return c;
    }
    QString device() const { return m_device; }
    QString error() const { return m_error; }

    // Everything the simulator wrote to stderr so far.
    QString stderrText();
    // Waits until stderr contains `text`; false at the deadline.
    bool waitForStderr(const QString& text, int timeoutMs = 5000);
    // Waits until `text` stands at least `count` times in stderr.
    bool waitForStderrCount(const QString& text, int count, int timeoutMs = 5000);

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Terminates it (then kills it if it lingers). Returns the exit code
    // when it had already exited by itself, else -1.
    int stop();

private:
    QProcess m_process;
    QString m_firstLine, m_host, m_device, m_error;
    QByteArray m_stderr;
    quint16 m_port = 0;
};
