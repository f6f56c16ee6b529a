#pragma once
// Which of several attached cameras a command works on, as the user names it with --device:
// where it is plugged in (BUS:ADDR), its USB ids (VID:PID) or its serial-number text. A hub full
// of cameras of one model has several with the same ids; bus and address, or a serial number,
// tell them apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/ProgramOptions.h"
#include "usb/UsbHost.h"

namespace camfw::launch {

struct DeviceSelector {
  enum class Form { BusAddress, Ids, Serial };
  Form form = Form::Serial;
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::string serial;

  bool matches(const usb::DeviceInfo& device) const;
  // As the messages name it: "001:004", "1234:5679" or "serial AB12".
  std::string text() const;
};

// BUS:ADDR: decimal, one to three digits each ("001:004", "1:4"), bus 1 to 255, address 1 to 127.
// VID:PID: four hexadecimal digits each, with or without 0x ("046d:0825", "0x046D:0x0825").
// Anything else is a serial-number text, compared exactly. An empty text, and a bus or address
// that no device can have, are refused with the reason in `error`.
std::optional<DeviceSelector> parseDeviceSelector(std::string_view text, std::string* error);

// Takes --device from `args`. False on a usage mistake, which `error` then says.
bool takeDeviceOption(Args& args, std::optional<DeviceSelector>* out, std::string* error);

// The lines of the commands' usage texts that say how --device names a camera, following the
// option's own line: a literal, joined with theirs.
#define CAMFW_DEVICE_FORMS_HELP                                                                \
  "                          BUS:ADDR (decimal, as lsusb shows it: 001:004), VID:PID (four\n"  \
  "                          hexadecimal digits each, as 'camfw list' shows them) or SERIAL\n" \
  "                          (its serial number; one that looks like BUS:ADDR or VID:PID\n"    \
  "                          cannot be named so)\n"

// One attached device as the refusals and listings name it: "001:004  1234:5679  port 1-2.3"
// and "  serial AB12" when it reports one.
std::string deviceText(const usb::DeviceInfo& device);
// Its bus and address as lsusb names them: "001:004".
std::string busAddressText(const usb::DeviceInfo& device);

}  // namespace camfw::launch
