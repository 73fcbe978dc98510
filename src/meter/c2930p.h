#pragma once
// The 2930+ series: a 2930 with the Plus block (registers 951-998: the
// meter's serial settings, its data-logger switch, memory and interval, and
// fine adjustment of the analog outputs) and a signal processor that takes
// a new configuration over only after an explicit transfer.
#include "meter/c2930mb.h"

class C2930P : public C2930MB {
public:
    explicit C2930P(CCommCenter* commCenter);

    bool HasPlusFeatures() override;
    bool GetPlusParams(void* buffer, int size, bool fromMeter) override;
    bool SetPlusParams(const void* buffer, int size, bool toMeter) override;
    bool ReadPlusBlock(void* buffer, int size) override;
    bool WritePlusBlock(void* buffer, int size) override;
    bool StopDsp() override;
    bool StartDsp() override;
    void SetPcBaudIndex(int index) override;
    int GetPcBaudIndex() override;
    void SetPcParityIndex(int index) override;
    int GetPcParityIndex() override;

    // Baud rate of a PC-side baud index (any unknown index means 9600).
    static int32_t BaudOfIndex(int index);

protected:
    void linkSettings(const ConnectionChoice& choice, int32_t& baud, int32_t& parity) override;
    int imageValues() const override { return map2930::ImageValuesPlus; }
    bool receiveExtra(std::vector<uint32_t>& image) override;
    bool sendImage(std::vector<uint32_t>& image) override;

private:
    // Sends a privileged command until the meter confirms it, a bounded number of times.
    bool privileged(int32_t function);
    PlusParams plus() const { return m_params.record<PlusParams>(); }
    void setPlus(const PlusParams& p) { m_params.put(0, p); }
};
