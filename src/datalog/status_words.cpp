/*
 * Repacks three packed status words into the path, section and level words of LiveData, and gives
 * level and method codes their display names. The level codes are stored as they are, while a
 * section's method code has to be taken out of its word with sectionMethod before it can be named.
 * Nothing is kept between calls.
 */
#include "datalog/status_words.h"

#include "params/live_data.h"

void ConvertThreeWordStatus(int32_t w1, int32_t w2, int32_t w3, LiveData& live)
{
    using namespace status3640;
    for (int p = 0; p < LiveData::kPaths; ++p) {
        int32_t s = (bit(w1, p + PathFailBit) ? status2930::PathFail : 0) |
                    (bit(w1, p + PathOutOfWaterBit) ? status2930::PathOutOfWater : 0) |
                    (bit(w1, p + PathVelocityErrorBit) ? status2930::PathVelocityError : 0) |
                    (bit(w3, p + ZeroCrossingBit) ? status2930::PathZeroCrossing : 0);
        // A path with no fault bit stays 0, without even the active bit. Fail plus out of water
        // gives 2 + 4 = 6, then 7 here, and pathCode reads that back as 3.
        if (s != 0)
            s |= status2930::PathActive;
        live.PathStatus[p] = s;
    }
    for (int s = 0; s < LiveData::kSections; ++s)
        live.SectionStatus[s] = 0;
    for (int s = 0; s < SectionCount; ++s) {
        // For s = 1 the method is in bits 19 to 21 of w2; method 2 becomes 2 << 5 = 64, or 65 with
        // the in-use bit.
        live.SectionStatus[s] = (bit(w2, s + SectionValidBit) ? status2930::SectionInUse : 0) |
                                (bit(w2, s + SectionFailedBit) ? status2930::SectionFailed : 0) |
                                (bit(w2, s + SectionSubstitutionBit) ? status2930::SectionSubstitution : 0) |
                                (bit(w2, s + SectionLearnBit) ? status2930::SectionLearn : 0) |
                                (bit(w2, s + SectionFullBit) ? status2930::SectionFull : 0) |
                                threeBits(w2, sectionMethodBit(s)) << status2930::SectionMethodShift;
    }
    for (int c = 0; c < LiveData::kLevels; ++c)
        live.LevelStatus[c] = c < LevelCount ? threeBits(w3, levelStatusBit(c)) : 0;
}

QString LevelStatusName(int code)
{
    static const char* const names[] = {"Good", "< minMA", "L Fail", "NG Paths", "> MaxLyr", "< Lvl Low", "S Fail"};
    // Three bits can also hold 7, which has no entry in the table.
    return (code >= 0 && code < 7) ? QString::fromLatin1(names[code]) : QStringLiteral("Unknown");
}

QString IntegrationMethodName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Pipe");
    case 2: return QStringLiteral("Manning");
    case 3: return QStringLiteral("Single Path");
    case 5: return QStringLiteral("Multiple Path");
    default: return QStringLiteral("Unknown");
    }
}
