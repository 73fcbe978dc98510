/*
 * Appends live polls to a data set and reads single records back into the live values of m_state.
 * open() settles the folder, the counting file and the prefix; readRecord() then counts again and
 * fetches record n as line n of each text file or as the n-th fixed-size block of a binary log.
 * Text lines are found through m_index, which open() clears and confines to the folder. A second
 * route reads a binary log from front to back through its own file handle: openBinSeries(),
 * readNextBinPoint() until it returns false, closeBinSeries(). Opening that route also calls
 * open(), so it moves the folder, prefix and counting file of the session.
 */
#include "datalog/data_set_session.h"

#include "base/file_utils.h"
#include "base/regular_file.h"
#include "datalog/bin_record.h"
#include "datalog/field_parser.h"
#include "datalog/live_record.h"
#include "datalog/status_words.h"
#include "datalog/time_stamp.h"
#include "platform/host.h"

#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>

namespace {
// Hands over a view of the line's bytes, not a copy of them; the callers here finish with the
// fields before they read the next line into the same buffer.
LineFields fieldsOf(const QByteArray& line) { return LineFields(std::string_view(line.constData(), size_t(line.size()))); }

}

CDataSetSession::CDataSetSession(Family family, DataSetState state)
    : m_family(family),
      m_sections(countsOf(family).sections),
      m_levels(countsOf(family).levels),
      m_state(state)
{
}

CDataSetSession::~CDataSetSession() = default;

// ---- Writing ----

bool CDataSetSession::appendLiveRecord(const QString& folder, const QString& prefix, const SectionMasks& masks)
{
    // Taken once per poll, so the lines built below all get the same stamp.
    const QString stamp = LiveTimeStamp(LocalNow());
    // Copy the values first: appending dispatches events, and a poll that
    // runs meanwhile must not mix two instants into one record.
    const LiveData live = m_state.live;
    std::vector<AppendItem> lines;
    for (const SeriesLine& line : LiveRecordLines(m_family, live, masks, folder, prefix, stamp))
        lines.push_back({line.path, line.text.toUtf8()});
    // All of the poll's files get its line or none does, so record n stays
    // the same instant in every file.
    return AppendRecordLines(lines);
}

// ---- Opening ----

DataSetCount CountDataSet(const QString& folder, DataSetKind kind, Family family, CLineIndex& index)
{
    DataSetCount count;
    // Set before any counting. When the session passes its own index, the later line reads of that
    // index stay confined to the same folder too.
    index.confineTo(folder);
    // Only the 2930 has a binary log; for another family the folder is not even listed and the
    // count comes back without file or prefix.
    if (kind == DataSetKind::Binary && family != Family::F2930)
        return count;
    if (!FirstSeriesFile(folder, kind, count.file))
        return count;
    count.prefix = DataSetPrefixOf(count.file, kind);
    if (kind == DataSetKind::Binary) {
        // Integer division leaves out a record still being written at the end: two whole blocks
        // and a few bytes count as 2.
        count.records = QFileInfo(count.file).size() / BinRecordBytes;
        return count;
    }
    int64_t lines = 0;
    // Only a file error is flagged, which lets open() tell the operator; any other failure leaves
    // the count as it was, without a message.
    switch (index.countLines(count.file, lines)) {
    case CLineIndex::Result::Ok: count.records = lines; break;
    case CLineIndex::Result::FileError: count.fileError = true; break;
    default: break;
    }
    return count;
}

DataSetCount CountDataSet(const QString& folder, DataSetKind kind, Family family)
{
    // A throwaway index, for callers that want the count and will not read lines afterwards.
    CLineIndex index;
    return CountDataSet(folder, kind, family, index);
}

int CDataSetSession::open(const QString& folder)
{
    m_state.folder = folder;
    // Prefix and index are emptied before counting, so nothing of the previous data set remains
    // when the new folder yields no file. The kind is not detected here: it must already be set
    // for this folder.
    m_state.prefix.clear();
    m_index.clear();
    const DataSetCount count = CountDataSet(folder, kind(), m_family, m_index);
    m_countFile = count.file;
    m_state.prefix = count.prefix;
    if (count.fileError)
        host().message(QStringLiteral("File System Error: Unable to estimate the number of records"));
    // Clamped because the result is an int while the count has 64 bits.
    return int(std::min<int64_t>(count.records, INT32_MAX));
}

int64_t CDataSetSession::recordCount()
{
    // Uses the file that open() chose and does not list the folder again. A failed count gives 0,
    // and lineOf() and readBinRecord() then refuse every record number from 1 up.
    if (m_countFile.isEmpty())
        return 0;
    if (kind() == DataSetKind::Binary)
        return QFileInfo(m_countFile).size() / BinRecordBytes;
    int64_t lines = 0;
    return m_index.countLines(m_countFile, lines) == CLineIndex::Result::Ok ? lines : 0;
}

