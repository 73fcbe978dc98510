/*
 * Parses the INI file into an ordered list of sections and rewrites it whole from that list. An
 * update reads the current file, drops the replaced sections, appends the new ones and saves, so
 * sections of other controls pass through in their order.
 */
#include "plotix/plotix_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace plotix {

QString RegistryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/plotix/registry.ini");
}

std::vector<RegistrySection> ReadRegistry(const QString& path)
{
    std::vector<RegistrySection> sections;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    // The file is small; anything beyond a sane size is not ours to read.
    const QByteArray data = f.read(1 << 20);
    for (const QByteArray& raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines with no equals sign (-1) or no key (0), and entries that come before the
        // first section.
        if (eq <= 0 || sections.empty())
            continue;
        // Splits at the first equals sign, so a value may contain more of them.
        sections.back().entries.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return sections;
}

bool UpdateRegistry(const QString& path, const QStringList& replace, const std::vector<RegistrySection>& add)
{
    std::vector<RegistrySection> sections = ReadRegistry(path);
    // Removes every match, including repeated sections of one name.
    std::erase_if(sections, [&](const RegistrySection& s) { return replace.contains(s.name, Qt::CaseInsensitive); });
    sections.insert(sections.end(), add.begin(), add.end());

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QByteArray text;
    for (const RegistrySection& s : sections) {
        text += '[' + s.name.toUtf8() + "]\n";
        for (const auto& [key, value] : s.entries)
            text += key.toUtf8() + '=' + value.toUtf8() + '\n';
        text += '\n';
    }
    // Text goes to a temporary file until commit, so the early returns below leave the old file
    // untouched.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(text) != text.size())
        return false;
    return out.commit();
}

}  // namespace plotix
