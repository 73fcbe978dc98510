#pragma once
// The frames the traffic window shows: every record of the traffic hook
// while the capture lives and is not paused, the latest kMaxRecords of them.
// Saving writes them as text, one line each (time, direction, bytes,
// meaning, checks, separated by tabs), through SaveFile.
#include "link/traffic.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>

class TrafficCapture {
public:
    static constexpr std::size_t kMaxRecords = 5000;

    TrafficCapture();
    ~TrafficCapture();
    TrafficCapture(const TrafficCapture&) = delete;
    TrafficCapture& operator=(const TrafficCapture&) = delete;

    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }
    void clear() { m_records.clear(); }
    const std::deque<traffic::Record>& records() const { return m_records; }

    // Called after a record was kept; `droppedOldest` when the oldest went
    // to make room.
    std::function<void(const traffic::Record& record, bool droppedOldest)> onAdded;

    static QString timeText(const traffic::Record& record);     // "14:03:07.250"
    static QString directionText(const traffic::Record& record); // "sent" / "received"
    static QString lineOf(const traffic::Record& record);
    QByteArray text() const;
    // False with `error` set when the file could not be written.
    bool save(const QString& path, QString* error) const;

private:
    void add(const traffic::Record& record);

    std::deque<traffic::Record> m_records;
    bool m_paused = false;
    int m_observer = 0;
};
