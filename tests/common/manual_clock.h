#pragma once
// Tick sources for the life of a scope. The source that was installed before
// comes back when the scope ends, also when a failed assertion leaves the
// test early, so a manual clock never outlives its test.
//
//   ManualClock clock;          // virtual time from here to the end of scope
//   clock.advance(500);
//
//   TickSourceScope real(nullptr);   // the steady clock, inside a manual test
#include "platform/tick_clock.h"

class TickSourceScope {
public:
    // nullptr installs the steady clock.
    explicit TickSourceScope(TickSource* source) : m_previous(installed()) { setTickSource(source); }
    ~TickSourceScope() { setTickSource(m_previous); }
    TickSourceScope(const TickSourceScope&) = delete;
    TickSourceScope& operator=(const TickSourceScope&) = delete;

private:
    // The installed source, or nullptr for the steady clock (tickSource()
    // answers the steady clock itself when nothing is installed).
    static TickSource* installed()
    {
        TickSource* current = &tickSource();
        setTickSource(nullptr);
        TickSource* steady = &tickSource();
        TickSource* previous = current == steady ? nullptr : current;
        setTickSource(previous);
        return previous;
    }

    TickSource* m_previous;
};

// A ManualTickSource that is the program's clock while it lives. As a test
// fixture's member, declare it first: the objects after it then start and
// end on virtual time.
class ManualClock : public ManualTickSource {
public:
    explicit ManualClock(int64_t start = 1000) : ManualTickSource(start), m_scope(this) {}

private:
    TickSourceScope m_scope;
};
