/*
 * Fills the historical graph with the points of the selected series. ShowHistoricalSelection first
 * matches the series to the selection, then has LoadHistoricalSeries read those not yet loaded.
 * These are grouped by source file so that each file is read once, however many series it feeds,
 * and readGroup streams it block by block straight into the control. Axis ranges are widened after
 * the reading has ended, and a record's loaded flag keeps later selections from adding its points
 * twice. Readings refer to records by index, so the record list must not change during a load.
 */
#include "graphs/historical_loader.h"

#include "base/file_utils.h"
#include "datalog/series_stream.h"
#include "params/records.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/tick_clock.h"

#include <cmath>
#include <map>

namespace {

constexpr int kProgressSteps = 1000;
constexpr int64_t kPumpEveryMs = 50;

// One record's points and extremes while its file is read.
struct Reading {
    size_t record = 0;
    int field = 0;  // text field, or binary series index
    // Until a first value arrives, first, lo and hi hold nothing usable.
    bool any = false;
    double first = 0.0, lo = 0.0, hi = 0.0;
    double last = 0.0;  // the last line of the file with a time
    bool done = false;
    std::vector<double> xs, ys;
};

// The records that read one file.
struct FileGroup {
    QString path;
    std::vector<size_t> readings;  // indices into the reading list
};

// Works with either stream class, as both offer readBlock, size, position and failed. The result
// is false only when the stream reports a failure; a cancel alone does not make it false.
template <class Stream>
bool readGroup(GraphControl& graph, Stream& stream, FileGroup& group, std::vector<Reading>& readings,
               std::vector<PlottedSeries>& records, HistoricalLoadView& view, const HistoricalSpan& span)
{
    double lastTime = 0.0;
    int64_t lastPump = TickCount();
    SeriesBlock block;
    const size_t fields = group.readings.size();
    auto take = [&] {
        for (int r = 0; r < block.rows(); ++r) {
            const double t = block.time[size_t(r)];
            // Both ends of the span are included. A row without a valid time is dropped whole,
            // whatever values it holds.
            if (!block.timeValid[size_t(r)] || t < span.from || t > span.to)
                continue;
            lastTime = t;
            // Values lie row by row, one per requested field in the order of group.readings: with
            // 3 fields, row 2 starts at index 6.
            const float* values = block.values.data() + size_t(r) * fields;
            for (size_t j = 0; j < fields; ++j) {
                const float v = values[j];
                // A gap in one series skips that point only; the other series of the row still get
                // theirs.
                if (v == NoValue || !std::isfinite(v))
                    continue;
                Reading& rd = readings[group.readings[j]];
                const double value = double(v);
                if (!rd.any) {
                    rd.any = true;
                    rd.first = t;
                    rd.lo = rd.hi = value;
                } else {
                    rd.lo = std::min(rd.lo, value);
                    rd.hi = std::max(rd.hi, value);
                }
                rd.xs.push_back(t);
                rd.ys.push_back(value);
            }
        }
    };
    // Hands over the points of one block and empties the buffers, so memory use follows the block
    // size and not the file size.
    auto flush = [&] {
        for (size_t index : group.readings) {
            Reading& rd = readings[index];
            if (!rd.xs.empty())
                graph.AddSeriesPoints(short(records[rd.record].position), rd.xs.data(), rd.ys.data(), int(rd.xs.size()),
                                      false);
            rd.xs.clear();
            rd.ys.clear();
        }
    };
    bool more = true;
    // a cancel ends the file as a read error would: what was read stays
    while (more && !CancelRequested()) {
        // The result is tested only at the next turn of the loop, so rows delivered with the final
        // block are still taken and flushed.
        more = stream.readBlock(block);
        take();
        flush();
        // At least 1, so that an empty file does not divide by zero. Position 512 of 2048 gives
        // step 250.
        const int64_t size = std::max<int64_t>(1, stream.size());
        view.setProgress(int(std::min<int64_t>(kProgressSteps, stream.position() * kProgressSteps / size)),
                         kProgressSteps);
        // The clock is looked at once per block, so a slow block can stretch the interval beyond
        // 50 ms.
        if (TickCount() - lastPump >= kPumpEveryMs) {
            view.pumpEvents();
            lastPump = TickCount();
        }
    }
    for (size_t index : group.readings) {
        // Shared by the whole group: a series whose own values stop early still gets the last time
        // within the span. Done is set even after an early end, because points already handed over
        // must not be read again.
        readings[index].last = lastTime;
        readings[index].done = true;
    }
    return !stream.failed();
}

}  // namespace

