#pragma once
// The seam to the USB host: enumerate, watch arrivals and removals, open a device,
// find an interface, open/close it and run control requests with time-outs.
// Two implementations sit beneath it: libusb (real cameras) and the simulated cameras.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "usb/IOReturn.h"

namespace camfw::usb {

// The request record of a control request on the default pipe.
struct IOUSBDevRequestTO {
  std::uint8_t bmRequestType = 0;
  std::uint8_t bRequest = 0;
  std::uint16_t wValue = 0;
  std::uint16_t wIndex = 0;
  std::uint16_t wLength = 0;
  void* pData = nullptr;
  std::uint32_t wLenDone = 0;           // set by the host, never read
  std::uint32_t noDataTimeout = 0;      // ms
  std::uint32_t completionTimeout = 0;  // ms
};

// One attached device as the host sees it. `id` is unique per attachment: the same camera
// unplugged and plugged in again gets a new id.
struct DeviceInfo {
  std::uint64_t id = 0;
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::string location;      // the port path: "bus-port.port" for libusb, "sim-N" or port= for a simulated camera
  std::uint8_t bus = 0;      // the bus number and the address on it, as /dev/bus/usb/BBB/AAA names them;
  std::uint8_t address = 0;  // a camera plugged in again usually gets a new address
  std::string serial;        // the serial-number text the device reports; empty when it has none
};

// Find request of an interface iterator; 0xFFFF matches any value.
inline constexpr std::uint16_t kUSBAnyValue = 0xFFFF;
struct InterfaceFind {
  std::uint16_t bInterfaceClass = kUSBAnyValue;
  std::uint16_t bInterfaceSubClass = kUSBAnyValue;
  std::uint16_t bInterfaceProtocol = kUSBAnyValue;
  std::uint16_t bAlternateSetting = kUSBAnyValue;
};

struct InterfaceDesc {
  std::uint8_t bInterfaceNumber = 0;
  std::uint8_t bAlternateSetting = 0;
  std::uint8_t bInterfaceClass = 0;
  std::uint8_t bInterfaceSubClass = 0;
  std::uint8_t bInterfaceProtocol = 0;
};

// The interface object through which every control request to a camera goes.
// Transfers hold it by shared_ptr, so a teardown on the main thread never frees it
// under a transfer running on the update queue.
class UsbInterface {
 public:
  virtual ~UsbInterface() = default;
  [[nodiscard]] virtual IOReturn USBInterfaceOpen() = 0;
  virtual IOReturn USBInterfaceClose() = 0;
  // Control request on pipe `pipeRef` (always 0, the default pipe). A device-to-host request
  // that returns 0 has delivered wLength bytes into pData.
  [[nodiscard]] virtual IOReturn ControlRequestTO(std::uint8_t pipeRef, IOUSBDevRequestTO* request) = 0;
  virtual InterfaceDesc descriptor() const = 0;
};

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  virtual DeviceInfo info() const = 0;
  // All interfaces matching the find request, in descriptor order.
  [[nodiscard]] virtual IOReturn CreateInterfaceIterator(const InterfaceFind& find,
                                                         std::vector<InterfaceDesc>* out) = 0;
  // The interface object for one interface of the iterator.
  [[nodiscard]] virtual IOReturn CreateInterface(const InterfaceDesc& desc, std::shared_ptr<UsbInterface>* out) = 0;
};

// Arrivals and removals, always delivered on the main thread, one notification at a time.
struct UsbWatchCallbacks {
  std::function<void(const std::vector<DeviceInfo>&)> added;
  std::function<void(const std::vector<DeviceInfo>&)> removed;
};

class UsbHost {
 public:
  virtual ~UsbHost() = default;
  // Devices attached right now.
  virtual std::vector<DeviceInfo> attachedDevices() = 0;
  // The first attached device with these ids. On failure `out` stays empty and, when given,
  // `why` says in words what went wrong (for example missing permissions and how to fix them).
  [[nodiscard]] virtual IOReturn openDevice(std::uint16_t vid, std::uint16_t pid, std::shared_ptr<UsbDevice>* out,
                                            std::string* why) = 0;
  // Exactly this attachment (the id of `device`), so that one of several cameras with the same
  // ids is the one opened; no-device once it has gone away.
  [[nodiscard]] virtual IOReturn openAttached(const DeviceInfo& device, std::shared_ptr<UsbDevice>* out,
                                              std::string* why) = 0;
  // Starts delivering arrivals and removals (posted to the main thread's event loop).
  // Returns the devices attached at this moment, which the caller evaluates itself.
  [[nodiscard]] virtual bool startWatching(UsbWatchCallbacks callbacks, std::vector<DeviceInfo>* alreadyAttached) = 0;
  virtual void stopWatching() = 0;
};

// The process-wide host. The programs install one (libusb, or the simulated cameras) at start.
UsbHost& host();
void setHost(std::shared_ptr<UsbHost> host);

}  // namespace camfw::usb
