#include "app/meter_snapshot.h"
#include "meter/meter.h"

namespace {
// R selects the record kind and the size passed to get, and the set's own count for its family
// bounds the index. A record whose get fails is not put into the set.
template <class R, class Get>
void copyGroup(ParameterSet& set, Get get)
{
    const int n = set.count(kindOf<R>());
    for (int i = 0; i < n; ++i) {
        R r{};
        if (get(&r, int(sizeof r), i))
            set.put(i, r);
    }
}
}

ParameterSet MeterParameters(CMeter& m)
{
    ParameterSet set(m.isModel(ModelCode::M3640) ? Family::F3640 : Family::F2930);
    copyGroup<SystemParams>(set, [&](void* b, int s, int) { return m.GetSystemParams(b, s, false); });
    copyGroup<SectionParams>(set, [&](void* b, int s, int i) { return m.GetSectionParams(b, s, i, false); });
    copyGroup<PathParams>(set, [&](void* b, int s, int i) { return m.GetPathParams(b, s, i, false); });
    copyGroup<LevelParams>(set, [&](void* b, int s, int i) { return m.GetLevelParams(b, s, i, false); });
    copyGroup<OutputParams>(set, [&](void* b, int s, int i) { return m.GetOutputParams(b, s, i, false); });
    copyGroup<RelayParams>(set, [&](void* b, int s, int i) { return m.GetRelayParams(b, s, i, false); });
    return set;
}
