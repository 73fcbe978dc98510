// The wire tables against the meters' documentation: the 2930 register map,
// the image a parameter set makes, the 3640 item places and live item, and
// the model table. Every other user (meter objects, simulator, tests) reads
// these tables, so the numbers below are written out, not taken from them.
#include "meter/map_2930.h"
#include "meter/map_3640.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/param_file.h"
#include "params/parameter_set.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// Registers count from 1 and each value takes two of them. The groups follow each other without a
// gap: sections end at 31 + 72 * 5 = 391, where paths begin, then outputs at 391 + 18 * 10 = 571,
// levels at 699, relays at 779 and the clock at 779 + 10 * 16 = 939.
TEST(Map2930, RecordsAndWordsSitAtTheirDocumentedRegisters)
{
    using namespace map2930;
    struct Case {
        const char* what;
        int reg;
        int documented;
    };
    // Record indexes are zero-based while the names count from 1. In section 3 volume, 55 is the
    // register within section 1, 24 past its start at 31, and two records of 72 registers are
    // added. The last register of an image is one less than the register of the value after it, so
    // 475 values end at 950.
    const Case cases[] = {
        {"system", recordRegister(RecordKind::System, 0), 1},
        {"host id", HostIdRegister, 27},
        {"slave id", SlaveIdRegister, 29},
        {"section 1", recordRegister(RecordKind::Section, 0), 31},
        {"section 5", recordRegister(RecordKind::Section, 4), 31 + 72 * 4},
        {"section 3 volume", registerOf(fieldValue(RecordKind::Section, 2, offsetof(SectionParams, SectionVolume))),
         55 + 72 * 2},
        {"path 1", recordRegister(RecordKind::Path, 0), 391},
        {"path 10", recordRegister(RecordKind::Path, 9), 391 + 18 * 9},
        {"output 8", recordRegister(RecordKind::Output, 7), 571 + 16 * 7},
        {"level 8", recordRegister(RecordKind::Level, 7), 699 + 10 * 7},
        {"relay 16", recordRegister(RecordKind::Relay, 15), 779 + 10 * 15},
        {"clock", ClockRegister, 939},
        {"IP address", IpAddressRegister, 943},
        {"subnet mask", SubnetMaskRegister, 945},
        {"default gateway", GatewayRegister, 947},
        {"pulse/burst", PulseBurstRegister, 949},
        {"2930+ block", PlusRegister, 951},
        {"permission", PermissionRegister, 953},
        {"firmware", FirmwareRegister, 1999},
        {"end of the 2930 image", registerOf(ImageValues) - 1, 950},
        {"end of the 2930+ image", registerOf(ImageValuesPlus) - 1, 998},
        {"ReadInputValue(3)", input::readInputValueRegister(3), 17},
    };
    // EXPECT lets the loop go on, so one run reports each wrong register by name.
    for (const Case& c : cases)
        EXPECT_EQ(c.reg, c.documented) << c.what;

    // Whole groups: outputs at 571 and 635, relays at 779 and 859, levels at once.
    EXPECT_EQ(wholeGroupRequests(RecordKind::Output), 2);
    // Eight outputs of 16 registers make 128, more than the 125 one Modbus read may carry, so the
    // group is halved: 571 + 64 = 635. Sixteen relays of 10 make 160, split at 779 + 80 = 859.
    // Eight levels need 80 and fit in one request.
    EXPECT_EQ(registerOf(Outputs + OutputCount * recordWords(RecordKind::Output) / 2), 635);
    EXPECT_EQ(wholeGroupRequests(RecordKind::Relay), 2);
    EXPECT_EQ(registerOf(Relays + RelayCount * recordWords(RecordKind::Relay) / 2), 859);
    EXPECT_EQ(wholeGroupRequests(RecordKind::Level), 1);
    EXPECT_EQ(wholeGroupRequests(RecordKind::Section), 0);
}

// These constants are zero-based value indexes, not registers; index i sits at register 2 * i + 1.
// Values are grouped by quantity, so the section groups step by 5 for five sections and the path
// groups by 10 for ten paths.
TEST(Map2930, LiveValuesAndThePoll)
{
    using namespace map2930::input;
    const int documented[][2] = {
        {SectionFlow, 0},      {SectionVolume, 5},     {SectionTemperature, 10}, {SectionLevel, 15},
        {SectionStatus, 20},   {TotalFlow, 25},        {TotalVolume, 26},        {PathVelocity, 27},
        {PathVSound, 37},      {PathGainDb, 47},       {PathGainPct, 57},        {PathSnr, 67},
        {PathEnvelopeFwd, 77}, {PathEnvelopeRev, 87},  {PathTravelFwd, 97},      {PathTravelRev, 107},
        {PathDeltaTime, 117},  {PathStatus, 127},      {LevelValue, 137},        {LevelBits, 145},
        {LevelStatus, 153},
    };
    for (const auto& d : documented)
        EXPECT_EQ(d[0], d[1]);
    // Registers 1, 121 and 241 with 60, 60 and 40 values: all 160, once.
    int next = 0;
    // next is both the sum so far and the index the following block must begin at, so a gap or an
    // overlap between blocks fails at the block that causes it.
    for (const Block& b : PollBlocks) {
        EXPECT_EQ(b.first, next);
        next += b.count;
    }
    EXPECT_EQ(next, 160);
    // The third block follows 60 + 60 values, so its first index is 120 and its register 2 * 120 +
    // 1 = 241.
    EXPECT_EQ(map2930::registerOf(PollBlocks[2].first), 241);
}

