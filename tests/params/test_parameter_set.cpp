/*
 * Checks how a parameter set stores its records in one binary image and what is derived from them.
 * Records go in and out by kind and index, and the tests read raw image words to see where values
 * land. The two families differ there: the 3640 keeps a group as one array per field, the 2930
 * keeps whole records one after another. Later tests cover DeriveMeterInfo, which fills parts of
 * the Info record from the other records, then the flow meter ID and the section summary. The last
 * ones check that the records cover the image and that its bytes survive a round trip.
 */
#include "params/parameter_set.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Words are counted in units of 4 bytes from the start of the image. Copying the bytes out avoids
// reading them through a pointer of another type.
uint32_t imageWord(const ParameterSet& set, int word)
{
    uint32_t w;
    std::memcpy(&w, set.image().data() + 4 * word, 4);
    return w;
}
float imageFloat(const ParameterSet& set, int word) { return std::bit_cast<float>(imageWord(set, word)); }

std::vector<std::byte> imageCopy(const ParameterSet& set)
{
    return {set.image().begin(), set.image().end()};
}

} // namespace

TEST(ParameterSet, ImageSizesMatchTheBinaryFile)
{
    EXPECT_EQ(ParameterSet::imageSize(Family::F3640), 1956);
    EXPECT_EQ(ParameterSet::imageSize(Family::F2930), 2052);
    EXPECT_EQ(ParameterSet(Family::F3640).image().size(), 1956u);
    EXPECT_EQ(ParameterSet(Family::F2930).image().size(), 2052u);
}

TEST(ParameterSet, RejectsWrongSizeIndexOrMissingRecordWithoutChange)
{
    struct Case { Family family; RecordKind kind; int index; int size; };
    // An index equal to the number of records means the whole group and needs the size of all of
    // them. Four sections take 4 * 144 = 576 bytes, so index 4 with 144 fails; ten paths take 360,
    // so 324 fails. The row with index 6 has the right size for five sections but not their index.
    // The 3640 has no Plus record and the 2930 no Datalog.
    const Case cases[] = {
        {Family::F3640, RecordKind::Section, 4, 144},   // beyond 4 sections (4 = whole group, wrong size)
        {Family::F3640, RecordKind::Section, 5, 144},
        {Family::F3640, RecordKind::Section, 0, 140},
        {Family::F3640, RecordKind::Section, -1, 144},
        {Family::F3640, RecordKind::Level, 4, 20},
        {Family::F3640, RecordKind::Path, 10, 36 * 9},  // whole group needs all ten
        {Family::F3640, RecordKind::Plus, 0, 96},
        {Family::F3640, RecordKind::System, 1, 52},
        {Family::F3640, RecordKind::Datalog, 0, 84},
        {Family::F2930, RecordKind::Section, 5, 144},
        {Family::F2930, RecordKind::Section, 6, 144 * 5},
        {Family::F2930, RecordKind::Level, 8, 20},
        {Family::F2930, RecordKind::Relay, 17, 20},
        {Family::F2930, RecordKind::Datalog, 0, 88},
        {Family::F2930, RecordKind::Info, 0, 180},
        {Family::F2930, RecordKind::Info, 1, 184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " index " << c.index << " size " << c.size);
        ParameterSet set(c.family);
        const auto before = imageCopy(set);
        // The fill pattern shows whether a refused get wrote anything into the caller's buffer.
        std::vector<std::byte> buf(static_cast<size_t>(c.size), std::byte{0x5A});
        EXPECT_FALSE(set.get(c.kind, c.index, buf));
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](std::byte b) { return b == std::byte{0x5A}; }));
        EXPECT_FALSE(set.put(c.kind, c.index, buf));
        EXPECT_EQ(imageCopy(set), before);
    }
    ParameterSet set(Family::F2930);
    EXPECT_FALSE(set.get(RecordKind::System, 0, std::span<std::byte>()));
}

