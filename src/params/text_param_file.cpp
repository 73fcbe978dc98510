/*
 * Writes a ParameterSet as a text parameter file of [group] headings and "key = value" lines, and
 * fills a set from such a file. Both directions treat a record as an array of 32-bit words and go
 * through the same key tables, which give each key its word, its type and the reader's default.
 * Writing goes from writeTextFile through textFileLines, where the group writers append to one
 * Lines object in file order. Reading goes from readTextFile through isParameterText to
 * readTextContent, which changes the set record by record and ends with DeriveMeterInfo. Sections
 * have to be read before paths, because they decide which paths are enabled.
 */
#include "params/text_param_file.h"

#include "base/ip_address.h"
#include "base/save_file.h"
#include "platform/host.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>

namespace {

enum class T { F, I };

// One value line: the key, the record word it holds, its type and the text
// the reader converts when the key is missing (nullptr: the current value).
struct Key {
    const char* name;
    // Counted in 32-bit words from the start of the record, so it has to follow the field order in
    // records.h. Inserting a field there shifts the number of every key behind it.
    int word;
    T type;
    const char* def;
};

// Defaults are the readers'; the writers emit the same keys in this order.
constexpr Key kSystemKeys[] = {
    {"FlowScaling", 0, T::F, "1"},  {"VolScaling", 1, T::F, "1"},
    {"RepRate", 2, T::F, "2"},      // the 3640 stores a float, the 2930 an integer
    {"SysClock", 3, T::F, "10000000"}, {"AnalogOutScale", 4, T::F, "1"},
    {"NumAccum", 5, T::I, "4"},     {"EnglishMetric", 6, T::I, "0"},
    {"DataLogEn", 7, T::I, "0"},    {"AutoStore", 8, T::I, "1"},
    {"PipeOC", 9, T::I, "0"},       {"FlowAvgPeriod", 10, T::I, "1"},
    {"DisplayUnits", 11, T::I, "0"}, {"DetectionMethod", 12, T::I, "0"},
};
// This word is singled out wherever the system table is walked, because its T::F entry holds for
// the 3640 only.
constexpr int kRepRate = 2;
constexpr int kAnalogOutScale = 4;

// Covers words 0 to 12. The layer arrays that follow have numbered keys and are handled by loops
// of their own.
constexpr Key kSectionFloats[] = {
    {"PipeArea", 0, T::F, "1"},       {"BottomFrict", 1, T::F, "0.8"},
    {"MinSubmersion", 2, T::F, "0.5"}, {"TopWeight", 3, T::F, "0.1"},
    {"LowFlowCutoff", 4, T::F, "0"},  {"TempCorrection", 5, T::F, "0.8"},
    {"Manning_n", 6, T::F, "0.01"},   {"ManningSlope", 7, T::F, "0.01"},
    {"ManningMax", 8, T::F, "1"},     {"LevelManualVal", 9, T::F, "1"},
    {"SurchargeLevel", 10, T::F, "1"}, {"LevelLow", 11, T::F, "1"},
    {"SectionVolume", 12, T::F, "1"},
};
// Starts at 29 because 13 single floats and two arrays of 8 layers come first: 13 + 8 + 8.
constexpr Key kSectionInts[] = {
    {"PathEnable", 29, T::I, "0"},  {"LevelEnable", 30, T::I, "0"},
    {"MinGoodPaths", 31, T::I, "4"}, {"TrapPipeIntegration", 32, T::I, "1"},
    {"LearnPathChk", 33, T::I, "0"}, {"LevelManual", 34, T::I, "0"},
    {"Layers", 35, T::I, "2"},
};
// Layer l (from 0) has its width at word 13 + l and its elevation at 21 + l, so the two arrays
// fill words 13 to 28.
constexpr int kLayerWidthWord = 13;
constexpr int kLayerElevationWord = 21;

// Path keys with the 3640 reader's defaults (it reads only the first six) and the 2930's.
struct PathKey {
    Key key;
    const char* def2930;
};
// The last three keys have no 3640 default, since that family takes these limits from the section
// groups. The two SigDelay defaults are the same delay in different units, 0.000006 s and 6
// microseconds.
constexpr PathKey kPathKeys[] = {
    {{"Angle", 0, T::F, "45"}, "45"},
    {{"Length", 1, T::F, "10"}, "10"},
    {{"Weight", 2, T::F, "1"}, "1"},
    {{"Elevation", 3, T::F, "1"}, "1"},
    {{"SigDelay", 4, T::F, "0.000006"}, "6"},
    {{"Freq", 5, T::F, "10000000"}, "1000000"},
    {{"MaxVelocity", 6, T::F, nullptr}, "30"},
    {{"MaxVelocityChange", 7, T::F, nullptr}, "15"},
    {{"MaxBadMeasures", 8, T::I, nullptr}, "10"},
};
// Ends before MaxVelocity, so that readPaths does not overwrite the limits readSections has
// already put into the paths.
constexpr int kPathKeysRead3640 = 6;

constexpr Key kOutputKeys[] = {
    {"MA4", 0, T::F, "0"}, {"MA20", 1, T::F, "16"}, {"ManualOutputValue", 2, T::F, "8"},
    {"Variable", 3, T::I, "0"}, {"ManualOutputEnable", 4, T::I, "0"}, {"OutErr", 5, T::I, "0"},
    {"Section", 6, T::I, "0"}, {"HoldOnError", 7, T::I, "0"},
};
// "Level Filter" keeps the current value when the key is missing, so a set
// read back from its own file keeps it.
constexpr Key kLevelKeys[] = {
    {"MA4", 0, T::F, "0"}, {"MA20", 1, T::F, "16"}, {"Resistor", 2, T::F, "100"},
    {"Min_mA", 3, T::F, "4"}, {"Level Filter", 4, T::I, nullptr},
};
constexpr Key kRelayKeys[] = {
    {"Threshold", 0, T::F, "0"}, {"Type", 1, T::I, "0"}, {"Section", 2, T::I, "1"},
    {"Delay", 3, T::I, "0"}, {"Polarity", 4, T::I, "0"},
};
// Words 2, 8, 10 and 16 (Unnamed1, MainInterval, Unnamed2, TempInterval) have no key. They are not
// written, and reading leaves them as they are in the set.
constexpr Key kDatalogKeys[] = {
    {"TempMain", 0, T::I, "1"},           {"LogParameters", 1, T::I, "0"},
    {"TMainCircularStop", 3, T::I, "1"},  {"MainLogStatus", 4, T::I, "0"},
    {"MainSecond", 5, T::I, "0"},         {"MainMinute", 6, T::I, "0"},
    {"MainHour", 7, T::I, "0"},           {"MainNumParameters", 9, T::I, "0"},
    {"TempCircularStop", 11, T::I, "0"},  {"TempLogStatus", 12, T::I, "1"},
    {"TempSecond", 13, T::I, "0"},        {"TempMinute", 14, T::I, "0"},
    {"TempHour", 15, T::I, "0"},          {"TempNumParameters", 17, T::I, "0"},
    {"MainParameterEnable", 18, T::I, "1"}, {"MainSectionEnable", 19, T::I, "1"},
    {"TempParameterEnable", 20, T::I, "1"}, {"TempSectionEnable", 21, T::I, "1"},
};
// The order is that of the lines in the file, not of the words. Permission (word 1) is left out,
// so a file neither carries nor changes it.
constexpr Key kPlusKeys[] = {
    {"SerialBaudrate", 0, T::I, "0"}, {"SerialParity", 7, T::I, "0"},
    {"DatalogSwitch", 6, T::I, "0"},  {"DatalogMemory", 2, T::I, "0"},
    {"IntervalHours", 3, T::I, "0"},  {"IntervalMinutes", 4, T::I, "0"},
    {"IntervalSeconds", 5, T::I, "0"},
};
constexpr int kFineAdjust4mAWord = 8;
constexpr int kFineAdjust20mAWord = 16;

const char* const kDefaultIp = "192.168.1.100";
const char* const kDefaultMask = "255.255.255.0";
const char* const kDefaultGateway = "192.168.1.1";

template <class R>
using Words = std::array<uint32_t, sizeof(R) / 4>;

// The cast compiles only when both sides have the same size, so a record whose size is not a
// multiple of 4 is caught at build time.
template <class R>
Words<R> wordsOf(const R& r) { return std::bit_cast<Words<R>>(r); }

template <class R>
R recordOf(const Words<R>& w) { return std::bit_cast<R>(w); }

// Reinterprets the bits and converts no number: 0x3F800000 becomes 1.0f.
float asFloat(uint32_t w) { return std::bit_cast<float>(w); }
uint32_t fromFloat(float f) { return std::bit_cast<uint32_t>(f); }
int32_t asInt(uint32_t w) { return static_cast<int32_t>(w); }

// Collects the file's lines: a blank line before every group but the first.
class Lines {
public:
    // The blank line is a list element of its own, so one group can add two entries to the list.
    void group(const QString& name)
    {
        if (!m_lines.isEmpty())
            m_lines.append("\r\n");
        m_lines.append('[' + name.toLatin1() + "]\r\n");
    }
    // Lines end in CR LF whatever the platform. Characters outside Latin-1 do not survive the
    // conversion.
    void text(const char* key, const QString& value)
    {
        m_lines.append(QByteArray(key) + " = " + value.toLatin1() + "\r\n");
    }
    void f(const char* key, float v) { text(key, FloatValueText(v)); }
    void i(const char* key, int32_t v) { text(key, QString::number(v)); }

