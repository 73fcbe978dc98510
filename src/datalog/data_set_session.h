#pragma once
// The data-set operations of a meter object, written once for both families.
// Each family holds one CDataSetSession bound to its common state and makes
// its CMeter operations one-line calls into it:
//
//   AppendLiveRecord  -> appendLiveRecord(folder, prefix, SectionMasksOf(*this))
//                        (SectionMasksOf: meter/meter.h)
//   OpenDataSet       -> open(folder)           record count, 0 when none
//   ReadDataSetRecord -> readRecord(n, s)       n from 1, section from 0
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

    // One poll's lines with the time stamp of LocalNow(). False at the first
    // file that cannot be opened or written (the files before keep their line).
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
    std::unique_ptr<QFile> m_binSeries;
};
