/*
 * Turns flash and EEPROM operations into control requests and passes them straight to a camera's
 * handleControl(). HidBus splits SPI transactions into report-sized transfers, I2cBus builds
 * vendor requests, and sendRaw() sends whatever setup fields a test wants. Tests derive from
 * ManualClockTest, so busy times pass when they advance the clock. Neither bus class waits for a
 * write to end or sends a write enable by itself; the test has to do both in the right order.
 */
#pragma once
// Drives a simulated camera with hand-built request records, the way a host's HID and I2C
// transports would, on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimCamera.h"
#include "usb/Clock.h"
#include "usb/IOReturn.h"

namespace camfw::sim::test {

using Bytes = std::vector<std::uint8_t>;

// Reports bad options as a test failure but still returns, since a function with a result cannot
// use a fatal assertion. The caller then holds a null pointer.
inline std::shared_ptr<SimCamera> makeCamera(const std::string& options) {
  std::string error;
  auto camera = SimCamera::fromSpec(options, &error);
  EXPECT_TRUE(camera) << options << ": " << error;
  return camera;
}

// A host-to-device request with the given setup fields and data stage, for framing the
// transports would never send.
inline usb::IOReturn sendRaw(SimCamera& camera, std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                             std::uint16_t wIndex, Bytes data) {
  // `data` is a copy of the caller's bytes and lives until the call returns, so pData stays valid
  // throughout.
  usb::IOUSBDevRequestTO req;
  req.bmRequestType = bmRequestType;
  req.bRequest = bRequest;
  req.wValue = wValue;
  req.wIndex = wIndex;
  req.wLength = static_cast<std::uint16_t>(data.size());
  req.pData = data.data();
  return camera.handleControl(req);
}

// Installs a manual clock for the test and puts the system clock back afterwards.
class ManualClockTest : public ::testing::Test {
 protected:
  // A derived fixture calls this before it builds its cameras or host, so that they start on the
  // manual clock.
  void SetUp() override {
    clock_ = std::make_shared<ManualClock>();
    setClock(clock_);
  }
  void TearDown() override { setClock(std::make_shared<SystemClock>()); }
  void advanceMs(std::uint64_t ms) { clock_->advanceNs(ms * 1'000'000); }
  void advanceUs(std::uint64_t us) { clock_->advanceNs(us * 1'000); }

  std::shared_ptr<ManualClock> clock_;
};

// HID feature reports of the serial-flash camera on interface 2.
class HidBus {
 public:
  // Keeps a reference, so the camera must outlive this object.
  explicit HidBus(SimCamera& camera) : camera_(camera) {}

  // Puts the report id in byte 0 and the payload after it, and counts both in wLength: a 4-byte
  // command for report 0x87 goes out with wValue 0x0387 and length 5. The payload may have at most
  // 64 bytes, the room left in the buffer.
  usb::IOReturn setReport(std::uint8_t id, const Bytes& payload) {
    Bytes buffer(65, 0);
    buffer[0] = id;
    std::copy(payload.begin(), payload.end(), buffer.begin() + 1);
    usb::IOUSBDevRequestTO req;
    req.bmRequestType = 0x21;
    req.bRequest = 0x09;
    req.wValue = static_cast<std::uint16_t>(0x0300 | id);
    req.wIndex = 2;
    req.wLength = static_cast<std::uint16_t>(payload.size() + 1);
    req.pData = buffer.data();
    req.noDataTimeout = 500;
    req.completionTimeout = 500;
    return camera_.handleControl(req);
  }

  // Requests length + 1 bytes and returns the first `length`, starting at byte 0, where the
  // camera's answer begins. The reply is filled in even when the request fails, so check the
  // status first. `length` may be at most 64.
  usb::IOReturn getReport(std::uint8_t id, Bytes* reply, std::size_t length = 40) {
    Bytes buffer(65, 0);
    buffer[0] = id;
    usb::IOUSBDevRequestTO req;
    req.bmRequestType = 0xA1;
    req.bRequest = 0x01;
    req.wValue = static_cast<std::uint16_t>(0x0300 | id);
    req.wIndex = 2;
    req.wLength = static_cast<std::uint16_t>(length + 1);
    req.pData = buffer.data();
    req.noDataTimeout = 500;
    req.completionTimeout = 500;
    const usb::IOReturn status = camera_.handleControl(req);
    if (reply) reply->assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return status;
  }

  // One write transfer: command 0x0B, then a data frame with up to 37 SPI bytes.
  bool write(const Bytes& spi, bool end) {
    if (setReport(0x87, {0x0B, 0, 0, 0}) != 0) return false;
    // Byte 0 stays zero, byte 1 is the count, byte 2 asks for chip select to be released
    // afterwards, and the data starts at byte 3. That leaves 37 of the 40 bytes for SPI data.
    Bytes frame(40, 0);
    frame[1] = static_cast<std::uint8_t>(spi.size());
    frame[2] = end ? 1 : 0;
    std::copy(spi.begin(), spi.end(), frame.begin() + 3);
    return setReport(0x93, frame) == 0;
  }

  // One read transfer of n bytes (1..32).
  Bytes read(std::size_t n, bool end) {
    Bytes reply;
    if (setReport(0x87, {0x0A, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(end ? 1 : 0)}) != 0)
      return {};
    if (getReport(0x93, &reply) != 0) return {};
    // The report has a fixed size; what follows the n requested bytes is cut off.
    reply.resize(n);
    return reply;
  }

  // Whole transactions.
  void command(const Bytes& spi) { write(spi, true); }
  // Reads the status register in a transaction of its own. A failed transfer gives 0xEE, in which
  // the busy bit is clear, so a loop waiting for idle ends.
  std::uint8_t status() {
    write({0x05}, false);
    Bytes r = read(1, true);
    return r.empty() ? 0xEE : r[0];
  }
  void writeEnable() { command({0x06}); }
  void erase(std::uint32_t address) { command({0x20, hi(address), mid(address), lo(address)}); }
  // Up to 33 data bytes fit in one frame behind the 4-byte header. Longer data follows the header
  // in pieces of 32 with chip select held, and the last piece releases it: 300 bytes make nine
  // full pieces and one of 12.
  void program(std::uint32_t address, const Bytes& data) {
    Bytes header = {0x02, hi(address), mid(address), lo(address)};
    if (data.size() <= 33) {
      header.insert(header.end(), data.begin(), data.end());
      write(header, true);
      return;
    }
    write(header, false);
    for (std::size_t at = 0; at < data.size(); at += 32) {
      const std::size_t n = std::min<std::size_t>(32, data.size() - at);
      write(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n)),
            at + n == data.size());
    }
  }
  // Chip select is held from the address to the last piece: 40 bytes are read as 32 and then 8
  // with release. `length` must be at least 1, because the last read is what ends the transaction.
  // A failed piece adds nothing, so the result comes out shorter.
  Bytes readData(std::uint32_t address, std::size_t length) {
    write({0x03, hi(address), mid(address), lo(address)}, false);
    Bytes out;
    for (std::size_t at = 0; at < length; at += 32) {
      const std::size_t n = std::min<std::size_t>(32, length - at);
      Bytes piece = read(n, at + n == length);
      out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
  }

  // The three helpers split a 24-bit address, sent high byte first: 0x1234 becomes 0x00, 0x12,
  // 0x34. Higher bits are dropped.
  static std::uint8_t hi(std::uint32_t a) { return static_cast<std::uint8_t>(a >> 16); }
  static std::uint8_t mid(std::uint32_t a) { return static_cast<std::uint8_t>(a >> 8); }
  static std::uint8_t lo(std::uint32_t a) { return static_cast<std::uint8_t>(a); }

 private:
  SimCamera& camera_;
};

// I2C transfers to the EEPROM camera over vendor requests.
class I2cBus {
 public:
  explicit I2cBus(SimCamera& camera) : camera_(camera) {}