// ---- Reading one record ----

bool CDataSetSession::lineOf(const QString& path, int64_t n, QByteArray& line)
{
    // A file longer than the counting file holds no record the data set has.
    if (n > m_records)
        return false;
    // Only a file error reaches the operator. Any other result means that this file has nothing
    // for the record, which the callers treat as a gap.
    switch (m_index.readLine(path, n, line)) {
    case CLineIndex::Result::Ok: return true;
    case CLineIndex::Result::FileError:
        host().message(QStringLiteral("File System Error: Unable to retrieve record"));
        return false;
    default: return false;
    }
}

// The first stamp found wins, so the order in which the files are read decides whose time the
// record shows. readRecord() resets the flag for each record.
void CDataSetSession::takeTime(const LineFields& fields)
{
    if (m_state.recordTimeFound)
        return;
    if (const auto t = fields.time()) {
        m_state.recordTime = *t;
        m_state.recordTimeFound = true;
    }
}

int CDataSetSession::readRecord(int record, int section)
{
    // Returns before anything is cleared, so a wrong section leaves the values on show untouched.
    // A record number below 1, in contrast, blanks them first.
    if (section < 0 || section >= m_sections)
        return 0;
    LiveData& live = m_state.live;
    // Starts from empty values; otherwise whatever the files do not supply would still show the
    // record read before.
    live = LiveData{};
    m_state.recordTimeFound = false;
    if (record < 1)
        return 0;
    // Counted afresh: a data set that is being logged grows while it is viewed.
    m_records = recordCount();
    bool any = false;
    switch (kind()) {
    case DataSetKind::Csv:
    case DataSetKind::Legacy: any = readTextRecord(record, section); break;
    case DataSetKind::Binary: any = m_family == Family::F2930 && readBinRecord(record); break;
    }
    // The record number itself means success and 0 means that nothing was found, which works
    // because records count from 1.
    return any ? record : 0;
}

namespace {
// A series file and the values its fields 1, 2, ... fill.
struct SeriesFile {
    QString path;
    // The pointers aim into the live values of the session, in column order: the first takes field
    // 1, as field 0 is the time stamp.
    std::vector<float*> values;
};
}

// The CSV and the legacy layout hold the same columns under other names.

bool CDataSetSession::readTextRecord(int64_t n, int s)
{
    // n counts from 1 and s from 0, hence the s + 1 in the file names below.
    LiveData& live = m_state.live;
    const QString& folder = m_state.folder;
    const QString& prefix = m_state.prefix;
    auto name = [&](SeriesCode c, int number = 0) { return SeriesFileName(folder, prefix, c, number); };
    auto legacy = kind() == DataSetKind::Legacy;
    auto path = [&](SeriesCode c, int number) {
        return legacy ? LegacyFileName(folder, prefix, c, number) : name(c, number);
    };

    std::vector<SeriesFile> files;
    // Q stands first, so its stamp becomes the record time whenever it has line n.
    files.push_back({path(SeriesCode::Q, s + 1), {&live.SectionFlow[s], &live.SectionLevel[s]}});
    files.push_back({path(SeriesCode::T, s + 1), {&live.SectionVolumeTotal[s], &live.SectionTemperature[s]}});
    {
        // CSV has one velocity file for the whole data set, legacy one in each section's folder,
        // so in a legacy set the section asked for also decides which velocities are read.
        SeriesFile v{legacy ? LegacyFileName(folder, prefix, SeriesCode::V, s + 1) : name(SeriesCode::V), {}};
        for (int p = 0; p < LiveData::kPaths; ++p)
            v.values.push_back(&live.PathVelocity[p]);
        files.push_back(std::move(v));
    }
    // The same path has different numbers in the two layouts: p = 0 reads "P0" in legacy and
    // "P1.csv" in CSV.
    for (int p = 0; p < LiveData::kPaths; ++p)
        files.push_back({path(SeriesCode::P, legacy ? p : p + 1),
                         {&live.PathVSound[p], &live.PathGainDb[p], &live.PathGainPct[p], &live.PathSnr[p],
                          &live.PathEnvelopeFwd[p], &live.PathEnvelopeRev[p], &live.PathTravelFwd[p],
                          &live.PathTravelRev[p], &live.PathDeltaTime[p]}});

    bool any = false;
    QByteArray line;
    auto readValues = [&](const SeriesFile& f) {
        // A missing file or line gives NoValue rather than the value left by the reset in
        // readRecord(), so a gap can be told from a measured value.
        if (!lineOf(f.path, n, line)) {
            for (float* t : f.values)
                *t = NoValue;
            return;
        }
        const LineFields fields = fieldsOf(line);
        takeTime(fields);
        int k = 1;
        for (float* t : f.values)
            *t = fields.value(k++);
        any = true;
    };
    for (const SeriesFile& f : files)
        readValues(f);

    // Status words.
    if (m_family == Family::F3640 || legacy) {
        // The 3640 in both layouts, and the 2930 in legacy, keep three status words in one E file.
        // The 3640 takes them as they are; for the 2930 they are converted into its status words
        // per section, path and level.
        const QString e = legacy ? LegacyFileName(folder, prefix, SeriesCode::E) : name(SeriesCode::E);
        // Without this line the status words keep what the reset in readRecord() gave them; there
        // is no NoValue for them.
        if (lineOf(e, n, line)) {
            const LineFields fields = fieldsOf(line);
            takeTime(fields);
            if (m_family == Family::F3640) {
                live.PathWord = fields.integer(1);
                live.SectionWord = fields.integer(2);
                live.LevelWord = fields.integer(3);
            } else {
                ConvertThreeWordStatus(fields.integer(1), fields.integer(2), fields.integer(3), live);
            }
            any = true;
        }
    } else {
        // The call stands left of the || on purpose: with `any` first it would be skipped as soon
        // as one value file had been read.
        any = readStatus2930(n) || any;
    }

    // Level values; the bit columns are not read back.
    SeriesFile l{legacy ? LegacyFileName(folder, prefix, SeriesCode::L) : name(SeriesCode::L), {}};
    for (int c = 0; c < m_levels; ++c)
        l.values.push_back(&live.LevelValue[c]);
    readValues(l);
    // The totals last, so the record time still comes from the files above.
    if (!legacy)
        readValues({name(SeriesCode::S), {&live.TotalFlow, &live.TotalVolume}});
    // One file with line n is enough for the record to count as found; the others may be missing.
    return any;
}