    template <size_t N, size_t M>
    void keys(const Key (&table)[N], const std::array<uint32_t, M>& words)
    {
        for (const Key& k : table) {
            // at() throws when a table names a word beyond the record, instead of reading past its
            // end.
            const uint32_t w = words.at(size_t(k.word));
            if (k.type == T::F)
                f(k.name, asFloat(w));
            else
                i(k.name, asInt(w));
        }
    }

    // Empties the collector by moving the list out, so it belongs at the very end of writing.
    QList<QByteArray> take() { return std::move(m_lines); }

private:
    QList<QByteArray> m_lines;
};

// Returns the new value of one word. Only a null default together with a missing key keeps the
// current word; a missing key with a default replaces it. The default is passed separately from
// the Key because path keys have one per family.
uint32_t readWord(const IniReader& ini, const QByteArray& group, const Key& k, const char* def,
                  uint32_t current)
{
    if (def == nullptr && !ini.value(group, k.name))
        return current;
    if (k.type == T::F)
        return fromFloat(ini.readFloat(group, k.name, def ? def : "0"));
    // Integer defaults are stored as text too and pass through leadingInt here.
    return static_cast<uint32_t>(ini.readInt(group, k.name, def ? IniReader::leadingInt(def) : 0));
}

// The caller passes in the words of the current record, so those without a key in the table go
// back unchanged.
template <size_t N, size_t M>
void readKeys(const IniReader& ini, const QByteArray& group, const Key (&table)[N],
              std::array<uint32_t, M>& words)
{
    for (const Key& k : table) {
        uint32_t& w = words.at(size_t(k.word));
        w = readWord(ini, group, k, k.def, w);
    }
}

// Numbers in the file start at 1, so callers pass index + 1: section 0 becomes "Section1".
QByteArray groupName(const char* base, int number)
{
    return QByteArray(base) + QByteArray::number(number);
}

void writeSystem(Lines& out, const ParameterSet& set, bool is3640)
{
    Words<SystemParams> w = wordsOf(set.system());
    out.group(QStringLiteral("System1"));
    for (const Key& k : kSystemKeys) {
        if (k.word == kRepRate) {
            // The 3640 value comes from storedRepRate because the record's integer field could not
            // show a fraction.
            if (is3640)
                out.f(k.name, set.storedRepRate());
            else
                out.i(k.name, asInt(w[k.word]));
        } else if (k.type == T::F) {
            out.f(k.name, asFloat(w[k.word]));
        } else {
            out.i(k.name, asInt(w[k.word]));
        }
    }
    const MeterInfo info = set.info();
    if (is3640) {
        // Zero is only the starting number of decimals. A firmware of 3.5 prints as "4" first,
        // which does not read back, and so ends up as "3.5".
        out.text("Firmware", FloatValueText(info.Firmware, 0));
        // The reader drops blanks around a value, so writing them would only
        // make a file that does not read back as it was written.
        out.text("FlowMeterID", FlowMeterIdText(set).trimmed());
    } else {
        out.i("IS/Non-IS/Burst", info.ISMode);
        out.i("Host ID", info.HostID);
        out.i("Slave ID", info.SlaveID);
        out.text("IP Address", ipAddressText(info.IPAddress));
        out.text("Subnet Mask", ipAddressText(info.SubnetMask));
        out.text("Default Gateway", ipAddressText(info.DefaultGateway));
        out.f("Firmware", info.Firmware);
    }
}

void writeSections(Lines& out, const ParameterSet& set, bool is3640)
{
    for (int s = 0; s < set.counts().sections; ++s) {
        const Words<SectionParams> w = wordsOf(set.record<SectionParams>(s));
        out.group(QString::fromLatin1(groupName("Section", s + 1)));
        out.keys(kSectionFloats, w);
        // The name is a temporary that lives until the end of the full statement, and f copies it
        // before then, so the pointer stays valid long enough. All eight layers are written
        // whatever Layers says.
        for (int l = 0; l < LayerCount; ++l)
            out.f(groupName("LayerWidth", l + 1).constData(), asFloat(w[kLayerWidthWord + l]));
        for (int l = 0; l < LayerCount; ++l)
            out.f(groupName("LayerElevation", l + 1).constData(), asFloat(w[kLayerElevationWord + l]));
        out.keys(kSectionInts, w);
        if (is3640) {
            // The file has one set of limits per section, taken as the largest among its paths.
            // With paths at 5 and 7 it says 7, and reading it back gives both paths 7.
            const SectionSummary sum = SummarizeSection(set, s);
            out.f("MaxVelocityChange", sum.maxVelocityChange);
            out.f("MaxVelocity", sum.maxVelocity);
            out.i("MaxBadMeasures", sum.maxBadMeasures);
        }
    }
}

// R selects the record kind and with it the number of groups for the family, for example 4 levels
// on the 3640 and 8 on the 2930. The table has to belong to the same R, since its word numbers are
// applied to R's words.
template <class R, size_t N>
void writeGroup(Lines& out, const ParameterSet& set, const char* name, const Key (&table)[N])
{
    for (int n = 0; n < set.count(kindOf<R>()); ++n) {
        out.group(QString::fromLatin1(groupName(name, n + 1)));
        out.keys(table, wordsOf(set.record<R>(n)));
    }
}

void writePaths(Lines& out, const ParameterSet& set)
{
    // A path used by no section gets no group. With a combined mask of 5 (bits 0 and 2) only Path1
    // and Path3 are written.
    const int32_t mask = AllPathEnable(set);
    for (int p = 0; p < PathCount; ++p) {
        if (!pathInMask(mask, p))
            continue;
        const Words<PathParams> w = wordsOf(set.record<PathParams>(p));
        out.group(QString::fromLatin1(groupName("Path", p + 1)));
        for (const PathKey& k : kPathKeys) {
            if (k.key.type == T::F)
                out.f(k.key.name, asFloat(w[k.key.word]));
            else
                out.i(k.key.name, asInt(w[k.key.word]));
        }
    }
}

void writePlus(Lines& out, const ParameterSet& set)
{
    const Words<PlusParams> w = wordsOf(set.record<PlusParams>());
    // Word 8 + o and word 16 + o belong to the same output, so the two arrays are interleaved into
    // one group per output.
    for (int o = 0; o < OutputCount; ++o) {
        out.group(QString::fromLatin1(groupName("Output+", o + 1)));
        out.i("4mA Fine Adjust", asInt(w[kFineAdjust4mAWord + o]));
        out.i("20mA Fine Adjust", asInt(w[kFineAdjust20mAWord + o]));
    }
    out.group(QStringLiteral("Plus"));
    out.keys(kPlusKeys, w);
}

void readSystem(const IniReader& ini, ParameterSet& set, bool is3640)
{
    const QByteArray g = "System1";
    Words<SystemParams> w = wordsOf(set.system());
    float repRate = 0.0f;
    for (const Key& k : kSystemKeys) {
        if (k.word == kRepRate) {
            // Kept aside as a float for both families; setStoredRepRate turns it into the form the
            // family stores.
            repRate = is3640 ? ini.readFloat(g, k.name, k.def) : float(ini.readInt(g, k.name, 2));
            continue;
        }
        if (!is3640 && k.word == kAnalogOutScale) {
            // Any AnalogOutScale in the file is ignored for this family.
            w[k.word] = fromFloat(0.25f);   // the 2930 family has only the newer output board
            continue;
        }
        w[k.word] = readWord(ini, g, k, k.def, w[k.word]);
    }
    set.setSystem(recordOf<SystemParams>(w));
    // Has to follow setSystem, which writes the whole record including the old RepRate still held
    // in w.
    set.setStoredRepRate(repRate);

    // Starts from the current record, because the file supplies only a few of its fields and
    // setInfo replaces all of them.
    MeterInfo info = set.info();
    info.Firmware = ini.readFloat(g, "Firmware", "0");
    if (!is3640) {
        // Only the exact value 1 turns the flag on; a missing key turns it off.
        set.setLinkLogFlag(ini.readInt(g, "Log", 0) == 1);
        info.HostID = ini.readInt(g, "Host ID", 1);
        info.SlaveID = ini.readInt(g, "Slave ID", 0);
        // Our writer's key first; "Non-IS/IS" is what older files carry.
        info.ISMode = ini.readInt(g, "IS/Non-IS/Burst", ini.readInt(g, "Non-IS/IS", 0));
        info.IPAddress = parseIpAddress(ini.readText(g, "IP Address", kDefaultIp, 15));
        info.SubnetMask = parseIpAddress(ini.readText(g, "Subnet Mask", kDefaultMask, 15));
        info.DefaultGateway = parseIpAddress(ini.readText(g, "Default Gateway", kDefaultGateway, 15));
    }
    set.setInfo(info);
    // Has to come after setInfo: the identifier lives in the same record, and the copy in info
    // still holds the old one.
    SetFlowMeterIdText(set, QString::fromLatin1(ini.readText(g, "FlowmeterID", "", 12)));
}

void readSections(const IniReader& ini, ParameterSet& set, bool is3640)
{
    for (int s = 0; s < set.counts().sections; ++s) {
        const QByteArray g = groupName("Section", s + 1);
        Words<SectionParams> w = wordsOf(set.record<SectionParams>(s));
        readKeys(ini, g, kSectionFloats, w);
        readKeys(ini, g, kSectionInts, w);
        // Word 35 is Layers, valid only after kSectionInts has been read.
        const int32_t layers = asInt(w[35]);
        // The clamp keeps the loop inside the two arrays: Layers = 12 reads 8 layers and -1 reads
        // none. Only the loop is limited; the stored Layers keeps the file's value. Layers beyond
        // the count keep what the set held.
        const int count = is3640 ? std::clamp(layers, 0, LayerCount) : LayerCount;
        for (int l = 0; l < count; ++l) {
            w[kLayerWidthWord + l] = fromFloat(ini.readFloat(g, groupName("LayerWidth", l + 1), "1"));
            w[kLayerElevationWord + l] = fromFloat(ini.readFloat(g, groupName("LayerElevation", l + 1), "1"));
        }
        const SectionParams sec = recordOf<SectionParams>(w);
        set.put(s, sec);
        if (!is3640)
            continue;
        // The section's velocity limits belong to each of its paths.
        const float maxVel = ini.readFloat(g, "MaxVelocity", "5");
        const float maxChange = ini.readFloat(g, "MaxVelocityChange", "30");
        const int32_t maxBad = ini.readInt(g, "MaxBadMeasures", 10);
        // Uses the PathEnable just read. When two sections enable the same path, the limits of the
        // later section win.
        for (int p = 0; p < PathCount; ++p) {
            if (!pathInMask(sec.PathEnable, p))
                continue;
            PathParams path = set.record<PathParams>(p);
            path.MaxVelocity = maxVel;
            path.MaxVelocityChange = maxChange;
            path.MaxBadMeasures = maxBad;
            set.put(p, path);
        }
    }
}

void readPaths(const IniReader& ini, ParameterSet& set, bool is3640)
{
    // Built from the sections already stored in the set; read earlier, it would still describe the
    // old configuration.
    const int32_t mask = AllPathEnable(set);
    for (int p = 0; p < PathCount; ++p) {
        // The 3640 leaves the records of unused paths alone. The 2930 reads all ten, so a path
        // whose group is missing gets the defaults.
        if (is3640 && !pathInMask(mask, p))
            continue;
        const QByteArray g = groupName("Path", p + 1);
        Words<PathParams> w = wordsOf(set.record<PathParams>(p));
        const int keys = is3640 ? kPathKeysRead3640 : int(std::size(kPathKeys));
        for (int k = 0; k < keys; ++k) {
            const PathKey& pk = kPathKeys[k];
            w[pk.key.word] = readWord(ini, g, pk.key, is3640 ? pk.key.def : pk.def2930, w[pk.key.word]);
        }
        PathParams path = recordOf<PathParams>(w);
        // The size of the number tells the unit: 0.000006 becomes 6, while 6 stays as it is. A 0
        // remains 0.
        if (!is3640 && path.SigDelay < 1.0f) {
            // Older files give the delay in seconds; the 2930 wants microseconds.
            path.SigDelay *= 1000000.0f;
            // Catches small numbers that were not plausible seconds either: 0.5 would become
            // 500000 and is replaced by 6.
            if (path.SigDelay > 20.0f)
                path.SigDelay = 6.0f;
        }
        set.put(p, path);
    }
}

// Serves groups whose names carry a number. DataLogging and Plus have none and are read by their
// own code.
template <class R, size_t N>
void readGroup(const IniReader& ini, ParameterSet& set, const char* name, const Key (&table)[N])
{
    for (int n = 0; n < set.count(kindOf<R>()); ++n) {
        Words<R> w = wordsOf(set.record<R>(n));
        readKeys(ini, groupName(name, n + 1), table, w);
        set.put(n, recordOf<R>(w));
    }
}

void readPlus(const IniReader& ini, ParameterSet& set)
{
    // Starting from the current record carries Permission through to the final put.
    Words<PlusParams> w = wordsOf(set.record<PlusParams>());
    for (int o = 0; o < OutputCount; ++o) {
        const QByteArray g = groupName("Output+", o + 1);
        w[kFineAdjust4mAWord + o] = static_cast<uint32_t>(ini.readInt(g, "4mA Fine Adjust", 10922));
        w[kFineAdjust20mAWord + o] = static_cast<uint32_t>(ini.readInt(g, "20mA Fine Adjust", 54672));
    }
    readKeys(ini, "Plus", kPlusKeys, w);
    set.put(0, recordOf<PlusParams>(w));
}

} // namespace

