// Values that are not plain numbers and files that are not parameter files:
// floats through the text file bit for bit, NaN and infinities in the
// comparison, the printout and before a send, a pulse mode outside its
// choices, and text that holds no group of its variant.
#include "params/binary_param_file.h"
#include "params/param_compare.h"
#include "params/param_file.h"
#include "params/param_printout.h"
#include "params/text_param_file.h"

#include "common/scripted_host.h"
#include "common/test_env.h"
#include "common/test_files.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace testfiles;

const ModelCode kModels[] = {ModelCode::M3640, ModelCode::M2930, ModelCode::M2930Plus};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Comparing bits tells -0.0 from 0.0 and lets a NaN match itself; == does neither.
uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

// Sends a set through the text format in memory, without a file on disk. The result starts from
// the model's defaults, so a value the text does not carry shows up as a default, not as the value
// in the original set.
ParameterSet readBack(const ParameterSet& set, ModelCode model)
{
    IniReader ini;
    ini.loadText(textFileContent(set, model));
    ParameterSet again = ParameterSet::forModel(model);
    readTextContent(again, model, ini);
    return again;
}

// The words in which two sets differ, for a readable failure.
std::string differingWords(const ParameterSet& a, const ParameterSet& b)
{
    // Both sets must be of the same family, because the second image is read at the offsets of the
    // first. A word number times four is the byte offset within the image.
    std::string out;
    const auto x = a.image();
    const auto y = b.image();
    for (size_t i = 0; i + 4 <= x.size(); i += 4) {
        uint32_t u, v;
        // memcpy reads the word without requiring the image bytes to be aligned for it.
        std::memcpy(&u, x.data() + i, 4);
        std::memcpy(&v, y.data() + i, 4);
        if (u != v)
            out += QStringLiteral("word %1: %2 (%3) vs %4 (%5)\n")
                       .arg(i / 4)
                       .arg(u, 8, 16, QLatin1Char('0'))
                       .arg(double(std::bit_cast<float>(u)), 0, 'g', 9)
                       .arg(v, 8, 16, QLatin1Char('0'))
                       .arg(double(std::bit_cast<float>(v)), 0, 'g', 9)
                       .toStdString();
    }
    return out;
}

}  // namespace

