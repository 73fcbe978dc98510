#pragma once
// The register tables of a simulated 2930 / 2930+ meter.
//
// Holding registers 1-950 (2930) or 1-998 (2930+) hold the configuration
// image, 1999-2000 the firmware version.
#include "meter/map_2930.h"
#include "params/parameter_set.h"

#include <QString>
#include <array>
#include <cstdint>

namespace sim2930 {

// Where everything lives is the meter's own map. The simulator is still an
// independent check of it: its tests ask for registers by the numbers of
// the meter's documentation, not through the map.
namespace map = map2930;

inline constexpr int kSectionCount = MaxSections;
inline constexpr int kPathCount = PathCount;
inline constexpr int kLevelCount = MaxLevels;

// A field of section s, path p or the system record, by its offset in the record.
constexpr int sectionField(int s, std::size_t offset) { return map::fieldValue(RecordKind::Section, s, offset); }
constexpr int pathField(int p, std::size_t offset) { return map::fieldValue(RecordKind::Path, p, offset); }
constexpr int systemField(std::size_t offset) { return map::fieldValue(RecordKind::System, 0, offset); }
inline constexpr int reg(int valueIndex) { return map::registerOf(valueIndex); }

inline constexpr int kRegisterSpace = 2000;

class Registers {
public:
    explicit Registers(bool plus);

    bool plus() const { return m_plus; }
    // Last register of the configuration image.
    int imageEnd() const { return reg(m_plus ? map::ImageValuesPlus : map::ImageValues) - 1; }
    // Whether registers first .. first + count - 1 lie inside one holding
    // area (the image, or the firmware pair).
    bool isHolding(int first, int count) const;
    bool isWritable(int first, int count) const;

    uint16_t reg16(int r) const { return m_regs[size_t(r - 1)]; }
    void setReg16(int r, uint16_t v) { m_regs[size_t(r - 1)] = v; }

    uint32_t word(int valueIndex) const;
    void setWord(int valueIndex, uint32_t v);
    float real(int valueIndex) const;
    void setReal(int valueIndex, float v);
    int32_t integer(int valueIndex) const { return int32_t(word(valueIndex)); }

    uint32_t firmwareWord() const;

    // The image of a parameter set: records, identity and Ethernet words
    // (the clock pair is the caller's). The Plus block keeps its values.
    void loadFrom(const ParameterSet& set);

    // The meter's factory state.
    void applyFactoryState();

    // Loads a binary parameter file (model code, then the 2930 image).
    // False with `error` set when the file cannot be used.
    bool loadStateFile(const QString& path, QString* error);
    // The image as a parameter set (Plus block aside), and saved as a
    // binary parameter file of this model.
    ParameterSet toParameterSet() const;
    bool saveStateFile(const QString& path, QString* error) const;

private:
    bool m_plus;
    std::array<uint16_t, kRegisterSpace> m_regs{};
};

}
