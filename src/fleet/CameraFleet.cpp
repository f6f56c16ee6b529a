/*
 * Holds one worker per camera attachment and stands between the host's plug events, the workers
 * and whoever shows them. add() creates a worker and starts its judging; the worker then reports
 * through the listener methods, which hand each call to a callback if one is set. The workers get
 * the same settings, and with them one catalogue. Removals reach the workers first, then
 * onRemoved.
 */
#include "fleet/CameraFleet.h"

#include <algorithm>

namespace camfw::fleet {

std::shared_ptr<const Catalogue> loadSharedCatalogue(CatalogueOptions options, std::string* error) {
  // Forced on whatever the caller passed; `options` is a copy, so the caller's own stays
  // unchanged.
  options.recordRelease = true;
  auto catalogue = std::make_shared<Catalogue>(loadCatalogue(options));
  if (!catalogue->packageError.empty()) {
    *error = "the firmware catalogue could not be opened: " + catalogue->packageError + "; nothing was written";
    return nullptr;
  }
  return catalogue;
}

CameraFleet::~CameraFleet() {
  // Watching stops before the token and the workers go, so a callback that still comes late finds
  // the token expired and does not walk a list being cleared.
  stopWatching();
  alive_.reset();
  workers_.clear();  // each waits for a run that has begun writing its camera
}

bool CameraFleet::watch(std::vector<usb::DeviceInfo>* attached) {
  std::weak_ptr<char> alive = alive_;
  usb::UsbWatchCallbacks callbacks;
  callbacks.added = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    // watching_ turns true only after startWatching() has succeeded, so arrivals announced during
    // that call are dropped here.
    if (alive.expired() || !watching_ || !arrived) return;
    for (const usb::DeviceInfo& device : devices) arrived(device);
  };
  callbacks.removed = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    if (alive.expired()) return;
    for (const usb::DeviceInfo& device : devices) {
      for (const auto& worker : workers_) worker->deviceRemoved(device);
      if (onRemoved) onRemoved(device);
    }
  };
  if (!usb::host().startWatching(std::move(callbacks), attached)) return false;
  watching_ = true;
  return true;
}

void CameraFleet::stopWatching() {
  if (!watching_) return;
  watching_ = false;
  usb::host().stopWatching();
}

CameraWorker* CameraFleet::add(const usb::DeviceInfo& device) {
  if (find(device.id)) return nullptr;  // this arrival has had its turn
  workers_.push_back(std::make_unique<CameraWorker>(device, settings_, *this));
  CameraWorker* worker = workers_.back().get();
  worker->judge();
  return worker;
}

CameraWorker* CameraFleet::find(std::uint64_t deviceId) const {
  for (const auto& worker : workers_) {
    if (worker->device().id == deviceId) return worker.get();
  }
  return nullptr;
}

void CameraFleet::forget(const CameraWorker& worker) {
  if (worker.writing()) return;
  // `worker` is an element of this list, so the caller's reference is dead after the erase.
  std::erase_if(workers_, [&](const auto& w) { return w.get() == &worker; });
}

std::size_t CameraFleet::writing() const {
  return static_cast<std::size_t>(
      std::count_if(workers_.begin(), workers_.end(), [](const auto& w) { return w->writing(); }));
}

void CameraFleet::judged(CameraWorker& worker) {
  if (onJudged) onJudged(worker);
}

void CameraFleet::stageStarted(CameraWorker& worker, UpdateStage) {
  if (onChanged) onChanged(worker);
}

void CameraFleet::notRecorded(CameraWorker& worker, const QString& text, const std::string& why) {
  if (onNotRecorded) onNotRecorded(worker, text, why);
}

void CameraFleet::progressed(CameraWorker& worker) {
  if (onChanged) onChanged(worker);
}

void CameraFleet::finished(CameraWorker& worker) {
  if (onFinished) onFinished(worker);
}

}  // namespace camfw::fleet