TEST(ParameterSet, ThreeSixFortyAppliesDefaultsOnFirstAccess)
{
    ParameterSet set(Family::F3640);
    EXPECT_TRUE(set.defaultsPending());
    const SystemParams sys = set.system();
    EXPECT_FALSE(set.defaultsPending());
    EXPECT_EQ(sys.RepRate, 2);
    EXPECT_EQ(sys.DisplayUnits, 3);

    // A put on a pending set must not be undone by the later defaults.
    ParameterSet other(Family::F3640);
    // The record is read from a separate set, because reading it from other would already apply
    // the defaults and end the pending state under test.
    PathParams p = ParameterSet(Family::F3640).record<PathParams>(3);
    p.Length = 77.0f;
    ASSERT_TRUE(other.put(3, p));
    EXPECT_EQ(other.record<PathParams>(3).Length, 77.0f);
}

TEST(ParameterSet, FamilyDefaults)
{
    ParameterSet a(Family::F3640), b(Family::F2930);
    // Layers run across all sections in the 3640, per section in the 2930.
    EXPECT_EQ(a.record<SectionParams>(1).LayerWidth[0], 90.0f);
    // The 3640 counts its layers on: section 4, layer 8 is layer 3 * 8 + 8 = 32, and section 2,
    // layer 1 is the ninth, which gives the width 90 above. In the 2930 each section starts again,
    // so layer 8 has width 80 and layer 1 elevation 1.
    EXPECT_EQ(a.record<SectionParams>(3).LayerElevation[7], 32.0f);
    EXPECT_EQ(b.record<SectionParams>(4).LayerWidth[7], 80.0f);
    EXPECT_EQ(b.record<SectionParams>(4).LayerElevation[0], 1.0f);
    EXPECT_EQ(a.record<SectionParams>(0).PathEnable, 255);
    EXPECT_EQ(a.record<SectionParams>(1).PathEnable, 0);
    EXPECT_EQ(a.record<PathParams>(0).Elevation, 0.5f);
    EXPECT_EQ(a.record<PathParams>(1).Elevation, 1.5f);
    EXPECT_EQ(a.record<PathParams>(0).SigDelay, 2.8e-6f);
    EXPECT_EQ(b.record<PathParams>(0).SigDelay, 6.0f);   // microseconds
    EXPECT_EQ(a.record<RelayParams>(15).Delay, 10);
    EXPECT_EQ(b.record<RelayParams>(15).Delay, 16);
    EXPECT_EQ(a.record<LevelParams>(3).LevelFilter, 1);
    EXPECT_EQ(b.record<LevelParams>(7).LevelFilter, 0);
    EXPECT_EQ(a.record<DatalogParams>().MainInterval, 900);
    EXPECT_EQ(b.system().VolScaling, 43560.0f);

    const MeterInfo ia = a.info(), ib = b.info();
    EXPECT_EQ(ia.SectionCount, 4);
    EXPECT_EQ(ib.SectionCount, 5);
    EXPECT_EQ(ia.PathWords[9], 1);
    EXPECT_EQ(FlowMeterIdText(a), QString(10, ' '));
    EXPECT_EQ(ia.Firmware, 82712000.0f);
    EXPECT_EQ(ib.SubnetMask, 0xFFFFFF00u);
    EXPECT_EQ(ib.HostID, 1);
}

