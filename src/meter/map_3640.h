#pragma once
// The 3640's items, the one place that says where each lives: the parameter
// groups in the meter object's memory (ParameterSet's 3640 image, which the
// binary file shares) with the block-protocol command that reads each, and
// the word offsets of the live-data item. The meter object, the simulator and
// the tests read them here; the status bits of the live item are named in
// datalog/status_words.h.
#include "meter/block_protocol.h"
#include "params/records.h"

#include <cstddef>
#include <optional>

namespace map3640 {

inline constexpr int SectionCount = 4;
inline constexpr int LevelCount = 4;

// A parameter item: its read command (the write form is + block::kWriteOffset),
// its first word in the 3640 image and its length in words.
struct ItemPlace {
    RecordKind kind = RecordKind::System;
    int readCommand = 0;
    int base = 0;
    int words = 0;
    int writeCommand() const { return readCommand + block::kWriteOffset; }
};

// The item of a record group: system, sections, paths, outputs, levels,
// relays, data logger. nullopt for any other kind.
std::optional<ItemPlace> placeOf(RecordKind kind);
// The item a read command moves; also the flowmeter id (part of MeterInfo).
std::optional<ItemPlace> placeOfCommand(int readCommand);

// Words of MeterInfo that travel as items of their own.
inline constexpr int FlowMeterIdWord = static_cast<int>(offsetof(MeterInfo, FlowMeterID) / 4);
inline constexpr int FirmwareWord = static_cast<int>(offsetof(MeterInfo, Firmware) / 4);

// ---- the live-data item (command 9, 130 words) -------------------------
namespace live {
inline constexpr int Words = 130;
// Four words per section s: at section(s, Flow) ...
inline constexpr int Flow = 0, Volume = 1, Temperature = 2, Level = 3, SectionStride = 4;
constexpr int section(int s, int field) { return SectionStride * s + field; }
inline constexpr int TotalFlow = 16, TotalVolume = 17;
inline constexpr int PathWord = 18, SectionWord = 19, LevelWord = 20;   // word 21 is not used
// Ten words each, paths 1-10.
inline constexpr int PathVelocity = 22, PathVSound = 32, PathGainDb = 42, PathGainPct = 52, PathSnr = 62,
                     PathEnvelopeFwd = 72, PathEnvelopeRev = 82, PathTravelFwd = 92, PathTravelRev = 102,
                     PathDeltaTime = 112;
// Four words each, inputs 1-4.
inline constexpr int LevelValue = 122, LevelBits = 126;
static_assert(section(SectionCount, Flow) == TotalFlow && LevelBits + LevelCount == Words);
}  // namespace live

}  // namespace map3640
