#pragma once
// The update: the confirmation, the two pipelines and the procedures of both camera families.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "discovery/DiscoveryDelegate.h"

namespace camfw {

// The stages of an update, as the failure text and the command line name them.
enum class UpdateStage { None, Erase, Program, Verify, EepromWrite, EepromVerify };

// The strings-table key of a stage's text ("Update_Stage_Erase", ...); null for None.
const char* stageKey(UpdateStage stage);
// A short name for programs and logs: "erase", "program", "verify", "eeprom-write",
// "eeprom-verify"; "" for None.
const char* stageName(UpdateStage stage);

// How a run ended.
struct UpdateOutcome {
  bool eeprom = false;         // execute (EEPROM family) rather than execute_hxm4
  bool completed = false;      // every stage passed and the completion text was shown
  UpdateStage failedStage = UpdateStage::None;
  std::uint32_t version = 0;   // binVersion when the run was set up
  double executionTime = 0;    // seconds from set-up to the end of the run
  QString text;                // the completion or the failure text
};

class UpdateDelegate : public DiscoveryDelegate {
 public:
  static constexpr const char* kQueueLabel = "com.zentravio.queue";
  static constexpr int kEepromVerifyAttempts = 3;  // verifications in all, retries included

  UpdateDelegate();
  // Waits for every run whose camera traffic has begun; a run that has not touched the camera
  // yet is called off.
  ~UpdateDelegate() override;

  // The update button's action: asks for confirmation in a sheet, then runs execute_hxm4.
  void Patch_Firmware(void* sender);
  // The same confirmation sheet, starting `start` when the first button answers.
  void beginUpdateConfirmation(std::function<void()> start);
  // The serial-flash and the EEPROM pipelines; each sets up a run and returns at once.
  void execute_hxm4();
  void execute();

  // Serial-flash procedure (on the run's queue). The check refuses, before anything is erased,
  // a chip that identification does not know or that the image does not fit (lastRefusal).
  bool flashTakesSelectedImage();
  bool spi_erase_firmware();
  bool spi_update_firmware();
  bool spi_verify_firmware();

  // EEPROM procedure (on the run's queue)
  bool update_firmware();
  bool verify_firmware();
  bool finalizing_firmware();

  // Runs set up and not yet finished.
  std::size_t activeRuns();
  bool updateActive() override;

  // Why the last serial-flash run refused the camera before erasing anything, in one line of
  // English (an image larger than the flash chip, a chip that identification does not know);
  // empty when it did not. Such a run fails at its erase stage with the camera untouched.
  // Safe from any thread.
  std::string lastRefusal() const;

 protected:
  // The run as it goes. These run on the main thread, in order with the status and progress
  // texts posted around them; the command line draws its progress bars from them. `done` and
  // `total` count sectors (erase) or bytes (the other stages).
  virtual void onStageStarted(UpdateStage stage) { (void)stage; }
  virtual void onStageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) {
    (void)stage;
    (void)done;
    (void)total;
  }
  virtual void onUpdateFinished(const UpdateOutcome& outcome) { (void)outcome; }

  // The wall-clock time a run starts at; the one step of the set-up that may throw.
  virtual std::chrono::system_clock::time_point wallClockNow();

 private:
  struct Run;
  void setUpRun(bool eeprom);
  void recordRunStart(Run& run);
  void postStageStarted(UpdateStage stage);
  void postStageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total);
  void finishRun(const std::shared_ptr<Run>& run);
  void pruneFinishedRuns();
  const std::vector<std::uint8_t>* selectedImage() const;
  bool verifyEepromOnce(bool* refused);
  void setLastRefusal(std::string why);

  // Set by update_firmware when a piece below the verified zone (EEPROM addresses under 356)
  // failed to write; the verification then counts it as a difference.
  std::atomic<bool> unverifiedPieceFailed_{false};
  mutable std::mutex refusalMutex_;
  std::string lastRefusal_;  // guarded by refusalMutex_
  std::vector<std::shared_ptr<Run>> runs_;  // touched on the main thread only
  // Posted steps check this token, so none runs on a delegate that is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace camfw
