#include "datalog/bin_translation.h"

#include "base/file_utils.h"
#include "base/regular_file.h"
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/field_parser.h"
#include "datalog/log_time.h"
#include "datalog/logger_settings.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/pump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kRecordWords = BinRecordBytes / 4;

// Word index of a LiveData field inside a 652-byte record (after the date and time words).
constexpr int wordOf(size_t offset) { return 2 + int(offset / 4); }

QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class InputFile {
public:
    // Regular files only (a pipe would block the open); with `folder`, only
    // one that lies inside it.
    explicit InputFile(const QString& path, const QString& folder = {})
        : m_fd(OpenRegularFile(path, folder)), m_error(m_fd < 0 ? errno : 0)
    {
    }
    ~InputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }
    int64_t size()
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = errno;
            return -1;
        }
        return S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
    }
    // Reads up to `count` bytes at `offset` (sequentially when offset < 0);
    // the bytes read, -1 on an error.
    int64_t read(char* out, int64_t count, int64_t offset = -1)
    {
        int64_t done = 0;
        while (done < count) {
            const ssize_t n = offset < 0 ? ::read(m_fd, out + done, size_t(count - done))
                                         : ::pread(m_fd, out + done, size_t(count - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = errno;
                return -1;
            }
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    int m_error;
};

std::optional<int64_t> recordTime(uint32_t date, uint32_t time)
{
    int year = int(date & 0xFFFFu);
    if (year < 2000)
        year += 2000;
    return LocalCalendarTime(year, int((date >> 16) & 0xFFu), int(date >> 24), int((time >> 8) & 0xFFu),
                             int((time >> 16) & 0xFFu), int(time >> 24));
}

int stampOf(uint32_t date, uint32_t time, char* out)
{
    int year = int(date & 0xFFFFu);
    if (year < 2000)
        year += 2000;
    return int(FormatFieldStamp(int((date >> 16) & 0xFFu), int(date >> 24), year, int((time >> 8) & 0xFFu),
                                int((time >> 16) & 0xFFu), int(time >> 24), out) -
               out);
}

bool fieldPresent(const LineFields& fields, int k)
{
    const auto f = fields.field(k);
    return f && !f->empty();
}
}

int64_t CBinTranslation::Choice::intervalSeconds() const
{
    return int64_t(hours) * 3600 + int64_t(minutes) * 60 + (seconds == 1 ? 0 : seconds);
}

bool CBinTranslation::chooseInput(const QString& path)
{
    m_input = path;
    m_firstRecord = true;
    m_append = false;
    m_startTime = 0;
    m_nextWrite.fill(0);
    m_records = 0;
    m_firstStamp.clear();
    m_lastStamp.clear();
    m_destination = NextDataFolder();

    InputFile file(path);
    if (!file.isOpen()) {
        host().message(describe(file.error()));
        host().message(QStringLiteral("Error %1 Opening file: %2").arg(file.error()).arg(path));
        return false;
    }
    const int64_t size = file.size();
    if (size < 0) {
        host().message(describe(file.error() ? file.error() : EINVAL));
        host().message(QStringLiteral("Error %1 Opening file: %2").arg(file.error() ? file.error() : EINVAL).arg(path));
        return false;
    }
    m_records = size / BinRecordBytes;
    if (m_records == 0)
        return true;
    char first[BinRecordBytes], last[BinRecordBytes];
    if (file.read(first, BinRecordBytes, 0) != BinRecordBytes ||
        file.read(last, BinRecordBytes, size - BinRecordBytes) != BinRecordBytes) {
        const int e = file.error() ? file.error() : EIO;
        host().message(describe(e));
        host().message(QStringLiteral("Error %1 Reading last record").arg(e));
        m_records = 0;
        return false;
    }
    const BinRecord a = DecodeBinRecord(reinterpret_cast<const uint8_t*>(first));
    const BinRecord b = DecodeBinRecord(reinterpret_cast<const uint8_t*>(last));
    m_firstStamp = BinTimeStamp(a.dateWord, a.timeWord);
    m_lastStamp = BinTimeStamp(b.dateWord, b.timeWord);
    return true;
}

bool CBinTranslation::holdsDataSet(const QString& folder)
{
    return QFileInfo(folder).isDir() && FileExists(folder + QStringLiteral("/*.csv"));
}

QString CBinTranslation::existingQuestion(const QString& folder)
{
    return QStringLiteral("The folder %1 already exists").arg(FileNameOf(QDir::fromNativeSeparators(folder))) +
           QStringLiteral("\nDo you wish to append to the existing files") + QStringLiteral("\n\nClick YES to append") +
           QStringLiteral("\nClick NO to overwrite any existing files") +
           QStringLiteral("\nClick Cancel to abort the translation");
}

bool CBinTranslation::changeDestination(const QString& folder, Existing answer)
{
    switch (answer) {
    case Existing::Cancel:
        return false;
    case Existing::Overwrite:
        if (!OverwriteDataSet(folder))
            return false;
        m_destination = folder;
        return true;
    case Existing::Append:
        m_destination = folder;
        m_append = true;
        prepareAppend();
        return true;
    }
    return false;
}

void CBinTranslation::prepareAppend()
{
    const QStringList files = ListFolder(m_destination + QStringLiteral("/*.csv"));
    if (files.isEmpty())
        return;
    m_channels = 0;
    m_variables = 0;
    m_startTime = 0;
    bool haveStart = false;
    for (const QString& name : files) {
        const QString path = m_destination + QLatin1Char('/') + name;
        if (!haveStart) {
            if (const auto t = LastLineStartTime(path, nullptr, m_destination)) {
                m_startTime = *t;
                haveStart = true;
            }
        }
        InputFile file(path, m_destination);
        if (!file.isOpen()) {
            host().message(describe(file.error()));
            host().message(QStringLiteral("Error %1 occurred while opening file\n\n%2").arg(file.error()).arg(path));
            continue;
        }
        QByteArray line(1 << 16, '\0');
        const int64_t got = file.read(line.data(), line.size(), 0);
        line.truncate(got < 0 ? 0 : qsizetype(got));
        if (const qsizetype end = line.indexOf('\n'); end >= 0)
            line.truncate(end);
        if (got <= 0) {
            host().message(QStringLiteral("Unable to read a line from file: %1").arg(path));
            continue;
        }
        while (line.endsWith('\r'))
            line.chop(1);
        const LineFields fields(std::string_view(line.constData(), size_t(line.size())));
        const QString code = name.mid(name.lastIndexOf(QLatin1Char(' ')) + 1).section(QLatin1Char('.'), 0, 0);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        int number = 0;
        if (dot > 0 && name[dot - 1].isDigit())
            number = name[dot - 1] == QLatin1Char('0') ? 10 : name[dot - 1].digitValue();
        auto setIf = [&](int k, int bit) {
            if (fieldPresent(fields, k))
                m_variables |= 1 << bit;
        };
        using namespace logvar;
        if (code.startsWith(QLatin1Char('E'))) {
            m_logStatus = true;
        } else if (code.startsWith(QLatin1Char('Q')) && number >= 1 && number <= kExtractSections) {
            m_channels |= 1 << (number - 1);
            setIf(1, SectionFlow);
            setIf(2, SectionLevel);
        } else if (code.startsWith(QLatin1Char('T')) && number >= 1 && number <= kExtractSections) {
            m_channels |= 1 << (number - 1);
            setIf(1, SectionVolume);
            setIf(2, SectionTemperature);
        } else if (code == QLatin1String("S")) {
            setIf(1, SumOfFlows);
            setIf(2, SumOfVolumes);
        } else if (code == QLatin1String("V")) {
            m_variables |= 1 << PathVelocity;
            for (int p = 1; p <= kLogPaths; ++p)
                if (fieldPresent(fields, p))
                    m_channels |= 1 << (kPathShift2930 + p - 1);
        } else if (code.startsWith(QLatin1Char('P')) && code.size() > 1 && code[1].isDigit() && number >= 1) {
            m_channels |= 1 << (kPathShift2930 + number - 1);
            static constexpr int bits[9] = {PathSoundVelocity, GainDb, GainPct, SignalToNoise, EnvelopeTime,
                                            EnvelopeTime, TravelTime, TravelTime, TimeDifference};
            for (int k = 1; k <= 9; ++k)
                setIf(k, bits[k - 1]);
        } else if (code == QLatin1String("L")) {
            for (int k = 1; k <= 8; ++k)
                setIf(k, LevelInput);
            for (int k = 9; k <= 16; ++k)
                setIf(k, LevelBits);
        }
    }
}

// One chunk of records, with the time and stamp of each.
struct CBinTranslation::Chunk {
    const uint8_t* bytes = nullptr;
    int count = 0;
    std::vector<int64_t> times;      // 0: does not convert
    std::vector<char> stamps;
    std::vector<int> stampChars;
    uint32_t word(int record, int k) const
    {
        return qFromLittleEndian<uint32_t>(bytes + size_t(record) * BinRecordBytes + 4 * size_t(k));
    }
};

void CBinTranslation::writeFile(int slot, const QString& path, const Chunk& chunk, const LineCell* cells,
                                int cellCount, bool& ok)
{
    m_text.clear();
    int64_t next = m_nextWrite[size_t(slot)];
    int64_t lines = 0;
    for (int r = 0; r < chunk.count; ++r) {
        const int64_t t = chunk.times[size_t(r)];
        if (t == 0 || t <= m_startTime)
            continue;
        if (next == 0)
            next = t;
        if (t < next)
            continue;
        AppendSeriesLine(m_text, &chunk.stamps[size_t(r) * kLogStampChars], chunk.stampChars[size_t(r)], cells,
                         cellCount, [&](int k) { return k >= 0 && k < kRecordWords ? chunk.word(r, k) : 0u; });
        next += m_interval;
        ++lines;
    }
    const AppendResult result = AppendLines(path, m_text);
    m_failures.note(path, result);
    ok = result.kind == AppendResult::Ok;
    if (ok) {
        // A file that failed keeps its time, so translating again writes what it lost.
        m_nextWrite[size_t(slot)] = next;
        m_lines += lines;
    }
}

void CBinTranslation::writeChunk(const Chunk& chunk)
{
    using namespace logvar;
    const int32_t v = m_variables;
    auto file = [&](SeriesCode code, int number = 0) { return SeriesFileName(m_destination, m_prefix, code, number); };
    auto cell = [](bool present, LineCell::Format f, size_t offset, int index = 0) {
        return LineCell{present ? f : LineCell::Empty, wordOf(offset) + index};
    };
    bool ok = true;
    if (m_logStatus) {
        LineCell es[5], ep[10], el[8];
        for (int i = 0; i < 5; ++i)
            es[i] = cell(true, LineCell::Int, offsetof(LiveData, SectionStatus), i);
        for (int i = 0; i < 10; ++i)
            ep[i] = cell(true, LineCell::Int, offsetof(LiveData, PathStatus), i);
        for (int i = 0; i < 8; ++i)
            el[i] = cell(true, LineCell::Int, offsetof(LiveData, LevelStatus), i);
        writeFile(SlotES, file(SeriesCode::ES), chunk, es, 5, ok);
        if (ok)
            writeFile(SlotEP, file(SeriesCode::EP), chunk, ep, 10, ok);
        if (ok)
            writeFile(SlotEL, file(SeriesCode::EL), chunk, el, 8, ok);
    }
    for (int s = 0; s < kExtractSections; ++s) {
        if (!SectionTicked(m_channels, s + 1))
            continue;
        if (has(v, SectionFlow) || has(v, SectionLevel)) {
            const LineCell q[2] = {cell(has(v, SectionFlow), LineCell::Fixed3, offsetof(LiveData, SectionFlow), s),
                                   cell(has(v, SectionLevel), LineCell::Fixed3, offsetof(LiveData, SectionLevel), s)};
            writeFile(SlotQ1 + s, file(SeriesCode::Q, s + 1), chunk, q, 2, ok);
        }
        if (has(v, SectionVolume) || has(v, SectionTemperature)) {
            const LineCell t[2] = {
                cell(has(v, SectionVolume), LineCell::Fixed0, offsetof(LiveData, SectionVolumeTotal), s),
                cell(has(v, SectionTemperature), LineCell::Fixed3, offsetof(LiveData, SectionTemperature), s)};
            writeFile(SlotT1 + s, file(SeriesCode::T, s + 1), chunk, t, 2, ok);
        }
    }
    if (has(v, PathVelocity)) {
        LineCell vel[kLogPaths];
        for (int p = 0; p < kLogPaths; ++p)
            vel[p] = cell(PathTicked(m_channels, kPathShift2930, p + 1), LineCell::Fixed3,
                          offsetof(LiveData, PathVelocity), p);
        writeFile(SlotV, file(SeriesCode::V), chunk, vel, kLogPaths, ok);
    }
    const bool pathVariables = (v & 0x3F80) != 0;   // bits 7-13
    for (int p = 0; p < kLogPaths && pathVariables; ++p) {
        if (!PathTicked(m_channels, kPathShift2930, p + 1))
            continue;
        const LineCell cells[9] = {
            cell(has(v, PathSoundVelocity), LineCell::Fixed3, offsetof(LiveData, PathVSound), p),
            cell(has(v, GainDb), LineCell::Fixed1, offsetof(LiveData, PathGainDb), p),
            cell(has(v, GainPct), LineCell::Fixed1, offsetof(LiveData, PathGainPct), p),
            cell(has(v, SignalToNoise), LineCell::Fixed3, offsetof(LiveData, PathSnr), p),
            cell(has(v, EnvelopeTime), LineCell::Fixed3, offsetof(LiveData, PathEnvelopeFwd), p),
            cell(has(v, EnvelopeTime), LineCell::Fixed3, offsetof(LiveData, PathEnvelopeRev), p),
            cell(has(v, TravelTime), LineCell::Fixed3, offsetof(LiveData, PathTravelFwd), p),
            cell(has(v, TravelTime), LineCell::Fixed3, offsetof(LiveData, PathTravelRev), p),
            cell(has(v, TimeDifference), LineCell::Fixed3Milli, offsetof(LiveData, PathDeltaTime), p)};
        writeFile(SlotP1 + p, file(SeriesCode::P, p + 1), chunk, cells, 9, ok);
    }
    if (has(v, SumOfFlows) || has(v, SumOfVolumes)) {
        const LineCell sums[2] = {cell(has(v, SumOfFlows), LineCell::Fixed3, offsetof(LiveData, TotalFlow)),
                                  cell(has(v, SumOfVolumes), LineCell::Fixed0, offsetof(LiveData, TotalVolume))};
        writeFile(SlotS, file(SeriesCode::S), chunk, sums, 2, ok);
    }
    if (has(v, LevelInput) || has(v, LevelBits)) {
        LineCell levels[16];
        for (int c = 0; c < 8; ++c) {
            levels[c] = cell(has(v, LevelInput), LineCell::Fixed3, offsetof(LiveData, LevelValue), c);
            levels[8 + c] = cell(has(v, LevelBits), LineCell::Int, offsetof(LiveData, LevelBits), c);
        }
        writeFile(SlotL, file(SeriesCode::L), chunk, levels, 16, ok);
    }
}

bool CBinTranslation::checkChoice(const Choice& choice)
{
    if (ExtractionCount(choice.logStatus, choice.channels, choice.variables) > 0)
        return true;
    host().message(QStringLiteral("No variables chosen!!!"));
    return false;
}

bool CBinTranslation::translate(const Choice& choice, const Progress& progress)
{
    if (!checkChoice(choice))
        return false;
    m_logStatus = choice.logStatus;
    m_channels = choice.channels;
    m_variables = choice.variables;
    m_interval = choice.intervalSeconds();
    m_lines = 0;
    m_failures.clear();

    const QFileInfo dest(m_destination);
    if (!(dest.isDir() && dest.isExecutable()) && !QDir().mkdir(m_destination)) {
        host().message(QStringLiteral("Unable to create folder: %1").arg(m_destination));
        return false;
    }
    PumpDelay(100);

    const int chunkRecords = int(std::min<int64_t>(m_records, kChunkRecords));
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size_t(chunkRecords + 1) * BinRecordBytes, 0);
    } catch (const std::bad_alloc&) {
        host().message(QStringLiteral("Unable to allocate %1 bytes for translating %2")
                           .arg(int64_t(chunkRecords + 1) * BinRecordBytes)
                           .arg(m_input));
        return false;
    }
    InputFile in(m_input);
    if (!in.isOpen()) {
        host().message(describe(in.error()));
        host().message(QStringLiteral("Error %1 Opening file: %2").arg(in.error()).arg(m_input));
        return false;
    }
    // chunks already written stay, as after a read error
    const int chunks = int(std::min<int64_t>((m_records + kChunkRecords - 1) / kChunkRecords, INT32_MAX));
    ProgressScope scope(QStringLiteral("Translating %1").arg(FileTitleOf(m_input)), chunks);
    m_cancelled = false;
    Chunk chunk;
    chunk.bytes = buffer.data();
    chunk.times.resize(size_t(chunkRecords));
    chunk.stamps.resize(size_t(chunkRecords) * kLogStampChars);
    chunk.stampChars.resize(size_t(chunkRecords));
    int64_t index = 0;
    bool ok = true;
    for (;;) {
        if (chunkRecords > 0)
            scope.step(int(std::min<int64_t>(index / chunkRecords, INT32_MAX)),
                       QStringLiteral("record %1 of %2").arg(index + 1).arg(m_records));
        if (CancelRequested()) {
            m_cancelled = true;
            ok = false;
            host().reportCancelled(CancelledText());
            break;
        }
        const int64_t got = chunkRecords > 0 ? in.read(reinterpret_cast<char*>(buffer.data()),
                                                        int64_t(chunkRecords) * BinRecordBytes)
                                             : 0;
        if (got < 0) {
            host().message(describe(in.error()));
            host().message(QStringLiteral("Error code %1 encountered reading file\n%2").arg(in.error()).arg(m_input));
            ok = false;
            break;
        }
        const int n = int(got / BinRecordBytes);
        if (n == 0)
            break;
        if (m_firstRecord) {
            m_firstRecord = false;
            QString first;
            if (m_append && FirstFileInTree(m_destination, first) && !PrefixOfSeriesFile(first).isEmpty())
                m_prefix = PrefixOfSeriesFile(first);
            else
                m_prefix = BinDataSetPrefix(qFromLittleEndian<uint32_t>(buffer.data()));
        }
        chunk.count = n;
        for (int r = 0; r < n; ++r) {
            const uint32_t date = chunk.word(r, 0), time = chunk.word(r, 1);
            chunk.times[size_t(r)] = recordTime(date, time).value_or(0);
            chunk.stampChars[size_t(r)] = stampOf(date, time, &chunk.stamps[size_t(r) * kLogStampChars]);
        }
        if (progress)
            progress(index, index + n - 1);
        writeChunk(chunk);
        m_failures.report();
        index += n;
        if (got % BinRecordBytes != 0)
            break;   // a partial record at the end
        PumpMessages();
    }
    return ok;
}

QString CBinTranslation::inputLine() const { return QStringLiteral("Input File: %1").arg(FileTitleOf(m_input)); }

QString CBinTranslation::destinationLine() const { return QStringLiteral("Destination Folder: %1").arg(m_destination); }

QString CBinTranslation::recordsLine() const
{
    return QStringLiteral("Records to be Translated: %1 from %2 to %3").arg(m_records).arg(m_firstStamp, m_lastStamp);
}

QString CBinTranslation::progressLine(int64_t first, int64_t last)
{
    return QStringLiteral("Converting records %1 to %2").arg(first).arg(last);
}

QString CBinTranslation::resultLine() const { return QStringLiteral("Records Translated: %1").arg(m_records); }