void LoadHistoricalSeries(GraphControl& graph, const QString& folder, DataSetKind kind, int modelCode,
                          std::vector<PlottedSeries>& records, HistoricalLoadView& view, const HistoricalSpan& span)
{
    std::vector<Reading> readings;
    std::vector<FileGroup> groups;
    // The returned reference lasts only until the next new group, as push_back may move the
    // vector; use it at once. Groups keep the order in which their files were first needed.
    auto groupOf = [&](const QString& path) -> FileGroup& {
        for (FileGroup& g : groups)
            if (g.path == path)
                return g;
        groups.push_back({path, {}});
        return groups.back();
    };
    const bool binary = kind == DataSetKind::Binary;
    QString binPath;
    if (binary) {
        QString name;
        if (FirstFileMatching(folder + QStringLiteral("/*.bin"), name) && !name.isEmpty())
            binPath = folder + QLatin1Char('/') + name;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].loaded)
            continue;
        Reading rd;
        rd.record = i;
        QString path;
        if (binary) {
            // In a binary data set the series code itself is the index, and all records share the
            // one file.
            rd.field = records[i].code;
            path = binPath.isEmpty() ? QStringLiteral("*.bin") : binPath;
        } else {
            const SeriesSource source = SeriesSourceOf(folder, kind, records[i].code);
            if (source.path.isEmpty())
                continue;  // no file: the series stays empty and not loaded
            path = source.path;
            rd.field = source.field;
        }
        readings.push_back(std::move(rd));
        groupOf(path).readings.push_back(readings.size() - 1);
    }
    // Leaves before the busy state and the progress scope begin; from there on every path reaches
    // setBusy(false).
    if (groups.empty())
        return;

    view.setBusy(true);
    ProgressScope progress(QStringLiteral("Reading the data set"), int(groups.size()));
    int groupIndex = 0;
    for (FileGroup& group : groups) {
        progress.step(groupIndex, QStringLiteral("file %1 of %2").arg(groupIndex + 1).arg(groups.size()));
        ++groupIndex;
        // files not begun stay not loaded; the next selection reads them
        if (CancelRequested())
            break;
        view.setProgress(0, kProgressSteps);
        std::vector<int> fields;
        // Same order as group.readings, which readGroup relies on to match values to series.
        for (size_t index : group.readings)
            fields.push_back(readings[index].field);
        bool opened = false, ok = true;
        if (binary) {
            CBinSeriesStream stream(group.path, fields, folder);
            // A model code below 2 or a missing file skips open() and is reported like a file that
            // fails to open. Its records stay not loaded and are tried again next time.
            opened = modelCode >= 2 && !binPath.isEmpty() && stream.open();
            if (opened)
                ok = readGroup(graph, stream, group, readings, records, view, span);
        } else {
            CTextSeriesStream stream(group.path, fields, folder);
            opened = stream.open();
            if (opened)
                ok = readGroup(graph, stream, group, readings, records, view, span);
        }
        if (!opened)
            host().message(QStringLiteral("Unable to open File"));
        else if (!ok)
            host().message(QStringLiteral("File System Error: Unable to retrieve record"));
    }
    if (CancelWasRequested())
        host().reportCancelled(CancelledText());

    // The axes, series by series in list order.
    for (const Reading& rd : readings) {
        if (!rd.done)
            continue;
        PlottedSeries& record = records[rd.record];
        record.loaded = true;
        if (!rd.any)
            continue;  // nothing to scale to: the axes stay as they are
        // The value axis only grows: a current range of 0 to 5 and values from 2.3 to 7.6 give 0
        // to 8 after rounding outwards.
        const double lowest = std::min(rd.lo, graph.GetAxisMin(record.axis));
        const double highest = std::max(rd.hi, graph.GetAxisMax(record.axis));
        // Runs for each series with points, so the time axis ends up set from the last of them.
        graph.SetAxisMinMax(0, rd.first, rd.last);
        graph.SetAxisMinMax(record.axis, std::floor(lowest), std::ceil(highest));
        graph.RedrawGraph();
    }
    view.setBusy(false);
}

void SetUpHistoricalGraph(GraphControl& graph)
{
    SetUpGraphLook(graph, QStringLiteral("Historical Graph"), 4);
    graph.SetZoomEnable(true);
    graph.SetPanEnable(true);
    graph.RedrawGraph();
}

AxisCounts ShowHistoricalSelection(GraphControl& graph, const GraphSelection& selection,
                                   std::vector<PlottedSeries>& records, int& added, const QString& folder,
                                   DataSetKind kind, int modelCode, HistoricalLoadView& view, const HistoricalSpan& span)
{
    SynchroniseSeries(graph, selection, records, PaletteRule::ByCode, added);
    SetStatusReady();
    AxisCounts counts;
    // Counts every record, loaded or not: code 73 is still left, 74 is the first on the right.
    for (const PlottedSeries& r : records)
        ++(r.code < kGraphVariables ? counts.left : counts.right);
    LoadHistoricalSeries(graph, folder, kind, modelCode, records, view, span);
    // SynchroniseSeries shows an axis when it adds a series but hides none on removal, so an axis
    // left without series is hidden here.
    graph.SetAxisVisible(1, counts.left > 0 ? 1 : 0);
    graph.SetAxisVisible(3, counts.right > 0 ? 1 : 0);
    return counts;
}
