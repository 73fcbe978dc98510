#include "link/traffic_log.h"

#include "platform/host.h"

#include <map>

namespace {

qint64& limitSlot()
{
    static qint64 limit = TrafficLogFile::kDefaultLimitBytes;
    return limit;
}

// Never destroyed: a link that lives until the end of the process may
// still let go of its log then.
std::map<QString, std::weak_ptr<TrafficLogFile>>& openLogs()
{
    static auto* logs = new std::map<QString, std::weak_ptr<TrafficLogFile>>;
    return *logs;
}

} // namespace

void TrafficLogFile::setLimitBytes(qint64 limit) { limitSlot() = limit > 0 ? limit : kDefaultLimitBytes; }
qint64 TrafficLogFile::limitBytes() { return limitSlot(); }

std::shared_ptr<TrafficLogFile> TrafficLogFile::open(const QString& path)
{
    auto& logs = openLogs();
    if (auto it = logs.find(path); it != logs.end()) {
        if (auto log = it->second.lock())
            return log;
    }
    std::shared_ptr<TrafficLogFile> log(new TrafficLogFile(path));
    logs[path] = log;
    return log;
}

TrafficLogFile::TrafficLogFile(const QString& path) : m_path(path), m_file(path) {}

TrafficLogFile::~TrafficLogFile()
{
    m_file.close();
    auto& logs = openLogs();
    if (auto it = logs.find(m_path); it != logs.end() && it->second.expired())
        logs.erase(it);
}

bool TrafficLogFile::ensureOpen()
{
    // Opened as AppendRecord does: created when missing, appended to.
    // Unbuffered: a line that fails is not written again with the next one.
    return m_file.isOpen() || m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void TrafficLogFile::rotate()
{
    m_file.close();
    const QString older = olderPath(m_path);
    QFile::remove(older);
    // Should the rename fail, the lines go on into the same file.
    QFile::rename(m_path, older);
}

bool TrafficLogFile::append(const QByteArray& line)
{
    if (!ensureOpen())
        return false;   // a log that cannot be opened is skipped, as before
    if (!m_file.isSequential() && m_file.size() > 0 && m_file.size() + line.size() > limitBytes()) {
        rotate();
        if (!ensureOpen())
            return false;
    }
    const bool written = m_file.write(line) == line.size() && m_file.flush();
    if (!written) {
        m_file.unsetError();
        if (!m_reported) {
            m_reported = true;
            host().message(QStringLiteral("File System Error: Unable to write data record to file"));
        }
    }
    return written;
}
