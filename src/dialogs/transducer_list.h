#pragma once
// The transducer list of "transducers.set" in the start folder:
//
//   [Transducers\Models]   count=N
//   [Transducers\Ducer-n]  Model=...  Freq=...  Sigdy=...    n = 1 .. N
//
// The path dialog lists "Unknown" (entry 0) and then the models; a path
// takes the chosen entry's frequency and signal delay. "Sigdy" is in
// seconds; the 2930 family keeps a path's delay in microseconds, so the
// delay a path takes depends on the family. A count outside 0 .. kMaxEntries
// marks the list as damaged: only "Unknown" is offered and nothing is added.
#include "params/records.h"

#include <QString>
#include <QVector>
#include <optional>

struct TransducerEntry {
    QString model;
    float freq = 1000.0f;
    float sigdy = 0.000008f;
};

class TransducerListFile {
public:
    static constexpr int kMaxEntries = 256;
    static constexpr int kModelBytes = 20;   // at most 19 characters
    static inline const QString kUnknown = QStringLiteral("Unknown");
    static inline const QString kDefaultModel = QStringLiteral("4820");
    static constexpr float kDefaultFreq = 1000.0f;
    // One default for a missing "Sigdy", wherever an entry is read.
    static constexpr float kDefaultSigdy = 0.000008f;

    explicit TransducerListFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    static QString group(int n) { return QStringLiteral("Transducers\\Ducer-%1").arg(n); }

    // nullopt when damaged; 0 for a missing file or group.
    std::optional<int> count() const;
    // Entries 1 .. count (index 0 of the result is transducer 1).
    QVector<TransducerEntry> entries() const;
    // Transducer n (1 .. count) with the defaults for missing keys; nullopt
    // for any other number.
    std::optional<TransducerEntry> entry(int n) const;

    // The first n whose Freq equals `freq` and whose delay, in the family's
    // unit, equals `sigDelay`, exactly; 0 ("Unknown") when none.
    static int lookup(const QVector<TransducerEntry>& entries, Family family, float freq, float sigDelay);

    // Writes a new last entry (mode "New Transducer Entry") or the frequency
    // and delay of entry n; the count is raised after the entry is complete.
    // The number of the new entry, or nullopt with `error`.
    std::optional<int> add(const QString& model, float freq, float sigdy, QString& error) const;
    bool edit(int n, float freq, float sigdy, QString& error) const;

    QString damagedText() const;

private:
    QString m_path;
};

// A transducer's delay (seconds) as a path of the family keeps it: seconds
// for the 3640, microseconds for the 2930 family.
float PathSigDelayOf(Family family, float sigdySeconds);
