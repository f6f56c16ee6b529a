#include "sim/SimHost.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "usb/Clock.h"
#include "usb/MainQueue.h"

namespace camfw::sim {
namespace {

// Ids are unique across every host of the process, as a real bus never reuses a device's
// identity for the next attachment.
std::atomic<std::uint64_t> gNextId{1};

// A vanished device still costs the host a bus round trip before the failure comes back, so a
// status poll against it runs out its time-out instead of spinning on a clock that never moves.
usb::IOReturn goneAfterBusTime(const SimCamera& camera) {
  const std::uint64_t us = camera.options().requestUs;
  if (us > 0) clock().sleepNs(us * 1000);
  return usb::kIOReturnNoDevice;
}

// An interface object of one attachment. Once the camera is unplugged (or plugged in again as
// a new attachment) it is dead, as a real interface object of a vanished device is.
class SimInterface final : public usb::UsbInterface {
 public:
  SimInterface(std::shared_ptr<SimCamera> camera, std::uint64_t attachment, usb::InterfaceDesc desc)
      : camera_(std::move(camera)), attachment_(attachment), desc_(desc) {}

  usb::IOReturn USBInterfaceOpen() override {
    if (!alive()) return goneAfterBusTime(*camera_);
    open_ = true;
    return usb::kIOReturnSuccess;
  }

  usb::IOReturn USBInterfaceClose() override {
    if (!alive()) return goneAfterBusTime(*camera_);
    open_ = false;
    return usb::kIOReturnSuccess;
  }

  usb::IOReturn ControlRequestTO(std::uint8_t pipeRef, usb::IOUSBDevRequestTO* request) override {
    if (!request || pipeRef != 0) return usb::kIOReturnBadArgument;
    if (camera_->attachment() != attachment_) return goneAfterBusTime(*camera_);
    if (camera_->plugged() && !open_) return usb::kIOReturnNotOpen;
    return camera_->handleControl(*request);  // an unplugged camera answers no-device itself
  }

  usb::InterfaceDesc descriptor() const override { return desc_; }

 private:
  bool alive() const { return camera_->plugged() && camera_->attachment() == attachment_; }

  std::shared_ptr<SimCamera> camera_;
  std::uint64_t attachment_;
  usb::InterfaceDesc desc_;
  std::atomic<bool> open_{false};
};

class SimDevice final : public usb::UsbDevice {
 public:
  SimDevice(std::shared_ptr<SimCamera> camera, usb::DeviceInfo info)
      : camera_(std::move(camera)), info_(std::move(info)), attachment_(camera_->attachment()) {}

  usb::DeviceInfo info() const override { return info_; }

  usb::IOReturn CreateInterfaceIterator(const usb::InterfaceFind& find, std::vector<usb::InterfaceDesc>* out) override {
    if (!out) return usb::kIOReturnBadArgument;
    out->clear();
    if (!alive()) return usb::kIOReturnNoDevice;
    auto matches = [](std::uint16_t wanted, std::uint8_t value) {
      return wanted == usb::kUSBAnyValue || wanted == value;
    };
    for (const usb::InterfaceDesc& d : camera_->interfaces()) {
      if (matches(find.bInterfaceClass, d.bInterfaceClass) && matches(find.bInterfaceSubClass, d.bInterfaceSubClass) &&
          matches(find.bInterfaceProtocol, d.bInterfaceProtocol) &&
          matches(find.bAlternateSetting, d.bAlternateSetting)) {
        out->push_back(d);
      }
    }
    return usb::kIOReturnSuccess;
  }

  usb::IOReturn CreateInterface(const usb::InterfaceDesc& desc, std::shared_ptr<usb::UsbInterface>* out) override {
    if (!out) return usb::kIOReturnBadArgument;
    if (!alive()) return usb::kIOReturnNoDevice;
    for (const usb::InterfaceDesc& d : camera_->interfaces()) {
      if (d.bInterfaceNumber == desc.bInterfaceNumber && d.bAlternateSetting == desc.bAlternateSetting) {
        *out = std::make_shared<SimInterface>(camera_, attachment_, d);
        return usb::kIOReturnSuccess;
      }
    }
    return usb::kIOReturnNotFound;
  }

 private:
  bool alive() const { return camera_->plugged() && camera_->attachment() == attachment_; }

