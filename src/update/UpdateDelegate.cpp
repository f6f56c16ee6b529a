/*
 * Joins camera discovery, the presenter and the update engine for one camera. What discovery finds
 * goes to the presenter first and then to the `events` listener, if there is one. A press of the
 * button leads through the confirmation to setUpRun, which gathers the session's state into a job
 * for the engine; the engine's reports come back through the run and stage callbacks in the same
 * order, presenter before listener. The single-stage methods bypass the engine and run a procedure
 * on the calling thread, leaving any refusal in lastRefusal_.
 */
#include "update/UpdateDelegate.h"

#include "sflash/SystemLog.h"

namespace camfw {
namespace {

// Events of a stage run by itself on the calling thread: nobody to tell.
class NoEvents final : public RunEvents {
 public:
  void stageStarted(UpdateStage) override {}
  void stageProgress(UpdateStage, std::uint64_t, std::uint64_t) override {}
  void eepromRetrying() override {}
  void eepromVerified() override {}
  void eepromFinished() override {}
};

}  // namespace

UpdateDelegate::UpdateDelegate() = default;

UpdateDelegate::~UpdateDelegate() = default;

// --- start-up and termination ----------------------------------------------------------------

void UpdateDelegate::applicationDidFinishLaunching() {
  presenter_.startUp();
  downloadInProgress = 0;
  downloadCompleted = 0;
  runLoopSource = false;
  percentage = 0.0;
  // -1 means that no image is selected; loadSelectedImage and setUpRun both test for a negative
  // index before using it.
  binIndex = -1;
  binVersion = 0;
  chipID = 0;
  deviceEstablished = false;
  forceUpdate = false;
  myHardware = std::make_shared<kvHardwareLib>();
  prepareData();
  // Needs prepareData to have run, since the error is read from the catalogue. Start-up goes on
  // regardless, so cameras are still watched when the package could not be opened.
  if (!catalogueError().empty()) presenter_.catalogueUnavailable();
  // Last: cameras already attached are judged on the catalogue. Left unchecked on purpose: a
  // host that cannot be watched leaves the window as it is, asking for a camera.
  (void)registerForUSBNotifications();
}

void UpdateDelegate::applicationWillTerminate() { unregisterForUSBNotifications(); }

// --- what discovery found ----------------------------------------------------------------------

void UpdateDelegate::verdictReached(ArrivalVerdict& verdict) {
  // The presenter also writes its text into the verdict, so the copy in lastVerdict has to be
  // taken afterwards, and before any listener is told to look at it.
  presenter_.showVerdict(verdict);
  lastVerdict = verdict;
  if (!events) return;
  if (verdict.offered()) {
    events->onOfferShown();
  } else if (verdict.kind == VerdictKind::Unreadable || verdict.kind == VerdictKind::CatalogueUnavailable) {
    events->onNoVerdictShown();
  } else {
    events->onUpToDateShown();
  }
}

void UpdateDelegate::deviceSilent(const usb::DeviceInfo& device) {
  if (events) events->onDeviceSilent(device);
}

void UpdateDelegate::cameraRemoved(const usb::DeviceInfo& device) {
  percentage = 0.0;
  // Read once, so that the presenter and the listener are given the same answer.
  const bool updateRunning = engine_.runState().writing();
  presenter_.cameraRemoved(updateRunning);
  if (events) events->onCameraRemoved(device, updateRunning);
}

// --- the update ----------------------------------------------------------------------------------

void UpdateDelegate::Patch_Firmware(void* sender) {
  (void)sender;
  if (presenter_.tryAgainShown()) {
    // The failed camera is judged as if it had just arrived: a record of the unfinished run
    // makes it a repair. Nothing is written until the user confirms that.
    presenter_.leaveTryAgain();
    presenter_.disableButton();
    // Only an established session is released, but the flag is cleared either way, so
    // evaluateAttached never starts with the failed session still marked as established.
    if (deviceEstablished && myHardware) myHardware->custom_dealloc();
    deviceEstablished = false;
    discovery_.evaluateAttached();
    return;
  }
  // The session is read when the sheet is answered, not when the button is pressed: setUpRun runs
  // only from this callback.
  beginUpdateConfirmation([this] { execute_hxm4(); });
}

void UpdateDelegate::execute_hxm4() { setUpRun(false); }

void UpdateDelegate::execute() { setUpRun(true); }

std::shared_ptr<const std::vector<std::uint8_t>> UpdateDelegate::loadSelectedImage(std::string* why) const {
  // Must come before the cast below: -1 as a std::size_t would become a huge index.
  if (binIndex < 0) {
    *why = "no image is selected for the camera";
    return nullptr;
  }
  return catalogueImage(catalogue(), static_cast<std::size_t>(binIndex), why);
}

std::span<const std::uint8_t> UpdateDelegate::selectedImage() const {
  std::string why;
  // The returned span points into heldImage_, so the next call may free the bytes under an earlier
  // span. A failed load drops its reason and gives an empty span, which the caller's procedure
  // then receives.
  heldImage_ = loadSelectedImage(&why);
  if (!heldImage_) return {};
  return *heldImage_;
}

bool UpdateDelegate::setUpRun(bool eeprom) {
  UpdateJob job;
  job.eeprom = eeprom;
  // Read afresh for every run: what is written is what was checked just now.
  std::string why;
  job.imageHeld = loadSelectedImage(&why);
  if (job.imageHeld) {
    job.image = *job.imageHeld;
  } else {
    // A failed load does not end the set-up here: the job still goes to the engine, carrying the
    // reason instead of an image.
    job.imageRefusal = why;
  }
  job.hardware = myHardware;
  job.version = binVersion;
  job.stateFolder = launchOptions.stateFolder;
  // What identifies the camera even after its flash is broken, taken now on the main thread.
  job.record.family = eeprom ? "eeprom" : "hxm4";
  // The port is known only from the connected device; the fallback to the hardware object fills in
  // just the vendor and product IDs.
  if (connectedDevice) {
    job.record.vid = connectedDevice->vid;
    job.record.pid = connectedDevice->pid;
    job.record.port = connectedDevice->location;
  } else if (myHardware) {
    job.record.vid = myHardware->GetVendorID();
    job.record.pid = myHardware->GetProductID();
  }
  if (!eeprom) job.record.chipId = chipID;
  if (binIndex >= 0 && static_cast<std::size_t>(binIndex) < UnzippedBinFileNames().size()) {
    job.record.image = UnzippedBinFileNames()[static_cast<std::size_t>(binIndex)];
  }
  job.record.version = binVersion;
  if (lastVerdict && lastVerdict->repair) job.repaired = lastVerdict->repair;
  job.device = connectedDevice;
  // A version set by the caller wins over the verdict's. Verdicts of kind NoFirmware or Unreadable
  // supply none, and versionBefore is then left unset here.
  if (cameraVersionBefore) {
    job.versionBefore = cameraVersionBefore;
  } else if (lastVerdict && lastVerdict->kind != VerdictKind::NoFirmware &&
             lastVerdict->kind != VerdictKind::Unreadable) {
    job.versionBefore = lastVerdict->deviceVersion;
  }
  // Cleared before the start, so a refusal from an earlier run cannot be taken for this one's;
  // runFinished fills it in again.
  lastRefusal_.clear();
  return engine_.start(std::move(job));
}

void UpdateDelegate::runStarting(const RunPlan& plan) { presenter_.runStarting(plan); }

void UpdateDelegate::runNotRecorded(const std::string& why) {
  const QString text = presenter_.runNotRecorded();
  if (events) events->onRunNotRecorded(text, why);
}

void UpdateDelegate::stageStarted(UpdateStage stage) {
  presenter_.stageStarted(stage);
  if (events) events->onStageStarted(stage);
}

void UpdateDelegate::stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) {
  presenter_.stageProgress(stage, done, total);
  if (events) events->onStageProgress(stage, done, total);
}

