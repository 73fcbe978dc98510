/*
 * Runs one download of the meter's log, block by block, into a data-set folder. The directory step
 * yields the plan, which sizes the read buffer and the writer and bounds the block range. Each
 * next() fills the shared buffer from the meter and hands it to the writer together with the start
 * time, which decides the records left out. Once start() has succeeded, finish() must follow, also
 * after a cancel or failure, because it resumes the meter.
 */
#include "datalog/log_retrieval.h"

#include "base/file_utils.h"
#include "datalog/log_time.h"
#include "platform/host.h"
#include "platform/progress.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <new>

CLogRetrieval::CLogRetrieval(LogMeter& meter) : m_meter(meter) {}

CLogRetrieval::~CLogRetrieval() = default;

// The host's request counts only while this run's progress scope exists; m_cancel counts until the
// next start() clears it.
bool CLogRetrieval::cancelRequested() const { return m_cancel || (m_progress && CancelRequested()); }

bool CLogRetrieval::readDirectory()
{
    const bool ok = readDirectoryOnce();
    SetStatusReady();
    return ok;
}

// Fails only on the directory, the settings or a refused plan. Firmware or a clock that cannot be
// read leaves defaults, and the step still succeeds.
bool CLogRetrieval::readDirectoryOnce()
{
    ProgressScope progress(QStringLiteral("Reading the log directory"), 4);
    SetStatusText(QStringLiteral("Getting datalog directory..."));
    std::array<uint8_t, kLogDirectoryBytes> bytes{};
    int code = 0;
    // Only 0, no answer, is tried again, three times in all; another code ends the loop at once.
    for (int attempt = 0; attempt < 3 && code == 0 && !CancelRequested(); ++attempt)
        code = m_meter.readLogDirectory(bytes);
    // a stopped directory step must not leave the meter stopped
    const auto cancelled = [this] {
        if (!CancelWasRequested())
            return false;
        m_meter.resumeMeter();
        host().reportCancelled(CancelledText());
        return true;
    };
    if (code <= 0) {
        if (!cancelled())
            host().message(QStringLiteral("No Data Available for Collection"));
        return false;
    }
    SetStatusText(QStringLiteral("Retrieving the current Datalog parameters..."));
    progress.step(1, QStringLiteral("datalog settings"));
    DatalogParams params{};
    if (CancelRequested() || !m_meter.getDatalogParams(params)) {
        if (!cancelled())
            host().message(QStringLiteral("Communications with Flowmeter Failed\n\nUnable to retrieve current Flowmeter parameters"));
        return false;
    }
    const LogDirectory directory = DecodeLogDirectory(bytes);
    const LogPlan plan = PlanOf(params, directory);
    // The settings come from the meter: what they say about the records must
    // hold before any block is read or any column is taken from it.
    const QString refusal = CheckLogPlan(plan);
    if (!refusal.isEmpty()) {
        host().message(refusal);
        return false;
    }
    // Stored only after the check, so a refused plan leaves the earlier directory, settings and
    // plan as they were.
    m_directory = directory;
    m_params = params;
    m_plan = plan;
    m_known = true;

    SetStatusText(QStringLiteral("Getting the Firmware version..."));
    progress.step(2, QStringLiteral("firmware"));
    QString firmware;
    m_firmware = m_meter.getFirmwareText(firmware) ? firmware : QString();
    // Text starting with 8 selects the one-piece read; other text, also the empty text of a failed
    // read, selects sub-blocks.
    m_singleBlockRead = m_firmware.startsWith(QLatin1Char('8'));

    SetStatusText(QStringLiteral("Retrieving the Real-Time Clock parameters..."));
    progress.step(3, QStringLiteral("clock"));
    ClockRecord clock;
    m_twelveHour = m_meter.getClock(clock) && clock.twelveHour == 1;
    // The reads above stopped the meter for a transfer; it must not stay
    // stopped when no retrieval follows.
    m_meter.resumeMeter();
    return true;
}

