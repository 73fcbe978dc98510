/*
 * Builds one-line texts for failed file operations. Both the errno and the Qt variant settle on a
 * reason and pass it to compose(), which fixes the common format; the variant taking a file object
 * reads its name, code and text and forwards them.
 */
#include "platform/file_error.h"

#include <cstring>

namespace {
QString reasonOf(QFileDevice::FileError cause)
{
    switch (cause) {
    case QFileDevice::NoError: return QStringLiteral("no error");
    case QFileDevice::ReadError: return QStringLiteral("read error");
    case QFileDevice::WriteError: return QStringLiteral("write error");
    case QFileDevice::FatalError: return QStringLiteral("fatal error");
    case QFileDevice::ResourceError: return QStringLiteral("out of resources");
    case QFileDevice::OpenError: return QStringLiteral("cannot open");
    case QFileDevice::AbortError: return QStringLiteral("aborted");
    case QFileDevice::TimeOutError: return QStringLiteral("timed out");
    case QFileDevice::UnspecifiedError: return QStringLiteral("unspecified error");
    case QFileDevice::RemoveError: return QStringLiteral("cannot remove");
    case QFileDevice::RenameError: return QStringLiteral("cannot rename");
    case QFileDevice::PositionError: return QStringLiteral("cannot seek");
    case QFileDevice::ResizeError: return QStringLiteral("cannot resize");
    case QFileDevice::PermissionsError: return QStringLiteral("permission denied");
    case QFileDevice::CopyError: return QStringLiteral("cannot copy");
    }
    // Reached only for a value outside the cases above.
    return QStringLiteral("unknown error");
}

QString compose(const QString& path, int cause, const QString& reason)
{
    // The two-argument arg() fills %2 and %3 in one pass, so a path that itself contains "%2" or
    // "%3" appears as it is.
    return QStringLiteral("File error %1 (%2): %3").arg(cause).arg(reason, path);
}
}

QString fileErrorText(const QString& path, int errnoValue)
{
    return compose(path, errnoValue, QString::fromLocal8Bit(std::strerror(errnoValue)));
}

QString fileErrorText(const QString& path, QFileDevice::FileError cause, const QString& detail)
{
    // With no detail, OpenError (5) gives "File error 5 (cannot open): /path".
    return compose(path, int(cause), detail.isEmpty() ? reasonOf(cause) : detail);
}

QString fileErrorText(const QFileDevice& file)
{
    // Call this before another operation on the file resets its error.
    return fileErrorText(file.fileName(), file.error(), file.errorString());
}
