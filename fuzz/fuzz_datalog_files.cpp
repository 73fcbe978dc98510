// A data set on disk with files of arbitrary content: the series files of the
// CSV and legacy layouts or a binary log, opened and read record by record
// for both families, as the record view and the graphs read them. One of the
// files may be a pipe or a link to a device or out of the folder (a reader
// that blocks on it times out). What must hold: the record count is the one
// CountDataSet gives, and no record beyond it is read.
#include "fuzz_support.h"

#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/data_set_session.h"
#include "datalog/line_index.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = "03152024";

struct Meter {
    LiveData live{};
    int32_t kind = 0;
    QString folder, prefix, recordTime;
    bool recordTimeFound = false;
    DataSetState state() { return {live, kind, folder, prefix, recordTime, recordTimeFound}; }
};

// The length is drawn from the end of the input and the bytes from its front. When the input runs
// short, the result is shorter than the length drawn, down to empty.
QByteArray take(FuzzedDataProvider& in, size_t most)
{
    const std::string s = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, most));
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The order of the list decides which piece of the input lands in which file, and the seeds count
// on its length: 6 files for Legacy, 10 otherwise. The first one is the file the line index reads
// later.
QStringList seriesFiles(const QString& folder, DataSetKind kind)
{
    const QString p = QString::fromLatin1(kPrefix);
    if (kind == DataSetKind::Legacy) {
        // Opening a file for writing does not create its folder, so this one has to exist before
        // the caller writes.
        QDir(folder).mkpath(QStringLiteral("sect1"));
        return {LegacyFileName(folder, p, SeriesCode::Q, 1), LegacyFileName(folder, p, SeriesCode::T, 1),
                LegacyFileName(folder, p, SeriesCode::V, 1), LegacyFileName(folder, p, SeriesCode::P, 0),
                LegacyFileName(folder, p, SeriesCode::E), LegacyFileName(folder, p, SeriesCode::L)};
    }
    return {SeriesFileName(folder, p, SeriesCode::Q, 1), SeriesFileName(folder, p, SeriesCode::T, 1),
            SeriesFileName(folder, p, SeriesCode::V),    SeriesFileName(folder, p, SeriesCode::P, 1),
            SeriesFileName(folder, p, SeriesCode::E),    SeriesFileName(folder, p, SeriesCode::L),
            SeriesFileName(folder, p, SeriesCode::S),    SeriesFileName(folder, p, SeriesCode::ES),
            SeriesFileName(folder, p, SeriesCode::PS),   SeriesFileName(folder, p, SeriesCode::EL)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    const uint8_t setup = in.ConsumeIntegral<uint8_t>();
    const Family family = (setup & 1) ? Family::F2930 : Family::F3640;
    const DataSetKind kind = DataSetKind((setup >> 1) % 3);

    const QString folder = fuzz::scratchPath(QStringLiteral("set"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (kind == DataSetKind::Binary) {
        fuzz::writeFile(folder + QStringLiteral("/") + QString::fromLatin1(kPrefix) + QStringLiteral(".bin"),
                        take(in, 8 * BinRecordBytes));
    } else {
        for (const QString& path : seriesFiles(folder, kind))
            fuzz::writeFile(path, take(in, 2048));
    }
    // A series file that is a pipe, or a link to a device or out of the folder.
    if (setup & 0x18) {
        const QStringList files = kind == DataSetKind::Binary
                                      ? QStringList{folder + QStringLiteral("/") + QString::fromLatin1(kPrefix) + QStringLiteral(".bin")}
                                      : seriesFiles(folder, kind);
        const QString victim = files[(setup >> 5) % files.size()];
        QFile::remove(victim);
        const QByteArray name = QFile::encodeName(victim);
        if ((setup & 0x18) == 0x08)
            ::mkfifo(name.constData(), 0600);
        else
            (void)::symlink((setup & 0x18) == 0x10 ? "/dev/zero" : "/etc/hostname", name.constData());
    }

    Meter meter;
    meter.kind = int32_t(kind);
    CDataSetSession session(family, meter.state());
    const int records = session.open(folder);
    // One count for every reader.
    if (CountDataSet(folder, kind, family).records != records)
        std::abort();
    const int sections = countsOf(family).sections;
    // Each line read costs a large buffer; a few records at the edges and
    // around the index stride reach every path.
    const int wanted[] = {0, 1, 2, 31, 32, 33, records - 1, records, records + 1, INT32_MAX};
    int k = 0;
    for (int n : wanted) {
        const int section = k++ % (sections + 1);
        const int got = session.readRecord(n, section);
        if (got != 0 && (n < 1 || n > records))
            std::abort();   // a record beyond the count
    }

    if (kind == DataSetKind::Binary && family == Family::F2930) {
        const QString bin = folder + QStringLiteral("/") + QString::fromLatin1(kPrefix) + QStringLiteral(".bin");
        (void)session.binTimeSpan(bin);
        uint8_t buffer[64];
        (void)session.readBinBytes(bin, buffer, in.ConsumeIntegralInRange<int>(-8, int(sizeof buffer)),
                                   in.ConsumeIntegralInRange<int64_t>(-1000, 10000));
        if (session.openBinSeries(folder)) {
            double t = 0, v = 0;
            for (int i = 0; i < 10 && session.readNextBinPoint(in.ConsumeIntegral<int8_t>(), t, v); ++i) {
            }
            session.closeBinSeries();
        }
    } else {
        QString path, first, lastStamp;
        if (FirstSeriesFile(folder, kind, path))
            (void)FirstAndLastTimeStamp(path, first, lastStamp);
        CLineIndex index;
        int64_t lines = 0;
        const QString q = seriesFiles(folder, kind).front();
        if (index.countLines(q, lines) == CLineIndex::Result::Ok) {
            QByteArray line;
            for (int64_t n : {int64_t(0), int64_t(1), int64_t(2), int64_t(31), int64_t(32), int64_t(33), int64_t(64),
                              lines - 1, lines, lines + 1}) {
                const CLineIndex::Result r = index.readLine(q, n, line);
                if ((n >= 1 && n <= lines) != (r == CLineIndex::Result::Ok))
                    std::abort();   // every counted line is there, no other
            }
        }
    }
    (void)DetectDataSetKind(folder);
    (void)fuzz::takeMessageCount();
    return 0;
}
