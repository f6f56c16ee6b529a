#include "usb/Clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace camfw {

std::uint64_t SystemClock::nowNs() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count());
}

void SystemClock::sleepNs(std::uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

std::uint64_t Clock::sleepNsOvershoot(std::uint64_t ns) {
  sleepNs(ns);
  return 0;
}

std::uint64_t SystemClock::sleepNsOvershoot(std::uint64_t ns) {
  // An absolute deadline on the clock nowNs() reads (steady_clock is the monotonic clock), so
  // an interrupted sleep resumes towards the same end.
  const std::uint64_t deadline = nowNs() + ns;
  const timespec until{static_cast<time_t>(deadline / 1'000'000'000ull),
                       static_cast<long>(deadline % 1'000'000'000ull)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  const std::uint64_t now = nowNs();
  return now > deadline ? now - deadline : 0;
}

struct ManualClock::State {
  std::atomic<std::uint64_t> now;
  std::atomic<std::uint64_t> slept{0};
};

ManualClock::ManualClock(std::uint64_t startNs) : state_(std::make_shared<State>()) { state_->now = startNs; }
std::uint64_t ManualClock::nowNs() { return state_->now.load(); }
void ManualClock::sleepNs(std::uint64_t ns) {
  state_->slept += ns;
  state_->now += ns;
}
void ManualClock::advanceNs(std::uint64_t ns) { state_->now += ns; }
void ManualClock::setNs(std::uint64_t ns) { state_->now = ns; }
std::uint64_t ManualClock::totalSleptNs() const { return state_->slept.load(); }

namespace {
// Every request of every camera reads the clock, from as many threads as cameras are written:
// the clock in use is reached through an atomic pointer, never a lock. Installing one is rare
// (start-up, tests) and keeps the owning pointer under the mutex.
std::mutex gClockMutex;
std::shared_ptr<Clock> gClock;
std::atomic<Clock*> gCurrentClock{nullptr};

Clock& systemClock() {
  static SystemClock c;
  return c;
}
}  // namespace

Clock& clock() {
  Clock* c = gCurrentClock.load(std::memory_order_acquire);
  return c ? *c : systemClock();
}

void setClock(std::shared_ptr<Clock> c) {
  std::shared_ptr<Clock> old;
  std::lock_guard<std::mutex> lock(gClockMutex);
  gCurrentClock.store(c.get(), std::memory_order_release);
  old = std::exchange(gClock, std::move(c));
}

}  // namespace camfw
