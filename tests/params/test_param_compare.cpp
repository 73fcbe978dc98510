/*
 * Compares two parameter sets and checks which differences are listed, under which label, in which
 * order and with which text. The tests usually take a default set as the meter, change single
 * fields in a second set as the file, and pass the file first, so its values appear on the left.
 * Records are numbered from 0 in the code and from 1 in the labels. The last test also calls
 * distinctFloatTexts directly, the source of texts that keep two unequal floats apart.
 */
#include "params/param_compare.h"

#include <gtest/gtest.h>
#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {
// Reduces the result to its labels, so that one comparison covers the number of differences, their
// names and their order.
QStringList labels(const QList<ParamDifference>& diffs)
{
    QStringList out;
    for (const ParamDifference& d : diffs)
        out << d.label;
    return out;
}
} // namespace

TEST(ParamCompare, EqualSetsHaveNoDifferences)
{
    for (Family f : {Family::F3640, Family::F2930})
        EXPECT_TRUE(compareParameters(ParameterSet(f), ParameterSet(f)).isEmpty());
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(NoDifferencesText, "No Differences found");
}

TEST(ParamCompare, LinesLabelsAndOrder)
{
    const ParameterSet meter(Family::F3640);
    ParameterSet file(Family::F3640);
    // The records are changed from the last group back to the first, and section 2 before section
    // 1. The expected list runs the other way, so it proves that the order comes from the
    // comparison and not from the order of the changes.
    RelayParams relay = file.record<RelayParams>(15);
    relay.Polarity = 1;
    file.put(15, relay);
    OutputParams out = file.record<OutputParams>(0);
    out.Section = 3;
    // Fields marked as not compared are changed along with the others; if one of them entered the
    // comparison, the exact label list below would fail.
    out.OutErr = 9;            // not compared
    file.put(0, out);
    LevelParams level = file.record<LevelParams>(3);
    level.Min_mA = 4.5f;
    file.put(3, level);
    PathParams path = file.record<PathParams>(9);
    path.MaxVelocityChange = 2.0f;
    file.put(9, path);
    SectionParams s2 = file.record<SectionParams>(1);
    s2.PipeArea = 2.5f;
    s2.ManningMax = 5.0f;      // not compared
    s2.SectionVolume = 5.0f;   // not compared
    file.put(1, s2);
    SectionParams s1 = file.record<SectionParams>(0);
    s1.LayerElevation[3] = 99.0f;
    s1.LayerWidth[3] = 98.0f;
    file.put(0, s1);
    // The 3640 stores this rate as a float, so the difference prints as 2.500000; the 2930 test
    // below gets a plain 3.
    file.setStoredRepRate(2.5f);
    DatalogParams dl = file.record<DatalogParams>();
    dl.MainHour = 5;           // not compared
    file.put(0, dl);
    MeterInfo info = file.info();
    info.Firmware = 1.0f;      // not compared
    file.setInfo(info);

    const QList<ParamDifference> diffs = compareParameters(file, meter);
    EXPECT_EQ(labels(diffs), (QStringList{
        "System.RepTime", "Section 1.LayerElevn 4", "Section 1.LayerWidth 4", "Section 2.PipeArea",
        "Path 10.MaxVelChange", "LevelInput 4.MinmAInput", "AnalogOutput 1.AssignaASection", "Relay 16.Polarity"}));
    // The label check above lets the test continue after a failure, so the size is asserted before
    // single entries are indexed.
    ASSERT_EQ(diffs.size(), 8);
    EXPECT_EQ(diffs[0].left, "2.500000");
    EXPECT_EQ(diffs[0].right, "2.000000");
    EXPECT_EQ(diffs[3].leftLine(), "Section 2.PipeArea 2.500000");
    EXPECT_EQ(diffs[3].rightLine(), "Section 2.PipeArea 3.141600");
    // Integer fields print without decimals, float fields with six.
    EXPECT_EQ(diffs[6].leftLine(), "AnalogOutput 1.AssignaASection 3");
    EXPECT_EQ(diffs[7].rightLine(), "Relay 16.Polarity 0");
}