TEST(Map2930, ClockFieldsStayInTheirBits)
{
    // The layout itself travels through the meter's clock test; here the
    // edges: a four-digit year fits the twelve bits, a field out of range
    // does not spill into its neighbour.
    EXPECT_EQ(map2930::packClock({1, 1, 2031, 0, 0, 0}).date & 0xFFF, 2031u);
    EXPECT_EQ(map2930::unpackClock(map2930::packClock({1, 1, 2031, 0, 0, 0})).year, 2031);
    // 64 has just the bit above a six-bit field. Cut to the width of its field it leaves 0, and a
    // stray bit would show in the neighbouring field.
    EXPECT_EQ(map2930::packClock({0, 0, 0, 0, 64, 0}).time, 0u);
    // 32 and 16 likewise are the first values too large for five and four bits, so the whole date
    // word must come out as 0.
    EXPECT_EQ(map2930::packClock({32, 16, 0, 0, 0, 0}).date, 0u);
}

// Values are planted at both ends and in the middle of a set, found in the image by register, then
// read back into a fresh set. The value index for a register is (register - 1) / 2.
TEST(Map2930, ImageOfAParameterSetAndBack)
{
    ParameterSet set(Family::F2930);
    // The record is a copy. Changing it does nothing to the set until put stores it, and the same
    // holds for info and setInfo below.
    RelayParams relay = set.record<RelayParams>(15);
    relay.Polarity = 4242;
    set.put(15, relay);
    SectionParams section = set.record<SectionParams>(1);
    section.Layers = 7;
    set.put(1, section);
    MeterInfo info = set.info();
    info.HostID = 9;
    info.SlaveID = 4;
    info.IPAddress = 0x0A000102u;
    info.ISMode = 2;
    set.setInfo(info);
    PlusParams plus = set.record<PlusParams>();
    plus.IntervalMinutes = 33;
    set.put(0, plus);

    const std::vector<uint32_t> image = map2930::imageOf(set, map2930::ImageValues);
    ASSERT_EQ(image.size(), 475u);
    EXPECT_EQ(image[(27 - 1) / 2], 9u);
    EXPECT_EQ(image[(29 - 1) / 2], 4u);
    // Section 2 begins at 31 + 72 = 103 and Layers is 35 values further on, so register 173 and
    // index 86.
    EXPECT_EQ(image[(103 + 2 * 35 - 1) / 2], 7u) << "section 2's Layers";
    // Relay 16 begins at 929, index 464, and Polarity is its fifth value, index 468.
    EXPECT_EQ(image[(929 - 1) / 2 + 4], 4242u) << "relay 16's Polarity";
    EXPECT_EQ(image[(943 - 1) / 2], 0x0A000102u);
    // Register 949 gives index 474, the last value of the shorter image.
    EXPECT_EQ(image[(949 - 1) / 2], 2u);
    // imageOf leaves the clock value at 0, so an image built from parameters carries no time for
    // the meter.
    EXPECT_EQ(image[(939 - 1) / 2], 0u) << "the clock is the meter's own";
    const std::vector<uint32_t> withPlus = map2930::imageOf(set, map2930::ImageValuesPlus);
    // The longer image adds 24 values after the first 475. The plus block begins at register 951,
    // index 475, so IntervalMinutes at 959 is index 479.
    ASSERT_EQ(withPlus.size(), 499u);
    EXPECT_EQ(withPlus[(959 - 1) / 2], 33u) << "IntervalMinutes";

    ParameterSet other(Family::F2930);
    // The longer image is used for the way back because the shorter one ends before the plus
    // block.
    map2930::applyImage(other, withPlus);
    EXPECT_EQ(other.record<RelayParams>(15).Polarity, 4242);
    EXPECT_EQ(other.record<SectionParams>(1).Layers, 7);
    EXPECT_EQ(other.info().HostID, 9);
    EXPECT_EQ(other.info().ISMode, 2);
    EXPECT_EQ(other.record<PlusParams>().IntervalMinutes, 33);
    // An image cut short changes nothing.
    ParameterSet untouched(Family::F2930);
    // The first 400 values still hold the changed host id at index 13 and Layers at index 86. A
    // set filled as far as the data reached would therefore differ from a fresh one.
    map2930::applyImage(untouched, std::span(withPlus).first(400));
    EXPECT_TRUE(untouched == ParameterSet(Family::F2930));
}

