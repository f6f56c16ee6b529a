/*
 * Supplies the process's time source: clock() hands out one shared Clock, a real one by default,
 * and setClock() replaces it under the same mutex. The manual clock sleeps by moving its own time
 * forward.
 */
#include "device/usb/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace camfw {

// Steady time ignores wall-clock changes, so only the difference between two readings means
// anything.
std::uint64_t SystemClock::nowNs() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count());
}

void SystemClock::sleepNs(std::uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

struct ManualClock::State {
  std::atomic<std::uint64_t> now;
  std::atomic<std::uint64_t> slept{0};
};

ManualClock::ManualClock(std::uint64_t startNs) : state_(std::make_shared<State>()) { state_->now = startNs; }
std::uint64_t ManualClock::nowNs() { return state_->now.load(); }
// Returns at once: starting at 100, sleepNs(50) then advanceNs(30) leaves nowNs() at 180 but
// totalSleptNs() at 50.
void ManualClock::sleepNs(std::uint64_t ns) {
  state_->slept += ns;
  state_->now += ns;
}
void ManualClock::advanceNs(std::uint64_t ns) { state_->now += ns; }
void ManualClock::setNs(std::uint64_t ns) { state_->now = ns; }
std::uint64_t ManualClock::totalSleptNs() const { return state_->slept.load(); }

namespace {
std::mutex gClockMutex;
std::shared_ptr<Clock> gClock;
}  // namespace

Clock& clock() {
  std::lock_guard<std::mutex> lock(gClockMutex);
  if (!gClock) gClock = std::make_shared<SystemClock>();
  return *gClock;
}

// After a null c, the next clock() call creates a new SystemClock.
void setClock(std::shared_ptr<Clock> c) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  gClock = std::move(c);
}

}  // namespace camfw
