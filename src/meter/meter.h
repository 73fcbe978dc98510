#pragma once
// The abstract flowmeter. Everything outside the meter folder talks to a
// meter only through these virtual operations; each family overrides what it
// can do and leaves the rest answering false, 0, 0.0 or an empty text, so a
// caller may call any operation on any meter.
#include "params/clock_record.h"
#include "params/live_data.h"
#include "params/records.h"
#include "params/section_masks.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

// A forward declaration is enough because the header only stores and returns a pointer; code that
// calls into the object needs its full definition.
class CCommCenter;

class CMeter {
public:
    // Stores the pointer without taking ownership, so the object it points to has to outlive any
    // use the meter makes of it.
    explicit CMeter(CCommCenter* commCenter);

    // ---- The operations, in slot order. ----
    virtual ~CMeter();                                                                  // 1
    // The trailing numbers give the position of an operation in the declaration order. Inserting
    // or moving a virtual shifts those after it, so the numbers and the order have to be changed
    // together.
    virtual void ApplyDefaults();                                                       // 2
    virtual bool GetFirmwareText(QString& text, bool fromMeter);                        // 3
    virtual bool ReceiveFlowMeterId(void* buffer, int size);                            // 4
    // The parameter calls pass untyped memory with its size in bytes. The compiler cannot check
    // that the record type matches the operation, so the caller has to supply the right one.
    virtual bool GetSystemParams(void* buffer, int size, bool fromMeter);               // 5
    virtual bool GetSectionParams(void* buffer, int size, int section, bool fromMeter); // 6
    virtual bool GetPathParams(void* buffer, int size, int path, bool fromMeter);       // 7
    virtual bool GetLevelParams(void* buffer, int size, int input, bool fromMeter);     // 8
    virtual bool GetOutputParams(void* buffer, int size, int output, bool fromMeter);   // 9
    virtual bool GetRelayParams(void* buffer, int size, int relay, bool fromMeter);     // 10
    virtual bool GetDatalogParams(void* buffer, int size);                              // 11
    virtual bool SendFlowMeterId(const void* buffer, int size);                         // 12
    virtual bool SetSystemParams(const void* buffer, int size, bool toMeter);           // 13
    virtual bool SetSectionParams(const void* buffer, int size, int section, bool toMeter); // 14
    virtual bool SetPathParams(const void* buffer, int size, int path, bool toMeter);   // 15
    virtual bool SetLevelParams(const void* buffer, int size, int input, bool toMeter); // 16
    virtual bool SetOutputParams(const void* buffer, int size, int output, bool toMeter); // 17
    virtual bool SetRelayParams(const void* buffer, int size, int relay, bool toMeter); // 18
    virtual bool SetDatalogParams(const void* buffer, int size);                        // 19
    virtual bool GetMeterInfo(void* buffer, int size, bool fromMeter);                  // 20
    virtual bool SetMeterInfo(const void* buffer, int size, bool toMeter);              // 21
    virtual float GetPipeArea(int section);                                             // 22
    virtual bool SetHostID(int32_t value);                                              // 23
    // Returns the value through the reference and success through the result; the base version
    // leaves the reference unwritten.
    virtual bool GetHostID(int32_t& value);                                             // 24
    virtual bool SetSlaveID(int32_t value);                                             // 25
    virtual bool GetSlaveID(int32_t& value);                                            // 26
    virtual bool WriteIdBlock(const void* buffer, int size);                            // 27
    virtual bool ReadIdBlock(void* buffer, int size);                                   // 28
    virtual bool HasPlusFeatures();                                                     // 29
    // Shares its name with the two-argument operation in slot 125. A family that overrides just
    // one of them hides the other from calls made through the family type, unless it adds a using
    // declaration.
    virtual void Reserved(int32_t value);                                              // 30
    virtual bool GetPlusParams(void* buffer, int size, bool fromMeter);                 // 31
    virtual bool SetPlusParams(const void* buffer, int size, bool toMeter);             // 32
    virtual bool ReadPlusBlock(void* buffer, int size);                                 // 33
    virtual bool WritePlusBlock(void* buffer, int size);                                // 34
    virtual bool StopDsp();                                                             // 35
    virtual bool StartDsp();                                                            // 36
    virtual bool SetIPAddress(uint32_t value);                                          // 37
    virtual bool GetIPAddress(uint32_t& value);                                         // 38
    virtual bool SetSubnetMask(uint32_t value);                                         // 39
    virtual bool GetSubnetMask(uint32_t& value);                                        // 40
    virtual bool SetDefaultGateway(uint32_t value);                                     // 41
    virtual bool GetDefaultGateway(uint32_t& value);                                    // 42
    virtual bool WriteEthernetBlock(const void* buffer, int size);                      // 43
    virtual bool ReadEthernetBlock(void* buffer, int size);                             // 44
    virtual bool ReceiveAll();                                                          // 45
    virtual bool SendAll();                                                             // 46
    virtual bool SetSectionVolume(int section, float value);                            // 47
    virtual float ReadInputValue(int index);                                            // 48
    virtual bool SendRunCommand();                                                      // 49
    virtual bool ReadWaveform(void* buffer, int size, int channel, int option);         // 50
    virtual bool Connect();                                                             // 51
    virtual void Disconnect();                                                          // 52
    virtual bool ReadLogBlock(int log, int block, int wordCount, void* buffer);         // 53
    virtual bool ReadLogBlocks(int log, int block, int wordCount, void* buffer);        // 54
    virtual int ReadLogDirectory(void* buffer, int size);                               // 55
    virtual bool GetClock(void* buffer, int size);                                      // 56
    virtual bool SetClock(const void* buffer, int size);                                // 57
    virtual bool ResumeMeter();                                                         // 58
    virtual bool LoadBinary(const QString& path, int64_t offset);                       // 59
    virtual bool SaveBinary(const QString& path, int64_t offset);                       // 60
    virtual bool WriteTextFile(const QString& path);                                    // 61
    virtual bool ReadTextFile(const QString& path);                                     // 62
    virtual bool PrintParameters(const QString& title);                                 // 63
    // Success is kept in m_pollOk, apart from m_lastOpOk, so a poll between two parameter calls
    // need not disturb the result of the first. An override has to keep m_pollOk up to date.
    virtual bool Poll(bool simulate);                                                   // 64
    // The four section getters wrap the index by the section count and return stored values; they
    // do not talk to the meter.
    virtual float GetSectionFlow(int section);                                          // 65
    virtual float GetSectionVolume(int section);                                        // 66
    virtual float GetSectionLevel(int section);                                         // 67
    virtual float GetSectionTemperature(int section);                                   // 68
    virtual bool IsSectionStatusValid(int section);                                     // 69
    virtual bool IsSectionFailed(int section);                                          // 70
    virtual bool IsPathSubstitution(int section);                                       // 71
    virtual bool IsLearnMode(int section);                                              // 72
    virtual int GetIntegrationMethod(int section);                                      // 73
    virtual bool IsSectionFull(int section);                                            // 74
    // Decides for the whole set of guarded path getters whether a value is visible, so one
    // override changes them together.
    virtual bool IsPathShown(int section, int path);                                    // 75
    // A Raw getter takes just the path and skips the visibility test. Its partner also takes the
    // section and returns NoValue when the path is not shown there.
    virtual float GetPathVelocityRaw(int path);                                         // 76
    virtual float GetPathVelocity(int section, int path);                               // 77
    virtual float GetPathGainDbRaw(int path);                                           // 78
    virtual float GetPathGainDb(int section, int path);                                 // 79
    virtual float GetPathGainPercentRaw(int path);                                      // 80
    virtual float GetPathGainPercent(int section, int path);                            // 81
    virtual float GetPathSnrRaw(int path);                                              // 82
    virtual float GetPathSnr(int section, int path);                                    // 83
    virtual float GetForwardTravelRaw(int path);                                        // 84
    virtual float GetForwardTravel(int section, int path);                              // 85
    virtual float GetReverseTravelRaw(int path);                                        // 86
    virtual float GetReverseTravel(int section, int path);                              // 87
    virtual float GetDeltaTimeRaw(int path);                                            // 88
    virtual float GetDeltaTime(int section, int path);                                  // 89
    virtual float GetSoundVelocityRaw(int path);                                        // 90
    virtual float GetSoundVelocity(int section, int path);                              // 91
    virtual float GetForwardEnvelopeRaw(int path);                                      // 92
    virtual float GetForwardEnvelope(int section, int path);                            // 93
    virtual float GetReverseEnvelopeRaw(int path);                                      // 94
    virtual float GetReverseEnvelope(int section, int path);                            // 95
    virtual bool IsPathActive(int section, int path);                                   // 96
    virtual bool IsPathFailed(int section, int path);                                   // 97
    virtual bool IsPathOutOfWater(int section, int path);                               // 98
    virtual bool IsPathVelocityError(int section, int path);                            // 99
    virtual bool IsZeroCrossing(int section, int path);                                 // 100
    virtual int GetPathStatusCode(int path);                                            // 101
    virtual bool IsOpenChannel();                                                       // 102
    // Takes a section although it concerns level inputs: the result is a bit mask for that
    // section, which GetAllLevelEnable combines over the sections.
    virtual int32_t GetLevelEnable(int section);                                        // 103
    virtual int32_t GetPathEnable(int section);                                         // 104
    virtual float GetLevelValue(int input);                                             // 105
    virtual int32_t GetLevelBits(int input);                                            // 106
    virtual int GetLevelStatus(int input);                                              // 107
    virtual float GetTotalFlow();                                                       // 108
    virtual float GetTotalVolume();                                                     // 109
    virtual int32_t GetAllLevelEnable();                                                // 110
    virtual int32_t GetAllPathEnable();                                                 // 111
    // Hands the text back both through the reference and as the return value, so an override
    // should keep the two equal.
    virtual QString GetFlowMeterIdText(QString& text);                                  // 112
    virtual void SetFlowMeterIdText(const QString& text, int value);                    // 113
    virtual bool IsConnected();                                                         // 114
    virtual bool AppendLiveRecord(const QString& folder, const QString& prefix);        // 115
    virtual int64_t GetMeterTime();                                                     // 116
    virtual void CancelTransfer();                                                      // 117
    virtual int OpenDataSet(const QString& folder);                                     // 118
    virtual int ReadDataSetRecord(int record, int section);                             // 119
    virtual QString GetBinTimeSpan(const QString& path);                                // 120
    virtual bool ReadBinBytes(const QString& path, void* buffer, int count, int64_t offset); // 121
    virtual bool OpenBinSeries(const QString& folder);                                  // 122
    virtual bool ReadNextBinPoint(int series, double& time, double& value);             // 123
    virtual bool CloseBinSeries();                                                      // 124
    virtual bool Reserved(int32_t a, int32_t b);                                       // 125
    virtual void SetPcBaudIndex(int index);                                             // 126
    virtual int GetPcBaudIndex();                                                       // 127
    virtual void SetPcParityIndex(int index);                                           // 128
    virtual int GetPcParityIndex();                                                     // 129