// The groups lie end to end in the image: 46 + 13 = 59, 59 + 144 = 203 and so on up to the datalog
// at 377 + 80 = 457. Changing the size of one group moves those behind it.
TEST(Map3640, ItemsSitWhereTheImageKeepsThemAndAreAsLongAsTheirGroups)
{
    struct Case {
        RecordKind kind;
        int readCommand;
        int base;
        int words;
    };
    const Case cases[] = {
        {RecordKind::System, 11, 46, 13},   {RecordKind::Section, 12, 59, 144}, {RecordKind::Path, 13, 203, 90},
        {RecordKind::Output, 14, 293, 64},  {RecordKind::Level, 15, 357, 20},   {RecordKind::Relay, 16, 377, 80},
        {RecordKind::Datalog, 17, 457, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readCommand);
        const auto place = map3640::placeOf(c.kind);
        // The lookup returns an optional, so it is asserted before it is used; a kind without a
        // place gives an empty one.
        ASSERT_TRUE(place);
        EXPECT_EQ(place->readCommand, c.readCommand);
        // Write commands run parallel to the read commands, 9 higher: 11 reads the system record
        // and 20 writes it.
        EXPECT_EQ(place->writeCommand(), c.readCommand + 9);
        EXPECT_EQ(place->base, c.base);
        EXPECT_EQ(place->words, c.words);
        // Ties the table to the record types: a field added to a record changes recordWords and
        // fails here until the place is updated.
        EXPECT_EQ(place->words, recordCount(Family::F3640, c.kind) * recordWords(c.kind));
        const auto byCommand = map3640::placeOfCommand(c.readCommand);
        ASSERT_TRUE(byCommand);
        EXPECT_EQ(byCommand->base, c.base);
    }
    const auto id = map3640::placeOfCommand(block::ReadFlowMeterId);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->base, 28);
    EXPECT_EQ(id->words, FlowMeterIdWords);
    EXPECT_EQ(map3640::FirmwareWord, 39);
    // The 3640 has no plus record, and the live item is measured data with no place in the
    // parameter image, so both lookups must come back empty.
    EXPECT_FALSE(map3640::placeOf(RecordKind::Plus));
    EXPECT_FALSE(map3640::placeOfCommand(block::LiveItem));
}

// The values of one section lie together here, four to a section, unlike the 2930, which groups
// them by quantity. Section index 2 with Temperature gives 2 * 4 + 2 = 10, and index 3 with Level
// gives 15, the last word before TotalFlow at 16.
TEST(Map3640, LiveItemWords)
{
    namespace live = map3640::live;
    EXPECT_EQ(live::section(2, live::Temperature), 10);
    EXPECT_EQ(live::section(3, live::Level), 15);
    const int documented[][2] = {
        {live::TotalFlow, 16},       {live::TotalVolume, 17},     {live::PathWord, 18},       {live::SectionWord, 19},
        {live::LevelWord, 20},       {live::PathVelocity, 22},    {live::PathVSound, 32},     {live::PathGainDb, 42},
        {live::PathGainPct, 52},     {live::PathSnr, 62},         {live::PathEnvelopeFwd, 72}, {live::PathEnvelopeRev, 82},
        {live::PathTravelFwd, 92},   {live::PathTravelRev, 102},  {live::PathDeltaTime, 112}, {live::LevelValue, 122},
        {live::LevelBits, 126},      {live::Words, 130},
    };
    for (const auto& d : documented)
        EXPECT_EQ(d[0], d[1]);
    // The item length is stated in two tables, the protocol's command row and this map. They must
    // agree, or the item read from the line would not match the layout used to decode it.
    EXPECT_EQ(block::commandRow(block::LiveItem)->words, uint32_t(live::Words));
}

// For each model code the factory, the name table in both directions and the link defaults must
// tell the same story. Code 3 is the one model with plus features.
TEST(MeterModels, OneFactoryNamesAndLinkDefaults)
{
    struct Case {
        int code;
        const char* name;
        int tcpPort;
        int baud;
    };
    for (const Case c : {Case{1, "3640", 10001, 19200}, Case{2, "2930", 502, 9600}, Case{3, "2930+", 502, 9600}}) {
        SCOPED_TRACE(c.name);
        const auto meter = CreateMeter(c.code, nullptr);
        ASSERT_TRUE(meter);
        EXPECT_EQ(meter->modelCode(), c.code);
        EXPECT_TRUE(meter->isModel(ModelCode(c.code)));
        EXPECT_EQ(meter->HasPlusFeatures(), c.code == 3);
        EXPECT_EQ(modelName(ModelCode(c.code)), QString::fromLatin1(c.name));
        EXPECT_EQ(parseModelName(QString::fromLatin1(c.name)), ModelCode(c.code));
        EXPECT_EQ(meterModel(ModelCode(c.code)).tcpPort, c.tcpPort);
        EXPECT_EQ(meterModel(ModelCode(c.code)).serialBaud, c.baud);
    }
    // 0 and 4 lie just outside the known codes 1 to 3. An unknown code gives a null meter, which a
    // caller has to test for.
    for (int code : {0, -1, 4})
        EXPECT_FALSE(CreateMeter(code, nullptr)) << code;
    // Names must match exactly: a trailing space is not trimmed away.
    EXPECT_FALSE(parseModelName(QStringLiteral("2930 ")));
}

}  // namespace
