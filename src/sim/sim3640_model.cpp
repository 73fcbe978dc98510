/*
 * Computes the simulated readings as functions of time and configuration, using sine waves and a
 * hashed jitter instead of stored samples, so an instant in the past can be computed as readily as
 * the present one. Measurement gathers the parameters into a Snapshot, and liveAt turns them into
 * the words of the live item. buildRecord picks its values from that item, LogMemory::rebuild
 * stacks the records into two files, and waveform places its pulses at the item's travel times.
 * Volume offsets, log words and the clock's offset and mode are kept between calls.
 */
#include "sim/sim3640_model.h"

#include "datalog/status_words.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <bit>
#include <cmath>

namespace sim3640 {
namespace {

namespace live = map3640::live;
using namespace status3640;

constexpr double kTwoPi = 6.283185307179586;

// Carries the bit pattern, not the rounded number: 1.0f becomes 0x3F800000.
uint32_t fw(float f) { return std::bit_cast<uint32_t>(f); }

// A repeatable jitter in [-1, 1] for a channel and a whole second.
double jitter(int channel, Instant t)
{
    // The cast goes through int64_t because converting a negative double straight to an unsigned
    // type is undefined, and t may lie before 1970.
    uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(std::floor(t))) * 0x9E3779B97F4A7C15ull;
    // The + 1 keeps channel 0 from multiplying out to zero.
    x ^= static_cast<uint64_t>(channel + 1) * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    // The low 24 bits run from 0 to 16777215; dividing by 8388607 gives 0 to about 2, and the
    // subtraction centres that on zero.
    return static_cast<double>(x & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

SectionParams sectionOf(const ParameterSet& p, int s) { return p.record<SectionParams>(s); }

bool finitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

QDateTime localOf(Instant t)
{
    // floor rounds towards the past on both sides of 1970, where a plain cast would round towards
    // zero. The result is in the computer's local time zone, which the log stamps and the meter
    // clock therefore share.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(t * 1000.0)));
}

} // namespace

// The configuration a computation needs, read from the parameter set once.
struct Measurement::Snapshot {
    SystemParams sys;
    std::array<SectionParams, kSections> sec;
    std::array<PathParams, kPaths> path;
    std::array<int, kPaths> owner;    // section of each path, -1 when none
    std::array<int, kSections> paths; // paths per section
};

Measurement::Snapshot Measurement::snapshot() const
{
    Snapshot k;
    k.sys = params().system();
    for (int s = 0; s < kSections; ++s)
        k.sec[static_cast<size_t>(s)] = sectionOf(params(), s);
    k.paths.fill(0);
    for (int p = 0; p < kPaths; ++p) {
        k.path[static_cast<size_t>(p)] = params().record<PathParams>(p);
        k.owner[static_cast<size_t>(p)] = -1;
        // A path enabled in several sections belongs to the lowest-numbered one; the break keeps
        // it from being counted twice.
        for (int s = 0; s < kSections; ++s)
            if (pathInMask(k.sec[static_cast<size_t>(s)].PathEnable, p)) {
                k.owner[static_cast<size_t>(p)] = s;
                ++k.paths[static_cast<size_t>(s)];
                break;
            }
    }
    return k;
}

// Only the address of params is kept, so the set must outlive this object. SectionVolume is read
// just once, as the total at the start instant; a non-finite value starts the section at zero.
Measurement::Measurement(const ParameterSet& params, Instant start) : m_params(&params), m_start(start)
{
    for (int s = 0; s < kSections; ++s) {
        const float v = sectionOf(params, s).SectionVolume;
        m_volumeOffset[s] = std::isfinite(v) ? v : 0.0;
    }
}

int Measurement::sectionOfPath(int path) const
{
    if (path < 0 || path >= kPaths)
        return -1;
    return snapshot().owner[static_cast<size_t>(path)];
}

bool Measurement::pathInUse(int path) const { return sectionOfPath(path) >= 0; }

float Measurement::soundVelocity(Instant t) const { return soundVelocity(snapshot(), t); }

float Measurement::soundVelocity(const Snapshot& k, Instant t)
{
    // Both bases are one speed, in metres and in feet per second: 1481 * 3.2808 is about 4859. The
    // sine moves it by 0.15 percent either way.
    const double base = k.sys.EnglishMetric != 0 ? 1481.0 : 4859.0;
    return static_cast<float>(base * (1.0 + 0.0015 * std::sin(kTwoPi * t / 5400.0)));
}

float Measurement::pathVelocity(int path, Instant t) const
{
    return path >= 0 && path < kPaths ? pathVelocity(snapshot(), path, t) : 0.0f;
}

float Measurement::pathVelocity(const Snapshot& k, int path, Instant t)
{
    // The path indexes the snapshot directly here; the public overload does the range check.
    const int s = k.owner[static_cast<size_t>(path)];
    if (s < 0)
        return 0.0f;
    // The section number shifts the phase, so sections do not move in step. The sum never falls
    // below 1.45; with the smallest shape of 0.9 and the full jitter of 0.04 taken off, a path in
    // use still reads about 1.26, so flow never reverses.
    const double base = 2.0 + 0.4 * std::sin(kTwoPi * t / 3600.0 + s) + 0.15 * std::sin(kTwoPi * t / 217.0 + 1.3 * s);
    const double shape = 0.9 + 0.02 * path;
    return static_cast<float>(base * shape + 0.04 * jitter(path, t));
}

float Measurement::sectionFlow(int section, Instant t) const
{
    return section >= 0 && section < kSections ? sectionFlow(snapshot(), section, t) : 0.0f;
}

float Measurement::sectionFlow(const Snapshot& k, int section, Instant t)
{
    const SectionParams& sp = k.sec[static_cast<size_t>(section)];
    double sum = 0;
    int n = 0;
    for (int p = 0; p < kPaths; ++p)
        if (k.owner[static_cast<size_t>(p)] == section) {
            sum += pathVelocity(k, p, t);
            ++n;
        }
    // Also keeps the mean below from dividing by zero.
    if (n == 0)
        return 0.0f;
    // An unusable area counts as 1. FlowScaling below needs only to be finite, so zero or a
    // negative factor takes effect.
    const float area = finitePositive(sp.PipeArea) ? sp.PipeArea : 1.0f;
    const float scale = std::isfinite(k.sys.FlowScaling) ? k.sys.FlowScaling : 1.0f;
    return static_cast<float>(area * (sum / n) * scale);
}

double Measurement::volumeAt(int section, Instant t) const
{
    return section >= 0 && section < kSections ? volumeAt(snapshot(), section, t) : 0.0;
}

double Measurement::volumeAt(const Snapshot& k, int section, Instant t) const
{
    const SectionParams& sp = k.sec[static_cast<size_t>(section)];
    // Without paths the total stands still at its offset.
    if (k.paths[static_cast<size_t>(section)] == 0)
        return m_volumeOffset[section];
    const float area = finitePositive(sp.PipeArea) ? sp.PipeArea : 1.0f;
    const double volScale = finitePositive(k.sys.VolScaling) ? k.sys.VolScaling : 1.0;
    // the mean flow of the velocity model, so the total only ever grows
    const double meanFlow = area * 2.0 * 0.95;
    // Linear in time, so no integration is needed and instants can be asked for in any order. With
    // area and volScale at 1, 100 seconds add 190; an instant before m_start gives less than the
    // offset. The current area and scale apply to the whole span since m_start, so changing either
    // moves the total at once.
    return m_volumeOffset[section] + meanFlow * (t - m_start) / volScale;
}

float Measurement::sectionVolume(int section, Instant t) const
{
    return static_cast<float>(volumeAt(section, t));
}

void Measurement::setSectionVolume(int section, float value, Instant t)
{
    if (section < 0 || section >= kSections || !std::isfinite(value))
        return;
    // Shifting the offset by the difference leaves m_start and the slope alone. With offset 50 and
    // a reading of 240, setting 10 makes the offset 50 + (10 - 240) = -180, and the same instant
    // then reads -180 + 190 = 10.
    m_volumeOffset[section] += value - volumeAt(section, t);
}

float Measurement::sectionLevel(int section, Instant t) const
{
    return section >= 0 && section < kSections ? sectionLevel(snapshot(), section, t) : 0.0f;
}

float Measurement::sectionLevel(const Snapshot& k, int section, Instant t)
{
    if (k.sys.PipeOC == 1)
        return static_cast<float>(1.5 + 0.3 * std::sin(kTwoPi * t / 7200.0 + section));
    const SectionParams& sp = k.sec[static_cast<size_t>(section)];
    // The clamp keeps the index within 0 to LayerCount - 1 whatever the parameter holds: 0 layers
    // reads the first elevation, too many the last.
    const int layers = std::clamp(sp.Layers, 1, LayerCount);
    const float top = sp.LayerElevation[layers - 1];
    return std::isfinite(top) ? top : 0.0f;
}

float Measurement::sectionTemperature(int section, Instant t) const
{
    return static_cast<float>(12.0 + 0.5 * std::sin(kTwoPi * t / 86400.0) + 0.1 * section);
}

LiveItem Measurement::liveAt(Instant t) const
{
    // One snapshot serves the whole item, so its values agree on which section owns each path.
    const Snapshot k = snapshot();
    LiveItem w{};
    const bool openChannel = k.sys.PipeOC == 1;
    float totalFlow = 0, totalVolume = 0;
    int32_t sectionWord = 0;
    for (int s = 0; s < kSections; ++s) {
        const bool used = k.paths[static_cast<size_t>(s)] > 0;
        const float flow = sectionFlow(k, s, t);
        const float vol = static_cast<float>(volumeAt(k, s, t));
        w[live::section(s, live::Flow)] = fw(flow);
        w[live::section(s, live::Volume)] = fw(vol);
        // An unused section reports zero temperature and level, and sectionFlow gives it zero
        // flow, but its volume offset is still reported and added to the total.
        w[live::section(s, live::Temperature)] = fw(used ? sectionTemperature(s, t) : 0.0f);
        w[live::section(s, live::Level)] = fw(used ? sectionLevel(k, s, t) : 0.0f);
        totalFlow += flow;
        totalVolume += vol;
        if (used) {
            // measured as the 2930 does: a full pipe, or an open channel by its paths
            sectionWord |= mask(s + SectionValidBit);
            sectionWord |= (openChannel ? MethodMultiplePath : MethodPipe) << sectionMethodBit(s);
            if (!openChannel)
                sectionWord |= mask(s + SectionFullBit);
        }
    }
    w[live::TotalFlow] = fw(totalFlow);
    w[live::TotalVolume] = fw(totalVolume);

    int32_t pathWord = 0;
    const float c = soundVelocity(k, t);
    for (int p = 0; p < kPaths; ++p) {
        const int s = k.owner[static_cast<size_t>(p)];
        // The item starts zeroed, so a path without a section reads zero in all its words.
        if (s < 0)
            continue;
        const PathParams& pp = k.path[static_cast<size_t>(p)];
        // The bit is only a flag: a path above the water still gets velocity and travel times
        // below.
        if (openChannel && std::isfinite(pp.Elevation) && pp.Elevation > sectionLevel(k, s, t))
            pathWord |= mask(p + PathOutOfWaterBit);
        const float v = pathVelocity(k, p, t);
        const double length = finitePositive(pp.Length) ? pp.Length : 10.0;
        const double angle = std::isfinite(pp.Angle) ? pp.Angle : 45.0;
        const double delay = std::isfinite(pp.SigDelay) ? pp.SigDelay : 0.0;
        // The part of the flow velocity that lies along the path, with the angle in degrees: 2.0
        // at 45 degrees gives 1.414.
        const double along = v * std::cos(angle * kTwoPi / 360.0);
        // Sound travels faster with the flow than against it. For length 10, c 1481 and along
        // 1.414 the reverse trip takes about 12.9 microseconds longer. The max keeps the divisor
        // positive, and the delay, being in both times, cancels in their difference.
        const double fwd = length / std::max(1.0, c + along) + delay;
        const double rev = length / std::max(1.0, c - along) + delay;
        w[live::PathVelocity + p] = fw(v);
        w[live::PathVSound + p] = fw(c);
        // The offsets 100 and 200 give gain and signal-to-noise their own jitter channels, apart
        // from the velocity's.
        w[live::PathGainDb + p] = fw(static_cast<float>(42.0 + 3.0 * std::sin(t / 50.0 + p) + 0.3 * jitter(100 + p, t)));
        w[live::PathGainPct + p] = fw(static_cast<float>(55.0 + 5.0 * std::sin(t / 70.0 + p)));
        w[live::PathSnr + p] = fw(static_cast<float>(28.0 + 4.0 * std::sin(t / 90.0 + p) + 0.5 * jitter(200 + p, t)));
        w[live::PathEnvelopeFwd + p] = fw(static_cast<float>(fwd + 1.5e-6));
        w[live::PathEnvelopeRev + p] = fw(static_cast<float>(rev + 1.5e-6));
        w[live::PathTravelFwd + p] = fw(static_cast<float>(fwd));
        w[live::PathTravelRev + p] = fw(static_cast<float>(rev));
        // Subtracted as doubles: near 6.7 ms a float moves in steps of about 0.5 ns, which would
        // coarsen so small a difference.
        w[live::PathDeltaTime + p] = fw(static_cast<float>(rev - fwd));
    }
    w[live::PathWord] = static_cast<uint32_t>(pathWord);
    w[live::SectionWord] = static_cast<uint32_t>(sectionWord);
    w[live::LevelWord] = 0;   // every level input reads good

    for (int i = 0; i < kLevels; ++i) {
        float value = 0.0f;
        // A level input shows the level of the lowest-numbered section that enables it, or zero
        // when none does.
        for (int s = 0; s < kSections; ++s)
            if ((k.sec[static_cast<size_t>(s)].LevelEnable >> i) & 1) {
                value = sectionLevel(k, s, t);
                break;
            }
        w[live::LevelValue + i] = fw(value);
        w[live::LevelBits + i] = 0;
    }
    return w;
}

// ---- time words -------------------------------------------------------

uint32_t encodeLogTime(const LogTime& t)
{
    // Adding 100 before the second remainder keeps the result in 0 to 99 for negative years too,
    // since % keeps the sign of its left side.
    const uint32_t yy = static_cast<uint32_t>(((t.year % 100) + 100) % 100);
    // Seconds are stored in tens: minute 37 and second 24 give 37 << 5 | 2 << 1 = 0x4A4, which
    // decodes to second 20. The masks stop an oversized field from spilling into its neighbour.
    return (t.afternoon ? 1u : 0u) | (uint32_t(t.second / 10 & 0xF) << 1) | (uint32_t(t.minute & 0x3F) << 5) |
           (uint32_t(t.hour & 0x1F) << 11) | (uint32_t(t.day & 0x1F) << 16) | (uint32_t(t.month & 0xF) << 21) |
           (yy << 25);
}

LogTime decodeLogTime(uint32_t w)
{
    // The word does not say which mode the hour was written in. A reader of a 12-hour log has to
    // pass hour and afternoon through fromTwelveHour.
    LogTime t;
    t.afternoon = w & 1;
    t.second = 10 * ((w >> 1) & 0xF);
    t.minute = (w >> 5) & 0x3F;
    t.hour = (w >> 11) & 0x1F;
    t.day = (w >> 16) & 0x1F;
    t.month = (w >> 21) & 0xF;
    const int yy = (w >> 25) & 0x7F;
    // Two-digit years turn over at 70: 69 is 2069 and 70 is 1970. MeterClock::set uses the same
    // split.
    t.year = yy < 70 ? 2000 + yy : 1900 + yy;
    return t;
}

int toTwelveHour(int hour24, bool& afternoon)
{
    // 0 becomes 12 AM, 12 stays 12 PM, and 13 becomes 1 PM.
    afternoon = hour24 >= 12;
    const int h = hour24 % 12;
    return h == 0 ? 12 : h;
}

int fromTwelveHour(int hour12, bool afternoon)
{
    const int h = hour12 % 12;   // 12 AM -> 0, 12 PM -> 12
    return afternoon ? h + 12 : h;
}

LogTime logTimeOf(Instant t, bool twelveHour)
{
    const QDateTime dt = localOf(t);
    LogTime lt;
    lt.year = dt.date().year();
    lt.month = dt.date().month();
    lt.day = dt.date().day();
    lt.minute = dt.time().minute();
    // Cut down to tens here, so a LogTime equals what decodeLogTime gives back from its word.
    lt.second = dt.time().second() / 10 * 10;
    lt.hour = dt.time().hour();
    if (twelveHour)
        lt.hour = toTwelveHour(lt.hour, lt.afternoon);
    return lt;
}

// ---- log layout ---------------------------------------------------------

int LogLayout::valuesPerRecord() const
{
    // This count has to match the pushes in buildRecord exactly, since files and blocks are
    // divided by it. With status words, variables 0 and 6, one section and two paths it is 1 + 3 +
    // 1 + 2 = 7.
    auto bit = [this](int b) { return (variables >> b) & 1; };
    int sections = 0, paths = 0;
    for (int s = 0; s < kSections; ++s)
        sections += (channels >> s) & 1;
    for (int p = 0; p < kPaths; ++p)
        paths += (channels >> (4 + p)) & 1;
    int n = 1 + (logStatus ? 3 : 0);
    n += (bit(0) + bit(1) + bit(2) + bit(3)) * sections;
    n += bit(4) + bit(5);
    // Variables 11 and 12 each store a forward and a reverse value, so they count twice.
    n += (bit(6) + bit(7) + bit(8) + bit(9) + bit(10) + 2 * bit(11) + 2 * bit(12) + bit(13)) * paths;
    // Levels do not depend on the channel mask. The 4 has to agree with kLevels, which buildRecord
    // loops over.
    n += 4 * bit(14) + 4 * bit(15);
    return n;
}

namespace {
int intervalOf(int32_t total, int32_t h, int32_t m, int32_t s)
{
    if (total > 0)
        return total;
    // Summed in 64 bits so that large hour values cannot overflow. A sum of zero or less, or of a
    // week or more, returns 0, which fillFile replaces with 60 seconds.
    const int64_t sum = int64_t(h) * 3600 + int64_t(m) * 60 + s;
    return sum > 0 && sum < 86400 * 7 ? static_cast<int>(sum) : 0;
}
} // namespace

LogLayout mainLayout(const DatalogParams& d)
{
    return {d.MainLogStatus != 0, d.MainParameterEnable & 0xFFFF, d.MainSectionEnable & 0x3FFF,
            intervalOf(d.MainInterval, d.MainHour, d.MainMinute, d.MainSecond)};
}

LogLayout tempLayout(const DatalogParams& d)
{
    return {d.TempLogStatus != 0, d.TempParameterEnable & 0xFFFF, d.TempSectionEnable & 0x3FFF,
            intervalOf(d.TempInterval, d.TempHour, d.TempMinute, d.TempSecond)};
}

std::vector<uint32_t> buildRecord(const LogLayout& layout, const Measurement& m, Instant t, bool twelveHour)
{
    auto bit = [&](int b) { return ((layout.variables >> b) & 1) != 0; };
    // A single liveAt call supplies the record, so all its values belong to one instant. The order
    // of the pushes below is the record's layout.
    const LiveItem item = m.liveAt(t);
    std::vector<uint32_t> r;
    r.reserve(static_cast<size_t>(layout.valuesPerRecord()));
    r.push_back(encodeLogTime(logTimeOf(t, twelveHour)));
    if (layout.logStatus) {
        r.push_back(item[live::PathWord]);
        r.push_back(item[live::SectionWord]);
        r.push_back(item[live::LevelWord]);
    }
    for (int s = 0; s < kSections; ++s) {
        // Only the mask decides: a selected section without paths still fills its places, which
        // keeps the record length fixed.
        if (!((layout.channels >> s) & 1))
            continue;
        if (bit(0)) r.push_back(item[live::section(s, live::Flow)]);
        if (bit(1)) r.push_back(item[live::section(s, live::Level)]);
        if (bit(2)) r.push_back(item[live::section(s, live::Volume)]);
        if (bit(3)) r.push_back(item[live::section(s, live::Temperature)]);
    }
    if (bit(4)) r.push_back(item[live::TotalFlow]);
    if (bit(5)) r.push_back(item[live::TotalVolume]);
    for (int p = 0; p < kPaths; ++p) {
        if (!((layout.channels >> (4 + p)) & 1))
            continue;
        if (bit(6)) r.push_back(item[live::PathVelocity + p]);
        if (bit(7)) r.push_back(item[live::PathVSound + p]);
        if (bit(8)) r.push_back(item[live::PathGainDb + p]);
        if (bit(9)) r.push_back(item[live::PathGainPct + p]);
        if (bit(10)) r.push_back(item[live::PathSnr + p]);
        if (bit(11)) { r.push_back(item[live::PathEnvelopeFwd + p]); r.push_back(item[live::PathEnvelopeRev + p]); }
        if (bit(12)) { r.push_back(item[live::PathTravelFwd + p]); r.push_back(item[live::PathTravelRev + p]); }
        if (bit(13)) r.push_back(item[live::PathDeltaTime + p]);
    }
    if (bit(14))
        for (int i = 0; i < kLevels; ++i) r.push_back(item[live::LevelValue + i]);
    // These words are converted to their numeric value as a float, whereas the status words above
    // go in as raw bits.
    if (bit(15))
        for (int i = 0; i < kLevels; ++i)
            r.push_back(fw(static_cast<float>(static_cast<int32_t>(item[live::LevelBits + i]))));
    return r;
}

// ---- log memory -----------------------------------------------------------

namespace {
std::vector<uint32_t> fillFile(const LogLayout& layout, const Measurement& m, Instant now, bool twelveHour,
                               int capacity, int days, int64_t count)
{
    std::vector<uint32_t> out;
    const int n = layout.valuesPerRecord();
    const int interval = layout.intervalSeconds > 0 ? layout.intervalSeconds : 60;
    // A negative count asks for the default span: 3 days at 60 seconds are 4320 records.
    const int64_t wanted = count >= 0 ? count : int64_t(days) * 86400 / interval;
    // Only whole records are kept. n is at least 1 because the time word is always counted, so the
    // division is sound.
    const int64_t records = std::min<int64_t>(capacity / n, wanted);
    // Stamps fall on multiples of the interval since 1970, oldest first: now = 1000 with interval
    // 60 and three records gives 840, 900 and 960.
    const double last = std::floor(now / interval) * interval;
    out.reserve(static_cast<size_t>(records * n));
    for (int64_t k = 0; k < records; ++k) {
        const auto rec = buildRecord(layout, m, last - double(records - 1 - k) * interval, twelveHour);
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}
} // namespace

void LogMemory::rebuild(const DatalogParams& d, const Measurement& m, Instant now, bool twelveHour,
                        std::optional<int64_t> records)
{
    // -1: the default span
    const int64_t mainRecords = records && d.TempMain != 0 ? *records : -1;
    // A requested count applies only to the file TempMain names; the other one gets its default
    // span.
    const int64_t tempRecords = records && d.TempMain == 0 ? *records : -1;
    const LogLayout main = mainLayout(d), temp = tempLayout(d);
    // Record lengths are set even when a file stays empty, because blockLength needs them.
    m_mainN = main.valuesPerRecord();
    m_tempN = temp.valuesPerRecord();
    // A file with neither status nor variables selected stays empty instead of holding records of
    // bare time words.
    m_main = (d.MainLogStatus != 0 || d.MainParameterEnable != 0)
                 ? fillFile(main, m, now, twelveHour, kMainCapacity, 3, mainRecords) : std::vector<uint32_t>{};
    m_temp = (d.TempLogStatus != 0 || d.TempParameterEnable != 0)
                 ? fillFile(temp, m, now, twelveHour, kTempCapacity, 1, tempRecords) : std::vector<uint32_t>{};
}

std::array<uint32_t, kDirectoryWords> LogMemory::directory() const
{
    std::array<uint32_t, kDirectoryWords> d{};
    // Counts of stored words, not of records; the remaining directory words stay zero.
    d[0] = static_cast<uint32_t>(m_main.size());
    d[1] = static_cast<uint32_t>(m_temp.size());
    return d;
}

int LogMemory::blockLength(int log) const
{
    const int size = log == 1 ? kMainBlockWords : kTempBlockWords;
    const int n = log == 1 ? m_mainN : m_tempN;
    // Rounded down so that no record straddles two blocks: a size of 500 with n = 7 would give 71
    // * 7 = 497.
    return n > 0 ? size / n * n : size;
}

std::vector<uint32_t> LogMemory::read(int log, int block, int offset, int words) const
{
    const auto& f = file(log);
    std::vector<uint32_t> out(static_cast<size_t>(std::max(words, 0)), 0u);
    // Blocks follow each other at blockLength, so consecutive blocks join without a gap. Positions
    // outside the file read as zero, and a negative word count returns nothing.
    const int64_t start = int64_t(block) * blockLength(log) + offset;
    for (int i = 0; i < words; ++i) {
        const int64_t at = start + i;
        if (at >= 0 && at < static_cast<int64_t>(f.size()))
            out[static_cast<size_t>(i)] = f[static_cast<size_t>(at)];
    }
    return out;
}

// ---- waveform -------------------------------------------------------------

std::array<float, 1000> waveform(const ParameterSet& params, const Measurement& m, Instant t, int zoom, int option)
{
    std::array<float, 1000> out{};
    int path = -1;
    // The first path of section 0 is preferred, then the lowest path in use anywhere, and finally
    // path 0, whose travel times are zero in that case.
    const int32_t enable1 = params.record<SectionParams>(0).PathEnable;
    for (int p = 0; p < kPaths && path < 0; ++p)
        if (pathInMask(enable1, p))
            path = p;
    for (int p = 0; p < kPaths && path < 0; ++p)
        if (m.pathInUse(p))
            path = p;
    if (path < 0)
        path = 0;

    const LiveItem item = m.liveAt(t);
    const double fwd = std::bit_cast<float>(item[live::PathTravelFwd + path]) * 1e6;   // microseconds
    const double rev = std::bit_cast<float>(item[live::PathTravelRev + path]) * 1e6;
    // Microseconds per sample; zoom stretches the period up to eight times.
    const double period = std::clamp(zoom, 1, 8) * 1e6 / SysClockHz(params.system().SysClock);
    const double mean = (fwd + rev) / 2.0;
    // Centres the 500 samples on the mean travel time, so the two pulses begin equally far before
    // and after sample 250.
    const double start = mean - 250.0 * period;
    const float freq = params.record<PathParams>(path).Freq;
    const double carrierMHz = std::isfinite(freq) && freq >= 1e5f ? freq / 1e6 : 1.0;
    const double rise = 2.0 / carrierMHz;   // two cycles to the envelope's peak
    const double gain = std::bit_cast<float>(item[live::PathGainPct + path]);
    const double amplitude = std::clamp(gain * 2.0, 20.0, 120.0);

    auto sample = [&](double arrival, int i, int channel) {
        const double tau = start + i * period - arrival;
        // Zero until the pulse arrives, then a peak of exactly 1 at tau = rise; at twice the rise
        // it has dropped to 4 * exp(-2), about 0.54.
        const double e = tau <= 0 ? 0.0 : (tau / rise) * (tau / rise) * std::exp(2.0 * (1.0 - tau / rise));
        const double noise = 1.5 * jitter(1000 * channel + i, t);
        // Option 1 draws the envelope from a low baseline, other values the carrier around
        // mid-scale. With amplitude capped at 120 the peaks reach at most about 245.5 and 249,
        // inside the 0 to 255 range.
        double v = option == 1 ? 4.0 + 2.0 * amplitude * e + noise
                               : 127.5 + amplitude * e * std::sin(kTwoPi * carrierMHz * tau) + noise;
        return static_cast<float>(std::round(std::clamp(v, 0.0, 255.0)));
    };
    for (int i = 0; i < 500; ++i) {
        out[static_cast<size_t>(i)] = sample(fwd, i, 1);
        out[static_cast<size_t>(500 + i)] = sample(rev, i, 2);
    }
    return out;
}

// ---- clock ----------------------------------------------------------------

std::array<int32_t, 10> MeterClock::read(Instant now) const
{
    const QDateTime dt = localOf(now + m_offset);
    std::array<int32_t, 10> w{};
    w[0] = dt.time().msec() / 10;
    w[1] = dt.time().second();
    w[2] = dt.time().minute();
    // Holds in 24-hour mode as well; in 12-hour mode toTwelveHour writes the same answer through
    // its reference.
    bool pm = dt.time().hour() >= 12;
    w[3] = m_twelveHour ? toTwelveHour(dt.time().hour(), pm) : dt.time().hour();
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0.
    w[4] = dt.date().dayOfWeek() % 7;
    w[5] = dt.date().day();
    w[6] = dt.date().month();
    w[7] = dt.date().year() % 100;
    w[8] = m_twelveHour ? 1 : 0;
    w[9] = pm ? 1 : 0;
    return w;
}

void MeterClock::set(const std::array<int32_t, 10>& w, Instant now)
{
    // Offset and mode are assigned only after every check, so a refused setting changes neither.
    // The weekday word w[4] is ignored, as read derives it from the date.
    const bool twelve = w[8] == 1;
    int hour = w[3];
    if (twelve) {
        if (hour < 1 || hour > 12)
            return;
        hour = fromTwelveHour(hour, w[9] == 1);
    }
    // An out-of-range year becomes -1, which needs its own test below because QDate accepts
    // negative years.
    const int year = w[7] >= 0 && w[7] < 100 ? (w[7] < 70 ? 2000 + w[7] : 1900 + w[7]) : -1;
    const QDate date(year, w[6], w[5]);
    // Hundredths are clamped, not refused: 150 counts as 99 and becomes 990 ms. An hour outside 0
    // to 23 in 24-hour mode makes the QTime invalid.
    const QTime time(hour, w[2], w[1], std::clamp(w[0], 0, 99) * 10);
    const QDateTime dt(date, time);
    if (year < 0 || !date.isValid() || !time.isValid() || !dt.isValid())
        return;   // the meter keeps its time when given an impossible one
    // Storing the distance from now, not the time itself, lets the clock run on with the PC clock.
    m_offset = dt.toMSecsSinceEpoch() / 1000.0 - now;
    m_twelveHour = twelve;
}

} // namespace sim3640