TEST(ParameterSet, ThreeSixFortyKeepsGroupsFieldMajor)
{
    ParameterSet set(Family::F3640);
    SectionParams sec = set.record<SectionParams>(2);
    sec.PipeArea = 123.0f;
    sec.LayerWidth[5] = 555.0f;
    sec.LayerElevation[1] = 222.0f;
    sec.PathEnable = 0x300;
    sec.Layers = 7;
    ASSERT_TRUE(set.put(2, sec));
    // Sections item at word 59: 13 arrays of 4, widths 4x8, elevations 4x8, 7 arrays of 4.
    EXPECT_EQ(imageFloat(set, 59 + 0 * 4 + 2), 123.0f);
    // The layer arrays keep the eight layers of a section together. After the first 13 * 4 = 52
    // words, section 3, layer 6 is 2 * 8 + 5 = 21 further, at word 132.
    EXPECT_EQ(imageFloat(set, 59 + 52 + 2 * 8 + 5), 555.0f);
    EXPECT_EQ(imageFloat(set, 59 + 84 + 2 * 8 + 1), 222.0f);
    // Widths and elevations take 32 words each, so the last seven arrays start at 52 + 32 + 32 =
    // 116. With their 28 words the item has 144 words and ends where the paths begin, at 203.
    EXPECT_EQ(imageWord(set, 59 + 116 + 0 * 4 + 2), 0x300u);
    EXPECT_EQ(imageWord(set, 59 + 116 + 6 * 4 + 2), 7u);

    PathParams path = set.record<PathParams>(4);
    path.Angle = 11.0f;
    path.Length = 22.0f;
    path.MaxVelocity = 33.0f;
    path.MaxVelocityChange = 44.0f;
    path.MaxBadMeasures = 55;
    ASSERT_TRUE(set.put(4, path));
    // Paths item at word 203: Length, Angle, ..., MaxVelocityChange, MaxVelocity, MaxBadMeasures.
    EXPECT_EQ(imageFloat(set, 203 + 0 * 10 + 4), 22.0f);
    EXPECT_EQ(imageFloat(set, 203 + 1 * 10 + 4), 11.0f);
    EXPECT_EQ(imageFloat(set, 203 + 6 * 10 + 4), 44.0f);
    EXPECT_EQ(imageFloat(set, 203 + 7 * 10 + 4), 33.0f);
    EXPECT_EQ(imageWord(set, 203 + 8 * 10 + 4), 55u);

    RelayParams relay = set.record<RelayParams>(9);
    relay.Delay = 99;
    ASSERT_TRUE(set.put(9, relay));
    EXPECT_EQ(imageWord(set, 377 + 3 * 16 + 9), 99u);

    // RepRate travels as a float, truncated on the way out.
    SystemParams sys = set.system();
    sys.RepRate = 3;
    set.setSystem(sys);
    EXPECT_EQ(imageFloat(set, 46 + 2), 3.0f);
    std::vector<std::byte> img = imageCopy(set);
    // RepRate is an integer in SystemParams, so the fraction is written straight into the image;
    // byte 4 * 48 is the same word as 46 + 2 above.
    const float f = 7.9f;
    std::memcpy(img.data() + 4 * 48, &f, 4);
    ASSERT_TRUE(set.setImage(img));
    EXPECT_EQ(set.system().RepRate, 7);
}

TEST(ParameterSet, WholeGroupMovesTheFamilyArrangement)
{
    ParameterSet set(Family::F3640);
    std::vector<std::byte> all(576);
    ASSERT_TRUE(set.get(RecordKind::Section, 4, all));
    EXPECT_TRUE(std::equal(all.begin(), all.end(), set.image().begin() + 4 * 59));
    // The item is field-major: the first four words are the four PipeAreas.
    float areas[4];
    std::memcpy(areas, all.data(), sizeof areas);
    EXPECT_EQ(areas[3], 3.1416f);

    std::vector<std::byte> relays(320);
    ASSERT_TRUE(set.get(RecordKind::Relay, 16, relays));
    int32_t delay16[16];
    // Delay is the fourth array and each array is 16 * 4 = 64 bytes, hence the offset 3 * 64. A
    // change to its first element must show up in relay 1 when that is read as a record.
    std::memcpy(delay16, relays.data() + 3 * 64, sizeof delay16);
    delay16[0] = 1234;
    std::memcpy(relays.data() + 3 * 64, delay16, sizeof delay16);
    ASSERT_TRUE(set.put(RecordKind::Relay, 16, relays));
    EXPECT_EQ(set.record<RelayParams>(0).Delay, 1234);

    ParameterSet b(Family::F2930);
    std::vector<std::byte> levels(160);
    ASSERT_TRUE(b.get(RecordKind::Level, 8, levels));
    // The 2930 group is a plain sequence of records, so it can be copied straight onto an array of
    // structs: 8 * 20 = 160 bytes.
    LevelParams lv[8];
    std::memcpy(lv, levels.data(), sizeof lv);
    EXPECT_EQ(lv[7].MA20, 16.0f);
}

