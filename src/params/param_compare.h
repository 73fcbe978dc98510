#pragma once
// Field-by-field comparison of two parameter sets of a family: system,
// sections, paths, level inputs, outputs, relays, in that order, with labels
// such as "Section 2.PipeArea" or "Section 1.LayerElevn 4". Floats compare as
// floats (a NaN always differs), integers and masks as integers; two files
// compare with SameBitsEqual, under which a float is also equal to one of
// the same bit pattern, so a file holding a NaN equals itself. Record counts
// follow the left set. Not compared: ManningMax, SectionVolume, OutErr, the
// data-logger and 2930+ records and MeterInfo.
//
//   compareParameters(file, meter)  the differences, left = file, right = meter
//   ParamDifference::leftLine()     "Section 2.PipeArea 2.500000", as the lists show it
//   distinctFloatTexts(a, b)        the two values' texts, never alike when they differ
#include "params/parameter_set.h"

#include <QList>
#include <QString>
#include <utility>

struct ParamDifference {
    QString label;
    QString left;    // value text: "%d" for integers and masks, "%f" for floats (wider when needed)
    QString right;

    QString leftLine() const { return label + QLatin1Char(' ') + left; }
    QString rightLine() const { return label + QLatin1Char(' ') + right; }
};

inline const char* const NoDifferencesText = "No Differences found";

enum class FloatRule {
    AsNumbers,       // the meter against a file
    SameBitsEqual,   // two files
};

QList<ParamDifference> compareParameters(const ParameterSet& left, const ParameterSet& right,
                                         FloatRule rule = FloatRule::AsNumbers);

// One field the comparison goes through: its label, the record (kind and
// index) and the word of the record it reads.
struct ComparedField {
    QString label;
    RecordKind kind;
    int index;
    int word;
    bool isFloat;
};
// Every field compareParameters compares for a family, in its order.
QList<ComparedField> comparedFields(Family family);
// A word's text as the comparison shows it: "%f" for floats, "%d" otherwise.
QString comparedValueText(uint32_t word, bool isFloat);

// Two floats' texts as a difference shows them: "%f" each, unless that
// prints two different values alike; then both get the fewest further
// decimals that tell them apart ("0.0000030" and "0.0000031"), and NaNs of
// different bit patterns show their bits ("nan(0x7fc00001)"). Equal values
// and identical NaNs keep their "%f" texts.
std::pair<QString, QString> distinctFloatTexts(float left, float right);