void UpdateDelegate::runFinished(const UpdateOutcome& finished) {
  // Copied because the engine's outcome is const, while listeners need it with the presenter's
  // text added.
  UpdateOutcome outcome = finished;
  outcome.text = presenter_.runFinished(outcome, connectedDevice.has_value());
  lastRefusal_ = outcome.refusal;
  if (events && !outcome.notInHistory.empty()) events->onRunNotInHistory(outcome.notInHistory);
  if (events) events->onUpdateFinished(outcome);
  // Last, because a waiting arrival can bring a new verdict that replaces lastVerdict and the
  // window's text; the outcome has to be shown and reported first.
  evaluateDeferredArrivals();
}

// --- one stage by itself ---------------------------------------------------------------------

bool UpdateDelegate::runStage(const std::function<bool(RunEvents&, UpdateOutcome&)>& stage) {
  // The flash procedures take no hardware argument, so the connection has to be bound before the
  // stage runs; it stays bound until this method returns.
  const usb::ConnectionScope bound(myHardware ? myHardware->connection() : nullptr);
  NoEvents none;
  UpdateOutcome outcome;
  const bool ok = stage(none, outcome);
  // A stage without a refusal leaves the earlier one standing, so lastRefusal_ may stem from a
  // previous stage.
  if (!outcome.refusal.empty()) lastRefusal_ = outcome.refusal;
  return ok;
}

