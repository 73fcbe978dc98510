/*
 * Keeps one logging run in a folder of its own. start() picks a free folder name, fixes the file
 * prefix and switches the run on only once the folder has been created. append() writes records
 * while the run is on and switches it off at the first failure. statusText() builds the status
 * line from that same state.
 */
#include "live/live_log.h"

#include "base/file_utils.h"
#include "datalog/data_set.h"
#include "datalog/time_stamp.h"
#include "meter/meter.h"
#include "platform/host.h"

#include <QDir>
#include <QFileInfo>

QString CLiveLog::nextFolder(const QString& dataRoot)
{
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1/Data-%2").arg(dataRoot).arg(n);
        const QFileInfo info(candidate);
        // exists() follows symbolic links and is false for a dangling one, so isSymLink() is asked
        // as well: mkdir() would fail on that name.
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

bool CLiveLog::start(const QString& dataRoot)
{
    m_on = false;
    m_folder = nextFolder(dataRoot.isEmpty() ? DataRoot() : dataRoot);
    m_prefix = LiveDataSetPrefix(LocalNow().date());
    // One level only: the data root exists from start-up.
    if (!QDir().mkdir(m_folder)) {
        const QString text = m_owner == Owner::Monitor
                                 ? QStringLiteral("Unable to create folder %1\n\nDatalogging will be turned off")
                                 : QStringLiteral("Unable to create folder: %1\n\nDatalogging will be turned off");
        host().message(text.arg(m_folder));
        return false;
    }
    m_on = true;
    return true;
}

bool CLiveLog::append(CMeter& meter)
{
    if (!m_on)
        return false;
    if (meter.AppendLiveRecord(m_folder, m_prefix))
        return true;
    // Later calls return false at the top, so a failure is reported once and not at each poll.
    m_on = false;
    host().message(QStringLiteral("An error has occurred while logging data.\n\nDatalogging will be turned off"));
    return false;
}

QString CLiveLog::statusText() const
{
    if (m_owner == Owner::Graph)
        return m_on ? QStringLiteral("Data is being logged to folder:") + FileNameOf(m_folder)
                    : QStringLiteral("Data is not being logged");
    return m_on ? QStringLiteral(" Data is being logged to folder: ") + FileNameOf(m_folder)
                : QStringLiteral("  Data is not being logged");
}
