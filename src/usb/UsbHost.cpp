#include "usb/UsbHost.h"

#include <mutex>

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

std::mutex gHostMutex;
std::shared_ptr<UsbHost> gHost;

}  // namespace

UsbHost& host() {
  std::lock_guard<std::mutex> lock(gHostMutex);
  if (!gHost) gHost = std::make_shared<NoHost>();
  return *gHost;
}

void setHost(std::shared_ptr<UsbHost> h) {
  std::lock_guard<std::mutex> lock(gHostMutex);
  gHost = std::move(h);
}

}  // namespace camfw::usb