TEST(ParameterSet, TwoNineThirtyKeepsRecordsInOrder)
{
    ParameterSet set(Family::F2930);
    SectionParams sec = set.record<SectionParams>(4);
    sec.Layers = 6;
    ASSERT_TRUE(set.put(4, sec));
    EXPECT_EQ(imageWord(set, 13 + 4 * 36 + 35), 6u);
    MeterInfo info = set.info();
    info.HostID = 42;
    set.setInfo(info);
    EXPECT_EQ(imageWord(set, 467 + 43), 42u);
    RelayParams rel = set.record<RelayParams>(15);
    EXPECT_EQ(imageWord(set, 387 + 15 * 5 + 3), static_cast<uint32_t>(rel.Delay));

    // The Plus record is not among the kinds that fill the image in
    // RecordsCoverTheImageWordForWord, so it is checked by reading it back.
    PlusParams plus = set.record<PlusParams>();
    plus.FineAdjust20mA[7] = 54672;
    ASSERT_TRUE(set.put(0, plus));
    EXPECT_EQ(set.record<PlusParams>().FineAdjust20mA[7], 54672);
}

TEST(DeriveMeterInfo, OutputAndClockCodes)
{
    struct Case { Family family; float clock; float scale; float clockAfter; int clockCode; int outputCode; };
    // In the 2930 rows a clock of 10000000, 5000000 or 2000000 is divided by a million and coded
    // 0, 1 or 2; 7000000 stays as it is and gets 2. The 3640 rows keep their clock, and 10 is
    // coded 2 there but 0 in the 2930. A scale of 1.0 gives output code 0, 0.5 gives 1 and the
    // other scales 2.
    const Case cases[] = {
        {Family::F2930, 10000000.0f, 1.0f, 10.0f, 0, 0},
        {Family::F2930, 5000000.0f, 0.5f, 5.0f, 1, 1},
        {Family::F2930, 2000000.0f, 0.25f, 2.0f, 2, 2},
        {Family::F2930, 7000000.0f, 0.25f, 7000000.0f, 2, 2},
        {Family::F2930, 10.0f, 0.75f, 10.0f, 0, 2},
        {Family::F3640, 10000000.0f, 1.0f, 10000000.0f, 0, 0},
        {Family::F3640, 5000000.0f, 0.5f, 5000000.0f, 1, 1},
        {Family::F3640, 10.0f, 0.25f, 10.0f, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock);
        ParameterSet set(c.family);
        SystemParams sys = set.system();
        sys.SysClock = c.clock;
        sys.AnalogOutScale = c.scale;
        set.setSystem(sys);
        DeriveMeterInfo(set);
        EXPECT_EQ(set.system().SysClock, c.clockAfter);
        EXPECT_EQ(set.info().ClockCode, c.clockCode);
        EXPECT_EQ(set.info().OutputTypeCode, c.outputCode);
        EXPECT_EQ(set.info().InfoValid, 1);
        EXPECT_EQ(set.info().Derived[0], -1);
        EXPECT_EQ(set.info().PathWords[0], -1);
        EXPECT_EQ(set.info().PathWords[9], -1);
    }
}