TEST(ParamCompare, TwoNineThirtyCountsAndIntegerRepRate)
{
    const ParameterSet meter(Family::F2930);
    ParameterSet file(Family::F2930);
    SystemParams sys = file.system();
    sys.RepRate = 3;
    file.setSystem(sys);
    // Indexes 4 and 7 lie beyond the section and level input that the 3640 test changes, so this
    // covers the longer lists of the 2930.
    SectionParams s5 = file.record<SectionParams>(4);
    s5.Layers = 4;
    file.put(4, s5);
    LevelParams l8 = file.record<LevelParams>(7);
    l8.LevelFilter = 1;
    file.put(7, l8);
    PlusParams plus = file.record<PlusParams>();
    plus.SerialBaudrate = 2;   // not compared
    file.put(0, plus);
    const QList<ParamDifference> diffs = compareParameters(file, meter);
    // An ASSERT, because the next line reads the first entry and needs the list to be non-empty.
    ASSERT_EQ(labels(diffs), (QStringList{"System.RepTime", "Section 5.NumLayers", "LevelInput 8.LevelFilter"}));
    EXPECT_EQ(diffs[0].leftLine(), "System.RepTime 3");
}

TEST(ParamCompare, NotANumberAlwaysDiffers)
{
    ParameterSet a(Family::F2930), b(Family::F2930);
    for (ParameterSet* s : {&a, &b}) {
        PathParams p = s->record<PathParams>(0);
        // Both sets receive the same NaN. It is listed all the same, since under the default rule
        // a NaN equals nothing, not even itself.
        p.Weight = std::nanf("");
        s->put(0, p);
    }
    const QList<ParamDifference> diffs = compareParameters(a, b);
    ASSERT_EQ(labels(diffs), QStringList{"Path 1.Weight"});
    // Negative and positive zero are the same value.
    PathParams p = a.record<PathParams>(0);
    // The two zeros differ in their sign bit, so an empty result shows that floats are compared as
    // numbers and not as bytes. Putting the record into both sets also replaces the NaN from
    // above.
    p.Weight = -0.0f;
    a.put(0, p);
    p.Weight = 0.0f;
    b.put(0, p);
    EXPECT_TRUE(compareParameters(a, b).isEmpty());
}

// Each field is listed under its own label and in table order, also when it
// is the only difference: the last layer, an elevation without its width.
TEST(ParamCompare, EachDifferenceUnderItsOwnLabel)
{
    // Each case applies its change to a fresh default set, so nothing carries over from one case
    // to the next.
    struct Case {
        Family family;
        std::function<void(ParameterSet&)> change;
        QStringList lines;   // left lines: label and the file's value
    };
    const Case cases[] = {
        {Family::F3640, [](ParameterSet& s) {
             PathParams p = s.record<PathParams>(2);
             // Angle is set first but expected second: the lines follow the table, where Length
             // comes before Angle.
             p.Angle = 30.0f;
             p.Length = 12.5f;
             s.put(2, p);
         }, {"Path 3.Length 12.500000", "Path 3.Angle 30.000000"}},
        {Family::F3640, [](ParameterSet& s) {
             SectionParams sec = s.record<SectionParams>(1);
             // The last index, LayerCount - 1, carries the label 8. The width of that layer stays
             // at its default, so the elevation must be listed alone.
             sec.LayerElevation[LayerCount - 1] = 4.5f;
             s.put(1, sec);
         }, {"Section 2.LayerElevn 8 4.500000"}},
        {Family::F3640, [](ParameterSet& s) {
             SectionParams sec = s.record<SectionParams>(0);
             sec.LayerWidth[LayerCount - 1] = 6.25f;
             s.put(0, sec);
         }, {"Section 1.LayerWidth 8 6.250000"}},
        {Family::F2930, [](ParameterSet& s) {
             SectionParams sec = s.record<SectionParams>(4);
             sec.LayerElevation[2] = 0.75f;
             s.put(4, sec);
         }, {"Section 5.LayerElevn 3 0.750000"}},
        {Family::F2930, [](ParameterSet& s) {
             SectionParams sec = s.record<SectionParams>(4);
             sec.LayerWidth[LayerCount - 1] = 9.0f;
             sec.LayerElevation[LayerCount - 1] = 8.5f;
             s.put(4, sec);
         }, {"Section 5.LayerElevn 8 8.500000", "Section 5.LayerWidth 8 9.000000"}},
    };
    for (const Case& c : cases) {
        const ParameterSet meter(c.family);
        ParameterSet file(c.family);
        c.change(file);
        QStringList lines;
        for (const ParamDifference& d : compareParameters(file, meter))
            lines << d.leftLine();
        // Joined into one string, a missing, extra or misplaced line fails the same check, and the
        // failure shows both lists in full.
        EXPECT_EQ(lines.join('\n').toStdString(), c.lines.join('\n').toStdString());
    }
}

