/*
 * Answers a test's requests from a simulated meter over a FakeLink, without a second process.
 * start() has to succeed first, since feed() drops bytes while there is no device. After that,
 * bytes sent on the link reach feed(), which collects them in m_pending and lets the device find
 * where each request ends. serve() then takes one fault action per request, spoils or withholds
 * the reply accordingly and queues it on the link, timed by the tick clock.
 */
#include "common/sim_peer.h"

#include "link/comm.h"
#include "platform/tick_clock.h"
#include "sim/sim2930_device.h"
#include "sim/sim3640_device.h"
#include "sim/sim_models.h"
#include "sim/sim_options.h"
#include "sim/sim_server.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <algorithm>

SimPeer::SimPeer()
{
    link.setResponder([this](FakeLink& peer, const QByteArray& sent) { feed(peer, sent); });
}

// The responder captures this, and link is destroyed after the private members declared below it,
// so it is detached while they still exist.
SimPeer::~SimPeer() { link.setResponder({}); }

bool SimPeer::start(const QStringList& args)
{
    // Cleared before parsing, so a refused start leaves no earlier meter answering and requests()
    // returns 0.
    m_device.reset();
    m_faults.reset();
    m_pending.clear();
    m_notes.clear();
    m_error.clear();
    const auto options = sim::parseSimOptions(args, &m_error);
    if (!options) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("no options");
        return false;
    }
    if (options->pace) {
        m_error = QStringLiteral("--pace needs the real program");
        return false;
    }
    auto faults = sim::FaultPlan::parse(options->faults, options->seed, &m_error);
    if (!faults)
        return false;
    m_tcp = options->tcp;
    m_device = sim::makeDevice(*options, m_tcp ? sim::LinkKind::Tcp : sim::LinkKind::Serial,
                               [this](const QString& note) { m_notes << note; }, &m_error);
    if (!m_device)
        return false;
    // The meter's clock starts at the PC's time and runs on the tick clock,
    // so live values and totals move with virtual time too.
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    const int64_t startTick = TickCount();
    // Captured by value because the device calls it long after start() has returned; 2500 ticks
    // later it gives startMs + 2500.
    const auto nowMs = [startMs, startTick] { return startMs + (TickCount() - startTick); };
    if (auto* d3640 = dynamic_cast<sim3640::Device*>(m_device.get()))
        d3640->setTimeSource([nowMs] { return double(nowMs()) / 1000.0; });
    else if (auto* d2930 = dynamic_cast<sim2930::Device*>(m_device.get()))
        d2930->setTimeSource([nowMs] { return QDateTime::fromMSecsSinceEpoch(nowMs()); });
    // Stored once nothing more can fail: a device is always accompanied by a fault plan, which
    // serve() uses unchecked.
    m_faults = std::make_unique<sim::FaultPlan>(std::move(*faults));
    return true;
}

bool SimPeer::startTcp(const QString& model, const QStringList& extra)
{
    return start(QStringList{QStringLiteral("--model"), model, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} +
                 extra);
}

bool SimPeer::startSerial(const QString& model, const QStringList& extra)
{
    return start(QStringList{QStringLiteral("--model"), model, QStringLiteral("--serial"), QStringLiteral("fake-line")} +
                 extra);
}

// Framing as the simulator's sessions do it; one transmitted block stands
// for one burst on the line, so the line is quiet after each.
void SimPeer::feed(FakeLink& peer, const QByteArray& sent)
{
    if (!m_device)
        return;
    if (peer.link && peer.link->m_isTcp != m_tcp) {
        ADD_FAILURE() << "the link's framing is not the simulator's transport";
        return;
    }
    const int64_t now = TickCount();
    // Without this, a new serial request would be appended to the abandoned bytes and framed
    // together with them.
    if (!m_tcp && !m_pending.isEmpty() && now - m_firstByteAt > sim::Session::kStaleMs)
        m_pending.clear();   // a request that never completed
    if (m_pending.isEmpty())
        m_firstByteAt = now;
    m_pending += sent;
    while (!m_pending.isEmpty()) {
        const sim::FrameScan scan = m_device->scan(m_pending);
        switch (scan.status) {
        case sim::FrameScan::Complete: {
            const QByteArray request = m_pending.left(scan.length);
            m_pending.remove(0, scan.length);
            if (!serve(peer, request))
                return;
            // The remaining bytes count as new, so their age starts again here.
            m_firstByteAt = now;
            break;
        }
        case sim::FrameScan::Garbage:
            if (m_tcp) {
                // A Modbus TCP server hangs up on bytes it cannot frame.
                m_pending.clear();
                peer.closeFromPeer();
                return;
            }
            // At least one byte goes, so a scan length of 0 cannot keep the loop running forever.
            m_pending.remove(0, std::clamp<qsizetype>(scan.length, 1, m_pending.size()));
            break;
        case sim::FrameScan::UntilIdle: {
            // The request has no length of its own, so the whole buffer is taken as one; an
            // oversized buffer is discarded unanswered.
            if (m_pending.size() > sim::Session::kMaxPending) {
                m_pending.clear();
                return;
            }
            const QByteArray request = m_pending;
            m_pending.clear();
            serve(peer, request);
            return;
        }
        case sim::FrameScan::NeedMore:
            return;
        }
    }
}

bool SimPeer::serve(FakeLink& peer, const QByteArray& request)
{
    // Taken for each request, answered or not, to keep the fault count in step. Except for an
    // exception, the device carries out the request even when its reply is then lost.
    const sim::FaultAction fault = m_faults->next();
    QByteArray reply = fault.exception ? m_device->exceptionReply(request) : m_device->serve(request);
    if (fault.close) {
        m_pending.clear();
        if (m_tcp) {
            peer.closeFromPeer();
            return false;
        }
        return true;   // the serial line stays silent for this request
    }
    if (reply.isEmpty() || fault.drop)
        return true;
    if (fault.badCheck)
        m_device->corruptCheck(reply);
    if (fault.wrongSlave)
        m_device->misaddress(reply);
    // Keeps the first half, 9 bytes becoming 4, but never less than one byte.
    if (fault.truncate)
        reply.truncate(std::max<qsizetype>(1, reply.size() / 2));
    // Replies leave one after another: a delayed one holds back the rest.
    const int64_t now = TickCount();
    // At tick 1000 with a delay of 2 this is 1002; if the last queued reply is due at 1500, this
    // one waits until 1500 too, a delay of 500.
    int64_t due = now + replyDelayMs + fault.delayMs;
    if (!peer.m_pending.empty())
        due = std::max(due, peer.m_pending.back().due);
    peer.reply(reply, due - now);
    return true;
}