    // ---- Plain accessors of the common state. ----
    int32_t modelCode() const { return m_modelCode; }
    bool isModel(ModelCode code) const { return m_modelCode == static_cast<int32_t>(code); }
    int32_t meterAddress() const { return m_meterAddress; }
    int32_t linkIndex() const { return m_linkIndex; }
    int32_t commErrorId() const { return m_commErrorId; }
    CCommCenter* commCenter() const { return m_commCenter; }

    int32_t dataSetKind() const { return m_dataSetKind; }
    void setDataSetKind(int32_t kind) { m_dataSetKind = kind; }

    bool parametersValid() const { return m_paramsValid; }
    // Holds the result of the latest operation that records one. Several base operations do not
    // touch it, so rely on it just after a parameter call, not after any call at all.
    bool lastOperationSucceeded() const { return m_lastOpOk; }
    // Lets outside code set the flag, for example to true before a run of calls, to see afterwards
    // whether one of them cleared it.
    void setLastOperationSucceeded(bool ok) { m_lastOpOk = ok; }
    bool readFromMeterOnNextGet() const { return m_readOnNextGet; }

    bool playback() const { return m_playback; }
    void setPlayback(bool on) { m_playback = on; }
    bool pollSucceeded() const { return m_pollOk; }
    bool recordTimeFound() const { return m_recordTimeFound; }
    // The time of the data-set record last read, or "No Date" when it had none.
    QString recordTimeText() const;

