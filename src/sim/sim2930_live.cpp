#include "sim/sim2930_live.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace sim2930 {
namespace {

namespace input = map::input;

// The integration methods the simulated meter reports (codes of the status word).
constexpr uint32_t kIntegrationPipe = 1;
constexpr uint32_t kIntegrationMultiplePath = 5;

// Narrows to float first and keeps the bit pattern, so 1.0 becomes 0x3F800000 and not the integer
// 1.
uint32_t f2w(double v) { return std::bit_cast<uint32_t>(float(v)); }

// Sine between -1 and 1, with the phase in radians. Period 900 and phase 0 peak at 225 seconds.
double swing(double seconds, double period, double phase)
{
    return std::sin(2.0 * std::numbers::pi * seconds / period + phase);
}

}

double LiveModel::noise(double scale)
{
    // A fresh distribution per call carries no spare value over, so the result depends on m_rng
    // alone; the scale must be above 0.
    std::normal_distribution<double> n(0.0, scale);
    return n(m_rng);
}

void LiveModel::setSectionVolume(int section, float value)
{
    if (section < 0 || section >= kSectionCount)
        return;
    m_volume[size_t(section)] = value;
    // Marked as set so that sample() does not replace the value with the one in the configuration
    // registers.
    m_volumeSet[size_t(section)] = true;
    // Without this, a read inside the current cycle would still return the old volume.
    m_remeasure = true;
}

