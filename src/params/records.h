#pragma once
// The records of one meter's configuration, exactly as the meter interface
// passes them: runs of 32-bit words (IEEE singles and signed integers),
// little-endian, no gaps. Dialogs and meter protocols copy these bytes, so
// the sizes below are part of the wire and file formats.
//
//   ModelCode, Family, familyOf()      model codes 1/2/3 and the two families
//   FamilyCounts, countsOf()           records per family
//   NoValue                            the "not reported" live value
//   SystemParams ... MeterInfo         the records
//   RecordKind, recordSize(), kindOf<R>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "records are copied byte for byte to little-endian files and items");

enum class ModelCode : int32_t {
    M3640 = 1,
    M2930 = 2,
    M2930Plus = 3,
};

// The 2930+ shares the 2930's records and files (plus PlusParams).
enum class Family { F3640, F2930 };

constexpr Family familyOf(ModelCode code)
{
    return code == ModelCode::M3640 ? Family::F3640 : Family::F2930;
}

// 1, 2, 3 are the only codes a file or a caller may name.
constexpr bool isValidModelCode(int32_t code) { return code >= 1 && code <= 3; }

// A live value the meter did not report: the largest finite single.
inline constexpr float NoValue = FLT_MAX;

inline constexpr int MaxSections = 5;
inline constexpr int PathCount = 10;
inline constexpr int OutputCount = 8;
inline constexpr int MaxLevels = 8;
inline constexpr int RelayCount = 16;
inline constexpr int LayerCount = 8;
inline constexpr int FlowMeterIdWords = 11;
inline constexpr int FlowMeterIdMaxChars = 10;

struct FamilyCounts {
    int sections;
    int paths;
    int outputs;
    int levels;
    int relays;
    int datalog;   // DatalogParams records (3640 only)
    int plus;      // PlusParams records (2930 family; the meter decides if it uses them)
};

constexpr FamilyCounts countsOf(Family f)
{
    return f == Family::F3640 ? FamilyCounts{4, 10, 8, 4, 16, 1, 0}
                              : FamilyCounts{5, 10, 8, 8, 16, 0, 1};
}

struct SystemParams {
    float FlowScaling;
    float VolScaling;
    int32_t RepRate;
    float SysClock;
    float AnalogOutScale;
    int32_t NumAccum;
    int32_t EnglishMetric;
    int32_t DataLogEn;
    int32_t AutoStore;
    int32_t PipeOC;
    int32_t FlowAvgPeriod;
    int32_t DisplayUnits;
    int32_t DetectionMethod;
};

struct SectionParams {
    float PipeArea;
    float BottomFrict;
    float MinSubmersion;
    float TopWeight;
    float LowFlowCutoff;
    float TempCorrection;
    float Manning_n;
    float ManningSlope;
    float ManningMax;
    float LevelManualVal;
    float SurchargeLevel;
    float LevelLow;
    float SectionVolume;
    float LayerWidth[LayerCount];
    float LayerElevation[LayerCount];
    int32_t PathEnable;
    int32_t LevelEnable;
    int32_t MinGoodPaths;
    int32_t TrapPipeIntegration;
    int32_t LearnPathChk;
    int32_t LevelManual;
    int32_t Layers;
};

struct PathParams {
    float Angle;
    float Length;
    float Weight;
    float Elevation;
    float SigDelay;
    float Freq;
    float MaxVelocity;
    float MaxVelocityChange;
    int32_t MaxBadMeasures;
};

struct OutputParams {
    float MA4;
    float MA20;
    float ManualOutputValue;
    int32_t Variable;
    int32_t ManualOutputEnable;
    int32_t OutErr;
    int32_t Section;
    int32_t HoldOnError;
};

struct LevelParams {
    float MA4;
    float MA20;
    float Resistor;
    float Min_mA;
    int32_t LevelFilter;
};

struct RelayParams {
    float Threshold;
    int32_t Type;
    int32_t Section;
    int32_t Delay;
    int32_t Polarity;
};

struct DatalogParams {
    int32_t TempMain;
    int32_t LogParameters;
    int32_t Unnamed1;
    int32_t TMainCircularStop;
    int32_t MainLogStatus;
    int32_t MainSecond;
    int32_t MainMinute;
    int32_t MainHour;
    int32_t MainInterval;
    int32_t MainNumParameters;
    int32_t Unnamed2;
    int32_t TempCircularStop;
    int32_t TempLogStatus;
    int32_t TempSecond;
    int32_t TempMinute;
    int32_t TempHour;
    int32_t TempInterval;
    int32_t TempNumParameters;
    int32_t MainParameterEnable;
    int32_t MainSectionEnable;
    int32_t TempParameterEnable;
    int32_t TempSectionEnable;
};

