#pragma once
// What the scope suites share: a plant configuration (for the simulated
// meter in process, or for pelion-sim --state), a C3640 connected to the
// simulated meter in this process with its waits in virtual time, and the
// block requests pelion-sim logged with -v, decoded, so a test counts what
// reached the meter.
#include "common/scripted_host.h"
#include "link/comm_center.h"
#include "link/link_types.h"
#include "meter/block_protocol.h"
#include "meter/c3640.h"
#include "meter/test_3640_peer.h"
#include "params/binary_param_file.h"
#include "params/parameter_set.h"
#include "platform/tick_clock.h"

#include <QRegularExpression>
#include <QString>
#include <vector>

namespace scopetest {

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

// A C3640 connected over a serial line to the simulated meter in this
// process; meter waits run in virtual time while this object lives.
struct Connected3640 {
    Connected3640() { setTickSource(&clock); }
    ~Connected3640()
    {
        meter.Disconnect();
        setTickSource(nullptr);
    }
    Connected3640(const Connected3640&) = delete;
    Connected3640& operator=(const Connected3640&) = delete;

    // After the meter's configuration is set up; forgets the connect's traffic.
    bool connect()
    {
        ConnectionChoice c;
        c.protocol = LinkRs232;
        c.portNumber = 1;
        ui.queueConnection(c);
        if (!meter.Connect())
            return false;
        ui.clear();
        peer.commands.clear();
        peer.link.sent.clear();
        return true;
    }
    int sent(int command) const { return int(std::count(peer.commands.begin(), peer.commands.end(), command)); }

    ManualTickSource clock{5000};
    ScriptedHost ui;
    InProcess3640 peer;
    CCommCenter center;
    C3640 meter{&center};
};

} // namespace scopetest
