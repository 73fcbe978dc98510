#pragma once
// Writes to a meter leave one audit record each (params/audit_log.h). A
// family's write operation opens an AuditedWrite once it is about to send;
// the record is appended when the write ends, with the family, link, meter
// id, firmware, the values it changes and the result. The result of a
// failed write is the message the operator was shown during it.
//
// A write made inside another (the DSP stop and start of a 2930+ transmit)
// leaves no record of its own: the outer one stands for it.
#include "params/audit_baseline.h"
#include "params/audit_log.h"
#include "params/clock_record.h"
#include "params/records.h"
#include "platform/host_relay.h"

#include <QString>
#include <QStringList>
#include <memory>

class CMeter;

class AuditedWrite {
public:
    AuditedWrite(CMeter& meter, const QString& operation, const QString& firmware);
    // A write that never called finish() is recorded as failed.
    ~AuditedWrite();
    AuditedWrite(const AuditedWrite&) = delete;
    AuditedWrite& operator=(const AuditedWrite&) = delete;

    // False for a write inside another one.
    bool active() const { return m_active; }

    void setChanges(const AuditBaseline::Changes& changes);
    void addChange(const QString& label, const QString& before, const QString& after);

    // Appends the record; gives `ok` back, so a write can end in
    // `return audit.finish(sent);`.
    bool finish(bool ok);

private:
    // Passes everything on to the host it replaced and keeps the messages.
    class Capture : public HostRelay {
    public:
        explicit Capture(Host& inner) : HostRelay(inner) {}
        void message(const QString& text) override;
        bool askYesNo(const QString& text) override;
        void reportCancelled(const QString& text) override;

        QStringList messages;
        bool declined = false;
    };

    CMeter& m_meter;
    bool m_active = false;
    bool m_finished = false;
    AuditRecord m_record;
    std::unique_ptr<Capture> m_capture;
};

// Gives the writes made while it lives one operation name, e.g. the
// transmit that puts a meter's parameters back after the scope.
class AuditOperationName {
public:
    AuditOperationName(CMeter& meter, const QString& name);
    ~AuditOperationName();
    AuditOperationName(const AuditOperationName&) = delete;
    AuditOperationName& operator=(const AuditOperationName&) = delete;

private:
    CMeter& m_meter;
    QString m_previous;
};

// "TCP 127.0.0.1:502", "RS-232 /dev/ttyUSB0 9600 8N1", "modem COM1 5551234";
// empty when the meter has no link.
QString AuditLinkText(const CMeter& meter);
// The firmware word as the record shows it ("3.12", or "301" for a whole
// number); empty when 0 (not read).
QString AuditFirmwareText(float firmware);
// "Send System parameters", "Send Section 2 parameters", "Send Path
// parameters" (index < 0: the whole group).
QString AuditGroupSendName(RecordKind kind, int index);
// The clock a write sets, "MM/DD/YYYY HH:MM:SS" (24-hour).
QString AuditClockText(const ClockRecord& clock);
