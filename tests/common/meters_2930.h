#pragma once
// 2930 or 2930+ meter objects on one comm center, each connected through
// the scripted connection dialog, all disconnected when this goes. The
// rigs against pelion-sim (as a program or in process) build on it.
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "link/comm_center.h"
#include "meter/c2930mb.h"
#include "meter/c2930p.h"
#include "params/binary_param_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// A state file for pelion-sim --state that differs from the meter object's
// defaults: a flow scaling of 4 (the object's own is 1), meter address 1.
inline QString flowScaling4StateFile(bool plus)
{
    ParameterSet set(Family::F2930);
    set.applyDefaults();
    SystemParams sys = set.system();
    sys.FlowScaling = 4.0f;
    set.setSystem(sys);
    MeterInfo info = set.info();
    info.HostID = 1;
    set.setInfo(info);
    const QString path = testenv::freshDir(QStringLiteral("state")) + QStringLiteral("/meter.acd");
    EXPECT_TRUE(saveBinary(set, plus ? ModelCode::M2930Plus : ModelCode::M2930, path));
    return path;
}

class Meters2930 {
public:
    explicit Meters2930(bool plus) : m_plus(plus) {}
    ~Meters2930()
    {
        for (auto& m : m_meters)
            m->Disconnect();
    }
    Meters2930(const Meters2930&) = delete;
    Meters2930& operator=(const Meters2930&) = delete;

    bool plus() const { return m_plus; }

    // A new meter object, connected with `choice` as the dialog's answer;
    // null when the connect failed.
    C2930MB* connect(ScriptedHost& host, const ConnectionChoice& choice)
    {
        std::unique_ptr<C2930MB> m = m_plus ? std::make_unique<C2930P>(&center) : std::make_unique<C2930MB>(&center);
        host.queueConnection(choice);
        if (!m->Connect())
            return nullptr;
        m_meters.push_back(std::move(m));
        return m_meters.back().get();
    }

    // Disconnects and forgets a meter object, so the next one opens the port anew.
    void drop(C2930MB* meter)
    {
        meter->Disconnect();
        std::erase_if(m_meters, [&](const auto& m) { return m.get() == meter; });
    }

    CCommCenter center;

private:
    bool m_plus;
    std::vector<std::unique_ptr<C2930MB>> m_meters;
};
