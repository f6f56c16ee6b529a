#pragma once
// The process-wide interface handle and interface number of the connected camera. The device
// connection sets them; the HID and I2C transports read them. A transfer takes its own
// shared_ptr copy at its start, so a teardown on the main thread cannot free the interface
// object while a transfer on the update queue still uses it.
#include <cstdint>
#include <memory>

#include "usb/UsbHost.h"

namespace camfw::usb {

std::shared_ptr<UsbInterface> interfaceHandle();
void setInterfaceHandle(std::shared_ptr<UsbInterface> handle);
std::uint8_t interfaceNumber();
void setInterfaceNumber(std::uint8_t number);

// The camera is gone: a request or an interface open said no-device, or a request found no
// interface held. From then on the transports send nothing and fail at once, so that no poll
// loop keeps knocking at a vanished camera until its time-outs. Setting a new (non-null)
// interface handle clears it.
bool cameraGone();
// Marks the camera gone when `failed` is still the handle held (null: no handle held), so that a
// late failure on an earlier camera's interface never stops the camera connected since. True for
// the call that changed the state, so only that one logs it.
bool setCameraGone(const UsbInterface* failed);

}  // namespace camfw::usb
