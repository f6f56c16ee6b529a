// The token of an update run goes to whoever began waiting first, so the main thread's layout
// step is not held back behind every queue step that releases and waits again.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/FairSemaphore.h"

namespace camfw {
namespace {

void waitUntilWaiting(FairSemaphore& s, std::uint64_t n) {
  while (s.waiting() < n) std::this_thread::yield();
}

TEST(FairSemaphoreTest, TokensGoInTheOrderTheWaitersCame) {
  FairSemaphore token(0);
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      token.acquire();
      std::lock_guard<std::mutex> lock(m);
      order.push_back(i);
    });
    waitUntilWaiting(token, static_cast<std::uint64_t>(i) + 1);
  }
  // One token at a time, so each waiter has noted itself before the next may go.
  for (std::size_t i = 0; i < 4; ++i) {
    token.release();
    for (;;) {
      std::lock_guard<std::mutex> lock(m);
      if (order.size() > i) break;
    }
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(FairSemaphoreTest, AHolderThatReleasesAndWaitsAgainComesAfterTheOneAlreadyWaiting) {
  FairSemaphore token(1);
  std::mutex m;
  std::vector<std::string> order;
  const auto note = [&](const char* who) {
    std::lock_guard<std::mutex> lock(m);
    order.emplace_back(who);
  };
  token.acquire();  // the queue step holds the token (the erase)
  std::thread mainStep([&] {
    token.acquire();  // the layout step, waiting meanwhile
    note("layout");
    token.release();
  });
  waitUntilWaiting(token, 1);
  token.release();  // the erase ends; the next queue step waits at once
  token.acquire();
  note("program");
  token.release();
  mainStep.join();
  EXPECT_EQ(order, (std::vector<std::string>{"layout", "program"}));
}

}  // namespace
}  // namespace camfw
