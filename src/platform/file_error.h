#pragma once
// Texts for failed file operations: the cause number and the path, so the
// operator can tell which file and why.
#include <QFileDevice>
#include <QString>

// From an errno value: "File error 2 (No such file or directory): /path".
QString fileErrorText(const QString& path, int errnoValue);
// From a Qt file error; `detail` (e.g. QFile::errorString()) replaces the generic reason.
QString fileErrorText(const QString& path, QFileDevice::FileError cause, const QString& detail = {});
// From a file object that just failed.
QString fileErrorText(const QFileDevice& file);
