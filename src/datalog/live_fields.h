#pragma once
// The LiveData fields by name, for printing a record: per-channel fields are
// as long as the family has channels, and the status words are the family's
// own (2930: SectionStatus, PathStatus, LevelStatus; 3640: the three packed
// words).
#include "meter/meter.h"

#include <QString>

// One JSON object of every field of the family ("null" for NoValue, status
// words as integers), keys in LiveData order; `leading` is put first inside
// the braces verbatim (e.g. "\"n\":3,"), so callers can add their own keys.
QString LiveDataJson(const LiveData& live, Family family, const QString& leading = {});
