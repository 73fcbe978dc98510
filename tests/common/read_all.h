#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file as it is on disk; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
