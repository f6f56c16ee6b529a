#include "sim/UsbDescriptors.h"

namespace camfw::sim {
namespace {

constexpr std::uint8_t kClassVideo = 0x0E;
constexpr std::uint8_t kSubclassVideoControl = 0x01;
constexpr std::uint8_t kSubclassVideoStreaming = 0x02;
constexpr std::uint8_t kClassHid = 0x03;

std::uint8_t lo(std::size_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(std::size_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

void appendInterface(std::vector<std::uint8_t>& out, const usb::InterfaceDesc& d, std::uint8_t endpoints) {
  out.insert(out.end(), {9, 0x04, d.bInterfaceNumber, d.bAlternateSetting, endpoints, d.bInterfaceClass,
                         d.bInterfaceSubClass, d.bInterfaceProtocol, 0});
}

}  // namespace

std::vector<usb::InterfaceDesc> cameraInterfaces(bool withHid) {
  std::vector<usb::InterfaceDesc> list = {
      {0, 0, kClassVideo, kSubclassVideoControl, 0},
      {1, 0, kClassVideo, kSubclassVideoStreaming, 0},
  };
  if (withHid) list.push_back({2, 0, kClassHid, 0, 0});
  return list;
}

std::vector<std::uint8_t> deviceDescriptor(std::uint16_t vid, std::uint16_t pid) {
  return {18,      0x01,    0x00,    0x02,                 // USB 2.0
          0x00,    0x00,    0x00,                          // class per interface
          64,                                              // bMaxPacketSize0
          lo(vid), hi(vid), lo(pid), hi(pid), 0x00, 0x01,  // bcdDevice 1.00
          0,       0,       0,                             // no strings
          1};
}

std::vector<std::uint8_t> configurationDescriptor(bool withHid) {
  const std::vector<usb::InterfaceDesc> interfaces = cameraInterfaces(withHid);
  std::vector<std::uint8_t> out = {9,    0x02, 0, 0, static_cast<std::uint8_t>(interfaces.size()), 1, 0,
                                   0x80,  // bus powered
                                   250};  // 500 mA
  for (const usb::InterfaceDesc& d : interfaces) {
    const bool hid = d.bInterfaceClass == kClassHid;
    appendInterface(out, d, hid ? 1 : 0);
    if (hid) {
      const std::size_t reportLength = hidReportDescriptor().size();
      out.insert(out.end(), {9, 0x21, 0x11, 0x01, 0, 1, 0x22, lo(reportLength), hi(reportLength)});
      out.insert(out.end(), {7, 0x05, 0x83, 0x03, 64, 0, 10});  // interrupt IN 3, 64 bytes, 10 ms
    }
  }
  out[2] = lo(out.size());
  out[3] = hi(out.size());
  return out;
}

std::vector<std::uint8_t> hidReportDescriptor() {
  return {
      0x06, 0x00, 0xFF,  // usage page: vendor
      0x09, 0x01,        // usage 1
      0xA1, 0x01,        // collection: application
      0x15, 0x00,        //   logical minimum 0
      0x26, 0xFF, 0x00,  //   logical maximum 255
      0x75, 0x08,        //   report size 8
      0x85, 0x01,        //   report id 1
      0x95, 0x08,        //   report count 8
      0x09, 0x02,        //   usage 2
      0x81, 0x02,        //   input (data, variable, absolute)
      0x85, 0x87,        //   report id 0x87: command
      0x95, 0x04,        //   report count 4
      0x09, 0x03,        //   usage 3
      0xB1, 0x02,        //   feature (data, variable, absolute)
      0x85, 0x93,        //   report id 0x93: data
      0x95, 0x28,        //   report count 40
      0x09, 0x04,        //   usage 4
      0xB1, 0x02,        //   feature
      0xC0,              // end collection
  };
}

}  // namespace camfw::sim
