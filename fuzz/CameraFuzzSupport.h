#pragma once
// What the harnesses that talk to a camera share: the test clock, the system log and the
// connection's error lines sent nowhere, so a run of millions of inputs prints nothing, and an
// update run's events taken by nobody.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/ConsoleLog.h"
#include "sflash/Retry.h"
#include "sflash/SystemLog.h"
#include "update/UpdateEngine.h"
#include "usb/Clock.h"

namespace camfw::fuzz {

// Sets the camera layers up once; later calls do nothing. The replay main calls the harness
// without its initialisation, so each input asks again.
inline void quietCameraLayers() {
  static std::FILE* const discard = [] {
    setClock(std::make_shared<ManualClock>());
    setSystemLogDropped(true);
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    device::setConsoleLogStream(nowhere);
    return nowhere;
  }();
  (void)discard;
}

// The stages' own checks are what a harness explores; their progress goes nowhere.
class QuietEvents final : public RunEvents {
 public:
  void stageStarted(UpdateStage) override {}
  void stageProgress(UpdateStage, std::uint64_t, std::uint64_t) override {}
  void eepromRetrying() override {}
  void eepromVerified() override {}
  void eepromFinished() override {}
};

// The stages of a serial-flash update in the update engine's order: the chip check and the
// erase, the programming, the verification. True when every one passed; `outcome` says where a
// run stopped.
// `retryCap` is the run's, the engine's unless an input asks for fewer.
inline bool updateFlashStages(std::span<const std::uint8_t> image, UpdateOutcome& outcome,
                              std::uint32_t retryCap = kRunRetryCap) {
  startRetryAccount(retryCap);  // as the engine does for each run: one input's retries never cap the next's
  QuietEvents events;
  return procedure::flashTakesImage(image, events, outcome) && procedure::eraseFlash(image, events, outcome) &&
         procedure::programFlash(image, events, outcome) && procedure::verifyFlash(image, events, outcome);
}

// An image file of `flashBytes` bytes after its prefix, in a pattern that no two neighbouring
// pages share.
inline std::vector<std::uint8_t> patternImage(std::size_t flashBytes) {
  std::vector<std::uint8_t> image(fwinfo::kImagePrefix + flashBytes);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7u + i / 256u + 3u);
  return image;
}

}  // namespace camfw::fuzz
