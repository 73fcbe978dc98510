#pragma once
// A 3640 log file as the retrieval sees it: the directory's value counts,
// the block plan worked out from the file's settings, and the storing of
// one block of records into the series files of a data set.
//
//   LogDirectory           the 19-word directory item (words 0, 1: values stored)
//   PlanOf(), CheckLogPlan()  block length, number of blocks, hours; the
//                          meter's settings are refused when they cannot
//                          describe the records it holds
//   ColumnTable()          record columns in the order the series files take them
//   CLogBlockWriter        transposes a block and appends its lines, one write per file
#include "datalog/logger_settings.h"
#include "datalog/series_output.h"
#include "params/records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kLogDirectoryWords = 19;
inline constexpr int kLogDirectoryBytes = 4 * kLogDirectoryWords;

struct LogDirectory {
    std::array<uint32_t, kLogDirectoryWords> words{};
    uint32_t valueCount(LogFile file) const { return file == LogFile::Main ? words[0] : words[1]; }
};
// From the 76 bytes of the item (little-endian words); short input leaves zeros.
LogDirectory DecodeLogDirectory(std::span<const uint8_t> bytes);

// The directory step's arithmetic for the file TempMain names.
struct LogPlan {
    LogFile file = LogFile::Main;
    LogFileSettings settings;
    int n = 0;                   // values per record as the meter reports it
    int64_t valueCount = 0;      // values stored, from the directory
    int blockSize = 0;           // 16,380 main, 4,096 temporary
    int64_t intervalSeconds = 0;
    int blockLength = 0;         // whole records of a block, in words
    int blocks = 0;
    double hours = 0;

    // The log selector sent with each block read: 1 main, 0 temporary.
    int log() const { return file == LogFile::Main ? 1 : 0; }
    int recordsPerBlock() const { return n > 0 ? blockLength / n : 0; }
    // Words of block i: the block length, the last block the rest.
    int wordsOfBlock(int index) const;
    // "  %d Blocks Saved = %.1f Hours"
    QString summaryLine() const;
};
LogPlan PlanOf(const DatalogParams& params, const LogDirectory& directory);
// Empty when the plan is sound; else why the meter's settings are refused
// (N of 0, an N the masks do not give, more values than the file's memory,
// a negative interval).
QString CheckLogPlan(const LogPlan& plan);

// The data-set prefix a new data set takes from its first record: month, day,
// four-digit year ("%.2d%.2d%.4d").
QString LogDataSetPrefix(uint32_t timeWord);

// The record's columns (0 the time word) in the order the series files take
// them: status words and section columns as logged, the totals, then the
// velocity of every selected path, path by path, then each path's other
// columns, path by path, then the level columns.
std::vector<int> ColumnTable(const LogFileSettings& settings);

// One series file of a retrieval and the columns of its lines.
struct LogSeriesFile {
    int code = 0;       // SeriesCode
    int number = 0;     // section or path, for Q, T, P
    std::vector<LineCell> cells;   // word = column of the record
};
// The files written for these settings, in the order they are written: E,
// Q and T of each selected section, S, V, P of each selected path, L.
std::vector<LogSeriesFile> LogSeriesFiles(const LogFileSettings& settings);

class CLogBlockWriter {
public:
    CLogBlockWriter(const LogPlan& plan, bool twelveHour);

    // The column store (block size x 4 bytes); false, after the message, when
    // it cannot be had.
    bool allocate();
    void release();

    struct Stored {
        int records = 0;    // records in the block
        int written = 0;    // of them after the start time
        int64_t bytes = 0;  // bytes appended over all files
    };
    // Stores the whole records of `words` (little-endian words of the block)
    // into "<folder>/<prefix> <code>.csv" files, leaving out the leading
    // records whose time is not after `startTime`. Files that fail are noted
    // in `failures`; the others are written.
    Stored store(std::span<const uint8_t> words, const QString& folder, const QString& prefix, int64_t startTime,
                 CSeriesFailures& failures);

    const std::vector<LogSeriesFile>& files() const { return m_files; }

private:
    LogPlan m_plan;
    bool m_twelveHour;
    std::vector<int> m_table;
    std::vector<LogSeriesFile> m_files;
    std::vector<uint32_t> m_columns;   // column k starts at k x records-per-block
    std::vector<char> m_stamps;
    std::vector<int> m_stampChars;
    LineBuffer m_text;
};
