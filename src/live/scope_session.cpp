/*
 * Takes a meter into single-path scope operation, reads waveforms and measurements from it, and
 * sends its original parameters back. enter() comes first: it receives the full set, keeps it both
 * in a file and in m_saved, and only then alters the section and system records. sweep() selects a
 * path, reads the waveform, polls, and merges the results into m_trace. restore() sends the kept
 * set and ends the session; when it fails, m_entered stays set so that it can be called again.
 */
#include "live/scope_session.h"

#include "base/file_utils.h"
#include "base/regular_file.h"
#include "meter/block_protocol.h"
#include "meter/meter.h"
#include "meter/meter_audit.h"
#include "params/parameter_set.h"
#include "platform/host.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

const QString kReceiveFailed = QStringLiteral("Communication Problem\n\nUnable to retrieve current flowmeter parameters");
const QString kPathFailed =
    QStringLiteral("Communication Problems\n\nUnable to set path number\n\nCommunication Problems");
const QString kWaveformFailed =
    QStringLiteral("Communication Problems\n\nUnable to retrieve Waveform data\n\nCommunication Problems");
const QString kPollFailed =
    QStringLiteral("Communication Problems\n\nNot able to acquire current variable data\n\nCommunication Problems");
const QString kRestoreFailed =
    QStringLiteral("Communication Problems\n\nUnable to restore Flowmeter Parameters\n\nCommunication Problems");

// Gives an empty array for a file that cannot be opened or exceeds the limit, which callers treat
// as "no parameter set". The read is bounded as well, in case the file grows after the size test.
QByteArray fileBytes(const QString& path, qint64 limit)
{
    QFile file;
    if (!OpenRegularFile(file, path) || file.size() > limit)
        return {};
    return file.read(limit);
}

} // namespace

// Counts instead of setting a flag, so nested use stays correct, and the destructor lowers the
// count on every early return.
class CScopeSession::Busy {
public:
    explicit Busy(CScopeSession& s) : m_s(s) { ++m_s.m_busy; }
    ~Busy() { --m_s.m_busy; }
private:
    CScopeSession& m_s;
};

// p counts from 0, so path 1 is index 0. Travel and envelope times are multiplied by a million and
// the delta by a billion: 0.000125 becomes 125 and 0.00000002 becomes 20.
ScopeReadouts ScopeReadoutsOf(CMeter& m, int p)
{
    ScopeReadouts r;
    r.velocity = m.GetPathVelocity(0, p);
    r.soundVelocity = m.GetSoundVelocity(0, p);
    r.gainDb = m.GetPathGainDb(0, p);
    r.gainPct = m.GetPathGainPercent(0, p);
    r.snr = m.GetPathSnr(0, p);
    r.fwdTravelUs = double(m.GetForwardTravel(0, p)) * 1e6;
    r.revTravelUs = double(m.GetReverseTravel(0, p)) * 1e6;
    r.deltaNs = double(m.GetDeltaTime(0, p)) * 1e9;
    r.fwdEnvelopeUs = double(m.GetForwardEnvelope(0, p)) * 1e6;
    r.revEnvelopeUs = double(m.GetReverseEnvelope(0, p)) * 1e6;
    return r;
}

QString CScopeSession::defaultTempFile()
{
    return JoinPath(StartFolder(), QStringLiteral("/") + QString::fromLatin1(kTempFileName));
}

QString CScopeSession::restoreFailedText()
{
    return kRestoreFailed + QStringLiteral("\n\nCheck the connection to the flowmeter, then press \"Restore Config\" again.");
}

CScopeSession::CScopeSession(CMeter& meter, QString tempFile) : m_meter(meter), m_tempFile(std::move(tempFile)) {}

// Depends on the system record that enter() reads, so the result is meaningful only after that.
double CScopeSession::samplePeriodUs(int zoom) const
{
    return ScopeSamplePeriodUs(zoom, m_system.SysClock);
}

bool CScopeSession::isCompleteSet(const QByteArray& bytes)
{
    // A set is a four-byte little-endian model code followed by the parameter image. The exact
    // length is tested first, so the code is never read from a shorter buffer, and truncated files
    // are refused.
    const int size = 4 + ParameterSet::imageSize(Family::F3640);
    return bytes.size() == size && qFromLittleEndian<int32_t>(bytes.constData()) == int32_t(ModelCode::M3640);
}

