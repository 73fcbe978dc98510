#include "sim/sim2930_registers.h"

#include "params/binary_param_file.h"
#include "params/param_file.h"

#include <bit>
#include <cstring>

namespace sim2930 {
namespace {

constexpr float kFirmware2930 = 3.12f;
constexpr float kFirmware2930Plus = 4.05f;
constexpr int32_t kFactoryPermission = 1;
constexpr int32_t kFineAdjust4mA = 10922;
constexpr int32_t kFineAdjust20mA = 54672;

}

Registers::Registers(bool plus) : m_plus(plus)
{
    applyFactoryState();
}

bool Registers::isHolding(int first, int count) const
{
    if (count < 1 || first < 1)
        return false;
    const int last = first + count - 1;
    if (last <= imageEnd())
        return true;
    return first >= map::FirmwareRegister && last <= map::FirmwareRegister + 1;
}

bool Registers::isWritable(int first, int count) const
{
    // The firmware pair is readable but left out here, so the limit is 950, or 998 with the Plus
    // block.
    return count >= 1 && first >= 1 && first + count - 1 <= imageEnd();
}

uint32_t Registers::word(int valueIndex) const
{
    // Value 1 uses registers 3 and 4: 0x5678 followed by 0x1234 reads as 0x12345678.
    const int r = reg(valueIndex);
    return uint32_t(reg16(r)) | (uint32_t(reg16(r + 1)) << 16);
}

void Registers::setWord(int valueIndex, uint32_t v)
{
    const int r = reg(valueIndex);
    setReg16(r, uint16_t(v & 0xFFFF));
    setReg16(r + 1, uint16_t(v >> 16));
}

float Registers::real(int valueIndex) const { return std::bit_cast<float>(word(valueIndex)); }
void Registers::setReal(int valueIndex, float v) { setWord(valueIndex, std::bit_cast<uint32_t>(v)); }

uint32_t Registers::firmwareWord() const
{
    return uint32_t(reg16(map::FirmwareRegister)) | (uint32_t(reg16(map::FirmwareRegister + 1)) << 16);
}

void Registers::loadFrom(const ParameterSet& set)
{
    // The whole image but the clock pair (the meter's own) and the Plus block.
    const std::vector<uint32_t> image = map::imageOf(set, map::ImageValues);
    for (int v = 0; v < map::ImageValues; ++v)
        if (v != map::Clock && v != map::Clock + 1)
            setWord(v, image[size_t(v)]);
    const MeterInfo info = set.info();
    // Codes above 3 are not pulse/burst modes; the program reads them as 0 too.
    setWord(map::PulseBurst, uint32_t(info.ISMode) > 3 ? 0u : uint32_t(info.ISMode));
    const float firmware = info.Firmware != 0.0f ? info.Firmware : (m_plus ? kFirmware2930Plus : kFirmware2930);
    const uint32_t fw = std::bit_cast<uint32_t>(firmware);
    setReg16(map::FirmwareRegister, uint16_t(fw & 0xFFFF));
    setReg16(map::FirmwareRegister + 1, uint16_t(fw >> 16));
}

void Registers::applyFactoryState()
{
    m_regs.fill(0);
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    loadFrom(set);
    if (m_plus) {
        const auto plusField = [](std::size_t offset) { return map::fieldValue(RecordKind::Plus, 0, offset); };
        setWord(map::Permission, uint32_t(kFactoryPermission));
        setWord(plusField(offsetof(PlusParams, IntervalMinutes)), 15);    // log every 15 minutes
        for (int o = 0; o < OutputCount; ++o) {
            setWord(plusField(offsetof(PlusParams, FineAdjust4mA)) + o, uint32_t(kFineAdjust4mA));
            setWord(plusField(offsetof(PlusParams, FineAdjust20mA)) + o, uint32_t(kFineAdjust20mA));
        }
    }
}

ParameterSet Registers::toParameterSet() const
{
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    std::vector<uint32_t> image(static_cast<size_t>(map::ImageValues));
    for (int v = 0; v < map::ImageValues; ++v)
        image[size_t(v)] = word(v);
    map::applyImage(set, image);
    MeterInfo info = set.info();
    info.Firmware = std::bit_cast<float>(firmwareWord());
    set.setInfo(info);
    return set;
}

bool Registers::saveStateFile(const QString& path, QString* error) const
{
    // The error pointer is written without a test, so callers must pass a valid one.
    if (!saveBinary(toParameterSet(), m_plus ? ModelCode::M2930Plus : ModelCode::M2930, path)) {
        *error = QStringLiteral("cannot save the state to %1").arg(path);
        return false;
    }
    return true;
}

bool Registers::loadStateFile(const QString& path, QString* error)
{
    // The program's own codec: it tells why a file cannot be used (on the
    // console host, stderr) and leaves the set unchanged then.
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    if (!loadBinary(set, m_plus ? ModelCode::M2930Plus : ModelCode::M2930, path)) {
        *error = QStringLiteral("cannot load the %1 state file %2").arg(modelName(m_plus ? ModelCode::M2930Plus : ModelCode::M2930), path);
        return false;
    }
    loadFrom(set);
    return true;
}

}
