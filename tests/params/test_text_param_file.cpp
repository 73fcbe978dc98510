/*
 * Checks the text form of a parameter set: how the writer lays it out, what the reader takes from
 * it and what the reader stores when a key is absent. Content mostly stays in memory, passing from
 * a ParameterSet through textFileContent to an IniReader and then through readTextContent into a
 * second set, which is compared with the first. Reading changes a set that already exists, so its
 * starting values matter: some tests start from model defaults, others from a sentinel pattern
 * that shows fields the reader left alone. The last tests use real files to cover round trips,
 * failed writes and oversized input.
 */
#include "params/binary_param_file.h"
#include "params/text_param_file.h"
#include "base/ip_address.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/read_all.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

// The file is flushed and closed when f goes out of scope, so a caller can read it straight after
// the call. A failed ASSERT leaves only this helper, and the calling test runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Headers come back in file order with duplicates kept, so comparing two lists also checks the
// order of the groups. Splitting at LF leaves a CR at the end of the line, which trimmed()
// removes.
QStringList groupHeaders(const QByteArray& content)
{
    QStringList headers;
    for (const QByteArray& line : content.split('\n'))
        if (line.startsWith('['))
            headers << QString::fromLatin1(line.trimmed());
    return headers;
}

IniReader iniOf(const QByteArray& content)
{
    IniReader ini;
    ini.loadText(content);
    return ini;
}

// The read starts from the model's default set, so a field the reader skips keeps that default.
// Tests that must tell a skipped field from one given a reader default use sentinelSet instead.
ParameterSet readContent(ModelCode model, const QByteArray& content)
{
    ParameterSet set = ParameterSet::forModel(model);
    readTextContent(set, model, iniOf(content));
    return set;
}

} // namespace

TEST(IniReader, LookupRules)
{
    const QByteArray text =
        "; comment\r\n"
        "stray = before any group\r\n"
        "[system1]\r\n"
        "  FlowScaling   =   2.5  \r\n"
        "flowscaling = 9\r\n"           // a repeated key: the first one counts
        "Empty =\r\n"
        "Junk = abc\r\n"
        "Lead = 12.5volts\r\n"
        "Long = 1.23456789012345678999\r\n"
        "Neg = -7x\r\n"
        "Big = 99999999999\r\n"
        "no equals sign here\n"          // LF-only line ends are fine too
        "[Section1]\n"
        "PipeArea = 4\n"
        "[SYSTEM1]\r\n"                  // a second group of the same name is not searched
        "Extra = 5\r\n";
    const IniReader ini = iniOf(text);

    // The default is text because it is parsed in the same way as a value: an absent key with
    // "0.000006" gives that number, and with "" gives 0.
    struct FloatCase { const char* group; const char* key; const char* def; float expected; };
    const FloatCase floats[] = {
        {"System1", "flowSCALING", "1", 2.5f},
        {"SYSTEM1", "Empty", "3", 0.0f},          // present but empty: 0, not the default
        {"System1", "Missing", "0.000006", 0.000006f},
        {"System1", "Missing", "", 0.0f},
        {"System1", "Junk", "1", 0.0f},
        {"System1", "Lead", "1", 12.5f},
        {"System1", "Long", "1", 1.2345678901234567f},  // only 19 characters are read
        {"System1", "Extra", "8", 8.0f},
        {"section1", "pipearea", "1", 4.0f},
        {"Nowhere", "PipeArea", "6", 6.0f},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.key);
        EXPECT_FLOAT_EQ(ini.readFloat(c.group, c.key, c.def), c.expected);
    }

    struct IntCase { const char* key; int32_t def; int32_t expected; };
    // Parsing stops at the first character that cannot belong to an integer, so "2.5" gives 2 and
    // "-7x" gives -7. Text without leading digits gives 0, not the default, which counts only when
    // the key is absent. 99999999999 does not fit and stops at the int32 maximum.
    const IntCase ints[] = {
        {"FlowScaling", 0, 2}, {"Empty", 4, 0}, {"Missing", 4, 4}, {"Neg", 0, -7},
        {"Junk", 3, 0}, {"Big", 0, 2147483647},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readInt("System1", c.key, c.def), c.expected);
    }
    // A line above the first header belongs to no group, so it cannot be found under the group
    // that follows it.
    EXPECT_FALSE(ini.value("System1", "stray"));
    // The last argument limits the characters returned: 5 keeps "1.234", with the point counted as
    // one of them.
    EXPECT_EQ(ini.readText("System1", "Long", "", 5), QByteArray("1.234"));
    EXPECT_EQ(ini.readText("System1", "Missing", "dflt", 12), QByteArray("dflt"));

    // 19 characters decide: a 20th digit beyond them changes nothing.
    EXPECT_EQ(iniOf("[a]\nx = 0.00000000000000000019\n").readFloat("a", "x", "1"), 0.0f);
}

