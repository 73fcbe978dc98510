#pragma once
// What the operator reads about a connection: the one-line description of a
// meter's link for the status bar, and why a Connect failed with what to
// check. Pure text from plain values; the meters and the main window fill
// them in.
//
//   LinkSummary link{LinkTcpIp}; link.address = "192.168.0.7"; link.tcpPort = 502;
//   ConnectionPaneText(2, true, &link, 1)   "2930 · TCP/IP 192.168.0.7:502 · meter id 1"
//   ConnectFailureText({ConnectCause::Refused, 2, LinkSummaryText(link)})
#include "link/link_types.h"

#include <QString>
#include <cstdint>

class CCommCenter;
class CMeter;

// A link as the comm center holds it.
struct LinkSummary {
    int32_t kind = LinkRs232;   // LinkKind
    QString address;            // TCP/IP: "%d.%d.%d.%d"
    int32_t tcpPort = 0;
    int32_t portNumber = 0;     // serial and modem: "COM%d"
    QString device;             // the device path it stands for (may be empty)
    int32_t baud = 0;
    int32_t dataBits = 8;
    int32_t parity = 0;         // 0 none, 1 odd, 2 even
    int32_t stopBits = 1;
    QString phone;              // modem
    QString site;               // modem: the book's name of the number, if any
};

// "TCP/IP 192.168.0.7:502", "RS-485 COM2 (/dev/ttyUSB0) 9600 8N1",
// "modem Plant A (5551234) on COM1 (/dev/ttyS0) 9600 8N1".
QString LinkSummaryText(const LinkSummary& link);

// The status-bar pane: family, link and meter id (when it has one, above 0)
// while connected, else the family and "not connected"; "No meter: not
// connected" for model code 0. `link` may be null.
QString ConnectionPaneText(int32_t modelCode, bool connected, const LinkSummary* link, int32_t meterId);
// The same for a meter object (null: none) and its comm center.
QString ConnectionPaneText(CMeter* meter, const CCommCenter& center, const QString& settingsFile);

// The summary of a comm center entry (false for an unknown or closed one).
// The device path is the one the serial transport opens; `settingsFile`
// names the connection book, for the site of a modem number.
bool LinkSummaryOf(const CCommCenter& center, int index, const QString& settingsFile, LinkSummary& out);

enum class ConnectCause {
    LinkFailed,      // the link did not open; linkFailure says why
    NoReply,         // the link opened, nothing answered
    OtherFamily,     // a meter of another family answered (otherModel)
    NotThisFamily,   // something answered, not in this family's protocol
};

struct ConnectFailure {
    ConnectCause cause = ConnectCause::NoReply;
    int32_t modelCode = 0;       // the family that tried
    QString link;                // LinkSummaryText of the link
    LinkFailure linkFailure;     // with LinkFailed
    int32_t otherModel = 0;      // with OtherFamily: 1, or 2 for either register-protocol family
};

// Two lines: what happened, and what to check.
QString ConnectFailureText(const ConnectFailure& failure);
// The same when the comm center refused the serial port: another
// connection of this program holds it.
QString PortInUseText(int32_t portNumber);

// The family's name in these texts ("3640", "2930", "2930+").
QString FamilyText(int32_t modelCode);
