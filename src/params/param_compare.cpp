/*
 * Compares two parameter sets word by word, driven by tables that give each field its label, its
 * 32-bit word within the record and its type. comparedFields expands the tables into a flat list
 * with an entry for each field of each record, and compareParameters fetches the same word from
 * both sets for each entry. The order of the tables is therefore the order of the result. Floats
 * that differ but would print alike are given longer texts by distinctFloatTexts.
 */
#include "params/param_compare.h"

#include <array>
#include <bit>
#include <cmath>

namespace {

enum class T { F, I };

// `word` counts 4-byte words from the start of the record and must follow the record's layout,
// while the order of the rows only sets the order shown: in kPath, Length (word 1) comes before
// Angle (word 0). A wrong index or type still compiles and compares something else.
struct Field {
    const char* label;
    int word;
    T type;
};

constexpr Field kSystem[] = {
    {"System.FlowScale", 0, T::F},      {"System.VolumeScale", 1, T::F},
    {"System.RepTime", 2, T::I},        // the 3640 compares its stored float instead
    {"System.SysClock", 3, T::F},       {"System.AnalogOutScale", 4, T::F},
    {"System.NumberOfAccums", 5, T::I}, {"System.EnglishMetric", 6, T::I},
    {"System.DataToSerial", 7, T::I},   {"System.AutoStorePar", 8, T::I},
    {"System.PipeCompound", 9, T::I},   {"System.FlowAvgPeriod", 10, T::I},
    {"System.DisplayUnits", 11, T::I},  {"System.DetectionMethod", 12, T::I},
};
constexpr Field kSection[] = {
    {"PipeArea", 0, T::F},       {"BottomFriction", 1, T::F}, {"MinSubmersion", 2, T::F},
    {"TopWeight", 3, T::F},      {"LowFlowCutoff", 4, T::F},  {"TempCorrectiom", 5, T::F},
    {"ManningN", 6, T::F},       {"ManningSlope", 7, T::F},   {"ManualLevel", 9, T::F},
    {"SurchargeLevel", 10, T::F}, {"LowLevelCutoff", 11, T::F}, {"PathEnable", 29, T::I},
    {"LevelEnable", 30, T::I},   {"MinGoodPaths", 31, T::I},  {"SurchTrap/Pipe", 32, T::I},
    {"LearnPathRatios", 33, T::I}, {"OverrideLevel", 34, T::I}, {"NumLayers", 35, T::I},
};
// First words of the two per-layer arrays in a section record. They are not rows of kSection
// because addFields expands them layer by layer: the third layer has its width in word 15 and its
// elevation in word 23.
constexpr int kLayerWidthWord = 13;
constexpr int kLayerElevationWord = 21;
constexpr Field kPath[] = {
    {"Length", 1, T::F},      {"Angle", 0, T::F},        {"Weight", 2, T::F},
    {"Elevation", 3, T::F},   {"SigDelay", 4, T::F},     {"XducerFrequ", 5, T::F},
    {"MaxVelChange", 7, T::F}, {"MaxPathVelocity", 6, T::F}, {"MaxBadMeasures", 8, T::I},
};
constexpr Field kLevel[] = {
    {"MinmAInput", 3, T::F}, {"4maLevelInput", 0, T::F}, {"20maLevelInput", 1, T::F},
    {"LevelResistor", 2, T::F}, {"LevelFilter", 4, T::I},
};
constexpr Field kOutput[] = {
    {"4maOutput", 0, T::F}, {"20msOutput", 1, T::F}, {"ManOutputValue", 2, T::F},
    {"Variable", 3, T::I}, {"OverrideOutput", 4, T::I}, {"HoldOnError", 7, T::I},
    {"AssignaASection", 6, T::I},
};
constexpr Field kRelay[] = {
    {"Threshold", 0, T::F}, {"Type", 1, T::I}, {"Section", 2, T::I}, {"Delay", 3, T::I}, {"Polarity", 4, T::I},
};

template <class R>
using Words = std::array<uint32_t, sizeof(R) / 4>;

// Labels count from 1 and indices from 0, so the record with index 1 is labelled "Section 2." but
// is still fetched as 1.
template <size_t N>
void addFields(QList<ComparedField>& out, Family family, RecordKind kind, const char* prefix, const Field (&fields)[N])
{
    for (int n = 0; n < recordCount(family, kind); ++n) {
        const QString p = QString::fromLatin1(prefix).arg(n + 1);
        for (const Field& f : fields)
            out.append({p + QLatin1String(f.label), kind, n, f.word, f.type == T::F});
        if (kind == RecordKind::Section) {
            // Elevation and width alternate, layer by layer, after the section's other fields.
            // "Section 1.LayerElevn 4" has l = 3 and reads word 24.
            for (int l = 0; l < LayerCount; ++l) {
                const QString layer = QStringLiteral(" %1").arg(l + 1);
                out.append({p + "LayerElevn" + layer, kind, n, kLayerElevationWord + l, true});
                out.append({p + "LayerWidth" + layer, kind, n, kLayerWidthWord + l, true});
            }
        }
    }
}

// Copies the whole record for the sake of one word. The buffer must hold the largest record
// compared, since the span is sized by recordWords and not by the array; the highest word in the
// tables is 35, NumLayers of a section. A field index outside the buffer makes at() throw.
uint32_t wordOf(const ParameterSet& set, const ComparedField& f)
{
    std::array<uint32_t, 36> words{};
    set.get(f.kind, f.index, std::as_writable_bytes(std::span(words.data(), size_t(recordWords(f.kind)))));
    return words.at(size_t(f.word));
}

} // namespace

