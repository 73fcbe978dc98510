#include "base/file_utils.h"
#include "base/inistore.h"
#include "platform/host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdarg>

namespace {
QString g_startFolder;
bool g_startFolderSet = false;

// Splits "folder/name-pattern"; no '/' means the working folder.
void splitPattern(const QString& pattern, QString& folder, QString& name)
{
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        folder = QStringLiteral(".");
        name = pattern;
    } else {
        folder = slash == 0 ? QStringLiteral("/") : pattern.left(slash);
        name = pattern.mid(slash + 1);
    }
    if (name == QLatin1String("*.*"))
        name = QStringLiteral("*");
}

bool hasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Names of the folder's entries that match, in listing order; no "." or "..".
QStringList matchingNames(const QString& pattern)
{
    QString folder, name;
    splitPattern(pattern, folder, name);
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    const QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    if (!hasWildcard(name)) {
        const QFileInfo info(dir.filePath(name));
        return info.exists() || info.isSymLink() ? QStringList{name} : QStringList{};
    }
    return dir.entryList(QStringList{name}, filters, order);
}

bool removeContents(const QString& folder, int depth)
{
    if (depth > 256)
        return false;
    const QDir dir(folder);
    bool ok = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        if (entry.isSymLink() || !entry.isDir()) {
            ok = QFile::remove(path) && ok;   // a link goes, its target stays
        } else {
            ok = removeContents(path, depth + 1) && ok;
            ok = dir.rmdir(entry.fileName()) && ok;
        }
    }
    return ok;
}
}

QString StartFolder()
{
    if (!g_startFolderSet) {
        g_startFolder = QDir::currentPath();
        g_startFolderSet = true;
    }
    return g_startFolder;
}

void setStartFolder(const QString& folder)
{
    g_startFolder = folder;
    g_startFolderSet = true;
}

QString AppSettingsPath() { return JoinPath(StartFolder(), QStringLiteral("/Pelion32.set")); }

void SetStatusText(const QString& text) { host().setStatusText(text); }

void SetStatusReady() { host().setStatusText(QStringLiteral("Ready...")); }

QString FileTitleOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString stem = path.left(dot);
    return stem.mid(stem.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

bool HasExtension(const QString& path, const QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && path.mid(dot + 1) == extension;
}

QString JoinPath(const QString& folder, const QString& name) { return folder + name; }

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return !matchingNames(path).isEmpty();
}

bool ConfirmOverwrite(const QString& path)
{
    if (!FileExists(path))
        return true;
    return host().askYesNo(QStringLiteral("File Exists\n%1\n\nDo you wish to overwrite?").arg(path));
}

bool SaveThroughHost(const FileChoice& request, const std::function<bool(const QString& path, QString* error)>& write)
{
    QString path;
    if (!ChooseSaveFile(request, path))
        return false;
    QString error;
    if (!write(path, &error)) {
        host().message(error);
        return false;
    }
    return true;
}

QString NextDataFolder(const QString& startFolder)
{
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1/Data/Data-%2").arg(startFolder).arg(n);
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

QString NextDataFolder() { return NextDataFolder(StartFolder()); }

bool RemoveFolderTree(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    return removeContents(folder, 0);
}

bool FirstFileInTree(const QString& folder, QString& path)
{
    QString current = folder;
    for (int depth = 0; depth < 256; ++depth) {
        const QStringList names = ListFolder(current + QStringLiteral("/*.*"));
        if (names.isEmpty())
            return false;
        const QString entry = current + QLatin1Char('/') + names.constFirst();
        const QFileInfo info(entry);
        if (!info.isDir()) {
            path = entry;
            return true;
        }
        current = entry;
    }
    return false; // a loop of links
}

bool FirstFileMatching(const QString& pattern, QString& name)
{
    QString folder, ignored;
    splitPattern(pattern, folder, ignored);
    const QStringList names = matchingNames(pattern);
    name.clear();
    for (const QString& n : names) {
        if (!QFileInfo(folder + QLatin1Char('/') + n).isDir()) {
            name = n;
            break;
        }
    }
    return !names.isEmpty();
}

QStringList ListFolder(const QString& pattern) { return matchingNames(pattern); }

FolderListing::FolderListing(const QString& pattern) : m_names(matchingNames(pattern))
{
    QString ignored;
    splitPattern(pattern, m_folder, ignored);
}

bool FolderListing::next(QString& name)
{
    if (m_next >= m_names.size())
        return false;
    name = m_names[m_next++];
    return true;
}

bool BrowseForFolder(QString& path)
{
    QString chosen = path;
    if (!host().chooseFolder(QStringLiteral("Choose a folder"), chosen))
        return false;
    path = chosen;
    return true;
}

void TrimNumberText(QString& text)
{
    if (text.isEmpty())
        return;
    bool lineEnd = false;
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        while (!text.isEmpty() && text.back() < QLatin1Char('0'))
            text.chop(1);
        lineEnd = true;
    }
    if (!text.contains(QLatin1Char('.')))
        text.append(QLatin1Char('.'));
    while (!text.isEmpty() && text.back() <= QLatin1Char('0') && text.back() != QLatin1Char('.'))
        text.chop(1);
    if (text.isEmpty())
        text = QStringLiteral("0.");
    if (text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('0'));
    if (lineEnd)
        text.append(QLatin1Char('\n'));
}

QString TrimmedNumberText(const QString& text)
{
    QString t = text;
    TrimNumberText(t);
    return t;
}

QString NumberText(double value)
{
    QString text = QString::asprintf("%f", value);
    if (!text.isEmpty() && (text.back().isDigit() || text.back() == QLatin1Char('.')))
        TrimNumberText(text);
    return text;
}

QString FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    return text;
}

QString ReadSettingString(const QString& group, const QString& key, const QString& defaultText, int maxLength,
                          const QString& settingsFile)
{
    QString buffer;
    GetString(group, key, defaultText, buffer, maxLength - 1, settingsFile);
    return buffer;
}

bool AppendRecord(const QString& path, const QString& text) { return AppendRecordLines({{path, text.toUtf8()}}); }

bool AppendRecordLines(const std::vector<AppendItem>& lines)
{
    AppendFailure failure;
    if (!AppendAllOrNone(lines, &failure)) {
        if (!failure.opening)
            host().message(QStringLiteral("File System Error: Unable to write data record to file\n%1")
                               .arg(lines[size_t(failure.item)].path));
        return false;
    }
    PumpMessages();
    return true;
}
