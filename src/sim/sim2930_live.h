#pragma once
// Live values of a simulated 2930: the 160 input-register values, derived
// from the configured sections, paths and level inputs and evolving with
// time (slow swings plus a little seeded noise).
#include "datalog/status_words.h"
#include "sim/sim2930_registers.h"

#include <array>
#include <cstdint>
#include <random>

namespace sim2930 {

inline constexpr int kLiveValues = map::input::Values;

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
