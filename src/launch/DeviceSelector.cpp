/*
 * Turns the text of --device into a selector and tests attached devices against it.
 * parseDeviceSelector tries bus and address first, then USB ids, and takes what is left as a
 * serial number; matches() then compares just the fields that belong to the chosen form. The text
 * helpers write bus, address and ids in the notation the parser reads.
 */
#include "launch/DeviceSelector.h"

#include <charconv>
#include <cstdio>

#include "io/ShownText.h"

namespace camfw::launch {
namespace {

bool allOf(std::string_view text, bool (*accepted)(char)) {
  for (const char c : text) {
    if (!accepted(c)) return false;
  }
  return true;
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One to three decimal digits.
std::optional<unsigned> decimalPart(std::string_view text) {
  // Three digits give at most 999, so from_chars below cannot overflow and its result needs no
  // check.
  if (text.empty() || text.size() > 3 || !allOf(text, isDecimal)) return std::nullopt;
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Exactly four hexadecimal digits, with or without 0x.
std::optional<std::uint16_t> idPart(std::string_view text) {
  // The prefix goes only when something follows it: "0x046D" leaves "046D", while "0x12" leaves
  // two digits and fails the length test.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.size() != 4 || !allOf(text, isHex)) return std::nullopt;
  std::uint16_t value = 0;
  // Four hexadecimal digits reach at most 0xFFFF, which just fits the type.
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

std::string hex4(std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", v);
  return text;
}

std::string busAddress(unsigned bus, unsigned address) {
  char text[16];
  std::snprintf(text, sizeof text, "%03u:%03u", bus, address);
  return text;
}

}  // namespace

bool DeviceSelector::matches(const usb::DeviceInfo& device) const {
  switch (form) {
    case Form::BusAddress:
      return device.bus == bus && device.address == address;
    case Form::Ids:
      return device.vid == vid && device.pid == pid;
    case Form::Serial:
      // A device that reports no serial number never matches by serial, even if the selector's own
      // text is empty.
      return !device.serial.empty() && device.serial == serial;
  }
  return false;
}

std::string DeviceSelector::text() const {
  switch (form) {
    case Form::BusAddress:
      return busAddress(bus, address);
    case Form::Ids:
      return hex4(vid) + ":" + hex4(pid);
    case Form::Serial:
      return "serial " + serial;
  }
  return {};
}

std::optional<DeviceSelector> parseDeviceSelector(std::string_view text, std::string* error) {
  if (text.empty()) {
    *error = "--device needs BUS:ADDR, VID:PID or a serial number, not an empty text";
    return std::nullopt;
  }
  DeviceSelector selector;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view left = text.substr(0, colon);
    const std::string_view right = text.substr(colon + 1);
    const std::optional<unsigned> bus = decimalPart(left);
    const std::optional<unsigned> address = decimalPart(right);
    if (bus && address) {
      // Two short decimal numbers settle the form, so "300:4" is refused here and not tried as a
      // serial number. The range test also guards the casts below: 300 would become 44 in a
      // std::uint8_t.
      if (*bus < 1 || *bus > 255 || *address < 1 || *address > 127) {
        *error = "--device " + std::string(text) +
                 ": no device has this bus and address (buses go from 1 to 255, addresses from 1 to 127)";
        return std::nullopt;
      }
      selector.form = DeviceSelector::Form::BusAddress;
      selector.bus = static_cast<std::uint8_t>(*bus);
      selector.address = static_cast<std::uint8_t>(*address);
      return selector;
    }
    // The two forms cannot be confused, as an id needs four digits and a bus or address has three
    // at most: "1234:5679" arrives here. "12:0825" fits neither and ends as a serial number.
    const std::optional<std::uint16_t> vid = idPart(left);
    const std::optional<std::uint16_t> pid = idPart(right);
    if (vid && pid) {
      selector.form = DeviceSelector::Form::Ids;
      selector.vid = *vid;
      selector.pid = *pid;
      return selector;
    }
  }
  selector.form = DeviceSelector::Form::Serial;
  selector.serial = std::string(text);
  return selector;
}

bool takeDeviceOption(Args& args, std::optional<DeviceSelector>* out, std::string* error) {
  out->reset();
  const std::optional<std::string> text = args.value("device");
  // No option is no mistake: the result is true with `out` empty. A --device without its value
  // also passes here, because Args keeps that error for finish() to report.
  if (!text) return true;
  *out = parseDeviceSelector(*text, error);
  return out->has_value();
}

std::string deviceText(const usb::DeviceInfo& device) {
  std::string text = busAddress(device.bus, device.address) + "  " + hex4(device.vid) + ":" + hex4(device.pid) +
                     "  port " + device.location;
  if (!device.serial.empty()) text += "  serial " + io::shownText(device.serial);
  return text;
}

std::string busAddressText(const usb::DeviceInfo& device) { return busAddress(device.bus, device.address); }

}  // namespace camfw::launch