TEST(DeriveMeterInfo, SectionCountAndManningFlags)
{
    ParameterSet set(Family::F2930);
    for (int s = 0; s < 5; ++s) {
        SectionParams sec = set.record<SectionParams>(s);
        // Only the fifth section gets paths, all ten of them, to show that the count covers the
        // first four.
        sec.PathEnable = s == 4 ? 0x3FF : 0;
        sec.ManningMax = s == 1 ? 2.0f : 0.0f;
        set.put(s, sec);
    }
    DeriveMeterInfo(set);
    EXPECT_EQ(set.info().SectionCount, 0);   // the fifth section is not counted
    // Not open channel: the Manning words keep what they held.
    MeterInfo info = set.info();
    // 9 is neither of the flag values 0 and 1, so it tells an untouched word from a rewritten one.
    info.ManningInUse[0] = 9;
    set.setInfo(info);
    DeriveMeterInfo(set);
    EXPECT_EQ(set.info().ManningInUse[0], 9);

    SystemParams sys = set.system();
    sys.PipeOC = 1;
    set.setSystem(sys);
    SectionParams s3 = set.record<SectionParams>(2);
    s3.PathEnable = 4;
    set.put(2, s3);
    DeriveMeterInfo(set);
    EXPECT_EQ(set.info().SectionCount, 1);
    EXPECT_EQ(set.info().ManningInUse[0], 0);
    // Section 2 has no paths, but its ManningMax of 2.0 is enough to set the flag.
    EXPECT_EQ(set.info().ManningInUse[1], 1);
}

