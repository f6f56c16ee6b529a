// The descriptors of a simulated camera must be valid USB: the libusb backend parses them.
#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace camfw::sim::test {
namespace {

// Reads the descriptor bytes of a simulated camera and checks them against the USB layout and the
// camera's own interface list. parseConfiguration makes one ParsedInterface per interface
// descriptor and attaches the endpoint and HID descriptors that follow to the latest one. The
// first test compares that result with interfaces(); the second fetches the descriptors by control
// request and compares the bytes. Both count on descriptors() giving the 18-byte device descriptor
// first and the configuration right behind it.
struct ParsedInterface {
  usb::InterfaceDesc desc;
  // The count the descriptor claims, kept apart from the endpoints found so that the test can
  // compare the two.
  int endpointsDeclared = 0;
  std::vector<std::uint8_t> endpointAddresses;
  // Runs parallel to endpointAddresses: the same index means the same endpoint.
  std::vector<std::uint8_t> endpointTypes;
  bool hidDescriptor = false;
};

// Walks the configuration descriptor the way a host stack does, failing on any bad length.
std::vector<ParsedInterface> parseConfiguration(const Bytes& config) {
  std::vector<ParsedInterface> out;
  EXPECT_GE(config.size(), 9u);
  EXPECT_EQ(config[0], 9);
  EXPECT_EQ(config[1], 0x02);
  // wTotalLength is stored low byte first, so bytes 0x09 0x01 would mean 265. It covers the header
  // and all that follows it.
  EXPECT_EQ(config[2] | config[3] << 8, static_cast<int>(config.size()));
  EXPECT_EQ(config[5], 1);  // bConfigurationValue
  // USB 2.0 reserves bit 7 of bmAttributes and requires it to be set.
  EXPECT_TRUE(config[7] & 0x80);
  std::size_t at = config[0];
  while (at < config.size()) {
    const std::uint8_t length = config[at];
    EXPECT_GE(length, 2u) << "at " << at;
    EXPECT_LE(at + length, config.size()) << "at " << at;
    // The EXPECTs above record a failure but do not stop. Without this break a zero length would
    // loop forever and an overlong one would read past the end.
    if (length < 2 || at + length > config.size()) break;
    const std::uint8_t type = config[at + 1];
    if (type == 0x04) {
      EXPECT_EQ(length, 9);
      ParsedInterface p;
      // Offset 4 is skipped here because it is the endpoint count, which goes into
      // endpointsDeclared on the next line.
      p.desc = {config[at + 2], config[at + 3], config[at + 5], config[at + 6], config[at + 7]};
      p.endpointsDeclared = config[at + 4];
      out.push_back(p);
    } else if (type == 0x05) {
      EXPECT_EQ(length, 7);
      EXPECT_FALSE(out.empty());
      if (!out.empty()) {
        out.back().endpointAddresses.push_back(config[at + 2]);
        // The low two bits of bmAttributes hold the transfer type; 3 is interrupt.
        out.back().endpointTypes.push_back(config[at + 3] & 0x03);
        const int maxPacket = config[at + 4] | config[at + 5] << 8;
        EXPECT_GT(maxPacket, 0);
        // 64 bytes is the limit for full-speed bulk and interrupt endpoints.
        EXPECT_LE(maxPacket, 64);
      }
    } else if (type == 0x21) {
      EXPECT_EQ(length, 9);
      EXPECT_TRUE(!out.empty() && out.back().endpointAddresses.empty()) << "HID descriptor before the endpoints";
      if (!out.empty()) out.back().hidDescriptor = true;
    }
    // Descriptor types not handled above are stepped over by their length, as a host would do.
    at += length;
  }
  // Holds as long as interfaces have a single alternate setting, because a further setting would
  // add another entry to the list.
  EXPECT_EQ(static_cast<std::size_t>(config[4]), out.size());
  return out;
}

TEST(DescriptorsTest, DeviceAndConfigurationAreValid) {
  struct Case {
    const char* options;
    std::uint16_t vid;
    std::uint16_t pid;
    std::size_t interfaces;
  } cases[] = {
      {"hxm4,request-us=0", 0x1234, 0x5678, 3},
      {"eeprom,request-us=0", 0x1234, 0x5679, 2},
      {"hxm4,request-us=0,vid=0xabcd,pid=0x0102", 0xABCD, 0x0102, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto camera = makeCamera(c.options);
    const Bytes all = camera->descriptors();
    // The slices below need at least 18 bytes, and a configuration has to follow them.
    ASSERT_GT(all.size(), 18u);
    const Bytes device(all.begin(), all.begin() + 18);
    EXPECT_EQ(device[0], 18);
    EXPECT_EQ(device[1], 0x01);
    // bcdUSB in binary-coded decimal: 0x0200 is USB 2.0.
    EXPECT_EQ(device[2] | device[3] << 8, 0x0200);
    EXPECT_EQ(device[7], 64);
    EXPECT_EQ(device[8] | device[9] << 8, c.vid);
    EXPECT_EQ(device[10] | device[11] << 8, c.pid);
    EXPECT_EQ(device[17], 1);

    const std::vector<ParsedInterface> parsed = parseConfiguration(Bytes(all.begin() + 18, all.end()));
    const std::vector<usb::InterfaceDesc> listed = camera->interfaces();
    // The size checks are ASSERTs because the loop and the fixed indexes after it rely on them.
    ASSERT_EQ(parsed.size(), c.interfaces);
    ASSERT_EQ(listed.size(), c.interfaces);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      SCOPED_TRACE(i);
      const ParsedInterface& p = parsed[i];
      EXPECT_EQ(p.desc.bInterfaceNumber, listed[i].bInterfaceNumber);
      EXPECT_EQ(p.desc.bInterfaceClass, listed[i].bInterfaceClass);
      EXPECT_EQ(p.desc.bInterfaceSubClass, listed[i].bInterfaceSubClass);
      EXPECT_EQ(p.endpointsDeclared, static_cast<int>(p.endpointAddresses.size()));
      // Interface numbers must start at 0 and have no gaps, so the number equals the position.
      EXPECT_EQ(p.desc.bInterfaceNumber, i);
    }
    // Class 0x0E is USB video: subclass 1 is its control interface and subclass 2, checked next,
    // its streaming interface.
    EXPECT_EQ(parsed[0].desc.bInterfaceClass, 0x0E);
    EXPECT_EQ(parsed[0].desc.bInterfaceSubClass, 0x01);
    EXPECT_EQ(parsed[1].desc.bInterfaceClass, 0x0E);
    EXPECT_EQ(parsed[1].desc.bInterfaceSubClass, 0x02);
    if (c.interfaces == 3) {
      EXPECT_EQ(parsed[2].desc.bInterfaceClass, 0x03);
      EXPECT_TRUE(parsed[2].hidDescriptor);
      ASSERT_EQ(parsed[2].endpointAddresses.size(), 1u);
      EXPECT_TRUE(parsed[2].endpointAddresses[0] & 0x80);  // IN
      EXPECT_EQ(parsed[2].endpointTypes[0], 0x03);         // interrupt
    }
  }
}

TEST(DescriptorsTest, GetDescriptorRequestsReturnTheSameBytes) {
  auto camera = makeCamera("hxm4,request-us=0");
  const Bytes all = camera->descriptors();
  // Sends one GET_DESCRIPTOR request and hands back the status and the reply. The high byte of
  // wValue is the descriptor type and the low byte its index, so 0x0200 asks for configuration 0.
  auto get = [&](std::uint8_t type, std::uint16_t wValue, std::uint16_t wIndex, std::uint16_t length, Bytes* out) {
    Bytes buffer(length, 0);
    usb::IOUSBDevRequestTO req;
    req.bmRequestType = type;
    req.bRequest = 0x06;
    req.wValue = wValue;
    req.wIndex = wIndex;
    req.wLength = length;
    req.pData = buffer.data();
    const usb::IOReturn status = camera->handleControl(req);
    // Cuts the buffer to what the camera delivered, so a short reply is compared at its real
    // length.
    buffer.resize(req.wLenDone);
    *out = buffer;
    return status;
  };
  Bytes got;
  // Asks for 64 bytes but expects 18: the reply ends with the descriptor, not with the requested
  // length.
  ASSERT_EQ(get(0x80, 0x0100, 0, 64, &got), 0u);
  EXPECT_EQ(got, Bytes(all.begin(), all.begin() + 18));
  ASSERT_EQ(get(0x80, 0x0200, 0, 9, &got), 0u);  // the header alone, as hosts ask first
  EXPECT_EQ(got, Bytes(all.begin() + 18, all.begin() + 27));
  ASSERT_EQ(get(0x80, 0x0200, 0, 1024, &got), 0u);
  EXPECT_EQ(got, Bytes(all.begin() + 18, all.end()));

  // The HID report descriptor has the length the HID descriptor announces.
  ASSERT_EQ(get(0x81, 0x2200, 2, 512, &got), 0u);
  // A HID descriptor starts with its length 9 and type 0x21; searching for that pair finds it
  // without fixing its offset.
  const Bytes hidHeader = {9, 0x21};
  const auto hid = std::search(all.begin(), all.end(), hidHeader.begin(), hidHeader.end());
  ASSERT_NE(hid, all.end());
  // Bytes 7 and 8 are the announced report descriptor length, low byte first.
  EXPECT_EQ(static_cast<std::size_t>(hid[7] | hid[8] << 8), got.size());
  EXPECT_EQ(got.back(), 0xC0);  // end collection

  EXPECT_EQ(get(0x80, 0x0300, 0, 255, &got), usb::kIOUSBPipeStalled);  // no strings
}

}  // namespace
}  // namespace camfw::sim::test
