#pragma once
// Plain descriptions shared by the link, the comm center and the meters.
#include <QString>
#include <cstdint>
#include <memory>

class CComm;

// The connection dialog's choice of transport.
enum LinkKind : int32_t {
    LinkRs232 = 0,
    LinkRs485 = 1,
    LinkTcpIp = 2,
    LinkModem = 3,
};

// Also the multiplier of every reply timeout: TCP and modem links get twice
// the time of a direct serial line.
enum LinkState : int32_t {
    LinkClosed = 0,
    LinkOpenSerial = 1,
    LinkOpenNetwork = 2,
};

// Why a link did not open, as far as the transport could tell.
struct LinkFailure {
    enum Cause {
        None,           // opened, or nothing tried yet
        NotOpened,      // the transport gave no reason
        Refused,        // TCP: nothing accepts connections on that port
        NoAnswer,       // TCP: no answer to the connection request in time
        HostNotFound,   // TCP: the address could not be resolved
        Unreachable,    // TCP: no route to the address
        NoDevice,       // serial: no such device
        DeviceBusy,     // serial: another program holds the device
        NoPermission,   // serial: this user may not open the device
        DialFailed,     // modem: the call failed (detail: the modem's answer)
        DialNoAnswer,   // modem: no answer within the bound
    };
    Cause cause = None;
    QString detail;     // the device path, the modem's result line
};

// One registered link of the comm center.
struct LinkEntry {
    int32_t meterId = 0;            // address of the meter that asked for it
    bool shared = false;            // RS-485: other entries may use the same port
    int32_t kind = LinkRs232;       // LinkKind
    int32_t portNumber = 0;         // serial port number
    int32_t baud = 9600;
    int32_t dataBits = 8;
    int32_t parity = 0;             // 0 none, 1 odd, 2 even
    int32_t stopBits = 1;
    uint32_t address = 0;           // IPv4, most significant byte first
    QString addressText;            // "%d.%d.%d.%d"
    int32_t tcpPort = 0;
    // Entries of one RS-485 port hold the same link; it closes with the last
    // of them (or, while an operation holds it, with that operation's lease).
    std::shared_ptr<CComm> link;
};

