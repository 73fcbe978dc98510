/*
 * Replaces files whole and appends records to several files as one step. SaveFile writes to a
 * locked temporary beside the target, and commit syncs it, closes it and renames it over the
 * target; until then the old file stays as it was, and a failure goes through fail, which removes
 * the temporary. Devices and pipes are written directly instead. AppendAllOrNone notes each file's
 * size beforehand and takes the record back if one file fails. Injected faults let these failure
 * paths be tried out.
 */
#include "base/save_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These set the length of a temporary's name: a dot, at most 235 bytes of the target's name, the
// 13 of the mark and 6 random characters make 255.
constexpr char kTempMark[] = ".pelion-save-";
constexpr int kRandomChars = 6;
// Room for the mark and the random part within a file name of 255 bytes.
constexpr qsizetype kNameRoom = 255 - 1 - (qsizetype(sizeof kTempMark) - 1) - kRandomChars;

// ---- the test seam ----
std::optional<savefile_testing::Fault> g_fault;
std::function<void(const QString&)> g_beforeRename;

// With skip at 2, the first two calls for the stage pass and the third fails, as does each later
// one until the fault is cleared or replaced. error is set only when true is returned.
bool injected(savefile_testing::Stage stage, int& error)
{
    if (!g_fault || g_fault->stage != stage)
        return false;
    if (g_fault->skip > 0) {
        --g_fault->skip;
        return false;
    }
    error = g_fault->error;
    return true;
}

