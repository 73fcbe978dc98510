/*
 * Keeps one stack of frames for the whole program, outermost first, beside a cancel flag and a
 * shield count. A ProgressScope pushes its frame and later finds it by depth; a change to the
 * stack is followed by handing the full stack to the host. A cancel only sets the flag, which the
 * work has to poll.
 */
#include "platform/progress.h"
#include "platform/host.h"

#include <QStringList>
#include <algorithm>

namespace {
struct State {
    std::vector<ProgressFrame> frames;
    bool cancel = false;
    // A count, so that shields can nest: with two alive, destroying one still hides the cancel.
    int shields = 0;
};

State& state()
{
    static State s;
    return s;
}

void publish() { host().showProgress(state().frames); }
}

ProgressScope::ProgressScope(const QString& text, int total)
{
    State& s = state();
    if (s.frames.empty())
        s.cancel = false;   // a request belongs to the work it was made for
    // Index of this scope's frame and also the size to cut back to: inside one open scope it is 1.
    m_depth = s.frames.size();
    s.frames.push_back({text, QString(), 0, total > 0 ? total : 0});
    publish();
}

ProgressScope::~ProgressScope()
{
    State& s = state();
    // Scopes close in reverse order; one that outlived an inner close
    // takes the inner ones with it.
    if (s.frames.size() > m_depth)
        s.frames.resize(m_depth);
    if (s.frames.empty())
        s.cancel = false;
    publish();
}

void ProgressScope::step(int done, const QString& detail)
{
    State& s = state();
    if (m_depth >= s.frames.size())
        return;
    s.frames.resize(m_depth + 1);   // steps of inner work ended with it
    ProgressFrame& f = s.frames[m_depth];
    // With a total of 9, 12 becomes 9 and -1 becomes 0; without one, only the lower bound holds.
    f.done = std::max(0, f.total > 0 ? std::min(done, f.total) : done);
    if (!detail.isEmpty())
        f.detail = detail;
    publish();
}

void ProgressScope::setTotal(int total)
{
    State& s = state();
    if (m_depth >= s.frames.size())
        return;
    s.frames[m_depth].total = total > 0 ? total : 0;
    publish();
}

bool ProgressScope::cancelled() const { return CancelRequested(); }

CancelShield::CancelShield() { ++state().shields; }
CancelShield::~CancelShield() { --state().shields; }

void RequestCancel()
{
    State& s = state();
    if (!s.frames.empty())
        s.cancel = true;
}

bool CancelRequested() { return state().cancel && state().shields == 0; }
bool CancelWasRequested() { return state().cancel; }
bool ProgressActive() { return !state().frames.empty(); }
const std::vector<ProgressFrame>& ProgressFrames() { return state().frames; }

QString ProgressText(const std::vector<ProgressFrame>& frames, const QString& separator)
{
    QStringList parts;
    for (const ProgressFrame& f : frames) {
        if (!f.title.isEmpty())
            parts.append(f.title);
        if (!f.detail.isEmpty())
            parts.append(f.detail);
    }
    return parts.join(separator);
}

std::pair<int, int> ProgressBar(const std::vector<ProgressFrame>& frames)
{
    for (const ProgressFrame& f : frames)
        if (f.total > 0)
            return {f.done, f.total};
    return {0, 0};
}

QString CancelledText() { return QStringLiteral("Cancelled."); }

void ReportFailure(const QString& text)
{
    // Call this before the outermost scope closes: closing clears the request, and a cancel would
    // then show as a failure box.
    if (CancelWasRequested())
        host().reportCancelled(CancelledText());
    else
        host().message(text);
}
