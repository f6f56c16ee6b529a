#pragma once
// USB descriptors of the simulated cameras: a full-speed device with one configuration holding
// the video control and video streaming interfaces, and for the serial-flash camera the HID
// interface 2 with its interrupt IN endpoint and report descriptor.
#include <cstdint>
#include <vector>

#include "usb/UsbHost.h"

namespace camfw::sim {

std::vector<usb::InterfaceDesc> cameraInterfaces(bool withHid);
std::vector<std::uint8_t> deviceDescriptor(std::uint16_t vid, std::uint16_t pid);
std::vector<std::uint8_t> configurationDescriptor(bool withHid);
// Feature reports 0x87 (4 bytes) and 0x93 (40 bytes) in a vendor collection.
std::vector<std::uint8_t> hidReportDescriptor();

}  // namespace camfw::sim
