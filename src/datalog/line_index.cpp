/*
 * Answers line counts and line reads from a sparse index of line starts kept per path. Both calls
 * go through refresh, which opens the file, compares its identity, size and modification time with
 * the stored entry, and keeps the entry, extends it over the new bytes or starts it over. readLine
 * then seeks to the nearest indexed start at or before the line and reads forward from there.
 */
#include "datalog/line_index.h"

#include "base/regular_file.h"

#include <sys/stat.h>

namespace {
struct FileId {
    uint64_t device, inode;
    int64_t size, mtimeNs;
};

// Asks the open handle rather than the path, so the answer concerns the very file being read even
// if the path is replaced meanwhile.
bool identify(QFile& file, FileId& id)
{
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}


// One line, of which at most kMaxLine bytes are kept (no series line comes
// near that; the rest of a longer one is passed over).
bool readOneLine(QFile& file, QByteArray& line)
{
    constexpr qint64 kMaxLine = 1 << 20;
    line = file.readLine(kMaxLine + 1);
    if (line.isEmpty())
        return file.error() == QFileDevice::NoError;
    while (!line.endsWith('\n') && !file.atEnd()) {
        const QByteArray more = file.readLine(kMaxLine + 1);
        if (more.isEmpty())
            return file.error() == QFileDevice::NoError;
        if (more.endsWith('\n'))
            break;
    }
    return true;
}
}  // namespace

// Adds the newlines between the two offsets to the entry's totals. The size is set last, so a
// failed scan leaves totals and size out of step and the caller has to drop the entry.
bool CLineIndex::scan(QFile& file, Entry& e, int64_t from, int64_t to)
{
    if (!file.seek(from))
        return false;
    constexpr int64_t kChunk = 1 << 16;
    QByteArray chunk;
    for (int64_t at = from; at < to;) {
        chunk = file.read(std::min(kChunk, to - at));
        if (chunk.isEmpty())
            return false;
        const char* p = chunk.constData();
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            if (p[i] != '\n')
                continue;
            ++e.newlines;
            e.lastLineStart = at + i + 1;
            if (e.newlines % kStride == 0)
                e.starts.push_back(e.lastLineStart);
        }
        at += chunk.size();
    }
    e.size = to;
    return true;
}

CLineIndex::Result CLineIndex::refresh(QFile& file, const QString& path, Entry*& entry)
{
    if (!OpenRegularFile(file, path, m_folder))
        return Result::Missing;
    FileId id{};
    if (!identify(file, id))
        return Result::FileError;
    auto it = m_files.find(path);
    bool fresh = it == m_files.end();
    if (!fresh) {
        Entry& e = it->second;
        const bool same = e.device == id.device && e.inode == id.inode;
        if (!same || id.size < e.size) {
            fresh = true;
        } else if (id.size == e.size) {
            // Same size, touched: rewritten or not, nothing tells which lines moved.
            fresh = id.mtimeNs != e.mtimeNs;
        } else {
            // Grown: appended to, as long as the last newline seen is where it was.
            if (e.lastLineStart > 0) {
                char c = 0;
                if (!file.seek(e.lastLineStart - 1) || file.read(&c, 1) != 1 || c != '\n')
                    fresh = true;
            }
        }
    }
    if (fresh) {
        Entry e;
        e.starts.push_back(0);
        it = m_files.insert_or_assign(path, std::move(e)).first;
    }
    Entry& e = it->second;
    e.device = id.device;
    e.inode = id.inode;
    e.mtimeNs = id.mtimeNs;
    // Counting resumes at the old size, so no newline is counted twice; a partial last line needs
    // no second look because lastLineStart already marks its beginning.
    if (id.size > e.size) {
        // Rescan from the start of the last (possibly partial) line.
        if (!scan(file, e, std::max(e.lastLineStart, e.size), id.size)) {
            m_files.erase(it);
            return Result::FileError;
        }
    }
    entry = &e;
    return Result::Ok;
}

CLineIndex::Result CLineIndex::countLines(const QString& path, int64_t& lines)
{
    lines = 0;
    QFile file;
    Entry* e = nullptr;
    const Result r = refresh(file, path, e);
    if (r == Result::Ok)
        lines = e->lines();
    return r;
}

CLineIndex::Result CLineIndex::readLine(const QString& path, int64_t n, QByteArray& line)
{
    line.clear();
    QFile file;
    Entry* e = nullptr;
    const Result r = refresh(file, path, e);
    if (r != Result::Ok)
        return r;
    if (n < 1 || n > e->lines())
        return Result::NoLine;
    const int64_t index = n - 1;
    const size_t block = size_t(index / kStride);
    if (block >= e->starts.size() || !file.seek(e->starts[block]))
        return Result::FileError;
    for (int64_t skip = index % kStride; skip >= 0; --skip) {
        if (!readOneLine(file, line))
            return Result::FileError;
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return Result::Ok;
}
