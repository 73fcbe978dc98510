#pragma once
// The section dialog's rules apart from its widgets: which controls the
// record and the family enable, the circular pipe profile of the "Layers"
// button, and where a section's "Use Manning" flag lives.
#include "dialogs/dialog_fields.h"
#include "params/records.h"

#include <array>
#include <optional>

namespace sectrules {

inline const QString kSendFailed = QStringLiteral("An error has occurred attempting to send section parameters");
inline const QString kGetFailed = QStringLiteral("An error has occurred attempting to get section parameters");
inline constexpr dlg::SpinRange kLayersRange{2, 8};
inline constexpr dlg::SpinRange kMinGoodPathsRange{1, 10};

// Sections of the family: 4 for the 3640, 5 otherwise; level inputs 4 or 8.
int SectionsOf(ModelCode model);
int LevelInputsOf(ModelCode model);
// The section shown first: the first with paths, else section 1 (index 0).
int FirstSection(const SectionParams* sections, int count);

// MeterInfo holds "Use Manning" for sections 1 to 4 only; nullopt for a
// section without a word (the fifth section of the 2930 family).
std::optional<int> ManningWordOf(int sectionIndex);

struct SectionEnabling {
    bool openChannelControls = false;   // integration radios, "Manual Level Override", "Use Manning",
                                        // "Level Full", "Minimum Submersion", "Bottom Friction Coef.",
                                        // "Top Weight", "Low Level Cutoff", "Number of Layers"
    bool manualLevel = false;           // "Manual Level"
    bool manning = false;               // "Manning Roughness", "Manning Slope", "Manning Max Level"
    int layerRowsShown = 2;             // rows 1 .. this shown
    bool layerRowsEnabled = false;
    int levelBoxesEnabled = 0;          // level input boxes 1 .. this enabled
    bool pathConfigure = false;
    bool levelConfigure = false;
    int sectionRadiosEnabled = 1;       // section radios 1 .. this enabled
};

// `layersSpin`, `manualOverride` and `useManning` are the controls as they
// stand; the rest comes from the records.
SectionEnabling EnablingOf(ModelCode model, const SystemParams& sys, const MeterInfo& info, const SectionParams& sec,
                           int layersSpin, bool manualOverride, bool useManning);

// (elevation, width) of the eight layers of a circular pipe of area
// `pipeArea`, bottom to top (r = sqrt(A / pi); an area below 0 or not a number gives r = 0).
struct LayerRow {
    float elevation;
    float width;
};
std::array<LayerRow, LayerCount> PipeLayerProfile(float pipeArea);
// Applies the profile: PipeArea, 8 layers, the rows.
void ApplyPipeProfile(SectionParams& sec, float pipeArea);

}  // namespace sectrules
