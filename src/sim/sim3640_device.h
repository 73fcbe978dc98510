#pragma once
// A simulated 3640 meter: it answers the block protocol's attention frame and
// every item of the command table in both directions, the log directory and
// log blocks (whole or in sub-blocks), waveforms, the section volume, run and
// resume. Between a transfer and the resume command it is "stopped for a
// transfer", which it reports through the note sink.
//
// Frames are the same on a serial line and a socket; a frame with a wrong
// header or checksum gets no answer.
#include "meter/block_protocol.h"
#include "params/parameter_set.h"
#include "sim/sim3640_log.h"
#include "sim/sim3640_model.h"
#include "sim/sim_device.h"
#include "sim/sim_models.h"

#include <functional>
#include <memory>

namespace sim3640 {

class Device : public sim::SimDevice {
public:
    Device();

    // Loads the parameter memory from a 3640 binary parameter file.
    bool loadStateFile(const QString& path, QString* error);
    void setAddress(int id) { m_address = id; }
    int address() const { return m_address; }
    // The PC clock (seconds since 1970) the meter runs on; tests replace it.
    void setTimeSource(std::function<double()> now);
    void setNoteSink(sim::NoteSink sink) { m_note = std::move(sink); }

    bool stoppedForTransfer() const { return m_stopped; }
    const ParameterSet& params() const { return m_params; }
    // Changes made here reach the live values; call rebuildLog() for the log.
    ParameterSet& params() { return m_params; }
    const LogMemory& logMemory() const { return m_log; }
    const Measurement& measurement() const { return m_measure; }
    const MeterClock& clock() const { return m_clock; }
    // Refills the log memory from the data-logger settings, ending now.
    void rebuildLog();
    // The log options of the command line (sim/sim3640_log.h).
    void setLogSettings(const LogSettings& settings);

    QString model() const override;
    sim::FrameScan scan(QByteArrayView pending) const override;
    QByteArray serve(QByteArrayView request) override;
    QByteArray exceptionReply(QByteArrayView request) const override;
    int commandOf(QByteArrayView request) const override;
    void corruptCheck(QByteArray& reply) const override;
    void misaddress(QByteArray& reply) const override;

private:
    double now() const { return m_now(); }
    void enterTransfer();
    void leaveTransfer(const char* why);
    QByteArray itemWords(int base, int words) const;
    void storeWords(int base, QByteArrayView bytes);
    QByteArray logBlockReply(const block::Request& r, QByteArrayView frame) const;

    ParameterSet m_params;
    Measurement m_measure;
    LogMemory m_log;
    MeterClock m_clock;
    LogSettings m_logSettings;
    std::function<double()> m_now;
    sim::NoteSink m_note;
    int m_address = 1;
    bool m_stopped = false;
};

// The factory row of the model table.
std::unique_ptr<sim::SimDevice> makeDevice(const sim::SimOptions& options, sim::LinkKind link,
                                           const sim::NoteSink& note, QString* error);

} // namespace sim3640
