#pragma once
// What a link carries, frame by frame, for whoever watches it: the traffic
// log file and the traffic window. The protocols describe each frame (what
// it asks or answers, which of its checks held) in a Note; the link stamps
// it and hands it to the observers. Nothing of a masked range (the
// privileged key) ever reaches a record.
//
//   const int id = traffic::addObserver([](const traffic::Record& r) { ... });
//   ...
//   traffic::removeObserver(id);
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace traffic {

enum class Direction { Sent, Received };

struct Check {
    enum State { Passed, Failed, NotMade };
    QString name;       // "CRC", "slave", "length", "checksum", ...
    State state = NotMade;
};

// A protocol's description of one frame.
struct Note {
    QString meaning;                // the function or item, e.g. "slave 1: read holding registers 1-124"
    std::vector<Check> checks;      // received frames: what was checked, in order
    uint32_t maskOffset = 0;        // bytes hidden everywhere (the key)
    uint32_t maskLength = 0;
};

struct Record {
    QDateTime time;                 // wall clock when the link handed it on
    Direction direction = Direction::Sent;
    QByteArray bytes;               // as on the wire, masked bytes zeroed
    uint32_t maskOffset = 0;
    uint32_t maskLength = 0;
    QString meaning;
    std::vector<Check> checks;
    bool tcp = false;               // carried by a TCP link
};

// The bytes as the traffic log writes them: "%.2X " each, "** " where masked.
QString hexText(const QByteArray& bytes, uint32_t maskOffset, uint32_t maskLength);
QString hexText(const Record& record);
// "CRC ok, slave ok, length FAILED" (checks not made are left out); with
// marks, "CRC ✓  slave ✓  length ✗" for the screen.
QString checksText(const std::vector<Check>& checks, bool marks = false);
// Whether every check that was made held (true when none was made).
bool checksPassed(const std::vector<Check>& checks);

// A record from a frame and its note, masked.
Record makeRecord(Direction direction, const void* bytes, uint32_t count, const Note& note, bool tcp);

using Observer = std::function<void(const Record&)>;
// Observers of every link of the process; ids are never reused.
int addObserver(Observer observer);
void removeObserver(int id);
bool observed();
void publish(const Record& record);

} // namespace traffic
