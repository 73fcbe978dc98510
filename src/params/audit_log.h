#pragma once
// The audit trail of writes to meters: one record per write, kept as one
// JSON object per line in "audit.log" of the start folder.
//
//   {"time":"2027-01-04T19:20:01.250Z","user":"ops","host":"plant-pc","family":"2930",
//    "link":"TCP 10.0.0.7:502","meterId":1,"firmware":"3.12","operation":"Transmit parameters",
//    "changes":[{"label":"Section 1.PipeArea","old":"2.500000","new":"3.000000"}],
//    "compared":true,"result":"ok"}
//
// "compared" is false when nothing had been received from the meter before
// the write, so there were no old values to compare with. "result" is "ok"
// or the failure the operator was shown.
//
// An append is one write(2) of the whole line to a file opened with O_APPEND,
// then fsync, so concurrent writers never interleave and a record that was
// reported written survives a crash. A line a crash cut short is skipped by
// the reader; an append after it starts on a fresh line.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct AuditChange {
    QString label;
    QString before;
    QString after;
    bool operator==(const AuditChange&) const = default;
};

struct AuditRecord {
    QDateTime time;          // UTC
    QString user;
    QString host;
    QString family;          // "3640", "2930", "2930+"
    QString link;            // "TCP 127.0.0.1:502", "RS-232 /dev/ttyUSB0 9600 8N1", ...
    int meterId = 0;
    QString firmware;        // empty when not known
    QString operation;
    QList<AuditChange> changes;
    bool compared = true;
    QString result;          // "ok" or the failure text

    bool ok() const { return result == QLatin1String("ok"); }
    bool operator==(const AuditRecord&) const = default;
};

inline constexpr const char* kAuditOk = "ok";

// A record stamped now, with this process's user and host name.
AuditRecord NewAuditRecord();
// The login name (getpwuid of the real user, else $USER) and the host name.
QString AuditUserName();
QString AuditHostName();

// The file the program appends to: StartFolder()/audit.log unless set.
QString AuditLogPath();
// Sets the file (an empty path restores the default).
void setAuditLogPath(const QString& path);

// The record as one line, '\n' included. Every text is JSON-escaped, so no
// value can end the line or add a field.
QByteArray AuditLine(const AuditRecord& record);
// The record of one line (without its line end); nullopt for anything that
// is not a whole record (a torn line, foreign text, wrong field types).
std::optional<AuditRecord> ParseAuditLine(QByteArrayView line);

// Appends one record; false with the cause in `error` when it is not known
// to be on disk.
bool AppendAuditRecord(const QString& path, const AuditRecord& record, QString* error = nullptr);
// The same to AuditLogPath().
bool AppendAuditRecord(const AuditRecord& record, QString* error = nullptr);

struct AuditLogContents {
    bool readable = false;   // false: the file could not be read (error says why)
    QString error;
    QList<AuditRecord> records;   // in file order
    int skippedLines = 0;         // torn or foreign lines
};
// Reads the whole log. A file that does not exist reads as empty and readable.
AuditLogContents ReadAuditLog(const QString& path);

// What the window's filter and the command line's --since keep.
struct AuditFilter {
    std::optional<QDateTime> since;   // records at or after
    QString text;                     // every word must occur somewhere (case ignored)
    bool matches(const AuditRecord& record) const;
};
QList<AuditRecord> FilterAuditRecords(const QList<AuditRecord>& records, const AuditFilter& filter);

// YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS in local time; also
// with a space instead of the T. nullopt for anything else.
std::optional<QDateTime> ParseAuditTime(const QString& text);

// Texts as the table, the CSV and the command line show them.
QString AuditTimeText(const QDateTime& utc);            // local "YYYY-MM-DD HH:MM:SS"
QString AuditChangesText(const AuditRecord& record);    // "Section 1.PipeArea 2.5 -> 3.0; ..."
// Control characters (line ends, escapes) shown as \n, \r, \t or \xNN, so a
// value cannot move the cursor or start a new row on a terminal.
QString AuditPrintable(const QString& text);

// The columns of the table and the CSV, in order.
QStringList AuditColumnTitles();
QStringList AuditColumns(const AuditRecord& record);

// The records as CSV (header row, CR LF line ends). Cells that a spreadsheet
// would take for a formula (starting with = + - @, tab or CR) get a leading
// apostrophe; cells with a comma, quote or line end are quoted.
QByteArray AuditCsv(const QList<AuditRecord>& records);
QString AuditCsvCell(const QString& text);

// The records as one JSON array (what `pelion audit --json` prints).
QByteArray AuditJsonArray(const QList<AuditRecord>& records);
