#pragma once
// What every fuzz target shares: a Qt core application, a host that answers
// nothing and keeps quiet, and scratch files in a private folder.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per process: the application object and the quiet host. Returns true
// so a target can write `static const bool ready = fuzz::init();`.
bool init();

// Messages the quiet host was given since the last call (and forgets them).
int takeMessageCount();

// A path in the process's own scratch folder.
QString scratchPath(const QString& name);
// Replaces the file with exactly these bytes; false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace fuzz
