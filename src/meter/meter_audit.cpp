/*
 * Builds one audit record for each outermost write to a meter and appends it to the log when the
 * write ends. The AuditedWrite constructor raises the meter's depth counter, fills in the record
 * and installs a Capture as the current host, so messages, cancels and refused questions are kept
 * while they still go on to the real host. finish() takes the Capture out, turns what it kept into
 * the result text and appends the record. Overlapping writes share one list of captures, and the
 * functions at the end produce the texts a record shows.
 */
#include "meter/meter_audit.h"

#include "base/file_utils.h"
#include "link/comm.h"
#include "link/comm_center.h"
#include "link/link_backend.h"
#include "meter/meter.h"
#include "params/param_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Writes of several meter objects may overlap (one runs inside another's
// wait) and end in any order: the captures in force, newest last, and the
// host they all pass on to.
std::vector<Host*> g_captures;
Host* g_realHost = nullptr;
}

void AuditedWrite::Capture::message(const QString& text)
{
    messages.append(text);
    HostRelay::message(text);
}

// The operator's cancel is the write's result, as a message would be.
void AuditedWrite::Capture::reportCancelled(const QString& text)
{
    messages.append(text);
    HostRelay::reportCancelled(text);
}

bool AuditedWrite::Capture::askYesNo(const QString& text)
{
    // One No marks the write as declined for good, even if a later question is answered Yes.
    const bool yes = HostRelay::askYesNo(text);
    if (!yes)
        declined = true;
    return yes;
}

AuditedWrite::AuditedWrite(CMeter& meter, const QString& operation, const QString& firmware) : m_meter(meter)
{
    // Only the write that finds the depth at 0 is active. One opened inside it finds 1 or more and
    // records nothing, but its destructor still lowers the count.
    m_active = meter.m_auditDepth++ == 0;
    if (!m_active)
        return;
    m_record = NewAuditRecord();
    // A code outside 1 to 3 leaves the family empty.
    m_record.family = meter.m_modelCode >= 1 && meter.m_modelCode <= 3 ? modelName(ModelCode(meter.m_modelCode)) : QString();
    m_record.link = AuditLinkText(meter);
    m_record.meterId = meter.m_meterAddress;
    m_record.firmware = firmware;
    // A name set by an AuditOperationName in force wins over the operation passed in.
    m_record.operation = meter.m_auditOperation.isEmpty() ? operation : meter.m_auditOperation;
    // A command that carries no values has nothing to compare.
    m_record.compared = true;
    // With a capture in force, host() could be that capture, so the real host is looked up only
    // when there is none. Each Capture wraps the real host directly and so never relays to a
    // capture that may end before it.
    if (g_captures.empty())
        g_realHost = &host();
    m_capture = std::make_unique<Capture>(*g_realHost);
    g_captures.push_back(m_capture.get());
    setHost(m_capture.get());
}

AuditedWrite::~AuditedWrite()
{
    if (!m_finished)
        finish(false);
    --m_meter.m_auditDepth;
}

void AuditedWrite::setChanges(const AuditBaseline::Changes& changes)
{
    // Replaces the whole list, so changes added earlier with addChange() are dropped.
    m_record.changes = changes.list;
    m_record.compared = changes.compared;
}

void AuditedWrite::addChange(const QString& label, const QString& before, const QString& after)
{
    m_record.changes.append({label, before, after});
    m_record.compared = true;
}

bool AuditedWrite::finish(bool ok)
{
    // A second finish() adds no second record, and a nested write only gets its ok back.
    if (m_finished || !m_active) {
        m_finished = true;
        return ok;
    }
    m_finished = true;
    // Removed by pointer, not from the back: with A opened before B, A may end first, and B's
    // capture then stays in force.
    g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), m_capture.get()), g_captures.end());
    // Someone else may have installed a host meanwhile: leave theirs alone.
    if (&host() == m_capture.get())
        setHost(g_captures.empty() ? g_realHost : g_captures.back());
    if (ok) {
        m_record.result = QString::fromLatin1(kAuditOk);
    } else if (m_capture->declined && m_capture->messages.isEmpty()) {
        // A No counts as the result only if no message was kept; otherwise the messages say more.
        m_record.result = QStringLiteral("cancelled by the operator");
    } else if (!m_capture->messages.isEmpty()) {
        m_record.result = m_capture->messages.join(QStringLiteral(" / "));
        // Double breaks go first, so a blank line becomes one space and not two.
        m_record.result.replace(QLatin1String("\n\n"), QLatin1String(" "));
        m_record.result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        m_record.result = QStringLiteral("failed");
    }
    QString error;
    const QString path = AuditLogPath();
    // The capture has been taken out by now, so this message cannot end up in the record it is
    // about.
    if (!AppendAuditRecord(path, m_record, &error))
        host().message(QStringLiteral("Unable to write the audit record of \"%1\" to\n%2\n\n%3")
                           .arg(m_record.operation, path, error));
    return ok;
}

