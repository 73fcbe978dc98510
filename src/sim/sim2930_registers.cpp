/*
 * Keeps the meter's configuration as one flat array of 16-bit registers and converts it to and
 * from the program's ParameterSet. The word accessors sit on top of the 16-bit ones, and loading,
 * saving and the factory state all go through loadFrom() or toParameterSet(), so the layout is
 * mapped in one place per direction. The clock pair and the Plus block take no part in that
 * conversion. The accessors do not check ranges; isHolding() and isWritable() are the tests to
 * make first.
 */
#include "sim/sim2930_registers.h"

#include "params/binary_param_file.h"

#include <bit>
#include <cstring>

namespace sim2930 {
namespace {

constexpr float kFirmware2930 = 3.12f;
constexpr float kFirmware2930Plus = 4.05f;
constexpr int32_t kFactoryPermission = 1;
constexpr int32_t kFineAdjust4mA = 10922;
constexpr int32_t kFineAdjust20mA = 54672;

// Image words of the 2930 parameter set that follow SystemParams and come
// before MeterInfo (sections .. relays), in register order.
constexpr int kRecordWordsAfterSystem = 5 * 36 + 10 * 9 + 8 * 8 + 8 * 5 + 16 * 5;
// Image word 13 lands on value 15, because values 13 and 14 hold the host and slave ids, which are
// filled from MeterInfo. The 454 record words then end at value 468, just before the clock pair.
constexpr int kImageSystemWords = 13;

}

Registers::Registers(bool plus) : m_plus(plus)
{
    applyFactoryState();
}

bool Registers::isHolding(int first, int count) const
{
    if (count < 1 || first < 1)
        return false;
    // On a 2930, first 949 with count 2 ends at 950 and passes; first 950 with count 2 reaches 951
    // and fails, as a range may not run out of the image.
    const int last = first + count - 1;
    if (last <= imageEnd())
        return true;
    return first >= kFirmwareRegister && last <= kFirmwareRegister + 1;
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
    return uint32_t(reg16(kFirmwareRegister)) | (uint32_t(reg16(kFirmwareRegister + 1)) << 16);
}

void Registers::loadFrom(const ParameterSet& set)
{
    const auto image = set.image();
    // Copies the bytes out, so the image needs no particular alignment; the caller's index must
    // lie inside the image.
    auto imageWord = [&](int i) {
        uint32_t w;
        std::memcpy(&w, image.data() + 4 * i, 4);
        return w;
    };
    for (int i = 0; i < kImageSystemWords; ++i)
        setWord(kSystem + i, imageWord(i));
    for (int i = 0; i < kRecordWordsAfterSystem; ++i)
        setWord(kSections + i, imageWord(kImageSystemWords + i));

    const MeterInfo info = set.info();
    setWord(kHostId, uint32_t(info.HostID));
    setWord(kSlaveId, uint32_t(info.SlaveID));
    setWord(kIpAddress, info.IPAddress);
    setWord(kSubnetMask, info.SubnetMask);
    setWord(kGateway, info.DefaultGateway);
    // Codes above 3 are not pulse/burst modes; the program reads them as 0 too.
    setWord(kPulseMode, uint32_t(info.ISMode) > 3 ? 0u : uint32_t(info.ISMode));
    // A firmware of 0 in the set counts as not given and is replaced by the model's own number, so
    // a loaded set does not leave the meter reporting version 0.
    const float firmware = info.Firmware != 0.0f ? info.Firmware : (m_plus ? kFirmware2930Plus : kFirmware2930);
    const uint32_t fw = std::bit_cast<uint32_t>(firmware);
    setReg16(kFirmwareRegister, uint16_t(fw & 0xFFFF));
    setReg16(kFirmwareRegister + 1, uint16_t(fw >> 16));
}

void Registers::applyFactoryState()
{
    // Cleared first because loadFrom() leaves the clock pair and the Plus block alone; the Plus
    // values must therefore be written after it.
    m_regs.fill(0);
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    loadFrom(set);
    if (m_plus) {
        setWord(kPermission, uint32_t(kFactoryPermission));
        setWord(kPlus + 4, 15);    // log every 15 minutes
        // Two runs of eight values; the last is 475 + 16 + 7 = 498, in registers 997 and 998, the
        // end of the 2930+ image.
        for (int o = 0; o < 8; ++o) {
            setWord(kPlus + 8 + o, uint32_t(kFineAdjust4mA));
            setWord(kPlus + 16 + o, uint32_t(kFineAdjust20mA));
        }
    }
}

ParameterSet Registers::toParameterSet() const
{
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    // Starting from the default image gives defined contents to the words that the registers do
    // not supply.
    const auto current = set.image();
    std::vector<uint32_t> image(current.size() / 4);
    std::memcpy(image.data(), current.data(), current.size());
    for (int i = 0; i < kImageSystemWords; ++i)
        image[size_t(i)] = word(kSystem + i);
    for (int i = 0; i < kRecordWordsAfterSystem; ++i)
        image[size_t(kImageSystemWords + i)] = word(kSections + i);
    set.setImage(std::as_bytes(std::span(image)));

    // Read back after setImage() and changed field by field, so the MeterInfo fields without a
    // register keep what the image holds.
    MeterInfo info = set.info();
    info.HostID = integer(kHostId);
    info.SlaveID = integer(kSlaveId);
    info.IPAddress = word(kIpAddress);
    info.SubnetMask = word(kSubnetMask);
    info.DefaultGateway = word(kGateway);
    info.ISMode = integer(kPulseMode);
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
        *error = QStringLiteral("cannot load the %1 state file %2").arg(m_plus ? QStringLiteral("2930+") : QStringLiteral("2930"), path);
        return false;
    }
    // Reached only after a complete load, so a file that fails leaves the registers as they were.
    loadFrom(set);
    return true;
}

}