bool CDataSetSession::readStatus2930(int64_t n)
{
    LiveData& live = m_state.live;
    const QString& folder = m_state.folder;
    const QString& prefix = m_state.prefix;
    QByteArray line;
    const QString combined = SeriesFileName(folder, prefix, SeriesCode::E);
    // An existing combined file settles the matter: if it has no line n, the separate files are
    // not tried.
    if (QFileInfo::exists(combined)) {
        if (!lineOf(combined, n, line))
            return false;
        const LineFields f = fieldsOf(line);
        takeTime(f);
        // Four fields are the stamp and three words. Any other count is read as the 23-word form:
        // sections in fields 1 to 5, paths in 6 to 15, levels in 16 to 23. The fixed 6 and 16
        // follow from five sections and ten paths and must change with them.
        if (f.count() == 4) {
            ConvertThreeWordStatus(f.integer(1), f.integer(2), f.integer(3), live);
        } else {
            for (int i = 0; i < LiveData::kSections; ++i)
                live.SectionStatus[i] = f.integer(1 + i);
            for (int i = 0; i < LiveData::kPaths; ++i)
                live.PathStatus[i] = f.integer(6 + i);
            for (int i = 0; i < LiveData::kLevels; ++i)
                live.LevelStatus[i] = f.integer(16 + i);
        }
        return true;
    }
    // Separate files: the names this program writes, then the older names.
    struct Words {
        // Tried in this order. ES has no older name and is listed twice to fill the pair; the
        // second try merely repeats the existence test.
        std::array<SeriesCode, 2> codes;
        int32_t* words;
        int count;
    };
    const Words groups[] = {
        {{SeriesCode::ES, SeriesCode::ES}, live.SectionStatus, LiveData::kSections},
        {{SeriesCode::EP, SeriesCode::PS}, live.PathStatus, LiveData::kPaths},
        {{SeriesCode::EL, SeriesCode::LS}, live.LevelStatus, LiveData::kLevels},
    };
    // The groups are independent: a missing path file does not keep the section or level words
    // from being read.
    bool any = false;
    for (const Words& g : groups) {
        for (SeriesCode code : g.codes) {
            const QString path = SeriesFileName(folder, prefix, code);
            if (!QFileInfo::exists(path))
                continue;
            if (lineOf(path, n, line)) {
                const LineFields f = fieldsOf(line);
                takeTime(f);
                for (int i = 0; i < g.count; ++i)
                    g.words[i] = f.integer(1 + i);
                any = true;
            }
            // The first name that exists decides for its group, even when it holds no line n, so
            // words from an older file never fill its gaps.
            break;
        }
    }
    return any;
}

