#pragma once
// A serial background queue: one thread that runs the steps posted to it one at a time, in
// posting order. Each update run makes its own. The thread shares the queue's state, so the
// queue lives on until its last step has run even when every handle to it is gone.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace camfw {

class SerialQueue {
 public:
  // Starts the thread; its system name is the label cut to what the system keeps (15 bytes).
  explicit SerialQueue(std::string label);
  // Closes the queue and waits for its last step, or, on the queue's own thread, lets it
  // finish on its own.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Posts a step; never waits. Steps posted after close() are dropped.
  void async(std::function<void()> step);
  // No more steps: the thread ends once the steps posted so far have run.
  void close();
  // Waits until the thread has ended (call close() first). Does nothing on the queue itself.
  void join();
  // True once the queue was closed and its last step has run.
  bool finished() const;
  const std::string& label() const { return label_; }

  // The label of the queue whose step is running on the calling thread, or "" elsewhere.
  static std::string currentLabel();

 private:
  struct State;
  std::string label_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace camfw
