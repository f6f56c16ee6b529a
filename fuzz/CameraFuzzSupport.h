#pragma once
// What the harnesses that talk to a camera share: the test clock, and the system log and the
// connection's error lines sent nowhere, so a run of millions of inputs prints nothing.
#include <cstdio>
#include <memory>
#include <string>

#include "device/ConsoleLog.h"
#include "sflash/SystemLog.h"
#include "usb/Clock.h"

namespace camfw::fuzz {

// Sets the camera layers up once; later calls do nothing. The replay main calls the harness
// without its initialisation, so each input asks again.
inline void quietCameraLayers() {
  static std::FILE* const discard = [] {
    setClock(std::make_shared<ManualClock>());
    setSystemLogSink([](const std::string&) {});
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    device::setConsoleLogStream(nowhere);
    return nowhere;
  }();
  (void)discard;
}

}  // namespace camfw::fuzz
