#pragma once
// A bus that loses the requests an input names, between the host and a simulated camera: each
// fault is placed at a request of its own, so the fuzzer moves a time-out from a page's header to
// its last piece, or pulls the camera out in the middle of a retried erase, with one byte.
//
// The script is a list of two-byte entries [gap, kind]: the fault hits the request `gap` after
// the previous fault's (the first counts from the input's first request). `kind`:
//   bits 0-2  0 time-out (the host waits the request's time-out), 1 stall, 2 I/O error,
//             3 not responding, 4 short reply (a read gets half its bytes; a write goes through),
//             5 the camera is pulled out before the request, 6 the camera answers this one and
//             is pulled out right after, 7 no fault: a pause of 256 requests times one more
//             than bits 4-7, so that a script reaches past arrival
//   bit 3     the camera acted on the request before its status was lost (the write reached the
//             flash, the read was taken off it); for 0 to 3
//   bits 4-7  the same fault on that many more requests after it (a burst)
//
// What every run must keep, whatever the faults: once any call on the camera said it is gone,
// no request reaches it any more; and a run ends within a bounded number of requests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "usb/Clock.h"
#include "usb/UsbHost.h"

namespace camfw::fuzz {

class FaultScript {
 public:
  // The requests from `first` to `last` (1-based, counted over every request of the input).
  struct Fault {
    std::uint64_t first;
    std::uint64_t last;
    std::uint8_t kind;
  };

  // Read as the requests go: the script is the input's own bytes, which outlive the run.
  FaultScript(const std::uint8_t* script, std::size_t size, std::uint64_t maxRequests)
      : script_(script), size_(script != nullptr ? size : 0), maxRequests_(maxRequests) {}

  // The fault of the next request, if it has one; counts the request.
  const Fault* next() {
    ++requests_;
    CAMFW_FUZZ_CHECK(requests_ <= maxRequests_);  // a run that goes on past this hangs
    while (fault_.last < requests_ && at_ + 1 < size_) {
      const std::uint8_t kind = script_[at_ + 1];
      fault_.first = fault_.last + script_[at_] + 1u;
      fault_.last = fault_.first + ((kind & 7u) == 7 ? 256u * ((kind >> 4) + 1u) - 1u : kind >> 4);
      fault_.kind = kind;
      at_ += 2;
    }
    return fault_.first <= requests_ && requests_ <= fault_.last ? &fault_ : nullptr;
  }

  // The camera said it is gone (no device): nothing may reach it any more.
  void sawGone() { gone_ = true; }
  void checkNotGone() const { CAMFW_FUZZ_CHECK(!gone_); }
  std::uint64_t requests() const { return requests_; }
  bool empty() const { return size_ < 2; }

 private:
  const std::uint8_t* script_;
  std::size_t size_;
  std::size_t at_ = 0;
  Fault fault_{0, 0, 0};
  std::uint64_t requests_ = 0;
  std::uint64_t maxRequests_;
  bool gone_ = false;
};

// One interface of the camera seen through the script.
class FaultyInterface final : public usb::UsbInterface {
 public:
  FaultyInterface(std::shared_ptr<usb::UsbInterface> inner, FaultScript* script, std::function<void()> pullOut)
      : inner_(std::move(inner)), script_(script), pullOut_(std::move(pullOut)) {}

  // Opening and closing reach no camera; a no-device answer from either says it is gone.
  usb::IOReturn USBInterfaceOpen() override { return noted(inner_->USBInterfaceOpen()); }
  usb::IOReturn USBInterfaceClose() override { return noted(inner_->USBInterfaceClose()); }
  usb::InterfaceDesc descriptor() const override { return inner_->descriptor(); }

