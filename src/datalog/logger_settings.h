#pragma once
// The meter's data logger as DatalogParams describe it: which file, which
// sections, paths and variables, how often; what a record of such a file
// holds and how long the memory lasts.
//
//   LoggedVariables        the 16 variable bits (the box names below)
//   ValuesPerRecord()      N of a 3640 log file
//   CapacityLine()         "Memory Capacity = 58 Weeks, 3 Days, 12 Hours. 5 Variables Chosen"
//   ExtractionCount()      values chosen for a 2930 extraction (0 refuses it)
//   FileSettings()         one file's words out of / into DatalogParams
//
// Channel words: the 3640 logger uses bits 0-3 for sections 1-4 and bits
// 4-13 for paths 1-10; a 2930 extraction bits 0-4 for sections 1-5 and
// bits 5-14 for paths 1-10.
#include "params/records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace logvar {
enum Bit : int {
    SectionFlow = 0,
    SectionLevel = 1,
    SectionVolume = 2,
    SectionTemperature = 3,
    SumOfFlows = 4,
    SumOfVolumes = 5,
    PathVelocity = 6,
    PathSoundVelocity = 7,
    GainDb = 8,
    GainPct = 9,
    SignalToNoise = 10,
    EnvelopeTime = 11,   // two words: forward, reverse
    TravelTime = 12,     // two words: forward, reverse
    TimeDifference = 13,
    LevelInput = 14,     // four words (3640) / eight (2930)
    LevelBits = 15,      // likewise
};
inline constexpr int kCount = 16;
inline constexpr int32_t kAll = 0xFFFF;
inline bool has(int32_t variables, int bit) { return ((variables >> bit) & 1) != 0; }
}

// The box texts, by bit: "Section Flow", ..., "Individual Level Bits".
const std::array<const char*, logvar::kCount>& LoggedVariableNames();
// The bit of a box text (case ignored) or of its number "0".."15".
std::optional<int> LoggedVariableBit(const QString& text);

inline constexpr int kLoggerSections = 4;     // 3640
inline constexpr int kExtractSections = 5;    // 2930
inline constexpr int kLogPaths = 10;
inline constexpr int kPathShift3640 = 4;
inline constexpr int kPathShift2930 = 5;
inline constexpr int32_t kChannelMask3640 = 0x3FFF;

inline constexpr int kMainMemoryValues = 196560;
inline constexpr int kTempMemoryValues = 16384;
inline constexpr int kMainBlockWords = 16380;
inline constexpr int kTempBlockWords = 4096;

enum class LogFile : int32_t { Temporary = 0, Main = 1 };
// The file the TempMain word names: 0 temporary, anything else main.
inline LogFile LogFileOf(int32_t tempMain) { return tempMain == 0 ? LogFile::Temporary : LogFile::Main; }
inline int MemoryValues(LogFile f) { return f == LogFile::Main ? kMainMemoryValues : kTempMemoryValues; }
inline int BlockSizeWords(LogFile f) { return f == LogFile::Main ? kMainBlockWords : kTempBlockWords; }
inline const char* LogFileName(LogFile f) { return f == LogFile::Main ? "main" : "temporary"; }

// The words of one log file.
struct LogFileSettings {
    bool logStatus = false;
    bool circularStop = false;   // stop logging when the memory is full
    int32_t hours = 0, minutes = 0, seconds = 0;
    int32_t intervalWord = 0;    // the interval in seconds as stored
    int32_t valuesPerRecord = 0; // N as stored
    int32_t variables = 0;       // LoggedVariables
    int32_t channels = 0;        // 3640 layout

    // hours x 3600 + minutes x 60 + seconds, without overflow.
    int64_t intervalSeconds() const { return int64_t(hours) * 3600 + int64_t(minutes) * 60 + int64_t(seconds); }
};
LogFileSettings FileSettings(const DatalogParams& params, LogFile file);
// Stores the words of one file as the setup does: flags, interval parts, the
// interval in seconds, masks, N (computed from the masks) and that file's
// spare word 0. TempMain is not touched.
void StoreFileSettings(DatalogParams& params, LogFile file, const LogFileSettings& settings);

// N of a 3640 record: the time stamp, three status words when logged, then
// the values the masks select.
int ValuesPerRecord(bool logStatus, int32_t variables, int32_t channels3640);
inline int ValuesPerRecord(const LogFileSettings& s) { return ValuesPerRecord(s.logStatus, s.variables, s.channels); }

// "Memory Capacity = " with the weeks, days and hours of (memory / N) records
// at the interval, each part only when above 0, then N and " Variables Chosen".
QString CapacityLine(LogFile file, int64_t intervalSeconds, int valuesPerRecord);

// Values a 2930 extraction keeps per record: 3 for the status, the section
// variables per ticked section 1-5, the totals, the path variables per ticked
// path (envelope and travel times two each), 8 per level variable.
int ExtractionCount(bool logStatus, int32_t channels2930, int32_t variables);

// Ticked channel numbers of a word: sections from 1, paths from 1.
inline bool SectionTicked(int32_t channels, int section1) { return ((channels >> (section1 - 1)) & 1) != 0; }
inline bool PathTicked(int32_t channels, int shift, int path1) { return ((channels >> (shift + path1 - 1)) & 1) != 0; }