TEST(FlowMeterId, TextConversion)
{
    ParameterSet set(Family::F3640);
    SetFlowMeterIdText(set, QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(FlowMeterIdText(set), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(set.info().FlowMeterID[10], 0);
    SetFlowMeterIdText(set, QStringLiteral("XY"));
    EXPECT_EQ(FlowMeterIdText(set), QStringLiteral("XY"));
    // The text ends at the first 0, so the shorter ID must not show the remaining letters of the
    // longer one.
    EXPECT_EQ(set.info().FlowMeterID[2], 0);

    // Eleven words without a 0 yield eleven characters, never more.
    MeterInfo info = set.info();
    for (int32_t& w : info.FlowMeterID)
        w = 'Z' | 0x4100;   // only the low byte counts
    set.setInfo(info);
    EXPECT_EQ(FlowMeterIdText(set), QString(11, 'Z'));

    // On a 2930, setting the ID changes nothing and reading it gives an empty text.
    ParameterSet b(Family::F2930);
    const auto before = imageCopy(b);
    SetFlowMeterIdText(b, QStringLiteral("ABC"));
    EXPECT_EQ(imageCopy(b), before);
    EXPECT_TRUE(FlowMeterIdText(b).isEmpty());
}

TEST(SectionSummary, LargestAmongEnabledPaths)
{
    ParameterSet set(Family::F3640);
    SectionParams sec = set.record<SectionParams>(0);
    sec.PathEnable = (1 << 2) | (1 << 9) | (1 << 12);   // bits above path 10 are ignored
    set.put(0, sec);
    for (int p = 0; p < PathCount; ++p) {
        PathParams path = set.record<PathParams>(p);
        path.MaxVelocity = p == 9 ? 12.5f : 3.0f;
        path.MaxVelocityChange = p == 2 ? 8.0f : 1.0f;
        // The largest value sits on path 6, which is not enabled, so the expected 9 comes from
        // path 10. The largest velocity is on path 10 and the largest change on path 3: each
        // maximum is found on its own.
        path.MaxBadMeasures = p == 5 ? 99 : p;
        set.put(p, path);
    }
    const SectionSummary s = SummarizeSection(set, 0);
    EXPECT_EQ(s.maxVelocity, 12.5f);
    EXPECT_EQ(s.maxVelocityChange, 8.0f);
    EXPECT_EQ(s.maxBadMeasures, 9);
    const SectionSummary none = SummarizeSection(set, 1);
    EXPECT_EQ(none.maxVelocity, 0.0f);
    EXPECT_EQ(none.maxBadMeasures, 0);
    EXPECT_EQ(AllPathEnable(set), sec.PathEnable);
    EXPECT_TRUE(pathInMask(4, 2));
    EXPECT_TRUE(pathInMask(4, 12));   // path numbers are taken modulo 10
    EXPECT_FALSE(pathInMask(4, 3));
}

TEST(ParameterSet, RecordsCoverTheImageWordForWord)
{
    // Every word of every record, put with its own marker, lands on its own
    // image word; together the records fill the image (the 3640's clock aside).
    for (Family f : {Family::F3640, Family::F2930}) {
        SCOPED_TRACE(int(f));
        ParameterSet set(f);
        std::vector<std::byte> zero(size_t(set.imageSize()), std::byte{0});
        ASSERT_TRUE(set.setImage(zero));
        // Markers count up from a high start, so none is 0 and a word that is still 0 was never
        // written.
        uint32_t marker = 0x40000000;
        std::vector<uint32_t> expected;
        for (RecordKind kind : {RecordKind::Info, RecordKind::System, RecordKind::Section, RecordKind::Path,
                                RecordKind::Output, RecordKind::Level, RecordKind::Relay, RecordKind::Datalog}) {
            for (int i = 0; i < set.count(kind); ++i) {
                std::vector<uint32_t> words(size_t(recordWords(kind)));
                for (uint32_t& w : words)
                    w = ++marker;
                // The image holds this word as a float, which has too few digits to return this
                // marker unchanged. The list of expected words is used only for its size, so it
                // does not matter that 7 and 7.0 have different bits.
                if (f == Family::F3640 && kind == RecordKind::System)
                    words[2] = 7;   // RepRate: an integer that the float keeps exactly
                ASSERT_TRUE(set.put(kind, i, std::as_bytes(std::span(words))));
                std::vector<uint32_t> back(words.size());
                ASSERT_TRUE(set.get(kind, i, std::as_writable_bytes(std::span(back))));
                EXPECT_EQ(back, words);
                expected.insert(expected.end(), words.begin(), words.end());
            }
        }
        std::vector<uint32_t> image(size_t(set.imageSize() / 4));
        std::memcpy(image.data(), set.image().data(), size_t(set.imageSize()));
        size_t zeros = 0;
        for (uint32_t w : image)
            zeros += w == 0;
        EXPECT_EQ(zeros, f == Family::F3640 ? 10u : 0u);   // only the clock stays untouched
        EXPECT_EQ(expected.size() + zeros, image.size());
        std::sort(image.begin(), image.end());
        // Sorting brings the zeros to the front and equal words next to each other. After the
        // zeros, two equal neighbours would mean that a marker was stored twice.
        EXPECT_EQ(std::adjacent_find(image.begin() + long(zeros), image.end()), image.end());   // no word shared
    }
}

TEST(ParameterSet, ImagesPassThroughUnchanged)
{
    // Any bytes (NaN payloads included) survive setImage/image and get/put.
    std::mt19937 random(7);
    for (Family f : {Family::F3640, Family::F2930}) {
        ParameterSet set(f);
        std::vector<std::byte> bytes(size_t(set.imageSize()));
        for (std::byte& b : bytes)
            b = std::byte(random() & 0xFF);
        // Loading such a NaN as a float can change its bits on some hardware, so it shows whether
        // records are moved as bytes. It goes into the first word of the sections.
        const uint32_t signalingNaN = 0x7F800001;
        std::memcpy(bytes.data() + 4 * (f == Family::F3640 ? 59 : 13), &signalingNaN, 4);
        ASSERT_TRUE(set.setImage(bytes));
        // System is left out here: the 3640 turns RepRate from a float into an integer and back,
        // which random bits would not survive.
        for (RecordKind kind : {RecordKind::Section, RecordKind::Path, RecordKind::Relay, RecordKind::Info}) {
            for (int i = 0; i < set.count(kind); ++i) {
                std::vector<std::byte> rec(size_t(recordSize(kind)));
                ASSERT_TRUE(set.get(kind, i, rec));
                ASSERT_TRUE(set.put(kind, i, rec));
            }
        }
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), set.image().begin()));
    }
}
