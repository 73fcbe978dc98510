#include "meter/c2930p.h"

#include "link/comm.h"
#include "meter/register_protocol.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "platform/pump.h"

#include <algorithm>
#include <cstring>

namespace {
namespace map = map2930;
constexpr int kMaxPlusValues = modbus::kMaxWriteRegisters / 2;
}

C2930P::C2930P(CCommCenter* commCenter) : C2930MB(commCenter)
{
    // Built as a 2930 whose model code then becomes 3, with the defaults
    // applied again for the new family.
    m_modelCode = static_cast<int32_t>(ModelCode::M2930Plus);
    // The model code must be set before this call, because the defaults are applied for the family
    // it selects.
    ApplyDefaults();
    m_plusFeatures = true;
}

bool C2930P::HasPlusFeatures() { return m_plusFeatures; }

int32_t C2930P::BaudOfIndex(int index)
{
    return index == 1 ? 19200 : index == 2 ? 38400 : 9600;
}

void C2930P::linkSettings(const ConnectionChoice& choice, int32_t kind, int32_t& baud, int32_t& parity)
{
    baud = BaudOfIndex(choice.baudIndex);
    parity = choice.parityIndex;
    // The words are also the meter's own serial settings, sent with the Plus
    // block: a TCP/IP connection has no line speed, and the dialog's unused
    // defaults would change the meter's serial port on the next send.
    if (kind == LinkTcpIp)
        return;
    SetPcBaudIndex(choice.baudIndex);
    SetPcParityIndex(choice.parityIndex);
}

void C2930P::SetPcBaudIndex(int index)
{
    PlusParams p = plus();
    p.SerialBaudrate = index;
    setPlus(p);
}

int C2930P::GetPcBaudIndex() { return plus().SerialBaudrate; }

void C2930P::SetPcParityIndex(int index)
{
    PlusParams p = plus();
    p.SerialParity = index;
    setPlus(p);
}

int C2930P::GetPcParityIndex() { return plus().SerialParity; }

bool C2930P::receiveExtra(std::vector<uint32_t>& image)
{
    if (!readHolding(map::PlusValues, map::PlusRegister, &image[map::Plus], 2)) {
        ReportFailure(QStringLiteral("Parameter retrieval failed reading Plus Block"));
        return false;
    }
    return true;
}

bool C2930P::ReadPlusBlock(void* buffer, int size)
{
    const int count = size / 4;
    if (!m_connected || !buffer || count < 1 || count > kMaxPlusValues)
        return false;
    return readHolding(count, map::PlusRegister, buffer, 2);
}

bool C2930P::WritePlusBlock(void* buffer, int size)
{
    const int count = size / 4;
    if (!m_connected || !buffer || count < 1 || count > kMaxPlusValues)
        return false;
    // The permission word goes back as the meter holds it. A block of one
    // word does not reach it.
    ParameterSet after = m_params;
    if (count * 4 >= int(sizeof(PlusParams))) {
        PlusParams p;
        std::memcpy(&p, buffer, sizeof p);
        after.put(0, p);
    }
    AuditedWrite audit(*this, QStringLiteral("Send 2930+ settings"), auditFirmware());
    audit.setChanges(m_received.changes(after, {{RecordKind::Plus, 0}}));
    if (count > 1) {
        uint32_t permission = 0;
        if (!readHolding(1, map::PermissionRegister, &permission, 2)) {
            host().message(QStringLiteral("Unable to get permission"));
            return audit.finish(false);
        }
        std::memcpy(static_cast<char*>(buffer) + 4, &permission, 4);
    }
    if (!audit.finish(writeValues(count, map::PlusRegister, buffer) || writeValues(count, map::PlusRegister, buffer)))
        return false;
    if (count * 4 >= int(sizeof(PlusParams)))
        m_received.learn(after, {{RecordKind::Plus, 0}});
    return true;
}