int retryOpen(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all bytes or says why not.
bool writeAll(int fd, const char* data, qint64 size, int& error)
{
    if (injected(savefile_testing::Stage::Write, error))
        return false;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno; EIO ends the loop, which could otherwise go on
        // without end.
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool closeChecked(int fd, int& error)
{
    // After EINTR Linux has already released the descriptor, so it counts as closed; a second
    // close could hit a number reused elsewhere.
    if (::close(fd) != 0 && errno != EINTR) {
        error = errno;
        return false;
    }
    return true;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

bool isOwnTemporary(const char* name)
{
    // "." + target name + mark + six characters
    const size_t length = std::strlen(name);
    const size_t mark = sizeof kTempMark - 1;
    // The shortest match is 21 bytes: the dot, one character of a target name, the mark and the
    // random part. A shorter name would also put tail before its start.
    if (name[0] != '.' || length < 2 + mark + kRandomChars)
        return false;
    const char* tail = name + length - kRandomChars - mark;
    if (std::memcmp(tail, kTempMark, mark) != 0)
        return false;
    for (const char* c = tail + mark; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

// Temporaries of killed saves: ours by name, owned by us, and not locked by a
// save that is still running.
void removeStaleTemporaries(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOwnTemporary(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        // The order matters: a running save holds its lock, so LOCK_NB fails and its file stays.
        // Once locked, the name is compared by inode again, because it may meanwhile belong to
        // another file, which must not be deleted.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Best effort: the rename itself is on disk once its folder is.
void syncFolder(const QByteArray& folder)
{
    const int fd = retryOpen(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray randomPart()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(kRandomChars, 'x');
    for (char& c : out)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return out;
}

} // namespace

// ---- SaveFile ----

SaveFile::SaveFile(const QString& target) : m_target(target) {}

SaveFile::~SaveFile() { cancel(); }

// Keeps the first cause, so a later write or commit on a failed save reports that one. The result
// is always false, so callers can return it directly.
bool SaveFile::fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    cancel();
    return false;
}

bool SaveFile::open()
{
    if (m_fd >= 0 || m_error != 0)
        return m_fd >= 0;
    if (m_target.isEmpty())
        return fail(ENOENT);
    m_final = QFile::encodeName(m_target);
    // Follow a link to the file it names, so the link stays a link.
    if (char* real = ::realpath(m_final.constData(), nullptr)) {
        m_final = real;
        ::free(real);
    }
    int error = 0;
    if (injected(savefile_testing::Stage::Create, error))
        return fail(error);

    struct stat existing {};
    const bool exists = ::stat(m_final.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return fail(EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe cannot be replaced, only written.
        m_direct = true;
        // No temporary exists in this mode, so commit skips the rename, and bytes already written
        // cannot be taken back.
        m_fd = retryOpen(m_final.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return m_fd >= 0 || fail(errno);
    }

    // The temporary shares the target's folder because rename cannot cross file systems.
    const QByteArray folder = folderOf(m_final);
    removeStaleTemporaries(folder);
    const QByteArray stem = folder + "/." + nameOf(m_final).left(kNameRoom) + kTempMark;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = stem + randomPart();
        // O_EXCL makes sure the file is new; a taken name only costs another attempt with fresh
        // random characters.
        const int fd = retryOpen(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        // Locked before anything is written; a cleaner that took the file
        // away in between makes us start again with another name.
        struct stat opened {}, named {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &opened) != 0 || ::lstat(temp.constData(), &named) != 0
            || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
            ::close(fd);
            continue;
        }
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);   // the new file keeps the old one's permissions
        m_fd = fd;
        m_temp = temp;
        return true;
    }
    return fail(EEXIST);
}

bool SaveFile::write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return fail(m_error != 0 ? m_error : EBADF);
    int error = 0;
    return writeAll(m_fd, data, size, error) || fail(error);
}

// Sync comes before the rename so that the target's name does not lead to content that has yet to
// reach the disk; the folder is synced last for the rename itself.
bool SaveFile::commit()
{
    if (m_fd < 0)
        return fail(m_error != 0 ? m_error : EBADF);
    int error = 0;
    if (injected(savefile_testing::Stage::Sync, error))
        return fail(error);
    // A pipe or terminal cannot be synced; what matters there is that every write went through.
    if (::fsync(m_fd) != 0 && !(m_direct && (errno == EINVAL || errno == EROFS || errno == ENOTSUP)))
        return fail(errno);
    const int fd = m_fd;
    // Cleared before closing, so that cancel, called by fail, does not close the same number
    // twice.
    m_fd = -1;
    if (!closeChecked(fd, error))
        return fail(error);
    if (m_direct)
        return true;
    if (g_beforeRename)
        g_beforeRename(QFile::decodeName(m_temp));
    if (::rename(m_temp.constData(), m_final.constData()) != 0)
        return fail(errno);
    // The name is gone after the rename; forgetting it keeps the destructor from unlinking a file
    // that has since taken it.
    m_temp.clear();
    syncFolder(folderOf(m_final));
    return true;
}

void SaveFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_direct && !m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
}

bool SaveFileContent(const QString& path, const QByteArray& bytes, int* error)
{
    SaveFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (error)
        *error = ok ? 0 : file.error();
    return ok;
}

// ---- appends ----

bool AppendAllOrNone(const std::vector<AppendItem>& items, AppendFailure* failure)
{
    // What undoing an append needs: size is the length before this record, created tells whether
    // to delete the file instead of shortening it.
    struct Written {
        int fd;
        off_t size;
        bool created;
        QByteArray path;
    };
    std::vector<Written> done;
    AppendFailure why;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        const QByteArray path = QFile::encodeName(items[size_t(i)].path);
        int error = 0;
        bool created = false;
        int fd = -1;
        if (!injected(savefile_testing::Stage::Create, error)) {
            // Never block on a pipe that has taken a series file's name; a
            // device (a full disk's stand-in) is written like a file.
            const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
            fd = retryOpen(path.constData(), flags);
            if (fd < 0 && errno == ENOENT) {
                // O_EXCL makes created true only for a file this call made; if another process
                // makes it in between, the open fails and that file is not deleted.
                fd = retryOpen(path.constData(), flags | O_CREAT | O_EXCL, 0666);
                created = fd >= 0;
            }
            error = fd < 0 ? errno : 0;
        }
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            why = {error, i, true};
            break;
        }
        // Noted before the write, so that a half-written item is undone too.
        done.push_back({fd, st.st_size, created, path});
        const QByteArray& text = items[size_t(i)].text;
        if (!writeAll(fd, text.constData(), text.size(), error)) {
            why = {error, i, false};
            break;
        }
    }
    bool ok = why.item < 0;
    // Each descriptor is closed even after a failure, and only the first cause is kept.
    for (size_t k = 0; k < done.size(); ++k) {
        int error = 0;
        // Some file systems report a failed write only when the file is closed.
        bool closed = false;
        if (injected(savefile_testing::Stage::Sync, error))
            ::close(done[k].fd);
        else
            closed = closeChecked(done[k].fd, error);
        if (!closed && ok) {
            ok = false;
            why = {error, qsizetype(k), false};
        }
    }
    if (!ok) {
        // Take the record back out of every file it reached.
        for (const Written& w : done) {
            if (w.created) {
                ::unlink(w.path.constData());
            } else {
                int r;
                do {
                    // A file of 500 bytes that took 120 of a 200-byte record has grown to 620 and
                    // goes back to 500.
                    r = ::truncate(w.path.constData(), w.size);
                } while (r != 0 && errno == EINTR);
            }
        }
    }
    if (failure)
        *failure = ok ? AppendFailure{} : why;
    return ok;
}

// ---- test seam ----

void savefile_testing::injectFault(const Fault& fault) { g_fault = fault; }
void savefile_testing::clearFault() { g_fault.reset(); }
// An empty function removes the hook, as commit tests it before calling.
void savefile_testing::setBeforeRename(std::function<void(const QString&)> hook) { g_beforeRename = std::move(hook); }