bool CScopeSession::enter()
{
    if (m_entered || !m_meter.IsConnected())
        return false;
    Busy busy(*this);
    // Has to come before SaveBinary() writes to the same path, since the file there may be the
    // only copy of the settings from an earlier session.
    if (QFileInfo::exists(m_tempFile) && !dealWithEarlierFile())
        return false;

    if (!m_meter.ReceiveAll()) {
        host().message(kReceiveFailed);
        return false;
    }
    // The set is changed only once both copies of it are safe.
    const bool saved = m_meter.SaveBinary(m_tempFile, 0);
    // Read back from disk instead of relying on the save result alone; these bytes also become the
    // copy in memory.
    const QByteArray kept = saved ? fileBytes(m_tempFile, kScopeFileLimit) : QByteArray();
    if (!isCompleteSet(kept)) {
        // Left in place, the incomplete file would be offered as an earlier session's parameters
        // at the next enter().
        if (saved)
            QFile::remove(m_tempFile);
        host().message(QStringLiteral("The current flowmeter parameters could not be kept in\n%1\n\n"
                                      "Scope mode was not entered; the flowmeter parameters are unchanged.")
                           .arg(m_tempFile));
        return false;
    }
    m_saved = kept;

    // Bounded by the record array as well as by the meter's own count.
    const int sections = std::min(m_meter.sectionCount(), int(m_sections.size()));
    for (int s = 0; s < sections; ++s) {
        SectionParams& rec = m_sections[size_t(s)];
        m_meter.GetSectionParams(&rec, sizeof rec, s, false);
        // Turns off all paths of the section. The record stays in m_sections, and sweep() later
        // sets one bit in the first of them.
        rec.PathEnable = 0;
        m_meter.SetSectionParams(&rec, sizeof rec, s, false);
    }
    SetStatusText(QStringLiteral("Setting flowmeter to Pipe operation"));
    // The whole record is read and written back with one field changed; m_system is kept because
    // samplePeriodUs() needs its clock.
    m_meter.GetSystemParams(&m_system, sizeof m_system, false);
    m_system.PipeOC = 0;
    m_meter.SetSystemParams(&m_system, sizeof m_system, false);
    // Zero is not a valid path, so the first sweep always sets its path on the meter.
    m_lastPath = 0;
    m_entered = true;
    m_restored = false;
    return true;
}

// True means the temporary path is free and enter() may go on. False stops it before anything is
// received, after a message has been shown.
bool CScopeSession::dealWithEarlierFile()
{
    const QString question =
        QStringLiteral("A parameter file of an earlier scope session was found:\n%1\n\n"
                       "The flowmeter may still hold the settings of that session.\n"
                       "Send the parameters of this file back to the flowmeter first?\n\n"
                       "(No keeps the file under a dated name.)")
            .arg(m_tempFile);
    if (!host().askYesNo(question))
        return keepAside(QString());
    if (!isCompleteSet(fileBytes(m_tempFile, kScopeFileLimit)))
        return keepAside(QStringLiteral("%1\n\nis not a complete 3640 parameter file.").arg(m_tempFile));
    if (!sendSet(m_tempFile)) {
        host().message(kRestoreFailed + QStringLiteral("\n\nScope mode was not entered; the file %1 is kept.")
                                            .arg(m_tempFile));
        return false;
    }
    // A file that was sent but cannot be deleted is renamed instead, so it is not taken for an
    // unfinished session again.
    if (!QFile::remove(m_tempFile))
        return keepAside(QString());
    return true;
}

bool CScopeSession::keepAside(const QString& why)
{
    const QFileInfo info(m_tempFile);
    // The stamp is the file's last modification, not the present time, so the name tells when its
    // parameters were saved.
    const QString stamp = info.lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + stamp;
    QString target = base + QStringLiteral(".acd");
    // If the plain name is taken, suffixes -2 to -999 are tried. The test after the loop catches
    // the case where all of them exist.
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = base + QStringLiteral("-%1.acd").arg(n);
    const QString lead = why.isEmpty() ? QString() : why + QStringLiteral("\n\n");
    if (QFileInfo::exists(target) || !QFile::rename(m_tempFile, target)) {
        host().message(lead + QStringLiteral("Unable to keep the earlier parameter file\n%1\naside.\n\n"
                                             "Scope mode was not entered.")
                                  .arg(m_tempFile));
        return false;
    }
    host().message(lead + QStringLiteral("The earlier parameter file was kept as\n%1").arg(target));
    return true;
}

