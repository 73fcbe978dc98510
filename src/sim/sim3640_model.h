#pragma once
// What a simulated 3640 measures and keeps: live values that follow its
// configured sections and paths, its real-time clock, its data log (main and
// temporary files of logged records) and received-signal waveforms.
//
// Everything is a pure function of the parameter set and a time, so the live
// item, the log records and the waveforms agree with each other and tests can
// ask for any instant.
#include "meter/map_3640.h"
#include "params/parameter_set.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim3640 {

// The live item's layout and the item places are the meter's own tables
// (map3640). The simulator still checks them independently: its tests read
// the items by the word numbers of the meter's documentation.
inline constexpr int kLiveWords = map3640::live::Words;
inline constexpr int kSections = map3640::SectionCount;
inline constexpr int kLevels = map3640::LevelCount;
inline constexpr int kPaths = PathCount;

// The live item as the meter sends it (130 words, floats and status words).
using LiveItem = std::array<uint32_t, kLiveWords>;

// Seconds since 1970 (UTC) with a fraction.
using Instant = double;

class Measurement {
public:
    // `start` is when the totalized volumes were zero (plus SectionVolume).
    explicit Measurement(const ParameterSet& params, Instant start);
    // The live item at an instant.
    LiveItem liveAt(Instant t) const;
    // Makes section's totalized volume read `value` at instant t.
    void setSectionVolume(int section, float value, Instant t);

    float pathVelocity(int path, Instant t) const;
    float soundVelocity(Instant t) const;
    // Whether the path belongs to any section.
    bool pathInUse(int path) const;
    int sectionOfPath(int path) const;    // -1 when none
    float sectionFlow(int section, Instant t) const;
    float sectionVolume(int section, Instant t) const;
    float sectionLevel(int section, Instant t) const;
    float sectionTemperature(int section, Instant t) const;

    // The totalized volume before it is cut to a single.
    double volumeAt(int section, Instant t) const;

private:
    struct Snapshot;
    Snapshot snapshot() const;
    static float soundVelocity(const Snapshot& k, Instant t);
    static float pathVelocity(const Snapshot& k, int path, Instant t);
    static float sectionFlow(const Snapshot& k, int section, Instant t);
    static float sectionLevel(const Snapshot& k, int section, Instant t);
    double volumeAt(const Snapshot& k, int section, Instant t) const;
    const ParameterSet& params() const { return *m_params; }

    const ParameterSet* m_params;
    Instant m_start;
    std::array<double, kSections> m_volumeOffset{};
};

// LogTimeWord: bit 0 afternoon, 1-4 seconds / 10, 5-10 minutes, 11-15 hours,
// 16-20 day, 21-24 month, 25-31 two-digit year.
struct LogTime {
    int year = 0;          // full year
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool afternoon = false;
};
uint32_t encodeLogTime(const LogTime& t);
LogTime decodeLogTime(uint32_t word);
// The local calendar time of an instant as the meter logs it: seconds cut to
// tens, hours 1-12 with the afternoon flag in 12-hour mode.
LogTime logTimeOf(Instant t, bool twelveHour);

// 12-hour clock conversions (12 AM is hour 0, 12 PM hour 12).
int toTwelveHour(int hour24, bool& afternoon);
int fromTwelveHour(int hour12, bool afternoon);

// The settings of one log file, taken from DatalogParams.
struct LogLayout {
    bool logStatus = false;
    int32_t variables = 0;      // LoggedVariables
    int32_t channels = 0;       // bits 0-3 sections 1-4, bits 4-13 paths 1-10
    int intervalSeconds = 0;
    int valuesPerRecord() const;
};
LogLayout mainLayout(const DatalogParams& d);
LogLayout tempLayout(const DatalogParams& d);

// One logged record of N words.
std::vector<uint32_t> buildRecord(const LogLayout& layout, const Measurement& m, Instant t, bool twelveHour);

inline constexpr int kMainCapacity = 196560;   // values
inline constexpr int kTempCapacity = 16384;
inline constexpr int kMainBlockWords = 16380;
inline constexpr int kTempBlockWords = 4096;
inline constexpr int kDirectoryWords = 19;

// The two log files, filled with a few days of records that end at `now`.
class LogMemory {
public:
    // `records` (when given) fills the file TempMain names with that many.
    void rebuild(const DatalogParams& d, const Measurement& m, Instant now, bool twelveHour,
                 std::optional<int64_t> records = std::nullopt);
    // 1 = main, 0 = temporary (the TempMain word's meaning).
    const std::vector<uint32_t>& file(int log) const { return log == 1 ? m_main : m_temp; }
    std::array<uint32_t, kDirectoryWords> directory() const;
    // Words of block `block` of a file from word `offset` within the block;
    // words beyond what the file holds read as 0.
    std::vector<uint32_t> read(int log, int block, int offset, int words) const;
    int blockLength(int log) const;

private:
    std::vector<uint32_t> m_main, m_temp;
    int m_mainN = 1, m_tempN = 1;
};

// 500 forward then 500 reverse samples in ADC units (0-255) of the first
// path enabled in section 1 (else the first path in use). zoom 1-8 spaces
// the samples; option 0 the waveform, 1 its envelope.
std::array<float, 1000> waveform(const ParameterSet& params, const Measurement& m, Instant t, int zoom, int option);

// The meter's clock: the PC's local time plus an offset the PC may set.
class MeterClock {
public:
    std::array<int32_t, 10> read(Instant now) const;
    void set(const std::array<int32_t, 10>& words, Instant now);
    bool twelveHour() const { return m_twelveHour; }
    void setTwelveHour(bool on) { m_twelveHour = on; }
    Instant meterTime(Instant now) const { return now + m_offset; }

private:
    double m_offset = 0;
    bool m_twelveHour = false;
};

} // namespace sim3640
