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

namespace status2930 {
inline constexpr int32_t SectionInUse = 1 << 0;
inline constexpr int32_t SectionFailed = 1 << 1;
inline constexpr int32_t SectionSubstitution = 1 << 2;
inline constexpr int32_t SectionLearn = 1 << 3;
inline constexpr int32_t SectionFull = 1 << 4;
inline constexpr int SectionMethodShift = 5;
inline constexpr int32_t PathActive = 1 << 0;
inline constexpr int32_t PathFail = 1 << 1;
inline constexpr int32_t PathOutOfWater = 1 << 2;
inline constexpr int32_t PathVelocityError = 1 << 3;
inline constexpr int32_t PathZeroCrossing = 1 << 4;
}

// Writes the 2930 words of `live` from the three 3640 words: paths 1..10,
// sections 1..4 (section 5 becomes 0), level channels 1..4 (5..8 become 0).
void ConvertThreeWordStatus(int32_t pathWord, int32_t sectionWord, int32_t levelWord, LiveData& live);

// "Good", "< minMA", "L Fail", "NG Paths", "> MaxLyr", "< Lvl Low", "S Fail", else "Unknown".
QString LevelStatusName(int code);
// 1 "Pipe", 2 "Manning", 3 "Single Path", 5 "Multiple Path", else "Unknown".
QString IntegrationMethodName(int code);
