#pragma once
// A meter object as the datalog setup and retrieval see it: the LogMeter
// operations of datalog/log_meter.h over CMeter. The families that have no
// data logger answer false and 0 there, as CMeter does.
#include "datalog/log_meter.h"

class CMeter;

class CMeterLogAdapter : public LogMeter {
public:
    explicit CMeterLogAdapter(CMeter& meter) : m_meter(meter) {}

    int modelCode() override;
    bool isConnected() override;
    bool getDatalogParams(DatalogParams& params) override;
    SetResult setDatalogParams(const DatalogParams& params) override;
    int readLogDirectory(std::span<uint8_t> directory) override;
    bool getFirmwareText(QString& text) override;
    bool getClock(ClockRecord& clock) override;
    bool readLogBlock(int log, int block, int words, std::span<uint8_t> destination) override;
    bool readLogBlocks(int log, int block, int words, std::span<uint8_t> destination) override;
    void cancelTransfer() override;
    int64_t meterTime() override;
    void resumeMeter() override;

    CMeter& meter() const { return m_meter; }

private:
    CMeter& m_meter;
};
