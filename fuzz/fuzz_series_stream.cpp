// The streaming series readers over any bytes: every line of a series file
// read by CTextSeriesStream must give what the field parser and the
// time-stamp parser give line by line, and every record of a binary log
// what the record decoder gives.
#include "fuzz_support.h"

#include "datalog/bin_record.h"
#include "datalog/field_parser.h"
#include "datalog/series_stream.h"
#include "datalog/time_stamp.h"
#include "platform/ole_date.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::optional<double> referenceStamp(const QString& text)
{
    const auto when = ParseTimeStamp(text);
    if (!when || !when->isValid())
        return std::nullopt;
    return oleDateFromDateTime(*when);
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    if (size > size_t(CTextSeriesStream::kMaxLine))
        return 0;  // longer lines are cut on purpose
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("series.csv"));
    if (!fuzz::writeFile(path, bytes))
        return 0;

    // The fields asked for come from the first byte.
    const int extra = size > 0 ? 1 + data[0] % 12 : 3;
    const std::vector<int> fields = {1, 2, extra, 70};
    std::vector<QByteArray> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0)
            nl = bytes.size();
        lines.push_back(bytes.mid(start, nl - start));
        start = nl + 1;
    }
    size_t row = 0;
    CTextSeriesStream text(path, fields);
    if (!text.open())
        std::abort();
    auto check = [&](const SeriesRow& r) {
        if (row >= lines.size())
            std::abort();  // more rows than lines
        const QByteArray& line = lines[row++];
        const LineFields f(std::string_view(line.constData(), size_t(line.size())));
        const auto t = f.time();
        const auto want = t ? referenceStamp(*t) : std::nullopt;
        if (r.timeValid != want.has_value() || (want && r.time != *want))
            std::abort();
        for (size_t i = 0; i < fields.size(); ++i)
            if (!sameFloat(r.values[i], f.value(fields[i])))
                std::abort();
    };
    while (text.readBlock(check)) {
    }
    if (text.failed() || row != lines.size())
        std::abort();

    // The same bytes as a binary log.
    CBinSeriesStream bin(path, {0, 24, int(extra) + 40});
    if (!bin.open())
        std::abort();
    size_t record = 0;
    auto checkRecord = [&](const SeriesRow& r) {
        if ((record + 1) * BinRecordBytes > size)
            std::abort();
        const BinRecord rec = DecodeBinRecord(data + record * BinRecordBytes);
        const QString stamp = BinTimeStamp(rec.dateWord, rec.timeWord);
        if (r.time != OleDateOfTimeStamp(stamp) || r.timeValid != ParseTimeStamp(stamp).has_value())
            std::abort();
        if (!sameFloat(r.values[0], BinSeriesValue(rec.live, 0)))
            std::abort();
        ++record;
    };
    while (bin.readBlock(checkRecord)) {
    }
    if (record != size / BinRecordBytes)
        std::abort();
    return 0;
}