TEST(TextParamFile, LayoutOfEachVariant)
{
    struct Case { ModelCode model; int sections; int levels; bool datalog; bool plus; };
    // The two 2930 variants share sections and levels and differ only in the groups at the end,
    // [Output+1] to [Output+8] and [Plus]. The data logging group belongs to the 3640 alone.
    const Case cases[] = {
        {ModelCode::M3640, 4, 4, true, false},
        {ModelCode::M2930, 5, 8, false, false},
        {ModelCode::M2930Plus, 5, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.model));
        const QByteArray content = textFileContent(ParameterSet::forModel(c.model), c.model);
        // The list is built in the order the writer must use, since the comparison below fails on
        // a moved group as well as on a missing one.
        QStringList expected{"[System1]"};
        for (int s = 1; s <= c.sections; ++s) expected << QStringLiteral("[Section%1]").arg(s);
        for (int p = 1; p <= 8; ++p) expected << QStringLiteral("[Path%1]").arg(p);   // defaults enable paths 1-8
        for (int o = 1; o <= 8; ++o) expected << QStringLiteral("[Output%1]").arg(o);
        for (int l = 1; l <= c.levels; ++l) expected << QStringLiteral("[Level%1]").arg(l);
        for (int r = 1; r <= 16; ++r) expected << QStringLiteral("[Relay%1]").arg(r);
        if (c.datalog) expected << "[DataLogging]";
        if (c.plus) {
            for (int o = 1; o <= 8; ++o) expected << QStringLiteral("[Output+%1]").arg(o);
            expected << "[Plus]";
        }
        EXPECT_EQ(groupHeaders(content), expected);

        // Every line ends in CR LF; every header but the first follows an empty line.
        EXPECT_TRUE(content.startsWith("[System1]\r\n"));
        // Each CR LF contains one LF, so equal counts mean that no line ends in a bare LF.
        EXPECT_EQ(content.count("\n"), content.count("\r\n"));
        EXPECT_EQ(content.count("\r\n\r\n["), expected.size() - 1);
        // Together with the count above, this shows that empty lines stand only in front of
        // headers. A blank line inside a group or at the end of the file would raise this count
        // but not the other.
        EXPECT_EQ(content.count("\r\n\r\n"), expected.size() - 1);
    }
    // The two families format the same keys differently. The 2930 writes RepRate as an integer and
    // Firmware with six decimals, while the 3640 writes RepRate with decimals, Firmware as a whole
    // number and a FlowMeterID line after it.
    const QByteArray b = textFileContent(ParameterSet(Family::F2930), ModelCode::M2930);
    EXPECT_TRUE(b.startsWith("[System1]\r\nFlowScaling = 1.000000\r\nVolScaling = 43560.000000\r\nRepRate = 1\r\n"));
    EXPECT_TRUE(b.contains("\r\nIS/Non-IS/Burst = 0\r\nHost ID = 1\r\nSlave ID = 0\r\nIP Address = 192.168.1.100\r\n"
                           "Subnet Mask = 255.255.255.0\r\nDefault Gateway = 192.168.1.1\r\nFirmware = 0.000000\r\n\r\n"));
    EXPECT_FALSE(b.contains("FlowMeterID"));
    const QByteArray a = textFileContent(ParameterSet(Family::F3640), ModelCode::M3640);
    EXPECT_TRUE(a.contains("\r\nRepRate = 2.000000\r\n"));
    EXPECT_TRUE(a.contains("\r\nFirmware = 82712000\r\nFlowMeterID = \r\n"));
    // On the 3640 the three velocity limits stand in the section group, directly after Layers,
    // although the set keeps them in the path records.
    EXPECT_TRUE(a.contains("\r\nLayers = 2\r\nMaxVelocityChange = 1.000000\r\nMaxVelocity = 30.000000\r\nMaxBadMeasures = 10\r\n"));
    EXPECT_TRUE(a.contains("\r\nLevel Filter = 1\r\n"));
    EXPECT_FALSE(a.contains("MainInterval"));
}

