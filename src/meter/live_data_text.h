#pragma once
// A meter's LiveData as text for scripts: one JSON object on one line with
// the field names as keys (arrays for the per-section, per-path and
// per-level fields, null for NoValue), or a readable block of "Field: v v v"
// lines. Fields follow the family: the 2930 family's status words per
// channel, the 3640's three packed words.
#include <QString>

class CMeter;

QString LiveDataJson(const CMeter& meter);
// `-` stands for NoValue.
QString LiveDataText(const CMeter& meter);
