#pragma once
// The update engine: puts one image into one camera, on a serial queue of its own, and tells an
// observer on the main thread how it goes. It knows cameras and images, not windows or terminals:
// the presenter turns its events into texts, layouts and the ring.
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/kvHardwareLib.h"
#include "discovery/RepairRecords.h"
#include "update/UpdateStage.h"
#include "usb/IOReturn.h"

namespace camfw {

// How a run ended.
struct UpdateOutcome {
  bool eeprom = false;     // the EEPROM family rather than the serial-flash one
  bool completed = false;  // every stage passed, verification included
  UpdateStage failedStage = UpdateStage::None;
  // The first USB request that failed in the sector, page or piece that stopped the run, and
  // that unit's flash or EEPROM address. Success with an address: the requests went through
  // but the camera's answer was wrong (a difference, a flash that stayed busy).
  usb::IOReturn failedStatus = usb::kIOReturnSuccess;
  std::optional<std::uint32_t> failedAddress;
  // Why the camera was refused before anything was erased, in one line of English; empty when
  // it was not. Such a run fails at its erase stage with the camera untouched.
  std::string refusal;
  // The repair record could not be written: cut short, the camera is not recognised here.
  bool notRecorded = false;
  // Why the run could not be added to the run history; empty when it was. The camera is as
  // the run left it either way.
  std::string notInHistory;
  std::uint32_t version = 0;  // the image's version
  std::uint32_t retries = 0;  // units attempted again after a lost request, in the whole run
  // The camera went away during the run: that, not a failed request or a difference, ended it.
  bool removed = false;
  // How a failed verification failed at `failedAddress`, the first byte it found wrong: the
  // memory read back differed from the image, or it could not be read there.
  enum class ReadBack { Fine, Differed, Unreadable };
  ReadBack readBack = ReadBack::Fine;
  double executionTime = 0;  // seconds from set-up to the end of the run
  QString text;              // the completion or the failure text, as the presenter shows it
};

// What a run asks of the camera, as request counts per stage, so that one percentage can follow
// the whole run with each stage weighted by the traffic it takes.
struct RunPlan {
  bool eeprom = false;
  std::uint64_t eraseRequests = 0, programRequests = 0, verifyRequests = 0;  // serial flash
  std::uint64_t writeRequests = 0, readBackRequests = 0;                     // EEPROM
};

// Everything a run needs, taken when it is set up.
struct UpdateJob {
  bool eeprom = false;
  // The image as the catalogue holds it; it must stay in place until the run has ended, which
  // `imageHeld` sees to for an image read from its file for this run.
  std::span<const std::uint8_t> image;
  std::shared_ptr<const std::vector<std::uint8_t>> imageHeld;
  // Why the image could not be had (its file changed since the catalogue was read, ...): the
  // run then ends before the camera is touched.
  std::string imageRefusal;
  std::shared_ptr<kvHardwareLib> hardware;  // the camera's connection
  std::uint32_t version = 0;
  RepairRecord record;                   // written before the camera is first changed
  std::optional<RepairRecord> repaired;  // the record (maybe of another port) this run repairs
  std::filesystem::path stateFolder;     // where the records are kept; empty: the user's
  // For the run history: the camera as it was plugged in, and the version it carried (none:
  // no firmware, or not known).
  std::optional<usb::DeviceInfo> device;
  std::optional<std::uint32_t> versionBefore;
};

// The run's events, on the main thread, in the order they happened. `done` and `total` count
// sectors (erase), bytes (program, verify, EEPROM write) or bytes of the read-back zone.
class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  // Before the camera is first touched.
  virtual void runStarting(const RunPlan& plan) = 0;
  virtual void stageStarted(UpdateStage stage) = 0;
  virtual void stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) = 0;
  // The EEPROM family: a verification failed and the image is written again; the verification
  // passed; the closing header was written.
  virtual void eepromRetrying() {}
  virtual void eepromVerified() {}
  virtual void eepromFinished() {}
  // The record that would let this camera be repaired after an interruption could not be
  // written (`why`); the run goes on.
  virtual void runNotRecorded(const std::string& why) { (void)why; }
  virtual void runFinished(const UpdateOutcome& outcome) = 0;
};

