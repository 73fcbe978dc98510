/*
 * Keeps a parameter set as one flat run of 32-bit words laid out the way its family stores it. get
 * and put move records between that run and the structs, with wordAddress mapping the fields,
 * because the 3640 groups values by field and the 2930 by record. A new 3640 set fills its
 * defaults on first use, so the accessors call ensureDefaults before touching words. The free
 * functions at the end work through records: they derive the info summary, convert the meter ID
 * text and collect limits and masks from sections.
 */
#include "params/parameter_set.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kImageWords3640 = 489;
constexpr int kImageWords2930 = 513;

// Word offsets of the groups inside each family's image.
struct GroupBases {
    int info, system, sections, paths, outputs, levels, relays, datalog, clock;
};
// The groups follow each other without gaps: four 3640 sections of 36 words run from 59 to 203. In
// the 2930 row -1 marks a group its image does not have.
constexpr GroupBases kBases3640{0, 46, 59, 203, 293, 357, 377, 457, 479};
constexpr GroupBases kBases2930{467, 0, 13, 193, 283, 347, 387, -1, -1};

// Record word -> field slot of the 3640 paths item (Length and Angle, and the
// two velocity limits, swap places there).
constexpr int kPathSlot3640[9] = {1, 0, 2, 3, 4, 5, 7, 6, 8};

// RepRate is an integer in SystemParams, but the 3640 image holds a float at this word, so get and
// put convert it.
constexpr int kRepRateWord = 2;
constexpr int kMaxRecordWords = 46;   // MeterInfo, the largest record
// Keeps the scratch arrays in get and put large enough should one of these two structs grow.
static_assert(sizeof(MeterInfo) / 4 == kMaxRecordWords && sizeof(SectionParams) / 4 < kMaxRecordWords);

uint32_t floatWord(float f) { return std::bit_cast<uint32_t>(f); }
float wordFloat(uint32_t w) { return std::bit_cast<float>(w); }

