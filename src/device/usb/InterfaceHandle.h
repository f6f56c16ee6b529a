#pragma once
// The process-wide interface handle and interface number of the connected camera. The device
// connection sets them; the HID and I2C transports read them. A transfer takes its own
// shared_ptr copy at its start, so a teardown on the main thread cannot free the interface
// object while a transfer on the update queue still uses it.
#include <cstdint>
#include <memory>

#include "device/usb/UsbHost.h"

namespace camfw::usb {

std::shared_ptr<UsbInterface> interfaceHandle();
void setInterfaceHandle(std::shared_ptr<UsbInterface> handle);
std::uint8_t interfaceNumber();
void setInterfaceNumber(std::uint8_t number);

}  // namespace camfw::usb
