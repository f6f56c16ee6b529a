#include "update/SerialQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace camfw {
namespace {
thread_local const std::string* tCurrentLabel = nullptr;
constexpr std::size_t kThreadNameMax = 15;  // the system keeps 16 bytes with the terminator
}  // namespace

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> steps;
  bool closed = false;
  bool finished = false;
};

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  // The thread keeps the state and its own copy of the label, so it may outlive this object.
  thread_ = std::thread([state = state_, label = label_] {
    pthread_setname_np(pthread_self(), label.substr(0, kThreadNameMax).c_str());
    tCurrentLabel = &label;
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
      state->wake.wait(lock, [&] { return state->closed || !state->steps.empty(); });
      if (state->steps.empty()) break;  // closed and drained
      std::function<void()> step = std::move(state->steps.front());
      state->steps.pop_front();
      lock.unlock();
      step();
      step = nullptr;  // what the step held goes before the next one starts
      lock.lock();
    }
    state->finished = true;
    tCurrentLabel = nullptr;
  });
}

SerialQueue::~SerialQueue() {
  close();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // the last handle went inside a step: the thread ends by itself
  } else {
    thread_.join();
  }
}

void SerialQueue::async(std::function<void()> step) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->closed) return;
    state_->steps.push_back(std::move(step));
  }
  state_->wake.notify_one();
}

void SerialQueue::close() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->closed = true;
  }
  state_->wake.notify_one();
}

void SerialQueue::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool SerialQueue::finished() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished;
}

std::string SerialQueue::currentLabel() { return tCurrentLabel ? *tCurrentLabel : std::string(); }

}  // namespace camfw
