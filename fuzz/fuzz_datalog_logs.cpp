// Logged data from outside into data sets: a 3640 logger whose settings,
// directory and log memory are the input, downloaded block by block (whole
// or in sub-blocks), and a 2930 binary log of the input's bytes translated.
// Besides the sanitizers it checks what must hold: settings that cannot
// describe the log are refused before any block is read, and every line
// written carries exactly the columns of its file and its line end.
#include "fuzz_support.h"

#include "base/file_utils.h"
#include "datalog/bin_translation.h"
#include "datalog/data_set.h"
#include "datalog/log_retrieval.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

class InputLogger : public LogMeter {
public:
    DatalogParams params{};
    uint32_t counts[2] = {0, 0};
    std::vector<uint32_t> memory;
    bool singleRead = false;
    int reads = 0;

    int modelCode() override { return 1; }
    bool isConnected() override { return true; }
    bool getDatalogParams(DatalogParams& p) override
    {
        p = params;
        return true;
    }
    SetResult setDatalogParams(const DatalogParams&) override { return SetResult::Failed; }
    int readLogDirectory(std::span<uint8_t> out) override
    {
        std::memset(out.data(), 0, out.size());
        qToLittleEndian(counts[0], out.data());
        qToLittleEndian(counts[1], out.data() + 4);
        return 1;
    }
    bool getFirmwareText(QString& text) override
    {
        text = singleRead ? QStringLiteral("8") : QStringLiteral("7");
        return true;
    }
    bool getClock(ClockRecord& c) override
    {
        c = ClockRecord{};
        c.twelveHour = params.Unnamed2 & 1;
        return true;
    }
    bool readLogBlock(int, int block, int words, std::span<uint8_t> out) override { return copy(block, words, out); }
    bool readLogBlocks(int, int block, int words, std::span<uint8_t> out) override { return copy(block, words, out); }
    void cancelTransfer() override {}
    int64_t meterTime() override { return -1; }
    void resumeMeter() override {}

private:
    bool copy(int block, int words, std::span<uint8_t> out)
    {
        ++reads;
        if (words < 0 || out.size() < size_t(words) * 4)
            std::abort();   // the retrieval asked for more than its buffer holds
        for (int i = 0; i < words; ++i) {
            const size_t at = size_t(block) * 997 + size_t(i);
            qToLittleEndian(at < memory.size() ? memory[at] : 0u, out.data() + 4 * size_t(i));
        }
        return true;
    }
};

// Every line of the file: `commas` commas and a CR LF end.
void checkLines(const QString& path, int commas)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = f.readAll();
    if (!all.isEmpty() && !all.endsWith("\r\n"))
        std::abort();
    for (const QByteArray& line : all.split('\n')) {
        if (line.isEmpty())
            continue;
        if (!line.endsWith('\r') || line.count(',') != commas)
            std::abort();
    }
}

void checkFolder(const QString& folder, const std::map<QString, int>& commasByCode)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const QString code = name.section(QLatin1Char(' '), 1).section(QLatin1Char('.'), 0, 0);
        QString letters = code;
        while (!letters.isEmpty() && letters.back().isDigit())
            letters.chop(1);
        const auto it = commasByCode.find(letters);
        if (it == commasByCode.end())
            std::abort();   // a file of no series code
        checkLines(folder + QLatin1Char('/') + name, it->second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::init();
    (void)ready;
    FuzzedDataProvider in(data, size);
    const QString root = fuzz::scratchPath(QStringLiteral("logs"));
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/Data"));
    setStartFolder(root);

    // ---- a 3640 logger ----
    InputLogger meter;
    const std::string params = in.ConsumeBytesAsString(sizeof(DatalogParams));
    std::memcpy(&meter.params, params.data(), std::min(params.size(), sizeof(DatalogParams)));
    meter.counts[0] = in.ConsumeIntegral<uint32_t>() % (kMainMemoryValues + 64);
    meter.counts[1] = in.ConsumeIntegral<uint32_t>() % (kTempMemoryValues + 64);
    meter.singleRead = in.ConsumeBool();
    const std::string memory = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 1 << 16));
    meter.memory.resize(memory.size() / 4);
    if (!meter.memory.empty())
        std::memcpy(meter.memory.data(), memory.data(), meter.memory.size() * 4);

    CLogRetrieval r(meter);
    r.setFolder(root + QStringLiteral("/Data/log"));
    r.choice().allData = true;
    if (r.prepare() && r.start())
        while (r.hasNext())
            r.next();
    r.finish();
    if (!r.directoryKnown() && meter.reads != 0)
        std::abort();   // a block read on settings that were refused
    if (r.directoryKnown()) {
        std::map<QString, int> commas = {{"E", 3}, {"Q", 2}, {"T", 2}, {"S", 2}, {"P", 9}, {"L", 8}};
        for (const LogSeriesFile& f : LogSeriesFiles(r.plan().settings))
            if (SeriesCode(f.code) == SeriesCode::V)
                commas["V"] = int(f.cells.size());
        checkFolder(r.folder(), commas);
    }

    // ---- a 2930 binary log ----
    CBinTranslation::Choice choice;
    choice.logStatus = in.ConsumeBool();
    choice.channels = in.ConsumeIntegral<int32_t>();
    choice.variables = in.ConsumeIntegral<int32_t>();
    choice.minutes = in.ConsumeIntegralInRange<int>(0, 59);
    choice.seconds = in.ConsumeIntegralInRange<int>(0, 59);
    const std::string bin = in.ConsumeRemainingBytesAsString();
    const QString binPath = root + QStringLiteral("/log.bin");
    if (!fuzz::writeFile(binPath, QByteArray(bin.data(), qsizetype(bin.size()))))
        return 0;
    CBinTranslation t;
    t.chooseInput(binPath);
    t.setDestination(root + QStringLiteral("/Data/bin"));
    t.translate(choice);
    checkFolder(t.destination(), {{"ES", 5}, {"EP", 10}, {"EL", 8}, {"Q", 2}, {"T", 2}, {"V", 10}, {"P", 9}, {"S", 2}, {"L", 16}});
    fuzz::takeMessageCount();
    return 0;
}
