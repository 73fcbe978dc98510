#pragma once
// A simulated meter as the transports of pelion-sim see it.
//
// The transports (TCP server, serial device), the pacing, the fault layer and
// the command line know nothing of a meter model. A model is a SimDevice:
//
//   1. The transport appends received bytes to its pending buffer and asks
//      scan() what the buffer starts with: a complete request (and its
//      length), not enough bytes yet, a request whose end only the line's
//      silence tells (serial framing of unknown functions), or bytes that can
//      never start a request (the transport drops them; over TCP it closes
//      the connection, as a Modbus TCP server does).
//   2. It hands each complete request to serve(), which acts on it and gives
//      the reply bytes, or none when the meter stays silent (bad checksum,
//      another meter's address, a broadcast).
//   3. The fault layer decides per request, before serve(), whether to
//      replace the reply by exceptionReply(), to damage the good reply with
//      corruptCheck() or misaddress(), or to cut, delay, drop it or close the
//      connection. The last three need nothing of the device.
//
// One device serves every connection of the process; requests are handled
// one at a time on the event loop's thread, in order of arrival.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

namespace sim {

// How the device is reached. The 2930 family frames Modbus RTU on a serial
// line and Modbus TCP on a socket; the 3640 uses one framing for both.
enum class LinkKind { Tcp, Serial };

struct FrameScan {
    enum Status {
        NeedMore,   // a request has begun; wait for more bytes
        Complete,   // the first `length` bytes are one request
        UntilIdle,  // a request of unknown length: it ends when the line goes quiet
        Garbage,    // the first `length` bytes cannot start a request
    };
    Status status = NeedMore;
    qsizetype length = 0;
};

class SimDevice {
public:
    virtual ~SimDevice() = default;

    // The --model name this device answers as.
    virtual QString model() const = 0;

    // What the receive buffer starts with (see above). Must not change state.
    virtual FrameScan scan(QByteArrayView pending) const = 0;

    // Acts on one complete request and returns the reply (empty: no reply).
    virtual QByteArray serve(QByteArrayView request) = 0;

    // Fault hooks. exceptionReply() answers the request with the protocol's
    // error reply without acting on it (empty when the protocol has none or
    // the request cannot be answered). corruptCheck() damages the reply's
    // integrity field (CRC or checksum; over Modbus TCP, which has none, the
    // transaction id). misaddress() makes the reply come from another meter
    // address, with a valid checksum.
    virtual QByteArray exceptionReply(QByteArrayView request) const = 0;
    virtual void corruptCheck(QByteArray& reply) const = 0;
    virtual void misaddress(QByteArray& reply) const = 0;

    // The command a request carries (the 3640's command number, the Modbus
    // function code), for faults aimed at one command; -1 when it has none.
    virtual int commandOf(QByteArrayView /*request*/) const { return -1; }

    // The request as the -v log shows it: hex, with secrets (a key) masked.
    virtual QString describe(QByteArrayView request) const
    {
        return QString::fromLatin1(request.toByteArray().toHex(' '));
    }
};

}