// Request counts of the units of each stage, at the fewest status polls: a sector erase with its
// write latch and two status reads (12), a 256-byte page with its latch, five data transfers and
// two status reads (28), a read-back sector in 32-byte reads of two requests each (256), an
// EEPROM piece (1).
namespace plan {
inline constexpr std::uint64_t kRequestsPerSectorErase = 12;
inline constexpr std::uint64_t kRequestsPerPage = 28;
inline constexpr std::uint64_t kPlannedPageSize = 256;  // the plan is made before the chip is known
inline constexpr std::uint64_t kRequestsPerReadBackSector = fwinfo::kSectorSize / 32 * 2;
inline constexpr std::uint64_t kRequestsPerEepromPiece = 1;
}  // namespace plan

// Whether a run is writing a camera, as the window's close guard and the removal alert ask it.
// The engine's, on the main thread: set as a run starts and as it ends.
struct RunState {
  std::int8_t downloadInProgress = 0;
  std::int8_t downloadCompleted = 0;
  double executionTime = 0.0;  // seconds, of the last completed update
  bool writing() const { return downloadInProgress != 0 && downloadCompleted != 1; }
};

class UpdateEngine {
 public:
  static constexpr const char* kQueueLabel = "com.zentravio.queue";
  static constexpr int kEepromVerifyAttempts = 3;  // verifications in all, retries included

  explicit UpdateEngine(UpdateObserver& observer);
  // Waits for every run whose camera traffic has begun; a run that has not touched the camera
  // yet is called off.
  ~UpdateEngine();
  UpdateEngine(const UpdateEngine&) = delete;
  UpdateEngine& operator=(const UpdateEngine&) = delete;

  // Sets up a run and returns at once; false when it could not even be set up (nothing was
  // touched, and no outcome follows).
  [[nodiscard]] bool start(UpdateJob job);
  // True while a run may be writing a camera.
  bool active() const;
  // Runs set up and not yet finished.
  std::size_t activeRuns();
  RunState& runState() { return state_; }
  const RunState& runState() const { return state_; }

  // The wall clock a run's time is taken from; the one step of the set-up that may throw.
  std::function<std::chrono::system_clock::time_point()> wallClock = [] { return std::chrono::system_clock::now(); };

  struct Run;

 private:
  static void finish(const std::shared_ptr<Run>& run);
  void pruneFinishedRuns();
  UpdateObserver& observer_;
  RunState state_;
  std::vector<std::shared_ptr<Run>> runs_;  // touched on the main thread only
  // Posted steps check this token, so none reaches an engine that is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// The procedures, run on a run's queue. Each reports through `events` (which posts to the main
// thread) and, on failure, fills the outcome's status, address and refusal.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  virtual void stageStarted(UpdateStage stage) = 0;
  virtual void stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) = 0;
  virtual void eepromRetrying() = 0;
  virtual void eepromVerified() = 0;
  virtual void eepromFinished() = 0;
};

namespace procedure {
RunPlan flashPlan(std::span<const std::uint8_t> image);
RunPlan eepromPlan(std::span<const std::uint8_t> image);
// Serial flash: the chip is known and the image fits it, before anything is erased.
[[nodiscard]] bool flashTakesImage(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome);
[[nodiscard]] bool eraseFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome);
[[nodiscard]] bool programFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome);
[[nodiscard]] bool verifyFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome);
// EEPROM: write keeping the identity block, verify with bounded retries, write the header.
// `unverifiedPieceFailed` carries a failed piece below the read-back zone from the writing to
// the verification.
[[nodiscard]] bool writeEeprom(std::span<const std::uint8_t> image, kvHardwareLib& hardware, RunEvents& events,
                               UpdateOutcome& outcome, std::atomic<bool>& unverifiedPieceFailed);
[[nodiscard]] bool verifyEeprom(std::span<const std::uint8_t> image, kvHardwareLib& hardware, RunEvents& events,
                                UpdateOutcome& outcome, std::atomic<bool>& unverifiedPieceFailed);
[[nodiscard]] bool finishEeprom(kvHardwareLib& hardware, RunEvents& events, UpdateOutcome& outcome);
}  // namespace procedure

}  // namespace camfw
