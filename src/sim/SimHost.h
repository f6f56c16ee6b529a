#pragma once
// A USB host whose devices are simulated cameras: they arrive when watching starts (or when
// plugged in later) and go away on request or when a fault unplugs them.
#include <memory>
#include <vector>

#include "sim/SimCamera.h"
#include "usb/UsbHost.h"

namespace camfw::sim {

class SimHost final : public usb::UsbHost {
 public:
  SimHost();
  ~SimHost() override;

  // Attaches a camera; while watching, its arrival is posted to the main thread.
  void plug(std::shared_ptr<SimCamera> camera);
  // Detaches a camera; while watching, its removal is posted to the main thread.
  void unplug(const std::shared_ptr<SimCamera>& camera);
  std::vector<std::shared_ptr<SimCamera>> cameras() const;
  // Writes every camera's memory back to its file (the programs call this when they end).
  void saveAll();

  std::vector<usb::DeviceInfo> attachedDevices() override;
  usb::IOReturn openDevice(std::uint16_t vid, std::uint16_t pid, std::shared_ptr<usb::UsbDevice>* out,
                           std::string* why) override;
  usb::IOReturn openAttached(const usb::DeviceInfo& device, std::shared_ptr<usb::UsbDevice>* out,
                             std::string* why) override;
  bool startWatching(usb::UsbWatchCallbacks callbacks, std::vector<usb::DeviceInfo>* alreadyAttached) override;
  void stopWatching() override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace camfw::sim
