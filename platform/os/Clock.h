// The millisecond clock every engine timer reads. It wraps at 2^32 ms like the system clock
// it stands in for. Tests switch to a virtual clock that only moves when they advance it, so
// timed behaviour (frame gates, hint timers, arcade runs) costs no real time.
// Beside it, the processor time a thread has spent, by which work is measured.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::os {

// Milliseconds of the monotonic clock, or the virtual clock's value while it is in use.
uint32_t TimeGetTime();

// The time the calling thread has spent on the processor. It stands still while the thread
// waits or sleeps and while the process is held up (stopped, or not given the processor on a
// loaded machine); the virtual clock does not move it. Each reading is a system call, many
// times the cost of the steady clock's: code that looks often reads it only when it must.
std::chrono::nanoseconds ThreadProcessorTime();

void UseVirtualClock(bool on);
bool IsVirtualClock();
void SetVirtualTime(uint32_t ms);
void AdvanceVirtualTime(uint32_t ms);

// Waits ms milliseconds of this clock: sleeps the thread, or while the virtual clock is in use
// advances it instead, so code that waits never blocks a test.
void Sleep(uint32_t ms);

}  // namespace platform::os