// Truncation toward zero that cannot overflow (a file may hold any float).
int32_t truncToInt(float f)
{
    // A NaN fails both comparisons below and would reach the cast, where the result is undefined.
    if (std::isnan(f))
        return 0;
    // As a float this limit is 2147483648, the first value that no longer fits an int32_t.
    if (f >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

} // namespace

// The 3640 defaults wait until they are needed, so a set that goes straight to setImage skips the
// work.
ParameterSet::ParameterSet(Family family)
    : m_family(family), m_words(static_cast<size_t>(imageSize(family) / 4), 0u)
{
    if (family == Family::F3640)
        m_defaultsPending = true;
    else
        applyDefaults();
}

int ParameterSet::imageSize(Family family)
{
    return 4 * (family == Family::F3640 ? kImageWords3640 : kImageWords2930);
}

void ParameterSet::ensureDefaults() const
{
    if (m_defaultsPending)
        const_cast<ParameterSet*>(this)->applyDefaults();
}

// Plus has no place in the image; get and put handle it through m_plus before they need a base.
int ParameterSet::groupBase(Family family, RecordKind kind)
{
    const GroupBases& b = family == Family::F3640 ? kBases3640 : kBases2930;
    switch (kind) {
    case RecordKind::System: return b.system;
    case RecordKind::Section: return b.sections;
    case RecordKind::Path: return b.paths;
    case RecordKind::Output: return b.outputs;
    case RecordKind::Level: return b.levels;
    case RecordKind::Relay: return b.relays;
    case RecordKind::Datalog: return b.datalog;
    case RecordKind::Info: return b.info;
    case RecordKind::Plus: return -1;
    }
    return -1;
}

// Maps one record field to its image word. On the 2930 records lie end to end: section 2 starts at
// 13 + 36 = 49. On the 3640 the values of one field lie together for all records: section 2 has
// its first two words at 60 and 64.
int ParameterSet::wordAddress(RecordKind kind, int index, int word) const
{
    const int base = groupBase(kind);
    const int n = count(kind);
    if (m_family == Family::F2930)
        return base + index * recordWords(kind) + word;

    // With 4 sections from base 59, section 2 finds its first width at 59 + 52 + 8 = 119, its
    // first elevation at 151 and its first integer at 176.
    if (kind == RecordKind::Section) {
        // 13 float arrays, then 8 widths and 8 elevations per section, then 7 int arrays.
        if (word < 13)
            return base + word * n + index;
        if (word < 21)
            return base + 13 * n + index * LayerCount + (word - 13);
        if (word < 29)
            return base + 13 * n + n * LayerCount + index * LayerCount + (word - 21);
        return base + 13 * n + 2 * n * LayerCount + (word - 29) * n + index;
    }
    // Path 1 has its word 0 at 203 + 10 = 213 and its word 1 at 203, since the first two slots
    // trade places.
    if (kind == RecordKind::Path)
        return base + kPathSlot3640[word] * n + index;
    return base + word * n + index;
}

// index counts from 0. An index equal to the record count, with a span for all records, copies the
// group raw, so a 3640 caller receives field order rather than structs. A size mismatch returns
// false and leaves out untouched.
bool ParameterSet::get(RecordKind kind, int index, std::span<std::byte> out) const
{
    const int n = count(kind);
    const size_t one = static_cast<size_t>(recordSize(kind));
    if (n <= 0 || index < 0 || out.data() == nullptr)
        return false;
    const bool whole = isMultiRecordGroup(kind) && index == n && out.size() == one * n;
    if (!whole && (index >= n || out.size() != one))
        return false;
    ensureDefaults();

    if (kind == RecordKind::Plus) {
        std::memcpy(out.data(), &m_plus, one);
        return true;
    }
    if (whole) {
        std::memcpy(out.data(), m_words.data() + groupBase(kind), out.size());
        return true;
    }
    const int words = recordWords(kind);
    std::array<uint32_t, kMaxRecordWords> rec{};
    for (int w = 0; w < words; ++w)
        rec[w] = m_words[wordAddress(kind, index, w)];
    // The struct field is an integer, so a stored rate of 2.6 is returned as 2; storedRepRate
    // keeps the fraction.
    if (m_family == Family::F3640 && kind == RecordKind::System)
        rec[kRepRateWord] = static_cast<uint32_t>(truncToInt(wordFloat(rec[kRepRateWord])));
    std::memcpy(out.data(), rec.data(), one);
    return true;
}

// Accepts the same index and size pairs as get. Values are stored without a range check.
bool ParameterSet::put(RecordKind kind, int index, std::span<const std::byte> in)
{
    const int n = count(kind);
    const size_t one = static_cast<size_t>(recordSize(kind));
    if (n <= 0 || index < 0 || in.data() == nullptr)
        return false;
    const bool whole = isMultiRecordGroup(kind) && index == n && in.size() == one * n;
    if (!whole && (index >= n || in.size() != one))
        return false;
    // Has to precede the write: a later default fill would wipe the record just stored.
    ensureDefaults();

    if (kind == RecordKind::Plus) {
        std::memcpy(&m_plus, in.data(), one);
        return true;
    }
    if (whole) {
        std::memcpy(m_words.data() + groupBase(kind), in.data(), in.size());
        return true;
    }
    const int words = recordWords(kind);
    std::array<uint32_t, kMaxRecordWords> rec{};
    std::memcpy(rec.data(), in.data(), one);
    // Reverses the conversion in get. Writing back a system record that get returned therefore
    // drops any fraction the stored rate had.
    if (m_family == Family::F3640 && kind == RecordKind::System)
        rec[kRepRateWord] = floatWord(static_cast<float>(static_cast<int32_t>(rec[kRepRateWord])));
    for (int w = 0; w < words; ++w)
        m_words[wordAddress(kind, index, w)] = rec[w];
    return true;
}

float ParameterSet::storedRepRate() const
{
    ensureDefaults();
    const uint32_t w = m_words[groupBase(RecordKind::System) + kRepRateWord];
    return m_family == Family::F3640 ? wordFloat(w) : static_cast<float>(static_cast<int32_t>(w));
}

// On the 2930 the word is an integer, so the value is truncated toward zero, and NaN becomes 0.
void ParameterSet::setStoredRepRate(float value)
{
    ensureDefaults();
    uint32_t& w = m_words[groupBase(RecordKind::System) + kRepRateWord];
    w = m_family == Family::F3640 ? floatWord(value) : static_cast<uint32_t>(truncToInt(value));
}

// The bytes are a view of the live words: later puts show through it, and it ends with the set.
// The Plus record is not part of it.
std::span<const std::byte> ParameterSet::image() const
{
    ensureDefaults();
    return std::as_bytes(std::span(m_words));
}

// Takes an image of exactly this family's size. The pending flag is cleared so that the next
// access does not overwrite the loaded words with defaults.
bool ParameterSet::setImage(std::span<const std::byte> bytes)
{
    if (bytes.data() == nullptr || bytes.size() != m_words.size() * 4)
        return false;
    std::memcpy(m_words.data(), bytes.data(), bytes.size());
    m_defaultsPending = false;
    return true;
}

// These are the last 10 words of the 3640 image, 479 to 488; a 2930 gives zeros.
std::array<int32_t, 10> ParameterSet::clockWords() const
{
    std::array<int32_t, 10> c{};
    if (m_family == Family::F3640) {
        ensureDefaults();
        std::memcpy(c.data(), m_words.data() + kBases3640.clock, sizeof c);
    }
    return c;
}

void ParameterSet::setClockWords(const std::array<int32_t, 10>& words)
{
    if (m_family != Family::F3640)
        return;
    ensureDefaults();
    std::memcpy(m_words.data() + kBases3640.clock, words.data(), sizeof words);
}

// Both sides are filled first, so an untouched 3640 set equals one whose defaults are already in
// place. The words are compared as bits: 0.0 and -0.0 differ, while identical NaNs match.
bool ParameterSet::operator==(const ParameterSet& other) const
{
    ensureDefaults();
    other.ensureDefaults();
    return m_family == other.m_family && m_words == other.m_words &&
           std::memcmp(&m_plus, &other.m_plus, sizeof m_plus) == 0 &&
           m_linkLogFlag == other.m_linkLogFlag;
}

void ParameterSet::applyDefaults()
{
    // Cleared before anything else, since put calls ensureDefaults and would otherwise come back
    // here without end.
    m_defaultsPending = false;
    std::fill(m_words.begin(), m_words.end(), 0u);
    const bool is3640 = m_family == Family::F3640;
    const FamilyCounts c = counts();

    SystemParams sys{};
    sys.FlowScaling = 1.0f;
    sys.VolScaling = is3640 ? 1.0f : 43560.0f;
    sys.RepRate = is3640 ? 2 : 1;
    sys.SysClock = 10.0f;
    sys.AnalogOutScale = 0.25f;
    sys.NumAccum = is3640 ? 4 : 1;
    sys.AutoStore = 1;
    sys.FlowAvgPeriod = 1;
    sys.DisplayUnits = is3640 ? 3 : 6;
    put(0, sys);

    for (int s = 0; s < c.sections; ++s) {
        SectionParams sec{};
        sec.PipeArea = 3.1416f;
        sec.BottomFrict = 0.8f;
        sec.TopWeight = 0.1f;
        sec.Manning_n = 0.01f;
        for (int k = 0; k < LayerCount; ++k) {
            // The 3640 numbers its layers across all sections.
            const int n = is3640 ? s * LayerCount + k + 1 : k + 1;
            // Layer 1 of section 2 has n = 9 on a 3640, so width 90 and elevation 9; on a 2930 it
            // has n = 1.
            sec.LayerWidth[k] = 10.0f * static_cast<float>(n);
            sec.LayerElevation[k] = static_cast<float>(n);
        }
        sec.PathEnable = s == 0 ? 255 : 0;
        sec.LevelEnable = s == 0 ? 1 : 0;
        sec.MinGoodPaths = 1;
        sec.TrapPipeIntegration = 1;
        sec.Layers = 2;
        put(s, sec);
    }

    for (int p = 0; p < c.paths; ++p) {
        PathParams path{};
        path.Angle = 45.0f;
        path.Length = 10.0f;
        path.Weight = 0.5f;
        path.Elevation = (p % 2 == 0) ? 0.5f : 1.5f;
        // The 3640 counts the delay in seconds, the 2930 in microseconds
        // (6 us; its file reader turns any delay below 1 into microseconds too).
        path.SigDelay = is3640 ? 2.8e-6f : 6.0f;
        path.Freq = 1000.0f;
        path.MaxVelocity = 30.0f;
        path.MaxVelocityChange = 1.0f;
        path.MaxBadMeasures = 10;
        put(p, path);
    }

    for (int o = 0; o < c.outputs; ++o) {
        OutputParams out{};
        out.MA4 = 4.0f;
        out.MA20 = 20.0f;
        out.ManualOutputValue = 12.0f;
        put(o, out);
    }

    for (int l = 0; l < c.levels; ++l) {
        LevelParams lev{};
        lev.MA20 = 16.0f;
        lev.Resistor = 100.0f;
        lev.Min_mA = 3.9f;
        lev.LevelFilter = is3640 ? 1 : 0;
        put(l, lev);
    }

    for (int r = 0; r < c.relays; ++r) {
        RelayParams rel{};
        rel.Threshold = 10.0f;
        rel.Delay = is3640 ? 10 : r + 1;
        put(r, rel);
    }

    if (is3640) {
        DatalogParams dl{};
        dl.TempMain = 1;
        dl.MainLogStatus = 1;
        dl.MainMinute = 15;
        // 900 is the 15 minutes above in seconds, so the two have to change together, as for the
        // temporary log.
        dl.MainInterval = 900;
        dl.MainNumParameters = 2;
        dl.TempLogStatus = 1;
        dl.TempMinute = 15;
        dl.TempInterval = 900;
        dl.TempNumParameters = 2;
        dl.MainParameterEnable = 1;
        dl.MainSectionEnable = 1;
        dl.TempParameterEnable = 1;
        dl.TempSectionEnable = 1;
        put(0, dl);
    }
    m_plus = PlusParams{};

    MeterInfo info{};
    // All sections count as present, so the printout lists them even though just the first has
    // paths enabled.
    info.SectionCount = c.sections;
    for (int32_t& w : info.PathWords)
        w = 1;
    if (is3640) {
        for (int i = 0; i < FlowMeterIdMaxChars; ++i)
            info.FlowMeterID[i] = ' ';
        info.Firmware = 82712000.0f;
    } else {
        info.IPAddress = 0xC0A80164;      // 192.168.1.100
        info.SubnetMask = 0xFFFFFF00;     // 255.255.255.0
        info.DefaultGateway = 0xC0A80101; // 192.168.1.1
        info.HostID = 1;
    }
    put(0, info);
}

// Recomputes summary fields of the info record from the system and section records, so it has to
// run after those change. On a 2930 it may also rewrite SysClock.
void DeriveMeterInfo(ParameterSet& set)
{
    SystemParams sys = set.system();
    MeterInfo info = set.info();

    info.OutputTypeCode = sys.AnalogOutScale == 1.0f ? 0 : sys.AnalogOutScale == 0.5f ? 1 : 2;
    if (set.family() == Family::F2930) {
        // Known clock values in hertz are brought to megahertz first, so both notations lead to
        // one code: 5000000 becomes 5 and gives 1.
        if (sys.SysClock == 10000000.0f)
            sys.SysClock = 10.0f;
        else if (sys.SysClock == 5000000.0f)
            sys.SysClock = 5.0f;
        else if (sys.SysClock == 2000000.0f)
            sys.SysClock = 2.0f;
        info.ClockCode = sys.SysClock == 10.0f ? 0 : sys.SysClock == 5.0f ? 1 : 2;
        set.setSystem(sys);
    } else {
        info.ClockCode = sys.SysClock == 10000000.0f ? 0 : sys.SysClock == 5000000.0f ? 1 : 2;
    }
    info.Derived[0] = info.Derived[1] = -1;

    // Only sections 1 to 4 are summarised (a 2930's fifth is not counted).
    int inUse = 0;
    for (int s = 0; s < 4 && s < set.counts().sections; ++s) {
        const SectionParams sec = set.record<SectionParams>(s);
        if (sec.PathEnable != 0)
            ++inUse;
        // With another PipeOC the flags keep what they held before.
        if (sys.PipeOC == 1)
            info.ManningInUse[s] = sec.ManningMax != 0.0f ? 1 : 0;
    }
    // Counts the sections in use, not the highest number: 1 and 3 in use give 2.
    info.SectionCount = inUse;
    for (int32_t& w : info.PathWords)
        w = -1;
    info.InfoValid = 1;
    set.setInfo(info);
}

// Takes the low byte of each word as Latin-1 and stops at the first 0. Trailing spaces are kept,
// so a default ID reads as spaces, not as an empty text.
QString FlowMeterIdText(const ParameterSet& set)
{
    if (set.family() != Family::F3640)
        return {};
    const MeterInfo info = set.info();
    QString text;
    for (int i = 0; i < FlowMeterIdWords; ++i) {
        const auto ch = static_cast<uint8_t>(info.FlowMeterID[i] & 0xFF);
        if (ch == 0)
            break;
        text.append(QChar::fromLatin1(static_cast<char>(ch)));
    }
    return text;
}

void SetFlowMeterIdText(ParameterSet& set, const QString& text)
{
    if (set.family() != Family::F3640)
        return;
    MeterInfo info = set.info();
    // Clearing all words first leaves no tail of a longer old ID behind a shorter new one.
    std::fill(std::begin(info.FlowMeterID), std::end(info.FlowMeterID), 0);
    const QByteArray bytes = text.left(FlowMeterIdMaxChars).toLatin1();
    // The unsigned cast keeps characters above 127 from becoming negative words.
    for (int i = 0; i < bytes.size(); ++i)
        info.FlowMeterID[i] = static_cast<uint8_t>(bytes[i]);
    set.setInfo(info);
}

// Finds the largest limits among the paths the section enables. With none enabled the initial
// values of SectionSummary come back, and a NaN limit is passed over because std::max then keeps
// its first argument.
SectionSummary SummarizeSection(const ParameterSet& set, int sectionIndex)
{
    SectionSummary sum;
    const SectionParams sec = set.record<SectionParams>(sectionIndex);
    for (int p = 0; p < PathCount; ++p) {
        if (!pathInMask(sec.PathEnable, p))
            continue;
        const PathParams path = set.record<PathParams>(p);
        sum.maxVelocity = std::max(sum.maxVelocity, path.MaxVelocity);
        sum.maxVelocityChange = std::max(sum.maxVelocityChange, path.MaxVelocityChange);
        sum.maxBadMeasures = std::max(sum.maxBadMeasures, path.MaxBadMeasures);
    }
    return sum;
}

// Covers every section of the set, including those the printout leaves out.
int32_t AllPathEnable(const ParameterSet& set)
{
    int32_t mask = 0;
    for (int s = 0; s < set.counts().sections; ++s)
        mask |= set.record<SectionParams>(s).PathEnable;
    return mask;
}

int32_t AllLevelEnable(const ParameterSet& set)
{
    int32_t mask = 0;
    for (int s = 0; s < set.counts().sections; ++s)
        mask |= set.record<SectionParams>(s).LevelEnable;
    return mask;
}

// Accepts both notations: below 1000 the value counts as megahertz, so 10 gives 1e7, while 5000000
// is returned as it is. Zero, negative and non-finite values fall back to 1e7.
double SysClockHz(float sysClock)
{
    if (!std::isfinite(sysClock) || sysClock <= 0.0f)
        return 1e7;
    return sysClock < 1000.0f ? double(sysClock) * 1e6 : double(sysClock);
}
