#pragma once
// Writes a connection book of (name, phone) entries into a settings file, as
// the program stores it.
#include "base/inistore.h"
#include "link/connection_book.h"

#include <QString>
#include <utility>
#include <vector>

namespace testbook {

inline void writeBook(const QString& file, const std::vector<std::pair<QString, QString>>& entries)
{
    SetInteger(QStringLiteral("Connections\\Connection"), QStringLiteral("count"), int(entries.size()), file);
    for (size_t i = 0; i < entries.size(); ++i) {
        SetString(BookSection(int(i) + 1), QStringLiteral("nam"), entries[i].first, file);
        SetString(BookSection(int(i) + 1), QStringLiteral("phone"), entries[i].second, file);
    }
}

}  // namespace testbook
