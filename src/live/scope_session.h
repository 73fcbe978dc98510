#pragma once
// Scope mode of a 3640 as a sequence over the meter object, without widgets:
// the viewer window and `pelion scope` both run it.
//
//   CScopeSession s(meter);            // temporary file: <start>/TempScopePar.acd
//   if (s.enter()) {                   // receive, keep the set, one path at a time
//       s.sweep(path, zoom, option);   // path enable (on a change), waveform, poll
//       ... s.trace(), s.readouts()
//       s.restore();                   // the set received on entry, back to the meter
//   }
//
// Entering changes the meter's parameters, so the set received on entry is
// kept twice: in the temporary file (for recovery after a crash) and in
// memory. The restore sends only that set: from the file while it still
// holds exactly those bytes, else from memory. A temporary file left by an
// unfinished earlier run is never overwritten: entry first offers to send it
// back, or keeps it aside under a dated name. Every failure is shown through
// the host with its message, and the step ends.
#include "live/scope_trace.h"
#include "params/records.h"

#include <QByteArray>
#include <QString>
#include <array>

class CMeter;

// The read-outs of a path (0-9) of section 1 from the meter's live values.
ScopeReadouts ScopeReadoutsOf(CMeter& meter, int path);

class CScopeSession {
public:
    static constexpr const char* kTempFileName = "TempScopePar.acd";
    // The start folder's "TempScopePar.acd".
    static QString defaultTempFile();

    explicit CScopeSession(CMeter& meter, QString tempFile = defaultTempFile());
    CScopeSession(const CScopeSession&) = delete;
    CScopeSession& operator=(const CScopeSession&) = delete;

    // Connected meters only. An earlier run's temporary file is offered for
    // restoring first (or kept aside). Then ReceiveAll, the set saved to the
    // temporary file and kept in memory, the path enables of every section
    // cleared and pipe operation set, in the meter object only. False when
    // scope mode was not entered; the meter's parameters are then as before.
    bool enter();

    struct Sweep {
        bool pathChanged = false;    // a new path was enabled on the meter
        bool pathFailed = false;     // it could not be, and the sweep ended there
        bool waveformValid = false;
        bool dataValid = false;
        bool ok() const { return !pathFailed && waveformValid && dataValid; }
    };
    // One sweep of path 1-10 with zoom 1-8, option 0 the waveform or 1 its
    // envelope. The path remembered is only ever one the meter accepted.
    Sweep sweep(int path, int zoom, int option);

    // Sends the set received on entry back (LoadBinary, SendAll,
    // ResumeMeter); on success the temporary file is removed and scope mode
    // is left. A failure says how to retry and leaves scope mode entered.
    bool restore();

    bool entered() const { return m_entered; }
    bool restored() const { return m_restored; }
    // A meter transfer of this session is under way (its waits dispatch events).
    bool busy() const { return m_busy > 0; }
    int lastPath() const { return m_lastPath; }
    // The last waveform read, as a trace over its window.
    bool hasTrace() const { return m_hasTrace; }
    const ScopeTrace& trace() const { return m_trace; }
    const ScopeReadouts& readouts() const { return m_trace.readouts; }
    double samplePeriodUs(int zoom) const;
    const QString& tempFile() const { return m_tempFile; }
    // The binary parameter file bytes of the set received on entry.
    const QByteArray& savedSet() const { return m_saved; }

    // Messages of this session that the Part does not fix.
    static QString restoreFailedText();

private:
    class Busy;
    bool dealWithEarlierFile();
    bool keepAside(const QString& why);
    bool sendSet(const QString& source);
    bool sendSetBytes(const QByteArray& set);
    static bool isCompleteSet(const QByteArray& bytes);

    CMeter& m_meter;
    QString m_tempFile;
    QByteArray m_saved;
    SystemParams m_system{};
    std::array<SectionParams, 4> m_sections{};
    int m_lastPath = 0;
    bool m_entered = false;
    bool m_restored = false;
    bool m_hasTrace = false;
    int m_busy = 0;
    ScopeTrace m_trace;
};