// Returns text that the reader turns back into the same float. It tries the requested decimals,
// then more decimals, then exponent form, and stops at the first that reads back. Infinities and
// NaN are returned as printed, since no digits could help them.
QString FloatValueText(float value, int decimals)
{
    // Qt's formatting drops the sign of a negative zero, and does not depend on the locale.
    const auto format = [value](const char* conversion, int digits) {
        QString text = QString::asprintf(conversion, digits, double(value));
        // Without the sign, -0.0 could never pass readsBack: zero and negative zero compare equal
        // as floats but differ in their bits.
        if (value == 0.0f && std::signbit(value) && !text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('-'));
        return text;
    };
    const auto readsBack = [value](const QString& text) {
        return std::bit_cast<uint32_t>(IniReader::floatOf(text.toLatin1())) == std::bit_cast<uint32_t>(value);
    };
    QString text = format("%.*f", decimals);
    if (!std::isfinite(value) || readsBack(text))
        return text;
    // More decimals while the reader still takes them all, then the exponent form.
    for (int more = decimals + 1; more <= 12; ++more) {
        text = format("%.*f", more);
        // Each further decimal makes the text longer, so once it exceeds the limit no later try
        // can fit.
        if (text.size() > IniReader::kFloatChars)
            break;
        if (readsBack(text))
            return text;
    }
    // Needs no end condition, because the return at 9 digits ends it after at most four rounds.
    for (int digits = 6;; ++digits) {
        text = format("%.*g", digits);
        if (digits >= 9 || readsBack(text))   // nine significant digits tell every float apart
            return text;
    }
}