    // This and the next accessor return references into the meter, so copy the text if it must
    // outlive the object or a later change.
    const QString& dataSetFolder() const { return m_dataSetFolder; }
    const QString& filePrefix() const { return m_filePrefix; }
    int64_t lastPollTime() const { return m_lastPollTime; }

    // Gives the raw block without index wrapping or visibility checks; the text writers read it
    // this way. The caller has to keep its own indices within the arrays.
    const LiveData& liveData() const { return m_live; }
    // The writable form lets code outside the class fill the values directly, without a poll. It
    // does not change m_pollOk or the record time.
    LiveData& liveData() { return m_live; }

    // Sections and level inputs of the family, for the modulo accessors.
    int sectionCount() const { return m_sectionCount; }
    int levelCount() const { return m_levelCount; }

    // Deleting the copy operations also leaves the class without implicit moves, so derived meters
    // are not copyable by default either and are passed by pointer or reference.
    CMeter(const CMeter&) = delete;
    CMeter& operator=(const CMeter&) = delete;

protected:
    friend class AuditedWrite;
    friend class AuditOperationName;

    // Stored value of a guarded path getter: the value when the path is shown.
    float shownPathValue(const float* values, int section, int path);
    // A strict test for the guarded path getters, in contrast to sectionSlot, which wraps. With no
    // sections it is false for any index.
    bool sectionInRange(int section) const { return section >= 0 && section < m_sectionCount; }
    // Static because the number of paths is the same for any model; sections and levels depend on
    // the counts of the object.
    static bool pathInRange(int path) { return path >= 0 && path < LiveData::kPaths; }
    // Both slot functions return an index from 0 to count - 1, or -1 when the count is zero, and
    // the caller must test for -1 before indexing.
    int sectionSlot(int section) const;
    int levelSlot(int input) const;

