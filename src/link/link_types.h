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

