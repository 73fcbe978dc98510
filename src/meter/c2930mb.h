#pragma once
// The 2930 series over the register protocol. The object keeps the meter's
// configuration as records; the holding registers 1-950 are one image of
// 475 values built from and copied back into those records, so a full
// transfer is a run of consecutive register blocks and each record maps to a
// fixed register range (map_2930.h).
#include "datalog/data_set_session.h"
#include "link/link_lease.h"
#include "meter/map_2930.h"
#include "meter/meter.h"
#include "meter/meter_audit.h"
#include "meter/meter_models.h"
#include "params/parameter_set.h"

#include <QString>
#include <cstdint>
#include <vector>

class CComm;
struct ConnectionChoice;
class ProgressScope;

class C2930MB : public CMeter {
public:
    explicit C2930MB(CCommCenter* commCenter);
    ~C2930MB() override;

    static constexpr int kTcpPort = meterModel(ModelCode::M2930).tcpPort;
    static constexpr int kMinAddress = 1;            // 0 would be a broadcast
    static constexpr int kMaxAddress = 247;

    // The clock registers as two values, and back into the record's words
    // 1-3 and 5-7 (the others stay as they are).
    static void EncodeClock(const ClockRecord& clock, uint32_t words[2]);
    static void DecodeClock(const uint32_t words[2], ClockRecord& clock);

    void ApplyDefaults() override;
    bool GetFirmwareText(QString& text, bool fromMeter) override;
    bool GetSystemParams(void* buffer, int size, bool fromMeter) override;
    bool GetSectionParams(void* buffer, int size, int section, bool fromMeter) override;
    bool GetPathParams(void* buffer, int size, int path, bool fromMeter) override;
    bool GetLevelParams(void* buffer, int size, int input, bool fromMeter) override;
    bool GetOutputParams(void* buffer, int size, int output, bool fromMeter) override;
    bool GetRelayParams(void* buffer, int size, int relay, bool fromMeter) override;
    bool SetSystemParams(const void* buffer, int size, bool toMeter) override;
    bool SetSectionParams(const void* buffer, int size, int section, bool toMeter) override;
    bool SetPathParams(const void* buffer, int size, int path, bool toMeter) override;
    bool SetLevelParams(const void* buffer, int size, int input, bool toMeter) override;
    bool SetOutputParams(const void* buffer, int size, int output, bool toMeter) override;
    bool SetRelayParams(const void* buffer, int size, int relay, bool toMeter) override;
    bool GetMeterInfo(void* buffer, int size, bool fromMeter) override;
    bool SetMeterInfo(const void* buffer, int size, bool toMeter) override;
    float GetPipeArea(int section) override;
    bool SetHostID(int32_t value) override;
    bool GetHostID(int32_t& value) override;
    bool SetSlaveID(int32_t value) override;
    bool GetSlaveID(int32_t& value) override;
    bool WriteIdBlock(const void* buffer, int size) override;
    bool ReadIdBlock(void* buffer, int size) override;
    bool SetIPAddress(uint32_t value) override;
    bool GetIPAddress(uint32_t& value) override;
    bool SetSubnetMask(uint32_t value) override;
    bool GetSubnetMask(uint32_t& value) override;
    bool SetDefaultGateway(uint32_t value) override;
    bool GetDefaultGateway(uint32_t& value) override;
    bool WriteEthernetBlock(const void* buffer, int size) override;
    bool ReadEthernetBlock(void* buffer, int size) override;
    bool ReceiveAll() override;
    bool SendAll() override;
    bool SetSectionVolume(int section, float value) override;
    float ReadInputValue(int index) override;
    bool Connect() override;
    void Disconnect() override;
    bool GetClock(void* buffer, int size) override;
    bool SetClock(const void* buffer, int size) override;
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
    bool AppendLiveRecord(const QString& folder, const QString& prefix) override;
    int OpenDataSet(const QString& folder) override;
    int ReadDataSetRecord(int record, int section) override;
    QString GetBinTimeSpan(const QString& path) override;
    bool ReadBinBytes(const QString& path, void* buffer, int count, int64_t offset) override;
    bool OpenBinSeries(const QString& folder) override;
    bool ReadNextBinPoint(int series, double& time, double& value) override;
    bool CloseBinSeries() override;

