#pragma once
// The download of a 3640 meter's internal log into a CSV data set, as a
// sequence any front end drives: the "Retrieve Data Log File" dialog, the
// command line, the tests.
//
//   CLogRetrieval r(meter);
//   r.setFolder(folder);                  // and setAppend(), choice()
//   if (r.prepare() && r.start()) {       // directory, data set, buffers
//       while (r.hasNext()) {
//           const auto step = r.next();   // one block: read and store
//           ...                           // progress; Cancelled / Failed end the run
//       }
//   }
//   r.finish();                           // buffers freed, meter resumed, "Ready..."
//
// Every wait inside a block read dispatches events, so cancel() may be
// called from a button or a signal while next() runs; the block read stops
// after its current sub-block and that block is not stored. Blocks stored
// before a failure or a cancel stay in the data set.
#include "datalog/log_block.h"
#include "datalog/log_meter.h"
#include "datalog/series_output.h"

#include <QString>
#include <memory>

class ProgressScope;
#include <vector>

class CLogRetrieval {
public:
    // The "Most Recent Blocks" spin keeps its number within 1 and this.
    static constexpr int kMaxRecentSpin = 12;

    struct Choice {
        bool allData = false;        // "All Data" (else the most recent blocks)
        int recentBlocks = 1;        // "Retrieve the N Most Recent Blocks"
        bool confirmEachBlock = false;
    };
    enum class Step { Stored, Skipped, Cancelled, Failed, Done };

    explicit CLogRetrieval(LogMeter& meter);
    ~CLogRetrieval();
    CLogRetrieval(const CLogRetrieval&) = delete;
    CLogRetrieval& operator=(const CLogRetrieval&) = delete;

    // ---- the directory step ----
    // Directory, datalog settings (refused when they cannot describe the
    // log), firmware and clock. True when the directory is known afterwards;
    // once known it stays known.
    bool readDirectory();
    bool directoryKnown() const { return m_known; }
    const LogDirectory& logDirectory() const { return m_directory; }
    const DatalogParams& datalogParams() const { return m_params; }
    const LogPlan& plan() const { return m_plan; }
    const QString& firmware() const { return m_firmware; }
    bool singleBlockRead() const { return m_singleBlockRead; }
    bool twelveHour() const { return m_twelveHour; }

    // ---- the data set ----
    void setFolder(const QString& folder) { m_folder = folder; }
    const QString& folder() const { return m_folder; }
    void setAppend(bool on) { m_append = on; }
    bool appending() const { return m_append; }
    int64_t startTime() const { return m_startTime; }
    Choice& choice() { return m_choice; }
    const Choice& choice() const { return m_choice; }
    // The first step of every retrieval: overwrite or append to an existing
    // folder, the start time of an appended data set, a new folder. It may
    // turn appending on or off, tick "All Data" and set the spin position to
    // the append count. False stops the retrieval.
    bool chooseDataSet();
    // Blocks since the data set's last record, unbounded (the spin takes it
    // within 1 and 12); 0 before a start time was found.
    int64_t appendCount() const { return m_appendCount; }

    // ---- the run ----
    // Directory (when not known) and data set.
    bool prepare();
    // Buffers and the block range; false (after the message) when the
    // buffers cannot be had.
    bool start();
    bool running() const { return m_running; }
    bool hasNext() const { return m_running && m_next < m_end; }
    // Block indexes of the run, the oldest first: [firstBlock, endBlock).
    int firstBlock() const { return m_first; }
    int endBlock() const { return m_end; }
    int nextBlock() const { return m_next; }
    Step next();
    void finish();
    // Also the operator's cancel of the running work (Escape, Ctrl-C).
    void cancel();
    bool cancelRequested() const;

    // ---- what the run did ----
    int blocksStored() const { return m_blocksStored; }
    int64_t bytesRead() const { return m_bytesRead; }
    int64_t bytesWritten() const { return m_bytesWritten; }
    int64_t recordsWritten() const { return m_recordsWritten; }
    // The data set's prefix once a block named it.
    const QString& prefix() const { return m_prefix; }
    const CSeriesFailures& failures() const { return m_failures; }
    Step lastStep() const { return m_lastStep; }

private:
    bool readDirectoryOnce();
    void name(std::span<const uint8_t> block);

    LogMeter& m_meter;
    bool m_known = false;
    LogDirectory m_directory;
    DatalogParams m_params{};
    LogPlan m_plan;
    QString m_firmware;
    bool m_singleBlockRead = false;
    bool m_twelveHour = false;

    QString m_folder;
    bool m_append = false;
    int64_t m_startTime = 0;
    int64_t m_appendCount = 0;
    Choice m_choice;

    bool m_running = false;
    bool m_cancel = false;
    std::unique_ptr<ProgressScope> m_progress;   // from start() to finish()
    int m_first = 0, m_end = 0, m_next = 0;
    std::vector<uint8_t> m_block;
    std::unique_ptr<CLogBlockWriter> m_writer;
    bool m_named = false;
    QString m_prefix;
    CSeriesFailures m_failures;
    int m_blocksStored = 0;
    int64_t m_bytesRead = 0, m_bytesWritten = 0, m_recordsWritten = 0;
    Step m_lastStep = Step::Done;
};
