#pragma once
// Emulated usbfs device nodes for the real libusb: a umockdev test bed with one sysfs device
// and one /dev/bus/usb node per camera, whose ioctls are answered in this process. Control
// URBs go to the camera model's control handler; claims, releases and the kernel-driver
// ioctls are recorded so that tests can assert what the host did to the interfaces.
//
// The test executable must run under umockdev-wrapper.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "usb/UsbHost.h"

namespace camfw::sim {
class SimCamera;
}

namespace camfw::testing {

// One ioctl as the emulated node received it.
struct UsbfsOp {
  enum class Kind {
    GetCapabilities,
    GetDriver,
    DetachDriver,  // USBDEVFS_IOCTL with USBDEVFS_DISCONNECT
    AttachDriver,  // USBDEVFS_IOCTL with USBDEVFS_CONNECT
    DisconnectClaim,
    Claim,
    Release,
    Control,  // a control URB was submitted
    Discard,
    Other,
  };
  Kind kind = Kind::Other;
  int interface = -1;              // claims, releases, driver ioctls
  std::uint8_t bmRequestType = 0;  // control URBs
  std::uint8_t bRequest = 0;
  std::uint16_t wValue = 0;
  std::uint16_t wIndex = 0;
  std::uint16_t wLength = 0;
  int result = 0;             // 0, or the errno the ioctl failed with
  unsigned long request = 0;  // the raw ioctl number
};

const char* kindName(UsbfsOp::Kind kind);

// Answers one control request; device-to-host requests fill req.pData with wLength bytes.
// kIOUSBPipeStalled stalls the pipe; kIOReturnTimeout leaves the URB pending (a camera that
// does not answer), so the host's time-out has to discard it; kIOReturnNoDevice ends it as a
// camera gone; any other failure is a protocol error on the bus. A device-to-host answer that
// sets req.wLenDone below wLength is a short transfer of that many bytes.
using ControlHandler = std::function<usb::IOReturn(usb::IOUSBDevRequestTO& req)>;

struct EmulatedDeviceSpec {
  std::vector<std::uint8_t> descriptors;  // device descriptor, then the configuration
  ControlHandler handler;
  std::function<bool()> plugged;  // empty: always plugged
  int bus = 1;
  int port = 1;
  // Kernel drivers bound at the start, by interface number (the HID driver on the camera's
  // HID interface, the video driver on the video interfaces).
  std::map<int, std::string> drivers;
};

class UsbfsEmulator {
 public:
  UsbfsEmulator();
  ~UsbfsEmulator();
  UsbfsEmulator(const UsbfsEmulator&) = delete;
  UsbfsEmulator& operator=(const UsbfsEmulator&) = delete;

  // Adds a device (an arrival, when a host watches); returns its handle for the calls below.
  int add(EmulatedDeviceSpec description);
  // A simulated camera: its descriptors, its control handler, "usbhid" bound to a HID
  // interface and "uvcvideo" to the video interfaces.
  int addCamera(std::shared_ptr<sim::SimCamera> camera, int bus = 1, int port = 1);
  // Unplugs a device: a removal uevent, then its sysfs node goes.
  void remove(int device);

  std::string nodePath(int device) const;  // /dev/bus/usb/BBB/DDD
  std::string rootDir() const;
  // Changes the mode of the emulated node file (for permission tests).
  void chmodNode(int device, unsigned mode);

  std::vector<UsbfsOp> ops(int device) const;
  void clearOps(int device);
  // The driver bound to an interface now ("" for none, "usbfs" while claimed by a program).
  std::string driver(int device, int interface) const;
  // Submitted control URBs stay pending (never reaped) until the host discards them.
  void setHoldUrbs(int device, bool hold);

  struct Node;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace camfw::testing
