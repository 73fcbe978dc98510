#include "meter/live_simulation.h"

#include "datalog/status_words.h"
#include "params/parameter_set.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>

namespace {

// Six differences of two random integers below `bound`: a bell-shaped scatter.
int scatter(int bound)
{
    auto* rng = QRandomGenerator::global();
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += rng->bounded(bound) - rng->bounded(bound);
    return sum;
}

// c plus a scatter of width w, in hundredths.
double jitter(double centre, double width)
{
    return centre + scatter(std::max(1, static_cast<int>(100.0 * width))) / 100.0;
}

}  // namespace

void SimulateLive(LiveData& live, const ParameterSet& params, const LiveSimulation& how, int64_t& lastPollTime)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    int64_t elapsed = lastPollTime == 0 ? 0 : now - lastPollTime;
    if (elapsed < 2)
        elapsed = 0;
    if (!how.totalizeVolume || lastPollTime == 0 || elapsed > 0)
        lastPollTime = now;

    const float volScaling = params.system().VolScaling;
    live.TotalFlow = 0.0f;
    live.TotalVolume = 0.0f;
    for (int s = 0; s < std::min(how.sections, LiveData::kSections); ++s) {
        const SectionParams sect = params.record<SectionParams>(s);
        if (sect.PathEnable == 0) {
            if (!how.packedStatus)
                live.SectionStatus[s] = 0;
            continue;
        }
        const double volumeStep = double(elapsed) * live.SectionFlow[s];
        if (!how.totalizeVolume)
            live.SectionVolumeTotal[s] = float(volumeStep / (volScaling != 0.0f ? volScaling : 1.0f));
        else if (volScaling != 0.0f)
            live.SectionVolumeTotal[s] += float(volumeStep / volScaling);
        live.SectionFlow[s] = float(jitter(100, 2) * sect.PipeArea);
        live.SectionTemperature[s] = float(jitter(55, 1));
        live.SectionLevel[s] = float(jitter(15, 1));
        if (!how.packedStatus)
            live.SectionStatus[s] = status2930::SectionInUse;
        live.TotalFlow += live.SectionFlow[s];
        live.TotalVolume += live.SectionVolumeTotal[s];
    }
    if (how.packedStatus)
        live.PathWord = live.SectionWord = live.LevelWord = 0;
    if (!(AllPathEnable(params) & 1))
        return;
    for (int i = 0; i < LiveData::kPaths; ++i) {
        const int p = i + 1;
        if (!how.packedStatus)
            live.PathStatus[i] = 0;
        live.PathVelocity[i] = float(jitter(p, 0.1));
        live.PathVSound[i] = float(jitter(4800 + p, 1));
        live.PathGainDb[i] = float(jitter(p + 10, 0.2));
        live.PathGainPct[i] = float(jitter(p + 100, 2.5));
        live.PathSnr[i] = float(jitter(p + 30, 0.1));
        // Times in seconds; the scatter is in hundredths of a microsecond.
        live.PathEnvelopeFwd[i] = float((4369.0 + scatter(400) / 100.0) * 1e-6);
        live.PathEnvelopeRev[i] = float((4381.0 + scatter(400) / 100.0) * 1e-6);
        live.PathTravelFwd[i] = float((4369.0 + scatter(100) / 100.0) * 1e-6);
        live.PathTravelRev[i] = float((4381.0 + scatter(100) / 100.0) * 1e-6);
        live.PathDeltaTime[i] = live.PathTravelRev[i] - live.PathTravelFwd[i];
    }
}