// Lenient by design of its loop: an octet ends at the first character that is not a digit, a
// missing one counts as 0 and parts after the fourth are ignored. "12a" gives 12 and "300" gives
// 300 & 0xFF = 44. The first part ends up in the most significant byte, as MeterInfo expects.
uint32_t parseIpAddress(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split('.');
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t octet = 0;
        if (i < parts.size()) {
            const QByteArray part = parts[i].trimmed();
            for (int c = 0; c < part.size() && part[c] >= '0' && part[c] <= '9'; ++c)
                octet = octet * 10 + uint32_t(part[c] - '0');   // wraps harmlessly; only the low byte counts
        }
        address = (address << 8) | (octet & 0xFF);
    }
    return address;
}

// Lists infinite and NaN values under their file names, such as "[Section1] PipeArea"; the list is
// empty when none of the checked values is affected. DatalogParams and PlusParams hold integers
// only and need no check.
QStringList NonFiniteValueKeys(const ParameterSet& set)
{
    QStringList keys;
    auto check = [&](const QByteArray& group, const char* key, uint32_t word) {
        if (!std::isfinite(asFloat(word)))
            keys << QStringLiteral("[%1] %2").arg(QString::fromLatin1(group), QString::fromLatin1(key));
    };
    auto floats = [&](const QByteArray& group, const auto& table, const auto& words) {
        for (const Key& k : table)
            if (k.type == T::F)
                check(group, k.name, words.at(size_t(k.word)));
    };
    const bool is3640 = set.family() == Family::F3640;
    const Words<SystemParams> sys = wordsOf(set.system());
    for (const Key& k : kSystemKeys) {
        // The 2930 keeps RepRate as an integer, which has no non-finite form, so it is passed
        // over.
        if (k.word == kRepRate) {
            if (is3640)
                check("System1", k.name, fromFloat(set.storedRepRate()));
        } else if (k.type == T::F) {
            check("System1", k.name, sys[k.word]);
        }
    }
    for (int s = 0; s < set.counts().sections; ++s) {
        const QByteArray g = groupName("Section", s + 1);
        const Words<SectionParams> w = wordsOf(set.record<SectionParams>(s));
        floats(g, kSectionFloats, w);
        for (int l = 0; l < LayerCount; ++l)
            check(g, groupName("LayerWidth", l + 1).constData(), w[kLayerWidthWord + l]);
        for (int l = 0; l < LayerCount; ++l)
            check(g, groupName("LayerElevation", l + 1).constData(), w[kLayerElevationWord + l]);
    }
    // Covers all ten paths, including those writePaths would leave out.
    for (int p = 0; p < PathCount; ++p) {
        const Words<PathParams> w = wordsOf(set.record<PathParams>(p));
        for (const PathKey& k : kPathKeys)
            if (k.key.type == T::F)
                check(groupName("Path", p + 1), k.key.name, w[k.key.word]);
    }
    for (int n = 0; n < set.counts().outputs; ++n)
        floats(groupName("Output", n + 1), kOutputKeys, wordsOf(set.record<OutputParams>(n)));
    for (int n = 0; n < set.counts().levels; ++n)
        floats(groupName("Level", n + 1), kLevelKeys, wordsOf(set.record<LevelParams>(n)));
    for (int n = 0; n < set.counts().relays; ++n)
        floats(groupName("Relay", n + 1), kRelayKeys, wordsOf(set.record<RelayParams>(n)));
    return keys;
}

