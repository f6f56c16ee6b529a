// The confirmation sheet and the two update pipelines: a serial background queue per run, a
// semaphore that orders the run's main-thread steps against its queue steps, and a success
// flag that lets each step skip its work once an earlier one has failed.
#include "update/UpdateDelegate.h"
#include "update/FairSemaphore.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "usb/MainQueue.h"
#include "sflash/SystemLog.h"
#include "update/SerialQueue.h"

namespace camfw {
namespace {

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

}  // namespace

const char* stageKey(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::Erase: return "Update_Stage_Erase";
    case UpdateStage::Program: return "Update_Stage_Program";
    case UpdateStage::Verify: return "Update_Stage_Verify";
    case UpdateStage::EepromWrite: return "Update_Stage_EEPROM_Write";
    case UpdateStage::EepromVerify: return "Update_Stage_EEPROM_Verify";
    case UpdateStage::None: break;
  }
  return nullptr;
}

const char* stageName(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::Erase: return "erase";
    case UpdateStage::Program: return "program";
    case UpdateStage::Verify: return "verify";
    case UpdateStage::EepromWrite: return "eeprom-write";
    case UpdateStage::EepromVerify: return "eeprom-verify";
    case UpdateStage::None: break;
  }
  return "";
}

// One run of a pipeline: its queue, its semaphore and its success flag. The steps hold it, so
// it lives until the last of them has run.
struct UpdateDelegate::Run {
  explicit Run(bool isEeprom) : eeprom(isEeprom) {}
  const bool eeprom;
  FairSemaphore token{0};
  bool success = false;                          // queue steps only
  UpdateStage failedStage = UpdateStage::None;   // queue steps only
  std::chrono::system_clock::time_point start;
  std::uint32_t version = 0;
  std::atomic<bool> started{false};    // M1 has run: from now on the camera may be touched
  std::atomic<bool> cancelled{false};  // called off before M1, when the delegate goes
  std::atomic<bool> ended{false};      // the last queue step has decided the outcome
  RepairRecord record;                 // written before the camera is first changed
  std::optional<RepairRecord> repaired;  // the record (maybe of another port) this run repairs
  std::unique_ptr<SerialQueue> queue;  // last: it is joined before the rest goes
};

UpdateDelegate::UpdateDelegate() = default;

UpdateDelegate::~UpdateDelegate() {
  alive_.reset();  // main steps still queued will find the delegate gone
  for (const std::shared_ptr<Run>& run : runs_) {
    // A run whose first main step never ran has not touched the camera: call it off and let
    // its waiting queue step through. A run already writing is left to finish, since stopping
    // between erase and program would leave the camera blank.
    if (!run->started) {
      run->cancelled = true;
      run->token.release();
    }
  }
  for (const std::shared_ptr<Run>& run : runs_) run->queue->join();
  runs_.clear();
}

std::chrono::system_clock::time_point UpdateDelegate::wallClockNow() { return std::chrono::system_clock::now(); }

bool UpdateDelegate::updateActive() {
  return std::any_of(runs_.begin(), runs_.end(),
                     [](const std::shared_ptr<Run>& run) { return !run->ended && !run->cancelled; });
}

std::size_t UpdateDelegate::activeRuns() {
  pruneFinishedRuns();
  return runs_.size();
}

void UpdateDelegate::pruneFinishedRuns() {
  std::erase_if(runs_, [](const std::shared_ptr<Run>& run) {
    if (!run->queue->finished()) return false;
    run->queue->join();
    return true;
  });
}

// --- confirmation -----------------------------------------------------------------------------

void UpdateDelegate::Patch_Firmware(void* sender) {
  (void)sender;
  beginUpdateConfirmation([this] { execute_hxm4(); });
}

void UpdateDelegate::beginUpdateConfirmation(std::function<void()> start) {
  if (!alerts) return;
  std::unique_ptr<ui::Alert> alert = alerts->newAlert();
  alert->addButtonWithTitle(L("Button_OK"));
  alert->addButtonWithTitle(L("Button_Cancel"));
  alert->setMessageText(L("Status_Msg_Proceed_To_Update"));
  alert->setInformativeText(L("Status_Msg_Proceed_To_Update_Warning"));
  alert->setAlertStyle(ui::kAlertStyleCritical);
  std::weak_ptr<char> alive = alive_;
  alert->beginSheetModalForWindow(window(), [alive, start = std::move(start)](int returnCode) {
    if (alive.expired()) return;
    if (returnCode == ui::kAlertFirstButtonReturn && start) start();
  });
}

