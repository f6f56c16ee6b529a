/*
 * Checks how usbreq_i2cRead and usbreq_i2cWrite turn one transfer into control requests, and what
 * they do when a request fails. A transfer is cut into pieces of at most 64 bytes, and a failed
 * piece does not stop the later ones unless the camera is gone. The tests compare the camera's
 * request log, the time slept, the logged text and the returned status. Several also take
 * hw_.mLock afterwards, because a transfer that kept it would block the next one.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "../sflash/SimFixture.h"
#include "device/kvHardwareLib.h"

namespace camfw::test {
namespace {

class I2cTest : public SimTest {
 protected:
  // The extra text is appended to the camera's description, so it has to start with a comma.
  // Clearing the log drops the connection's chip-id query, which makes entry 0 the first request
  // of the test; fault numbers such as fail=2 still count that query.
  std::shared_ptr<sim::SimCamera> connect(const std::string& extra = "") {
    // No bus time on the clock, so it shows only the transfers' own pauses.
    auto camera = plug("eeprom,vid=0x1234,pid=0x5679,request-us=0" + extra);
    EXPECT_TRUE(hw_.initDevice(0x1234, 0x5679, 0xFFFF));
    camera->clearRequests();
    return camera;
  }
  // The clock's total keeps growing, so tests that need one transfer's pauses take the difference
  // of two readings.
  std::uint64_t sleptMs() const { return clock_->totalSleptNs() / 1'000'000ull; }
  kvHardwareLib hw_;
};

struct ChunkCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const ChunkCase& c) { return os << c.name; }
  bool read;
  int count;
  // Reaches usbreq_i2cWrite only; the read call has no such argument.
  bool noStop;
  std::vector<std::pair<std::uint8_t, std::uint16_t>> requests;  // (bRequest, wLength)
};

class I2cChunks : public I2cTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(I2cChunks, CutTheTransferInto64ByteRequests) {
  const ChunkCase& c = GetParam();
  auto camera = connect();
  // One byte more than the transfer needs, so that a count of 0 still passes a real address.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.count) + 1, 0);
  // Neighbouring bytes differ, so a piece sent from the wrong offset would show in the comparison
  // below.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  const std::uint64_t sleptBefore = sleptMs();

  const std::uint32_t status = c.read ? usbreq_i2cRead(&hw_, 0xA0, c.count, bytes.data())
                                      : usbreq_i2cWrite(&hw_, 0xA0, c.count, bytes.data(), c.noStop);
  EXPECT_EQ(status, 0u);

  const auto r = camera->requests();
  ASSERT_EQ(r.size(), c.requests.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(r[i].bmRequestType, c.read ? 0xC0 : 0x40);
    EXPECT_EQ(r[i].bRequest, c.requests[i].first);
    EXPECT_EQ(r[i].wValue, 0);
    EXPECT_EQ(r[i].wIndex, 0xA0);
    EXPECT_EQ(r[i].wLength, c.requests[i].second);
    EXPECT_EQ(r[i].noDataTimeout, 250u);
    EXPECT_EQ(r[i].completionTimeout, 250u);
    // Written chunks carry the caller's bytes in order; read chunks land at their offset.
    ASSERT_EQ(r[i].data.size(), c.requests[i].second);
    // offset is the sum of the earlier pieces: for Read100 the second request must match bytes 64
    // to 99.
    EXPECT_EQ(r[i].data,
              std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + r[i].data.size())));
    offset += r[i].data.size();
  }
  // Each successful request costs a 5 ms pause: two pieces give 10 ms, and an empty transfer gives
  // none.
  EXPECT_EQ(sleptMs() - sleptBefore, 5u * c.requests.size());
  EXPECT_EQ(consoleText(), "");
  // A successful try_lock shows that the transfer gave the lock back. The test then owns it and
  // must unlock it.
  EXPECT_TRUE(hw_.mLock.try_lock());
  hw_.mLock.unlock();
}

// The last piece goes out as 0x02 and earlier ones as 0x03; noStop makes the last one 0x03 too. So
// 65 bytes become 64 with 0x03 and 1 with 0x02, or 1 with 0x03 under noStop. Exactly 64 bytes must
// not be followed by an empty request.
INSTANTIATE_TEST_SUITE_P(Counts, I2cChunks,
                         ::testing::Values(ChunkCase{"WriteNothing", false, 0, false, {}},
                                           ChunkCase{"Write64", false, 64, false, {{0x02, 64}}},
                                           ChunkCase{"Write65", false, 65, false, {{0x03, 64}, {0x02, 1}}},
                                           ChunkCase{"Write65NoStop", false, 65, true, {{0x03, 64}, {0x03, 1}}},
                                           ChunkCase{"Write2NoStop", false, 2, true, {{0x03, 2}}},
                                           ChunkCase{"Read100", true, 100, false, {{0x03, 64}, {0x02, 36}}}),
                         [](const auto& p) { return std::string(p.param.name); });

class I2cFailedChunk : public I2cTest, public ::testing::WithParamInterface<bool> {};

TEST_P(I2cFailedChunk, StillSendsTheSecondAndReportsTheFirstStatus) {
  const bool read = GetParam();
  auto camera = connect(",fail=2");  // request 1 was the connection's chip-id query
  const std::uint64_t sleptBefore = sleptMs();
  std::vector<std::uint8_t> bytes(100, 0x11);
  const std::uint32_t status =
      read ? usbreq_i2cRead(&hw_, 0xA0, 100, bytes.data()) : usbreq_i2cWrite(&hw_, 0xA0, 100, bytes.data(), false);

  const auto r = camera->requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NE(r[0].status, 0u);
  EXPECT_EQ(r[1].status, 0u);
  // The 100 bytes make pieces of 64 and 36. The second succeeds, and its zero status must not
  // overwrite the failure of the first.
  EXPECT_EQ(status, r[0].status);
  // The failed piece pauses for 25 ms, the successful one for the usual 5 ms.
  EXPECT_EQ(sleptMs() - sleptBefore, 25u + 5u);
  char line[64];
  std::snprintf(line, sizeof line, "CameraControl Error: %s (%08x)\n", read ? "usbreq_i2cRead" : "usbreq_i2cWrite",
                status);
  EXPECT_EQ(consoleText(), line);
  EXPECT_TRUE(hw_.mLock.try_lock());
  hw_.mLock.unlock();
}

INSTANTIATE_TEST_SUITE_P(Directions, I2cFailedChunk, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "Read" : "Write"); });

TEST_F(I2cTest, ShortReadFailsAndTheRestIsStillRead) {
  auto camera = connect();
  auto tap = tapHeldInterface();
  // The second chunk asks for 36 bytes, which is under the cap, so only the first comes back
  // short.
  tap->replyCap = 63;  // the first chunk of 64 comes one byte short
  std::vector<std::uint8_t> bytes(100, 0);
  const std::uint32_t status = usbreq_i2cRead(&hw_, 0xA0, 100, bytes.data());
  EXPECT_EQ(status, 0xE00002E7u);
  EXPECT_EQ(tap->requests, 2u);
  EXPECT_EQ(consoleText(), "CameraControl Error: usbreq_i2cRead (e00002e7)\n");
}

TEST_F(I2cTest, CameraGoneStopsTheTransferAndIsLoggedOnce) {
  // The connection's chip-id exchange is the camera's first request; two chunks follow.
  auto camera = connect(",unplug-after=3");
  auto tap = tapHeldInterface();
  std::vector<std::uint8_t> bytes(64 * 8, 0);
  // 512 bytes would take eight requests, so a count of three shows that the loop ended early.
  EXPECT_NE(usbreq_i2cRead(&hw_, 0xA0, static_cast<int>(bytes.size()), bytes.data()), 0u);
  EXPECT_EQ(tap->requests, 3u) << "two answered, the third found the camera gone";
  // Later transfers send nothing and add no line.
  EXPECT_NE(usbreq_i2cWrite(&hw_, 0xA0, 2, bytes.data(), true), 0u);
  EXPECT_NE(usbreq_i2cRead(&hw_, 0xA0, 4, bytes.data()), 0u);
  EXPECT_EQ(tap->requests, 3u);
  // The later calls do not even open the interface again, so they give up before touching the bus.
  EXPECT_EQ(tap->opens, 1u);
  EXPECT_EQ(consoleText(), "CameraControl Error: usbreq_i2cRead (e00002c0)\n");
}

TEST_F(I2cTest, WithoutInterfaceNothingIsSentOrLogged) {
  // The camera is plugged in but initDevice is never called, so there is no interface to send
  // through.
  auto camera = plug("eeprom,vid=0x1234,pid=0x5679");
  std::uint8_t bytes[4] = {};
  EXPECT_EQ(usbreq_i2cWrite(&hw_, 0xA0, 4, bytes, false), 0xE00002D8u);
  EXPECT_EQ(usbreq_i2cRead(&hw_, 0xA0, 4, bytes), 0xE00002D8u);
  EXPECT_TRUE(camera->requests().empty());
  EXPECT_EQ(consoleText(), "");
  EXPECT_TRUE(hw_.mLock.try_lock());
  hw_.mLock.unlock();
}

TEST_F(I2cTest, InterfaceThatWillNotOpenIsLoggedAndNothingIsSent) {
  auto camera = connect();
  // Unplugging after the connection leaves the handle in place, so the transfer gets as far as the
  // open and fails there.
  host_->unplug(camera);
  std::uint8_t bytes[2] = {0x00, 0x60};
  const std::uint32_t status = usbreq_i2cWrite(&hw_, 0xA0, 2, bytes, true);
  EXPECT_NE(status, 0u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "CameraControl Error: Unable to open interface (%08x)\n", status);
  EXPECT_EQ(consoleText(), expected);
  EXPECT_TRUE(camera->requests().empty());
  EXPECT_TRUE(hw_.mLock.try_lock());
  hw_.mLock.unlock();
}

// An interface object whose request raises: the transfer logs it, releases the lock and
// reports a failure, never the success of the open that went before.
class ThrowingInterface final : public usb::UsbInterface {
 public:
  usb::IOReturn USBInterfaceOpen() override { return 0; }
  usb::IOReturn USBInterfaceClose() override { return 0; }
  usb::IOReturn ControlRequestTO(std::uint8_t, usb::IOUSBDevRequestTO*) override {
    throw std::runtime_error("bus gone");
  }
  usb::InterfaceDesc descriptor() const override { return {}; }
};

TEST_F(I2cTest, ExceptionIsLoggedWithTheFunctionsNameAndReleasesTheLock) {
  // The transfers take their interface from this shared handle, so hw_ needs no camera and no
  // initDevice here.
  usb::setInterfaceHandle(std::make_shared<ThrowingInterface>());
  std::uint8_t bytes[2] = {0x00, 0x60};
  EXPECT_EQ(usbreq_i2cWrite(&hw_, 0xA0, 2, bytes, true), usb::kIOReturnError);
  EXPECT_EQ(usbreq_i2cRead(&hw_, 0xA0, 2, bytes), usb::kIOReturnError);
  // Each line is the function's signature as literal text, followed by the exception's message.
  // The Objective-C spelling is part of the expected output, so it must match to the character.
  EXPECT_EQ(systemLines(),
            (std::vector<std::string>{
                "UInt32 usbreq_i2cWrite(kvHardwareLib *__strong, int, int, unsigned char *, _Bool) - bus gone",
                "UInt32 usbreq_i2cRead(kvHardwareLib *__strong, int, int, unsigned char *) - bus gone"}));
  EXPECT_TRUE(hw_.mLock.try_lock());
  hw_.mLock.unlock();
}

}  // namespace
}  // namespace camfw::test
