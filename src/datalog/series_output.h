#pragma once
// Writing downloaded and translated data into series files, and clearing a
// data set before it is written afresh.
//
//   AppendLines()         a file's lines of one block (or chunk) in one write;
//                         a failed write is cut back, so no half line stays
//   CSeriesFailures       files that could not be written, reported once per run
//   RemoveSeriesFiles()   "overwrite": only the data set's own series files
#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <string>
#include <string_view>

// Text built for one write, in a buffer that grows and is never filled
// byte by byte beforehand: the writers put hundreds of kilobytes into it for
// every file of a block.
class LineBuffer {
public:
    void clear() { m_size = 0; }
    void release()
    {
        m_data.reset();
        m_size = m_capacity = 0;
    }
    std::size_t size() const { return m_size; }
    const char* data() const { return m_data.get(); }
    std::string_view view() const { return {m_data.get(), m_size}; }
    // Room for `count` more bytes at the end; commit() keeps what was written.
    char* room(std::size_t count)
    {
        if (m_capacity - m_size < count)
            grow(count);
        return m_data.get() + m_size;
    }
    void commit(const char* end) { m_size = std::size_t(end - m_data.get()); }

private:
    void grow(std::size_t count);
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0, m_capacity = 0;
};

struct AppendResult {
    enum Kind { Ok, OpenFailed, WriteFailed } kind = Ok;
    int error = 0;   // errno of the failure
};
// Appends `text` to `path` (created when missing, contents kept) as one
// record of AppendAllOrNone: a block is there whole or not at all.
AppendResult AppendLines(const QString& path, const std::string& text);
AppendResult AppendLines(const QString& path, const LineBuffer& text);

// Files that failed during one retrieval or translation.
class CSeriesFailures {
public:
    // Records a failure (Ok is ignored). A file is recorded once.
    void note(const QString& path, const AppendResult& result);
    // One message for the files recorded since the last report, none when there are none:
    // "File System Error: Unable to write data record to file" and each file's cause.
    void report();
    bool any() const { return !m_failed.empty(); }
    int count() const { return int(m_failed.size()); }
    void clear();

private:
    std::set<QString> m_failed;
    QStringList m_unreported;
};

// Removes the CSV series files (IsSeriesFileName of data_set.h, with a
// prefix of at least one digit) directly inside `folder` and
// nothing else: no other file, no sub-folder, and a link only as the link.
// Refused, with `refusal` set and nothing removed, when the folder was given
// with a ".." component or does not lie inside the data root. `removed` gets
// the names removed; false when one of them could not be removed.
bool RemoveSeriesFiles(const QString& folder, QStringList& removed, QString& refusal);
// The overwrite as the operator sees it: RemoveSeriesFiles, then a message
// naming what was removed, or why nothing was. False when refused or a file stayed.
bool OverwriteDataSet(const QString& folder);

// One column of a series line after its time stamp: the record word it
// shows and how. Empty writes the comma alone.
struct LineCell {
    enum Format : uint8_t { Empty, Int, Fixed0, Fixed1, Fixed3, Fixed3Milli };
    Format format = Empty;
    int word = -1;   // index of the record's word (the writer's meaning)
};

// Appends "<stamp>,<cell>,<cell>...\r\n" to `out`; `wordAt(k)` gives the raw
// 32-bit word k of the record (a float's bits, or an integer). Fixed3Milli
// writes the value x 1000 with three decimals.
template <class WordAt>
void AppendSeriesLine(std::string& out, const char* stamp, int stampChars, const LineCell* cells, int cellCount,
                      WordAt&& wordAt);
// The same into a line buffer; `stamp` is a slot of kSeriesStampSlot bytes
// (the time-stamp tables the writers keep), of which the first `stampChars` count.
inline constexpr int kSeriesStampSlot = 32;
template <class WordAt>
void AppendSeriesLine(LineBuffer& out, const char* stamp, int stampChars, const LineCell* cells, int cellCount,
                      WordAt&& wordAt);

#include "datalog/fixed_format.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace series_detail {
// A line has at most 23 cells.
inline constexpr int kMaxCells = 32;
inline constexpr int kMaxLine = 64 + kMaxCells * (kFixedChars + 1) + 2;

// The cells and the line end after the stamp at `p`; returns the line's end.
template <class WordAt>
char* writeCells(char* p, const LineCell* cells, int cellCount, WordAt& wordAt)
{
    for (int i = 0; i < cellCount && i < kMaxCells; ++i) {
        const LineCell& c = cells[i];
        *p++ = ',';
        switch (c.format) {
        case LineCell::Empty: break;
        case LineCell::Int: p = FormatInt(int32_t(wordAt(c.word)), p); break;
        case LineCell::Fixed0: p = FormatFixedN<0>(std::bit_cast<float>(uint32_t(wordAt(c.word))), p); break;
        case LineCell::Fixed1: p = FormatFixedN<1>(std::bit_cast<float>(uint32_t(wordAt(c.word))), p); break;
        case LineCell::Fixed3: p = FormatFixedN<3>(std::bit_cast<float>(uint32_t(wordAt(c.word))), p); break;
        case LineCell::Fixed3Milli:
            p = FormatFixedN<3>(std::bit_cast<float>(uint32_t(wordAt(c.word))) * 1000.0f, p);
            break;
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}
}  // namespace series_detail

template <class WordAt>
void AppendSeriesLine(std::string& out, const char* stamp, int stampChars, const LineCell* cells, int cellCount,
                      WordAt&& wordAt)
{
    // Built in one buffer, appended once.
    char buf[series_detail::kMaxLine];
    const int stampLen = std::clamp(stampChars, 0, 64);
    std::memcpy(buf, stamp, size_t(stampLen));
    char* p = series_detail::writeCells(buf + stampLen, cells, cellCount, wordAt);
    out.append(buf, size_t(p - buf));
}

template <class WordAt>
void AppendSeriesLine(LineBuffer& out, const char* stamp, int stampChars, const LineCell* cells, int cellCount,
                      WordAt&& wordAt)
{
    char* p = out.room(series_detail::kMaxLine);
    // The whole slot is copied, a fixed size, and only the stamp counted.
    std::memcpy(p, stamp, kSeriesStampSlot);
    p = series_detail::writeCells(p + std::clamp(stampChars, 0, kSeriesStampSlot), cells, cellCount, wordAt);
    out.commit(p);
}

// The data-set prefix of an existing series file: its name up to the first
// blank or dot ("03152024 Q1.csv" gives "03152024").
QString PrefixOfSeriesFile(const QString& path);