  std::shared_ptr<SimCamera> camera_;
  usb::DeviceInfo info_;
  std::uint64_t attachment_;
};

}  // namespace

struct SimHost::Impl : std::enable_shared_from_this<SimHost::Impl> {
  struct Attached {
    std::shared_ptr<SimCamera> camera;
    usb::DeviceInfo info;
  };

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<SimCamera>> known;  // every camera ever plugged, in order
  std::vector<Attached> attached;
  std::vector<std::shared_ptr<SimCamera>> waiting;  // arrive-after cameras not yet arrived
  bool watching = false;
  std::uint64_t watchGeneration = 0;
  usb::UsbWatchCallbacks callbacks;
  std::uint8_t lastAddress = 0;

  // Under the lock: the next address, 1 to 127, as a host hands them out on each plug-in.
  std::uint8_t nextAddress() {
    lastAddress = static_cast<std::uint8_t>(lastAddress % 127 + 1);
    return lastAddress;
  }

  // Under the lock: the camera shows up on the bus.
  usb::DeviceInfo attachLocked(const std::shared_ptr<SimCamera>& camera) {
    camera->plugIn();
    usb::DeviceInfo info;
    info.id = gNextId++;
    info.vid = camera->vid();
    info.pid = camera->pid();
    // A port path that stays the camera's own across re-plugging, as a real hub port does.
    const std::string& port = camera->options().port;
    if (!port.empty()) {
      info.location = port;
    } else {
      const auto at = std::find(known.begin(), known.end(), camera);
      info.location = "sim-" + std::to_string(at - known.begin() + 1);
    }
    info.bus = camera->options().bus;
    info.address = camera->options().address != 0 ? camera->options().address : nextAddress();
    info.serial = camera->options().serial;
    attached.push_back({camera, info});
    std::weak_ptr<Impl> weak = weak_from_this();
    camera->setUnplugListener([weak, raw = camera.get()] {
      if (auto self = weak.lock()) self->wentAway(raw);
    });
    return info;
  }

  // Posts an arrival or removal; it is dropped if watching stopped (or restarted) meanwhile.
  void notifyLocked(bool arrival, usb::DeviceInfo info) {
    if (!watching) return;
    std::weak_ptr<Impl> weak = weak_from_this();
    const std::uint64_t generation = watchGeneration;
    postToMain([weak, generation, arrival, info = std::move(info)] {
      auto self = weak.lock();
      if (!self) return;
      std::function<void(const std::vector<usb::DeviceInfo>&)> callback;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        if (!self->watching || self->watchGeneration != generation) return;
        callback = arrival ? self->callbacks.added : self->callbacks.removed;
      }
      if (callback) callback({info});
    });
  }

  // Removes the camera from the bus; returns whether it was on it.
  bool detachLocked(const SimCamera* camera) {
    auto it =
        std::find_if(attached.begin(), attached.end(), [&](const Attached& a) { return a.camera.get() == camera; });
    if (it == attached.end()) return false;
    const usb::DeviceInfo info = it->info;
    attached.erase(it);
    notifyLocked(false, info);
    return true;
  }

  // The camera unplugged itself (a fault); it has already stopped answering. With replug-after
  // it comes back on the same port a while later.
  void wentAway(const SimCamera* camera) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!detachLocked(camera) || camera->options().replugAfterMs == 0 || !watching) return;
    auto it = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.get() == camera; });
    if (it == known.end()) return;
    std::weak_ptr<Impl> weak = weak_from_this();
    const std::uint64_t generation = watchGeneration;
    const auto ms = static_cast<int>(camera->options().replugAfterMs);
    postToMain([weak, generation, back = *it, ms] {
      QTimer::singleShot(ms, QCoreApplication::instance(), [weak, generation, back] {
        if (auto self = weak.lock()) self->comeBack(back, generation);
      });
    });
  }

  // Main thread, once a replug-after delay has run out.
  void comeBack(const std::shared_ptr<SimCamera>& camera, std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!watching || watchGeneration != generation) return;
    notifyLocked(true, attachLocked(camera));
  }

  // Main thread, once an arrive-after delay has run out.
  void arrive(const std::shared_ptr<SimCamera>& camera, std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!watching || watchGeneration != generation) return;
    auto it = std::find(waiting.begin(), waiting.end(), camera);
    if (it == waiting.end()) return;
    waiting.erase(it);
    notifyLocked(true, attachLocked(camera));
  }

  void scheduleLocked(const std::shared_ptr<SimCamera>& camera) {
    std::weak_ptr<Impl> weak = weak_from_this();
    const std::uint64_t generation = watchGeneration;
    const auto ms = static_cast<int>(camera->options().arriveAfterMs);
    // The timer is made on the main thread, which runs the event loop that fires it.
    postToMain([weak, generation, camera, ms] {
      QTimer::singleShot(ms, QCoreApplication::instance(), [weak, generation, camera] {
        if (auto self = weak.lock()) self->arrive(camera, generation);
      });
    });
  }
};

