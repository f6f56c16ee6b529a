// The run of an update: a serial background queue per run, a semaphore that orders the run's
// main-thread steps against its queue steps, and a success flag that lets each step skip its
// work once an earlier one has failed. The main thread never waits: where the queue needs a
// main step to have run first, it posts that step as a continuation and waits for it itself.
#include "update/UpdateEngine.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "discovery/JsonForm.h"
#include "discovery/RunHistory.h"
#include "sflash/Retry.h"
#include "sflash/SystemLog.h"
#include "update/FairSemaphore.h"
#include "update/SerialQueue.h"
#include "usb/InterfaceHandle.h"
#include "usb/MainQueue.h"

namespace camfw {

// One run: its job, queue, semaphore and success flag. The steps hold it, so it lives until the
// last of them has run.
struct UpdateEngine::Run final : RunEvents {
  Run(UpdateJob j, UpdateObserver& o, RunState& s, std::weak_ptr<char> a)
      : job(std::move(j)), observer(o), state(s), alive(std::move(a)) {}
  const UpdateJob job;
  UpdateObserver& observer;
  RunState& state;  // the engine's: main-thread steps only, while `alive` holds
  const std::weak_ptr<char> alive;
  FairSemaphore token{0};
  bool success = false;   // queue steps only
  UpdateOutcome outcome;  // queue steps only, until the last one hands it over
  std::chrono::system_clock::time_point start;
  std::atomic<bool> started{false};    // the first main step has run: the camera may be touched
  std::atomic<bool> cancelled{false};  // called off before that, when the engine goes
  std::atomic<bool> ended{false};      // the last queue step has decided the outcome
  std::atomic<bool> unverifiedPieceFailed{false};
  std::unique_ptr<SerialQueue> queue;  // last: it is joined before the rest goes

  // Posts an observer call to the main thread, in order with the run's other events.
  template <typename F>
  void post(F call) {
    postToMain([alive = alive, observer = &observer, call = std::move(call)] {
      if (!alive.expired()) call(*observer);
    });
  }
  void stageStarted(UpdateStage stage) override {
    post([stage](UpdateObserver& o) { o.stageStarted(stage); });
  }
  void stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) override {
    post([stage, done, total](UpdateObserver& o) { o.stageProgress(stage, done, total); });
  }
  void eepromRetrying() override {
    post([](UpdateObserver& o) { o.eepromRetrying(); });
  }
  void eepromVerified() override {
    post([](UpdateObserver& o) { o.eepromVerified(); });
  }
  void eepromFinished() override {
    post([](UpdateObserver& o) { o.eepromFinished(); });
  }
  // The camera's own connection, bound on the queue so that side-by-side runs never mix cameras.
  std::shared_ptr<usb::Connection> connection() const { return job.hardware ? job.hardware->connection() : nullptr; }
  void fail(UpdateStage stage) {
    success = false;
    if (outcome.failedStage == UpdateStage::None) outcome.failedStage = stage;
  }
};

UpdateEngine::UpdateEngine(UpdateObserver& observer) : observer_(observer) {}

UpdateEngine::~UpdateEngine() {
  alive_.reset();  // main steps still queued will find the engine gone
  for (const std::shared_ptr<Run>& run : runs_) {
    // A run whose first main step never ran has not touched the camera: call it off and let
    // its waiting queue step through. A run already writing is left to finish, since stopping
    // between erase and program would leave the camera blank; the token its continuation would
    // have handed over is handed over here, as that continuation will never run.
    if (!run->started) run->cancelled = true;
    run->token.release();
  }
  for (const std::shared_ptr<Run>& run : runs_) run->queue->join();
  runs_.clear();
}

bool UpdateEngine::active() const {
  return std::any_of(runs_.begin(), runs_.end(),
                     [](const std::shared_ptr<Run>& run) { return !run->ended && !run->cancelled; });
}

std::size_t UpdateEngine::activeRuns() {
  pruneFinishedRuns();
  return runs_.size();
}

void UpdateEngine::pruneFinishedRuns() {
  std::erase_if(runs_, [](const std::shared_ptr<Run>& run) {
    if (!run->queue->finished()) return false;
    run->queue->join();
    return true;
  });
}

