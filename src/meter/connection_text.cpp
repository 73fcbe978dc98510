/*
 * Turns plain values about a link into the sentences the operator reads. LinkSummaryOf copies a
 * comm center entry into a LinkSummary, LinkSummaryText words that summary, and the status pane
 * text puts the family in front of it. ConnectFailureText works in two stages: causes found after
 * the link opened are answered first, and a link that did not open goes on to a second choice by
 * the transport's own reason. Nothing here changes a link or a meter.
 */
#include "meter/connection_text.h"

#include "link/comm.h"
#include "link/comm_center.h"
#include "link/connection_book.h"
#include "meter/meter.h"
#include "meter/meter_models.h"
#include "params/param_file.h"

namespace {

QString serialSettings(const LinkSummary& link)
{
    // Indexed by the parity code 0 to 2. Another code shows as '?' instead of reading past the
    // table, so 9600 baud, 8 data bits, parity 0 and 1 stop bit give "9600 8N1".
    static const char parities[] = {'N', 'O', 'E'};
    const char parity = link.parity >= 0 && link.parity <= 2 ? parities[link.parity] : '?';
    return QStringLiteral("%1 %2%3%4").arg(link.baud).arg(link.dataBits).arg(QLatin1Char(parity)).arg(link.stopBits);
}

QString portText(const LinkSummary& link)
{
    // Port numbers start at 1, so 0 or less reads as no port.
    QString text = link.portNumber > 0 ? QStringLiteral("COM%1").arg(link.portNumber) : QStringLiteral("no port");
    if (!link.device.isEmpty())
        text += QStringLiteral(" (%1)").arg(link.device);
    return text;
}

QString protocolName(int32_t kind)
{
    switch (kind) {
    case LinkRs232: return QStringLiteral("RS-232");
    case LinkRs485: return QStringLiteral("RS-485");
    case LinkTcpIp: return QStringLiteral("TCP/IP");
    case LinkModem: return QStringLiteral("modem");
    }
    // Reached for a kind outside the four above, so an unexpected value still gives a readable
    // line.
    return QStringLiteral("link");
}

} // namespace

QString FamilyText(int32_t modelCode)
{
    // Checked before the cast, so that only valid codes are turned into a ModelCode and looked up
    // by name.
    if (!isValidModelCode(modelCode))
        return QStringLiteral("unknown model");
    return modelName(static_cast<ModelCode>(modelCode));
}

QString LinkSummaryText(const LinkSummary& link)
{
    switch (link.kind) {
    case LinkTcpIp:
        return QStringLiteral("TCP/IP %1:%2").arg(link.address).arg(link.tcpPort);
    case LinkModem: {
        QString number = link.phone.isEmpty() ? QStringLiteral("(no number)") : link.phone;
        // Both values go into one arg call, which fills the places in a single pass; a percent
        // sign in a site name is therefore not taken for a place marker.
        if (!link.site.isEmpty())
            number = QStringLiteral("%1 (%2)").arg(link.site, number);
        return QStringLiteral("modem %1 on %2 %3").arg(number, portText(link), serialSettings(link));
    }
    default:
        // TCP/IP and modem links have returned above, so this wording serves the directly wired
        // serial kinds and unknown ones.
        return QStringLiteral("%1 %2 %3").arg(protocolName(link.kind), portText(link), serialSettings(link));
    }
}

QString ConnectionPaneText(int32_t modelCode, bool connected, const LinkSummary* link, int32_t meterId)
{
    // The overload for a meter object passes 0 for a null meter, which ends here.
    if (modelCode < 1 || modelCode > 3)
        return QStringLiteral("No meter: not connected");
    const QString family = FamilyText(modelCode);
    if (!connected || !link)
        return QStringLiteral("%1: not connected").arg(family);
    if (meterId <= 0)
        return QStringLiteral("%1: %2").arg(family, LinkSummaryText(*link));
    return QStringLiteral("%1: %2, meter id %3").arg(family, LinkSummaryText(*link)).arg(meterId);
}

QString ConnectionPaneText(CMeter* meter, const CCommCenter& center, const QString& settingsFile)
{
    if (!meter)
        return ConnectionPaneText(0, false, nullptr, 0);
    LinkSummary link;
    // The entry is looked up only for a connected meter. If the lookup fails the meter counts as
    // not connected, and the half-filled summary is not passed on.
    const bool connected = meter->IsConnected() && LinkSummaryOf(center, meter->linkIndex(), settingsFile, link);
    return ConnectionPaneText(meter->modelCode(), connected, connected ? &link : nullptr, meter->meterAddress());
}

