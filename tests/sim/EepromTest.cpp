// The EEPROM camera's I2C EEPROM, reached only through vendor requests.
#include <gtest/gtest.h>

#include <set>

#include "SimTestSupport.h"
#include "package/SyntheticImage.h"
#include "sim/EepromModel.h"

namespace camfw::sim::test {
namespace {

// Exercises the EEPROM camera by sending I2C transfers as vendor requests and comparing the
// replies with the model's own memory. The fixture builds a new camera for each test, and requests
// on it cost no time, so a write cycle ends only when the test moves the manual clock. A transfer
// starts with a two-byte address, high byte first, and its data lands at the stop; a busy cycle
// follows in which the chip refuses its address. Tests needing other cycle times or torn writes
// build their own cameras. eeprom_ and bus_ refer to camera_, which therefore has to outlive their
// use.
class EepromTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    camera_ = makeCamera("eeprom,request-us=0");
    eeprom_ = camera_->eeprom();
    bus_ = std::make_unique<I2cBus>(*camera_);
  }
  // Looks at the model directly, without bus traffic, so it works during a write cycle and leaves
  // the address pointer alone. The range must lie inside the memory: nothing wraps here.
  Bytes at(std::size_t address, std::size_t n) const {
    const Bytes all = eeprom_->memory();
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(address),
                 all.begin() + static_cast<std::ptrdiff_t>(address + n));
  }
  // 3 ms is exactly the default cycle: the power-loss test below finds it still running after 2999
  // us and over after 3000.
  void afterWriteCycle() { advanceMs(3); }

  std::shared_ptr<SimCamera> camera_;
  EepromModel* eeprom_ = nullptr;
  std::unique_ptr<I2cBus> bus_;
};

TEST_F(EepromTest, StartsWithVersionAndIdentityBlock) {
  // 65536 bytes is the full range of a two-byte address, so the top address 0xFFFF is a real cell.
  ASSERT_EQ(eeprom_->size(), 65536u);
  const Bytes expected = makeSyntheticEepromImage(SyntheticEepromSpec{});
  EXPECT_EQ(at(0, expected.size()), expected);
  EXPECT_EQ(bus_->readAt(0x60, 4), (Bytes{0x00, 0x01, 0x00, 0x00}));
  const Bytes block = bus_->readAt(0x64, 32);
  ASSERT_EQ(block.size(), 32u);
  // Byte 12 of the block is an offset from the block's start to a string descriptor. The type byte
  // follows the length byte, hence the +1: an offset of 0x20 would read address 0x85.
  const std::size_t productAt = block[12];
  EXPECT_GT(productAt, 0u);
  EXPECT_EQ(bus_->readAt(static_cast<std::uint16_t>(0x64 + productAt + 1), 1), Bytes{0x03});  // string descriptor
}

