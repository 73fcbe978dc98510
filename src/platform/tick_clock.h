#pragma once
// The program's one monotonic millisecond clock (64-bit, never wraps).
// Tests replace its source with a manual one to run timeouts in virtual time.
#include <cstdint>

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual int64_t nowMs() = 0;
    // A wait with nothing to dispatch until `deadlineMs`: a real source sleeps
    // in the event loop, a manual source jumps its time to the deadline.
    virtual bool isManual() const { return false; }
    virtual void advanceTo(int64_t /*deadlineMs*/) {}
};

int64_t TickCount();
// Installs a source (not owned); nullptr restores the steady clock.
void setTickSource(TickSource* source);
TickSource& tickSource();

// A clock that moves only when told to, or when a wait reaches its deadline
// with no event pending.
class ManualTickSource : public TickSource {
public:
    explicit ManualTickSource(int64_t start = 1000) : m_now(start) {}
    int64_t nowMs() override { return m_now; }
    bool isManual() const override { return true; }
    void advanceTo(int64_t deadlineMs) override { if (deadlineMs > m_now) m_now = deadlineMs; }
    void advance(int64_t ms) { m_now += ms; }
private:
    int64_t m_now;
};
