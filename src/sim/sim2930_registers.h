#pragma once
// The register tables of a simulated 2930 / 2930+ meter.
//
// Holding registers 1-950 (2930) or 1-998 (2930+) hold the configuration
// image, 1999-2000 the firmware version. Every value is 32 bits in two
// registers, low-order register first; value k sits at register 2k + 1.
#include "params/parameter_set.h"

#include <QString>
#include <array>
#include <cstdint>

namespace sim2930 {

// Value indexes (register = 2 * index + 1).
inline constexpr int kSystem = 0;        // 13 values
inline constexpr int kHostId = 13;
inline constexpr int kSlaveId = 14;
inline constexpr int kSections = 15;     // 36 per section, 5 sections
inline constexpr int kSectionValues = 36;
inline constexpr int kPaths = 195;       // 9 per path, 10 paths
inline constexpr int kPathValues = 9;
inline constexpr int kOutputs = 285;     // 8 per output
inline constexpr int kLevels = 349;      // 5 per level input, 8 inputs
inline constexpr int kLevelValues = 5;
inline constexpr int kRelays = 389;      // 5 per relay, 16 relays
inline constexpr int kClock = 469;       // 2 values
inline constexpr int kIpAddress = 471;
inline constexpr int kSubnetMask = 472;
inline constexpr int kGateway = 473;
inline constexpr int kPulseMode = 474;
inline constexpr int kPlus = 475;        // 24 values, 2930+ only
inline constexpr int kPermission = kPlus + 1;
inline constexpr int kImageValues = 475;
inline constexpr int kPlusValues = 24;

inline constexpr int kSectionCount = 5;
inline constexpr int kPathCount = 10;
inline constexpr int kLevelCount = 8;

// Field offsets inside a section and a path record.
namespace section {
inline constexpr int PipeArea = 0, LevelManualVal = 9, SectionVolume = 12,
                     PathEnable = 29, LevelEnable = 30, LevelManual = 34;
}
namespace path {
inline constexpr int Angle = 0, Length = 1;
}
namespace system {
inline constexpr int FlowScaling = 0, VolScaling = 1, EnglishMetric = 6, PipeOC = 9;
}

inline constexpr int reg(int valueIndex) { return 2 * valueIndex + 1; }

inline constexpr int kFirmwareRegister = 1999;
inline constexpr int kInputRegisters = 320;     // 160 live values
inline constexpr int kRegisterSpace = 2000;

class Registers {
public:
    explicit Registers(bool plus);

    bool plus() const { return m_plus; }
    // Last register of the configuration image.
    int imageEnd() const { return m_plus ? reg(kPlus + kPlusValues) - 1 : reg(kImageValues) - 1; }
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