    const ParameterSet& params() const { return m_params; }
    ParameterSet& params() { return m_params; }

    // The whole register image (registers 1 upward) of the records, with the
    // 2930+ block on that model, and back.
    std::vector<uint32_t> BuildImage() const { return map2930::imageOf(m_params, imageValues()); }
    void ApplyImage(const std::vector<uint32_t>& image) { map2930::applyImage(m_params, image); }

protected:
    // The lease on the meter's link when connected, else empty.
    LinkLease lease() const;
    // Why a Connect failed on entry `index`, for the operator.
    QString failureText(int index, bool opened);
    // The same for a request: empty (and, for a bad address, a message) when
    // no request may go out.
    LinkLease requestLease();
    // Runs one request on the link, holding its lease for the whole request:
    // a Disconnect from an event inside one of its waits ends the request at
    // its next step, and the port closes when the request is back.
    template <class Request>
    bool onLink(Request&& request)
    {
        const LinkLease held = requestLease();
        return held && request(*held);
    }
    void closeLinkEntry();
    static bool validAddress(int32_t address) { return address >= kMinAddress && address <= kMaxAddress; }
    static void showBadAddress(int32_t address);

    // Register reads and writes on the meter's address. `calls` is how often
    // a failed call is made again from the start ("one retry" = 2).
    bool readHolding(int count, int firstRegister, void* destination, int calls = 1);
    bool readInput(int count, int firstRegister, void* destination);
    bool writeValues(int count, int firstRegister, const void* source);
    bool writeBlockValues(int count, int firstRegister, const void* source);

    void status(const QString& text);
    // Steps of the running receive or send (nothing outside one).
    void transferStep(const QString& text);
    ProgressScope* m_transfer = nullptr;
    int m_transferDone = 0;

    // Serial settings passed to the comm center for a connection choice
    // over a link of `kind` (LinkKind).
    virtual void linkSettings(const ConnectionChoice& choice, int32_t kind, int32_t& baud, int32_t& parity);
    // Extra words that belong to a full receive and send (the 2930+ block).
    virtual int imageValues() const { return map2930::ImageValues; }
    // Fetches the registers after the 2930 image into `image` (none here).
    virtual bool receiveExtra(std::vector<uint32_t>& image);
    // Writes the prepared image; the 2930+ adds its DSP steps.
    virtual bool sendImage(std::vector<uint32_t>& image);
    // The image with the meter's clock and pulse/burst mode read back in.
    bool prepareSendImage(std::vector<uint32_t>& image);
    // Writes the image in blocks from register 1 (function 16, or the block
    // write 25), each after a status text and a pause; shows the message of
    // the first block that fails.
    bool sendBlocks(const std::vector<uint32_t>& image, bool blockWrite);

    // Shared body of the record gets and sets.
    bool getRecord(RecordKind kind, void* buffer, int size, int index, bool fromMeter);
    bool setRecord(RecordKind kind, const void* buffer, int size, int index, bool toMeter);
    // Reads or writes the values of one record, or of the whole group in its
    // blocks; shows the group's failure message.
    bool moveRecordValues(bool write, RecordKind kind, int index, bool all, std::vector<uint32_t>& values);
    bool moveBlock(bool write, int firstRegister, void* buffer, int size);
    // One MeterInfo word (a 32-bit word index of the record) and its register.
    bool getInfoWord(int reg, size_t wordOffset, uint32_t& value);
    bool setInfoWord(int reg, size_t wordOffset, uint32_t value);
    uint32_t infoWord(size_t wordOffset) const;
    void storeInfoWord(size_t wordOffset, uint32_t value);

    // After a parameter file was read into the set.
    void fileLoaded();

    // The firmware as an audit record shows it (empty before it was read).
    QString auditFirmware() const;
    // What the meter was last seen to hold, for the audit records.
    AuditBaseline& received() { return m_received; }

    ParameterSet m_params{Family::F2930};
    AuditBaseline m_received{Family::F2930};
    bool m_firmwareRead = false;
    CDataSetSession m_dataSet{Family::F2930, {m_live, m_dataSetKind, m_dataSetFolder, m_filePrefix, m_recordTime, m_recordTimeFound}};
    QString m_lastStatus;
};
