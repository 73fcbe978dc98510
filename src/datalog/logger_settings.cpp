#include "datalog/logger_settings.h"

#include <bit>

const std::array<const char*, logvar::kCount>& LoggedVariableNames()
{
    static const std::array<const char*, logvar::kCount> names = {
        "Section Flow",           "Section Level",          "Section Volume",         "Section Temperature",
        "Sum of Section Flows",   "Sum of Section Volumes", "Path velocity",          "Path velocity of sound",
        "Gain (dB)",              "Gain (%)",               "Signal-to-Noise ratio",  "Path envelope time",
        "Path travel time",       "Path time difference",   "Individual Level Input", "Individual Level Bits",
    };
    return names;
}

std::optional<int> LoggedVariableBit(const QString& text)
{
    const QString t = text.trimmed();
    bool number = false;
    const int bit = t.toInt(&number);
    if (number)
        return bit >= 0 && bit < logvar::kCount ? std::optional<int>(bit) : std::nullopt;
    const auto& names = LoggedVariableNames();
    for (int i = 0; i < logvar::kCount; ++i)
        if (t.compare(QLatin1String(names[size_t(i)]), Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

LogFileSettings FileSettings(const DatalogParams& d, LogFile file)
{
    LogFileSettings s;
    if (file == LogFile::Main) {
        s.logStatus = d.MainLogStatus != 0;
        s.circularStop = d.TMainCircularStop != 0;
        s.hours = d.MainHour;
        s.minutes = d.MainMinute;
        s.seconds = d.MainSecond;
        s.intervalWord = d.MainInterval;
        s.valuesPerRecord = d.MainNumParameters;
        s.variables = d.MainParameterEnable;
        s.channels = d.MainSectionEnable;
    } else {
        s.logStatus = d.TempLogStatus != 0;
        s.circularStop = d.TempCircularStop != 0;
        s.hours = d.TempHour;
        s.minutes = d.TempMinute;
        s.seconds = d.TempSecond;
        s.intervalWord = d.TempInterval;
        s.valuesPerRecord = d.TempNumParameters;
        s.variables = d.TempParameterEnable;
        s.channels = d.TempSectionEnable;
    }
    return s;
}

void StoreFileSettings(DatalogParams& d, LogFile file, const LogFileSettings& s)
{
    const int32_t n = ValuesPerRecord(s);
    // The setup's interval controls stay within a day, so the sum fits.
    const auto interval = int32_t(s.intervalSeconds());
    if (file == LogFile::Main) {
        d.MainLogStatus = s.logStatus ? 1 : 0;
        d.TMainCircularStop = s.circularStop ? 1 : 0;
        d.MainHour = s.hours;
        d.MainMinute = s.minutes;
        d.MainSecond = s.seconds;
        d.MainInterval = interval;
        d.MainNumParameters = n;
        d.MainParameterEnable = s.variables;
        d.MainSectionEnable = s.channels;
        d.Unnamed1 = 0;
    } else {
        d.TempLogStatus = s.logStatus ? 1 : 0;
        d.TempCircularStop = s.circularStop ? 1 : 0;
        d.TempHour = s.hours;
        d.TempMinute = s.minutes;
        d.TempSecond = s.seconds;
        d.TempInterval = interval;
        d.TempNumParameters = n;
        d.TempParameterEnable = s.variables;
        d.TempSectionEnable = s.channels;
        d.Unnamed2 = 0;
    }
}

namespace {
int bitsSet(int32_t word, int shift, int count)
{
    return std::popcount(uint32_t(word >> shift) & ((1u << count) - 1u));
}

// Words per ticked path: bits 6-13, envelope and travel times counting two.
int pathValues(int32_t v)
{
    using namespace logvar;
    return has(v, PathVelocity) + has(v, PathSoundVelocity) + has(v, GainDb) + has(v, GainPct) +
           has(v, SignalToNoise) + 2 * has(v, EnvelopeTime) + 2 * has(v, TravelTime) + has(v, TimeDifference);
}

int sectionValues(int32_t v)
{
    using namespace logvar;
    return has(v, SectionFlow) + has(v, SectionLevel) + has(v, SectionVolume) + has(v, SectionTemperature);
}
}

int ValuesPerRecord(bool logStatus, int32_t v, int32_t channels)
{
    using namespace logvar;
    int n = 1 + (logStatus ? 3 : 0);
    n += sectionValues(v) * bitsSet(channels, 0, kLoggerSections);
    n += has(v, SumOfFlows) + has(v, SumOfVolumes);
    n += pathValues(v) * bitsSet(channels, kPathShift3640, kLogPaths);
    n += 4 * has(v, LevelInput) + 4 * has(v, LevelBits);
    return n;
}

int ExtractionCount(bool logStatus, int32_t channels, int32_t v)
{
    using namespace logvar;
    int n = logStatus ? 3 : 0;
    n += sectionValues(v) * bitsSet(channels, 0, kExtractSections);
    n += has(v, SumOfFlows) + has(v, SumOfVolumes);
    n += pathValues(v) * bitsSet(channels, kPathShift2930, kLogPaths);
    n += 8 * has(v, LevelInput) + 8 * has(v, LevelBits);
    return n;
}

QString CapacityLine(LogFile file, int64_t intervalSeconds, int n)
{
    const int64_t records = n > 0 ? MemoryValues(file) / n : 0;
    const int64_t duration = records * intervalSeconds;
    const int64_t weeks = duration / 604800;
    const int64_t days = (duration % 604800) / 86400;
    const int64_t hours = (duration % 86400) / 3600;
    QString text = QStringLiteral("Memory Capacity = ");
    if (weeks > 0)
        text += QString::number(weeks) + QStringLiteral(" Weeks, ");
    if (days > 0)
        text += QString::number(days) + QStringLiteral(" Days, ");
    if (hours > 0)
        text += QString::number(hours) + QStringLiteral(" Hours. ");
    return text + QString::number(n) + QStringLiteral(" Variables Chosen");
}
