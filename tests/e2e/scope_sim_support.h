#pragma once
// Shared by the scope suites that run pelion-sim: a plant configuration to
// start the simulator from (--state), and the block requests the simulator
// logged with -v, decoded, so a test counts what reached the meter.
#include "meter/block_protocol.h"
#include "params/binary_param_file.h"
#include "params/parameter_set.h"

#include <QRegularExpression>
#include <QString>
#include <vector>

namespace scopesim {

// Three sections of several paths in open-channel operation, 10 MHz.
inline ParameterSet plantSet()
{
    ParameterSet p(Family::F3640);
    p.applyDefaults();
    const int32_t masks[4] = {0x007, 0x018, 0x300, 0};
    for (int s = 0; s < 4; ++s) {
        SectionParams sec = p.record<SectionParams>(s);
        sec.PathEnable = masks[s];
        sec.PipeArea = 2.0f + float(s);
        p.put(s, sec);
    }
    SystemParams sys = p.system();
    sys.PipeOC = 1;
    sys.SysClock = 10.0f;
    p.setSystem(sys);
    SetFlowMeterIdText(p, QStringLiteral("PLANT-3"));
    return p;
}

// The requests in a -v log ("request N: 61 01 ..."), in order.
inline std::vector<block::Request> loggedRequests(const QString& log)
{
    static const QRegularExpression line(QStringLiteral("^request \\d+: ([0-9a-f]{2}(?: [0-9a-f]{2})*)$"),
                                         QRegularExpression::MultilineOption);
    std::vector<block::Request> out;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QByteArray bytes = QByteArray::fromHex(it.next().captured(1).toLatin1());
        if (bytes.size() < block::kFrameBytes)
            continue;
        if (const auto r = block::decodeFrame(
                std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), block::kFrameBytes)))
            out.push_back(*r);
    }
    return out;
}

inline int countOf(const std::vector<block::Request>& requests, int command)
{
    int n = 0;
    for (const block::Request& r : requests)
        n += r.command == command ? 1 : 0;
    return n;
}

} // namespace scopesim