AuditOperationName::AuditOperationName(CMeter& meter, const QString& name)
    : m_meter(meter), m_previous(meter.m_auditOperation)
{
    meter.m_auditOperation = name;
}

// Putting the previous name back lets these scopes nest.
AuditOperationName::~AuditOperationName() { m_meter.m_auditOperation = m_previous; }

QString AuditLinkText(const CMeter& meter)
{
    const CCommCenter* center = meter.commCenter();
    const LinkEntry* entry = center ? center->Entry(meter.linkIndex()) : nullptr;
    if (!entry)
        return QString();
    if (entry->kind == LinkTcpIp)
        return QStringLiteral("TCP %1:%2").arg(entry->addressText).arg(entry->tcpPort);
    const CComm* link = entry->link.get();
    QString device;
    if (link && !link->m_devicePath.isEmpty()) {
        device = link->m_devicePath;
    } else {
        // The port number as the operator chose it, and the device it opens.
        device = QStringLiteral("COM%1").arg(entry->portNumber);
        if (const QString path = ResolvePortPath(entry->portNumber); !path.isEmpty())
            device += QStringLiteral(" (%1)").arg(path);
    }
    if (entry->kind == LinkModem)
        return QStringLiteral("modem %1 %2").arg(device, link ? link->m_phone : QString());
    static const char kParity[] = {'N', 'O', 'E'};
    // Parity 0, 1 and 2 pick N, O and E; the range test keeps other values from indexing past the
    // array.
    const char parity = entry->parity >= 0 && entry->parity <= 2 ? kParity[entry->parity] : '?';
    return QStringLiteral("%1 %2 %3 %4%5%6")
        .arg(entry->kind == LinkRs485 ? QStringLiteral("RS-485") : QStringLiteral("RS-232"), device)
        .arg(entry->baud)
        .arg(entry->dataBits)
        .arg(QChar::fromLatin1(parity))
        .arg(entry->stopBits);
}

QString AuditFirmwareText(float firmware)
{
    if (firmware == 0.0f || !std::isfinite(firmware))
        return QString();
    // The bound keeps the value well within qint64, outside which the cast would be undefined.
    if (firmware == std::trunc(firmware) && std::fabs(firmware) < 1e9f)
        return QString::number(qint64(firmware));
    return NumberText(double(firmware));
}

QString AuditGroupSendName(RecordKind kind, int index)
{
    QString group;
    switch (kind) {
    case RecordKind::System: return QStringLiteral("Send System parameters");
    case RecordKind::Section: group = QStringLiteral("Section"); break;
    case RecordKind::Path: group = QStringLiteral("Path"); break;
    case RecordKind::Output: group = QStringLiteral("AnalogOutput"); break;
    case RecordKind::Level: group = QStringLiteral("LevelInput"); break;
    case RecordKind::Relay: group = QStringLiteral("Relay"); break;
    case RecordKind::Datalog: return QStringLiteral("Datalog setup");
    case RecordKind::Plus: return QStringLiteral("Send 2930+ settings");
    case RecordKind::Info: return QStringLiteral("Send identity");
    }
    // The index counts from 0 and the text from 1: Relay with index 0 gives "Send Relay 1
    // parameters".
    return index < 0 ? QStringLiteral("Send %1 parameters").arg(group)
                     : QStringLiteral("Send %1 %2 parameters").arg(group).arg(index + 1);
}

QString AuditClockText(const ClockRecord& c)
{
    int hour = c.hours;
    // 12 AM becomes 12 % 12 + 0 = 0, 12 PM gives 12 and 3 PM gives 15. An hour outside 1 to 12 is
    // printed as stored.
    if (c.twelveHour == 1 && hour >= 1 && hour <= 12)
        hour = hour % 12 + (c.afternoon == 1 ? 12 : 0);
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, ClockRecord::fullYear(c.year), hour, c.minutes,
                             c.seconds);
}
