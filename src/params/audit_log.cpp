#include "params/audit_log.h"

#include "base/file_utils.h"
#include "base/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString g_path;

QString causeText(int error) { return QStringLiteral("%1 (cause %2)").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error); }

QJsonObject toJson(const AuditRecord& r)
{
    QJsonArray changes;
    for (const AuditChange& c : r.changes)
        changes.append(QJsonObject{{"label", c.label}, {"old", c.before}, {"new", c.after}});
    // QJsonObject sorts its keys; the order of a line does not matter to the reader.
    return QJsonObject{
        {"time", r.time.toUTC().toString(Qt::ISODateWithMs)},
        {"user", r.user},
        {"host", r.host},
        {"family", r.family},
        {"link", r.link},
        {"meterId", r.meterId},
        {"firmware", r.firmware},
        {"operation", r.operation},
        {"changes", changes},
        {"compared", r.compared},
        {"result", r.result},
    };
}

bool takeString(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool writeWhole(int fd, const QByteArray& bytes, QString* error)
{
    // One write(2): O_APPEND places it at the end in one piece. A short write
    // leaves a torn line that the reader skips; it is reported, not retried,
    // since a retry would append a second fragment.
    for (;;) {
        const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
        if (n == bytes.size())
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (error)
            *error = n < 0 ? causeText(errno) : QStringLiteral("only part of the record was written");
        return false;
    }
}

bool endsWithNewline(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size == 0)
        return true;
    char last = '\n';
    return pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n';
}

}  // namespace

QString AuditUserName()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const char* user = std::getenv("USER");
    return user ? QString::fromLocal8Bit(user) : QString();
}

QString AuditHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

AuditRecord NewAuditRecord()
{
    AuditRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.user = AuditUserName();
    r.host = AuditHostName();
    return r;
}

QString AuditLogPath() { return g_path.isEmpty() ? JoinPath(StartFolder(), QStringLiteral("/audit.log")) : g_path; }

void setAuditLogPath(const QString& path) { g_path = path; }

QByteArray AuditLine(const AuditRecord& record)
{
    QByteArray line = QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact);
    line.append('\n');
    return line;
}

std::optional<AuditRecord> ParseAuditLine(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    if (line.isEmpty() || line.front() != '{')
        return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    AuditRecord r;
    QString time;
    if (!takeString(o, "time", time) || !takeString(o, "operation", r.operation) || !takeString(o, "result", r.result))
        return std::nullopt;
    r.time = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!r.time.isValid())
        return std::nullopt;
    r.time = r.time.toUTC();
    // Optional texts: a record of an older writer may lack them.
    takeString(o, "user", r.user);
    takeString(o, "host", r.host);
    takeString(o, "family", r.family);
    takeString(o, "link", r.link);
    takeString(o, "firmware", r.firmware);
    const QJsonValue id = o.value(QLatin1String("meterId"));
    if (id.isDouble()) {
        const double d = id.toDouble();
        r.meterId = d >= -2147483648.0 && d <= 2147483647.0 ? int(d) : 0;
    }
    const QJsonValue compared = o.value(QLatin1String("compared"));
    r.compared = !compared.isBool() || compared.toBool();
    const QJsonValue changes = o.value(QLatin1String("changes"));
    if (!changes.isUndefined() && !changes.isArray())
        return std::nullopt;
    for (const QJsonValue& v : changes.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject c = v.toObject();
        AuditChange change;
        if (!takeString(c, "label", change.label) || !takeString(c, "old", change.before) || !takeString(c, "new", change.after))
            return std::nullopt;
        r.changes.append(change);
    }
    return r;
}

bool AppendAuditRecord(const QString& path, const AuditRecord& record, QString* error)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat before {};
    const bool existed = ::stat(encoded.constData(), &before) == 0;
    // Read access too: the last byte tells whether a crash left a torn line.
    const int fd = ::open(encoded.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = causeText(errno);
        return false;
    }
    QByteArray line = AuditLine(record);
    // After a crash the last line may be cut short: start on a line of our own.
    if (!endsWithNewline(fd))
        line.prepend('\n');
    bool ok = writeWhole(fd, line, error);
    if (ok && fsync(fd) != 0) {
        if (error)
            *error = causeText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        if (error)
            *error = causeText(errno);
        ok = false;
    }
    if (ok && !existed) {
        // A new file's name must reach the disk too, or a crash could lose
        // the file with its first record.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            fsync(dir);
            ::close(dir);
        }
    }
    return ok;
}