bool C2930P::GetPlusParams(void* buffer, int size, bool fromMeter)
{
    m_lastOpOk = false;
    if (!buffer || size != int(sizeof(PlusParams)))
        return false;
    if (fromMeter && m_connected) {
        PlusParams p = plus();
        if (!ReadPlusBlock(&p, sizeof p))
            return false;
        setPlus(p);
        m_received.learn(m_params, {{RecordKind::Plus, 0}});
    }
    const PlusParams p = plus();
    std::memcpy(buffer, &p, sizeof p);
    m_lastOpOk = true;
    return true;
}

bool C2930P::SetPlusParams(const void* buffer, int size, bool toMeter)
{
    m_lastOpOk = false;
    if (!buffer || size != int(sizeof(PlusParams)))
        return false;
    PlusParams p;
    std::memcpy(&p, buffer, sizeof p);
    // Stored before the transfer, so a failed write returns false with the new values already in
    // the set.
    setPlus(p);
    if (toMeter && m_connected) {
        if (!WritePlusBlock(&p, sizeof p))
            return false;
        setPlus(p);  // with the meter's permission word
    }
    m_lastOpOk = true;
    return true;
}

bool C2930P::privileged(int32_t function)
{
    for (int attempt = 0; attempt < kPrivilegedAttempts; ++attempt) {
        if (onLink([&](CComm& l) { return SendPrivilegedCommand(l, function, m_meterAddress); }))
            return true;
        if (!m_connected)
            return false;
    }
    return false;
}

bool C2930P::StopDsp()
{
    if (!HasPlusFeatures() || !m_connected)
        return false;
    AuditedWrite audit(*this, QStringLiteral("Stop DSP"), auditFirmware());
    return audit.finish(privileged(modbus::DspStop));
}

bool C2930P::StartDsp()
{
    if (!HasPlusFeatures() || !m_connected)
        return false;
    // puts the meter back to measuring, also after the operator cancelled
    const CancelShield shield;
    AuditedWrite audit(*this, QStringLiteral("Start DSP"), auditFirmware());
    return audit.finish(privileged(modbus::DspStart));
}

bool C2930P::sendImage(std::vector<uint32_t>& image)
{
    transferStep(QStringLiteral("Reading the permission word"));
    if (!readHolding(1, map::PermissionRegister, &image[map::Permission], 2)) {
        ReportFailure(QStringLiteral("Unable to retrieve permission from flowmeter"));
        return false;
    }
    if (!sendBlocks(image, true)) {
        StartDsp();
        return false;
    }

    transferStep(QStringLiteral("Stopping the DSP"));
    if (!StopDsp()) {
        // The meter may have stopped and lost only the reply: run it again.
        StartDsp();
        ReportFailure(QStringLiteral("DSP stop command not confirmed\n\nThe parameters were not transferred to the DSP"));
        return false;
    }
    // With the DSP stopped the transfer is finished rather than abandoned:
    // a cancel from here on would leave the meter not measuring.
    const CancelShield committing;

    PumpDelay(100);
    QString text = QStringLiteral("Initiating transfer to DSP ");
    status(text);
    transferStep(QStringLiteral("Transferring to the DSP"));
    bool transferred = false;
    for (int attempt = 0; attempt < kPrivilegedAttempts; ++attempt) {
        if (attempt > 0) {
            text += QLatin1Char('.');
            status(text);
        }
        if (onLink([&](CComm& l) { return SendPrivilegedCommand(l, modbus::DspTransfer, m_meterAddress); })) {
            transferred = true;
            break;
        }
    }
    if (!transferred) {
        // The old configuration stays in force; the DSP must not stay stopped.
        StartDsp();
        host().message(QStringLiteral("Transfer of the parameters to the DSP was not confirmed\n\n"
                                      "The flowmeter keeps its previous configuration"));
        return false;
    }

    status(QStringLiteral("Parameters transferred to the DSP"));
    transferStep(QStringLiteral("Starting the DSP"));
    PumpDelay(50);
    const bool started = StartDsp();
    PumpDelay(1000);
    status(QStringLiteral("Ready..."));
    if (!started) {
        host().message(QStringLiteral("DSP start command not confirmed\n\nThe flowmeter may not be measuring"));
        return false;
    }
    return true;
}