    // Until a family sets it, -1 matches none of the family codes; the live text then treats the
    // meter as one without the packed words.
    int32_t m_modelCode = -1;  // the family constructor sets 1, 2 or 3
    int32_t m_meterAddress = 0;
    int32_t m_dataSetKind = 0;
    int32_t m_commErrorId = 0;
    int32_t m_linkIndex = -1;
    bool m_paramsValid = false;
    bool m_connected = false;
    // Starts false, so a meter that has done nothing yet does not report success.
    bool m_lastOpOk = false;
    bool m_readOnNextGet = true;
    bool m_playback = false;
    // Must be set together with m_recordTime, since recordTimeText() returns the string only while
    // this is true.
    bool m_recordTimeFound = false;
    bool m_pollOk = false;
    bool m_plusFeatures = false;
    CCommCenter* m_commCenter = nullptr;
    QString m_dataSetFolder;
    QString m_filePrefix;
    QString m_recordTime;
    int64_t m_lastPollTime = 0;

    // The braces zero the whole block, so before the first poll the section getters return 0.0
    // rather than leftover memory.
    LiveData m_live{};
    // The base meter has none; families set their counts (3640: 4 and 4,
    // 2930 family: 5 and 8).
    int m_sectionCount = 0;
    // The counts are used as array limits without a further check. They must not exceed kSections
    // and kLevels, or the wrapped index would read past the arrays in m_live.
    int m_levelCount = 0;

    // Audit trail (meter_audit.h): writes in progress, and the name the
    // caller gave them.
    int m_auditDepth = 0;
    QString m_auditOperation;
};

inline SectionMasks SectionMasksOf(CMeter& meter)
{
    SectionMasks m;
    m.sections = std::min(meter.sectionCount(), MaxSections);
    m.levels = std::min(meter.levelCount(), MaxLevels);
    for (int s = 0; s < m.sections; ++s) {
        m.pathEnable[s] = meter.GetPathEnable(s);
        m.levelEnable[s] = meter.GetLevelEnable(s);
    }
    return m;
}