TEST(TextParamFile, PathsFollowTheSectionMasks)
{
    struct Case { int32_t mask1; int32_t mask2; QStringList paths; };
    // Bit n of a mask stands for path n + 1. Mask 5 has bits 0 and 2, giving paths 1 and 3, and
    // mask 8 has bit 3, giving path 4. Groups are written for the masks of the sections taken
    // together, so paths from section 2 follow those from section 1.
    const Case cases[] = {
        {0, 0, {}},
        {5, 8, {"[Path1]", "[Path3]", "[Path4]"}},
        {0, 0x200 | 0x400, {"[Path10]"}},   // bits above path 10 are not paths
    };
    for (const Case& c : cases) {
        ParameterSet set(Family::F3640);
        // These are local copies, so a changed mask reaches the set only through the put calls
        // below.
        SectionParams s1 = set.record<SectionParams>(0), s2 = set.record<SectionParams>(1);
        s1.PathEnable = c.mask1;
        s2.PathEnable = c.mask2;
        set.put(0, s1);
        set.put(1, s2);
        QStringList paths;
        for (const QString& h : groupHeaders(textFileContent(set, ModelCode::M3640)))
            if (h.startsWith("[Path"))
                paths << h;
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(TextParamFile, ThreeSixFortySectionSummaries)
{
    ParameterSet set(Family::F3640);
    SectionParams s1 = set.record<SectionParams>(0);
    // Bit 3 is path 4, which is record index 3. With it as the only path of section 1, the limits
    // written for that section can come from no other path.
    s1.PathEnable = 1 << 3;
    set.put(0, s1);
    PathParams p4 = set.record<PathParams>(3);
    p4.MaxVelocity = 12.5f;
    p4.MaxVelocityChange = 2.25f;
    p4.MaxBadMeasures = 17;
    set.put(3, p4);
    const IniReader ini = iniOf(textFileContent(set, ModelCode::M3640));
    EXPECT_EQ(ini.value("Section1", "MaxVelocity"), QByteArray("12.500000"));
    EXPECT_EQ(ini.value("Section1", "MaxBadMeasures"), QByteArray("17"));
    // Section 2 still gets its limit keys, written as zeros and not left out.
    EXPECT_EQ(ini.value("Section2", "MaxVelocity"), QByteArray("0.000000"));
    EXPECT_EQ(ini.value("Section2", "MaxBadMeasures"), QByteArray("0"));

    // Reading gives every path of the section the section's limits, and only those paths.
    ParameterSet back(Family::F3640);
    // Path 1 is outside the mask of 8 written for section 1, so it must still hold this value
    // after the read.
    PathParams other = back.record<PathParams>(0);
    readTextContent(back, ModelCode::M3640, ini);
    EXPECT_EQ(back.record<PathParams>(3).MaxVelocity, 12.5f);
    EXPECT_EQ(back.record<PathParams>(3).MaxVelocityChange, 2.25f);
    EXPECT_EQ(back.record<PathParams>(3).MaxBadMeasures, 17);
    EXPECT_EQ(back.record<PathParams>(0).MaxVelocity, other.MaxVelocity);
}

TEST(TextParamFile, ThreeSixFortyReadsOnlyTheLayersInUse)
{
    ParameterSet set(Family::F3640);
    SectionParams s1 = set.record<SectionParams>(0);
    // Widths and elevations get different ranges and a different value per layer, so a swapped
    // array or a shifted index would show.
    for (int l = 0; l < LayerCount; ++l) {
        s1.LayerWidth[l] = 500.0f + float(l);
        s1.LayerElevation[l] = 600.0f + float(l);
    }
    // With three layers in use, indexes 0 to 2 come back as 500 to 502 and 600 to 602, while
    // indexes 3 to 7 keep what a fresh set holds.
    s1.Layers = 3;
    set.put(0, s1);
    const ParameterSet fresh(Family::F3640);
    const ParameterSet back = readContent(ModelCode::M3640, textFileContent(set, ModelCode::M3640));
    const SectionParams r = back.record<SectionParams>(0), d = fresh.record<SectionParams>(0);
    for (int l = 0; l < LayerCount; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(r.LayerWidth[l], l < 3 ? 500.0f + float(l) : d.LayerWidth[l]);
        EXPECT_EQ(r.LayerElevation[l], l < 3 ? 600.0f + float(l) : d.LayerElevation[l]);
    }
    // More than eight layers read eight; the 2930 always reads all eight.
    const QByteArray nine = "[Section1]\r\nLayers = 9\r\n";
    // The text has no LayerWidth8, so the 1 is the reader's default and shows that index 7 was
    // visited. The count of 9 is cut to the eight elements of the array.
    EXPECT_EQ(readContent(ModelCode::M3640, nine).record<SectionParams>(0).LayerWidth[7], 1.0f);
    EXPECT_EQ(readContent(ModelCode::M2930, "[Section1]\r\nLayers = 1\r\n").record<SectionParams>(0).LayerWidth[7], 1.0f);
}

TEST(TextParamFile, TwoNineThirtySignalDelayInMicroseconds)
{
    struct Case { const char* value; float expected; };
    // A value below 1 is taken as seconds and multiplied by a million; if the result exceeds 20 it
    // is replaced by 6. So 0.00001 gives 10, while 0.00005 would give 50 and becomes 6. Values
    // from 1 upwards are stored unchanged, which is why 21 stays although a converted 20.01 does
    // not. Zero gives 0 either way.
    const Case cases[] = {
        {"0.000006", 6.0f}, {"0.00005", 6.0f}, {"0.00001", 10.0f}, {"7.5", 7.5f}, {nullptr, 6.0f},
        // At the edges: 1 is already microseconds, 20 is still kept, and only
        // a converted value is bounded.
        {"1", 1.0f}, {"0.99", 6.0f}, {"0.000001", 1.0f}, {"0.00002", 20.0f}, {"0.00002001", 6.0f},
        {"20", 20.0f}, {"21", 21.0f}, {"0", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        // Group numbers start at 1 and record indexes at 0, so [Path3] fills record 2. The header
        // is written even without the key, which makes the null case a missing key in an existing
        // group.
        QByteArray text = "[Path3]\r\n";
        if (c.value)
            text += QByteArray("SigDelay = ") + c.value + "\r\n";
        EXPECT_FLOAT_EQ(readContent(ModelCode::M2930, text).record<PathParams>(2).SigDelay, c.expected);
    }
}

TEST(TextParamFile, TwoNineThirtySystemKeys)
{
    const QByteArray text =
        "[System1]\r\nLog = 1\r\nAnalogOutScale = 1.0\r\nsysclock = 5000000\r\nHost ID = 7\r\n"
        "IP Address = 192.168.1.20\r\nSubnet Mask = 255.255.0.0\r\nNon-IS/IS = 2\r\nFlowmeterID = ABC\r\n";
    ParameterSet set = readContent(ModelCode::M2930, text);
    EXPECT_TRUE(set.linkLogFlag());
    // AnalogOutScale stands in the text as 1.0, but the 2930 reader does not use it: the scale is
    // 0.25 and the output type code 2 whatever the file says.
    EXPECT_EQ(set.system().AnalogOutScale, 0.25f);
    EXPECT_EQ(set.info().OutputTypeCode, 2);
    // The file gives the clock in hertz and the 2930 set keeps megahertz, so 5000000 becomes 5.
    // Code 1 goes with this clock; the default of 10 MHz has code 0.
    EXPECT_EQ(set.system().SysClock, 5.0f);
    EXPECT_EQ(set.info().ClockCode, 1);
    EXPECT_EQ(set.info().HostID, 7);
    // The first octet is the highest byte of the word: 192, 168, 1 and 20 are C0, A8, 01 and 14.
    EXPECT_EQ(set.info().IPAddress, 0xC0A80114u);
    EXPECT_EQ(set.info().SubnetMask, 0xFFFF0000u);
    EXPECT_EQ(set.info().DefaultGateway, 0xC0A80101u);   // missing: the default gateway
    EXPECT_EQ(set.info().ISMode, 2);
    // The 2930 reader ignores the identifier key, so the text "ABC" leaves the field empty.
    EXPECT_EQ(set.info().FlowMeterID[0], 0);
    const QByteArray written = textFileContent(set, ModelCode::M2930);
    EXPECT_TRUE(written.contains("\r\nIP Address = 192.168.1.20\r\n"));
    EXPECT_TRUE(written.contains("\r\nIS/Non-IS/Burst = 2\r\n"));
    // The log flag is read from a file but not written back, so it does not survive a round trip.
    EXPECT_FALSE(written.contains("\r\nLog ="));

    // Our own key wins over the older one; a second read keeps the mode.
    EXPECT_EQ(readContent(ModelCode::M2930, "[System1]\nIS/Non-IS/Burst = 3\nNon-IS/IS = 1\n").info().ISMode, 3);
    // A Log value of 2 does not set the flag: the number is not treated as true merely because it
    // is nonzero.
    EXPECT_FALSE(readContent(ModelCode::M2930, "[System1]\nLog = 2\n").linkLogFlag());
}

TEST(TextParamFile, IpAddressText)
{
    struct Case { const char* text; uint32_t word; const char* back; };
    // Octets keep their low eight bits, so 300 becomes 44 and 256 becomes 0, with no carry into
    // the octet before. Missing octets at the end and ones that are not numbers count as 0, and a
    // fifth octet is dropped. The text going back is therefore the normalised form, not always the
    // input.
    const Case cases[] = {
        {"192.168.1.20", 0xC0A80114u, "192.168.1.20"},
        {"10.0.0", 0x0A000000u, "10.0.0.0"},
        {"300.1.2.3", 0x2C010203u, "44.1.2.3"},
        {"a.b.c.d", 0u, "0.0.0.0"},
        {"1.2.3.4.5", 0x01020304u, "1.2.3.4"},
        {"255.255.255.255", 0xFFFFFFFFu, "255.255.255.255"},
        {"2.300.2.3", 0x022C0203u, "2.44.2.3"},   // each octet keeps its own low byte
        {"1.2.3.256", 0x01020300u, "1.2.3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIpAddress(c.text), c.word);
        EXPECT_EQ(ipAddressText(c.word), QString::fromLatin1(c.back));
    }
}

TEST(TextParamFile, ThreeSixFortyIdentifierAndFirmware)
{
    const ParameterSet set = readContent(ModelCode::M3640,
                                         "[System1]\r\nFirmware = 82712008\r\nFlowmeterID = ABCDEFGHIJKL\r\n");
    // The identifier is cut to ten characters, so K and L are lost. The input spells the key
    // FlowmeterID and the writer FlowMeterID, which lookup treats as the same key.
    EXPECT_EQ(FlowMeterIdText(set), QStringLiteral("ABCDEFGHIJ"));
    // Firmware is held in a float, whose neighbouring values near 82 million are 8 apart. 82712008
    // is a multiple of 8, so it is stored exactly and can be written back digit for digit.
    EXPECT_EQ(set.info().Firmware, 82712008.0f);
    EXPECT_TRUE(textFileContent(set, ModelCode::M3640).contains("\r\nFirmware = 82712008\r\nFlowMeterID = ABCDEFGHIJ\r\n"));
}

TEST(TextParamFile, MissingKeysTakeTheReadersDefaults)
{
    const ParameterSet a = readContent(ModelCode::M3640, "");
    EXPECT_EQ(a.system().DisplayUnits, 0);
    EXPECT_EQ(a.storedRepRate(), 2.0f);
    EXPECT_EQ(a.system().SysClock, 10000000.0f);
    EXPECT_EQ(a.info().ClockCode, 0);
    EXPECT_EQ(a.system().AnalogOutScale, 1.0f);
    // A fresh set enables paths, but the reader's default for a missing PathEnable is 0. An empty
    // text therefore does not reproduce the default set.
    EXPECT_EQ(a.record<SectionParams>(0).PathEnable, 0);
    EXPECT_EQ(a.record<SectionParams>(0).MinGoodPaths, 4);
    EXPECT_EQ(a.record<RelayParams>(0).Section, 1);
    EXPECT_EQ(a.record<OutputParams>(0).ManualOutputValue, 8.0f);
    EXPECT_EQ(a.record<DatalogParams>().TMainCircularStop, 1);
    EXPECT_EQ(a.record<DatalogParams>().MainInterval, 900);   // not in the file: kept
    EXPECT_EQ(a.record<LevelParams>(0).LevelFilter, 1);       // kept as well

    const ParameterSet b = readContent(ModelCode::M2930Plus, "");
    // Record 9 is path 10. The 2930 reads it even though no section mask enables it here.
    EXPECT_EQ(b.record<PathParams>(9).Freq, 1000000.0f);
    EXPECT_EQ(b.record<PathParams>(9).MaxVelocityChange, 15.0f);
    EXPECT_EQ(b.record<PlusParams>().FineAdjust4mA[0], 10922);
    EXPECT_EQ(b.record<PlusParams>().FineAdjust20mA[7], 54672);
    EXPECT_EQ(b.info().HostID, 1);
    EXPECT_EQ(b.info().IPAddress, 0xC0A80164u);
}

namespace {

constexpr uint32_t kSentinel = 0x41414141u;   // a value no reader default has
// The word consists of four equal bytes, so a plain byte fill produces it on either byte order.
// Seen as a float it is about 12.08 and as an integer 1094795585.
const float S = std::bit_cast<float>(kSentinel);
constexpr int32_t Si = int32_t(kSentinel);

// A set of the model whose every word holds the sentinel, so a field the
// reader leaves alone shows as such.
ParameterSet sentinelSet(ModelCode model)
{
    ParameterSet set = ParameterSet::forModel(model);
    const QByteArray bytes(set.imageSize(), char(0x41));
    // A function that returns a value cannot use ASSERT_TRUE, so a refused image is reported here
    // and the test continues.
    EXPECT_TRUE(set.setImage(std::as_bytes(std::span(bytes.constData(), size_t(bytes.size())))));
    if (set.family() == Family::F2930) {   // not part of the image
        PlusParams plus;
        std::memset(&plus, 0x41, sizeof plus);
        set.put(0, plus);
    }
    return set;
}

// Word by word, so a failure names the word.
template <class R>
void expectRecord(const R& got, const R& want, const std::string& what)
{
    // The cast compiles only for a record that can be copied bytewise and whose size is a multiple
    // of four. Comparing bits is stricter than comparing floats: 0 and -0 differ, while two NaNs
    // with the same bits match.
    const auto g = std::bit_cast<std::array<uint32_t, sizeof(R) / 4>>(got);
    const auto w = std::bit_cast<std::array<uint32_t, sizeof(R) / 4>>(want);
    // The type of the field behind a word is not known here, so a failure prints both readings,
    // float and integer. Word numbers start at 0.
    for (size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(g[i], w[i]) << what << " word " << i << ": " << std::bit_cast<float>(g[i]) << " / "
                              << int32_t(g[i]) << " instead of " << std::bit_cast<float>(w[i]) << " / " << int32_t(w[i]);
}

} // namespace

// What each family's reader stores for every key the file lacks.
TEST(TextParamFile, EveryMissingKeyTakesItsFamilysDefault)
{
    // The values follow the field order of the struct. A new field at its end would still compile
    // and be expected as zero, so these lists must be extended together with the structs and the
    // reader.
    const SectionParams section{1, 0.8f, 0.5f, 0.1f, 0, 0.8f, 0.01f, 0.01f, 1, 1, 1, 1, 1,
                                {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 4, 1, 0, 0, 2};
    const OutputParams output{0, 16, 8, 0, 0, 0, 0, 0};
    const LevelParams level{0, 16, 100, 4, Si};   // "Level Filter" is not taken from a file that lacks it
    const RelayParams relay{0, 0, 1, 0, 0};

    {
        SCOPED_TRACE("3640");
        // Paths are read for the sections' masks only: 1 and 3 in section 1, 4 in section 2.
        ParameterSet set = sentinelSet(ModelCode::M3640);
        readTextContent(set, ModelCode::M3640, iniOf("[Section1]\r\nPathEnable = 5\r\n[Section2]\r\nPathEnable = 8\r\n"));
        expectRecord(set.system(), SystemParams{1, 1, 2, 10000000, 1, 4, 0, 0, 1, 0, 1, 0, 0}, "system");
        EXPECT_EQ(set.storedRepRate(), 2.0f);
        EXPECT_EQ(set.info().Firmware, 0.0f);
        EXPECT_EQ(FlowMeterIdText(set), QString());
        for (int s = 0; s < 4; ++s) {
            SectionParams want = section;
            // Only the first two sections have a mask in the text. The other two groups are
            // absent, so their masks take the reader's default of 0.
            want.PathEnable = s == 0 ? 5 : s == 1 ? 8 : 0;
            for (int l = 2; l < LayerCount; ++l)   // beyond the two layers in use: untouched
                want.LayerWidth[l] = want.LayerElevation[l] = S;
            expectRecord(set.record<SectionParams>(s), want, "section " + std::to_string(s + 1));
        }
        // The velocity limits come from the section keys: 5, 30 and 10.
        for (int p : {0, 2, 3})
            expectRecord(set.record<PathParams>(p), PathParams{45, 10, 1, 1, 0.000006f, 10000000, 5, 30, 10},
                         "path " + std::to_string(p + 1));
        for (int o = 0; o < OutputCount; ++o)
            expectRecord(set.record<OutputParams>(o), output, "output " + std::to_string(o + 1));
        for (int l = 0; l < 4; ++l)
            expectRecord(set.record<LevelParams>(l), level, "level " + std::to_string(l + 1));
        for (int r = 0; r < RelayCount; ++r)
            expectRecord(set.record<RelayParams>(r), relay, "relay " + std::to_string(r + 1));
        // The words given as Si are fields the reader does not touch, so the sentinel must still
        // be there. Giving one of them a default in the reader means changing this list too.
        expectRecord(set.record<DatalogParams>(),
                     DatalogParams{1, 0, Si, 1, 0, 0, 0, 0, Si, 0, Si, 0, 1, 0, 0, 0, Si, 0, 1, 1, 1, 1}, "datalog");
    }
    for (ModelCode model : {ModelCode::M2930, ModelCode::M2930Plus}) {
        SCOPED_TRACE(int(model));
        ParameterSet set = sentinelSet(model);
        // Set beforehand so that the check below proves a missing Log key clears the flag;
        // starting from false would prove nothing.
        set.setLinkLogFlag(true);
        readTextContent(set, model, iniOf(""));
        // The clock in hertz becomes megahertz; the output scale is fixed.
        expectRecord(set.system(), SystemParams{1, 1, 2, 10, 0.25f, 4, 0, 0, 1, 0, 1, 0, 0}, "system");
        EXPECT_FALSE(set.linkLogFlag());
        const MeterInfo info = set.info();
        EXPECT_EQ(info.Firmware, 0.0f);
        EXPECT_EQ(info.HostID, 1);
        EXPECT_EQ(info.SlaveID, 0);
        EXPECT_EQ(info.ISMode, 0);
        EXPECT_EQ(ipAddressText(info.IPAddress), QStringLiteral("192.168.1.100"));
        EXPECT_EQ(ipAddressText(info.SubnetMask), QStringLiteral("255.255.255.0"));
        EXPECT_EQ(ipAddressText(info.DefaultGateway), QStringLiteral("192.168.1.1"));
        // The section defaults apply unchanged here. All eight layers get 1 although only two are
        // in use, unlike on the 3640 above.
        for (int s = 0; s < 5; ++s)
            expectRecord(set.record<SectionParams>(s), section, "section " + std::to_string(s + 1));
        // Every path, whatever the masks, with the 2930's own limits.
        for (int p = 0; p < PathCount; ++p)
            expectRecord(set.record<PathParams>(p), PathParams{45, 10, 1, 1, 6, 1000000, 30, 15, 10},
                         "path " + std::to_string(p + 1));
        for (int o = 0; o < OutputCount; ++o)
            expectRecord(set.record<OutputParams>(o), output, "output " + std::to_string(o + 1));
        for (int l = 0; l < MaxLevels; ++l)
            expectRecord(set.record<LevelParams>(l), level, "level " + std::to_string(l + 1));
        for (int r = 0; r < RelayCount; ++r)
            expectRecord(set.record<RelayParams>(r), relay, "relay " + std::to_string(r + 1));
        // Only the Plus model reads this record. Its second word is not taken from the text and
        // keeps the sentinel.
        if (model == ModelCode::M2930Plus)
            expectRecord(set.record<PlusParams>(),
                         PlusParams{0, Si, 0, 0, 0, 0, 0, 0,
                                    {10922, 10922, 10922, 10922, 10922, 10922, 10922, 10922},
                                    {54672, 54672, 54672, 54672, 54672, 54672, 54672, 54672}},
                         "plus");
    }
}

// The eighth layer is written like the others, and read back.
TEST(TextParamFile, TheLastLayerIsWritten)
{
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930}) {
        SCOPED_TRACE(int(model));
        ParameterSet set = ParameterSet::forModel(model);
        const int last = set.counts().sections - 1;
        SectionParams sec = set.record<SectionParams>(last);
        // The 3640 reads back only the layers in use, so the count must include the eighth or the
        // comparison at the end would see the default.
        sec.Layers = LayerCount;
        // 7.25 and 3.5 are exact both in binary and in six decimals, so they can be compared
        // without a tolerance after the trip through text.
        sec.LayerWidth[LayerCount - 1] = 7.25f;
        sec.LayerElevation[LayerCount - 1] = 3.5f;
        set.put(last, sec);
        const QByteArray content = textFileContent(set, model);
        const IniReader ini = iniOf(content);
        const QByteArray group = "Section" + QByteArray::number(last + 1);
        EXPECT_EQ(ini.value(group, "LayerWidth8"), QByteArray("7.250000"));
        EXPECT_EQ(ini.value(group, "LayerElevation8"), QByteArray("3.500000"));
        EXPECT_FALSE(content.contains("LayerWidth9"));
        const SectionParams back = readContent(model, content).record<SectionParams>(last);
        EXPECT_EQ(back.LayerWidth[LayerCount - 1], 7.25f);
        EXPECT_EQ(back.LayerElevation[LayerCount - 1], 3.5f);
    }
}

TEST(TextParamFile, ValuesSurviveTheirOwnFile)
{
    ParameterSet set(Family::F2930);
    // Record 6 is [Level7], a group that exists only on the 2930 with its eight levels.
    LevelParams lv = set.record<LevelParams>(6);
    lv.LevelFilter = 7;
    set.put(6, lv);
    MeterInfo info = set.info();
    info.ISMode = 3;
    info.SlaveID = 12;
    set.setInfo(info);
    PlusParams plus = set.record<PlusParams>();
    plus.SerialBaudrate = 2;
    plus.IntervalSeconds = 30;
    plus.FineAdjust4mA[5] = 11000;
    set.put(0, plus);
    const ParameterSet back = readContent(ModelCode::M2930Plus, textFileContent(set, ModelCode::M2930Plus));
    EXPECT_EQ(back.record<LevelParams>(6).LevelFilter, 7);
    EXPECT_EQ(back.info().ISMode, 3);
    EXPECT_EQ(back.info().SlaveID, 12);
    EXPECT_EQ(back.record<PlusParams>().SerialBaudrate, 2);
    EXPECT_EQ(back.record<PlusParams>().IntervalSeconds, 30);
    EXPECT_EQ(back.record<PlusParams>().FineAdjust4mA[5], 11000);

    ParameterSet a(Family::F3640);
    a.setStoredRepRate(2.5f);   // the 3640 keeps a float
    EXPECT_EQ(readContent(ModelCode::M3640, textFileContent(a, ModelCode::M3640)).storedRepRate(), 2.5f);
}

TEST(TextParamFile, RoundTripThroughBothFiles)
{
    // The host has to exist before the file calls, as it collects the messages they raise; the
    // last check expects none for successful work.
    ScriptedHost host;
    for (ModelCode model : {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus}) {
        SCOPED_TRACE(int(model));
        const QString dir = testenv::freshDir();
        const QString cfg1 = dir + "/a.cfg", acd = dir + "/a.acd", cfg2 = dir + "/b.cfg", acd2 = dir + "/b.acd";
        ASSERT_TRUE(writeTextFile(ParameterSet::forModel(model), model, cfg1));
        // The text goes through a read, a binary save and a binary load before it is written
        // again. Each step needs the file of the one before, so a failure ends the test at once.
        ParameterSet read = ParameterSet::forModel(model);
        ASSERT_TRUE(readTextFile(read, model, cfg1));
        ASSERT_TRUE(saveBinary(read, model, acd));
        ParameterSet loaded = ParameterSet::forModel(model);
        ASSERT_TRUE(loadBinary(loaded, model, acd));
        ASSERT_TRUE(writeTextFile(loaded, model, cfg2));
        // Equal bytes mean that neither format loses or reformats anything the text shows. The
        // second binary file is checked against the first in the same way.
        EXPECT_EQ(readAll(cfg1), readAll(cfg2));
        ASSERT_TRUE(saveBinary(loaded, model, acd2));
        EXPECT_EQ(readAll(acd), readAll(acd2));
    }
    EXPECT_TRUE(host.messages().isEmpty());
}

TEST(TextParamFile, FailuresReportFalseAndKeepThePreviousFile)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const ParameterSet set(Family::F3640);

    // Nothing can be created in a folder that does not exist.
    EXPECT_FALSE(writeTextFile(set, ModelCode::M3640, dir + "/missing/x.cfg"));
    EXPECT_FALSE(QFile::exists(dir + "/missing/x.cfg"));
    EXPECT_EQ(host.messages(),
              QStringList{QStringLiteral("Error code %1 encountered opening file\n%2").arg(ENOENT).arg(dir + "/missing/x.cfg")});
    // The message lists are compared whole, so the first failure must be cleared before the next
    // step.
    host.clear();

    // A file that cannot be opened is not read as defaults.
    ParameterSet target(Family::F2930);
    SystemParams sys = target.system();
    // A value other than the default, so that filling the set with defaults after a failed open
    // would be noticed.
    sys.FlowScaling = 3.0f;
    target.setSystem(sys);
    const ParameterSet before = target;
    EXPECT_FALSE(readTextFile(target, ModelCode::M2930, dir + "/nope.cfg"));
    EXPECT_TRUE(target == before);
    EXPECT_TRUE(host.messages().isEmpty());

    // A line that cannot be written: the old file stays, the writer says so.
    const QString path = dir + "/keep.cfg";
    writeAll(path, "old contents\r\n");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG instead and the writer can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because a process without privileges may raise that one
    // again. 2000 bytes is less than the complete text, so the write fails partway.
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = writeTextFile(set, ModelCode::M3640, path);
    // The limit applies to the whole process, including a test log written to a file, so it is
    // lifted before the result is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(host.messages(), QStringList{QStringLiteral("Error:%1 occurred writing line\n%2").arg(EFBIG).arg(path)});
    EXPECT_EQ(readAll(path), QByteArray("old contents\r\n"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"keep.cfg"});   // no temporary left behind
}

TEST(TextParamFile, OutOfRangeValuesAreContained)
{
    // 1e39 is beyond the float range and becomes infinity, and 1e-60 is too small and becomes 0.
    // 3e9 and 99999999999 do not fit an int32. PathEnable -1 has all bits set, more than there are
    // paths, and the two Layers values lie below and above the valid range.
    const QByteArray text =
        "[System1]\r\nFlowScaling = 1e39\r\nVolScaling = -1e39\r\nRepRate = 3e9\r\nSysClock = nan\r\n"
        "[Section1]\r\nPathEnable = -1\r\nLayers = -5\r\nLayerWidth1 = 7\r\nMaxBadMeasures = 99999999999\r\n"
        "MaxVelocity = 1e-60\r\n"
        "[Section2]\r\nLayers = 2147483647\r\nLayerWidth8 = 9\r\n";
    ParameterSet set(Family::F3640);
    const SectionParams before = set.record<SectionParams>(0);
    readTextContent(set, ModelCode::M3640, iniOf(text));
    EXPECT_TRUE(std::isinf(set.system().FlowScaling) && set.system().FlowScaling > 0);
    EXPECT_TRUE(std::isinf(set.system().VolScaling) && set.system().VolScaling < 0);
    EXPECT_EQ(set.system().RepRate, std::numeric_limits<int32_t>::max());   // the stored float, clamped
    EXPECT_TRUE(std::isnan(set.system().SysClock));
    // NaN matches neither known clock, so it gets code 2; 10 MHz has code 0 and 5 MHz code 1.
    EXPECT_EQ(set.info().ClockCode, 2);
    const SectionParams s1 = set.record<SectionParams>(0);
    EXPECT_EQ(s1.LayerWidth[0], before.LayerWidth[0]);   // no layers in use: none read
    // The huge layer count is cut to eight, so the eighth width is still read and nothing past the
    // array is touched.
    EXPECT_EQ(set.record<SectionParams>(1).LayerWidth[7], 9.0f);
    // Every path belongs to section 1 now; its limits reach all ten, nothing beyond.
    for (int p = 0; p < PathCount; ++p) {
        EXPECT_EQ(set.record<PathParams>(p).MaxBadMeasures, std::numeric_limits<int32_t>::max());
        EXPECT_EQ(set.record<PathParams>(p).MaxVelocity, 0.0f);
    }
    const QByteArray written = textFileContent(set, ModelCode::M3640);
    EXPECT_EQ(groupHeaders(written).filter("[Path").size(), 10);
    EXPECT_TRUE(written.contains("\r\nFlowScaling = inf\r\n"));
    // What was written reads back the same way.
    ParameterSet again(Family::F3640);
    readTextContent(again, ModelCode::M3640, iniOf(written));
    const QByteArray rewritten = textFileContent(again, ModelCode::M3640);
    // The texts are compared instead of the sets because NaN is unequal to itself, while its
    // written form matches.
    const QList<QByteArray> a = written.split('\n'), b = rewritten.split('\n');
    // Equal line counts are required first, since the loop below uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].toStdString(), b[i].toStdString()) << "line " << i;
}

TEST(TextParamFile, AFileFarTooLargeIsNotAParameterFile)
{
    const QString path = testenv::freshDir() + "/huge.cfg";
    {
        // The inner block closes the file, so all data is on disk before the read below.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is valid apart from its size: a group, a key and a comment line of one
        // mebibyte. Seventeen copies make a little over 17 MiB, so only the size can cause the
        // refusal. Had the text been applied, FlowScaling would be 5 and the set would differ from
        // its copy.
        const QByteArray line = "[System1]\r\nFlowScaling = 5\r\n" + QByteArray(1024 * 1024, ';') + "\r\n";
        for (int i = 0; i < 17; ++i)
            f.write(line);
    }
    ParameterSet set(Family::F2930);
    const ParameterSet before = set;
    EXPECT_FALSE(readTextFile(set, ModelCode::M2930, path));
    EXPECT_TRUE(set == before);
}