bool CLogRetrieval::chooseDataSet()
{
    const QFileInfo info(m_folder);
    const bool exists = info.isDir() && info.isExecutable();
    const QString name = FileNameOf(QDir::fromNativeSeparators(m_folder)).isEmpty()
                             ? m_folder
                             : FileNameOf(QDir::fromNativeSeparators(m_folder));
    m_appendCount = 0;
    if (!m_append && exists) {
        if (host().askYesNo(QStringLiteral("Data set %1 already exists\n\nPress Yes to Overwrite or No to Append").arg(name))) {
            if (!OverwriteDataSet(m_folder))
                return false;
        } else {
            m_append = true;
        }
    }
    if (m_append) {
        const DataSetStart start = DataSetStartTime(m_folder);
        if (start.kind == DataSetStart::NoFile) {
            host().message(QStringLiteral("Unable to determine a start time\n\nPlease enter a new name for this Data set"));
            return false;
        }
        if (start.kind == DataSetStart::Found) {
            m_startTime = start.time;
            // The records carry the meter's time, so its clock is preferred; the computer's serves
            // when that is not available.
            int64_t now = m_meter.meterTime();
            if (now == -1)
                now = QDateTime::currentSecsSinceEpoch();
            m_appendCount = AppendBlockCount(now, m_startTime, m_plan.intervalSeconds, m_plan.recordsPerBlock(),
                                             m_plan.blocks);
            // A count of 30 sets the spin to 12, while appendCount() still reports 30.
            m_choice.recentBlocks = int(std::clamp<int64_t>(m_appendCount, 1, kMaxRecentSpin));
            return true;
        }
        // Appending must go off here because start() ignores allData while it is on. Answering No
        // keeps the chosen number of recent blocks.
        m_append = false;
        m_startTime = 0;
        if (host().askYesNo(QStringLiteral("Unable to determine a start time for appending the data\n\nDo you want to collect all blocks?")))
            m_choice.allData = true;
        return true;   // a new data set in the existing folder
    }
    m_startTime = 0;
    if (!exists && !QDir().mkdir(m_folder)) {
        host().message(QStringLiteral("Unable to create folder: %1\n\nData will not be Collected").arg(m_folder));
        return false;
    }
    return true;
}

// The directory comes first because chooseDataSet() works out the append count from the plan's
// interval and records per block.
bool CLogRetrieval::prepare()
{
    if (!m_known) {
        // the directory step's own scope ends before this text: keep the request
        const ProgressScope work{QString()};
        if (!readDirectory()) {
            ReportFailure(QStringLiteral("Unable to retrieve the Datalog Directory\n\nCollection is aborted"));
            return false;
        }
    }
    return chooseDataSet();
}

// Needs the plan from prepare(). m_running is set only after both allocations succeed, so finish()
// after a failed start() sends no resume.
bool CLogRetrieval::start()
{
    const int64_t blockBytes = int64_t(m_plan.blockLength) * 4;
    try {
        m_block.assign(size_t(blockBytes), 0);
    } catch (const std::bad_alloc&) {
        host().message(QStringLiteral("Unable to map local memory block for %1 bytes").arg(blockBytes));
        return false;
    }
    m_writer = std::make_unique<CLogBlockWriter>(m_plan, m_twelveHour);
    if (!m_writer->allocate()) {
        m_writer.reset();
        std::vector<uint8_t>().swap(m_block);
        return false;
    }
    m_cancel = false;
    int count = m_choice.recentBlocks;
    if (!m_append && m_choice.allData) {
        count = m_plan.blocks;
        m_choice.recentBlocks = m_plan.blocks;
    }
    count = std::clamp(count, 0, m_plan.blocks);
    // The newest blocks have the highest indexes: 3 of 40 gives first 37 and end 40, so 37, 38 and
    // 39 are read.
    m_first = m_plan.blocks - count;
    m_end = m_plan.blocks;
    m_next = m_first;
    m_named = false;
    m_prefix.clear();
    m_failures.clear();
    m_blocksStored = 0;
    m_bytesRead = m_bytesWritten = m_recordsWritten = 0;
    m_running = true;
    m_progress = std::make_unique<ProgressScope>(QStringLiteral("Retrieving the data log"), m_end - m_first);
    return true;
}