// The family alone cannot tell a 2930 from a 2930+, so the model decides whether the plus groups
// follow.
QList<QByteArray> textFileLines(const ParameterSet& set, ModelCode model)
{
    const bool is3640 = set.family() == Family::F3640;
    Lines out;
    writeSystem(out, set, is3640);
    writeSections(out, set, is3640);
    writePaths(out, set);
    writeGroup<OutputParams>(out, set, "Output", kOutputKeys);
    writeGroup<LevelParams>(out, set, "Level", kLevelKeys);
    writeGroup<RelayParams>(out, set, "Relay", kRelayKeys);
    if (is3640) {
        out.group(QStringLiteral("DataLogging"));
        out.keys(kDatalogKeys, wordsOf(set.record<DatalogParams>()));
    } else if (model == ModelCode::M2930Plus) {
        writePlus(out, set);
    }
    return out.take();
}

// Joins the same lines writeTextFile writes, so both give identical bytes.
QByteArray textFileContent(const ParameterSet& set, ModelCode model)
{
    QByteArray all;
    for (const QByteArray& line : textFileLines(set, model))
        all += line;
    return all;
}

bool writeTextFile(const ParameterSet& set, ModelCode model, const QString& path)
{
    const QList<QByteArray> lines = textFileLines(set, model);
    SaveFile file(path);
    if (!file.open()) {
        host().message(QStringLiteral("Error code %1 encountered opening file\n%2").arg(file.error()).arg(path));
        return false;
    }
    // Writing stops at the first line that fails. The commit below is tried only while error() is
    // 0, and every other outcome cancels the file.
    for (const QByteArray& line : lines) {
        if (!file.write(line))
            break;
    }
    // The last step on the way to the disk fails like a line would.
    if (file.error() == 0 && file.commit())
        return true;
    file.cancel();
    host().message(QStringLiteral("Error:%1 occurred writing line\n%2").arg(file.error()).arg(path));
    return false;
}

