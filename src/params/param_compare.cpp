#include "params/param_compare.h"

#include <array>
#include <bit>

namespace {

enum class T { F, I };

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

QString valueText(uint32_t w, T type)
{
    return type == T::F ? QString::asprintf("%f", double(std::bit_cast<float>(w)))
                        : QString::number(static_cast<int32_t>(w));
}

class Collector {
public:
    explicit Collector(FloatRule rule) : m_rule(rule) {}

    void compare(const QString& label, uint32_t a, uint32_t b, T type)
    {
        bool differ = a != b;
        if (type == T::F && !(a == b && m_rule == FloatRule::SameBitsEqual))
            differ = std::bit_cast<float>(a) != std::bit_cast<float>(b);
        if (differ)
            m_list.append({label, valueText(a, type), valueText(b, type)});
    }

    template <class R, size_t N>
    void group(const ParameterSet& left, const ParameterSet& right, const char* prefix, const Field (&fields)[N])
    {
        for (int n = 0; n < left.count(kindOf<R>()); ++n) {
            const auto a = std::bit_cast<Words<R>>(left.record<R>(n));
            const auto b = std::bit_cast<Words<R>>(right.record<R>(n));
            const QString p = QString::fromLatin1(prefix).arg(n + 1);
            for (const Field& f : fields)
                compare(p + QLatin1String(f.label), a.at(size_t(f.word)), b.at(size_t(f.word)), f.type);
            if constexpr (std::is_same_v<R, SectionParams>) {
                for (int l = 0; l < LayerCount; ++l) {
                    const QString layer = QStringLiteral(" %1").arg(l + 1);
                    compare(p + "LayerElevn" + layer, a[kLayerElevationWord + l], b[kLayerElevationWord + l], T::F);
                    compare(p + "LayerWidth" + layer, a[kLayerWidthWord + l], b[kLayerWidthWord + l], T::F);
                }
            }
        }
    }

    QList<ParamDifference> take() { return std::move(m_list); }

private:
    FloatRule m_rule;
    QList<ParamDifference> m_list;
};

} // namespace

QList<ParamDifference> compareParameters(const ParameterSet& left, const ParameterSet& right, FloatRule rule)
{
    Collector c(rule);
    const auto a = std::bit_cast<Words<SystemParams>>(left.system());
    const auto b = std::bit_cast<Words<SystemParams>>(right.system());
    for (const Field& f : kSystem) {
        if (f.word == 2 && left.family() == Family::F3640) {
            c.compare(QLatin1String(f.label), std::bit_cast<uint32_t>(left.storedRepRate()),
                      std::bit_cast<uint32_t>(right.storedRepRate()), T::F);
            continue;
        }
        c.compare(QLatin1String(f.label), a.at(size_t(f.word)), b.at(size_t(f.word)), f.type);
    }
    c.group<SectionParams>(left, right, "Section %1.", kSection);
    c.group<PathParams>(left, right, "Path %1.", kPath);
    c.group<LevelParams>(left, right, "LevelInput %1.", kLevel);
    c.group<OutputParams>(left, right, "AnalogOutput %1.", kOutput);
    c.group<RelayParams>(left, right, "Relay %1.", kRelay);
    return c.take();
}
