#pragma once
// The register map of the 2930 family, the one place that says where each
// value lives: the holding registers (configuration image, identity, clock,
// Ethernet, the 2930+ block, firmware), the input registers (live data),
// how full transfers and the poll are cut into requests, and the bit layout
// of the clock. The meter objects, the simulator and the tests read it here.
//
// Every value is 32 bits in two registers (low-order register first); value
// k of a register area sits at register 2k + 1 (registers count from 1).
#include "params/live_data.h"
#include "params/records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ParameterSet;

namespace map2930 {

constexpr int registerOf(int value) { return 2 * value + 1; }
constexpr int valueOf(int reg) { return (reg - 1) / 2; }

// ---- holding registers: value indexes of the configuration image ----------
inline constexpr int System = 0;         // SystemParams
inline constexpr int HostId = 13;        // the address the meter answers to
inline constexpr int SlaveId = 14;
inline constexpr int Sections = 15;      // 5 SectionParams
inline constexpr int Paths = 195;        // 10 PathParams
inline constexpr int Outputs = 285;      // 8 OutputParams
inline constexpr int Levels = 349;       // 8 LevelParams
inline constexpr int Relays = 389;       // 16 RelayParams
inline constexpr int Clock = 469;        // two values, see ClockValues
inline constexpr int IpAddress = 471;    // first octet in the most significant byte
inline constexpr int SubnetMask = 472;
inline constexpr int Gateway = 473;
inline constexpr int PulseBurst = 474;   // the IS / Non-IS / Burst code
inline constexpr int ImageValues = 475;  // registers 1-950

// The 2930+ block continues the image (registers 951-998).
inline constexpr int Plus = ImageValues;
inline constexpr int PlusValues = 24;
inline constexpr int Permission = Plus + 1;   // kept by the meter, written back as read
inline constexpr int ImageValuesPlus = ImageValues + PlusValues;

inline constexpr int HostIdRegister = registerOf(HostId);          // 27
inline constexpr int SlaveIdRegister = registerOf(SlaveId);        // 29
inline constexpr int ClockRegister = registerOf(Clock);            // 939
inline constexpr int IpAddressRegister = registerOf(IpAddress);    // 943
inline constexpr int SubnetMaskRegister = registerOf(SubnetMask);  // 945
inline constexpr int GatewayRegister = registerOf(Gateway);        // 947
inline constexpr int PulseBurstRegister = registerOf(PulseBurst);  // 949
inline constexpr int PlusRegister = registerOf(Plus);              // 951
inline constexpr int PermissionRegister = registerOf(Permission);  // 953
inline constexpr int FirmwareRegister = 1999;                      // a float, read-only

// First value of a record group (-1: the group is not in the map).
constexpr int firstValue(RecordKind kind)
{
    switch (kind) {
    case RecordKind::System: return System;
    case RecordKind::Section: return Sections;
    case RecordKind::Path: return Paths;
    case RecordKind::Output: return Outputs;
    case RecordKind::Level: return Levels;
    case RecordKind::Relay: return Relays;
    case RecordKind::Plus: return Plus;
    default: return -1;
    }
}
// Records follow each other in their own field order.
constexpr int recordValue(RecordKind kind, int index) { return firstValue(kind) + index * recordWords(kind); }
// A field of a record, by its byte offset (offsetof) in the record.
constexpr int fieldValue(RecordKind kind, int index, std::size_t offset)
{
    return recordValue(kind, index) + static_cast<int>(offset / 4);
}
constexpr int recordRegister(RecordKind kind, int index) { return registerOf(recordValue(kind, index)); }

static_assert(Sections + MaxSections * recordWords(RecordKind::Section) == Paths);
static_assert(Paths + PathCount * recordWords(RecordKind::Path) == Outputs);
static_assert(Outputs + OutputCount * recordWords(RecordKind::Output) == Levels);
static_assert(Levels + MaxLevels * recordWords(RecordKind::Level) == Relays);
static_assert(Relays + RelayCount * recordWords(RecordKind::Relay) == Clock);
static_assert(PlusValues == recordWords(RecordKind::Plus));

// The configuration image of a 2930-family parameter set: `values` values
// (ImageValues, or ImageValuesPlus with the 2930+ block) holding the records,
// host and slave id, the Ethernet words and the pulse/burst mode; the clock
// pair stays 0 (the meter keeps its own).
std::vector<uint32_t> imageOf(const ParameterSet& set, int values);
// The records and those MeterInfo words back into the set, and the 2930+
// block when the image holds it. An image shorter than ImageValues is ignored.
void applyImage(ParameterSet& set, std::span<const uint32_t> image);

// How many requests a whole group is moved in ("all outputs" and the like;
// 0: the group is only moved one record at a time).
constexpr int wholeGroupRequests(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Output: return 2;
    case RecordKind::Level: return 1;
    case RecordKind::Relay: return 2;
    default: return 0;
    }
}

