#pragma once
// A meter's live values as the live poll, a data-set record or a binary log
// record fills them. A value not reported is NoValue.
#include "params/records.h"

#include <cstddef>
#include <cstdint>

// The latest live values of a meter. The first 644 bytes are the 2930
// family's layout (input registers 1-320 plus the eighth level status, and
// the body of a binary log record); the three packed words of the 3640 follow.
struct LiveData {
    static constexpr int kSections = MaxSections;
    static constexpr int kPaths = PathCount;
    static constexpr int kLevels = MaxLevels;

    float SectionFlow[kSections];
    float SectionVolumeTotal[kSections];
    float SectionTemperature[kSections];
    float SectionLevel[kSections];
    int32_t SectionStatus[kSections];
    float TotalFlow;
    float TotalVolume;
    float PathVelocity[kPaths];
    float PathVSound[kPaths];
    float PathGainDb[kPaths];
    float PathGainPct[kPaths];
    float PathSnr[kPaths];
    float PathEnvelopeFwd[kPaths];
    float PathEnvelopeRev[kPaths];
    float PathTravelFwd[kPaths];
    float PathTravelRev[kPaths];
    float PathDeltaTime[kPaths];
    int32_t PathStatus[kPaths];
    float LevelValue[kLevels];
    int32_t LevelBits[kLevels];
    int32_t LevelStatus[kLevels];
    // 3640 only: packed status words standing in for the three arrays above.
    int32_t PathWord;
    int32_t SectionWord;
    int32_t LevelWord;

    // Bytes of the 2930 layout, and how many 32-bit values the live poll fills.
    static constexpr std::size_t k2930Bytes = 644;
    static constexpr int kPolledValues = 160;
};
static_assert(offsetof(LiveData, SectionStatus) == 80);
static_assert(offsetof(LiveData, TotalFlow) == 100);
static_assert(offsetof(LiveData, PathVelocity) == 108);
static_assert(offsetof(LiveData, PathStatus) == 508);
static_assert(offsetof(LiveData, LevelValue) == 548);
static_assert(offsetof(LiveData, LevelStatus) == 612);
static_assert(offsetof(LiveData, PathWord) == LiveData::k2930Bytes);
static_assert(sizeof(LiveData) == LiveData::k2930Bytes + 12);
