/*
 * Works out, from the meter's records and the controls as they stand, what the section dialog
 * shows and enables, and computes the layer table of a circular pipe. The functions keep no state
 * between calls: EnablingOf() returns a fresh SectionEnabling, and ApplyPipeProfile() writes only
 * to the record it is given.
 */
#include "dialogs/section_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sectrules {

int SectionsOf(ModelCode model) { return countsOf(familyOf(model)).sections; }
int LevelInputsOf(ModelCode model) { return countsOf(familyOf(model)).levels; }

int FirstSection(const SectionParams* sections, int count)
{
    for (int s = 0; s < count; ++s)
        if (sections[s].PathEnable != 0)
            return s;
    return 0;
}

std::optional<int> ManningWordOf(int sectionIndex)
{
    // The bound is taken from the ManningInUse array itself, so this check follows the record's
    // layout.
    if (sectionIndex < 0 || sectionIndex >= int(std::size(MeterInfo{}.ManningInUse)))
        return std::nullopt;
    return sectionIndex;
}

SectionEnabling EnablingOf(ModelCode model, const SystemParams& sys, const MeterInfo& info, const SectionParams& sec,
                           int layersSpin, bool manualOverride, bool useManning)
{
    const bool open = sys.PipeOC == 1;
    const int sections = SectionsOf(model);
    SectionEnabling e;
    e.openChannelControls = open;
    e.manualLevel = open && manualOverride;
    e.manning = open && useManning;
    e.layerRowsShown = kLayersRange.clamp(layersSpin);
    e.layerRowsEnabled = open;
    // A record that is not open channel enables no level boxes. Otherwise the smaller count wins:
    // 5 sections and 8 inputs give 5.
    e.levelBoxesEnabled = open ? std::min(sections, LevelInputsOf(model)) : 0;
    e.pathConfigure = sec.PathEnable != 0;
    e.levelConfigure = open && sec.LevelEnable != 0;
    // A stored count of 0 still leaves section 1 selectable.
    e.sectionRadiosEnabled = std::clamp(int(info.SectionCount), 1, sections);
    return e;
}

std::array<LayerRow, LayerCount> PipeLayerProfile(float pipeArea)
{
    const double r = pipeArea > 0.0f ? std::sqrt(double(pipeArea) / std::numbers::pi) : 0.0;
    // The rows are multiples of the radius: an area of 3.1416 gives r = 1 and elevations from 0 to
    // 2.0, the full diameter.
    static constexpr double rows[LayerCount][2] = {{0.0, 0.232}, {0.1, 0.944}, {0.4, 1.646}, {0.8, 1.986},
                                                   {1.2, 1.986}, {1.6, 1.646}, {1.9, 0.944}, {2.0, 0.232}};
    std::array<LayerRow, LayerCount> out{};
    for (int i = 0; i < LayerCount; ++i)
        out[size_t(i)] = {float(rows[i][0] * r), float(rows[i][1] * r)};
    return out;
}

void ApplyPipeProfile(SectionParams& sec, float pipeArea)
{
    sec.PipeArea = pipeArea;
    sec.Layers = LayerCount;
    const auto rows = PipeLayerProfile(pipeArea);
    for (int i = 0; i < LayerCount; ++i) {
        sec.LayerElevation[i] = rows[size_t(i)].elevation;
        sec.LayerWidth[i] = rows[size_t(i)].width;
    }
}

}  // namespace sectrules