bool UpdateEngine::start(UpdateJob job) {
  const char* name = job.eeprom ? "-[AppDelegate execute]" : "-[AppDelegate execute_hxm4]";
  std::shared_ptr<Run> run;
  try {
    run = std::make_shared<Run>(std::move(job), observer_, state_, alive_);
    run->queue = std::make_unique<SerialQueue>(kQueueLabel);
    run->start = wallClock();
  } catch (const std::exception& e) {
    systemLog("%s - %s", name, e.what());
    return false;  // the queue, if made, ends with no step
  } catch (...) {
    systemLog("%s - %s", name, "unknown exception");
    return false;
  }
  run->outcome.eeprom = run->job.eeprom;
  run->outcome.version = run->job.version;
  pruneFinishedRuns();
  runs_.push_back(run);
  SerialQueue& queue = *run->queue;
  const RunPlan plan = run->job.eeprom ? procedure::eepromPlan(run->job.image) : procedure::flashPlan(run->job.image);

  // The window shows the run before the camera is touched.
  postToMain([run, plan] {
    if (run->alive.expired() || run->cancelled) return;
    run->started = true;
    run->state.downloadInProgress = 1;
    run->state.downloadCompleted = 0;
    run->observer.runStarting(plan);
    run->token.release();
  });

  // Before the camera is first changed: should the run never be verified, the next arrival of
  // this camera is offered the update again whatever its header says. A record that cannot be
  // written does not stop the update; the flash's own headers are written last and cover most
  // interruptions.
  const auto recordStart = [](Run& r) {
    RepairRecord record = r.job.record;
    record.time = repairRecordTime();
    std::string error;
    if (!RepairStore(r.job.stateFolder).save(record, &error)) {
      systemLog("camfw: the update is not recorded: %s", error.c_str());
      r.outcome.notRecorded = true;
      r.post([error](UpdateObserver& o) { o.runNotRecorded(error); });
    }
  };

  const std::span<const std::uint8_t> image = run->job.image;
  if (!run->job.eeprom) {
    queue.async([run, image, recordStart] {
      const usb::ConnectionScope bound(run->connection());
      run->token.acquire();
      if (run->cancelled) {
        run->token.release();
        return;
      }
      startRetryAccount();  // every queue step of the run runs on this thread
      // A camera refused before the first erase is as it was: nothing to record.
      if (!run->job.imageRefusal.empty()) {
        run->outcome.refusal = run->job.imageRefusal;
        run->success = false;
      } else {
        run->success = procedure::flashTakesImage(image, *run, run->outcome);
      }
      if (run->success) {
        recordStart(*run);
        run->success = procedure::eraseFlash(image, *run, run->outcome);
      }
      if (!run->success) run->fail(UpdateStage::Erase);
      // Programming starts once the main thread has shown its stage: the continuation hands the
      // token on, and the next queue step waits for it, never the main thread.
      const bool go = run->success;
      postToMain([run, go] {
        if (!run->alive.expired() && go) run->observer.stageStarted(UpdateStage::Program);
        run->token.release();
      });
    });
    queue.async([run, image] {
      const usb::ConnectionScope bound(run->connection());
      run->token.acquire();
      if (run->success && !run->cancelled) {
        run->success = procedure::programFlash(image, *run, run->outcome);
        if (!run->success) run->fail(UpdateStage::Program);
      }
      if (run->success && !run->cancelled) {
        run->success = procedure::verifyFlash(image, *run, run->outcome);
        if (!run->success) run->fail(UpdateStage::Verify);
      }
      run->token.release();
    });
  } else {
    queue.async([run, image, recordStart] {
      const usb::ConnectionScope bound(run->connection());
      run->token.acquire();  // kept: the EEPROM run has no further main steps to order
      if (run->cancelled) return;
      startRetryAccount();  // every queue step of the run runs on this thread
      const std::shared_ptr<kvHardwareLib> hardware = run->job.hardware;
      if (!hardware || !run->job.imageRefusal.empty()) {
        run->outcome.refusal = run->job.imageRefusal;
        run->fail(UpdateStage::EepromWrite);
        return;
      }
      recordStart(*run);
      run->success = procedure::writeEeprom(image, *hardware, *run, run->outcome, run->unverifiedPieceFailed);
      if (!run->success) {
        run->fail(UpdateStage::EepromWrite);
        return;
      }
      run->success = procedure::verifyEeprom(image, *hardware, *run, run->outcome, run->unverifiedPieceFailed);
      if (!run->success) {
        run->fail(UpdateStage::EepromVerify);
        return;
      }
      // The closing write is what makes the EEPROM image whole: a failure there is no success.
      run->success = procedure::finishEeprom(*hardware, *run, run->outcome);
      if (!run->success) run->fail(UpdateStage::EepromWrite);
    });
  }
  queue.async([run] { finish(run); });
  queue.close();
  return true;
}

