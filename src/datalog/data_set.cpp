#include "datalog/data_set.h"

#include "base/file_utils.h"
#include "datalog/field_parser.h"

#include <QFile>
#include <QFileInfo>

DataSetKind DetectDataSetKind(const QString& folder)
{
    if (FileExists(folder + QStringLiteral("/*.bin")))
        return DataSetKind::Binary;
    if (FileExists(folder + QStringLiteral("/*.csv")))
        return DataSetKind::Csv;
    return DataSetKind::Legacy;
}

QString DataSetKindName(DataSetKind kind)
{
    switch (kind) {
    case DataSetKind::Legacy: return QStringLiteral("legacy");
    case DataSetKind::Csv: return QStringLiteral("csv");
    case DataSetKind::Binary: return QStringLiteral("binary");
    }
    return QStringLiteral("unknown");
}

QString DataRoot() { return StartFolder() + QStringLiteral("/Data"); }

namespace {
const char* codeText(SeriesCode code)
{
    switch (code) {
    case SeriesCode::Q: return "Q";
    case SeriesCode::T: return "T";
    case SeriesCode::V: return "V";
    case SeriesCode::P: return "P";
    case SeriesCode::S: return "S";
    case SeriesCode::L: return "L";
    case SeriesCode::E: return "E";
    case SeriesCode::ES: return "ES";
    case SeriesCode::EP: return "EP";
    case SeriesCode::EL: return "EL";
    case SeriesCode::PS: return "PS";
    case SeriesCode::LS: return "LS";
    }
    return "";
}

bool numbered(SeriesCode code) { return code == SeriesCode::Q || code == SeriesCode::T || code == SeriesCode::P; }
}

QString SeriesFileName(const QString& folder, const QString& prefix, SeriesCode code, int number)
{
    QString name = folder + QLatin1Char('/') + prefix + QLatin1Char(' ') + QLatin1String(codeText(code));
    if (numbered(code))
        name += QString::number(number);
    return name + QStringLiteral(".csv");
}

QString LegacyFileName(const QString& folder, const QString& prefix, SeriesCode code, int number)
{
    switch (code) {
    case SeriesCode::Q:
    case SeriesCode::T:
    case SeriesCode::V:
        return folder + QStringLiteral("/sect") + QString::number(number) + QLatin1Char('/') + prefix
               + QLatin1String(codeText(code)) + QString::number(number);
    case SeriesCode::P:
        return folder + QLatin1Char('/') + prefix + QLatin1Char('P') + QString::number(number);
    case SeriesCode::E:
    case SeriesCode::L:
        return folder + QLatin1Char('/') + prefix + QLatin1String(codeText(code));
    default:
        return {};
    }
}

QString LeadingDigits(const QString& name)
{
    qsizetype n = 0;
    while (n < name.size() && name[n] >= QLatin1Char('0') && name[n] <= QLatin1Char('9'))
        ++n;
    return name.left(n);
}

QString LiveDataSetPrefix(const QDate& day) { return day.toString(QStringLiteral("MMddyyyy")); }

bool FirstSeriesFile(const QString& folder, DataSetKind kind, QString& path)
{
    const char* pattern = kind == DataSetKind::Binary ? "/*.bin" : kind == DataSetKind::Csv ? "/*.csv" : "/*.*";
    QString name;
    if (!FirstFileMatching(folder + QLatin1String(pattern), name) || name.isEmpty())
        return false;
    path = folder + QLatin1Char('/') + name;
    return true;
}

bool FirstAndLastTimeStamp(const QString& path, QString& first, QString& last, bool* readError)
{
    first.clear();
    last.clear();
    bool failed = false;
    const bool ok = [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = file.readLine(4096);
        if (file.error() != QFileDevice::NoError) {
            failed = true;
            return false;
        }
        const auto firstTime = LineFields(std::string_view(head.constData(), size_t(head.size()))).time();
        if (!firstTime)
            return false;
        first = *firstTime;
        // The last line: read back from the end in growing windows until a whole line is inside.
        const int64_t size = file.size();
        for (int64_t window = 1024;; window *= 4) {
            const int64_t from = std::max<int64_t>(0, size - window);
            QByteArray tail;
            if (!file.seek(from) || (tail = file.read(size - from)).size() != size - from) {
                failed = true;
                return true;
            }
            while (tail.endsWith('\n') || tail.endsWith('\r'))
                tail.chop(1);
            const qsizetype cut = tail.lastIndexOf('\n');
            if (cut >= 0 || from == 0) {
                const QByteArray line = tail.mid(cut + 1);
                last = LineFields(std::string_view(line.constData(), size_t(line.size()))).time().value_or(QString());
                return true;
            }
            if (window > (int64_t(1) << 26))  // a "line" of 64 MB is no series line
                return true;
        }
    }();
    if (readError)
        *readError = failed;
    return ok;
}

namespace {

bool regularFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

}  // namespace

std::optional<Family> DataSetFamily(const QString& folder, DataSetKind kind)
{
    if (kind == DataSetKind::Binary)
        return Family::F2930;
    QString first;
    if (kind != DataSetKind::Csv || !FirstSeriesFile(folder, kind, first))
        return std::nullopt;
    const QString prefix = LeadingDigits(FileNameOf(first));
    for (SeriesCode code : {SeriesCode::ES, SeriesCode::EP, SeriesCode::EL, SeriesCode::PS, SeriesCode::LS}) {
        if (regularFile(SeriesFileName(folder, prefix, code)))
            return Family::F2930;
    }
    if (regularFile(SeriesFileName(folder, prefix, SeriesCode::Q, 5)) ||
        regularFile(SeriesFileName(folder, prefix, SeriesCode::T, 5)))
        return Family::F2930;
    const QString status = SeriesFileName(folder, prefix, SeriesCode::E);
    if (!regularFile(status))
        return std::nullopt;
    QFile file(status);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readLine(4096).trimmed();
    const qsizetype words = line.isEmpty() ? 0 : line.count(',');
    if (words == 3)
        return Family::F3640;
    if (words == 23)
        return Family::F2930;
    return std::nullopt;
}

QString FamilySeriesName(Family family)
{
    return family == Family::F3640 ? QStringLiteral("3640 Series") : QStringLiteral("2930 Series");
}
