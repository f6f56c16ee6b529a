#pragma once
// The main queue: the event loop of the main (GUI) thread. A posted step runs later on the
// main thread, one at a time, in posting order; posting never waits.
#include <functional>

namespace camfw {

void postToMain(std::function<void()> step);
bool isMainThread();

}  // namespace camfw
