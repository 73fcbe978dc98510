/*
 * Builds the text lines of one poll in memory, each paired with the path of its file; nothing is
 * written to disk here. The masks of the sections in use are first merged into one path set and
 * one level set, which then decide the filled columns and the per-path files. Each line starts
 * with the same time stamp, and the small helpers append a comma and a value, so the stamp ends up
 * as field 0.
 */
#include "datalog/live_record.h"

#include "datalog/data_set_session.h"

#include <charconv>
#include <cmath>

QString FixedText(double value, int decimals)
{
    char buf[400];  // the longest finite double in fixed form fits
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // The largest double takes 309 digits before the point, so six decimals and a sign fit easily;
    // a `decimals` count too large for the buffer ends here.
    if (r.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

namespace {
const QLatin1String kEnd("\r\n");

void addValue(QString& line, float v, int decimals = 6)
{
    line += QLatin1Char(',');
    line += FixedText(double(v), decimals);
}

void addInt(QString& line, int32_t v)
{
    line += QLatin1Char(',');
    line += QString::number(v);
}

// A time in seconds as written: scaled, except the "no value" marker, which
// must read back as itself rather than as an out-of-range number.
float scaled(float seconds, double factor)
{
    // The product is formed in double and rounded to float once; 0.00025 s with factor 1e6 becomes
    // about 250.
    return seconds == NoValue ? NoValue : float(double(seconds) * factor);
}
}

std::vector<SeriesLine> LiveRecordLines(Family family, const LiveData& live, const SectionMasks& masks,
                                        const QString& folder, const QString& prefix, const QString& ts)
{
    std::vector<SeriesLine> out;
    auto file = [&](SeriesCode code, int number = 0) { return SeriesFileName(folder, prefix, code, number); };
    // Both counts also index the fixed arrays, so they are held to the array sizes whatever the
    // caller passes.
    const int sections = std::clamp(masks.sections, 0, MaxSections);
    const int levels = std::clamp(masks.levels, 0, MaxLevels);

    int32_t pathUnion = 0, levelUnion = 0;
    for (int s = 0; s < sections; ++s) {
        // A section without paths adds nothing to either union, so a level channel enabled only
        // there is not recorded.
        if (masks.pathEnable[s] == 0)
            continue;
        pathUnion |= masks.pathEnable[s];
        levelUnion |= masks.levelEnable[s];
        QString line = ts;
        addValue(line, live.SectionFlow[s]);
        addValue(line, live.SectionLevel[s]);
        out.push_back({file(SeriesCode::Q, s + 1), line + kEnd});
    }
    // A second pass over the sections keeps all Q lines ahead of the T lines.
    for (int s = 0; s < sections; ++s) {
        if (masks.pathEnable[s] == 0)
            continue;
        QString line = ts;
        addValue(line, live.SectionVolumeTotal[s], 0);
        addValue(line, live.SectionTemperature[s]);
        out.push_back({file(SeriesCode::T, s + 1), line + kEnd});
    }
    // Reads the finished `pathUnion`, so it may be used only after the first section loop.
    auto inPaths = [&](int p) { return pathInMask(pathUnion, p) && p < LiveData::kPaths; };
    if (pathUnion != 0) {
        QString line = ts;
        for (int p = 0; p < LiveData::kPaths; ++p) {
            // An unused path still gets its comma, which keeps path p in field p + 1. With only
            // paths 0 and 2 in use the line begins "ts,v,,v", and the empty field reads back as
            // NoValue.
            if (inPaths(p))
                addValue(line, live.PathVelocity[p]);
            else
                line += QLatin1Char(',');
        }
        out.push_back({file(SeriesCode::V), line + kEnd});
    }
    // Status goes out on every poll, even with no section in use: one line of packed words for the
    // 3640, otherwise three lines.
    if (family == Family::F3640) {
        QString line = ts;
        addInt(line, live.PathWord);
        addInt(line, live.SectionWord);
        addInt(line, live.LevelWord);
        out.push_back({file(SeriesCode::E), line + kEnd});
    } else {
        // Writes the full array, regardless of which sections, paths or levels are enabled.
        auto words = [&](SeriesCode code, const int32_t* w, int n) {
            QString line = ts;
            for (int i = 0; i < n; ++i)
                addInt(line, w[i]);
            out.push_back({file(code), line + kEnd});
        };
        words(SeriesCode::ES, live.SectionStatus, LiveData::kSections);
        words(SeriesCode::EP, live.PathStatus, LiveData::kPaths);
        words(SeriesCode::EL, live.LevelStatus, LiveData::kLevels);
    }
    if (levelUnion != 0) {
        QString line = ts;
        auto inLevels = [&](int c) { return (uint32_t(levelUnion) >> c) & 1u; };
        // Values come first, then the bits, so channel c has its value in field c + 1 and its bits
        // in field c + 1 + levels. With four channels and a union of 5, channels 0 and 2 are
        // filled: "ts,v,,v,,b,,b,".
        for (int c = 0; c < levels; ++c) {
            if (inLevels(c))
                addValue(line, live.LevelValue[c]);
            else
                line += QLatin1Char(',');
        }
        for (int c = 0; c < levels; ++c) {
            if (inLevels(c))
                addInt(line, live.LevelBits[c]);
            else
                line += QLatin1Char(',');
        }
        out.push_back({file(SeriesCode::L), line + kEnd});
    }
    // Paths shared by several sections get one line, since the loop runs over the union and not
    // over the sections.
    for (int p = 0; p < LiveData::kPaths; ++p) {
        if (!inPaths(p))
            continue;
        QString line = ts;
        addValue(line, live.PathVSound[p]);
        addValue(line, live.PathGainDb[p]);
        addValue(line, live.PathGainPct[p]);
        addValue(line, live.PathSnr[p]);
        addValue(line, scaled(live.PathEnvelopeFwd[p], 1e6));
        addValue(line, scaled(live.PathEnvelopeRev[p], 1e6));
        addValue(line, scaled(live.PathTravelFwd[p], 1e6));
        addValue(line, scaled(live.PathTravelRev[p], 1e6));
        addValue(line, scaled(live.PathDeltaTime[p], 1e9));
        out.push_back({file(SeriesCode::P, p + 1), line + kEnd});
    }
    QString line = ts;
    addValue(line, live.TotalFlow);
    addValue(line, live.TotalVolume, 0);
    out.push_back({file(SeriesCode::S), line + kEnd});
    return out;
}