std::array<uint32_t, kLiveValues> LiveModel::sample(const Registers& regs, double seconds)
{
    if (m_started && !m_remeasure && seconds >= m_lastSeconds && seconds - m_lastSeconds < kCycleSeconds)
        return m_values;
    m_remeasure = false;
    std::array<uint32_t, kLiveValues> out{};
    const double dt = m_started ? std::max(0.0, seconds - m_lastSeconds) : 0.0;
    m_started = true;
    m_lastSeconds = seconds;

    const bool english = regs.integer(systemField(offsetof(SystemParams, EnglishMetric))) == 0;
    const bool openChannel = regs.integer(systemField(offsetof(SystemParams, PipeOC))) == 1;
    const double flowScaling = regs.real(systemField(offsetof(SystemParams, FlowScaling)));
    double volScaling = regs.real(systemField(offsetof(SystemParams, VolScaling)));
    if (!(std::isfinite(volScaling) && volScaling > 0))
        volScaling = 1.0;

    // Level inputs in use by any section.
    uint32_t levelMask = 0;
    for (int s = 0; s < kSectionCount; ++s)
        if (regs.integer(sectionField(s, offsetof(SectionParams, PathEnable))) != 0)
            levelMask |= regs.word(sectionField(s, offsetof(SectionParams, LevelEnable)));
    std::array<double, kLevelCount> level{};
    for (int i = 0; i < kLevelCount; ++i) {
        if (!(levelMask & (1u << i)))
            continue;
        level[size_t(i)] = (english ? 5.0 : 1.5) + 0.1 * i + 0.05 * swing(seconds, 900, i) + noise(0.002);
        out[size_t(input::LevelValue + i)] = f2w(level[size_t(i)]);
    }

    const double soundSpeed = (english ? 4860.0 : 1481.0) * (1.0 + 0.001 * swing(seconds, 3600, 0));
    double totalFlow = 0, totalVolume = 0;
    uint32_t pathsSeen = 0;
    for (int s = 0; s < kSectionCount; ++s) {
        const auto field = [s](std::size_t offset) { return sectionField(s, offset); };
        const uint32_t pathMask = regs.word(field(offsetof(SectionParams, PathEnable)));
        if (!m_volumeSet[size_t(s)]) {
            m_volume[size_t(s)] = regs.real(field(offsetof(SectionParams, SectionVolume)));
            m_volumeSet[size_t(s)] = true;
        }
        if (pathMask == 0) {
            m_lastFlow[size_t(s)] = 0;
            continue;
        }
        m_volume[size_t(s)] += dt * m_lastFlow[size_t(s)] / volScaling;

        const double sectionVelocity = (english ? 3.0 : 0.9) * (1.0 + 0.15 * s) * (1.0 + 0.05 * swing(seconds, 600, s));
        double velocitySum = 0;
        int pathCount = 0;
        for (int p = 0; p < kPathCount; ++p) {
            if (!(pathMask & (1u << p)) || (pathsSeen & (1u << p)))
                continue;
            pathsSeen |= 1u << p;

            const double v = sectionVelocity * (0.92 + 0.04 * (p % 4)) * (1.0 + noise(0.005));
            double length = regs.real(pathField(p, offsetof(PathParams, Length)));
            if (!(std::isfinite(length) && length > 0))
                length = 10.0;
            double angle = regs.real(pathField(p, offsetof(PathParams, Angle)));
            if (!std::isfinite(angle))
                angle = 45.0;
            const double along = v * std::cos(angle * std::numbers::pi / 180.0);
            const double c = soundSpeed + noise(0.2);
            const double fwd = length / (c + along);
            const double rev = length / std::max(c - along, 1.0);
            out[size_t(input::PathVelocity + p)] = f2w(v);
            out[size_t(input::PathVSound + p)] = f2w(c);
            out[size_t(input::PathGainDb + p)] = f2w(30.0 + 2.0 * p + noise(0.2));
            out[size_t(input::PathGainPct + p)] = f2w(40.0 + 3.0 * p + noise(0.5));
            out[size_t(input::PathSnr + p)] = f2w(35.0 - 0.5 * p + noise(0.3));
            out[size_t(input::PathEnvelopeFwd + p)] = f2w(fwd + 4e-6);
            out[size_t(input::PathEnvelopeRev + p)] = f2w(rev + 4e-6);
            out[size_t(input::PathTravelFwd + p)] = f2w(fwd);
            out[size_t(input::PathTravelRev + p)] = f2w(rev);
            out[size_t(input::PathDeltaTime + p)] = f2w(rev - fwd);
            out[size_t(input::PathStatus + p)] = uint32_t(status2930::PathActive);
            velocitySum += v;
            ++pathCount;
        }

        const double flow = pathCount ? velocitySum / pathCount * regs.real(field(offsetof(SectionParams, PipeArea))) * flowScaling : 0.0;
        m_lastFlow[size_t(s)] = flow;

        double sectionLevel = regs.real(field(offsetof(SectionParams, LevelManualVal)));
        const uint32_t levels = regs.word(field(offsetof(SectionParams, LevelEnable)));
        if (regs.integer(field(offsetof(SectionParams, LevelManual))) == 0 && levels != 0) {
            double sum = 0;
            int n = 0;
            for (int i = 0; i < kLevelCount; ++i)
                if (levels & (1u << i)) {
                    sum += level[size_t(i)];
                    ++n;
                }
            if (n)
                sectionLevel = sum / n;
        }

        uint32_t status = uint32_t(status2930::SectionInUse);
        status |= (openChannel ? kIntegrationMultiplePath : kIntegrationPipe) << status2930::SectionMethodShift;
        if (!openChannel)
            status |= uint32_t(status2930::SectionFull);

        out[size_t(input::SectionFlow + s)] = f2w(flow);
        out[size_t(input::SectionVolume + s)] = f2w(m_volume[size_t(s)]);
        out[size_t(input::SectionTemperature + s)] = f2w((english ? 55.0 : 12.8) + 0.5 * swing(seconds, 3600, s) + noise(0.01));
        out[size_t(input::SectionLevel + s)] = f2w(sectionLevel);
        out[size_t(input::SectionStatus + s)] = status;
        totalFlow += flow;
        totalVolume += m_volume[size_t(s)];
    }
    out[input::TotalFlow] = f2w(totalFlow);
    out[input::TotalVolume] = f2w(totalVolume);
    m_values = out;
    return out;
}

}