bool AppendAuditRecord(const AuditRecord& record, QString* error) { return AppendAuditRecord(AuditLogPath(), record, error); }

AuditLogContents ReadAuditLog(const QString& path)
{
    AuditLogContents out;
    QFile file(path);
    if (!file.exists()) {
        out.readable = true;
        return out;
    }
    // A pipe or a device under the name would never end: regular files only.
    if (!OpenRegularFile(file, path)) {
        out.error = QStringLiteral("Unable to read %1 (cause %2)").arg(path).arg(errno);
        return out;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        out.error = QStringLiteral("Unable to read %1 (cause %2)").arg(path).arg(int(file.error()));
        return out;
    }
    out.readable = true;
    // Most texts repeat from record to record (user, host, link, operation,
    // labels): one shared copy each keeps a long log small in memory.
    QSet<QString> pool;
    auto shared = [&pool](QString& text) {
        const auto it = pool.constFind(text);
        if (it != pool.cend())
            text = *it;
        else
            pool.insert(text);
    };
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line(all.constData() + start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty())
            continue;
        if (auto r = ParseAuditLine(line)) {
            for (QString* text : {&r->user, &r->host, &r->family, &r->link, &r->firmware, &r->operation, &r->result})
                shared(*text);
            for (AuditChange& c : r->changes) {
                shared(c.label);
                shared(c.before);
                shared(c.after);
            }
            out.records.append(std::move(*r));
        } else {
            ++out.skippedLines;
        }
    }
    return out;
}

bool AuditFilter::matches(const AuditRecord& r) const
{
    if (since && r.time < since->toUTC())
        return false;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString hay = AuditColumns(r).join(QLatin1Char('\x1f'));
    for (const QString& w : words) {
        if (!hay.contains(w, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QList<AuditRecord> FilterAuditRecords(const QList<AuditRecord>& records, const AuditFilter& filter)
{
    QList<AuditRecord> out;
    for (const AuditRecord& r : records) {
        if (filter.matches(r))
            out.append(r);
    }
    return out;
}

std::optional<QDateTime> ParseAuditTime(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0, 0);
    if (m.hasCaptured(4))
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(date, time);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QString AuditTimeText(const QDateTime& utc) { return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString AuditChangesText(const AuditRecord& r)
{
    if (!r.compared && r.changes.isEmpty())
        return QStringLiteral("(not compared: nothing received before)");
    QStringList parts;
    for (const AuditChange& c : r.changes)
        parts.append(QStringLiteral("%1 %2 -> %3").arg(c.label, c.before, c.after));
    return parts.join(QStringLiteral("; "));
}

QString AuditPrintable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QStringList AuditColumnTitles()
{
    return {QStringLiteral("Time"),     QStringLiteral("User"),      QStringLiteral("Host"),
            QStringLiteral("Family"),   QStringLiteral("Link"),      QStringLiteral("Meter ID"),
            QStringLiteral("Firmware"), QStringLiteral("Operation"), QStringLiteral("Changes"),
            QStringLiteral("Result")};
}

QStringList AuditColumns(const AuditRecord& r)
{
    return {AuditTimeText(r.time), r.user,      r.host, r.family, r.link, QString::number(r.meterId), r.firmware,
            r.operation,           AuditChangesText(r), r.result};
}

QString AuditCsvCell(const QString& text)
{
    QString cell = text;
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('@')
            || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            cell.prepend(QLatin1Char('\''));
    }
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))
        || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QByteArray AuditCsv(const QList<AuditRecord>& records)
{
    auto row = [](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells)
            quoted.append(AuditCsvCell(c));
        return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    QByteArray out = row(AuditColumnTitles());
    for (const AuditRecord& r : records)
        out += row(AuditColumns(r));
    return out;
}

QByteArray AuditJsonArray(const QList<AuditRecord>& records)
{
    QJsonArray all;
    for (const AuditRecord& r : records)
        all.append(toJson(r));
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}
