/*
 * Supplies the answers a meter gives when its family overrides nothing, and the live-value getters
 * that families share. Most operations here simply refuse, and some also clear a success flag that
 * callers can query afterwards. The live getters read m_live, which this code never fills, using
 * the section and level counts set by the family. Section and level getters wrap their index,
 * while path getters check the range, and the guarded ones also ask the virtual IsPathShown before
 * handing out a value.
 */
#include "meter/meter.h"

CMeter::CMeter(CCommCenter* commCenter) : m_commCenter(commCenter) {}

// m_commCenter is a plain pointer and is not deleted here, so the object behind it has to be
// released by someone else.
CMeter::~CMeter() = default;

// ---- Neutral answers of the base meter. ----
void CMeter::ApplyDefaults() {}
// Clearing the text keeps a caller that ignores the result from showing the text of an earlier
// call.
bool CMeter::GetFirmwareText(QString& text, bool) { text.clear(); return false; }
bool CMeter::ReceiveFlowMeterId(void*, int) { return false; }
// The refusal is recorded in m_lastOpOk as well as returned, so lastOperationSucceeded() does not
// keep reporting an earlier success. The buffer is left untouched. An override that wants the same
// behaviour has to set the flag itself.
bool CMeter::GetSystemParams(void*, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::GetSectionParams(void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::GetPathParams(void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::GetLevelParams(void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::GetOutputParams(void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::GetRelayParams(void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::GetDatalogParams(void*, int) { m_lastOpOk = false; return false; }
// Unlike the parameter calls around it, this one leaves m_lastOpOk as it was; its return value is
// the sole sign of refusal.
bool CMeter::SendFlowMeterId(const void*, int) { return false; }
bool CMeter::SetSystemParams(const void*, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetSectionParams(const void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetPathParams(const void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetLevelParams(const void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetOutputParams(const void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetRelayParams(const void*, int, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetDatalogParams(const void*, int) { m_lastOpOk = false; return false; }
bool CMeter::GetMeterInfo(void*, int, bool) { m_lastOpOk = false; return false; }
bool CMeter::SetMeterInfo(const void*, int, bool) { m_lastOpOk = false; return false; }
// Zero means no area is known, so a caller that divides by the area has to test for it first.
float CMeter::GetPipeArea(int) { return 0.0f; }
bool CMeter::SetHostID(int32_t) { return false; }
// The reference is not written on refusal. A caller must check the result or initialise its
// variable; the same holds for the slave ID and the three network address getters.
bool CMeter::GetHostID(int32_t&) { return false; }
bool CMeter::SetSlaveID(int32_t) { return false; }
bool CMeter::GetSlaveID(int32_t&) { return false; }
bool CMeter::WriteIdBlock(const void*, int) { return false; }
bool CMeter::ReadIdBlock(void*, int) { return false; }
bool CMeter::HasPlusFeatures() { return false; }
void CMeter::Reserved(int32_t) {}
// The Plus calls report through their return value alone and do not change m_lastOpOk.
bool CMeter::GetPlusParams(void*, int, bool) { return false; }
bool CMeter::SetPlusParams(const void*, int, bool) { return false; }
bool CMeter::ReadPlusBlock(void*, int) { return false; }
bool CMeter::WritePlusBlock(void*, int) { return false; }
bool CMeter::StopDsp() { return false; }
bool CMeter::StartDsp() { return false; }
bool CMeter::SetIPAddress(uint32_t) { return false; }
bool CMeter::GetIPAddress(uint32_t&) { return false; }
bool CMeter::SetSubnetMask(uint32_t) { return false; }
bool CMeter::GetSubnetMask(uint32_t&) { return false; }
bool CMeter::SetDefaultGateway(uint32_t) { return false; }
bool CMeter::GetDefaultGateway(uint32_t&) { return false; }
bool CMeter::WriteEthernetBlock(const void*, int) { return false; }
bool CMeter::ReadEthernetBlock(void*, int) { return false; }
bool CMeter::ReceiveAll() { return false; }
bool CMeter::SendAll() { return false; }
bool CMeter::SetSectionVolume(int, float) { return false; }
float CMeter::ReadInputValue(int) { return 0.0f; }
bool CMeter::SendRunCommand() { return false; }
bool CMeter::ReadWaveform(void*, int, int, int) { return false; }
// m_connected is not changed here, so a family that overrides Connect must set it itself for the
// shared IsConnected() to answer true.
bool CMeter::Connect() { return false; }
void CMeter::Disconnect() {}
bool CMeter::ReadLogBlock(int, int, int, void*) { return false; }
bool CMeter::ReadLogBlocks(int, int, int, void*) { return false; }
int CMeter::ReadLogDirectory(void*, int) { return 0; }
bool CMeter::GetClock(void*, int) { return false; }
bool CMeter::SetClock(const void*, int) { return false; }
bool CMeter::ResumeMeter() { return false; }
bool CMeter::LoadBinary(const QString&, int64_t) { return false; }
bool CMeter::SaveBinary(const QString&, int64_t) { return false; }
bool CMeter::WriteTextFile(const QString&) { return false; }
bool CMeter::ReadTextFile(const QString&) { return false; }
bool CMeter::PrintParameters(const QString&) { return false; }
// Clears m_pollOk but keeps m_live, so after a refused poll the getters still return whatever
// values were stored before. Check pollSucceeded() to tell the two cases apart.
bool CMeter::Poll(bool) { m_pollOk = false; return false; }

// ---- Live values, shared by the families. ----
int CMeter::sectionSlot(int section) const
{
    // Guards the modulo below against division by zero; -1 tells the getters that there is no slot
    // to read.
    if (m_sectionCount <= 0)
        return -1;
    const int slot = section % m_sectionCount;
    // C++ remainders take the sign of the dividend, so negative results are shifted up. With five
    // sections, section 7 gives slot 2, and section -1 gives -1 + 5 = slot 4.
    return slot < 0 ? slot + m_sectionCount : slot;
}

// Same wrapping as sectionSlot, but over the level inputs: with eight inputs, input 8 gives slot 0
// and input -1 gives slot 7.
int CMeter::levelSlot(int input) const
{
    if (m_levelCount <= 0)
        return -1;
    const int slot = input % m_levelCount;
    return slot < 0 ? slot + m_levelCount : slot;
}

// An index beyond the count wraps instead of failing: on a four-section meter, section 4 returns
// the value of section 0. A meter without sections returns 0.0, not NoValue.
float CMeter::GetSectionFlow(int section)
{
    const int s = sectionSlot(section);
    return s < 0 ? 0.0f : m_live.SectionFlow[s];
}

float CMeter::GetSectionVolume(int section)
{
    const int s = sectionSlot(section);
    return s < 0 ? 0.0f : m_live.SectionVolumeTotal[s];
}

float CMeter::GetSectionLevel(int section)
{
    const int s = sectionSlot(section);
    return s < 0 ? 0.0f : m_live.SectionLevel[s];
}

float CMeter::GetSectionTemperature(int section)
{
    const int s = sectionSlot(section);
    return s < 0 ? 0.0f : m_live.SectionTemperature[s];
}

// The status queries from here on ignore the status fields of m_live. The families keep status in
// different shapes, per channel or packed in words, so decoding is left to their overrides.
bool CMeter::IsSectionStatusValid(int) { return false; }
bool CMeter::IsSectionFailed(int) { return false; }
bool CMeter::IsPathSubstitution(int) { return false; }
bool CMeter::IsLearnMode(int) { return false; }
int CMeter::GetIntegrationMethod(int) { return 0; }
bool CMeter::IsSectionFull(int) { return false; }
// With this answer, the guarded path getters return NoValue for any path until a family overrides
// it.
bool CMeter::IsPathShown(int, int) { return false; }

// Shared body of the path getters that take a section. The values array is indexed by path alone;
// the section only decides whether the path may be seen.
float CMeter::shownPathValue(const float* values, int section, int path)
{
    // Checked before the virtual call, so an IsPathShown override reached from here gets indices
    // within range. Unlike sections elsewhere, nothing wraps: path 10 of ten is refused, not read
    // as path 0.
    if (!sectionInRange(section) || !pathInRange(path))
        return NoValue;
    return IsPathShown(section, path) ? values[path] : NoValue;
}

namespace {
// Reads a path value without asking about sections or visibility, so it works even when the meter
// has no sections. The range check keeps the read inside the array.
float rawAt(const float* values, int path)
{
    return (path >= 0 && path < LiveData::kPaths) ? values[path] : NoValue;
}
}

// The getters come in pairs: the Raw one returns the stored value for a valid path, the other
// hides it when the path is not shown in the given section.
float CMeter::GetPathVelocityRaw(int p) { return rawAt(m_live.PathVelocity, p); }
float CMeter::GetPathVelocity(int s, int p) { return shownPathValue(m_live.PathVelocity, s, p); }
float CMeter::GetPathGainDbRaw(int p) { return rawAt(m_live.PathGainDb, p); }
float CMeter::GetPathGainDb(int s, int p) { return shownPathValue(m_live.PathGainDb, s, p); }
float CMeter::GetPathGainPercentRaw(int p) { return rawAt(m_live.PathGainPct, p); }
float CMeter::GetPathGainPercent(int s, int p) { return shownPathValue(m_live.PathGainPct, s, p); }
float CMeter::GetPathSnrRaw(int p) { return rawAt(m_live.PathSnr, p); }
float CMeter::GetPathSnr(int s, int p) { return shownPathValue(m_live.PathSnr, s, p); }
float CMeter::GetForwardTravelRaw(int p) { return rawAt(m_live.PathTravelFwd, p); }
float CMeter::GetForwardTravel(int s, int p) { return shownPathValue(m_live.PathTravelFwd, s, p); }
float CMeter::GetReverseTravelRaw(int p) { return rawAt(m_live.PathTravelRev, p); }
float CMeter::GetReverseTravel(int s, int p) { return shownPathValue(m_live.PathTravelRev, s, p); }
float CMeter::GetDeltaTimeRaw(int p) { return rawAt(m_live.PathDeltaTime, p); }
float CMeter::GetDeltaTime(int s, int p) { return shownPathValue(m_live.PathDeltaTime, s, p); }
float CMeter::GetSoundVelocityRaw(int p) { return rawAt(m_live.PathVSound, p); }
float CMeter::GetSoundVelocity(int s, int p) { return shownPathValue(m_live.PathVSound, s, p); }
float CMeter::GetForwardEnvelopeRaw(int p) { return rawAt(m_live.PathEnvelopeFwd, p); }
float CMeter::GetForwardEnvelope(int s, int p) { return shownPathValue(m_live.PathEnvelopeFwd, s, p); }
float CMeter::GetReverseEnvelopeRaw(int p) { return rawAt(m_live.PathEnvelopeRev, p); }
float CMeter::GetReverseEnvelope(int s, int p) { return shownPathValue(m_live.PathEnvelopeRev, s, p); }

bool CMeter::IsPathActive(int, int) { return false; }
bool CMeter::IsPathFailed(int, int) { return false; }
bool CMeter::IsPathOutOfWater(int, int) { return false; }
bool CMeter::IsPathVelocityError(int, int) { return false; }
bool CMeter::IsZeroCrossing(int, int) { return false; }
int CMeter::GetPathStatusCode(int) { return 0; }
bool CMeter::IsOpenChannel() { return false; }
int32_t CMeter::GetLevelEnable(int) { return 0; }
int32_t CMeter::GetPathEnable(int) { return 0; }

// Wraps the input through levelSlot, and gives 0.0 when the meter has no level inputs.
float CMeter::GetLevelValue(int input)
{
    const int i = levelSlot(input);
    return i < 0 ? 0.0f : m_live.LevelValue[i];
}

int32_t CMeter::GetLevelBits(int input)
{
    const int i = levelSlot(input);
    return i < 0 ? 0 : m_live.LevelBits[i];
}

int CMeter::GetLevelStatus(int) { return 0; }

// The totals depend on the section count too: with no sections they read 0.0 even if m_live holds
// a number.
float CMeter::GetTotalFlow() { return m_sectionCount > 0 ? m_live.TotalFlow : 0.0f; }
float CMeter::GetTotalVolume() { return m_sectionCount > 0 ? m_live.TotalVolume : 0.0f; }

int32_t CMeter::GetAllLevelEnable()
{
    // The per-section masks come from the virtual GetLevelEnable, so an override of that one is
    // enough to make this work. Masks 0x3 and 0x4 combine to 0x7; an input enabled in several
    // sections still sets one bit.
    int32_t mask = 0;
    for (int s = 0; s < m_sectionCount; ++s)
        mask |= GetLevelEnable(s);
    return mask;
}

// Built like GetAllLevelEnable, from GetPathEnable; a meter with no sections gives 0.
int32_t CMeter::GetAllPathEnable()
{
    int32_t mask = 0;
    for (int s = 0; s < m_sectionCount; ++s)
        mask |= GetPathEnable(s);
    return mask;
}

// The caller's string is emptied and an empty copy is returned as well, so both ways of taking the
// result agree.
QString CMeter::GetFlowMeterIdText(QString& text) { text.clear(); return text; }
void CMeter::SetFlowMeterIdText(const QString&, int) {}
bool CMeter::IsConnected() { return m_connected; }

// Data-set operations: filled in by the data-set files work; neutral until then.
bool CMeter::AppendLiveRecord(const QString&, const QString&) { return false; }
int64_t CMeter::GetMeterTime() { return 0; }
void CMeter::CancelTransfer() {}
int CMeter::OpenDataSet(const QString&) { return 0; }
int CMeter::ReadDataSetRecord(int, int) { return 0; }
QString CMeter::GetBinTimeSpan(const QString&) { return {}; }
bool CMeter::ReadBinBytes(const QString&, void*, int, int64_t) { return false; }
bool CMeter::OpenBinSeries(const QString&) { return false; }
// Neither time nor value is written when this returns false, so a reading loop must stop on the
// result before using them.
bool CMeter::ReadNextBinPoint(int, double&, double&) { return false; }
bool CMeter::CloseBinSeries() { return false; }
bool CMeter::Reserved(int32_t, int32_t) { return false; }
void CMeter::SetPcBaudIndex(int) {}
int CMeter::GetPcBaudIndex() { return 0; }
void CMeter::SetPcParityIndex(int) {}
int CMeter::GetPcParityIndex() { return 0; }

QString CMeter::recordTimeText() const
{
    // The flag decides, not the string: text left in m_recordTime from an earlier record is not
    // shown once the flag is cleared.
    return m_recordTimeFound ? m_recordTime : QStringLiteral("No Date");
}