CScopeSession::Sweep CScopeSession::sweep(int path, int zoom, int option)
{
    Sweep out;
    // Refused without a message or any contact with the meter; the caller sees only pathFailed.
    if (!m_entered || path < 1 || path > 10) {
        out.pathFailed = true;
        return out;
    }
    Busy busy(*this);
    zoom = std::clamp(zoom, 1, 8);
    option = option == 1 ? 1 : 0;
    // Repeated sweeps of one path skip this write, so a continuous run sets the path once.
    if (path != m_lastPath) {
        SectionParams& first = m_sections[0];
        // Replaces the whole mask, so one path alone is enabled: path 3 gives 1 shifted by 2,
        // which is 4.
        first.PathEnable = int32_t(1) << (path - 1);
        SetStatusText(QStringLiteral("Setting Path Enable"));
        if (!m_meter.SetSectionParams(&first, sizeof first, 0, true)) {
            // The meter may still measure the old path: ask again next time.
            m_lastPath = 0;
            host().message(kPathFailed);
            out.pathFailed = true;
            return out;
        }
        m_lastPath = path;
        out.pathChanged = true;
    }

    SetStatusText(QStringLiteral("Acquiring Waveform Data"));
    std::array<uint8_t, kScopeWaveformBytes> bytes{};
    out.waveformValid = m_meter.ReadWaveform(bytes.data(), int(bytes.size()), zoom, option);
    if (!out.waveformValid)
        host().message(kWaveformFailed);

    SetStatusText(QStringLiteral("Requesting Measurement Data"));
    // Polled even after a failed waveform read, so the readouts can still be refreshed. The two
    // results are reported separately.
    out.dataValid = m_meter.Poll(false);
    if (!out.dataValid)
        host().message(kPollFailed);

    const int p = path - 1;
    const ScopeReadouts readouts = ScopeReadoutsOf(m_meter, p);
    if (out.waveformValid) {
        std::array<float, kScopeWaveformValues> adc{};
        // Each value takes four bytes, so value 3 starts at byte 12.
        for (size_t i = 0; i < adc.size(); ++i)
            adc[i] = block::getFloat(bytes.data() + 4 * i);
        const double period = samplePeriodUs(zoom);
        // Built after the poll because the window is derived from the meter's travel times.
        // Without a new waveform the previous samples stay in m_trace.
        m_trace = ScopeSweepTrace(adc, period,
                                  ScopeSweepWindow(period, m_meter.GetForwardTravel(0, p), m_meter.GetReverseTravel(0, p)));
        m_hasTrace = true;
    }
    // Set after the block above, which replaces m_trace as a whole and would discard readouts
    // stored earlier.
    m_trace.readouts = readouts;
    m_trace.hasReadouts = true;
    SetStatusReady();
    return out;
}

bool CScopeSession::sendSet(const QString& source)
{
    if (!m_meter.LoadBinary(source, 0))
        return false;
    SetStatusText(QStringLiteral("Restoring Flowmeter Parameters"));
    const AuditOperationName named(m_meter, QStringLiteral("Restore parameters after scope"));
    const bool sent = m_meter.SendAll();
    // Called whether or not sending succeeded, so a failed transfer does not skip it; the result
    // returned is still that of SendAll().
    m_meter.ResumeMeter();
    return sent;
}

bool CScopeSession::sendSetBytes(const QByteArray& set)
{
    // LoadBinary() takes a path, so the bytes need a file. The object deletes it when destroyed
    // and must therefore outlive sendSet().
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/pelion-scope-XXXXXX.acd"));
    // Flushed before use because the file is read again by name, and buffered bytes would be
    // missing from it.
    if (!copy.open() || copy.write(set) != set.size() || !copy.flush()) {
        host().message(QStringLiteral("Unable to prepare the kept flowmeter parameters (cause %1).\n\n"
                                      "Nothing was sent to the flowmeter.")
                           .arg(int(copy.error())));
        return false;
    }
    return sendSet(copy.fileName());
}

bool CScopeSession::restore()
{
    // After a successful restore a further call reports true and sends nothing.
    if (!m_entered)
        return m_restored;
    Busy busy(*this);
    const QByteArray inFile = fileBytes(m_tempFile, kScopeFileLimit);
    // Compared byte for byte, because another run may have written its own set to this path. The
    // test for an empty m_saved keeps an unreadable file from matching a missing copy.
    const bool fileHoldsSet = !m_saved.isEmpty() && inFile == m_saved;
    bool sent = false;
    if (fileHoldsSet) {
        sent = sendSet(m_tempFile);
    } else if (!m_saved.isEmpty()) {
        host().message(QStringLiteral("The temporary parameter file\n%1\nis missing or no longer holds the "
                                      "parameters received when scope mode was entered.\n\n"
                                      "The copy kept in memory is sent instead.")
                           .arg(m_tempFile));
        sent = sendSetBytes(m_saved);
    } else {
        host().message(QStringLiteral("No copy of the parameters received when scope mode was entered is "
                                      "available.\n\nNothing was sent to the flowmeter."));
        return false;
    }
    // The session stays entered and m_saved is untouched, so the next attempt starts from the same
    // parameters.
    if (!sent) {
        host().message(restoreFailedText());
        SetStatusText(QStringLiteral("Flowmeter parameters not restored - press Restore Config to try again"));
        return false;
    }
    // Only the file of this session goes; one that another run put there stays.
    if (fileHoldsSet || fileBytes(m_tempFile, kScopeFileLimit) == m_saved)
        QFile::remove(m_tempFile);
    m_entered = false;
    m_restored = true;
    m_lastPath = 0;
    SetStatusReady();
    return true;
}