// Pages are 64 bytes, and a write running off the end of its page goes on at the start of the same
// page. Four bytes at 0x013E put 1 and 2 at 0x013E and 0x013F, then 3 and 4 at 0x0100 and 0x0101,
// and leave 0x0140 at 0xFF.
TEST_F(EepromTest, WriteLandsAtStopAndWrapsInsideItsPage) {
  struct Case {
    std::uint16_t address;
    Bytes data;
    std::vector<std::pair<std::uint16_t, Bytes>> expect;
  } cases[] = {
      {0x0100, {1, 2, 3}, {{0x0100, {1, 2, 3}}}},
      {0x013E, {1, 2, 3, 4}, {{0x013E, {1, 2}}, {0x0100, {3, 4}}, {0x0140, {0xFF}}}},
      {0xFFFF, {9, 8}, {{0xFFFF, {9}}, {0xFFC0, {8}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Clears the memory so that a byte landing in the wrong place shows up and nothing carries
    // over from the case before.
    eeprom_->setMemory(0, Bytes(eeprom_->size(), 0xFF));
    ASSERT_EQ(bus_->writeAt(c.address, c.data), 0u);
    // The data is already visible at the stop; the wait is there for the next case, whose write
    // would be refused during the cycle.
    afterWriteCycle();
    for (const auto& [address, bytes] : c.expect) EXPECT_EQ(at(address, bytes.size()), bytes) << address;
  }
}

TEST_F(EepromTest, WriteSplitOverRequestsIsOneTransfer) {
  eeprom_->setMemory(0, Bytes(eeprom_->size(), 0xFF));
  // The first two bytes are the address 0x0200; the 20 after them are data.
  Bytes first = {0x02, 0x00};
  first.insert(first.end(), 20, 0x11);
  ASSERT_EQ(bus_->write(first, true), 0u);
  EXPECT_EQ(at(0x200, 20), Bytes(20, 0xFF));  // nothing before the stop
  // Carries no address of its own, since the transfer is still open. Passing false ends it with a
  // stop, which commits all 30 bytes.
  ASSERT_EQ(bus_->write(Bytes(10, 0x22), false), 0u);
  Bytes expected(20, 0x11);
  expected.insert(expected.end(), 10, 0x22);
  EXPECT_EQ(at(0x200, 30), expected);
  EXPECT_EQ(eeprom_->counters().pageWrites, 1u);
}

TEST_F(EepromTest, ReadsRunOnFromThePointerAndWrapAtTheEnd) {
  Bytes pattern(eeprom_->size());
  // Mixing in the high address byte makes neighbouring 256-byte blocks differ, so a wrong high
  // byte is noticed. Address 0x1234 holds 0x34 ^ 0x12 = 0x26.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  eeprom_->setMemory(0, pattern);

  EXPECT_EQ(bus_->readAt(0xFFFE, 4), (Bytes{pattern[0xFFFE], pattern[0xFFFF], pattern[0], pattern[1]}));

  // One address phase, then a read in two requests, then a current-address read later on.
  ASSERT_EQ(bus_->write({0x12, 0x34}, true), 0u);
  Bytes a, b, c;
  ASSERT_EQ(bus_->read(64, true, &a), 0u);
  // Continues the open read; the third read comes after a stop and sends no address, yet goes on
  // where this one ended.
  ASSERT_EQ(bus_->read(36, false, &b), 0u);
  ASSERT_EQ(bus_->read(4, false, &c), 0u);
  a.insert(a.end(), b.begin(), b.end());
  a.insert(a.end(), c.begin(), c.end());
  EXPECT_EQ(a, Bytes(pattern.begin() + 0x1234, pattern.begin() + 0x1234 + 104));
  // The pointer stands one past the last byte read: 0x1234 + 104 is 0x129C.
  EXPECT_EQ(eeprom_->pointer(), 0x1234u + 104);
}

TEST_F(EepromTest, AddressOnlyWriteWithStopMovesThePointer) {
  Bytes pattern(256);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(255 - i);
  eeprom_->setMemory(0x4000, pattern);
  ASSERT_EQ(bus_->write({0x40, 0x10}, false), 0u);
  EXPECT_EQ(eeprom_->pointer(), 0x4010u);
  EXPECT_EQ(eeprom_->counters().pageWrites, 0u);  // no data: no write cycle
  Bytes got;
  ASSERT_EQ(bus_->read(2, false, &got), 0u);
  // The pattern starts at 0x4000, so address 0x4010 holds its entry 0x10, which is 239.
  EXPECT_EQ(got, (Bytes{pattern[0x10], pattern[0x11]}));
}

// A read that begins while a write is open is a repeated start: the two zero bytes are dropped,
// and the read starts at 0x0300, not behind the discarded data.
TEST_F(EepromTest, RepeatedStartAbortsTheDataOfAWrite) {
  eeprom_->setMemory(0x300, {0x55, 0x66});
  ASSERT_EQ(bus_->write({0x03, 0x00, 0x00, 0x00}, true), 0u);
  Bytes got;
  ASSERT_EQ(bus_->read(2, false, &got), 0u);
  EXPECT_EQ(got, (Bytes{0x55, 0x66}));
  EXPECT_EQ(at(0x300, 2), (Bytes{0x55, 0x66}));
}

TEST_F(EepromTest, WriteCycleRefusesTheAddressUntilItEnds) {
  auto camera = makeCamera("eeprom,request-us=0,write-us=2000");
  I2cBus bus(*camera);
  ASSERT_EQ(bus.writeAt(0x10, {0x01}), 0u);
  // One microsecond short of the 2000 us cycle, so both a full write and a bare address must still
  // be refused.
  advanceUs(1999);
  EXPECT_EQ(bus.writeAt(0x11, {0x02}), usb::kIOUSBPipeStalled);
  EXPECT_EQ(bus.write({0x00, 0x10}, true), usb::kIOUSBPipeStalled);
  advanceUs(1);
  EXPECT_EQ(bus.readAt(0x10, 2), (Bytes{0x01, camera->eeprom()->memory()[0x11]}));
  EXPECT_NE(camera->eeprom()->memory()[0x11], 0x02);
  // One for each refused transfer; the read after the cycle adds none.
  EXPECT_EQ(camera->eeprom()->counters().nacks, 2u);
}

TEST_F(EepromTest, DefaultWriteCycleEndsWithinTheHostPause) {
  ASSERT_EQ(bus_->writeAt(0x10, {0x01}), 0u);
  advanceMs(5);
  EXPECT_FALSE(eeprom_->busy());
}

TEST_F(EepromTest, OtherAddressesAndRequestsStall) {
  struct Case {
    const char* name;
    // Takes the bus and the camera, because the HID and raw rows do not go through I2cBus.
    std::function<usb::IOReturn(I2cBus&, SimCamera&)> send;
  } cases[] = {
      {"write to 0xA2",
       [](I2cBus& b, SimCamera&) {
         // The helper's last argument is the device address in 8-bit form. The next row tries
         // 0x50, the 7-bit form of 0xA0, which must not be accepted in its place.
         return b.write({0x00, 0x00, 0x00}, false, 0xA2);
       }},
      {"read from 0x50", [](I2cBus& b, SimCamera&) { return b.read(4, false, nullptr, 0x50); }},
      {"chunk of 65 bytes", [](I2cBus& b, SimCamera&) { return b.write(Bytes(65, 0), false); }},
      {"HID report to interface 2",
       [](I2cBus&, SimCamera& cam) {
         return HidBus(cam).setReport(0x87, {0x08, 0x00, 0x00, 0x04});
       }},
      {"HID fetch from interface 2", [](I2cBus&, SimCamera& cam) { return HidBus(cam).getReport(0x93, nullptr); }},
      {"vendor request 0x04",
       [](I2cBus&, SimCamera& cam) {
         return sendRaw(cam, 0x40, 0x04, 0, 0xA0, {0x00, 0x00, 0x00});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole memory shows that a refused request wrote nothing anywhere.
    const Bytes before = eeprom_->memory();
    EXPECT_EQ(c.send(*bus_, *camera_), usb::kIOUSBPipeStalled);
    EXPECT_EQ(eeprom_->memory(), before);
  }
}

// A page write whose cycle the power cuts: the bytes done are the first ones sent, the others
// keep their old values; a cycle that had ended, or a camera without the option, keeps the
// write whole.
TEST_F(EepromTest, PowerLostDuringAWriteCycleTearsThePageWrite) {
  // 0xA5 does not occur among the new values 0 to 31, so old and new bytes cannot be confused.
  const Bytes old(32, 0xA5);
  Bytes fresh(32);
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<std::uint8_t>(i);
  // Builds the expected page: the first n new bytes, then old ones. n must not exceed 32.
  const auto firstNew = [&](std::size_t n) {
    Bytes b = old;
    std::copy_n(fresh.begin(), n, b.begin());
    return b;
  };
  struct Case {
    const char* options;
    std::uint64_t cycleUsBeforeCut;
    Bytes expected;
    std::uint64_t torn;
  } cases[] = {
      {"", 0, fresh, 0},
      {",torn=16", 0, firstNew(16), 1},
      {",torn=0", 0, old, 1},
      {",torn=40", 0, fresh, 1},  // more than the write holds: all of it done
      {",torn=16", 2999, firstNew(16), 1},
      {",torn=16", 3000, fresh, 0},  // the cycle had ended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " cut after " + std::to_string(c.cycleUsBeforeCut) + " us");
    auto camera = makeCamera(std::string("eeprom,request-us=0") + c.options);
    // 0x120 to 0x13F is the second half of a page, so the 32 bytes fit without wrapping.
    camera->eeprom()->setMemory(0x120, old);
    ASSERT_EQ(I2cBus(*camera).writeAt(0x120, fresh), 0u);
    advanceUs(c.cycleUsBeforeCut);
    // Unplugging is the power cut; it must come after the clock is moved, as the elapsed time
    // decides whether the cycle is still open.
    camera->unplug();
    const Bytes all = camera->eeprom()->memory();
    EXPECT_EQ(Bytes(all.begin() + 0x120, all.begin() + 0x140), c.expected);
    EXPECT_EQ(camera->eeprom()->counters().tornWrites, c.torn);
  }
}

// torn=random: some first bytes done, then at most one byte with bits of both, the rest old;
// the seed picks the cut, repeatably.
TEST_F(EepromTest, RandomTearIsAPrefixAndOneHalfWrittenByte) {
  // The old and new values differ in all eight bits, so a half-written byte can take any mix of
  // them.
  const Bytes old(32, 0x0F);
  const Bytes fresh(32, 0xF0);
  std::set<std::size_t> cuts;
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    // Makes a new camera on each call; calling it twice with one seed tests that the cut repeats.
    const auto cutWith = [&] {
      auto camera = makeCamera("eeprom,request-us=0,torn=random,seed=" + std::to_string(seed));
      camera->eeprom()->setMemory(0x200, old);
      EXPECT_EQ(I2cBus(*camera).writeAt(0x200, fresh), 0u);
      camera->unplug();
      const Bytes all = camera->eeprom()->memory();
      return Bytes(all.begin() + 0x200, all.begin() + 0x220);
    };
    const Bytes page = cutWith();
    EXPECT_EQ(cutWith(), page);
    std::size_t done = 0;
    while (done < page.size() && page[done] == 0xF0) ++done;
    cuts.insert(done);
    // Starts at done + 1 because the byte at done may be half written. With 5 complete bytes, byte
    // 5 is left unchecked and bytes 6 to 31 must be old.
    for (std::size_t i = done + 1; i < page.size(); ++i) EXPECT_EQ(page[i], 0x0F) << i;
  }
  EXPECT_GT(cuts.size(), 3u);  // the seed moves the cut
}

TEST_F(EepromTest, FailedReadLeavesTheHostBufferAlone) {
  Bytes got;
  EXPECT_EQ(bus_->read(4, false, &got, 0xA2), usb::kIOUSBPipeStalled);
  // 0xEE is the filler the bus helper puts in the buffer before the request; finding it untouched
  // shows that no data was delivered.
  EXPECT_EQ(got, Bytes(4, 0xEE));
}

}  // namespace
}  // namespace camfw::sim::test
