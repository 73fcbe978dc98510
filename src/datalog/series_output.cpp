#include "datalog/series_output.h"

#include "base/save_file.h"
#include "datalog/data_set.h"
#include "datalog/log_time.h"
#include "platform/file_error.h"
#include "platform/host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

// The writers' stamp tables are laid out in the slots the line writer copies.
static_assert(kLogStampChars == kSeriesStampSlot);

AppendResult AppendLines(const QString& path, const std::string& text)
{
    AppendFailure failure;
    const std::vector<AppendItem> item = {{path, QByteArray::fromRawData(text.data(), qsizetype(text.size()))}};
    if (AppendAllOrNone(item, &failure))
        return {};
    return {failure.opening ? AppendResult::OpenFailed : AppendResult::WriteFailed, failure.error};
}

AppendResult AppendLines(const QString& path, const LineBuffer& text)
{
    AppendFailure failure;
    const std::vector<AppendItem> item = {{path, QByteArray::fromRawData(text.data(), qsizetype(text.size()))}};
    if (AppendAllOrNone(item, &failure))
        return {};
    return {failure.opening ? AppendResult::OpenFailed : AppendResult::WriteFailed, failure.error};
}

void LineBuffer::grow(std::size_t count)
{
    const std::size_t capacity = std::max(m_size + count, 2 * m_capacity + 4096);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

void CSeriesFailures::note(const QString& path, const AppendResult& result)
{
    if (result.kind == AppendResult::Ok || !m_failed.insert(path).second)
        return;
    m_unreported << fileErrorText(path, result.error);
}

void CSeriesFailures::report()
{
    if (m_unreported.isEmpty())
        return;
    const QString text = QStringLiteral("File System Error: Unable to write data record to file\n\n") +
                         m_unreported.join(QLatin1Char('\n')) +
                         (m_unreported.size() == 1 ? QStringLiteral("\n\nIts lines are not stored; the other files are.")
                                                   : QStringLiteral("\n\nTheir lines are not stored; the other files are."));
    m_unreported.clear();
    host().message(text);
}

void CSeriesFailures::clear()
{
    m_failed.clear();
    m_unreported.clear();
}

namespace {
bool insideDataRoot(const QString& folder)
{
    const QString root = QFileInfo(DataRoot()).canonicalFilePath();
    const QString target = QFileInfo(folder).canonicalFilePath();
    return !root.isEmpty() && !target.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}
}

bool RemoveSeriesFiles(const QString& folder, QStringList& removed, QString& refusal)
{
    removed.clear();
    refusal.clear();
    const QStringList parts = QDir::fromNativeSeparators(folder).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral(".."))) {
        refusal = QStringLiteral("The folder %1 is named with \"..\"\n\nNothing was removed").arg(folder);
        return false;
    }
    if (!insideDataRoot(folder)) {
        refusal = QStringLiteral("The folder %1 is not inside the data folder %2\n\nNothing was removed")
                      .arg(folder, DataRoot());
        return false;
    }
    bool ok = true;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        if (LeadingDigits(name).isEmpty() || !IsSeriesFileName(name, DataSetKind::Csv))
            continue;
        // QFile::remove on a link removes the link, never what it points to.
        if (QFile::remove(dir.filePath(name)))
            removed << name;
        else
            ok = false;
    }
    return ok;
}

bool OverwriteDataSet(const QString& folder)
{
    QStringList removed;
    QString refusal;
    const bool ok = RemoveSeriesFiles(folder, removed, refusal);
    if (!refusal.isEmpty()) {
        host().message(refusal);
        return false;
    }
    QString text;
    if (!removed.isEmpty()) {
        constexpr int kListed = 12;
        text = removed.size() == 1 ? QStringLiteral("Removed 1 series file from %1:\n").arg(folder)
                                   : QStringLiteral("Removed %1 series files from %2:\n").arg(removed.size()).arg(folder);
        text += QStringList(removed.mid(0, kListed)).join(QLatin1Char('\n'));
        if (removed.size() > kListed)
            text += QStringLiteral("\nand %1 more").arg(removed.size() - kListed);
    }
    if (!ok)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                QStringLiteral("Some series files in %1 could not be removed").arg(folder);
    if (!text.isEmpty())
        host().message(text);
    return ok;
}

QString PrefixOfSeriesFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    qsizetype end = 0;
    while (end < name.size() && name[end] != QLatin1Char(' ') && name[end] != QLatin1Char('.'))
        ++end;
    return name.left(end);
}
