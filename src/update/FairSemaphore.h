#pragma once
// A counting semaphore that hands its tokens out in the order the waiters began to wait.
// An update run passes one token between the main thread's layout step and its queue steps; with
// an unfair semaphore the queue thread, which releases and at once waits again, can win every
// time, so the main thread stays blocked through programming and verification and the window
// freezes with no progress shown. First come, first served keeps the main step to its turn.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace camfw {

class FairSemaphore {
 public:
  explicit FairSemaphore(std::ptrdiff_t count) : count_(count) {}
  FairSemaphore(const FairSemaphore&) = delete;
  FairSemaphore& operator=(const FairSemaphore&) = delete;

  void acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    changed_.wait(lock, [&] { return ticket == serving_ && count_ > 0; });
    --count_;
    ++serving_;
    changed_.notify_all();  // the next ticket may already have a token waiting for it
  }

  // Threads waiting right now.
  std::uint64_t waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextTicket_ - serving_;
  }

  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::ptrdiff_t count_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace camfw
