/*
 * Turns the log options of the command line into a LogSettings and lays those settings over the
 * logger parameters or over words about to be reported. setLogOption checks one value at a time
 * and stores it only when it is accepted. applyLogSettings changes the parameters a log is built
 * from, so it has to run before the build, while the two report functions overwrite words in the
 * caller's buffer. An optional that was not given leaves its target as it is.
 */
#include "sim/sim3640_log.h"

#include "sim/sim3640_model.h"

#include <QStringList>

namespace sim3640 {
namespace {

// Reading as 64 bits lets the caller's range cover all of uint32_t before narrowing. Both ends of
// the range are allowed.
std::optional<int64_t> number(const QString& text, int64_t lo, int64_t hi)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return std::nullopt;
    return v;
}

// Word offsets inside DatalogParams.
constexpr int kTempMain = 0;
constexpr int kMainNumParameters = 9;
constexpr int kTempNumParameters = 17;

} // namespace

bool isLogOption(const QString& name)
{
    static const QStringList known = {QStringLiteral("--log-file"), QStringLiteral("--log-interval"),
                                      QStringLiteral("--log-records"), QStringLiteral("--log-n"),
                                      QStringLiteral("--log-count"), QStringLiteral("--twelve-hour")};
    return known.contains(name);
}

// True for unknown names as well, so ask isLogOption first.
bool logOptionTakesValue(const QString& name) { return name != QLatin1String("--twelve-hour"); }

bool setLogOption(const QString& name, const QString& value, LogSettings& s, QString* error)
{
    if (name == QLatin1String("--twelve-hour")) {
        s.twelveHour = true;
    } else if (name == QLatin1String("--log-file")) {
        if (value != QLatin1String("main") && value != QLatin1String("temp")) {
            *error = QStringLiteral("--log-file wants main or temp, not \"%1\"").arg(value);
            return false;
        }
        s.file = value == QLatin1String("main") ? 1 : 0;
    } else if (name == QLatin1String("--log-interval")) {
        const auto v = number(value, 1, 86399);
        if (!v) {
            *error = QStringLiteral("--log-interval wants 1 to 86399 seconds, not \"%1\"").arg(value);
            return false;
        }
        s.intervalSeconds = int(*v);
    } else if (name == QLatin1String("--log-records")) {
        // The bound is kMainCapacity whichever file is meant; fillFile later lowers the count to
        // the whole records that fit.
        const auto v = number(value, 0, kMainCapacity);
        if (!v) {
            *error = QStringLiteral("--log-records wants 0 to %1, not \"%2\"").arg(kMainCapacity).arg(value);
            return false;
        }
        s.records = *v;
    } else if (name == QLatin1String("--log-n")) {
        // Zero and negative values pass. reportDatalogItem casts the value to an unsigned word, so
        // -1 goes out as 0xFFFFFFFF.
        const auto v = number(value, INT32_MIN, INT32_MAX);
        if (!v) {
            *error = QStringLiteral("--log-n wants a whole number, not \"%1\"").arg(value);
            return false;
        }
        s.reportedN = int32_t(*v);
    } else if (name == QLatin1String("--log-count")) {
        const auto v = number(value, 0, UINT32_MAX);
        if (!v) {
            *error = QStringLiteral("--log-count wants 0 to 4294967295, not \"%1\"").arg(value);
            return false;
        }
        s.reportedCount = uint32_t(*v);
    } else {
        *error = QStringLiteral("unknown argument \"%1\"").arg(name);
        return false;
    }
    return true;
}

QString logOptionsUsage()
{
    return QStringLiteral(
        "  --log-file F     3640: the logger settings name the main or temp file\n"
        "  --log-interval S 3640: that file's logging interval in seconds\n"
        "  --log-records N  3640: records in that file (default: three days main, one day temp)\n"
        "  --log-n N        3640: report N values per record whatever the settings select\n"
        "  --log-count N    3640: report N stored values in the log directory\n"
        "  --twelve-hour    3640: the clock runs in 12-hour mode\n");
}

void applyLogSettings(ParameterSet& params, const LogSettings& s)
{
    DatalogParams d = params.record<DatalogParams>();
    if (s.file)
        d.TempMain = *s.file;
    if (s.intervalSeconds) {
        const int v = *s.intervalSeconds;
        // TempMain already holds the file setting here, so the interval reaches the newly named
        // file. 5025 seconds is stored as 1 h, 23 min, 45 s and also as the total, because
        // intervalOf prefers a positive total to the three parts.
        if (d.TempMain != 0) {
            d.MainHour = v / 3600;
            d.MainMinute = v / 60 % 60;
            d.MainSecond = v % 60;
            d.MainInterval = v;
        } else {
            d.TempHour = v / 3600;
            d.TempMinute = v / 60 % 60;
            d.TempSecond = v % 60;
            d.TempInterval = v;
        }
    }
    params.put(0, d);
}

// The file is chosen by the TempMain word in the buffer, so w must already hold the datalog item.
void reportDatalogItem(uint32_t* w, const LogSettings& s)
{
    if (s.reportedN)
        w[w[kTempMain] != 0 ? kMainNumParameters : kTempNumParameters] = uint32_t(*s.reportedN);
}

void reportDirectory(uint32_t* directory, int fileInUse, const LogSettings& s)
{
    // Main is word 0 and temp word 1, the order LogMemory::directory writes.
    if (s.reportedCount)
        directory[fileInUse != 0 ? 0 : 1] = *s.reportedCount;
}

}
