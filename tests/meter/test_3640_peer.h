#pragma once
// A simulated 3640 inside the test process: a FakeLink whose replies come
// from the simulator's device, on the tick clock. Faults are chosen per
// request number (1 = the first frame the meter sees).
#include "common/fake_link.h"
#include "sim/sim3640_device.h"

#include <QByteArray>
#include <functional>
#include <map>

class InProcess3640 {
public:
    enum class Fault { None, Drop, BadChecksum, Truncate, WrongDevice };

    InProcess3640()
    {
        device.setTimeSource([this] { return wallClock; });
        link.setResponder([this](FakeLink& peer, const QByteArray& sent) { feed(peer, sent); });
    }

    // Fault for the n-th request (counted from 1), or for every request.
    void faultAt(int request, Fault fault) { m_faults[request] = fault; }
    void faultAlways(Fault fault) { m_always = fault; }
    // For every request but the attention frames.
    void faultItems(Fault fault) { m_items = fault; }
    void clearFaults() { m_faults.clear(); m_always = m_items = Fault::None; }

    int requests = 0;
    std::vector<int> commands;     // the command number of every request seen
    // Runs as each request arrives, before the meter answers it: what the
    // program does meanwhile (a handler inside the send).
    std::function<void(int command)> onRequest;
    double wallClock = 1.7e9;      // the meter's notion of now (seconds since 1970)
    int64_t replyDelayMs = 2;
    sim3640::Device device;
    FakeLink link;

private:
    void feed(FakeLink& peer, const QByteArray& sent)
    {
        m_pending += sent;
        for (;;) {
            const sim::FrameScan scan = device.scan(m_pending);
            if (scan.status == sim::FrameScan::NeedMore)
                return;
            if (scan.status != sim::FrameScan::Complete) {
                m_pending.remove(0, std::max<qsizetype>(1, scan.length));
                continue;
            }
            const QByteArray request = m_pending.left(scan.length);
            m_pending.remove(0, scan.length);
            ++requests;
            const auto decoded = block::decodeFrame(
                std::span(reinterpret_cast<const uint8_t*>(request.constData()), block::kFrameBytes));
            commands.push_back(decoded ? decoded->command : 0);
            if (onRequest)
                onRequest(commands.back());
            QByteArray reply = device.serve(request);
            Fault fault = m_always;
            if (fault == Fault::None && commands.back() != block::Attention)
                fault = m_items;
            if (auto it = m_faults.find(requests); it != m_faults.end())
                fault = it->second;
            switch (fault) {
            case Fault::None: break;
            case Fault::Drop: reply.clear(); break;
            case Fault::BadChecksum: device.corruptCheck(reply); break;
            case Fault::Truncate: reply.chop(reply.size() / 2); break;
            case Fault::WrongDevice: device.misaddress(reply); break;
            }
            if (!reply.isEmpty())
                peer.reply(reply, replyDelayMs);
        }
    }

    QByteArray m_pending;
    std::map<int, Fault> m_faults;
    Fault m_always = Fault::None;
    Fault m_items = Fault::None;
};
