#pragma once
// A C3640 connected to pelion-sim's 3640 inside the test process (SimPeer),
// over TCP or a serial line, on virtual time.
#include "common/manual_clock.h"
#include "common/scripted_host.h"
#include "common/sim_peer.h"
#include "link/comm_center.h"
#include "link/link_types.h"
#include "meter/c3640.h"

#include <cstddef>
#include <memory>
#include <vector>

class Sim3640Session {
public:
    explicit Sim3640Session(bool tcp = true) : m_tcp(tcp) {}
    ~Sim3640Session()
    {
        if (meter)
            meter->Disconnect();
    }

    // Starts the simulator with `simArgs` and connects a fresh meter.
    bool start(const QStringList& simArgs = {})
    {
        if (!(m_tcp ? sim.startTcp(QStringLiteral("3640"), simArgs) : sim.startSerial(QStringLiteral("3640"), simArgs)))
            return false;
        return connect();
    }

    // A new meter object on the same simulator (the old one disconnects).
    bool connect()
    {
        if (meter)
            meter->Disconnect();
        meter = std::make_unique<C3640>(&center);
        ConnectionChoice c;
        c.protocol = m_tcp ? LinkTcpIp : LinkRs232;
        c.portNumber = 1;
        c.ipAddress = 0x7F000001;
        c.serverPort = 10001;
        ui.queueConnection(c);
        if (!meter->Connect())
            return false;
        ui.clear();
        return true;
    }

    QString error() const { return sim.error() + ui.messages().join(QLatin1Char('|')); }

    static std::vector<std::byte> imageOf(const C3640& m)
    {
        const auto img = m.params().image();
        return {img.begin(), img.end()};
    }

    ManualClock clock;   // first: everything below lives on virtual time
    ScriptedHost ui;
    SimPeer sim;
    CCommCenter center;
    std::unique_ptr<C3640> meter;

private:
    bool m_tcp;
};
