/*
 * Turns the logger's directory and settings into a plan of blocks, checks that plan, and converts
 * the raw words of each block into text lines appended to the series files. PlanOf comes first and
 * CheckLogPlan judges its result; a CLogBlockWriter built on the plan then needs allocate before
 * store. ColumnTable and LogSeriesFiles fix which word of a record lands in which cell of which
 * file, so the two must list the values in the same order.
 */
#include "datalog/log_block.h"

#include "datalog/data_set.h"
#include "datalog/log_time.h"
#include "platform/host.h"

#include <QtEndian>
#include <new>

// Input shorter than the directory fills just the whole words it contains, so 10 bytes give two
// words; the others keep their defaults.
LogDirectory DecodeLogDirectory(std::span<const uint8_t> bytes)
{
    LogDirectory d;
    for (size_t i = 0; i < d.words.size() && 4 * i + 4 <= bytes.size(); ++i)
        d.words[i] = qFromLittleEndian<uint32_t>(bytes.data() + 4 * i);
    return d;
}

// The last block holds what the full ones leave: 2500 values in blocks of 1000 make 3 blocks, the
// last of 500.
int LogPlan::wordsOfBlock(int index) const
{
    if (index < 0 || index >= blocks)
        return 0;
    if (index < blocks - 1)
        return blockLength;
    return int(valueCount - int64_t(blockLength) * (blocks - 1));
}

QString LogPlan::summaryLine() const { return QString::asprintf("  %d Blocks Saved = %.1f Hours", blocks, hours); }

LogPlan PlanOf(const DatalogParams& params, const LogDirectory& directory)
{
    LogPlan p;
    p.file = LogFileOf(params.TempMain);
    p.settings = FileSettings(params, p.file);
    p.n = p.settings.valuesPerRecord;
    p.valueCount = directory.valueCount(p.file);
    p.blockSize = BlockSizeWords(p.file);
    p.intervalSeconds = p.settings.intervalSeconds();
    // Rounded down to whole records so that none straddles two blocks: 1000 words with 7 values
    // per record give 142 * 7 = 994. A record larger than the block gives 0, which the next test
    // keeps out of the division.
    p.blockLength = p.n > 0 ? p.blockSize / p.n * p.n : p.blockSize;
    if (p.blockLength > 0)
        p.blocks = int(p.valueCount / p.blockLength + (p.valueCount % p.blockLength != 0 ? 1 : 0));
    // The integer division drops an incomplete last record: 705 values at 7 each are 100 records,
    // which at 30 s make 3000 s or 0.83 hours.
    p.hours = p.n > 0 ? double(p.valueCount / p.n) * double(p.intervalSeconds) / 3600.0 : 0.0;
    return p;
}

// An empty result means the plan is usable. The tests form a chain, so just the first mismatch is
// reported.
QString CheckLogPlan(const LogPlan& p)
{
    QString why;
    // Recomputed from the masks because the column layout is derived from them too; a different
    // count would shift the values of each record into wrong columns.
    const int expected = ValuesPerRecord(p.settings.logStatus, p.settings.variables & logvar::kAll,
                                         p.settings.channels & kChannelMask3640);
    if (p.n <= 0)
        why = QStringLiteral("The flowmeter reports %1 values per record.").arg(p.n);
    else if (p.n != expected)
        why = QStringLiteral("The flowmeter reports %1 values per record, but the sections, paths and variables it "
                             "logs make %2.")
                  .arg(p.n)
                  .arg(expected);
    else if (p.valueCount > MemoryValues(p.file))
        why = QStringLiteral("The flowmeter reports %1 values in its %2 file, which holds at most %3.")
                  .arg(p.valueCount)
                  .arg(QLatin1String(LogFileName(p.file)))
                  .arg(MemoryValues(p.file));
    else if (p.settings.hours < 0 || p.settings.minutes < 0 || p.settings.seconds < 0)
        why = QStringLiteral("The flowmeter reports a logging interval of %1 h %2 min %3 s.")
                  .arg(p.settings.hours)
                  .arg(p.settings.minutes)
                  .arg(p.settings.seconds);
    if (why.isEmpty())
        return {};
    return QStringLiteral("The Datalog settings of the flowmeter do not describe its log\n\n%1\n\nNo data will be "
                          "collected")
        .arg(why);
}

// Month, day, year without separators: 5 March 2024 gives "03052024".
QString LogDataSetPrefix(uint32_t timeWord)
{
    const LogTimeFields t = DecodeLogTimeWord(timeWord);
    return QString::asprintf("%.2d%.2d%.4d", t.month, t.day, t.year);
}

