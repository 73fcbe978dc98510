#pragma once
// Shared pieces of the live-window suites: a script of steps that run from
// the event loop (the monitor's loop dispatches events inside every wait, so
// a test acts from there), and a 3640 whose polls answer from a script.
#include "gui_helpers.h"

#include "link/comm_center.h"
#include "meter/c3640.h"
#include "platform/pump.h"
#include "platform/tick_clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace live {

// Steps run in order, each once its condition holds (checked every 5 ms from
// whatever event loop is running). At the deadline the test fails and
// `onTimeout` gets a chance to end what is running.
class StepScript {
public:
    using Cond = std::function<bool()>;
    using Action = std::function<void()>;
    explicit StepScript(int deadlineMs = 20000) : m_deadline(deadlineMs)
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~StepScript()
    {
        if (m_next < m_steps.size())
            ADD_FAILURE() << "script stopped at step " << m_next << " of " << m_steps.size();
    }
    StepScript& when(Cond cond, Action action)
    {
        m_steps.push_back({std::move(cond), std::move(action)});
        return *this;
    }
    void onTimeout(Action action) { m_timeout = std::move(action); }
    bool done() const { return m_next >= m_steps.size(); }

private:
    // An action may start the monitor's loop, which then runs until a later
    // step stops it; Qt does not fire a timer again inside its own slot, so
    // each action runs from a single-shot timer of its own.
    void poll()
    {
        if (m_pending)
            return;
        if (m_next < m_steps.size() && m_steps[m_next].first()) {
            auto action = m_steps[m_next++].second;
            m_pending = true;
            QTimer::singleShot(0, [this, action] {
                m_pending = false;
                action();
            });
            return;
        }
        if (m_next < m_steps.size() && m_clock.elapsed() > m_deadline && !m_timedOut) {
            m_timedOut = true;
            ADD_FAILURE() << "timed out at step " << m_next;
            if (m_timeout)
                QTimer::singleShot(0, m_timeout);
        }
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_deadline;
    std::vector<std::pair<Cond, Action>> m_steps;
    size_t m_next = 0;
    bool m_timedOut = false;
    bool m_pending = false;
    Action m_timeout;
};

inline bool always() { return true; }

// A 3640 that is "connected" and whose polls answer from a queue (true when
// empty); each poll dispatches events for a few milliseconds first, as a
// real transfer does, and fills recognisable values.
class ScriptedMeter : public C3640 {
public:
    explicit ScriptedMeter(CCommCenter* center) : C3640(center)
    {
        setSections(0xF, 0xF0, 0x100);
        m_paramsValid = true;
    }
    void setSections(int32_t s1, int32_t s2, int32_t s3, int32_t levels = 0x5, bool openChannel = true)
    {
        const int32_t masks[4] = {s1, s2, s3, 0};
        for (int s = 0; s < 4; ++s) {
            SectionParams sec{};
            GetSectionParams(&sec, sizeof sec, s, false);
            sec.PathEnable = masks[s];
            sec.LevelEnable = s == 0 ? levels : 0;
            SetSectionParams(&sec, sizeof sec, s, false);
        }
        SystemParams sys{};
        GetSystemParams(&sys, sizeof sys, false);
        sys.PipeOC = openChannel ? 1 : 0;
        SetSystemParams(&sys, sizeof sys, false);
    }

    bool IsConnected() override { return connected; }
    bool ReceiveAll() override
    {
        ++receives;
        m_paramsValid = true;
        return true;
    }
    bool ResumeMeter() override
    {
        ++resumes;
        return true;
    }
    bool Poll(bool) override
    {
        ++polls;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        PumpDelay(pollMs);
        if (duringPoll)
            duringPoll();
        bool ok = true;
        if (!results.empty()) {
            ok = results.front();
            results.pop_front();
        }
        if (ok)
            fill();
        --depth;
        return ok;
    }
    void fill()
    {
        LiveData& d = m_live;
        ++m_serial;
        for (int s = 0; s < 4; ++s) {
            d.SectionFlow[s] = 100.1234f + s;
            d.SectionVolumeTotal[s] = 5000.0f + s + m_serial;
            d.SectionTemperature[s] = 20.5f + s;
            d.SectionLevel[s] = 1.5f + s;
        }
        for (int p = 0; p < LiveData::kPaths; ++p) {
            d.PathVelocity[p] = 1.25f + p;
            d.PathGainDb[p] = 30.0f + p;
            d.PathGainPct[p] = 50.0f + p;
            d.PathSnr[p] = 12.0f + p;
            d.PathTravelFwd[p] = 0.000123f;
            d.PathTravelRev[p] = 0.000124f;
            d.PathDeltaTime[p] = 2.5e-9f;
            d.PathVSound[p] = 1480.0f + p;
            d.PathEnvelopeFwd[p] = 0.000200f;
            d.PathEnvelopeRev[p] = 0.000201f;
            d.LevelValue[p % LiveData::kLevels] = 2.0f + float(p % LiveData::kLevels);
        }
        // Sections 1-3 valid; section 1 full, Pipe integration; section 2 failed, Manning.
        d.SectionWord = 0x7 | (1 << 5) | (1 << 16) | (2 << 19) | (1 << 28);
        // Path 3 (index 2) out of water; path 2 failed; path 4 velocity error.
        d.PathWord = (1 << 1) | (1 << (10 + 2)) | (1 << (20 + 3));
        // Level input 1 "< Min MA" (1), input 3 "NG Paths" (3).
        d.LevelWord = 1 | (3 << 6) | (1 << 12);   // and path 1 zero crossing
    }

    bool connected = true;
    std::deque<bool> results;
    std::function<void()> duringPoll;
    uint32_t pollMs = 3;
    int polls = 0, resumes = 0, receives = 0, depth = 0, maxDepth = 0;

private:
    int m_serial = 0;
};

// A 2930-family meter that notes the tick of every poll.
template <class Base>
class TickedMeter : public Base {
public:
    explicit TickedMeter(CCommCenter* center) : Base(center) { this->m_paramsValid = true; }
    bool IsConnected() override { return true; }
    bool ResumeMeter() override
    {
        resumedAt = TickCount();
        return true;
    }
    bool Poll(bool) override
    {
        ticks.push_back(TickCount());
        PumpDelay(5);
        if (onPoll)
            onPoll();
        return true;
    }
    // The time between one poll and the next.
    std::vector<int64_t> gaps() const
    {
        std::vector<int64_t> d;
        for (size_t i = 1; i < ticks.size(); ++i)
            d.push_back(ticks[i] - ticks[i - 1]);
        return d;
    }
    std::vector<int64_t> ticks;
    int64_t resumedAt = 0;
    std::function<void()> onPoll;
};

} // namespace live
