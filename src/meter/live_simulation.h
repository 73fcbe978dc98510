#pragma once
// The simulated poll both families offer (Poll with simulate set): plausible
// live values around fixed centres, so the live displays run without a
// meter. The values mean nothing beyond that.
#include "params/live_data.h"

#include <cstdint>

class ParameterSet;

struct LiveSimulation {
    int sections = 0;
    // 2930 family: a section's volume adds up over the polls, and the time
    // base stays when a poll follows within 2 s. 3640: each poll's volume is
    // the flow over the time since the previous poll.
    bool totalizeVolume = false;
    // 2930 family: one status word per section and path; 3640: the three
    // packed words, cleared.
    bool packedStatus = false;
};

// Fills `live` from the parameter set's sections and paths; `lastPollTime`
// (seconds since 1970, 0 before the first poll) is the family's time base.
void SimulateLive(LiveData& live, const ParameterSet& params, const LiveSimulation& how, int64_t& lastPollTime);
