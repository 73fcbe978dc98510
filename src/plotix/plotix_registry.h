// The small registry file that maps class identifiers to libraries:
// <config>/plotix/registry.ini, plain INI text shared with other controls.
#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace plotix {

struct RegistrySection {
    QString name;
    std::vector<std::pair<QString, QString>> entries;
};

QString RegistryFilePath();

// Reads all sections; a missing file reads as none.
std::vector<RegistrySection> ReadRegistry(const QString& path);
// Replaces the sections named in `replace` (case-insensitive) by `add` and
// writes the file atomically. False when the folder or file cannot be written.
bool UpdateRegistry(const QString& path, const QStringList& replace, const std::vector<RegistrySection>& add);

}  // namespace plotix
