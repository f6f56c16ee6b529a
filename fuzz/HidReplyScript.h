#pragma once
// The camera's side of a HID conversation, played from a script: what every request gets back.
//
// Each request takes one control byte from the script; a device-to-host request then takes one
// length byte and that many reply bytes (cut to what it asked for):
//   bits 0-2  the request's status: 0-3 success, 4 stall, 5 not responding, 6 time-out, 7 I/O error
//   bit 3     the interface does not open (another program holds it)
//   bit 4     the camera goes right after answering (the close reports no device)
//   bits 5-6  bus time of the request: 1, 10, 100 or 600 ms (600: past the HID time-out)
//   bit 7     the camera is gone before the request (the open reports no device)
// Once the script has run out the camera is gone. A camera that is gone stays gone, and a
// request sent to it after it said so is a broken promise of the host.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "usb/Clock.h"
#include "usb/UsbHost.h"

namespace camfw::fuzz {

class ScriptedInterface final : public usb::UsbInterface {
 public:
  ScriptedInterface(const std::uint8_t* script, std::size_t size) : mScript(script), mSize(size) {}

  usb::IOReturn USBInterfaceOpen() override {
    if (mGone || mAt >= mSize) return gone();
    mControl = mScript[mAt++];
    static constexpr std::uint64_t kBusMs[4] = {1, 10, 100, 600};
    clock().sleepNs(kBusMs[(mControl >> 5) & 3u] * 1'000'000ull);
    if ((mControl & 0x80u) != 0) return gone();
    if ((mControl & 0x08u) != 0) return usb::kIOReturnExclusiveAccess;
    return usb::kIOReturnSuccess;
  }

  usb::IOReturn USBInterfaceClose() override {
    if (mGone) return usb::kIOReturnNoDevice;
    return (mControl & 0x10u) != 0 ? gone() : usb::kIOReturnSuccess;
  }

  usb::IOReturn ControlRequestTO(std::uint8_t, usb::IOUSBDevRequestTO* request) override {
    CAMFW_FUZZ_CHECK(!mGone);  // the host was told the camera is gone
    static constexpr usb::IOReturn kStatus[8] = {
        usb::kIOReturnSuccess,  usb::kIOReturnSuccess,       usb::kIOReturnSuccess, usb::kIOReturnSuccess,
        usb::kIOUSBPipeStalled, usb::kIOReturnNotResponding, usb::kIOReturnTimeout, usb::kIOReturnIOError};
    request->wLenDone = 0;
    const usb::IOReturn status = kStatus[mControl & 7u];
    if ((request->bmRequestType & 0x80u) == 0) {
      if (status == usb::kIOReturnSuccess) request->wLenDone = request->wLength;
      return status;
    }
    // A device-to-host request: its reply, sent whether or not the request then fails.
    std::size_t length = mAt < mSize ? mScript[mAt++] : 0;
    length = std::min({length, std::size_t{request->wLength}, mSize - mAt});
    if (length > 0) std::memcpy(request->pData, mScript + mAt, length);
    mAt += length;
    if (status == usb::kIOReturnSuccess) request->wLenDone = static_cast<std::uint32_t>(length);
    return status;
  }

  usb::InterfaceDesc descriptor() const override { return usb::InterfaceDesc{}; }

 private:
  usb::IOReturn gone() {
    mGone = true;
    return usb::kIOReturnNoDevice;
  }

  const std::uint8_t* mScript;
  std::size_t mSize;
  std::size_t mAt = 0;
  std::uint8_t mControl = 0;
  bool mGone = false;
};

// Writes the script of a conversation with a real (simulated) camera: every request as it went.
class RecordingInterface final : public usb::UsbInterface {
 public:
  RecordingInterface(std::shared_ptr<usb::UsbInterface> inner, std::vector<std::uint8_t>* script)
      : mInner(std::move(inner)), mScript(script) {}

  usb::IOReturn USBInterfaceOpen() override { return mInner->USBInterfaceOpen(); }
  usb::IOReturn USBInterfaceClose() override { return mInner->USBInterfaceClose(); }
  usb::IOReturn ControlRequestTO(std::uint8_t pipeRef, usb::IOUSBDevRequestTO* request) override {
    const usb::IOReturn status = mInner->ControlRequestTO(pipeRef, request);
    mScript->push_back(status == usb::kIOReturnSuccess ? 0 : status == usb::kIOUSBPipeStalled ? 4 : 7);
    if ((request->bmRequestType & 0x80u) != 0) {
      const auto* reply = static_cast<const std::uint8_t*>(request->pData);
      const std::size_t n = std::min<std::size_t>(request->wLenDone, 255);
      mScript->push_back(static_cast<std::uint8_t>(n));
      mScript->insert(mScript->end(), reply, reply + n);
    }
    return status;
  }
  usb::InterfaceDesc descriptor() const override { return mInner->descriptor(); }

 private:
  std::shared_ptr<usb::UsbInterface> mInner;
  std::vector<std::uint8_t>* mScript;
};

}  // namespace camfw::fuzz