// --- pipelines --------------------------------------------------------------------------------

void UpdateDelegate::execute_hxm4() { setUpRun(false); }

void UpdateDelegate::execute() { setUpRun(true); }

void UpdateDelegate::setUpRun(bool eeprom) {
  const char* name = eeprom ? "-[AppDelegate execute]" : "-[AppDelegate execute_hxm4]";
  std::shared_ptr<Run> run;
  try {
    run = std::make_shared<Run>(eeprom);
    run->queue = std::make_unique<SerialQueue>(kQueueLabel);
    run->start = wallClockNow();
  } catch (const std::exception& e) {
    systemLog("%s - %s", name, e.what());
    return;  // the queue, if made, ends with no step
  } catch (...) {
    systemLog("%s - %s", name, "unknown exception");
    return;
  }
  run->version = binVersion;
  // What identifies the camera even after its flash is broken, taken now on the main thread.
  run->record.family = eeprom ? "eeprom" : "hxm4";
  if (connectedDevice) {
    run->record.vid = connectedDevice->vid;
    run->record.pid = connectedDevice->pid;
    run->record.port = connectedDevice->location;
  } else if (myHardware) {
    run->record.vid = myHardware->GetVendorID();
    run->record.pid = myHardware->GetProductID();
  }
  if (!eeprom) run->record.chipId = chipID;
  if (const std::int32_t index = binIndex; index >= 0 && static_cast<std::size_t>(index) < UnzippedBinFileNames.size()) {
    run->record.image = UnzippedBinFileNames[static_cast<std::size_t>(index)];
  }
  run->record.version = binVersion;
  if (lastVerdict && lastVerdict->repair) run->repaired = lastVerdict->repair;
  pruneFinishedRuns();
  runs_.push_back(run);

  const std::weak_ptr<char> alive = alive_;
  SerialQueue& queue = *run->queue;

  // M1: the button goes and the layout changes before the camera is touched.
  postToMain([this, alive, run] {
    if (alive.expired() || run->cancelled) return;
    run->started = true;
    if (button_update) {
      button_update->setEnabled(false);
      button_update->setHidden(true);
    }
    if (run->eeprom) {
      resize_app_window(true, true);
    } else {
      resize_app_window(false, true);
    }
    run->token.release();
  });

  if (!eeprom) {
    queue.async([this, run] {  // Q1
      run->token.acquire();
      if (!run->cancelled) {
        downloadInProgress = 1;
        downloadCompleted = 0;
        // A camera refused before the first erase is as it was: nothing to record.
        run->success = flashTakesSelectedImage();
        if (run->success) {
          recordRunStart(*run);
          run->success = spi_erase_firmware();
        }
        if (!run->success) run->failedStage = UpdateStage::Erase;
      }
      run->token.release();
    });
    postToMain([this, alive, run] {  // M2: blocks the main thread while a queue step holds the token
      if (alive.expired()) return;
      run->token.acquire();
      resize_app_window(true, true);
      run->token.release();
    });
    queue.async([this, run] {  // Q2
      run->token.acquire();
      if (run->success && !run->cancelled) {
        run->success = spi_update_firmware();
        if (!run->success) run->failedStage = UpdateStage::Program;
      }
      run->token.release();
    });
    queue.async([this, run] {  // Q3
      run->token.acquire();
      if (run->success && !run->cancelled) {
        run->success = spi_verify_firmware();
        if (!run->success) run->failedStage = UpdateStage::Verify;
      }
      run->token.release();
    });
    queue.async([this, run] { finishRun(run); });  // Q4
  } else {
    queue.async([this, run] {  // Q1 keeps the token
      run->token.acquire();
      if (run->cancelled) return;
      downloadInProgress = 1;
      downloadCompleted = 0;
      recordRunStart(*run);
      run->success = update_firmware();
      if (!run->success) run->failedStage = UpdateStage::EepromWrite;
    });
    queue.async([this, run] {  // Q2
      if (run->success && !run->cancelled) {
        run->success = verify_firmware();
        if (!run->success) run->failedStage = UpdateStage::EepromVerify;
      }
    });
    queue.async([this, run] {  // Q3
      if (run->success && !run->cancelled && !finalizing_firmware()) {
        // The closing write is what makes the EEPROM image whole: a failure there is no success.
        run->success = false;
        run->failedStage = UpdateStage::EepromWrite;
      }
      finishRun(run);
    });
  }
  queue.close();
}