namespace {
using namespace logvar;

int sectionCount(const LogFileSettings& s)
{
    int n = 0;
    for (int sec = 1; sec <= kLoggerSections; ++sec)
        n += SectionTicked(s.channels, sec);
    return n;
}

// Columns of one path in record order, the velocity first when logged.
int pathColumns(int32_t v)
{
    // Envelope and travel time take two columns each, so velocity, GainDb and TravelTime together
    // make 1 + 1 + 2 = 4.
    return has(v, PathVelocity) + has(v, PathSoundVelocity) + has(v, GainDb) + has(v, GainPct) + has(v, SignalToNoise) +
           2 * has(v, EnvelopeTime) + 2 * has(v, TravelTime) + has(v, TimeDifference);
}

int sectionColumns(int32_t v)
{
    return has(v, SectionFlow) + has(v, SectionLevel) + has(v, SectionVolume) + has(v, SectionTemperature);
}

// The word -1 means no column assigned yet; LogSeriesFiles fills it in for the cells that are not
// Empty.
LineCell cell(bool present, LineCell::Format format) { return {present ? format : LineCell::Empty, -1}; }
}

// Lists the record's columns in the order the series files consume them. The head and the levels
// keep their record order; the path values are regrouped, since one file takes the velocities of
// all paths.
std::vector<int> ColumnTable(const LogFileSettings& s)
{
    const int32_t v = s.variables;
    std::vector<int> table;
    int k = 0;
    table.push_back(k++);   // the time word
    const int head = (s.logStatus ? 3 : 0) + sectionColumns(v) * sectionCount(s) + has(v, SumOfFlows) +
                     has(v, SumOfVolumes);
    for (int i = 0; i < head; ++i)
        table.push_back(k++);
    const int perPath = pathColumns(v);
    std::vector<int> pathStarts;
    for (int p = 1; p <= kLogPaths; ++p)
        if (PathTicked(s.channels, kPathShift3640, p)) {
            pathStarts.push_back(k);
            k += perPath;
        }
    // With one head column and two paths of three columns, the paths start at 2 and 5, and the
    // table becomes 0, 1, 2, 5, 3, 4, 6, 7.
    const bool velocity = has(v, PathVelocity);
    if (velocity)
        for (int start : pathStarts)
            table.push_back(start);
    for (int start : pathStarts)
        for (int i = velocity ? 1 : 0; i < perPath; ++i)
            table.push_back(start + i);
    const int levels = 4 * has(v, LevelInput) + 4 * has(v, LevelBits);
    for (int i = 0; i < levels; ++i)
        table.push_back(k++);
    return table;
}

// The order of the add calls and of the cells within them must follow ColumnTable, because columns
// are handed out by position at the end. An Empty cell holds its place in the line but takes no
// column.
std::vector<LogSeriesFile> LogSeriesFiles(const LogFileSettings& s)
{
    const int32_t v = s.variables;
    std::vector<LogSeriesFile> files;
    auto add = [&](SeriesCode code, int number, std::vector<LineCell> cells) {
        files.push_back({int(code), number, std::move(cells)});
    };
    if (s.logStatus)
        add(SeriesCode::E, 0, {cell(true, LineCell::Int), cell(true, LineCell::Int), cell(true, LineCell::Int)});
    for (int sec = 1; sec <= kLoggerSections; ++sec) {
        if (!SectionTicked(s.channels, sec))
            continue;
        if (has(v, SectionFlow) || has(v, SectionLevel))
            add(SeriesCode::Q, sec, {cell(has(v, SectionFlow), LineCell::Fixed3), cell(has(v, SectionLevel), LineCell::Fixed3)});
        if (has(v, SectionVolume) || has(v, SectionTemperature))
            add(SeriesCode::T, sec,
                {cell(has(v, SectionVolume), LineCell::Fixed0), cell(has(v, SectionTemperature), LineCell::Fixed3)});
    }
    if (has(v, SumOfFlows) || has(v, SumOfVolumes))
        add(SeriesCode::S, 0, {cell(has(v, SumOfFlows), LineCell::Fixed3), cell(has(v, SumOfVolumes), LineCell::Fixed0)});
    int highest = 0;
    for (int p = 1; p <= kLogPaths; ++p)
        if (PathTicked(s.channels, kPathShift3640, p))
            highest = p;
    // The line reaches to the highest ticked path, so a path keeps its position: paths 1 and 3
    // give three cells, the middle one Empty.
    if (has(v, PathVelocity) && highest > 0) {
        std::vector<LineCell> cells;
        for (int p = 1; p <= highest; ++p)
            cells.push_back(cell(PathTicked(s.channels, kPathShift3640, p), LineCell::Fixed3));
        add(SeriesCode::V, 0, std::move(cells));
    }
    for (int p = 1; p <= kLogPaths; ++p) {
        if (!PathTicked(s.channels, kPathShift3640, p))
            continue;
        // EnvelopeTime and TravelTime each fill two cells, matching the two columns pathColumns
        // counts for them.
        add(SeriesCode::P, p,
            {cell(has(v, PathSoundVelocity), LineCell::Fixed3), cell(has(v, GainDb), LineCell::Fixed3),
             cell(has(v, GainPct), LineCell::Fixed3), cell(has(v, SignalToNoise), LineCell::Fixed3),
             cell(has(v, EnvelopeTime), LineCell::Fixed3), cell(has(v, EnvelopeTime), LineCell::Fixed3),
             cell(has(v, TravelTime), LineCell::Fixed3), cell(has(v, TravelTime), LineCell::Fixed3),
             cell(has(v, TimeDifference), LineCell::Fixed3)});
    }
    if (has(v, LevelInput) || has(v, LevelBits)) {
        std::vector<LineCell> cells;
        for (int i = 0; i < 4; ++i)
            cells.push_back(cell(has(v, LevelInput), LineCell::Fixed3));
        for (int i = 0; i < 4; ++i)
            cells.push_back(cell(has(v, LevelBits), LineCell::Fixed0));
        add(SeriesCode::L, 0, std::move(cells));
    }
    // Every present cell takes the next column of the table, file by file.
    const std::vector<int> table = ColumnTable(s);
    // Starts at 1 because entry 0 is the time word, which becomes the time stamp and not a cell.
    size_t next = 1;
    for (LogSeriesFile& f : files)
        for (LineCell& c : f.cells)
            if (c.format != LineCell::Empty)
                c.word = next < table.size() ? table[next++] : -1;
    return files;
}

