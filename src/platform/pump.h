#pragma once
// Waiting while the user interface stays alive. Every wait sleeps in the Qt
// event loop until an event arrives or its deadline passes; nothing spins.
#include <cstdint>

// Dispatches every pending event and returns when the queue is empty.
void PumpMessages();

// Dispatches events for `ms` milliseconds of the tick clock; returns at once
// (without dispatching) for 0.
void PumpDelay(uint32_t ms);

// Sleeps in the event loop until at least one event has been dispatched or
// the tick clock reaches `deadlineMs`, whichever comes first. The building
// block of every "loop until the deadline" wait (replies, retries, pauses).
void PumpWaitUntil(int64_t deadlineMs);