// Full transfers: blocks of values per request, from register 1 upward.
inline constexpr int ReceiveBlockValues = 62;
inline constexpr int SendBlockValues = 61;

// ---- input registers: the live values, in LiveData's own order ----------
namespace input {
inline constexpr int SectionFlow = 0, SectionVolume = 5, SectionTemperature = 10, SectionLevel = 15,
                     SectionStatus = 20, TotalFlow = 25, TotalVolume = 26, PathVelocity = 27,
                     PathVSound = 37, PathGainDb = 47, PathGainPct = 57, PathSnr = 67,
                     PathEnvelopeFwd = 77, PathEnvelopeRev = 87, PathTravelFwd = 97,
                     PathTravelRev = 107, PathDeltaTime = 117, PathStatus = 127, LevelValue = 137,
                     LevelBits = 145, LevelStatus = 153;
inline constexpr int Values = LiveData::kPolledValues;   // registers 1-320
inline constexpr int Registers = 2 * Values;
// The poll reads these requests (first value, values) and copies the values
// over LiveData as they come.
struct Block {
    int first;
    int count;
};
inline constexpr Block PollBlocks[] = {{0, 60}, {60, 60}, {120, 40}};
// ReadInputValue(index) reads the one value at this register.
constexpr int readInputValueRegister(int index) { return 2 * index + 11; }
}  // namespace input

static_assert(input::SectionStatus * 4 == offsetof(LiveData, SectionStatus));
static_assert(input::TotalFlow * 4 == offsetof(LiveData, TotalFlow));
static_assert(input::PathVelocity * 4 == offsetof(LiveData, PathVelocity));
static_assert(input::PathDeltaTime * 4 == offsetof(LiveData, PathDeltaTime));
static_assert(input::PathStatus * 4 == offsetof(LiveData, PathStatus));
static_assert(input::LevelValue * 4 == offsetof(LiveData, LevelValue));
static_assert(input::LevelBits * 4 == offsetof(LiveData, LevelBits));
static_assert(input::LevelStatus * 4 == offsetof(LiveData, LevelStatus));

// ---- the real-time clock (registers 939-942) -----------------------------
//   first value:  day in bits 24-28, month in bits 16-19, year in bits 0-11
//   second value: seconds in bits 24-29, minutes in bits 16-21, hours in 8-12
struct ClockValues {
    uint32_t date = 0;
    uint32_t time = 0;
};
struct ClockFields {
    int day = 0, month = 0, year = 0;
    int hours = 0, minutes = 0, seconds = 0;
};

constexpr ClockValues packClock(const ClockFields& c)
{
    ClockValues v;
    v.date = (uint32_t(c.day) & 0x1F) << 24 | (uint32_t(c.month) & 0x0F) << 16 | (uint32_t(c.year) & 0xFFF);
    v.time = (uint32_t(c.seconds) & 0x3F) << 24 | (uint32_t(c.minutes) & 0x3F) << 16 | (uint32_t(c.hours) & 0x1F) << 8;
    return v;
}

constexpr ClockFields unpackClock(const ClockValues& v)
{
    ClockFields c;
    c.day = int((v.date >> 24) & 0x1F);
    c.month = int((v.date >> 16) & 0x0F);
    c.year = int(v.date & 0xFFF);
    c.seconds = int((v.time >> 24) & 0x3F);
    c.minutes = int((v.time >> 16) & 0x3F);
    c.hours = int((v.time >> 8) & 0x1F);
    return c;
}

}  // namespace map2930
