#pragma once
// The status words inside LiveData.
//
// 3640 packed words: PathWord bits p / p+10 / p+20 (fail, out of water,
// velocity error of path p+1); SectionWord bits s / s+4 / s+8 / s+12 (in use,
// failed, substitution, learn mode), 16+3s..18+3s integration method, s+28
// full; LevelWord bits 3c..3c+2 level code of channel c+1, p+12 detection
// method "ZC" of path p+1.
//
// 2930 words: SectionStatus bit 0 in use, 1 failed, 2 substitution, 3 learn
// mode, 4 full, 5-7 integration method; PathStatus bit 0 active, 1 fail,
// 2 out of water, 3 velocity error, 4 "ZC"; LevelStatus bits 0-2 the code.
#include <QString>
#include <cstdint>

struct LiveData;

// The bits by name; the meter families, the simulator and the data-set
// readers all use these.
namespace status2930 {
inline constexpr int32_t SectionInUse = 1 << 0;
inline constexpr int32_t SectionFailed = 1 << 1;
inline constexpr int32_t SectionSubstitution = 1 << 2;
inline constexpr int32_t SectionLearn = 1 << 3;
inline constexpr int32_t SectionFull = 1 << 4;
inline constexpr int SectionMethodShift = 5;
inline constexpr int32_t SectionMethodMask = 7;     // after the shift
inline constexpr int32_t PathActive = 1 << 0;
inline constexpr int32_t PathFail = 1 << 1;
inline constexpr int32_t PathOutOfWater = 1 << 2;
inline constexpr int32_t PathVelocityError = 1 << 3;
inline constexpr int32_t PathZeroCrossing = 1 << 4;

constexpr int32_t sectionMethod(int32_t status) { return (status >> SectionMethodShift) & SectionMethodMask; }
// The path's status code: the word without its active bit, 0 when inactive.
constexpr int32_t pathCode(int32_t status) { return (status & PathActive) ? status / 2 : 0; }
}

// Bit numbers in the 3640's packed words, for section s (0-3), path p (0-9)
// and level input c (0-3).
namespace status3640 {
inline constexpr int PathFailBit = 0;               // PathWord, + p
inline constexpr int PathOutOfWaterBit = 10;
inline constexpr int PathVelocityErrorBit = 20;
inline constexpr int SectionValidBit = 0;           // SectionWord, + s
inline constexpr int SectionFailedBit = 4;
inline constexpr int SectionSubstitutionBit = 8;
inline constexpr int SectionLearnBit = 12;
inline constexpr int SectionMethodBit = 16;         // + 3 s, three bits
inline constexpr int SectionFullBit = 28;
inline constexpr int LevelStatusBit = 0;            // LevelWord, + 3 c, three bits
inline constexpr int ZeroCrossingBit = 12;          // LevelWord, + p
inline constexpr int SectionCount = 4;
inline constexpr int LevelCount = 4;

constexpr bool bit(int32_t word, int n) { return n >= 0 && n < 32 && ((uint32_t(word) >> n) & 1u); }
constexpr int32_t threeBits(int32_t word, int n) { return n >= 0 && n < 30 ? int32_t((uint32_t(word) >> n) & 7u) : 0; }
constexpr int32_t mask(int n) { return int32_t(1u << n); }
constexpr int sectionMethodBit(int s) { return SectionMethodBit + 3 * s; }
constexpr int levelStatusBit(int c) { return LevelStatusBit + 3 * c; }
}

// Writes the 2930 words of `live` from the three 3640 words: paths 1..10,
// sections 1..4 (section 5 becomes 0), level channels 1..4 (5..8 become 0).
void ConvertThreeWordStatus(int32_t pathWord, int32_t sectionWord, int32_t levelWord, LiveData& live);

// "Good", "< minMA", "L Fail", "NG Paths", "> MaxLyr", "< Lvl Low", "S Fail", else "Unknown".
QString LevelStatusName(int code);
// 1 "Pipe", 2 "Manning", 3 "Single Path", 5 "Multiple Path", else "Unknown".
QString IntegrationMethodName(int code);
