// The serial queue of an update run: order, its name, and a life that lasts until its last step.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

#include "update/SerialQueue.h"

namespace camfw {
namespace {

// Steps posted from the test thread write plain locals without a lock, and the test reads them
// only after join() or a semaphore has put the two threads in order. The first test checks order,
// overlap and the thread the steps run on. The second gives up the only handle from inside a
// running step and expects the step queued behind it to run.
TEST(SerialQueueTest, RunsStepsOneAtATimeInPostingOrderOnItsOwnNamedThread) {
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  std::string name;
  std::string label;
  const auto caller = std::this_thread::get_id();
  bool onCaller = false;
  {
    SerialQueue queue("com.zentravio.queue");
    for (int i = 0; i < 200; ++i) {
      queue.async([&, i] {
        // fetch_add returns the count before the addition, so a step starting between another's
        // two atomic calls gets 1 and sets the flag.
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        if (i == 0) {
          char buffer[32] = {};
          pthread_getname_np(pthread_self(), buffer, sizeof buffer);
          name = buffer;
          label = SerialQueue::currentLabel();
          onCaller = std::this_thread::get_id() == caller;
        }
        running.fetch_sub(1);
      });
    }
    queue.close();
    queue.join();
    EXPECT_TRUE(queue.finished());
    queue.async([&] { order.push_back(-1); });  // after close: dropped
  }
  std::vector<int> expected(200);
  for (int i = 0; i < 200; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(onCaller);
  EXPECT_EQ(label, "com.zentravio.queue");
  EXPECT_EQ(name, "com.zentravio.q") << "the system keeps 15 bytes of a thread name";
  EXPECT_EQ(SerialQueue::currentLabel(), "");
}

TEST(SerialQueueTest, LivesUntilItsLastStepWhenItsLastHandleGoesInsideAStep) {
  std::binary_semaphore go{0};
  std::binary_semaphore done{0};
  bool laterStepRan = false;
  auto holder = std::make_shared<SerialQueue>("com.zentravio.queue");
  holder->async([&] {
    // Holds the step until the second one is posted and the queue closed; otherwise the reset
    // could empty holder while the test thread still calls through it.
    go.acquire();
    holder.reset();  // the last handle goes on the queue's own thread
  });
  holder->async([&] {
    laterStepRan = true;
    done.release();
  });
  holder->close();
  go.release();
  done.acquire();
  EXPECT_TRUE(laterStepRan) << "the steps posted before the handle went still run";
}

}  // namespace
}  // namespace camfw
