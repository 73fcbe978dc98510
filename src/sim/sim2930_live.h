#pragma once
// Live values of a simulated 2930: the 160 input-register values, derived
// from the configured sections, paths and level inputs and evolving with
// time (slow swings plus a little seeded noise).
#include "sim/sim2930_registers.h"

#include <array>
#include <cstdint>
#include <random>

namespace sim2930 {

inline constexpr int kLiveValues = 160;

// First value index of each live field in the input registers.
namespace live {
inline constexpr int SectionFlow = 0, SectionVolume = 5, SectionTemperature = 10, SectionLevel = 15,
                     SectionStatus = 20, TotalFlow = 25, TotalVolume = 26, PathVelocity = 27,
                     PathVSound = 37, PathGainDb = 47, PathGainPct = 57, PathSnr = 67,
                     PathEnvelopeFwd = 77, PathEnvelopeRev = 87, PathTravelFwd = 97,
                     PathTravelRev = 107, PathDeltaTime = 117, PathStatus = 127, LevelValue = 137,
                     LevelBits = 145, LevelStatus = 153;
}

// Status bits the simulated meter reports.
inline constexpr uint32_t kSectionValid = 1u << 0;
inline constexpr uint32_t kSectionFull = 1u << 4;
inline constexpr int kIntegrationShift = 5;
inline constexpr uint32_t kIntegrationPipe = 1;
inline constexpr uint32_t kIntegrationMultiplePath = 5;
inline constexpr uint32_t kPathActive = 1u << 0;

class LiveModel {
public:
    explicit LiveModel(uint64_t seed) : m_rng(seed) {}

    // The live values at `seconds` (a monotonic time) for the configuration
    // in `regs`. The meter measures in cycles: reads within one cycle see
    // the same values. Volumes integrate the flow since the previous cycle.
    std::array<uint32_t, kLiveValues> sample(const Registers& regs, double seconds);

    // The section's totalized volume now reads `value`.
    void setSectionVolume(int section, float value);

private:
    double noise(double scale);

    static constexpr double kCycleSeconds = 0.1;

    std::mt19937_64 m_rng;
    std::array<uint32_t, kLiveValues> m_values{};
    bool m_started = false;
    bool m_remeasure = false;
    double m_lastSeconds = 0;
    std::array<double, kSectionCount> m_volume{};
    std::array<double, kSectionCount> m_lastFlow{};
    std::array<bool, kSectionCount> m_volumeSet{};
};

}