// A key missing from the file usually resets its value to the default instead of keeping the set's
// own, so a partial file is not a patch. Callers check the content with isParameterText first.
void readTextContent(ParameterSet& set, ModelCode model, const IniReader& ini)
{
    const bool is3640 = set.family() == Family::F3640;
    readSystem(ini, set, is3640);
    readSections(ini, set, is3640);
    readPaths(ini, set, is3640);
    readGroup<OutputParams>(ini, set, "Output", kOutputKeys);
    readGroup<LevelParams>(ini, set, "Level", kLevelKeys);
    readGroup<RelayParams>(ini, set, "Relay", kRelayKeys);
    if (is3640) {
        Words<DatalogParams> w = wordsOf(set.record<DatalogParams>());
        readKeys(ini, "Datalogging", kDatalogKeys, w);
        set.put(0, recordOf<DatalogParams>(w));
    } else if (model == ModelCode::M2930Plus) {
        readPlus(ini, set);
    }
    // Comes last because the summary depends on the records just read. On the 2930 it also brings
    // the default SysClock of 10000000 Hz to 10 MHz.
    DeriveMeterInfo(set);
}

// One known group is enough. Numbers beyond the family's count do not qualify: a file with only
// [Level7] passes for a 2930 with 8 levels but not for a 3640 with 4. [System1] passes for every
// model, so this does not tell the families apart.
bool isParameterText(const ParameterSet& set, ModelCode model, const IniReader& ini)
{
    const FamilyCounts c = set.counts();
    auto any = [&](const char* base, int count) {
        for (int n = 1; n <= count; ++n)
            if (ini.hasGroup(groupName(base, n)))
                return true;
        return false;
    };
    if (ini.hasGroup("System1") || any("Section", c.sections) || any("Path", PathCount) || any("Output", c.outputs)
        || any("Level", c.levels) || any("Relay", c.relays))
        return true;
    if (set.family() == Family::F3640)
        return ini.hasGroup("DataLogging");
    // Plus groups count for the 2930+ only, as no other model reads them.
    return model == ModelCode::M2930Plus && (ini.hasGroup("Plus") || any("Output+", c.outputs));
}

// On false the set is unchanged. *refused then separates the causes: true for a file that loaded
// but has no fitting group, false for one that could not be loaded, which gets no message here.
// refused may be null.
bool readTextFile(ParameterSet& set, ModelCode model, const QString& path, bool* refused)
{
    if (refused)
        *refused = false;
    IniReader ini;
    if (!ini.loadFile(path))
        return false;
    // Without one group of its variant every key would take its default, and
    // a set of defaults sent to a meter replaces all of its parameters.
    if (!isParameterText(set, model, ini)) {
        host().message(QStringLiteral("not a parameter file\n%1").arg(path));
        if (refused)
            *refused = true;
        return false;
    }
    readTextContent(set, model, ini);
    return true;
}
