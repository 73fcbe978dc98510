#pragma once
// The data-set operations of a meter object, written once for both families.
// Each family holds one CDataSetSession bound to its common state and makes
// its CMeter operations one-line calls into it:
//
//   AppendLiveRecord  -> appendLiveRecord(folder, prefix, SectionMasksOf(*this))
//                        (SectionMasksOf: meter/meter.h)
//   OpenDataSet       -> open(folder)           record count (CountDataSet), 0 when none
//   ReadDataSetRecord -> readRecord(n, s)       n from 1 to the count, section from 0
//   GetBinTimeSpan, ReadBinBytes, OpenBinSeries, ReadNextBinPoint,
//   CloseBinSeries    -> the binary-log calls (the 2930 family only)
//
// The caller sets the meter's data-set kind before open(). Reading fills the
// meter's LiveData, its record-time text and flag (CMeter::recordTimeText());
// the parameter set is never touched. A series file's line offsets are kept
// between reads of the same data set, so record n costs the same for every n.
#include "datalog/data_set.h"
#include "datalog/line_index.h"
#include "params/live_data.h"
#include "params/section_masks.h"

#include <QFile>
#include <QString>
#include <memory>

// How many records a data set has: the one definition every reader of a data
// set shares. The lines of its counting file (FirstSeriesFile) for the text
// kinds, a binary log's length / 652 (2930 family only); 0 when nothing
// counts. Record n exists when 1 <= n <= records; a series file with more
// lines holds nothing beyond.
struct DataSetCount {
    int64_t records = 0;
    QString prefix;       // of the counting file (DataSetPrefixOf)
    QString file;         // the counting file
    bool fileError = false;
};
DataSetCount CountDataSet(const QString& folder, DataSetKind kind, Family family, CLineIndex& index);
DataSetCount CountDataSet(const QString& folder, DataSetKind kind, Family family);

// References into the meter's common state that the operations read and fill.
struct DataSetState {
    LiveData& live;
    int32_t& kind;
    QString& folder;
    QString& prefix;
    QString& recordTime;
    bool& recordTimeFound;
};

class CDataSetSession {
public:
    CDataSetSession(Family family, DataSetState state);
    ~CDataSetSession();

    // One poll's lines with the time stamp of LocalNow(), appended to all of
    // their files or, when one cannot be opened or written, to none.
    bool appendLiveRecord(const QString& folder, const QString& prefix, const SectionMasks& masks);

    int open(const QString& folder);
    int readRecord(int record, int section);

    QString binTimeSpan(const QString& path);
    bool readBinBytes(const QString& path, void* buffer, int count, int64_t offset);
    bool openBinSeries(const QString& folder);
    bool readNextBinPoint(int series, double& time, double& value);
    bool closeBinSeries();

    CDataSetSession(const CDataSetSession&) = delete;
    CDataSetSession& operator=(const CDataSetSession&) = delete;

private:
    DataSetKind kind() const { return DataSetKind(m_state.kind); }
    int64_t recordCount();
    bool readTextRecord(int64_t n, int section);
    bool readBinRecord(int64_t n);
    bool readStatus2930(int64_t n);
    // Line n of a file; false (no message) when missing or too short, false
    // with "File System Error: Unable to retrieve record" on a file error.
    bool lineOf(const QString& path, int64_t n, QByteArray& line);
    void takeTime(const class LineFields& fields);

    Family m_family;
    int m_sections;
    int m_levels;
    DataSetState m_state;
    CLineIndex m_index;
    QString m_countFile;
    int64_t m_records = 0;   // of the data set when the record being read was asked for
    std::unique_ptr<QFile> m_binSeries;
    QString m_binSeriesPath;
};
