#pragma once
// The lines one live poll appends to a data set: Q and T per section in use,
// V, the status file(s), L, P per path in use, S, each ended by CR LF.
// Values use six decimals, volumes none; envelope and travel times are
// written in microseconds and the time difference in nanoseconds.
#include "datalog/data_set.h"
#include "params/live_data.h"

#include <QString>
#include <vector>

struct SectionMasks;

struct SeriesLine {
    QString path;
    QString text;
};

// The lines of one poll in the order they are appended.
std::vector<SeriesLine> LiveRecordLines(Family family, const LiveData& live, const SectionMasks& masks,
                                        const QString& folder, const QString& prefix, const QString& timeStamp);

// "%f" and "%.0f" without the locale's say.
QString FixedText(double value, int decimals);
