#include "dialogs/meter_identity.h"
#include "platform/host.h"

namespace identity {

Fields FieldsOf(const MeterInfo& info)
{
    return {info.HostID, info.SlaveID, info.IPAddress, info.SubnetMask, info.DefaultGateway};
}

void StoreFields(const Fields& f, MeterInfo& info)
{
    info.HostID = f.hostId;
    info.SlaveID = f.slaveId;
    info.IPAddress = f.ipAddress;
    info.SubnetMask = f.subnetMask;
    info.DefaultGateway = f.gateway;
}

std::optional<Fields> ReadFromMeter(CMeter& meter)
{
    int32_t ids[2] = {0, 0};
    if (!meter.ReadIdBlock(ids, sizeof ids)) {
        host().message(kGetIdFailed);
        return std::nullopt;
    }
    uint32_t eth[3] = {0, 0, 0};
    if (!meter.ReadEthernetBlock(eth, sizeof eth)) {
        host().message(kGetEthernetFailed);
        return std::nullopt;
    }
    return Fields{ids[0], ids[1], eth[0], eth[1], eth[2]};
}

bool WriteToMeter(CMeter& meter, const Fields& f)
{
    int32_t before[2] = {0, 0};
    if (!meter.ReadIdBlock(before, sizeof before)) {
        host().message(kSetIdFailed);
        return false;
    }
    const int32_t ids[2] = {f.hostId, f.slaveId};
    if (!meter.WriteIdBlock(ids, sizeof ids)) {
        host().message(kSetIdFailed);
        return false;
    }
    const uint32_t eth[3] = {f.ipAddress, f.subnetMask, f.gateway};
    if (meter.WriteEthernetBlock(eth, sizeof eth))
        return true;
    host().message(kSetEthernetFailed);
    if (!meter.WriteIdBlock(before, sizeof before))
        host().message(QStringLiteral("The meter ID could not be put back: the meter now has host ID %1 and slave ID %2.")
                           .arg(f.hostId)
                           .arg(f.slaveId));
    return false;
}

}  // namespace identity
