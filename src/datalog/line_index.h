#pragma once
// Line access to series files in time independent of the line number. Each
// file gets a sparse index of line starts (every 32nd line), built by one
// pass and extended when the file grows; a file that shrank, was replaced or
// was rewritten under the index is indexed afresh.
//
// Lines end in "\n" or "\r\n"; a last line without a line end counts.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class CLineIndex {
public:
    enum class Result { Ok, Missing, NoLine, FileError };

    // Number of lines of the file; Missing when it cannot be opened.
    Result countLines(const QString& path, int64_t& lines);
    // Line n (from 1) without its line end.
    Result readLine(const QString& path, int64_t n, QByteArray& line);
    // Forgets every file.
    void clear() { m_files.clear(); }
    // Files are opened only when they are regular files inside `folder`
    // (empty: anywhere); others count as missing.
    void confineTo(const QString& folder) { m_folder = folder; }

    static constexpr int64_t kStride = 32;

private:
    struct Entry {
        uint64_t device = 0, inode = 0;
        int64_t size = 0;           // bytes scanned
        int64_t mtimeNs = 0;
        int64_t newlines = 0;       // complete lines
        int64_t lastLineStart = 0;  // start of the line after the last newline
        std::vector<int64_t> starts;  // start of line k * kStride (from 0)
        int64_t lines() const { return newlines + (size > lastLineStart ? 1 : 0); }
    };
    Result refresh(QFile& file, const QString& path, Entry*& entry);
    bool scan(QFile& file, Entry& entry, int64_t from, int64_t to);

    std::map<QString, Entry> m_files;
    QString m_folder;
};
