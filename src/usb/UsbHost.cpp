#include "usb/UsbHost.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace camfw::usb {
namespace {

// Stands in until a program installs a host: no devices, nothing opens.
class NoHost final : public UsbHost {
 public:
  std::vector<DeviceInfo> attachedDevices() override { return {}; }
  IOReturn openDevice(std::uint16_t, std::uint16_t, std::shared_ptr<UsbDevice>*, std::string* why) override {
    if (why) *why = "no USB host available";
    return kIOReturnNoDevice;
  }
  IOReturn openAttached(const DeviceInfo&, std::shared_ptr<UsbDevice>*, std::string* why) override {
    if (why) *why = "no USB host available";
    return kIOReturnNoDevice;
  }
  bool startWatching(UsbWatchCallbacks, std::vector<DeviceInfo>* already) override {
    if (already) already->clear();
    return true;
  }
  void stopWatching() override {}
};

// Every request reaches the host's objects, from one thread per camera being written: the host
// in use is read through an atomic pointer, never a lock. Installing one keeps the owning
// pointer under the mutex.
std::mutex gHostMutex;
std::shared_ptr<UsbHost> gHost;
std::atomic<UsbHost*> gCurrentHost{nullptr};

UsbHost& noHost() {
  static NoHost h;
  return h;
}

}  // namespace

UsbHost& host() {
  UsbHost* h = gCurrentHost.load(std::memory_order_acquire);
  return h ? *h : noHost();
}

void setHost(std::shared_ptr<UsbHost> h) {
  std::shared_ptr<UsbHost> old;
  std::lock_guard<std::mutex> lock(gHostMutex);
  gCurrentHost.store(h.get(), std::memory_order_release);
  old = std::exchange(gHost, std::move(h));
}

}  // namespace camfw::usb
