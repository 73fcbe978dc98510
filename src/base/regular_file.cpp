/*
 * Opens files for reading only after checking that they are regular and, on request, inside a
 * given folder. checkRegular looks at the name first; OpenRegularFile repeats the test on the open
 * descriptor, since the name may lead elsewhere by then. The QFile form wraps that descriptor, and
 * refusals leave their cause in errno.
 */
#include "base/regular_file.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray realPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    const QByteArray out(real);
    ::free(real);
    return out;
}

bool inside(const QByteArray& real, const QByteArray& folder)
{
    const QByteArray base = realPath(folder);
    if (base.isEmpty())
        return false;
    // The slash after the folder keeps /data/ab/x from counting as inside /data/a. The root
    // already ends in one, and "//" would match nothing.
    if (base == "/")
        return real.startsWith('/');
    return real.startsWith(base + '/');
}

// The path an open descriptor reached; the link in /proc names the file
// actually opened, so nothing can be swapped in between the check and the open.
QByteArray openedPath(int fd, const QByteArray& asked)
{
    char buffer[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink adds no terminating zero, so its count sets the length. A result without a leading
    // slash is no path, and the asked name is resolved instead.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n > 0 && buffer[0] == '/')
        return QByteArray(buffer, qsizetype(n));
    return realPath(asked);
}

bool checkRegular(const QByteArray& name)
{
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return true;
}

} // namespace

bool IsRegularFile(const QString& path, const QString& folder)
{
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    if (!checkRegular(name))
        return false;
    if (!folder.isEmpty() && !inside(realPath(name), QFile::encodeName(folder))) {
        errno = EXDEV;
        return false;
    }
    return true;
}

int OpenRegularFile(const QString& path, const QString& folder)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    if (!checkRegular(name))
        return -1;
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting should a pipe have taken the name since
        // checkRegular; it is cleared below so that readers get ordinary blocking reads.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;   // replaced after the check
    else if (!folder.isEmpty() && !inside(openedPath(fd, name), QFile::encodeName(folder)))
        error = EXDEV;
    if (error == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0) {
        ::close(fd);
        // close may change errno, so the cause is put back after it.
        errno = error;
        return -1;
    }
    return fd;
}

bool OpenRegularFile(QFile& file, const QString& path, const QString& folder)
{
    const int fd = OpenRegularFile(path, folder);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EBADF;
        return false;
    }
    return true;
}
