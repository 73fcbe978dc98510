/*
 * Formats a meter's live data in three ways: a JSON object on one line, a plain list with one line
 * per field, and aligned tables with units. The first two walk the same field table, which fixes
 * names, order and which family shows a field, and read the values by their offset in LiveData.
 * The tables name their members directly and take units from the system parameters. A float that
 * holds NoValue or is not finite becomes null in JSON and a dash elsewhere. Nothing is stored
 * between calls.
 */
#include "meter/live_data_text.h"

#include "meter/meter.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Tells how many elements a field has; for sections and levels the number comes from the meter
// when the text is made.
enum class Extent { One, Sections, Paths, Levels };
enum class Only { Both, F2930, F3640 };
// Describes one LiveData member by its byte offset. The integer flag decides whether its 4-byte
// elements are read as int32_t or float, so it must agree with the member's declared type.
struct Field {
    const char* name;
    size_t offset;
    Extent extent;
    bool integer;
    Only only;
};

// The printed name and the offset both come from the same member name, so they cannot drift apart
// when a member is renamed.
#define LIVE(name, extent, integer, only) {#name, offsetof(LiveData, name), Extent::extent, integer, Only::only}
// The order here is the order of output in both the JSON and the plain list. A new member appears
// in those two once it has a line here; the tables further down need their own row.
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
    return 1;
}

bool applies(const Field& f, const CMeter& meter)
{
    const bool is3640 = meter.modelCode() == int32_t(ModelCode::M3640);
    // F2930 stands for every model that is not a 3640: for such a field the inner comparison is
    // false, which equals is3640 only when the meter is of another model.
    return f.only == Only::Both || (f.only == Only::F3640) == is3640;
}

// One value as text; nullopt for NoValue.
std::optional<QString> valueText(const LiveData& live, const Field& f, int i)
{
    // Elements are 4 bytes wide, so element 3 lies 12 bytes after the field's start. The bytes are
    // copied out with memcpy because the type is known only at run time.
    const char* at = reinterpret_cast<const char*>(&live) + f.offset + 4 * size_t(i);
    if (f.integer) {
        int32_t v;
        std::memcpy(&v, at, 4);
        return QString::number(v);
    }
    float v;
    std::memcpy(&v, at, 4);
    // Tested before formatting, since NoValue is an ordinary float that would otherwise be printed
    // as a reading. Integer fields have returned above and have no such marker.
    if (v == NoValue)
        return std::nullopt;
    char buf[32];
    // The shortest form that reads back as the same float. JSON has no
    // infinities or NaN: those become null as well.
    if (v != v || v > FLT_MAX || v < -FLT_MAX)
        return std::nullopt;
    // to_chars writes no closing zero, so the length is taken from the end pointer it returns. It
    // also ignores the locale, which keeps the decimal point JSON requires.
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
        // Cleared only once a field is really written, so fields skipped for the family leave no
        // stray comma at the front.
        first = false;
        line += QStringLiteral("\"%1\":").arg(QLatin1String(f.name));
        const int n = extentOf(f, meter);
        // Brackets depend on the kind of field, not on the count: a meter with one section still
        // gives an array, and a count of 0 gives an empty one.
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
        // A missing value keeps its place as a dash, so the position in the line still tells the
        // section, path or level input.
        for (int i = 0; i < extentOf(f, meter); ++i)
            values << valueText(live, f, i).value_or(QStringLiteral("-"));
        lines << QStringLiteral("%1: %2").arg(QLatin1String(f.name), values.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

struct Units {
    QString flow, volume, length, speed;
};

Units unitsOf(const SystemParams* system)
{
    // Without system parameters the unit system is unknown, so no unit is claimed.
    if (!system)
        return {QStringLiteral("meter units"), QStringLiteral("meter units"), QStringLiteral("meter units"),
                QStringLiteral("meter units")};
    const bool english = system->EnglishMetric == 0;
    Units u{english ? QStringLiteral("ft3/s") : QStringLiteral("m3/s"), english ? QStringLiteral("ft3") : QStringLiteral("m3"),
            english ? QStringLiteral("ft") : QStringLiteral("m"), english ? QStringLiteral("ft/s") : QStringLiteral("m/s")};
    // The totals count in steps of the volume scaling; a value from the
    // meter is shown only when it is a plain positive number.
    const float scale = system->VolScaling;
    // 43560 cubic feet make one acre-foot, so that step gets its usual name. Another usable step
    // is put before the unit: 1000 in metric gives "1000 m3". A step of 1, or one that is zero,
    // negative or not finite, leaves the plain unit.
    if (english && scale == 43560.0f) {
        u.volume = QStringLiteral("acre-ft");
    } else if (std::isfinite(scale) && scale > 0.0f && scale != 1.0f) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, scale);
        u.volume = QString::fromLatin1(buf, int(r.ptr - buf)) + QLatin1Char(' ') + u.volume;
    }
    return u;
}

