/*
 * Reads milliseconds from the steady clock, or from an atomic counter once the virtual clock is
 * switched on. Sleep advances that counter instead of blocking. The flag and the counter use
 * acquire and release ordering, so other threads see the switch and the time in a consistent
 * order.
 */
#include "platform/os/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace platform::os {
namespace {
// Shared with the presentation and sound threads, which read the clock too.
std::atomic<bool> gVirtual{false};
std::atomic<uint32_t> gVirtualNow{0};
}  // namespace

uint32_t TimeGetTime() {
  if (gVirtual.load(std::memory_order_acquire)) return gVirtualNow.load(std::memory_order_acquire);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Truncated to 32 bits, so the value wraps about every 49.7 days.
  return static_cast<uint32_t>(ms.count());
}

std::chrono::nanoseconds ThreadProcessorTime() {
  timespec ts{};
  // A failed call yields zero rather than an error.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return std::chrono::nanoseconds::zero();
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void UseVirtualClock(bool on) { gVirtual.store(on, std::memory_order_release); }
bool IsVirtualClock() { return gVirtual.load(std::memory_order_acquire); }
void SetVirtualTime(uint32_t ms) { gVirtualNow.store(ms, std::memory_order_release); }
// The addition is atomic, so several threads may advance the time at once without losing steps.
void AdvanceVirtualTime(uint32_t ms) { gVirtualNow.fetch_add(ms, std::memory_order_acq_rel); }

void Sleep(uint32_t ms) {
  if (IsVirtualClock())
    AdvanceVirtualTime(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform::os