  usb::IOReturn ControlRequestTO(std::uint8_t pipeRef, usb::IOUSBDevRequestTO* request) override {
    script_->checkNotGone();
    const FaultScript::Fault* fault = script_->next();
    if (fault == nullptr) return noted(inner_->ControlRequestTO(pipeRef, request));
    const unsigned what = fault->kind & 7u;
    const bool acted = (fault->kind & 8u) != 0;
    const bool toHost = (request->bmRequestType & 0x80u) != 0;
    if (what == 7) return noted(inner_->ControlRequestTO(pipeRef, request));
    if (what == 5) {
      pullOut_();
      return noted(inner_->ControlRequestTO(pipeRef, request));
    }
    if (what == 6) {
      const usb::IOReturn status = inner_->ControlRequestTO(pipeRef, request);
      pullOut_();
      return noted(status);
    }
    if (what == 4) {
      const usb::IOReturn status = inner_->ControlRequestTO(pipeRef, request);
      if (toHost && status == usb::kIOReturnSuccess) request->wLenDone /= 2;
      return noted(status);
    }
    static constexpr usb::IOReturn kLost[4] = {usb::kIOReturnTimeout, usb::kIOUSBPipeStalled, usb::kIOReturnIOError,
                                               usb::kIOReturnNotResponding};
    if (acted) {
      const usb::IOReturn status = inner_->ControlRequestTO(pipeRef, request);
      if (status != usb::kIOReturnSuccess) return noted(status);
    }
    request->wLenDone = 0;
    const usb::IOReturn lost = kLost[what];
    // A time-out costs the host the whole wait; the others come back within a frame.
    const std::uint64_t waitMs =
        lost == usb::kIOReturnTimeout ? std::max<std::uint32_t>(request->completionTimeout, 1) : 1;
    clock().sleepNs(waitMs * 1'000'000ull);
    return lost;
  }

 private:
  usb::IOReturn noted(usb::IOReturn status) {
    if (status == usb::kIOReturnNoDevice) script_->sawGone();
    return status;
  }

  std::shared_ptr<usb::UsbInterface> inner_;
  FaultScript* script_;
  std::function<void()> pullOut_;
};

class FaultyDevice final : public usb::UsbDevice {
 public:
  FaultyDevice(std::shared_ptr<usb::UsbDevice> inner, FaultScript* script, std::function<void()> pullOut)
      : inner_(std::move(inner)), script_(script), pullOut_(std::move(pullOut)) {}
  usb::DeviceInfo info() const override { return inner_->info(); }
  usb::IOReturn CreateInterfaceIterator(const usb::InterfaceFind& find, std::vector<usb::InterfaceDesc>* out) override {
    return inner_->CreateInterfaceIterator(find, out);
  }
  usb::IOReturn CreateInterface(const usb::InterfaceDesc& desc, std::shared_ptr<usb::UsbInterface>* out) override {
    std::shared_ptr<usb::UsbInterface> inner;
    const usb::IOReturn status = inner_->CreateInterface(desc, &inner);
    if (status == usb::kIOReturnSuccess) *out = std::make_shared<FaultyInterface>(inner, script_, pullOut_);
    return status;
  }

 private:
  std::shared_ptr<usb::UsbDevice> inner_;
  FaultScript* script_;
  std::function<void()> pullOut_;
};

// The host with every device it opens seen through the script; `pullOut` takes the camera off it.
class FaultyHost final : public usb::UsbHost {
 public:
  FaultyHost(std::shared_ptr<usb::UsbHost> inner, FaultScript* script, std::function<void()> pullOut)
      : inner_(std::move(inner)), script_(script), pullOut_(std::move(pullOut)) {}
  std::vector<usb::DeviceInfo> attachedDevices() override { return inner_->attachedDevices(); }
  usb::IOReturn openDevice(std::uint16_t vid, std::uint16_t pid, std::shared_ptr<usb::UsbDevice>* out,
                           std::string* why) override {
    return wrapped(inner_->openDevice(vid, pid, out, why), out);
  }
  usb::IOReturn openAttached(const usb::DeviceInfo& device, std::shared_ptr<usb::UsbDevice>* out,
                             std::string* why) override {
    return wrapped(inner_->openAttached(device, out, why), out);
  }
  bool startWatching(usb::UsbWatchCallbacks callbacks, std::vector<usb::DeviceInfo>* alreadyAttached) override {
    return inner_->startWatching(std::move(callbacks), alreadyAttached);
  }
  void stopWatching() override { inner_->stopWatching(); }

 private:
  usb::IOReturn wrapped(usb::IOReturn status, std::shared_ptr<usb::UsbDevice>* out) {
    if (status == usb::kIOReturnSuccess && out != nullptr && *out) {
      *out = std::make_shared<FaultyDevice>(*out, script_, pullOut_);
    }
    return status;
  }

  std::shared_ptr<usb::UsbHost> inner_;
  FaultScript* script_;
  std::function<void()> pullOut_;
};

}  // namespace camfw::fuzz