SimHost::SimHost() : impl_(std::make_shared<Impl>()) {}

SimHost::~SimHost() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->watching = false;
  for (const auto& camera : impl_->known) camera->setUnplugListener({});
}

void SimHost::plug(std::shared_ptr<SimCamera> camera) {
  if (!camera) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& d = *impl_;
  const bool isNew = std::find(d.known.begin(), d.known.end(), camera) == d.known.end();
  if (isNew) d.known.push_back(camera);
  auto onBus = [&] {
    return std::any_of(d.attached.begin(), d.attached.end(),
                       [&](const Impl::Attached& a) { return a.camera == camera; });
  };
  if (onBus() || std::find(d.waiting.begin(), d.waiting.end(), camera) != d.waiting.end()) return;
  if (isNew && camera->options().arriveAfterMs > 0) {
    // Shows up a while after watching starts, so a user sees it arrive.
    d.waiting.push_back(camera);
    if (d.watching) d.scheduleLocked(camera);
    return;
  }
  d.notifyLocked(true, d.attachLocked(camera));
}

void SimHost::unplug(const std::shared_ptr<SimCamera>& camera) {
  if (!camera) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& d = *impl_;
  auto waiting = std::find(d.waiting.begin(), d.waiting.end(), camera);
  if (waiting != d.waiting.end()) d.waiting.erase(waiting);
  if (d.detachLocked(camera.get())) camera->unplug();
}

std::vector<std::shared_ptr<SimCamera>> SimHost::cameras() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->known;
}

void SimHost::saveAll() {
  for (const auto& camera : cameras()) {
    std::string error;
    if (!camera->save(&error)) std::fprintf(stderr, "camfw: simulated camera: %s\n", error.c_str());
  }
}

std::vector<usb::DeviceInfo> SimHost::attachedDevices() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<usb::DeviceInfo> list;
  for (const auto& a : impl_->attached) list.push_back(a.info);
  return list;
}

usb::IOReturn SimHost::openDevice(std::uint16_t vid, std::uint16_t pid, std::shared_ptr<usb::UsbDevice>* out,
                                  std::string* why) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (const auto& a : impl_->attached) {
    if (a.info.vid == vid && a.info.pid == pid && a.camera->plugged()) {
      if (out) *out = std::make_shared<SimDevice>(a.camera, a.info);
      return usb::kIOReturnSuccess;
    }
  }
  if (why) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x", vid, pid);
    *why = std::string("no simulated camera ") + ids + " is attached";
  }
  return usb::kIOReturnNoDevice;
}

usb::IOReturn SimHost::openAttached(const usb::DeviceInfo& device, std::shared_ptr<usb::UsbDevice>* out,
                                    std::string* why) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (const auto& a : impl_->attached) {
    if (a.info.id == device.id && a.camera->plugged()) {
      if (out) *out = std::make_shared<SimDevice>(a.camera, a.info);
      return usb::kIOReturnSuccess;
    }
  }
  if (why) *why = "the simulated camera at " + device.location + " is no longer attached";
  return usb::kIOReturnNoDevice;
}

bool SimHost::startWatching(usb::UsbWatchCallbacks callbacks, std::vector<usb::DeviceInfo>* alreadyAttached) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Impl& d = *impl_;
  d.watching = true;
  ++d.watchGeneration;
  d.callbacks = std::move(callbacks);
  if (alreadyAttached) {
    alreadyAttached->clear();
    for (const auto& a : d.attached) alreadyAttached->push_back(a.info);
  }
  for (const auto& camera : d.waiting) d.scheduleLocked(camera);
  return true;
}

void SimHost::stopWatching() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->watching = false;
  impl_->callbacks = {};
}

}  // namespace camfw::sim