namespace {

// One finished run as the history keeps it.
QJsonObject historyLine(const UpdateJob& job, const UpdateOutcome& outcome) {
  QJsonObject o;
  o["format"] = json::kFormat;
  o["time"] = QString::fromStdString(repairRecordTime());
  o["family"] = QString::fromStdString(job.record.family);
  if (job.device) {
    o["device"] = json::device(*job.device);
  } else {
    usb::DeviceInfo known;
    known.vid = job.record.vid;
    known.pid = job.record.pid;
    known.location = job.record.port;
    o["device"] = json::device(known);
  }
  o["chip_id"] = json::chipId(job.record.chipId);
  o["image"] = json::orNull(QString::fromStdString(job.record.image));
  o["versions"] = json::versions(
      job.versionBefore, outcome.completed ? std::optional<std::uint32_t>(job.version) : std::nullopt, job.version);
  o["result"] = outcome.completed ? QStringLiteral("completed") : QStringLiteral("failed");
  o["stage"] = outcome.completed ? QJsonValue(QJsonValue::Null)
                                 : QJsonValue(QString::fromLatin1(stageName(outcome.failedStage)));
  o["usb_status"] =
      json::usbStatus(outcome.failedStatus != usb::kIOReturnSuccess ? std::optional<std::uint32_t>(outcome.failedStatus)
                                                                    : std::nullopt);
  o["failed_address"] = json::flashAddress(outcome.failedAddress);
  o["retries"] = static_cast<qint64>(outcome.retries);
  o["execution_time"] = outcome.executionTime;
  return o;
}

}  // namespace

// The last queue step: a verified run needs no repair, on this port or on the one its record
// named; then the outcome goes to the main thread.
void UpdateEngine::finish(const std::shared_ptr<Run>& run) {
  if (run->cancelled) {
    run->ended = true;
    return;
  }
  UpdateOutcome outcome = run->outcome;
  outcome.completed = run->success;
  outcome.retries = retriesTaken();
  if (outcome.completed) {
    outcome.failedStage = UpdateStage::None;
    outcome.failedStatus = usb::kIOReturnSuccess;
    outcome.failedAddress.reset();
    const RepairStore store(run->job.stateFolder);
    std::string error;
    if (!store.remove(run->job.record, &error)) systemLog("camfw: %s", error.c_str());
    if (run->job.repaired && !store.remove(*run->job.repaired, &error)) systemLog("camfw: %s", error.c_str());
  } else {
    char address[32] = "";
    if (outcome.failedAddress) std::snprintf(address, sizeof address, " at address 0x%06X", *outcome.failedAddress);
    systemLog("camfw: the update failed at the %s stage: USB status %08x%s", stageName(outcome.failedStage),
              outcome.failedStatus, address);
  }
  outcome.executionTime = std::chrono::duration<double>(std::chrono::system_clock::now() - run->start).count();
  std::string error;
  if (!RunHistory(run->job.stateFolder).append(historyLine(run->job, outcome), &error)) {
    systemLog("camfw: the run is not in the history: %s", error.c_str());
    outcome.notInHistory = error;
  }
  run->ended = true;
  postToMain([run, outcome] {
    if (run->alive.expired()) return;
    if (outcome.completed) {
      run->state.executionTime = outcome.executionTime;
      run->state.downloadCompleted = 1;
    }
    // A failed run no longer counts as running, so that unplugging the camera now resets the
    // window like any removal.
    run->state.downloadInProgress = 0;
    run->observer.runFinished(outcome);
  });
}

}  // namespace camfw