struct PlusParams {
    int32_t SerialBaudrate;
    int32_t Permission;        // kept by the meter; read back before every write
    int32_t DatalogMemory;
    int32_t IntervalHours;
    int32_t IntervalMinutes;
    int32_t IntervalSeconds;
    int32_t DatalogSwitch;
    int32_t SerialParity;
    int32_t FineAdjust4mA[OutputCount];
    int32_t FineAdjust20mA[OutputCount];
};

struct MeterInfo {
    uint8_t InfoValid;
    uint8_t InfoValidPad[3];
    int32_t ClockCode;
    int32_t OutputTypeCode;
    int32_t Derived[2];             // set to -1 by the derivation
    int32_t SectionCount;
    int32_t ManningInUse[4];
    int32_t PathWords[PathCount];   // set to -1 by the derivation
    int32_t Spare[8];
    int32_t FlowMeterID[FlowMeterIdWords];
    float Firmware;
    uint32_t IPAddress;             // first octet in the most significant byte
    uint32_t SubnetMask;
    uint32_t DefaultGateway;
    int32_t HostID;
    int32_t SlaveID;
    int32_t ISMode;
};

static_assert(sizeof(SystemParams) == 52);
static_assert(sizeof(SectionParams) == 144);
static_assert(sizeof(PathParams) == 36);
static_assert(sizeof(OutputParams) == 32);
static_assert(sizeof(LevelParams) == 20);
static_assert(sizeof(RelayParams) == 20);
static_assert(sizeof(DatalogParams) == 88);
static_assert(sizeof(PlusParams) == 96);
static_assert(sizeof(MeterInfo) == 184);

template <class R>
inline constexpr bool IsParamRecord =
    std::is_same_v<R, SystemParams> || std::is_same_v<R, SectionParams> ||
    std::is_same_v<R, PathParams> || std::is_same_v<R, OutputParams> ||
    std::is_same_v<R, LevelParams> || std::is_same_v<R, RelayParams> ||
    std::is_same_v<R, DatalogParams> || std::is_same_v<R, PlusParams> ||
    std::is_same_v<R, MeterInfo>;

enum class RecordKind { System, Section, Path, Output, Level, Relay, Datalog, Plus, Info };

constexpr int recordSize(RecordKind k)
{
    switch (k) {
    case RecordKind::System: return sizeof(SystemParams);
    case RecordKind::Section: return sizeof(SectionParams);
    case RecordKind::Path: return sizeof(PathParams);
    case RecordKind::Output: return sizeof(OutputParams);
    case RecordKind::Level: return sizeof(LevelParams);
    case RecordKind::Relay: return sizeof(RelayParams);
    case RecordKind::Datalog: return sizeof(DatalogParams);
    case RecordKind::Plus: return sizeof(PlusParams);
    case RecordKind::Info: return sizeof(MeterInfo);
    }
    return 0;
}

constexpr int recordWords(RecordKind k) { return recordSize(k) / 4; }

template <class R> constexpr RecordKind kindOf();
template <> constexpr RecordKind kindOf<SystemParams>() { return RecordKind::System; }
template <> constexpr RecordKind kindOf<SectionParams>() { return RecordKind::Section; }
template <> constexpr RecordKind kindOf<PathParams>() { return RecordKind::Path; }
template <> constexpr RecordKind kindOf<OutputParams>() { return RecordKind::Output; }
template <> constexpr RecordKind kindOf<LevelParams>() { return RecordKind::Level; }
template <> constexpr RecordKind kindOf<RelayParams>() { return RecordKind::Relay; }
template <> constexpr RecordKind kindOf<DatalogParams>() { return RecordKind::Datalog; }
template <> constexpr RecordKind kindOf<PlusParams>() { return RecordKind::Plus; }
template <> constexpr RecordKind kindOf<MeterInfo>() { return RecordKind::Info; }

// Records a group holds in the family (0 when the family has none).
constexpr int recordCount(Family f, RecordKind k)
{
    const FamilyCounts c = countsOf(f);
    switch (k) {
    case RecordKind::System: return 1;
    case RecordKind::Section: return c.sections;
    case RecordKind::Path: return c.paths;
    case RecordKind::Output: return c.outputs;
    case RecordKind::Level: return c.levels;
    case RecordKind::Relay: return c.relays;
    case RecordKind::Datalog: return c.datalog;
    case RecordKind::Plus: return c.plus;
    case RecordKind::Info: return 1;
    }
    return 0;
}

// Groups of several records, which also travel as a whole.
constexpr bool isMultiRecordGroup(RecordKind k)
{
    return k == RecordKind::Section || k == RecordKind::Path || k == RecordKind::Output ||
           k == RecordKind::Level || k == RecordKind::Relay;
}

// Path masks: bit i stands for path i + 1; a path number is taken modulo 10.
constexpr bool pathInMask(int32_t mask, int pathIndex)
{
    return (static_cast<uint32_t>(mask) >> (((pathIndex % PathCount) + PathCount) % PathCount)) & 1u;
}