bool CDataSetSession::readBinRecord(int64_t n)
{
    uint8_t bytes[BinRecordBytes];
    const QString path = m_state.folder + QLatin1Char('/') + m_state.prefix;
    // For a binary log the prefix is the complete file name, so an empty one would leave only the
    // folder as path. Record 1 starts at offset 0, record 3 at 2 * BinRecordBytes.
    if (m_state.prefix.isEmpty() || n > m_records
        || !ReadFileBytes(path, bytes, BinRecordBytes, (n - 1) * BinRecordBytes, m_state.folder))
        return false;
    const BinRecord r = DecodeBinRecord(bytes);
    // Copies only the leading k2930Bytes; the rest of the live values stays as readRecord() reset
    // it. This relies on the 2930 members standing first in LiveData, so new members must not be
    // put among them carelessly.
    std::memcpy(&m_state.live, &r.live, LiveData::k2930Bytes);
    // Set directly rather than through takeTime(), since the one block holds both the values and
    // their time.
    m_state.recordTime = BinTimeStamp(r.dateWord, r.timeWord);
    m_state.recordTimeFound = true;
    return true;
}

// ---- Binary log ----

QString CDataSetSession::binTimeSpan(const QString& path)
{
    uint8_t bytes[BinRecordBytes];
    if (!ReadFileBytes(path, bytes, BinRecordBytes, 0))
        return {};
    const BinRecord first = DecodeBinRecord(bytes);
    // Bytes of an unfinished record at the end are left out: with three whole blocks and a
    // remainder the last record read is the third, at 2 * BinRecordBytes.
    const int64_t records = QFileInfo(path).size() / BinRecordBytes;
    if (!ReadFileBytes(path, bytes, BinRecordBytes, (records - 1) * BinRecordBytes))
        return {};
    const BinRecord last = DecodeBinRecord(bytes);
    return BinTimeStamp(first.dateWord, first.timeWord) + QStringLiteral(" to ")
           + BinTimeStamp(last.dateWord, last.timeWord);
}

bool CDataSetSession::readBinBytes(const QString& path, void* buffer, int count, int64_t offset)
{
    // The offset is in bytes, not in records, and the buffer must have room for count bytes.
    return ReadFileBytes(path, buffer, count, offset);
}

bool CDataSetSession::openBinSeries(const QString& folder)
{
    // Any earlier series is closed first, so a failed opening leaves none to read from.
    m_binSeries.reset();
    // open() works with the kind held in m_state, so it is switched to Binary for that call and
    // put back at once, before any return. Folder and prefix are not put back.
    const int32_t savedKind = m_state.kind;
    m_state.kind = int32_t(DataSetKind::Binary);
    const int records = open(folder);
    m_state.kind = savedKind;
    if (records < 1)
        return false;
    const QString path = folder + QLatin1Char('/') + m_state.prefix;
    auto file = std::make_unique<QFile>();
    if (!OpenRegularFile(*file, path, folder)) {
        host().message(QStringLiteral("Error code %1 encountered opening file\n%2").arg(errno).arg(path));
        return false;
    }
    // Stored only once the file is open, so a set m_binSeries means that points can be read.
    m_binSeries = std::move(file);
    m_binSeriesPath = path;
    return true;
}

bool CDataSetSession::readNextBinPoint(int series, double& time, double& value)
{
    if (!m_binSeries)
        return false;
    uint8_t bytes[BinRecordBytes];
    // The position in the file is the only record counter: each call takes the next block, and
    // starting again needs another openBinSeries().
    const qint64 got = m_binSeries->read(reinterpret_cast<char*>(bytes), BinRecordBytes);
    // A short block, at the end of the file or from an unfinished record, ends the series quietly;
    // only a negative result is an error worth a message. Both outputs are zeroed here, whereas
    // without an open series they stay untouched.
    if (got != BinRecordBytes) {
        if (got < 0)
            host().message(QStringLiteral("Error code %1 encountered reading file\n%2")
                               .arg(int(m_binSeries->error()))
                               .arg(m_binSeriesPath));
        time = 0.0;
        value = 0.0;
        return false;
    }
    const BinRecord r = DecodeBinRecord(bytes);
    // Goes through the same text stamp that readBinRecord() shows, so a plotted point and the
    // viewed record agree in time.
    time = OleDateOfTimeStamp(BinTimeStamp(r.dateWord, r.timeWord));
    value = double(BinSeriesValue(r.live, series));
    return true;
}

bool CDataSetSession::closeBinSeries()
{
    // Tells whether a series was open; a second call is harmless and returns false.
    if (!m_binSeries)
        return false;
    m_binSeries.reset();
    return true;
}