  // Request 0x03 leaves the I2C transfer without a stop so that another can follow; 0x02 ends it
  // with one.
  usb::IOReturn write(const Bytes& bytes, bool noStop, std::uint16_t address = 0xA0) {
    Bytes buffer = bytes;
    usb::IOUSBDevRequestTO req;
    req.bmRequestType = 0x40;
    req.bRequest = noStop ? 0x03 : 0x02;
    req.wIndex = address;
    req.wLength = static_cast<std::uint16_t>(bytes.size());
    req.pData = buffer.empty() ? nullptr : buffer.data();
    req.noDataTimeout = 250;
    req.completionTimeout = 250;
    return camera_.handleControl(req);
  }

  usb::IOReturn read(std::size_t n, bool noStop, Bytes* out, std::uint16_t address = 0xA0) {
    // Filled with 0xEE so that bytes the camera did not write stand out. `out` receives the buffer
    // even after a failure.
    Bytes buffer(n, 0xEE);
    usb::IOUSBDevRequestTO req;
    req.bmRequestType = 0xC0;
    req.bRequest = noStop ? 0x03 : 0x02;
    req.wIndex = address;
    req.wLength = static_cast<std::uint16_t>(n);
    req.pData = buffer.data();
    req.noDataTimeout = 250;
    req.completionTimeout = 250;
    const usb::IOReturn status = camera_.handleControl(req);
    if (out) *out = buffer;
    return status;
  }

  // The EEPROM access of the host: address phase without stop, then the read.
  Bytes readAt(std::uint16_t address, std::size_t n) {
    Bytes out;
    // The address goes high byte first, 0x0060 as 0x00, 0x60, and without a stop, so that the read
    // continues from it.
    if (write({static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)}, true) != 0) return {};
    if (read(n, false, &out) != 0) return {};
    return out;
  }
  // Address and data travel in one transfer, and the stop ends it.
  usb::IOReturn writeAt(std::uint16_t address, const Bytes& data) {
    Bytes bytes = {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return write(bytes, false);
  }

 private:
  SimCamera& camera_;
};

}  // namespace camfw::sim::test
