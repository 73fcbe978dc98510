#pragma once
// Opening files that come from outside for reading, without being led astray:
// only regular files are opened (a pipe or a device is refused before it is
// opened, so a reader never blocks on one or reads a device that never ends),
// and with `folder` given, the file reached through any links must lie inside
// that folder (a data set's link to /etc/passwd is not followed).
//
// Failures give -1 / false with errno set: the system's cause (ENOENT, EACCES,
// ...), EINVAL for something that is not a regular file, EXDEV for a file
// that lies outside `folder`.
#include <QString>

class QFile;

int OpenRegularFile(const QString& path, const QString& folder = {});
// The same, handed to `file` (which then owns the descriptor). QFile::fileName()
// stays empty: say `path` in messages.
bool OpenRegularFile(QFile& file, const QString& path, const QString& folder = {});
// What OpenRegularFile would accept, checked without opening.
bool IsRegularFile(const QString& path, const QString& folder = {});
