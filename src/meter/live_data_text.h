#pragma once
// A meter's LiveData as text for scripts: one JSON object on one line with
// the field names as keys (arrays for the per-section, per-path and
// per-level fields, null for NoValue), or a readable block of "Field: v v v"
// lines. Fields follow the family: the 2930 family's status words per
// channel, the 3640's three packed words.
#include <QString>

class CMeter;
struct SystemParams;

QString LiveDataJson(const CMeter& meter);
// `-` stands for NoValue.
QString LiveDataText(const CMeter& meter);

// The same values as a readable table for an operator: the sections, the
// paths and the level inputs each as columns, a unit in every row name that
// has one, times in us and ns as the monitor shows them. The units follow the
// meter's unit system (`system`, as read from the meter); without it the row
// names say "meter units". `-` stands for NoValue.
QString LiveDataTable(const CMeter& meter, const SystemParams* system);