TEST(FloatValueText, KeepsSixDecimalsWhereTheyAreExactAndAddsWhatIsMissing)
{
    struct Case {
        float value;
        const char* text;
    };
    // Six decimals stay wherever they give the same float again, as for 0.8. 2.8e-6 would shrink
    // to 0.000003 and gets a seventh decimal, and 1/3 needs eight. Very small and very large
    // values change to exponent form: 1e20 written out would take 28 characters.
    const Case cases[] = {
        {1.0f, "1.000000"},          {0.8f, "0.800000"},          {43560.0f, "43560.000000"},
        {10000000.0f, "10000000.000000"}, {-0.0f, "-0.000000"},   {0.000006f, "0.000006"},
        {2.8e-6f, "0.0000028"},      {1.0f / 3.0f, "0.33333334"},  {0.1234567f, "0.1234567"},
        {1e-30f, "1e-30"},           {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
        {123456792.0f, "123456792.000000"}, {1e20f, "1e+20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = FloatValueText(c.value);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // The text has to fit the reader's limit for a float. The longest one in this table,
        // 123456792.000000, has 16 characters.
        EXPECT_LE(text.size(), IniReader::kFloatChars);
        // The bits are compared so that the sign of -0.0 and the smallest denormal have to survive
        // as well.
        EXPECT_EQ(bitsOf(IniReader::floatOf(text.toLatin1())), bitsOf(c.value));
    }
    // The second argument is the number of decimals to start from, not a limit: with 0, 7 stays
    // "7", but 7.5 still gets the decimal it needs.
    EXPECT_EQ(FloatValueText(7.0f, 0), "7");
    EXPECT_EQ(FloatValueText(7.5f, 0), "7.5");
    EXPECT_EQ(FloatValueText(kNaN), "nan");
    EXPECT_EQ(FloatValueText(-kInf), "-inf");

    // Every float, whatever its size, comes back as it was.
    std::mt19937 random(12);
    // The seed is fixed, so each run tests the same values and a failure can be repeated.
    for (int i = 0; i < 20000; ++i) {
        // Random bits instead of random numbers spread the test over signs, exponents and
        // denormals alike.
        float f = std::bit_cast<float>(uint32_t(random()));
        // Patterns with all exponent bits set are infinities or NaNs, which do not belong to this
        // round trip.
        if (!std::isfinite(f))
            continue;
        ASSERT_EQ(bitsOf(IniReader::floatOf(FloatValueText(f).toLatin1())), bitsOf(f)) << FloatValueText(f).toStdString();
    }
}

TEST(FloatValueText, EveryFloatOfASetRoundTripsThroughTheTextFile)
{
    for (ModelCode model : kModels) {
        SCOPED_TRACE(int(model));
        const bool is3640 = model == ModelCode::M3640;
        // Every path in use and an identifier without blanks, so that the file
        // carries every value it has a key for.
        ParameterSet set = ParameterSet::forModel(model);
        set.applyDefaults();
        for (int s = 0; s < set.counts().sections; ++s) {
            SectionParams sec = set.record<SectionParams>(s);
            // 0x3FF sets ten bits, one for each path, and gives them all to section 1; the other
            // sections get none, so no path is assigned twice.
            sec.PathEnable = s == 0 ? 0x3FF : 0;
            set.put(s, sec);
        }
        SetFlowMeterIdText(set, QStringLiteral("PLANT-0001"));
        DeriveMeterInfo(set);
        ParameterSet again = readBack(set, model);
        // The streamed text is built only when the check fails, so listing the words costs nothing
        // in a passing run.
        EXPECT_TRUE(again == set) << differingWords(set, again);

        // Values as a meter reports them, with more digits than six decimals hold.
        SystemParams sys = set.system();
        sys.FlowScaling = 1.0f / 3.0f;
        sys.VolScaling = 43560.17f;
        set.setSystem(sys);
        for (int s = 0; s < set.counts().sections; ++s) {
            SectionParams sec = set.record<SectionParams>(s);
            sec.PipeArea = 3.14159265f * float(s + 1);
            sec.BottomFrict = 0.8123457f;
            sec.Manning_n = 0.0123456f;
            // With six decimals this would be written as 0.000000 and come back as zero.
            sec.ManningSlope = 1.5e-7f;
            sec.Layers = 8;
            for (int l = 0; l < LayerCount; ++l) {
                // Each layer gets its own width and elevation, so values read into the wrong layer
                // show up as differences.
                sec.LayerWidth[l] = 0.1f * float(l + 1) + 1e-6f;
                sec.LayerElevation[l] = -2.71828f / float(l + 1);
            }
            set.put(s, sec);
        }
        for (int p = 0; p < PathCount; ++p) {
            PathParams path = set.record<PathParams>(p);
            path.Angle = 45.12345f;
            path.Length = 10.0f / 3.0f;
            // In seconds the ten delays run from 2.80e-6 to 2.89e-6, all of which six decimals
            // would turn into 0.000003. In microseconds the same field holds ordinary numbers.
            path.SigDelay = is3640 ? 2.8e-6f + 1e-8f * float(p) : 6.123457f;   // seconds / microseconds
            path.Freq = 999999.9f;
            set.put(p, path);
        }
        for (int o = 0; o < set.counts().outputs; ++o) {
            OutputParams out = set.record<OutputParams>(o);
            // One float step above 16, where neighbours lie about 0.0000019 apart; a less exact
            // text would read back as 16.
            out.MA20 = 16.000002f;
            set.put(o, out);
        }
        for (int v = 0; v < set.counts().levels; ++v) {
            LevelParams lev = set.record<LevelParams>(v);
            // The float just below 250, so rounding to four decimals would already lose it.
            lev.Resistor = 249.99998f;
            set.put(v, lev);
        }
        for (int r = 0; r < set.counts().relays; ++r) {
            RelayParams rel = set.record<RelayParams>(r);
            // Every one of these thresholds is far below the sixth decimal and would be read back
            // as zero.
            rel.Threshold = 1e-9f * float(r + 1);
            set.put(r, rel);
        }
        if (is3640)
            set.setStoredRepRate(2.5f);
        DeriveMeterInfo(set);
        again = readBack(set, model);
        EXPECT_TRUE(again == set) << differingWords(set, again);
        // The familiar form stays where the value is exact.
        EXPECT_TRUE(textFileContent(set, model).contains("\r\nVolScaling = 43560.171875\r\n"));
        if (is3640) {
            // The line breaks on both sides make this match the whole line, so extra digits after
            // 2.500000 would fail. The rate is stored as a float for the 3640 only.
            EXPECT_TRUE(textFileContent(set, model).contains("\r\nRepRate = 2.500000\r\n"));
        }
    }
}

TEST(NonFiniteValues, AreNamedByGroupAndKey)
{
    ScriptedHost host;
    ParameterSet set(Family::F3640);
    // A default set holds no such value, so each key listed further down comes from a change made
    // here.
    EXPECT_TRUE(NonFiniteValueKeys(set).isEmpty());
    SectionParams sec = set.record<SectionParams>(1);
    sec.PipeArea = kNaN;
    // Array elements are named from 1: index 3 is reported as LayerElevation4.
    sec.LayerElevation[3] = -kInf;
    set.put(1, sec);
    PathParams path = set.record<PathParams>(9);
    path.SigDelay = kInf;
    set.put(9, path);
    RelayParams relay = set.record<RelayParams>(15);
    // The sign of a NaN plays no part; the key is listed like any other.
    relay.Threshold = -kNaN;
    set.put(15, relay);
    // Set last but expected first: the keys follow the order of the groups, not the order of the
    // changes.
    set.setStoredRepRate(kNaN);
    EXPECT_EQ(NonFiniteValueKeys(set), (QStringList{"[System1] RepRate", "[Section2] PipeArea",
                                                    "[Section2] LayerElevation4", "[Path10] SigDelay",
                                                    "[Relay16] Threshold"}));
    ParameterSet f2930(Family::F2930);
    OutputParams out = f2930.record<OutputParams>(7);
    out.ManualOutputValue = kInf;
    f2930.put(7, out);
    LevelParams level = f2930.record<LevelParams>(7);
    level.Min_mA = kNaN;
    f2930.put(7, level);
    // Outputs come before level inputs here, whereas compareParameters lists level inputs before
    // analog outputs. The two orders are independent, so neither can be copied from the other.
    EXPECT_EQ(NonFiniteValueKeys(f2930), (QStringList{"[Output8] ManualOutputValue", "[Level8] Min_mA"}));
}

TEST(NonFiniteValues, AFileDiffersFromTheMeterButNotFromItself)
{
    ParameterSet a(Family::F2930);
    SectionParams sec = a.record<SectionParams>(0);
    sec.PipeArea = kNaN;
    sec.TopWeight = 0.0f;
    a.put(0, sec);
    // The copy carries the same NaN bits, so from here on only TopWeight separates b from a.
    ParameterSet b = a;
    sec.TopWeight = -0.0f;   // equal as numbers, other bits
    b.put(0, sec);

    // SameBitsEqual accepts two floats that are equal as numbers or have identical bits. The first
    // part covers the two zeros in the next check, the second the NaN compared with itself.
    EXPECT_TRUE(compareParameters(a, a, FloatRule::SameBitsEqual).isEmpty());
    EXPECT_TRUE(compareParameters(a, b, FloatRule::SameBitsEqual).isEmpty());
    const QList<ParamDifference> meter = compareParameters(a, a);
    ASSERT_EQ(meter.size(), 1);   // against the meter a NaN is always listed
    EXPECT_EQ(meter[0].leftLine(), "Section 1.PipeArea nan");

    ParameterSet c = a;
    // Setting the lowest bit changes the payload and keeps the value a NaN, so neither part of the
    // rule applies any longer.
    sec.PipeArea = std::bit_cast<float>(bitsOf(kNaN) | 1);   // another NaN
    c.put(0, sec);
    // The record put into c still has TopWeight -0.0 against 0.0 in a. The count of one shows that
    // only PipeArea is listed.
    EXPECT_EQ(compareParameters(a, c, FloatRule::SameBitsEqual).size(), 1);
}

TEST(NonFiniteValues, ThePrintoutShowsNothingForThem)
{
    for (ModelCode model : kModels) {
        SCOPED_TRACE(int(model));
        ParameterSet set = ParameterSet::forModel(model);
        // This runs while the values are still finite; the NaNs and infinities go in afterwards,
        // so what is printed for them comes from the printout itself.
        DeriveMeterInfo(set);
        SystemParams sys = set.system();
        sys.FlowScaling = kNaN;
        sys.SysClock = kInf;
        set.setSystem(sys);
        SectionParams sec = set.record<SectionParams>(0);
        // Puts path 1 in use, the path whose delay and frequency are made non-finite below and
        // whose lines are expected in the printout.
        sec.PathEnable = 1;
        sec.BottomFrict = -kInf;
        sec.LayerWidth[0] = kNaN;
        set.put(0, sec);
        PathParams path = set.record<PathParams>(0);
        path.SigDelay = kNaN;
        path.Freq = kInf;
        set.put(0, path);
        LevelParams level = set.record<LevelParams>(0);
        level.Min_mA = kNaN;
        set.put(0, level);
        MeterInfo info = set.info();
        info.Firmware = kNaN;
        set.setInfo(info);

        QStringList lines;
        for (const PrintBlock& b : printoutBlocks(set, model))
            lines += b.lines;
        // Only the number disappears. Label and unit remain, which leaves two blanks in "Signal
        // Delay =  microseconds".
        for (const char* line : {"Flow Scaling = ", "System Clock = ", "Bottom Friction Coefficient = ",
                                 "Layer 1 Width = ", "Signal Delay =  microseconds", "Transducer Frequency =  KHz",
                                 "Input will be failed below = ", "Firmware = "})
            EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
        const QString all = lines.join('\n');
        // The search covers the whole printout and ignores case, so a new label that contains
        // these letters, such as "Information", would fail here as well.
        EXPECT_FALSE(all.contains("nan", Qt::CaseInsensitive) || all.contains("inf", Qt::CaseInsensitive))
            << all.toStdString();
        // Numbers print as before.
        const QStringList volume = lines.filter(QRegularExpression("^Volume Scaling = [0-9]+\\.[0-9]+$"));
        // VolScaling was left alone, so exactly one line with an ordinary number must remain.
        // Without this check, a printout that dropped every number could pass.
        EXPECT_EQ(volume.size(), 1) << all.toStdString();
    }
}

TEST(PulseMode, AnAcdIsNotSavedWithAModeOutsideItsChoices)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    // The modes -1 and 4 lie just outside the allowed range, 0 and 3 are its two ends.
    for (int32_t mode : {-1, 4, 7, 0, 3}) {
        SCOPED_TRACE(mode);
        // The host outlives the loop, so it is emptied to let each refusal be checked as exactly
        // one message.
        host.clear();
        // Adding 1 keeps the minus sign out of the file name: mode -1 goes to m0.acd. Each mode
        // has its own file, so the exists check below cannot see one from an earlier pass.
        const QString path = dir + QStringLiteral("/m%1.acd").arg(mode + 1);
        ParameterSet set(Family::F2930);
        MeterInfo info = set.info();
        info.ISMode = mode;
        set.setInfo(info);
        const bool valid = mode >= 0 && mode <= 3;
        EXPECT_EQ(saveBinary(set, ModelCode::M2930Plus, path), valid);
        // The mode has to be checked before the file is opened for writing, since a refused save
        // must not leave even an empty file.
        EXPECT_EQ(QFile::exists(path), valid);
        if (!valid) {
            EXPECT_EQ(host.messages(),
                      QStringList{QStringLiteral("IS/Non-IS/Burst = %1 is none of its choices (0 to 3): not saved\n%2")
                                      .arg(mode)
                                      .arg(path)});
            // The text file keeps it as written.
            EXPECT_EQ(readBack(set, ModelCode::M2930).info().ISMode, mode);
        } else {
            ParameterSet loaded(Family::F2930);
            ASSERT_TRUE(loadBinary(loaded, ModelCode::M2930Plus, path));
            EXPECT_EQ(loaded.info().ISMode, mode);
        }
    }
}

TEST(NotAParameterFile, TextWithoutAGroupOfItsVariantIsRefused)
{
    ScriptedHost host;
    const QString dir = testenv::freshDir();
    const QByteArray good = textFileContent(ParameterSet(Family::F2930), ModelCode::M2930);
    QByteArray random(3000, '\0');
    // A fixed seed yields the same 3000 bytes in each run, so the outcome for the random file does
    // not vary.
    std::mt19937 gen(3);
    for (char& c : random)
        c = char(gen());
    const QString utf16 = QString::fromLatin1(good);
    QByteArray utf16Bytes("\xFF\xFE");
    // Each UTF-16 unit takes two bytes, hence size * 2. The units are copied in the machine's own
    // order, which matches the FF FE mark on a little-endian machine.
    utf16Bytes.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);

    struct Case {
        const char* what;
        QByteArray content;
        ModelCode model;
        bool accepted;
    };
    // One group known to the variant is enough, whatever its case and however little it holds.
    // [Plus] alone therefore passes for a 2930+ but not for a 2930, and a 2930 file passes for a
    // 3640 because some group names are shared. The 2056 NUL bytes have the length of a 2930
    // binary file but contain no group.
    const Case cases[] = {
        {"empty", "", ModelCode::M2930, false},
        {"random bytes", random, ModelCode::M3640, false},
        {"NUL bytes", QByteArray(2056, '\0'), ModelCode::M2930, false},
        {"UTF-16 text", utf16Bytes, ModelCode::M2930, false},
        {"INI of something else", "[Window]\r\nLeft=3\r\n", ModelCode::M2930Plus, false},
        {"a 3640 group alone for a 2930", "[DataLogging]\r\nTempMain = 1\r\n", ModelCode::M2930, false},
        {"a 2930+ group alone for a 2930", "[Plus]\r\nSerialBaudrate = 2\r\n", ModelCode::M2930, false},
        {"a 2930+ group alone for a 2930+", "[Plus]\r\nSerialBaudrate = 2\r\n", ModelCode::M2930Plus, true},
        {"one relay, any case", "[relay16]\r\nType = 1\r\n", ModelCode::M3640, true},
        {"a 2930 file for a 3640", good, ModelCode::M3640, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear();
        // The counter gives each case a file of its own.
        const QString path = dir + QStringLiteral("/f%1.cfg").arg(n++);
        writeAll(path, c.content);
        ParameterSet set = ParameterSet::forModel(c.model);
        const ParameterSet before = set;
        // Starts as false, so the check after the call shows that a refusal sets it and an
        // accepted file leaves it false.
        bool refused = false;
        EXPECT_EQ(readTextFile(set, c.model, path, &refused), c.accepted);
        EXPECT_EQ(refused, !c.accepted);
        if (!c.accepted) {
            // The set must keep its values when the text is refused, the same rule that loadBinary
            // follows.
            EXPECT_TRUE(set == before);
            EXPECT_EQ(host.messages(), QStringList{"not a parameter file\n" + path});
            QString error;
            // readParameterFile fails as well but leaves the error text empty, so a caller must go
            // by the return value and not by the text.
            EXPECT_FALSE(readParameterFile(path, c.model, error));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();   // the host was told
        }
    }
}
