#pragma once
// The meter operations the datalog work needs, so the setup, the retrieval
// and their dialogs run over any meter object without knowing its class:
// the meter folder adapts CMeter to it (meter/meter_log_adapter.h), tests
// serve a log of their own.
//
// Each call shows its own messages and status texts as the meter does; the
// callers act on the result only.
#include "params/clock_record.h"
#include "params/records.h"

#include <QString>
#include <cstdint>
#include <span>

class LogMeter {
public:
    virtual ~LogMeter() = default;

    // 1 = 3640, 2 = 2930, 3 = 2930+.
    virtual int modelCode() = 0;
    virtual bool isConnected() = 0;
    // From the meter when connected, else the meter object's copy.
    virtual bool getDatalogParams(DatalogParams& params) = 0;
    // Into the meter object; when connected, asks and sends. Declined: the
    // operator said No to sending; Failed: the meter did not take them.
    enum class SetResult { Done, Declined, Failed };
    virtual SetResult setDatalogParams(const DatalogParams& params) = 0;
    // The 76-byte directory; the meter's result code, 0 when it did not answer.
    virtual int readLogDirectory(std::span<uint8_t> directory) = 0;
    // The firmware version text, read from the meter.
    virtual bool getFirmwareText(QString& text) = 0;
    virtual bool getClock(ClockRecord& clock) = 0;
    // Block `block` (from 0) of log `log` (1 main, 0 temporary), `words`
    // words into `destination` (at least 4 x words bytes): in one piece, or
    // in sub-blocks that CancelTransfer stops after the current one.
    virtual bool readLogBlock(int log, int block, int words, std::span<uint8_t> destination) = 0;
    virtual bool readLogBlocks(int log, int block, int words, std::span<uint8_t> destination) = 0;
    virtual void cancelTransfer() = 0;
    // The meter's clock as seconds since 1970, -1 when not available.
    virtual int64_t meterTime() = 0;
    virtual void resumeMeter() = 0;
};

// False, after "A flowmeter type must be chosen first", without a meter object.
bool LogMeterChosen(const LogMeter* meter);