// Two different values never print alike: "%f" where it tells them apart,
// otherwise the fewest decimals that do; equal values keep "%f".
TEST(ParamCompare, DifferingValuesPrintDifferently)
{
    // Builds a float from its bit pattern, the way to get exact denormals and NaNs with a chosen
    // payload.
    const auto bits = [](uint32_t w) { return std::bit_cast<float>(w); };
    struct Case {
        float left, right;
        const char* leftText;
        const char* rightText;
    };
    // At six decimals 3e-6 and 3.1e-6 both read 0.000003, so one more decimal is used for both
    // sides: 0.0000030 and 0.0000031. More decimals cannot separate two NaNs, so their bits are
    // appended when these differ. Two identical NaNs both stay "nan".
    const Case cases[] = {
        {2.5f, 3.1416f, "2.500000", "3.141600"},                 // apart at six decimals: unchanged
        {3e-6f, 3.1e-6f, "0.0000030", "0.0000031"},              // alike at six
        {1.0f, std::nextafter(1.0f, 2.0f), "1.0000000", "1.0000001"},
        // 3e-6 is 3.0000001e-6 as a float; one step up is 3.0000003e-6.
        {3e-6f, std::nextafter(3e-6f, 1.0f), "0.0000030000001", "0.0000030000003"},
        {-1e-7f, 1e-7f, "-0.000000", "0.000000"},                // the sign tells them apart
        // The two smallest steps, 1.4e-45 and 2.8e-45, apart at 45 decimals.
        {bits(1), bits(2), "0.000000000000000000000000000000000000000000001",
         "0.000000000000000000000000000000000000000000003"},
        {4.0f, 4.0f, "4.000000", "4.000000"},                    // equal
        {INFINITY, -INFINITY, "inf", "-inf"},
        {INFINITY, FLT_MAX, "inf", "340282346638528859811704183484516925440.000000"},
        {bits(0x7fc00000), bits(0x7fc00000), "nan", "nan"},      // the same NaN
        {bits(0x7fc00000), bits(0x7fc00001), "nan(0x7fc00000)", "nan(0x7fc00001)"},
        {bits(0x7fc00000), 1.0f, "nan", "1.000000"},
    };
    for (const Case& c : cases) {
        const auto [left, right] = distinctFloatTexts(c.left, c.right);
        EXPECT_EQ(left.toStdString(), c.leftText) << c.leftText << " / " << c.rightText;
        EXPECT_EQ(right.toStdString(), c.rightText) << c.leftText << " / " << c.rightText;
    }

    // The comparison lists such values with the widened texts.
    ParameterSet file(Family::F3640), meter(Family::F3640);
    // One record serves both sets and changes only in ManningSlope between the two puts, so
    // exactly one difference can appear.
    SectionParams sec = file.record<SectionParams>(1);
    sec.ManningSlope = 3e-6f;
    file.put(1, sec);
    sec.ManningSlope = 3.1e-6f;
    meter.put(1, sec);
    const QList<ParamDifference> diffs = compareParameters(file, meter);
    ASSERT_EQ(diffs.size(), 1);
    EXPECT_EQ(diffs[0].leftLine(), "Section 2.ManningSlope 0.0000030");
    EXPECT_EQ(diffs[0].rightLine(), "Section 2.ManningSlope 0.0000031");
}
