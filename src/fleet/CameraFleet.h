#pragma once
// The cameras of one program, side by side: the catalogue loaded once for all of them, a worker
// per attachment judged when it is added, and the host's arrivals and removals passed on. The
// window, `camfw update --all` and `camfw station` each show the fleet in their own way; main
// thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fleet/CameraWorker.h"
#include "package/Catalogue.h"
#include "usb/UsbHost.h"

namespace camfw::fleet {

// The catalogue as start-up loads it, once for every camera, its release recorded. On failure
// says why in `error` and gives null: no camera can be offered anything.
std::shared_ptr<const Catalogue> loadSharedCatalogue(CatalogueOptions options, std::string* error);

class CameraFleet final : public WorkerListener {
 public:
  explicit CameraFleet(WorkerSettings settings) : settings_(std::move(settings)) {}
  ~CameraFleet() override;
  CameraFleet(const CameraFleet&) = delete;
  CameraFleet& operator=(const CameraFleet&) = delete;

  // Starts watching the host; returns the devices attached now.
  bool watch(std::vector<usb::DeviceInfo>* attached);
  void stopWatching();
  bool watching() const { return watching_; }
  std::function<void(const usb::DeviceInfo&)> arrived;  // empty: arrivals are ignored

  // A worker for this attachment, judged at once; null when the attachment already has one.
  CameraWorker* add(const usb::DeviceInfo& device);
  // Drops the worker of an attachment whose turn has ended (one being written stays).
  void forget(const CameraWorker& worker);
  const std::vector<std::unique_ptr<CameraWorker>>& workers() const { return workers_; }
  // The worker of an attachment, by its DeviceInfo id; null when it has none.
  CameraWorker* find(std::uint64_t deviceId) const;
  std::size_t writing() const;
  const WorkerSettings& settings() const { return settings_; }

  std::function<void(CameraWorker&)> onJudged;
  std::function<void(CameraWorker&)> onChanged;  // a stage began, or progress
  std::function<void(CameraWorker&)> onFinished;
  // A camera's run goes on without its repair record, or ended without its line in the history.
  std::function<void(CameraWorker&, const QString& text, const std::string& why)> onNotRecorded;
  // After the workers heard of it.
  std::function<void(const usb::DeviceInfo&)> onRemoved;

 private:
  void judged(CameraWorker& worker) override;
  void stageStarted(CameraWorker& worker, UpdateStage stage) override;
  void progressed(CameraWorker& worker) override;
  void notRecorded(CameraWorker& worker, const QString& text, const std::string& why) override;
  void finished(CameraWorker& worker) override;

  WorkerSettings settings_;
  std::vector<std::unique_ptr<CameraWorker>> workers_;
  bool watching_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace camfw::fleet
