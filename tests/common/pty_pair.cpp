/*
 * Starts socat with two linked pseudo-terminals, waits until both symlinks exist, and stops it in
 * the destructor.
 */
#include "common/pty_pair.h"
#include "common/manual_clock.h"
#include "common/test_env.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QFileInfo>
#include <algorithm>

PtyPair::PtyPair()
{
    const QString dir = testenv::freshDir(QStringLiteral("pty"));
    m_a = dir + QStringLiteral("/ptyA");
    m_b = dir + QStringLiteral("/ptyB");
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testenv::endWithTestProcess(m_socat);
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("pty,raw,echo=0,link=%1").arg(m_a), QStringLiteral("pty,raw,echo=0,link=%1").arg(m_b)});
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: %1").arg(m_socat.errorString());
        return;
    }
    {
        // Real time even when a test runs a manual clock.
        const TickSourceScope real(nullptr);
        // On a manual clock that nobody advances, this deadline would never pass.
        const int64_t deadline = TickCount() + 10000;
        // Checks about every 20 ms and gives up early if socat exits.
        while (!(QFileInfo::exists(m_a) && QFileInfo::exists(m_b)) && TickCount() < deadline
               && m_socat.state() == QProcess::Running)
            PumpWaitUntil(std::min(deadline, TickCount() + 20));
    }
    // The loop also ends on timeout or socat's exit, so the links are checked again.
    m_ok = QFileInfo::exists(m_a) && QFileInfo::exists(m_b);
    if (!m_ok)
        m_error = QStringLiteral("socat made no pty pair");
}

PtyPair::~PtyPair()
{
    // Asks politely first; kill follows only if socat is still running after 3 seconds.
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }
}
