// The audit log reader: any file content. Every record it keeps goes out as
// one line and comes back equal, and a record appended after whatever the
// file held is read back as the last one.
#include "fuzz_support.h"

#include "params/audit_log.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    const QString path = fuzz::scratchPath(QStringLiteral("audit.log"));
    if (!fuzz::writeFile(path, fuzz::bytesOf(data, size)))
        return 0;
    const AuditLogContents log = ReadAuditLog(path);
    if (!log.readable)
        std::abort();
    for (const AuditRecord& r : log.records) {
        const QByteArray line = AuditLine(r);
        if (line.count('\n') != 1 || !line.endsWith('\n'))
            std::abort();
        const auto back = ParseAuditLine(line);
        if (!back || !(*back == r))
            std::abort();
        (void)AuditCsv({r});
        (void)AuditPrintable(AuditChangesText(r));
    }
    AuditRecord mine;
    mine.time = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    mine.operation = QStringLiteral("Transmit parameters");
    mine.result = QStringLiteral("ok");
    if (!AppendAuditRecord(path, mine))
        return 0;
    const AuditLogContents after = ReadAuditLog(path);
    if (after.records.isEmpty() || !(after.records.back() == mine) || after.records.size() != log.records.size() + 1)
        std::abort();
    return 0;
}
