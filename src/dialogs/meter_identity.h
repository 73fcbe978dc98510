#pragma once
// The meter's identity (host ID, slave ID, Ethernet settings) and the 2930+
// data-logger words, as their dialogs move them between the meter object and
// the meter.
#include "meter/meter.h"

#include <QString>
#include <optional>

namespace identity {

inline const QString kReadFailed =
    QStringLiteral("An error has occurred reading the parameters\nAll settings will be set to zero");
inline const QString kGetIdFailed = QStringLiteral("Unable to get the meter ID");
inline const QString kGetEthernetFailed = QStringLiteral("Unable to retrieve the Ethernet settings from the meter");
inline const QString kSetIdFailed = QStringLiteral("Unable to set the Meter ID");
inline const QString kSetEthernetFailed = QStringLiteral("Unable to set the Ethernet settings");
inline const QString kIpWarning =
    QStringLiteral("Changing the IP address will cause the meter to disconnect\n\nDo you wish to continue?");

struct Fields {
    int32_t hostId = 0;
    int32_t slaveId = 0;
    uint32_t ipAddress = 0;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
};
Fields FieldsOf(const MeterInfo& info);
void StoreFields(const Fields& f, MeterInfo& info);

// "Get": the ID block, then the Ethernet block. nullopt after the message of
// the step that failed.
std::optional<Fields> ReadFromMeter(CMeter& meter);

// "Set" after the question was answered Yes: writes the identity to the
// meter so that it is never left half changed. The meter's current ID is read
// first; the ID block goes out (the meter answers to the new host ID from
// then on), then the Ethernet block, which may end the connection, goes last.
// When the Ethernet block fails, the old ID is written back. Shows the
// message of the step that failed; true when both blocks were written.
bool WriteToMeter(CMeter& meter, const Fields& f);

}  // namespace identity

namespace plusrules {

inline const QString kGetStatus = QStringLiteral("Retrieving plus parameters from meter");
inline const QString kSetStatus = QStringLiteral("Sending plus parameters to meter");
inline const QString kGetFailed = QStringLiteral("Unable to retrieve parameters from meter");
inline const QString kSetFailed = QStringLiteral("Unable to send parameters to meter");
// Words of PlusParams that ReadPlusBlock / WritePlusBlock move.
inline constexpr int kBlockWords = 8;

// "2930+ Datalog On": checked for any DatalogSwitch other than 1.
inline bool DatalogOn(int32_t datalogSwitch) { return datalogSwitch != 1; }
inline int32_t DatalogSwitchOf(bool checked) { return checked ? 0 : 1; }

}  // namespace plusrules
