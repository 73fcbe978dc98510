/*
 * Keeps the recent traffic records in memory and renders them as tab-separated lines for saving.
 * Records arrive through the observer registered in the constructor, pass through add, and go on
 * to onAdded if a window has set it.
 */
#include "link/traffic_capture.h"

#include "base/save_file.h"
#include "platform/file_error.h"

// The observer holds this object's address, so the destructor must remove it before the object
// goes.
TrafficCapture::TrafficCapture()
    : m_observer(traffic::addObserver([this](const traffic::Record& r) { add(r); }))
{
}

TrafficCapture::~TrafficCapture() { traffic::removeObserver(m_observer); }

void TrafficCapture::add(const traffic::Record& record)
{
    if (m_paused)
        return;
    // Decided before the new record goes in: at 5000 kept, the oldest leaves first and the
    // callback is told, so that a view can drop its matching row.
    const bool full = m_records.size() >= kMaxRecords;
    if (full)
        m_records.pop_front();
    m_records.push_back(record);
    if (onAdded)
        onAdded(m_records.back(), full);
}

QString TrafficCapture::timeText(const traffic::Record& record)
{
    return record.time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString TrafficCapture::directionText(const traffic::Record& record)
{
    return record.direction == traffic::Direction::Sent ? QStringLiteral("sent") : QStringLiteral("received");
}

QString TrafficCapture::lineOf(const traffic::Record& record)
{
    return QStringList{timeText(record), directionText(record), traffic::hexText(record).trimmed(), record.meaning,
                       traffic::checksText(record.checks)}
        .join(QLatin1Char('\t'));
}

QByteArray TrafficCapture::text() const
{
    QByteArray out;
    for (const traffic::Record& r : m_records)
        out += lineOf(r).toUtf8() + "\r\n";
    return out;
}

bool TrafficCapture::save(const QString& path, QString* error) const
{
    int cause = 0;
    if (!SaveFileContent(path, text(), &cause)) {
        if (error)
            *error = fileErrorText(path, cause);
        return false;
    }
    return true;
}
