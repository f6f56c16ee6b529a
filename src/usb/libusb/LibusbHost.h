#pragma once
// The USB host for real cameras, on libusb-1.0. Nothing else in the project includes libusb.h.
#include <memory>
#include <string>

#include "usb/UsbHost.h"

namespace camfw::usb {

// A host on a new libusb context; null with `error` set when libusb cannot start.
std::shared_ptr<UsbHost> makeLibusbHost(std::string* error);

// Maps a libusb error code onto a host status (failures have the top bit set).
IOReturn mapLibusbError(int libusbError);

}  // namespace camfw::usb
