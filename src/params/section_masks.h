#pragma once
#include "params/records.h"

#include <cstdint>

// The section structure a live record is written by: a section is in use
// when its PathEnable is not 0.
struct SectionMasks {
    int sections = 0;   // 4 (3640) or 5 (2930 family)
    int levels = 0;     // 4 or 8 level channels
    int32_t pathEnable[MaxSections] = {};
    int32_t levelEnable[MaxSections] = {};
};
