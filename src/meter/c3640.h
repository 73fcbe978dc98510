#pragma once
// The 3640 series behind CMeter. The meter moves each parameter group as one
// item holding every channel, field by field; the object keeps the groups in
// exactly that arrangement (ParameterSet's 3640 image) and converts to the
// per-channel records on every get and put.
#include "datalog/data_set_session.h"
#include "link/link_lease.h"
#include "meter/block_protocol.h"
#include "meter/meter.h"
#include "meter/meter_audit.h"
#include "meter/meter_models.h"
#include "params/parameter_set.h"

#include <span>

class CComm;

class C3640 : public CMeter {
public:
    explicit C3640(CCommCenter* commCenter);
    ~C3640() override;

    void ApplyDefaults() override;
    bool GetFirmwareText(QString& text, bool fromMeter) override;
    bool ReceiveFlowMeterId(void* buffer, int size) override;
    bool GetSystemParams(void* buffer, int size, bool fromMeter) override;
    bool GetSectionParams(void* buffer, int size, int section, bool fromMeter) override;
    bool GetPathParams(void* buffer, int size, int path, bool fromMeter) override;
    bool GetLevelParams(void* buffer, int size, int input, bool fromMeter) override;
    bool GetOutputParams(void* buffer, int size, int output, bool fromMeter) override;
    bool GetRelayParams(void* buffer, int size, int relay, bool fromMeter) override;
    bool GetDatalogParams(void* buffer, int size) override;
    bool SendFlowMeterId(const void* buffer, int size) override;
    bool SetSystemParams(const void* buffer, int size, bool toMeter) override;
    bool SetSectionParams(const void* buffer, int size, int section, bool toMeter) override;
    bool SetPathParams(const void* buffer, int size, int path, bool toMeter) override;
    bool SetLevelParams(const void* buffer, int size, int input, bool toMeter) override;
    bool SetOutputParams(const void* buffer, int size, int output, bool toMeter) override;
    bool SetRelayParams(const void* buffer, int size, int relay, bool toMeter) override;
    bool SetDatalogParams(const void* buffer, int size) override;
    bool GetMeterInfo(void* buffer, int size, bool fromMeter) override;
    bool SetMeterInfo(const void* buffer, int size, bool toMeter) override;
    float GetPipeArea(int section) override;
    bool ReceiveAll() override;
    bool SendAll() override;
    bool SetSectionVolume(int section, float value) override;
    bool SendRunCommand() override;
    bool ReadWaveform(void* buffer, int size, int channel, int option) override;
    bool Connect() override;
    void Disconnect() override;
    // The interface passes no buffer size: the word count is bounded by the
    // log's block size (16,380 words main, 4,096 temporary). Callers that
    // know their buffer use the span forms below.
    bool ReadLogBlock(int log, int block, int wordCount, void* buffer) override;
    bool ReadLogBlocks(int log, int block, int wordCount, void* buffer) override;
    int ReadLogDirectory(void* buffer, int size) override;
    bool GetClock(void* buffer, int size) override;
    bool SetClock(const void* buffer, int size) override;
    bool ResumeMeter() override;
    bool LoadBinary(const QString& path, int64_t offset) override;
    bool SaveBinary(const QString& path, int64_t offset) override;
    bool WriteTextFile(const QString& path) override;
    bool ReadTextFile(const QString& path) override;
    bool PrintParameters(const QString& title) override;
    bool Poll(bool simulate) override;
    bool IsSectionStatusValid(int section) override;
    bool IsSectionFailed(int section) override;
    bool IsPathSubstitution(int section) override;
    bool IsLearnMode(int section) override;
    int GetIntegrationMethod(int section) override;
    bool IsSectionFull(int section) override;
    bool IsPathShown(int section, int path) override;
    bool IsPathActive(int section, int path) override;
    bool IsPathFailed(int section, int path) override;
    bool IsPathOutOfWater(int section, int path) override;
    bool IsPathVelocityError(int section, int path) override;
    bool IsZeroCrossing(int section, int path) override;
    int GetPathStatusCode(int path) override;
    bool IsOpenChannel() override;
    int32_t GetLevelEnable(int section) override;
    int32_t GetPathEnable(int section) override;
    int GetLevelStatus(int input) override;
    QString GetFlowMeterIdText(QString& text) override;
    void SetFlowMeterIdText(const QString& text, int value) override;
    int64_t GetMeterTime() override;
    void CancelTransfer() override;
    bool AppendLiveRecord(const QString& folder, const QString& prefix) override;
    int OpenDataSet(const QString& folder) override;
    int ReadDataSetRecord(int record, int section) override;

    // Log reads into a buffer of known size; false before any byte is stored
    // when the words do not fit.
    bool ReadLogBlock(int log, int block, int wordCount, std::span<uint8_t> buffer);
    bool ReadLogBlocks(int log, int block, int wordCount, std::span<uint8_t> buffer);

    // The parameter memory (field-major items) and the protocol state.
    const ParameterSet& params() const { return m_params; }
    ParameterSet& params() { return m_params; }
    const CBlockProtocol& protocol() const { return m_protocol; }

    // What the connection dialog offers and the serial line runs at.
    static constexpr int kTcpPort = meterModel(ModelCode::M3640).tcpPort;
    static constexpr int kBaud = meterModel(ModelCode::M3640).serialBaud;

private:
    // Held by each operation for its whole length, so a disconnect run from
    // inside a wait cannot pull the link from under it.
    LinkLease lease() const;
    bool online() const;
    // A transfer tried twice.
    bool receiveTwice(int command, std::span<uint8_t> destination);
    bool sendTwice(int command, std::span<const uint8_t> source);

    bool getGroup(RecordKind kind, void* buffer, int size, int index, bool fromMeter);
    bool setGroup(RecordKind kind, const void* buffer, int size, int index, bool toMeter);

    QString auditFirmware() const;

    ParameterSet m_params;
    AuditBaseline m_received{Family::F3640};
    CBlockProtocol m_protocol;
    bool m_firmwareRead = false;
    CDataSetSession m_dataSet{Family::F3640, {m_live, m_dataSetKind, m_dataSetFolder, m_filePrefix, m_recordTime, m_recordTimeFound}};
};
