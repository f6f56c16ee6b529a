#pragma once
// What `camfw update --all` and `camfw station` share: the catalogue loaded once, one worker per
// camera, the host's removals passed on to the workers, a line per camera on the terminal, and
// each camera's result in JSON.
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/Common.h"
#include "fleet/CameraWorker.h"

namespace camfw::cli {

// "1-2 (1:4, 1234:5678, serial A1B2)": the port first, as the operator finds the camera by it.
QString cameraLabel(const usb::DeviceInfo& device);
// One camera's verdict and result, as `camfw update --json` gives them for one camera.
QJsonObject workerJson(const fleet::CameraWorker& worker);
// A result that needs the operator: a failed run, a camera that could not be read, no image.
bool needsAttention(const fleet::CameraWorker& worker);

// One status line per camera. On a terminal the lines stay in place below the messages and are
// redrawn as the cameras go on; otherwise each change of stage and each end is a line of its own.
class CameraLines {
 public:
  explicit CameraLines(std::FILE* out);
  ~CameraLines();
  CameraLines(const CameraLines&) = delete;
  CameraLines& operator=(const CameraLines&) = delete;

  // A message above the camera lines.
  void message(const QString& text);
  // The same on standard error (refusals and failures).
  void warn(const QString& text);
  // Shows a camera's line; `final` when the camera's turn has ended (on a terminal the line then
  // leaves the live block as a message, when `keepFinished` is false).
  void show(const fleet::CameraWorker& worker, bool final = false);
  void remove(const fleet::CameraWorker& worker);
  // Leaves the lines on the screen as they are; what follows is printed below them.
  void settle();
  bool keepFinished = true;  // update --all keeps every camera's line; the station lets them go

 private:
  struct Line {
    const fleet::CameraWorker* worker;
    QString text;
    QString plainState;  // what the last plain line said, without the percentage
    bool stale = false;  // the camera moved on since `text` was made
    // What `plainState` was made from: while it stays, only the percentage can have moved.
    struct Key {
      fleet::WorkerResult result = fleet::WorkerResult::Pending;
      bool writing = false;
      UpdateStage stage = UpdateStage::None;
      bool operator==(const Key&) const = default;
    } key;
  };
  QString stateOf(const fleet::CameraWorker& worker) const;
  QString textOf(const fleet::CameraWorker& worker, const QString& state) const;
  void clearBlock();
  void drawBlock();
  std::FILE* out_;
  bool tty_;
  std::vector<Line> lines_;
  std::size_t drawn_ = 0;  // lines of the live block on the screen
  std::uint64_t lastDrawNs_ = 0;
};

// The catalogue as start-up loads it, once for every camera. On failure says why in `error`.
std::shared_ptr<const Catalogue> loadSharedCatalogue(const CommonOptions& options, std::string* error);

// The cameras of one command: a worker per attachment, judged when it is added, and the host's
// removals passed on. Arrivals go to `arrived` while watching for them.
class CameraFleet final : public fleet::WorkerListener {
 public:
  explicit CameraFleet(fleet::WorkerSettings settings) : settings_(std::move(settings)) {}
  ~CameraFleet() override;

  // Starts watching the host; returns the devices attached now.
  bool watch(std::vector<usb::DeviceInfo>* attached);
  void stopWatching();
  std::function<void(const usb::DeviceInfo&)> arrived;  // empty: arrivals are ignored

  // A worker for this attachment, judged at once; null when the attachment already has one.
  fleet::CameraWorker* add(const usb::DeviceInfo& device);
  // Drops the worker of an attachment whose turn has ended.
  void forget(const fleet::CameraWorker& worker);
  const std::vector<std::unique_ptr<fleet::CameraWorker>>& workers() const { return workers_; }
  std::size_t writing() const;

  std::function<void(fleet::CameraWorker&)> onJudged;
  std::function<void(fleet::CameraWorker&)> onChanged;  // a stage began, or progress
  std::function<void(fleet::CameraWorker&)> onFinished;
  // A camera's run goes on without its repair record; by default a warning line says so.
  std::function<void(fleet::CameraWorker&, const QString& text, const std::string& why)> onNotRecorded;
  std::function<void(const usb::DeviceInfo&)> onRemoved;

 private:
  void judged(fleet::CameraWorker& worker) override;
  void stageStarted(fleet::CameraWorker& worker, UpdateStage stage) override;
  void progressed(fleet::CameraWorker& worker) override;
  void notRecorded(fleet::CameraWorker& worker, const QString& text, const std::string& why) override;
  void finished(fleet::CameraWorker& worker) override;

  fleet::WorkerSettings settings_;
  std::vector<std::unique_ptr<fleet::CameraWorker>> workers_;
  bool watching_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace camfw::cli
