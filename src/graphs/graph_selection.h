#pragma once
// What the graph windows plot: the 74 graph variables, their series codes
// (group x 74 + variable; group 0 the left axis, 1 the right), the six
// selection words and their settings keys, the qualification of a data set
// on disk and the series file each variable is read from.
//
//   k 0 total flow, 1-5 section flow, 6-10 temperature, 11-15 level,
//     16-23 level channels, 24-33 path velocity, 34-43 gain (dB),
//     44-53 gain (%), 54-63 signal to noise, 64-73 velocity of sound
//   words: section (k 0-23), path (k 24-53), extra path (k 54-73)
#include "datalog/data_set.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

inline constexpr int kGraphVariables = 74;
inline constexpr int kSeriesCodes = 2 * kGraphVariables;

enum class SelectionWord : int { Section = 0, Path = 1, ExtraPath = 2 };
struct VariableBit {
    SelectionWord word;
    int bit;
};
// The word and bit of variable k (0..73).
VariableBit BitOfVariable(int k);

// "Total Flow", "Flow-1", ..., "VSND-10" for the variable of a series code.
QString GraphSeriesName(int code);
// The variable named as GraphSeriesName gives it (letter case ignored).
std::optional<int> GraphVariableByName(const QString& name);

// Variables whose boxes the selection shows for a model code: section 5 and
// level channels 5 to 8 only for the 2930 (model code 2).
bool VariableShownFor(int modelCode, int k);

// Six words: for group 0 and group 1 the section, path and extra path word.
struct GraphSelection {
    uint32_t words[2][3] = {};

    bool isSelected(int code) const;
    void set(int code, bool on);
    bool empty() const;
    // Clears the variables the model's selection does not show.
    void keepShownFor(int modelCode);
    bool operator==(const GraphSelection&) const = default;
};

// Group "Graph\Data" of the settings file; keys "sectp", "npathp",
// "xpathp" (group 0) and "sects", "npaths", "xpaths" (group 1), default 0.
GraphSelection ReadGraphSelection(const QString& settingsFile);
// All six keys; false when one could not be written.
bool WriteGraphSelection(const GraphSelection& selection, const QString& settingsFile);
// The stored selection with what the model does not show cleared: what the
// graph windows plot.
GraphSelection PlottedSelection(const QString& settingsFile, int modelCode);

// Which boxes a data set offers: one word per kind (section, path, extra path).
struct AllowedWords {
    uint32_t words[3] = {};
    bool allows(int k) const;
};
inline constexpr AllowedWords kAllowEverything = {{0xFFFFFF, 0x3FFFFFFF, 0xFFFFF}};

// Qualification: a variable qualifies when the first file of its pattern
// has a first line whose field for it is present and not empty. CSV kind
// checks the CSV patterns, every other kind the legacy ones. `progress`
// gets "Qualifying dataset, Please be patient." with a dot more per step.
AllowedWords QualifyDataSet(const QString& folder, DataSetKind kind,
                            const std::function<void(const QString&)>& progress = {});

// The series file and field of variable k in a CSV or legacy data set; an
// empty path when no file matches. A CSV name ends in "<code>.csv" with no
// letter before the code, so the total flow is never read from the status
// file "ES.csv" nor the level channels from "EL.csv".
struct SeriesSource {
    QString path;
    int field = 0;
};
SeriesSource SeriesSourceOf(const QString& folder, DataSetKind kind, int k);