// Called once per run, on the first block read, so later blocks go to the same files. An appended
// set keeps the prefix of its first file; if that yields none, or the set is new, the first
// record's time word gives it.
void CLogRetrieval::name(std::span<const uint8_t> block)
{
    m_named = true;
    QString first;
    if (m_append && FirstFileInTree(m_folder, first) && !PrefixOfSeriesFile(first).isEmpty()) {
        m_prefix = PrefixOfSeriesFile(first);
        return;
    }
    const uint32_t word = block.size() >= 4 ? qFromLittleEndian<uint32_t>(block.data()) : 0u;
    m_prefix = LogDataSetPrefix(word);
}

CLogRetrieval::Step CLogRetrieval::next()
{
    if (!hasNext())
        return m_lastStep = Step::Done;
    // Advanced before the question, so a declined block is passed over and the next call offers
    // the one after it.
    const int index = m_next++;
    const int words = m_plan.wordsOfBlock(index);
    if (m_choice.confirmEachBlock && !host().askYesNo(QStringLiteral("Retrieve Next Block?")))
        return m_lastStep = Step::Skipped;
    const auto stop = [this](Step step) {
        // Moving to the end makes hasNext() false, so a cancel or failure ends the caller's loop.
        m_next = m_end;
        return m_lastStep = step;
    };
    if (cancelRequested()) {
        SetStatusText(QStringLiteral("User has cancelled transfer...Exiting loop"));
        return stop(Step::Cancelled);
    }
    if (m_progress)
        m_progress->step(index - m_first, QStringLiteral("block %1 of %2").arg(index - m_first + 1).arg(m_end - m_first));
    // Cut to this block's words, so bytes left from a longer earlier block are not stored.
    const std::span<uint8_t> buffer(m_block.data(), size_t(words) * 4);
    const bool ok = m_singleBlockRead ? m_meter.readLogBlock(m_plan.log(), index, words, buffer)
                                      : m_meter.readLogBlocks(m_plan.log(), index, words, buffer);
    // Tested before ok, so that a read broken off by a cancel is not reported as lost
    // communication.
    if (cancelRequested()) {
        SetStatusText(QStringLiteral("User has cancelled transfer...Exiting loop"));
        return stop(Step::Cancelled);
    }
    if (!ok) {
        host().message(QStringLiteral("Block transfer failed\n\nCommunication lost"));
        return stop(Step::Failed);
    }
    m_bytesRead += int64_t(buffer.size());
    SetStatusText(QStringLiteral("Storing Data..."));
    if (!m_named)
        name(buffer);
    // A file that fails does not end the run: it is noted and reported, and the step still counts
    // as Stored.
    const CLogBlockWriter::Stored stored = m_writer->store(buffer, m_folder, m_prefix, m_startTime, m_failures);
    m_failures.report();
    ++m_blocksStored;
    if (m_progress)
        m_progress->step(index - m_first + 1);
    m_bytesWritten += stored.bytes;
    m_recordsWritten += stored.written;
    return m_lastStep = Step::Stored;
}

// May follow a failed prepare() or start(), and may be repeated: the resume is sent only while
// m_running is set.
void CLogRetrieval::finish()
{
    if (m_writer)
        m_writer->release();
    m_writer.reset();
    std::vector<uint8_t>().swap(m_block);
    if (m_running) {
        // the meter runs again also after a cancel
        const CancelShield shield;
        m_meter.resumeMeter();
    }
    m_running = false;
    m_progress.reset();
    m_next = m_end;
    SetStatusReady();
}

// Does not end the run itself: next() returns Cancelled at its next check, and finish() must still
// follow.
void CLogRetrieval::cancel()
{
    m_cancel = true;
    m_meter.cancelTransfer();
    RequestCancel();   // a wait under way ends now, not at its deadline
}
