/*
 * Turns a meter's live values into text, driven by one table that gives a field's name, byte
 * offset in LiveData, element count, type and the models it belongs to. Both writers walk that
 * table in order, skip the rows that do not apply to the meter's model, and format the elements
 * through a shared helper. They differ in punctuation and in how a value without a usable number
 * is written, so a new table row shows up in both outputs.
 */
#include "meter/live_data_text.h"

#include "meter/meter.h"

#include <QStringList>
#include <charconv>
#include <cstring>
#include <optional>

namespace {

// Which count sets the number of elements read from a field. It must match the member's real
// shape, since values are fetched by plain offset arithmetic and a wrong choice would run into the
// next field.
enum class Extent { One, Sections, Paths, Levels };
// F2930 means any model code other than the 3640's, so the base meter's -1 also gets the
// per-channel status fields.
enum class Only { Both, F2930, F3640 };
struct Field {
    const char* name;
    size_t offset;
    Extent extent;
    bool integer;
    Only only;
};

// The member name is both the offset source and the output key, so renaming a LiveData member
// changes the JSON that scripts read.
#define LIVE(name, extent, integer, only) {#name, offsetof(LiveData, name), Extent::extent, integer, Only::only}
const Field kFields[] = {
    LIVE(SectionFlow, Sections, false, Both),
    LIVE(SectionVolumeTotal, Sections, false, Both),
    LIVE(SectionTemperature, Sections, false, Both),
    LIVE(SectionLevel, Sections, false, Both),
    LIVE(SectionStatus, Sections, true, F2930),
    LIVE(TotalFlow, One, false, Both),
    LIVE(TotalVolume, One, false, Both),
    LIVE(PathVelocity, Paths, false, Both),
    LIVE(PathVSound, Paths, false, Both),
    LIVE(PathGainDb, Paths, false, Both),
    LIVE(PathGainPct, Paths, false, Both),
    LIVE(PathSnr, Paths, false, Both),
    LIVE(PathEnvelopeFwd, Paths, false, Both),
    LIVE(PathEnvelopeRev, Paths, false, Both),
    LIVE(PathTravelFwd, Paths, false, Both),
    LIVE(PathTravelRev, Paths, false, Both),
    LIVE(PathDeltaTime, Paths, false, Both),
    LIVE(PathStatus, Paths, true, F2930),
    LIVE(LevelValue, Levels, false, Both),
    LIVE(LevelBits, Levels, true, Both),
    LIVE(LevelStatus, Levels, true, F2930),
    LIVE(PathWord, One, true, F3640),
    LIVE(SectionWord, One, true, F3640),
    LIVE(LevelWord, One, true, F3640),
};
#undef LIVE

int extentOf(const Field& f, const CMeter& meter)
{
    switch (f.extent) {
    case Extent::One: return 1;
    case Extent::Sections: return meter.sectionCount();
    case Extent::Paths: return LiveData::kPaths;
    case Extent::Levels: return meter.levelCount();
    }
    // Reached only if the enum holds a value outside its four names; the switch has no default.
    return 1;
}

bool applies(const Field& f, const CMeter& meter)
{
    // For a one-family row the two booleans must agree: an F3640 row gives true == is3640, an
    // F2930 row gives false == is3640.
    const bool is3640 = meter.modelCode() == int32_t(ModelCode::M3640);
    return f.only == Only::Both || (f.only == Only::F3640) == is3640;
}

// One value as text; nullopt for NoValue.
std::optional<QString> valueText(const LiveData& live, const Field& f, int i)
{
    // Elements are four bytes wide: PathVelocity starts at 108, so path 3 is read at 108 + 12 =
    // 120.
    const char* at = reinterpret_cast<const char*>(&live) + f.offset + 4 * size_t(i);
    if (f.integer) {
        int32_t v;
        std::memcpy(&v, at, 4);
        return QString::number(v);
    }
    float v;
    std::memcpy(&v, at, 4);
    // NoValue is checked for floats only; an integer field yields a number whatever its bits.
    if (v == NoValue)
        return std::nullopt;
    char buf[32];
    // The shortest form that reads back as the same float. JSON has no
    // infinities or NaN: those become null as well.
    if (v != v || v > FLT_MAX || v < -FLT_MAX)
        return std::nullopt;
    // to_chars ignores the locale and writes no terminating zero, so the length comes from r.ptr.
    // A float 0.1 gives "0.1", not the longer digits of its double value.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

}  // namespace

QString LiveDataJson(const CMeter& meter)
{
    const LiveData& live = meter.liveData();
    QString line = QStringLiteral("{");
    bool first = true;
    for (const Field& f : kFields) {
        if (!applies(f, meter))
            continue;
        if (!first)
            line += QLatin1Char(',');
        first = false;
        line += QStringLiteral("\"%1\":").arg(QLatin1String(f.name));
        // A meter with no sections or levels gives an empty array here, which is still valid JSON.
        const int n = extentOf(f, meter);
        if (f.extent != Extent::One)
            line += QLatin1Char('[');
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                line += QLatin1Char(',');
            line += valueText(live, f, i).value_or(QStringLiteral("null"));
        }
        if (f.extent != Extent::One)
            line += QLatin1Char(']');
    }
    return line + QLatin1Char('}');
}

QString LiveDataText(const CMeter& meter)
{
    const LiveData& live = meter.liveData();
    QStringList lines;
    for (const Field& f : kFields) {
        if (!applies(f, meter))
            continue;
        QStringList values;
        for (int i = 0; i < extentOf(f, meter); ++i)
            values << valueText(live, f, i).value_or(QStringLiteral("-"));
        lines << QStringLiteral("%1: %2").arg(QLatin1String(f.name), values.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}
