#pragma once
// One camera of several updated side by side: the same pipeline as a single update (arrival's
// verdict, the update engine on a queue of its own, the repair record, verification), on a
// device access object and a connection of its own, with the catalogue shared with the other
// cameras. Main thread only; the camera is written on the worker's own update queue.
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "package/Catalogue.h"
#include "update/UpdateDelegate.h"
#include "usb/UsbHost.h"

namespace camfw::fleet {

// How a camera's turn ended.
enum class WorkerResult {
  Pending,               // being judged or written
  Completed,             // written and verified
  Failed,                // written, or refused before the first erase, and not verified
  UpToDate,              // nothing to write
  NoImage,               // no catalogue image for its chip
  Unreadable,            // a request failed while it was identified: nothing was written
  CatalogueUnavailable,  // the catalogue could not be opened: nothing was written
  NotACamera,            // it did not answer as a serial-flash camera
};
// "completed", "failed", "up-to-date", "no-image", "unreadable", "error", "not-a-camera"; "" while
// pending.
const char* resultName(WorkerResult result);

struct WorkerSettings {
  std::shared_ptr<const Catalogue> catalogue;  // loaded once for every camera
  std::filesystem::path stateFolder;           // where repair records are kept; empty: the user's
  bool repairAnyPort = false;                  // a record of the camera's ids and chip on another port counts too
  bool reinstall = false;                      // write the image even when the camera reports it already
};

class CameraWorker;

// What a worker tells, on the main thread.
class WorkerListener {
 public:
  virtual ~WorkerListener() = default;
  virtual void judged(CameraWorker& worker) = 0;
  virtual void stageStarted(CameraWorker& worker, UpdateStage stage) {
    (void)worker;
    (void)stage;
  }
  virtual void progressed(CameraWorker& worker) { (void)worker; }
  // The run goes on without its repair record, or ended without its line in the run history:
  // `text` says what that means, `why` why.
  virtual void notRecorded(CameraWorker& worker, const QString& text, const std::string& why) {
    (void)worker;
    (void)text;
    (void)why;
  }
  // The turn has ended: the run's outcome is in (or nothing was to be written).
  virtual void finished(CameraWorker& worker) = 0;
};

class CameraWorker final : private DelegateEvents {
 public:
  CameraWorker(usb::DeviceInfo device, const WorkerSettings& settings, WorkerListener& listener);
  // Waits for a run that has begun writing the camera: stopping between erase and program would
  // leave it blank.
  ~CameraWorker() override;
  CameraWorker(const CameraWorker&) = delete;
  CameraWorker& operator=(const CameraWorker&) = delete;

  // Judges the camera as its arrival would: the camera is read on a thread of its own, so that
  // cameras plugged in together are read side by side, and the verdict is given on the main
  // thread. The listener hears `judged`, and `finished` too when there is nothing to write.
  void judge();
  bool judged() const { return judged_; }
  // The verdict asks for writing: an update, a repair, no firmware on the camera, or a reinstall.
  bool wantsWrite() const { return wantsWrite_; }
  // Writes the camera (the caller has the go-ahead) and returns at once; the listener hears the
  // stages and the end.
  void write();
  // A device went away; it counts only when it is this camera.
  void deviceRemoved(const usb::DeviceInfo& device);

  const usb::DeviceInfo& device() const { return device_; }
  bool writing() const { return runStarted_ && result_ == WorkerResult::Pending; }
  bool written() const { return runStarted_; }  // a run was started on the camera
  WorkerResult result() const { return result_; }
  // "offered", "repair", "no-firmware", "differs", "reinstall", "up-to-date", "no-image"; empty when the
  // camera gave no verdict.
  QString verdictName() const;
  const std::optional<ArrivalVerdict>& verdict() const { return delegate_.lastVerdict; }
  const std::optional<UpdateOutcome>& outcome() const { return outcome_; }
  QString imageName() const;
  double percent() const { return delegate_.percentage; }  // the ring's value over the whole run
  // What a window would show of this camera: its status text, the ring's percentage, the button.
  const ViewModel& view() const { return delegate_.presenter().view(); }
  UpdateStage stage() const { return stage_; }
  bool removedWhileWriting() const { return removedWhileWriting_; }
  // Its run goes on without the record that lets an interrupted update be repaired here.
  bool runNotRecorded() const { return runNotRecorded_; }
  // What the camera carries now, as far as is known: the verified image's version after a
  // completed run, the version it reported when nothing was written, nothing otherwise.
  std::optional<std::uint32_t> versionAfter() const;
  std::optional<std::uint32_t> versionBefore() const;
  // One line on how the turn ended, for the terminal.
  QString summary() const;

 private:
  // DelegateEvents
  void onCameraRemoved(const usb::DeviceInfo& device, bool alertShown) override;
  void onStageStarted(UpdateStage stage) override;
  void onStageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) override;
  void onRunNotRecorded(const QString& text, const std::string& why) override;
  void onRunNotInHistory(const std::string& why) override;
  void onUpdateFinished(const UpdateOutcome& outcome) override;

  void end(WorkerResult result);
  bool judging() const { return reader_.joinable() && !judged_; }
  void judgeReading(const ArrivalReading& reading);

  usb::DeviceInfo device_;
  WorkerSettings settings_;
  WorkerListener& listener_;
  bool judged_ = false;
  bool goneBeforeJudged_ = false;
  bool wantsWrite_ = false;
  bool reinstalling_ = false;
  bool runStarted_ = false;
  bool removedWhileWriting_ = false;
  bool runNotRecorded_ = false;
  WorkerResult result_ = WorkerResult::Pending;
  UpdateStage stage_ = UpdateStage::None;
  std::optional<UpdateOutcome> outcome_;
  UpdateDelegate delegate_;  // it goes before the rest, waiting for its run
  // The reading thread's result is posted to the main thread; this token tells it whether the
  // worker is still there.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  std::thread reader_;
};

}  // namespace camfw::fleet
