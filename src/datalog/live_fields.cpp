/*
 * Prints a LiveData record as one JSON object by walking a table that holds the name, byte offset,
 * extent, type and family of each field. `LiveDataJson` skips the other family's rows and picks
 * the element count, and `valueText` reads each element straight from the struct's memory. The
 * order of the rows is the order of the keys, and a new field needs a row here to be printed.
 */
#include "datalog/live_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
enum class Extent { One, Sections, Paths, Levels };
enum class Only { Both, F2930, F3640 };
struct Field {
    const char* name;
    size_t offset;
    Extent extent;
    bool integer;
    Only only;
};

// The JSON key and the offset come from the same identifier, so renaming a LiveData member also
// renames its key in the output.
#define LIVE(name, extent, integer, only) {#name, offsetof(LiveData, name), Extent::extent, integer, Only::only}
const Field kFields[] = {
    LIVE(SectionFlow, Sections, false, Both),     LIVE(SectionVolumeTotal, Sections, false, Both),
    LIVE(SectionTemperature, Sections, false, Both), LIVE(SectionLevel, Sections, false, Both),
    LIVE(SectionStatus, Sections, true, F2930),   LIVE(TotalFlow, One, false, Both),
    LIVE(TotalVolume, One, false, Both),          LIVE(PathVelocity, Paths, false, Both),
    LIVE(PathVSound, Paths, false, Both),         LIVE(PathGainDb, Paths, false, Both),
    LIVE(PathGainPct, Paths, false, Both),        LIVE(PathSnr, Paths, false, Both),
    LIVE(PathEnvelopeFwd, Paths, false, Both),    LIVE(PathEnvelopeRev, Paths, false, Both),
    LIVE(PathTravelFwd, Paths, false, Both),      LIVE(PathTravelRev, Paths, false, Both),
    LIVE(PathDeltaTime, Paths, false, Both),      LIVE(PathStatus, Paths, true, F2930),
    LIVE(LevelValue, Levels, false, Both),        LIVE(LevelBits, Levels, true, Both),
    LIVE(LevelStatus, Levels, true, F2930),       LIVE(PathWord, One, true, F3640),
    LIVE(SectionWord, One, true, F3640),          LIVE(LevelWord, One, true, F3640),
};
#undef LIVE

// Element i is read at the field's offset plus 4 * i, so a table row fits only members with 4-byte
// elements, and its `integer` flag must match the member's type.
QString valueText(const LiveData& live, const Field& f, int i)
{
    const char* at = reinterpret_cast<const char*>(&live) + f.offset + 4 * size_t(i);
    if (f.integer) {
        int32_t v;
        std::memcpy(&v, at, 4);
        return QString::number(v);
    }
    float v;
    std::memcpy(&v, at, 4);
    if (v == NoValue || !std::isfinite(v))  // JSON has no infinities
        return QStringLiteral("null");
    char buf[32];
    // This form of `to_chars` writes the shortest text that reads back as the same float, with a
    // point whatever the locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}
}

QString LiveDataJson(const LiveData& live, Family family, const QString& leading)
{
    const FamilyCounts counts = countsOf(family);
    QString out = QStringLiteral("{") + leading;
    bool first = true;
    for (const Field& f : kFields) {
        // For the 3640, a F2930 row compares false with true and is skipped, while a F3640 row
        // compares true with true and stays.
        if (f.only != Only::Both && (f.only == Only::F3640) != (family == Family::F3640))
            continue;
        if (!first)
            out += QLatin1Char(',');
        // Cleared only after the family filter, so a skipped row leaves no stray comma. The first
        // field puts no comma before itself, which is why `leading` has to bring its own.
        first = false;
        out += QStringLiteral("\"%1\":").arg(QLatin1String(f.name));
        const int n = f.extent == Extent::One        ? 1
                      : f.extent == Extent::Sections ? counts.sections
                      : f.extent == Extent::Paths    ? LiveData::kPaths
                                                     : counts.levels;
        if (f.extent != Extent::One)
            out += QLatin1Char('[');
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            out += valueText(live, f, i);
        }
        if (f.extent != Extent::One)
            out += QLatin1Char(']');
    }
    return out + QLatin1Char('}');
}
