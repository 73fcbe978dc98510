#pragma once
// A simulated 2930 / 2930+ meter: Modbus RTU on a serial line, Modbus TCP on
// a socket. It answers function 3 (holding registers), 4 (live input
// registers), 16 (write registers) and, on the 2930+, the block write 25 and
// the privileged commands 26 (transfer to the DSP), 27 (stop the DSP) and 28
// (start the DSP). Anything else gets a Modbus exception reply: 1 for an
// unknown function, 2 for an address outside the maps, 3 for a bad count,
// length, key or value.
#include "sim/sim2930_clock.h"
#include "sim/sim2930_live.h"
#include "sim/sim2930_registers.h"
#include "sim/sim_device.h"
#include "meter/modbus_frame.h"

#include <QDateTime>
#include <functional>

namespace sim2930 {

// The privileged key the meter firmware expects unless told otherwise: the
// same default the program sends.
inline constexpr const char* kDefaultPrivilegedKey = modbus::kDefaultPrivilegedKey;

class Device : public sim::SimDevice {
public:
    Device(bool plus, sim::LinkKind link, uint64_t seed);

    Registers& registers() { return m_regs; }
    const Registers& registers() const { return m_regs; }

    // The address the meter answers to (its host id, registers 27-28).
    int address() const { return m_address; }
    void setAddress(int address);

    void setKey(const QByteArray& key) { m_key = key; }
    // The PC clock the meter's clock and live values run on (tests replace it).
    void setTimeSource(std::function<QDateTime()> now) { m_now = std::move(now); }
    // Where state changes worth showing go (pelion-sim: stderr).
    void setNoteSink(std::function<void(const QString&)> sink) { m_note = std::move(sink); }
    // Runs after every write that changed the holding registers.
    void setChangeHook(std::function<void()> hook) { m_changed = std::move(hook); }

    bool dspRunning() const { return m_dspRunning; }
    int dspTransfers() const { return m_transfers; }

    QString model() const override;
    sim::FrameScan scan(QByteArrayView pending) const override;
    QByteArray serve(QByteArrayView request) override;
    QByteArray exceptionReply(QByteArrayView request) const override;
    void corruptCheck(QByteArray& reply) const override;
    void misaddress(QByteArray& reply) const override;
    QString describe(QByteArrayView request) const override;
    int commandOf(QByteArrayView request) const override;

private:
    struct Envelope {
        uint8_t address = 0;
        uint16_t transaction = 0;
        QByteArrayView pdu;
    };
    // The addressing and PDU of a request meant for this meter (or a serial
    // broadcast); nullopt when the meter must stay silent.
    std::optional<Envelope> open(QByteArrayView request) const;
    QByteArray seal(const Envelope& env, QByteArrayView pdu) const;

    QByteArray handle(QByteArrayView pdu);
    QByteArray readHolding(QByteArrayView pdu);
    QByteArray readInput(QByteArrayView pdu);
    QByteArray write(QByteArrayView pdu, bool block);
    QByteArray privileged(QByteArrayView pdu);
    void note(const QString& text) const;

    Registers m_regs;
    sim::LinkKind m_link;
    LiveModel m_live;
    MeterClock m_clock;
    QByteArray m_key = kDefaultPrivilegedKey;
    int m_address = 1;
    bool m_dspRunning = true;
    int m_transfers = 0;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    std::function<void(const QString&)> m_note;
    std::function<void()> m_changed;
    QDateTime m_start;
};

}
