#pragma once
// Simulated cameras. They sit beneath the USB host seam, so everything above them (connection,
// HID and I2C transports, SPI layer, update procedures) runs exactly as it does for a real camera.
//
// A camera is described by a word and options:
//   hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,image=FILE,flash=FILE
//   eeprom,vid=0x1234,pid=0x5679,eeprom=FILE
// with the faults fail=N, fail-rate=P,seed=S, unplug-after=N, stuck-busy, no-latch,
// flip-read=P,seed=S, torn=N|random, and arrive-after=MS, request-us=N, record=0 (see CameraOptions.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/CameraOptions.h"
#include "usb/UsbHost.h"

namespace camfw::sim {

// One control request as the camera received it.
struct RecordedRequest {
  std::uint8_t bmRequestType = 0;
  std::uint8_t bRequest = 0;
  std::uint16_t wValue = 0;
  std::uint16_t wIndex = 0;
  std::uint16_t wLength = 0;
  std::uint32_t noDataTimeout = 0;
  std::uint32_t completionTimeout = 0;
  std::vector<std::uint8_t> data;  // host-to-device: what was sent; device-to-host: what was returned
  usb::IOReturn status = 0;
  std::uint64_t atNs = 0;  // clock reading when it arrived
};

class SpiFlashModel;
class EepromModel;

class SimCamera {
 public:
  enum class Family { Hxm4, Eeprom };

  // Parses a camera description; on a bad description returns null and names the bad option.
  static std::shared_ptr<SimCamera> fromSpec(const std::string& description, std::string* error);
  virtual ~SimCamera();

  virtual Family family() const = 0;
  virtual std::uint16_t vid() const = 0;
  virtual std::uint16_t pid() const = 0;
  // Device descriptor followed by the configuration descriptor with its interfaces.
  virtual std::vector<std::uint8_t> descriptors() const = 0;
  virtual std::vector<usb::InterfaceDesc> interfaces() const = 0;

  // One control request on the default pipe; for device-to-host requests fills req.pData.
  // Records the request. Thread-safe. Fails every request once the camera is unplugged.
  virtual usb::IOReturn handleControl(usb::IOUSBDevRequestTO& req) = 0;

  virtual bool plugged() const = 0;
  virtual void unplug() = 0;

  // The memory models, for tests and for `flash=`/`eeprom=` persistence (null when absent).
  virtual SpiFlashModel* flash() = 0;
  virtual EepromModel* eeprom() = 0;
  // Writes the memory back to its `flash=` / `eeprom=` file, if one was named.
  virtual bool save(std::string* error) = 0;

  std::vector<RecordedRequest> requests() const;
  void clearRequests();
  // Recording is on unless the description says record=0; benchmarks turn it off.
  void setRecording(bool on);
  bool recording() const;

  // The description the camera was made from.
  virtual const CameraOptions& options() const = 0;
  // Plugs an unplugged camera in again (power comes back; memory is kept).
  virtual void plugIn() = 0;
  // Starts the camera afresh, as a new camera of `options` would start: erased memory (memory
  // files are not read), no request counted or recorded, its faults, times and recording as
  // `options` say. Whether it is plugged in, and its attachment, stay as they are: a camera that
  // unplugged itself goes back through its host. False, and nothing changed, for a description
  // of the other family. Fuzzing starts one camera per input so, keeping its memory allocated.
  virtual bool restart(const CameraOptions& options) = 0;
  // Changes with every plugIn, so handles of an earlier attachment stay dead.
  virtual std::uint64_t attachment() const = 0;
  // Called (outside the camera's lock, on the thread of the request) when the camera goes away
  // by itself, as with unplug-after=N.
  virtual void setUnplugListener(std::function<void()> listener) = 0;
  // Requests received while plugged, failed ones included.
  virtual std::uint64_t requestCount() const = 0;

  // `gate` runs at the start of every request, on the requesting thread, before the request
  // takes bus time or reaches the memory, and outside the camera's locks. While it blocks, the
  // request waits as behind a camera slow to answer: a caller can hold a run at the stage it
  // wants to look at (the window's screenshots do). Empty: no gate.
  void setRequestGate(std::function<void()> gate);

 protected:
  void record(RecordedRequest r);
  void passGate();

 private:
  mutable std::mutex recordMutex_;
  std::vector<RecordedRequest> requests_;
  std::atomic<bool> recording_{true};
  std::mutex gateMutex_;
  std::shared_ptr<const std::function<void()>> gate_;  // guarded by gateMutex_
  std::atomic<bool> gated_{false};
};

}  // namespace camfw::sim
