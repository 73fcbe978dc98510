// pelion audit [--since T] [--json] [--file PATH]
#include "cli/cli_common.h"
#include "cli/verb_registry.h"
#include "params/audit_log.h"

#include <algorithm>

namespace {

// Builds all cells first, because a column's width is known only when every row has been measured;
// the change lines under a record take no part in the columns.
QString tableOf(const QList<AuditRecord>& records)
{
    const QStringList titles = {QStringLiteral("Time"),   QStringLiteral("User"),      QStringLiteral("Host"),
                                QStringLiteral("Family"), QStringLiteral("ID"),        QStringLiteral("Link"),
                                QStringLiteral("Firmware"), QStringLiteral("Operation"), QStringLiteral("Result")};
    QList<QStringList> rows;
    for (const AuditRecord& r : records) {
        rows.append({AuditTimeText(r.time), AuditPrintable(r.user), AuditPrintable(r.host), AuditPrintable(r.family),
                     QString::number(r.meterId), AuditPrintable(r.link), AuditPrintable(r.firmware),
                     AuditPrintable(r.operation), AuditPrintable(r.result)});
    }
    QList<int> width;
    for (const QString& t : titles)
        width.append(int(t.size()));
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], int(row[c].size()));
    }
    // Pads to the column width plus two blanks: with a longest ID of 12345 the ID column is 5 wide
    // and takes 7. The last cell stays unpadded, so lines have no trailing blanks.
    auto line = [&](const QStringList& cells) {
        QString out;
        for (int c = 0; c < cells.size(); ++c)
            out += c + 1 < cells.size() ? cells[c].leftJustified(width[c] + 2) : cells[c];
        return out + QLatin1Char('\n');
    };
    QString text = line(titles);
    // rows[i] and records[i] belong together, since one row was appended per record in the same
    // order.
    for (int i = 0; i < rows.size(); ++i) {
        text += line(rows[i]);
        const AuditRecord& r = records[i];
        if (!r.compared && r.changes.isEmpty())
            text += QStringLiteral("    (not compared: nothing received before)\n");
        for (const AuditChange& c : r.changes) {
            // One arg() call with all three texts fills the places in a single pass, so a "%1"
            // inside a logged value is not replaced.
            text += QStringLiteral("    %1: %2 -> %3\n")
                        .arg(AuditPrintable(c.label), AuditPrintable(c.before), AuditPrintable(c.after));
        }
    }
    text.chop(1);
    return text;
}

int runAudit(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    const auto since = takeOption(args, QStringLiteral("--since"), error);
    if (!error.isEmpty())
        return usageError(QStringLiteral("audit"), error);
    const auto file = takeOption(args, QStringLiteral("--file"), error);
    if (!error.isEmpty())
        return usageError(QStringLiteral("audit"), error);
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (!args.isEmpty())
        return usageError(QStringLiteral("audit"), QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    AuditFilter filter;
    if (since) {
        // An unreadable time leaves filter.since empty, which must be refused here: going on would
        // look like a run without --since.
        filter.since = ParseAuditTime(*since);
        if (!filter.since)
            return usageError(QStringLiteral("audit"),
                              QStringLiteral("--since takes YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS"));
    }

    const QString path = file ? *file : AuditLogPath();
    const AuditLogContents log = ReadAuditLog(path);
    if (!log.readable)
        return operationFailed(QStringLiteral("pelion: ") + log.error);
    // Skipped lines are only reported on stderr; the readable records are still printed and the
    // exit code stays ExitOk.
    if (log.skippedLines > 0)
        printErr(QStringLiteral("pelion: %1 line(s) of %2 are no audit record and were skipped").arg(log.skippedLines).arg(path));
    const QList<AuditRecord> kept = FilterAuditRecords(log.records, filter);
    // With no record kept, the table prints nothing, not even its titles, while --json still
    // prints the array text.
    if (json) {
        QByteArray text = AuditJsonArray(kept);
        while (text.endsWith('\n'))
            text.chop(1);
        printOut(QString::fromUtf8(text));
    } else if (!kept.isEmpty()) {
        printOut(tableOf(kept));
    }
    return ExitOk;
}

const VerbRegistration registration(
    {QStringLiteral("audit"), QStringLiteral("audit [--since YYYY-MM-DD[THH:MM[:SS]]] [--json] [--file PATH]"),
     QStringLiteral("print the audit trail of writes to meters (audit.log here); --json: one JSON array"), &runAudit});

}  // namespace