CLogBlockWriter::CLogBlockWriter(const LogPlan& plan, bool twelveHour)
    : m_plan(plan), m_twelveHour(twelveHour), m_table(ColumnTable(plan.settings)),
      m_files(LogSeriesFiles(plan.settings))
{
}

// Has to succeed before store, which otherwise finds too few columns and returns an empty result.
// When memory runs out, whatever was already obtained is given back.
bool CLogBlockWriter::allocate()
{
    const int64_t bytes = int64_t(m_plan.blockSize) * 4;
    try {
        m_columns.assign(size_t(m_plan.blockSize), 0u);
        const int records = m_plan.recordsPerBlock();
        m_stamps.assign(size_t(records) * kLogStampChars, '\0');
        m_stampChars.assign(size_t(records), 0);
    } catch (const std::bad_alloc&) {
        release();
        host().message(QStringLiteral("Unable to map memory block for %1 bytes").arg(bytes));
        host().message(QStringLiteral("Unable to allocate memory for Log files"));
        return false;
    }
    return true;
}

void CLogBlockWriter::release()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint32_t>().swap(m_columns);
    std::vector<char>().swap(m_stamps);
    std::vector<int>().swap(m_stampChars);
    m_text.release();
}

CLogBlockWriter::Stored CLogBlockWriter::store(std::span<const uint8_t> bytes, const QString& folder,
                                               const QString& prefix, int64_t startTime, CSeriesFailures& failures)
{
    Stored out;
    const int n = m_plan.n;
    const int rows = m_plan.recordsPerBlock();
    if (n <= 0 || rows <= 0 || m_columns.size() < size_t(n) * size_t(rows))
        return out;
    // An incomplete record at the end is dropped: 1010 bytes with n = 5 are 252 words, hence 50
    // records. The cap at rows keeps the transpose inside m_columns.
    const int records = std::min<int>(int(bytes.size() / 4 / size_t(n)), rows);
    out.records = records;
    // Transpose: value k of record j to row j of column k.
    const uint8_t* in = bytes.data();
    for (int j = 0; j < records; ++j)
        for (int k = 0; k < n; ++k)
            m_columns[size_t(k) * size_t(rows) + size_t(j)] = qFromLittleEndian<uint32_t>(in + 4 * (size_t(j) * size_t(n) + size_t(k)));

    // Column 0 holds the time words. Leading records that are not later than startTime, or have no
    // valid time, are skipped; from the first later one on, all are written without another time
    // test.
    int first = 0;
    while (first < records) {
        const auto t = LogRecordTime(m_columns[size_t(first)], m_twelveHour);
        if (t && *t > startTime)
            break;
        ++first;
    }
    out.written = records - first;
    if (first == records)
        return out;
    // Stamps are formatted once per record here and reused for each file.
    for (int j = first; j < records; ++j)
        m_stampChars[size_t(j)] = FormatLogTimeStamp(m_columns[size_t(j)], m_twelveHour, &m_stamps[size_t(j) * kLogStampChars]);

    for (const LogSeriesFile& f : m_files) {
        m_text.clear();
        for (int j = first; j < records; ++j)
            AppendSeriesLine(m_text, &m_stamps[size_t(j) * kLogStampChars], m_stampChars[size_t(j)], f.cells.data(),
                             int(f.cells.size()), [&](int k) {
                                 // A cell without a column, word -1, reads as 0 instead of
                                 // indexing outside the buffer.
                                 return k >= 0 && k < n ? m_columns[size_t(k) * size_t(rows) + size_t(j)] : 0u;
                             });
        const QString path = SeriesFileName(folder, prefix, SeriesCode(f.code), f.number);
        const AppendResult r = AppendLines(path, m_text);
        // A failed append is noted and the remaining files are still tried, so out.written counts
        // records even where a file missed them; out.bytes counts successful appends alone.
        failures.note(path, r);
        if (r.kind == AppendResult::Ok)
            out.bytes += int64_t(m_text.size());
    }
    return out;
}