// Before the camera is first changed: should the run never be verified, the next arrival of
// this camera is offered the update again whatever its header says. A record that cannot be
// written does not stop the update; the flash's own headers are written last and cover most
// interruptions.
void UpdateDelegate::recordRunStart(Run& run) {
  run.record.time = repairRecordTime();
  std::string error;
  if (!repairStore().save(run.record, &error)) systemLog("camfw: the update is not recorded: %s", error.c_str());
}

// The last queue step: the completion when every stage passed, else the failure text.
void UpdateDelegate::finishRun(const std::shared_ptr<Run>& run) {
  if (run->cancelled) {
    run->ended = true;
    return;
  }
  if (run->success) {
    // Verified: the camera needs no repair, on this port or on the one the record named.
    const RepairStore store = repairStore();
    std::string error;
    if (!store.remove(run->record, &error)) systemLog("camfw: %s", error.c_str());
    if (run->repaired && !store.remove(*run->repaired, &error)) systemLog("camfw: %s", error.c_str());
  }
  run->ended = true;
  UpdateOutcome outcome;
  outcome.eeprom = run->eeprom;
  outcome.version = run->version;
  outcome.executionTime = std::chrono::duration<double>(std::chrono::system_clock::now() - run->start).count();
  const std::weak_ptr<char> alive = alive_;

  if (run->success) {
    executionTime = outcome.executionTime;
    outcome.completed = true;
    outcome.text = run->eeprom ? QStringLiteral("Firmware update completed. Please reconnect your device. ")
                               : L("Status_Msg_Update_Completed").arg(QString::asprintf("%06X", run->version));
    update_progress_bar(static_cast<float>(percentage.load()), outcome.text);
    downloadCompleted = 1;
    downloadInProgress = 0;
    postToMain([this, alive, outcome] {
      if (alive.expired()) return;
      onUpdateFinished(outcome);
      evaluateDeferredArrivals();
    });
    return;
  }

  // A failed run says so and no longer counts as running, so that unplugging the camera now
  // resets the window like any removal. The flag is cleared on the main thread, after any
  // removal that was already on its way there: that one still raises the alert.
  outcome.failedStage = run->failedStage;
  const char* key = stageKey(run->failedStage);
  outcome.text = L("Status_Msg_Update_Failed").arg(key ? L(key) : QString());
  postToMain([this, alive, outcome] {
    if (alive.expired()) return;
    if (progressText) progressText->setStringValue(outcome.text);
    downloadInProgress = 0;
    onUpdateFinished(outcome);
    evaluateDeferredArrivals();
  });
}

void UpdateDelegate::postStageStarted(UpdateStage stage) {
  const std::weak_ptr<char> alive = alive_;
  postToMain([this, alive, stage] {
    if (alive.expired()) return;
    onStageStarted(stage);
  });
}

void UpdateDelegate::postStageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) {
  const std::weak_ptr<char> alive = alive_;
  postToMain([this, alive, stage, done, total] {
    if (alive.expired()) return;
    onStageProgress(stage, done, total);
  });
}

const std::vector<std::uint8_t>* UpdateDelegate::selectedImage() const {
  const std::int32_t index = binIndex;  // one read: removal handling may reset it meanwhile
  if (index < 0 || static_cast<std::size_t>(index) >= UnzippedBinFileData.size()) return nullptr;
  return &UnzippedBinFileData[static_cast<std::size_t>(index)];
}

}  // namespace camfw
