/*
 * Puts one question on the caller's open link in the protocol of the family that was not tried,
 * and returns the model code that answered or 0. A tried 3640 leads to a register read, another
 * valid model code to the attention frame. Both helpers use the link's shared receive buffer,
 * which is emptied once the answer is known.
 */
#include "meter/connection_probe.h"

#include "link/comm.h"
#include "meter/block_protocol.h"
#include "meter/map_2930.h"
#include "meter/register_protocol.h"
#include "params/records.h"

namespace {

constexpr uint32_t kProbeTimeUnitMs = 1000;

bool answersAttention(CComm& link)
{
    const block::Frame frame = block::buildFrame(block::Attention);
    traffic::Note note;
    note.meaning = QStringLiteral("probe: 3640 attention");
    link.SendBytes(frame.data(), block::kFrameBytes, note);
    block::Frame echo{};
    if (link.WaitForBytes(echo.data(), block::kFrameBytes, kProbeTimeUnitMs, false) != block::kFrameBytes)
        return false;
    if (!block::isEchoOf(echo, frame, block::EchoRule::Exact))
        return false;
    // Back to measuring: the attention stopped it.
    CBlockProtocol resume;
    resume.ResumeMeter(link);
    return true;
}

bool answersRegisters(CComm& link, int32_t meterId)
{
    const int32_t retries = link.m_retries;
    // One try keeps the question short; the link's own count goes back whether or not the read
    // succeeded, as later transfers share it.
    link.m_retries = 1;
    float firmware = 0.0f;
    const int32_t slave = meterId >= 1 && meterId <= 247 ? meterId : 1;   // the Modbus address range
    const bool ok = ReadHoldingValues(link, 1, slave, &firmware, map2930::FirmwareRegister);
    link.m_retries = retries;
    return ok;
}

} // namespace

int32_t ProbeOtherFamily(CComm& link, int32_t triedModel, int32_t meterId)
{
    if (!link.m_connected || link.closing())
        return 0;
    int32_t found = 0;
    if (triedModel == int32_t(ModelCode::M3640))
        found = answersRegisters(link, meterId) ? int32_t(ModelCode::M2930) : 0;
    else if (isValidModelCode(triedModel))
        found = answersAttention(link) ? int32_t(ModelCode::M3640) : 0;
    link.ClearReceive();
    return found;
}
