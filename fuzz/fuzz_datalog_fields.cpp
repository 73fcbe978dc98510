// Pieces of a data set read from files: the fields of a series line, the
// time-stamp forms, the numbers at the start of a field, the binary log
// record and the status words it carries.
#include "fuzz_support.h"

#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/field_parser.h"
#include "datalog/status_words.h"
#include "datalog/time_stamp.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    const LineFields fields(line);
    if (fields.count() < 0)
        std::abort();
    (void)fields.time();
    for (int k = -1; k <= fields.count() + 1; ++k) {
        const auto raw = fields.field(k);
        if (raw && (raw->data() < line.data() || raw->data() + raw->size() > line.data() + line.size()))
            std::abort();   // a field lies inside its line
        (void)fields.value(k);
        (void)fields.integer(k);
    }
    (void)LeadingNumber(line);
    (void)LeadingInteger(line);

    const QString text = QString::fromLatin1(line.data(), qsizetype(std::min<size_t>(size, 200)));
    if (const auto when = ParseTimeStamp(text); when && !when->isValid())
        std::abort();
    (void)OleDateOfTimeStamp(text);
    (void)LeadingDigits(text);

    if (size >= size_t(BinRecordBytes)) {
        const BinRecord r = DecodeBinRecord(data);
        const QString stamp = BinTimeStamp(r.dateWord, r.timeWord);
        (void)ParseTimeStamp(stamp);
        (void)BinDataSetPrefix(r.dateWord);
        for (int s = 0; s < BinSeriesCount; ++s)
            (void)BinSeriesValue(r.live, s);
        LiveData live = r.live;
        ConvertThreeWordStatus(int32_t(r.dateWord), int32_t(r.timeWord), live.SectionStatus[0], live);
        for (int i = 0; i < LiveData::kLevels; ++i)
            (void)LevelStatusName(live.LevelStatus[i]);
        for (int i = 0; i < LiveData::kSections; ++i)
            (void)IntegrationMethodName(live.SectionStatus[i] >> status2930::SectionMethodShift);
    }
    return 0;
}