bool UpdateDelegate::flashTakesSelectedImage() {
  lastRefusal_.clear();
  // The lambda copies only the span; heldImage_ keeps the bytes alive while the stage runs.
  const auto image = selectedImage();
  return runStage([image](RunEvents& e, UpdateOutcome& o) { return procedure::flashTakesImage(image, e, o); });
}

bool UpdateDelegate::spi_erase_firmware() {
  const auto image = selectedImage();
  return runStage([image](RunEvents& e, UpdateOutcome& o) { return procedure::eraseFlash(image, e, o); });
}

bool UpdateDelegate::spi_update_firmware() {
  const auto image = selectedImage();
  return runStage([image](RunEvents& e, UpdateOutcome& o) { return procedure::programFlash(image, e, o); });
}

bool UpdateDelegate::spi_verify_firmware() {
  const auto image = selectedImage();
  return runStage([image](RunEvents& e, UpdateOutcome& o) { return procedure::verifyFlash(image, e, o); });
}

bool UpdateDelegate::update_firmware() {
  const auto image = selectedImage();
  // This handle keeps the hardware object alive through the stage even if myHardware is replaced
  // meanwhile.
  const std::shared_ptr<kvHardwareLib> hardware = myHardware;
  if (!hardware) return false;
  return runStage([&](RunEvents& e, UpdateOutcome& o) {
    // verify_firmware passes the same flag to verifyEeprom, so what the write leaves in it is
    // still there for the check.
    return procedure::writeEeprom(image, *hardware, e, o, unverifiedPieceFailed_);
  });
}

bool UpdateDelegate::verify_firmware() {
  const auto image = selectedImage();
  const std::shared_ptr<kvHardwareLib> hardware = myHardware;
  if (!hardware) return false;
  return runStage([&](RunEvents& e, UpdateOutcome& o) {
    return procedure::verifyEeprom(image, *hardware, e, o, unverifiedPieceFailed_);
  });
}

bool UpdateDelegate::finalizing_firmware() {
  const std::shared_ptr<kvHardwareLib> hardware = myHardware;
  if (!hardware) return false;
  // Capturing by reference is enough, as runStage calls the stage before it returns. No image is
  // loaded for this step.
  return runStage([&](RunEvents& e, UpdateOutcome& o) { return procedure::finishEeprom(*hardware, e, o); });
}

}  // namespace camfw
