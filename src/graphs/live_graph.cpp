/*
 * Reads the meter's current readings by variable number and hands one poll of them to the graph
 * control. AppendLivePoll takes each record's value from LiveGraphValue, which asks SectionOfPath
 * for the section when the variable belongs to a path. The control gets the whole poll in one call
 * where that is possible, else one call per present value.
 */
#include "graphs/live_graph.h"

#include "meter/meter.h"

#include <algorithm>
#include <cmath>

int SectionOfPath(CMeter& meter, int path)
{
    const int sections = meter.sectionCount();
    for (int s = 0; s < sections; ++s)
        if (meter.GetPathEnable(s) & (1 << path))
            return s;
    for (int s = 0; s < sections; ++s)
        if (meter.GetPathEnable(s) != 0)
            return s;
    return 0;
}

float LiveGraphValue(CMeter& meter, int k)
{
    if (k == 0)
        return meter.GetTotalFlow();
    if (k <= 5)
        return meter.GetSectionFlow(k - 1);
    if (k <= 10)
        return meter.GetSectionTemperature(k - 6);
    if (k <= 15)
        return meter.GetSectionLevel(k - 11);
    if (k <= 23)
        return meter.GetLevelValue(k - 16);
    if (k >= kGraphVariables)
        return NoValue;
    // Variables from 24 on come in groups of ten paths: k = 47 gives 23, so group 2 and path 3,
    // the gain in percent of path 3.
    const int group = (k - 24) / 10, path = (k - 24) % 10;
    const int s = SectionOfPath(meter, path);
    switch (group) {
    case 0: return meter.GetPathVelocity(s, path);
    case 1: return meter.GetPathGainDb(s, path);
    case 2: return meter.GetPathGainPercent(s, path);
    case 3: return meter.GetPathSnr(s, path);
    default: return meter.GetSoundVelocity(s, path);
    }
}

void AppendLivePoll(GraphControl& graph, CMeter& meter, std::vector<PlottedSeries>& records, double t)
{
    const int n = int(records.size());
    std::vector<double> xs(size_t(n), t), ys(size_t(n), 0.0);
    std::vector<bool> has(size_t(n), false);
    bool all = true, inOrder = true;
    for (int i = 0; i < n; ++i) {
        PlottedSeries& r = records[size_t(i)];
        const float v = LiveGraphValue(meter, r.code % kGraphVariables);
        const bool present = v != NoValue && std::isfinite(v);
        all = all && present;
        inOrder = inOrder && r.position == i;
        has[size_t(i)] = present;
        if (present) {
            r.time = t;
            r.value = double(v);
        }
        ys[size_t(i)] = double(v);
    }
    if (n == 0)
        return;
    // AddPoints is given no series numbers, so the arrays must match the series one to one: every
    // value present and record i at position i. Otherwise each present value goes out with its own
    // position.
    if (all && inOrder) {
        graph.AddPoints(short(n), xs.data(), ys.data());
        return;
    }
    for (int i = 0; i < n; ++i)
        if (has[size_t(i)])
            graph.AddSeriesPoints(short(records[size_t(i)].position), &xs[size_t(i)], &ys[size_t(i)], 1, true);
}