bool LinkSummaryOf(const CCommCenter& center, int index, const QString& settingsFile, LinkSummary& out)
{
    const LinkEntry* entry = center.Entry(index);
    if (!entry || !entry->link)
        return false;
    const CComm& link = *entry->link;
    // Cleared only after the entry proved usable: a failed call leaves the caller's summary as it
    // was, and a good one carries no phone or site over from an earlier use.
    out = {};
    out.kind = entry->kind;
    out.address = entry->addressText;
    out.tcpPort = entry->tcpPort;
    out.portNumber = entry->portNumber;
    out.baud = entry->baud;
    out.dataBits = entry->dataBits;
    out.parity = entry->parity;
    out.stopBits = entry->stopBits;
    // The path held by the link is preferred; without one, the path is worked out from the port
    // number. TCP/IP has no device and keeps it empty.
    if (entry->kind != LinkTcpIp)
        out.device = link.m_devicePath.isEmpty() ? ResolvePortPath(entry->portNumber) : link.m_devicePath;
    if (entry->kind == LinkModem) {
        out.phone = link.m_phone;
        // The book is opened only when there is a file and a number to look for. Its numbers are
        // trimmed before the comparison, the first match gives the name, and without a match the
        // site stays empty.
        if (!settingsFile.isEmpty() && !out.phone.isEmpty())
            for (const BookEntry& e : ConnectionBook(settingsFile).listed())
                if (e.phone.trimmed() == out.phone) {
                    out.site = e.name;
                    break;
                }
    }
    return true;
}

QString ConnectFailureText(const ConnectFailure& f)
{
    const QString family = FamilyText(f.modelCode);
    // An empty link text would leave a gap in the sentences, so a neutral phrase takes its place.
    const QString where = f.link.isEmpty() ? QStringLiteral("the link") : f.link;
    switch (f.cause) {
    case ConnectCause::NoReply:
        return QStringLiteral("The link %1 opened, but no %2 meter answered.\n"
                              "Check that the meter is switched on and cabled, its meter ID, and for a serial line the speed and parity.")
            .arg(where, family);
    case ConnectCause::OtherFamily:
        // The register protocol does not tell the 2930 from the 2930+.
        return QStringLiteral("The device on %1 answers as a %2 meter, not as a %3.\n"
                              "Choose that model with Change Flowmeter Model, or connect to a %3 meter.")
            .arg(where, f.otherModel == int32_t(ModelCode::M3640) ? FamilyText(f.otherModel) : QStringLiteral("2930 or 2930+"), family);
    case ConnectCause::NotThisFamily:
        return QStringLiteral("The device on %1 answered, but not as a %2 meter does.\n"
                              "Check that it is a %2 meter, its meter ID, and for a serial line the speed and parity.")
            .arg(where, family);
    // The reason lies in linkFailure, so control leaves this switch for the one below.
    case ConnectCause::LinkFailed:
        break;
    }
    const QString& detail = f.linkFailure.detail;
    // The serial transport names the device it tried.
    const QString device = detail.isEmpty() ? where : detail;
    switch (f.linkFailure.cause) {
    case LinkFailure::Refused:
        // The first arg call fills places 1 and 2, the second fills 3 with the family's own TCP
        // port. An invalid model code has no table entry to read, so the text then names 502.
        return QStringLiteral("The connection to %1 was refused: nothing accepts connections on that port.\n"
                              "Check the IP address and the server port (%2 meters use %3).")
            .arg(where, family)
            .arg(isValidModelCode(f.modelCode) ? meterModel(ModelCode(f.modelCode)).tcpPort : 502);
    case LinkFailure::NoAnswer:
        return QStringLiteral("%1 did not answer the connection request.\n"
                              "Check the IP address, the network cable and that the meter is switched on.")
            .arg(where);
    case LinkFailure::HostNotFound:
        return QStringLiteral("The address of %1 could not be found.\nCheck the IP address.").arg(where);
    case LinkFailure::Unreachable:
        return QStringLiteral("%1 cannot be reached from this PC.\n"
                              "Check the IP address and this PC's network connection.")
            .arg(where);
    case LinkFailure::NoDevice:
        return QStringLiteral("The serial device %1 does not exist.\n"
                              "Check the port choice and that the serial adapter is plugged in.")
            .arg(device);
    case LinkFailure::DeviceBusy:
        return QStringLiteral("The serial device %1 is in use by another program.\n"
                              "Close the other program, or choose another port.")
            .arg(device);
    case LinkFailure::NoPermission:
        return QStringLiteral("This user may not open the serial device %1.\n"
                              "Ask for access to the port (membership of the group that owns the device).")
            .arg(device);
    case LinkFailure::DialFailed:
        // For a failed dial the detail is the modem's answer, not a device name. It is quoted when
        // there is one, and the call itself is named by the link text.
        return (detail.isEmpty() ? QStringLiteral("The call on %1 failed.\n").arg(where)
                                 : QStringLiteral("The call on %1 failed: the modem answered \"%2\".\n").arg(where, detail)) +
               QStringLiteral("Check the phone number, the telephone line and the modems at both ends.");
    case LinkFailure::DialNoAnswer:
        return QStringLiteral("The call on %1 was not answered in time.\n"
                              "Check the phone number and that the meter's modem is on.")
            .arg(where);
    // No particular reason is known for these two, so they share the general sentence after the
    // switch.
    case LinkFailure::None:
    case LinkFailure::NotOpened:
        break;
    }
    return QStringLiteral("%1 could not be opened.\nCheck the connection settings.").arg(where);
}

QString PortInUseText(int32_t portNumber)
{
    return QStringLiteral("COM%1 is in use by another connection of this program.\n"
                          "Disconnect that meter first, or choose another port.")
        .arg(portNumber);
}
