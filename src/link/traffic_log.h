#pragma once
// The traffic log file "iplog.txt": a line per frame, kept open while a link
// that writes it is open (the links of a process share it) rather than
// opened for every line. When a line would take it past the size limit it
// moves to "iplog.txt.1", replacing an older one, and a new file starts, so
// the log keeps at most twice the limit on disk.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

class TrafficLogFile {
public:
    static constexpr qint64 kDefaultLimitBytes = 10 * 1024 * 1024;

    // The open log at `path`, shared while anyone holds it.
    static std::shared_ptr<TrafficLogFile> open(const QString& path);
    ~TrafficLogFile();
    TrafficLogFile(const TrafficLogFile&) = delete;
    TrafficLogFile& operator=(const TrafficLogFile&) = delete;

    // Appends and flushes. A failed write shows "File System Error: Unable
    // to write data record to file" the first time only (the transfer goes
    // on); false when the line did not reach the file.
    bool append(const QByteArray& line);
    QString path() const { return m_path; }

    // Size at which the file moves to "<name>.1" (the default unless set).
    static void setLimitBytes(qint64 limit);
    static qint64 limitBytes();
    static QString olderPath(const QString& path) { return path + QStringLiteral(".1"); }

private:
    explicit TrafficLogFile(const QString& path);
    bool ensureOpen();
    void rotate();

    QString m_path;
    QFile m_file;
    bool m_reported = false;
};
