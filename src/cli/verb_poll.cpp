// pelion poll LINK [--count N] [--interval MS] [--json]
#include "cli/cli_common.h"
#include "cli/link_options.h"
#include "cli/verb_registry.h"
#include "meter/meter.h"
#include "platform/pump.h"

#include <charconv>
#include <cstring>

namespace {

// The LiveData fields in their order. Per-channel fields are as long as the
// family has channels; `family3640` picks the 3640's packed words or the
// 2930's per-channel status words.
enum class Extent { One, Sections, Paths, Levels };
enum class Only { Both, F2930, F3640 };
struct Field {
    const char* name;
    size_t offset;
    Extent extent;
    bool integer;
    Only only;
};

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
    return 1;
}

bool applies(const Field& f, const CMeter& meter)
{
    const bool is3640 = meter.modelCode() == int32_t(ModelCode::M3640);
    return f.only == Only::Both || (f.only == Only::F3640) == is3640;
}

// One value as text; nullopt for NoValue.
std::optional<QString> valueText(const LiveData& live, const Field& f, int i)
{
    const char* at = reinterpret_cast<const char*>(&live) + f.offset + 4 * size_t(i);
    if (f.integer) {
        int32_t v;
        std::memcpy(&v, at, 4);
        return QString::number(v);
    }
    float v;
    std::memcpy(&v, at, 4);
    if (v == NoValue)
        return std::nullopt;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form that reads back
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString jsonLine(const CMeter& meter)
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
        const int n = extentOf(f, meter);
        if (f.extent != Extent::One)
            line += QLatin1Char('[');
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                line += QLatin1Char(',');
            const auto v = valueText(live, f, i);
            line += v ? *v : QStringLiteral("null");
        }
        if (f.extent != Extent::One)
            line += QLatin1Char(']');
    }
    return line + QLatin1Char('}');
}

QString textBlock(const CMeter& meter, int poll)
{
    const LiveData& live = meter.liveData();
    QString text = QStringLiteral("Poll %1\n").arg(poll);
    for (const Field& f : kFields) {
        if (!applies(f, meter))
            continue;
        QStringList values;
        for (int i = 0; i < extentOf(f, meter); ++i)
            values << valueText(live, f, i).value_or(QStringLiteral("-"));
        text += QStringLiteral("%1: %2\n").arg(QLatin1String(f.name), values.join(QLatin1Char(' ')));
    }
    text.chop(1);
    return text;
}

int runPoll(const QStringList& arguments)
{
    QStringList args = arguments;
    QString error;
    LinkOptions link;
    if (!takeLinkOptions(args, link, error))
        return usageError(QStringLiteral("poll"), error);
    const auto countText = takeOption(args, QStringLiteral("--count"), error);
    const auto intervalText = takeOption(args, QStringLiteral("--interval"), error);
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (!error.isEmpty())
        return usageError(QStringLiteral("poll"), error);
    if (!args.isEmpty())
        return usageError(QStringLiteral("poll"), QStringLiteral("unexpected argument '%1'").arg(args.constFirst()));
    long long count = 1, interval = 1000;
    if (countText) {
        const auto v = parseInteger(*countText, 1, 100000000);
        if (!v)
            return usageError(QStringLiteral("poll"), QStringLiteral("--count must be a whole number of at least 1"));
        count = *v;
    }
    if (intervalText) {
        const auto v = parseInteger(*intervalText, 0, 86400000);
        if (!v)
            return usageError(QStringLiteral("poll"), QStringLiteral("--interval must be 0 to 86400000 ms"));
        interval = *v;
    }

    MeterSession session(link);
    if (!session.connect())
        return ExitFailed;
    CMeter& meter = session.meter();
    int failures = 0;
    for (long long n = 1; n <= count; ++n) {
        if (n > 1)
            PumpDelay(uint32_t(interval));
        if (!meter.Poll(false)) {
            ++failures;
            printErr(QStringLiteral("pelion: poll %1 failed: Communication Error ID = %2").arg(n).arg(meter.commErrorId()));
            continue;
        }
        printOut(json ? jsonLine(meter) : textBlock(meter, int(n)));
    }
    return failures == 0 ? ExitOk : ExitFailed;
}

const VerbRegistration registration({QStringLiteral("poll"),
                                     QStringLiteral("poll %1 [--count N] [--interval MS] [--json]").arg(linkUsage()),
                                     QStringLiteral("poll a meter's live values"), &runPoll});

}  // namespace
