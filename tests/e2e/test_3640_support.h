#pragma once
// A C3640 in the test process talking to a pelion-sim --model 3640 child
// process over loopback TCP or a socat pty pair.
#include "common/pty_pair.h"
#include "common/scripted_host.h"
#include "common/sim_process.h"
#include "link/comm_center.h"
#include "link/link_types.h"
#include "meter/c3640.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

class Meter3640Session {
public:
    // Starts the simulator with `extra` options and connects a fresh meter.
    bool startTcp(const QStringList& extra = {})
    {
        if (!sim.startTcp(QStringLiteral("3640"), extra)) {
            error = sim.error();
            return false;
        }
        tcp = true;
        return connect();
    }

    bool startSerial(const QStringList& extra = {})
    {
        pty = std::make_unique<PtyPair>();
        if (!pty->ok()) {
            error = pty->error();
            return false;
        }
        if (!sim.startSerial(QStringLiteral("3640"), pty->endA(), extra)) {
            error = sim.error();
            return false;
        }
        tcp = false;
        return connect();
    }

    // A new meter object on the same simulator (the old one disconnects).
    bool connect()
    {
        if (meter)
            meter->Disconnect();
        center = std::make_unique<CCommCenter>();
        meter = std::make_unique<C3640>(center.get());
        ConnectionChoice c;
        if (tcp) {
            c.protocol = LinkTcpIp;
            c.ipAddress = 0x7F000001;
            c.serverPort = sim.port();
        } else {
            c.protocol = LinkRs232;
            c.portNumber = 1;
            center->m_devicePath = pty->endB();
        }
        ui.queueConnection(c);
        if (!meter->Connect()) {
            error = ui.messages().join(QStringLiteral(" | "));
            return false;
        }
        ui.clear();
        return true;
    }

    ~Meter3640Session()
    {
        if (meter)
            meter->Disconnect();
    }

    ScriptedHost ui;
    SimProcess sim;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<CCommCenter> center;
    std::unique_ptr<C3640> meter;
    bool tcp = true;
    QString error;
};
