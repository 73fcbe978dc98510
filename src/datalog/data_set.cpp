/*
 * Decides what kind of data set a folder holds, builds the file names of the CSV and legacy
 * layouts, and checks names found on disk against them. FirstSeriesFile() runs a folder listing
 * through that check to pick the counting file, and DataSetPrefixOf() cuts from its name the
 * prefix that the name builders take. FirstAndLastTimeStamp() stands apart and reads the head and
 * tail of a single file. Nothing here keeps state between calls.
 */
#include "datalog/data_set.h"

#include "base/file_utils.h"
#include "base/regular_file.h"
#include "datalog/field_parser.h"

#include <QFile>

DataSetKind DetectDataSetKind(const QString& folder)
{
    if (FileExists(folder + QStringLiteral("/*.bin")))
        return DataSetKind::Binary;
    if (FileExists(folder + QStringLiteral("/*.csv")))
        return DataSetKind::Csv;
    // Reached by any folder that matches neither pattern, an empty one included, so Legacy alone
    // does not prove that there are data.
    return DataSetKind::Legacy;
}

QString DataSetKindName(DataSetKind kind)
{
    switch (kind) {
    case DataSetKind::Legacy: return QStringLiteral("legacy");
    case DataSetKind::Csv: return QStringLiteral("csv");
    case DataSetKind::Binary: return QStringLiteral("binary");
    }
    // Reached only by a value outside the three enumerators, which a cast from an integer can
    // produce.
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

// For the other codes SeriesFileName() drops the number without notice: V with number 3 still
// gives "<prefix> V.csv".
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
        // The number goes in twice: T with 2 gives "<folder>/sect2/<prefix>T2". V needs a section
        // here too, so leaving the number at its default of 0 would point at "sect0".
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
    // Compares with '0' to '9' because QChar::isDigit() would also take digits of other scripts.
    qsizetype n = 0;
    while (n < name.size() && name[n] >= QLatin1Char('0') && name[n] <= QLatin1Char('9'))
        ++n;
    return name.left(n);
}

QString LiveDataSetPrefix(const QDate& day) { return day.toString(QStringLiteral("MMddyyyy")); }

namespace {
// Q and T take a section (1..5), P a path (1..10); the others no number.
bool isSeriesCode(QStringView code)
{
    static const char* const plain[] = {"V", "S", "L", "E", "ES", "EP", "EL", "PS", "LS"};
    for (const char* c : plain)
        if (code == QLatin1String(c))
            return true;
    if (code.size() < 2 || (code[0] != QLatin1Char('Q') && code[0] != QLatin1Char('T') && code[0] != QLatin1Char('P')))
        return false;
    // toInt() also accepts forms such as "01" or "+1". Turning the number back into text and
    // comparing refuses them: "Q01" gives 1, and "1" differs from "01".
    bool ok = false;
    const int n = code.mid(1).toInt(&ok);
    const QString digits = QString::number(n);
    return ok && code.mid(1) == digits && n >= 1 && n <= (code[0] == QLatin1Char('P') ? 10 : 5);
}
}  // namespace

bool IsSeriesFileName(const QString& name, DataSetKind kind)
{
    const QString prefix = LeadingDigits(name);
    const QStringView rest = QStringView(name).mid(prefix.size());
    // The 5 is the blank plus the four characters of ".csv": " Q1.csv" has 7 characters, so 2 are
    // left, "Q1". For " .csv" nothing is left and the code check refuses it.
    if (kind == DataSetKind::Csv)
        return rest.startsWith(QLatin1Char(' ')) && rest.endsWith(QLatin1String(".csv"))
               && isSeriesCode(rest.mid(1, rest.size() - 5));
    // Legacy files in the folder itself: E, L and P0..P9.
    return rest == QLatin1String("E") || rest == QLatin1String("L")
           || (rest.size() == 2 && rest[0] == QLatin1Char('P') && rest[1].isDigit());
}

bool FirstSeriesFile(const QString& folder, DataSetKind kind, QString& path)
{
    const char* pattern = kind == DataSetKind::Binary ? "/*.bin" : kind == DataSetKind::Csv ? "/*.csv" : "/*.*";
    for (const QString& name : ListFolder(folder + QLatin1String(pattern))) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (!IsRegularFile(candidate, folder))
            continue;
        // A binary log may have any name, since its whole name serves as the prefix.
        if (kind != DataSetKind::Binary && !IsSeriesFileName(name, kind))
            continue;
        path = candidate;
        return true;
    }
    return false;
}

QString DataSetPrefixOf(const QString& countingFile, DataSetKind kind)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole name.
    const QString name = countingFile.mid(countingFile.lastIndexOf(QLatin1Char('/')) + 1);
    return kind == DataSetKind::Binary ? name : LeadingDigits(name);
}

bool FirstAndLastTimeStamp(const QString& path, QString& first, QString& last, bool* readError,
                           const QString& insideFolder)
{
    first.clear();
    last.clear();
    bool failed = false;
    // The lambda lets each early return still pass through the readError assignment below.
    const bool ok = [&] {
        QFile file;
        if (!OpenRegularFile(file, path, insideFolder))
            return false;
        // The cap bounds the read on a file without line ends; the stamp precedes the first comma,
        // so a cut line still yields it.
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
            // With 3000 bytes the first window starts at 1976 and the second, of 4096, at 0, where
            // the search must end.
            const int64_t from = std::max<int64_t>(0, size - window);
            QByteArray tail;
            if (!file.seek(from) || (tail = file.read(size - from)).size() != size - from) {
                failed = true;
                return true;
            }
            // Drops the line end that closes the file, which would otherwise pass for the break
            // before the last line. Trailing empty lines go with it.
            while (tail.endsWith('\n') || tail.endsWith('\r'))
                tail.chop(1);
            const qsizetype cut = tail.lastIndexOf('\n');
            // A line break inside the window proves that the last line is complete. From offset 0
            // there may be none; cut is then -1 and the whole tail is the line.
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