// A float as the monitor formats it, times `factor`; "-" for NoValue and
// for what is not a finite number.
QString cell(float value, const char* format, double factor = 1.0)
{
    if (value == NoValue || !std::isfinite(value))
        return QStringLiteral("-");
    // The value is passed as a double, so the format must hold exactly one floating-point
    // conversion such as "%.3f".
    return QString::asprintf(format, double(value) * factor);
}

// Collects rows of text, the header being the first, and lays them out only when text is called,
// because a column's width depends on all its rows. Rows may differ in length.
class Table {
public:
    explicit Table(QStringList header) { m_rows.push_back(std::move(header)); }
    void add(QStringList row) { m_rows.push_back(std::move(row)); }
    // Names left-aligned, values right-aligned under their column numbers.
    QString text() const
    {
        std::vector<int> width;
        for (const QStringList& row : m_rows)
            for (int c = 0; c < row.size(); ++c) {
                // Columns are visited from left to right, so a row longer than those before it
                // adds one width at a time and the index is valid on the next line.
                if (c >= int(width.size()))
                    width.push_back(0);
                width[c] = std::max(width[c], int(row[c].size()));
            }
        QStringList lines;
        for (const QStringList& row : m_rows) {
            QString line;
            for (int c = 0; c < row.size(); ++c)
                line += c == 0 ? row[c].leftJustified(width[0]) : QStringLiteral("  ") + row[c].rightJustified(width[c]);
            // A row with a name but no values ends in the padding of the first column, which is
            // cut off here.
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            lines << line;
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    std::vector<QStringList> m_rows;
};

QStringList numbered(const QString& name, int count, const QString& last = {})
{
    QStringList row{name};
    // Headings count from 1 while the value rows index from 0, so heading 1 stands over element 0.
    for (int i = 1; i <= count; ++i)
        row << QString::number(i);
    if (!last.isEmpty())
        row << last;
    return row;
}

// Calls value with 0 to count - 1 and adds each result as a cell. Using the same count as for the
// header keeps the cells under their headings.
template <typename Value>
QStringList valueRow(const QString& name, int count, Value value)
{
    QStringList row{name};
    for (int i = 0; i < count; ++i)
        row << value(i);
    return row;
}

QString named(const QString& name, const QString& unit) { return QStringLiteral("%1 (%2)").arg(name, unit); }

}  // namespace

QString LiveDataTable(const CMeter& meter, const SystemParams* system)
{
    const LiveData& live = meter.liveData();
    const Units u = unitsOf(system);
    const bool is3640 = meter.modelCode() == int32_t(ModelCode::M3640);
    // The lambdas below index the LiveData arrays directly with these counts, so the numbers from
    // the meter are held within the array limits first.
    const int sections = std::clamp(meter.sectionCount(), 0, LiveData::kSections);
    const int levels = std::clamp(meter.levelCount(), 0, LiveData::kLevels);
    const int paths = LiveData::kPaths;
    QStringList blocks;

    // Flow and volume append one cell for the Total column. The other rows stop at the last
    // section, which leaves that column blank for them.
    Table s(numbered(QStringLiteral("Section"), sections, QStringLiteral("Total")));
    s.add(valueRow(named(QStringLiteral("Flow"), u.flow), sections, [&](int i) { return cell(live.SectionFlow[i], "%.3f"); })
          << cell(live.TotalFlow, "%.3f"));
    s.add(valueRow(named(QStringLiteral("Volume"), u.volume), sections,
                   [&](int i) { return cell(live.SectionVolumeTotal[i], "%.0f"); })
          << cell(live.TotalVolume, "%.0f"));
    s.add(valueRow(named(QStringLiteral("Level"), u.length), sections, [&](int i) { return cell(live.SectionLevel[i], "%.3f"); }));
    s.add(valueRow(QStringLiteral("Temperature"), sections, [&](int i) { return cell(live.SectionTemperature[i], "%.3f"); }));
    if (!is3640)
        s.add(valueRow(QStringLiteral("Status word"), sections, [&](int i) { return QString::number(live.SectionStatus[i]); }));
    blocks << s.text();

    Table p(numbered(QStringLiteral("Path"), paths));
    p.add(valueRow(named(QStringLiteral("Velocity"), u.speed), paths, [&](int i) { return cell(live.PathVelocity[i], "%.3f"); }));
    p.add(valueRow(named(QStringLiteral("Gain"), QStringLiteral("dB")), paths, [&](int i) { return cell(live.PathGainDb[i], "%.1f"); }));
    p.add(valueRow(named(QStringLiteral("Gain"), QStringLiteral("%")), paths, [&](int i) { return cell(live.PathGainPct[i], "%.1f"); }));
    p.add(valueRow(QStringLiteral("S/N"), paths, [&](int i) { return cell(live.PathSnr[i], "%.1f"); }));
    // The factor turns seconds into the unit in the row's name: 0.000125 shows as 125.0 us.
    p.add(valueRow(named(QStringLiteral("Travel time forward"), QStringLiteral("us")), paths,
                   [&](int i) { return cell(live.PathTravelFwd[i], "%.1f", 1e6); }));
    p.add(valueRow(named(QStringLiteral("Travel time reverse"), QStringLiteral("us")), paths,
                   [&](int i) { return cell(live.PathTravelRev[i], "%.1f", 1e6); }));
    // Differences are far smaller than the travel times, hence nanoseconds: 0.00000025 s shows as
    // 250.0.
    p.add(valueRow(named(QStringLiteral("Delta time"), QStringLiteral("ns")), paths,
                   [&](int i) { return cell(live.PathDeltaTime[i], "%.1f", 1e9); }));
    p.add(valueRow(named(QStringLiteral("Sound velocity"), u.speed), paths, [&](int i) { return cell(live.PathVSound[i], "%.1f"); }));
    p.add(valueRow(named(QStringLiteral("Envelope time forward"), QStringLiteral("us")), paths,
                   [&](int i) { return cell(live.PathEnvelopeFwd[i], "%.1f", 1e6); }));
    p.add(valueRow(named(QStringLiteral("Envelope time reverse"), QStringLiteral("us")), paths,
                   [&](int i) { return cell(live.PathEnvelopeRev[i], "%.1f", 1e6); }));
    // For a 3640 this row is left out; its status comes as whole words for the meter, printed
    // after the tables.
    if (!is3640)
        p.add(valueRow(QStringLiteral("Status word"), paths, [&](int i) { return QString::number(live.PathStatus[i]); }));
    blocks << p.text();

    Table l(numbered(QStringLiteral("Level input"), levels));
    l.add(valueRow(named(QStringLiteral("Level"), u.length), levels, [&](int i) { return cell(live.LevelValue[i], "%.3f"); }));
    // Integers bypass cell, so they are shown as they are, with no dash for a missing value.
    l.add(valueRow(QStringLiteral("Bits"), levels, [&](int i) { return QString::number(live.LevelBits[i]); }));
    if (!is3640)
        l.add(valueRow(QStringLiteral("Status"), levels, [&](int i) { return QString::number(live.LevelStatus[i]); }));
    blocks << l.text();

    if (is3640)
        blocks << QStringLiteral("Status words: path %1, section %2, level %3")
                      .arg(live.PathWord).arg(live.SectionWord).arg(live.LevelWord);
    // The empty line between blocks keeps the tables apart, as each has column widths of its own.
    return blocks.join(QStringLiteral("\n\n"));
}