QString comparedValueText(uint32_t w, bool isFloat)
{
    // The word's bits are reinterpreted, not converted: 0x3F800000 prints as "1.000000" when it is
    // a float, and 0xFFFFFFFF as "-1" when it is an integer.
    return isFloat ? QString::asprintf("%f", double(std::bit_cast<float>(w))) : QString::number(static_cast<int32_t>(w));
}

std::pair<QString, QString> distinctFloatTexts(float left, float right)
{
    QString a = QString::asprintf("%f", double(left));
    QString b = QString::asprintf("%f", double(right));
    const uint32_t leftBits = std::bit_cast<uint32_t>(left);
    const uint32_t rightBits = std::bit_cast<uint32_t>(right);
    // 0.0 and -0.0 leave here too, as "%f" prints the sign of a negative zero.
    if (a != b || leftBits == rightBits)
        return {a, b};
    if (std::isnan(left) || std::isnan(right)) {
        // Both NaN (a NaN never prints like a number): their bits differ.
        const auto bits = [](uint32_t w) { return QStringLiteral("(0x%1)").arg(w, 8, 16, QLatin1Char('0')); };
        return {a + bits(leftBits), b + bits(rightBits)};
    }
    // Two finite floats apart by at least the smallest step (about 1.4e-45)
    // differ within 46 decimals.
    for (int decimals = 7; decimals <= 60; ++decimals) {
        // Starts at 7 decimals because "%f" has already tried 6: 0.0000030 and 0.0000031 both
        // print as 0.000003 there and part at the seventh.
        a = QString::asprintf("%.*f", decimals, double(left));
        b = QString::asprintf("%.*f", decimals, double(right));
        if (a != b)
            return {a, b};
    }
    return {QString::asprintf("%a", double(left)), QString::asprintf("%a", double(right))};
}

QList<ComparedField> comparedFields(Family family)
{
    QList<ComparedField> out;
    // The system record exists once and its labels already carry their prefix, so it does not go
    // through addFields.
    for (const Field& f : kSystem)
        out.append({QLatin1String(f.label), RecordKind::System, 0, f.word, f.type == T::F});
    addFields(out, family, RecordKind::Section, "Section %1.", kSection);
    addFields(out, family, RecordKind::Path, "Path %1.", kPath);
    addFields(out, family, RecordKind::Level, "LevelInput %1.", kLevel);
    addFields(out, family, RecordKind::Output, "AnalogOutput %1.", kOutput);
    addFields(out, family, RecordKind::Relay, "Relay %1.", kRelay);
    return out;
}

QList<ParamDifference> compareParameters(const ParameterSet& left, const ParameterSet& right, FloatRule rule)
{
    QList<ParamDifference> diffs;
    // The left set's family alone picks the fields, and the right set is read with the same kinds,
    // indices and words, so both must be of one family.
    for (const ComparedField& f : comparedFields(left.family())) {
        uint32_t a = wordOf(left, f);
        uint32_t b = wordOf(right, f);
        bool isFloat = f.isFloat;
        // Word 2 is listed as the integer System.RepTime. For this family both words are replaced
        // by the bits of storedRepRate() and treated as a float, under the same label.
        if (f.kind == RecordKind::System && f.word == 2 && left.family() == Family::F3640) {
            // the 3640 compares its stored float
            a = std::bit_cast<uint32_t>(left.storedRepRate());
            b = std::bit_cast<uint32_t>(right.storedRepRate());
            isFloat = true;
        }
        bool differ = a != b;
        // Comparing as numbers makes 0.0 equal to -0.0 although their bits differ, and makes a NaN
        // differ even from itself. SameBitsEqual skips this step for identical bits, so `differ`
        // stays false.
        if (isFloat && !(a == b && rule == FloatRule::SameBitsEqual))
            differ = std::bit_cast<float>(a) != std::bit_cast<float>(b);
        if (!differ)
            continue;
        if (isFloat) {
            // The new names hide the two parameter sets within this block. Under AsNumbers two
            // identical NaNs get this far, and their texts are then alike.
            auto [left, right] = distinctFloatTexts(std::bit_cast<float>(a), std::bit_cast<float>(b));
            diffs.append({f.label, left, right});
        } else {
            diffs.append({f.label, comparedValueText(a, false), comparedValueText(b, false)});
        }
    }
    return diffs;
}
