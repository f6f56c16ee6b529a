// The serial-flash camera's SPI NOR model, reached only through the HID report framing.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimTestSupport.h"
#include "sim/SpiFlashModel.h"

namespace camfw::sim::test {
namespace {

// Exercises the flash through HidBus and compares the result with the model's memory, status
// register and counters. Memory and status are often preset or inspected directly on the model,
// which leaves the SPI transaction under test undisturbed. Requests cost no time here, so busy
// periods end exactly where a test advances the manual clock. A change normally takes a write
// enable, then the operation in one transaction, then the wait until it is no longer busy. Tests
// that need other options build a camera and bus of their own beside those of the fixture.
constexpr std::uint8_t kBusy = 0x01;
// Set by write enable (0x06) and cleared by write disable (0x04), at the end of a write, or when
// protection refuses one.
constexpr std::uint8_t kLatch = 0x02;

class SpiFlashTest : public ManualClockTest {
 protected:
  // The base fixture installs the clock first. flash_ points into the camera and bus_ refers to
  // it, so both are usable only while camera_ holds it.
  void SetUp() override {
    ManualClockTest::SetUp();
    camera_ = makeCamera("hxm4,request-us=0");
    flash_ = camera_->flash();
    bus_ = std::make_unique<HidBus>(*camera_);
    // A blank flash keeps expectations readable; presets go in per test.
    flash_->setMemory(0, Bytes(flash_->size(), 0xFF));
  }
  // Reads the model directly, without a transaction, so it also works while the flash is busy or
  // selected.
  Bytes at(std::size_t address, std::size_t n) const {
    const Bytes all = flash_->memory();
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(address),
                 all.begin() + static_cast<std::ptrdiff_t>(address + n));
  }
  // Advances 1 ms per busy answer, so a default erase takes 45 rounds. After 1000 rounds it
  // returns without a failure, and the test's own checks have to notice.
  void waitIdle() {
    for (int i = 0; i < 1000 && (bus_->status() & kBusy); ++i) advanceMs(1);
  }

  std::shared_ptr<SimCamera> camera_;
  SpiFlashModel* flash_ = nullptr;
  std::unique_ptr<HidBus> bus_;
};

TEST_F(SpiFlashTest, ChipIdQueryAnswersAtByteZero) {
  Bytes reply;
  ASSERT_EQ(bus_->setReport(0x87, {0x08, 0x00, 0x00, 0x04}), 0u);
  ASSERT_EQ(bus_->getReport(0x93, &reply), 0u);
  EXPECT_EQ(reply[0], 0xB3);
  // The rest of the 40-byte report is zero, so nothing from an earlier reply shows through.
  EXPECT_EQ(Bytes(reply.begin() + 1, reply.end()), Bytes(39, 0));

  auto other = makeCamera("hxm4,chip=0xb0,request-us=0");
  HidBus otherBus(*other);
  ASSERT_EQ(otherBus.setReport(0x87, {0x08, 0x00, 0x00, 0x04}), 0u);
  ASSERT_EQ(otherBus.getReport(0x93, &reply), 0u);
  EXPECT_EQ(reply[0], 0xB0);
}

TEST_F(SpiFlashTest, JedecIdAndGeometryFollowTheChipTable) {
  struct Case {
    const char* jedec;
    Bytes id;
    std::uint32_t pageSize;
    std::uint32_t size;
  } cases[] = {
      {"c22010", {0xC2, 0x20, 0x10}, 256, 65536},  {"c22210", {0xC2, 0x22, 0x10}, 32, 65536},
      {"ef3014", {0xEF, 0x30, 0x14}, 256, 131072}, {"7f9d20", {0x7F, 0x9D, 0x20}, 256, 65536},
      {"c22012", {0xC2, 0x20, 0x12}, 256, 65536},  // in no row: the fallback geometry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jedec);
    auto camera = makeCamera(std::string("hxm4,request-us=0,jedec=") + c.jedec);
    HidBus bus(*camera);
    // The transaction stays open after the opcode, because the id bytes are clocked out in the
    // same one; the read then releases chip select.
    bus.write({0x9F}, false);
    EXPECT_EQ(bus.read(3, true), c.id);
    EXPECT_EQ(camera->flash()->pageSize(), c.pageSize);
    EXPECT_EQ(camera->flash()->size(), c.size);
    EXPECT_EQ(camera->flash()->memory().size(), c.size);
  }
}

// Each stored byte becomes old AND new: 0xF0 with 0x3C gives 0x30, 0x0F gives 0x0C, 0xFF gives
// 0x3C, and 0x00 stays 0x00 even when 0xFF is programmed.
TEST_F(SpiFlashTest, ProgramOnlyClearsBits) {
  flash_->setMemory(0x100, {0xF0, 0x0F, 0xFF, 0x00});
  bus_->writeEnable();
  bus_->program(0x100, {0x3C, 0x3C, 0x3C, 0xFF});
  waitIdle();
  EXPECT_EQ(at(0x100, 4), (Bytes{0x30, 0x0C, 0x3C, 0x00}));
  EXPECT_EQ(bus_->readData(0x100, 4), (Bytes{0x30, 0x0C, 0x3C, 0x00}));
}

TEST_F(SpiFlashTest, ProgramWrapsInsideItsPage) {
  struct Case {
    const char* options;
    std::uint32_t address;
    std::size_t count;
    std::uint32_t page;
  } cases[] = {
      {"hxm4,request-us=0", 0x1FA, 10, 256},            // 6 bytes to the page end, 4 from its start
      {"hxm4,request-us=0,jedec=c22210", 0x3E, 4, 32},  // 32-byte pages
      {"hxm4,request-us=0", 0x200, 300, 256},           // more than a page: the last bytes win
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto camera = makeCamera(c.options);
    HidBus bus(*camera);
    SpiFlashModel& flash = *camera->flash();
    flash.setMemory(0, Bytes(flash.size(), 0xFF));
    Bytes data(c.count);
    for (std::size_t i = 0; i < c.count; ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    bus.writeEnable();
    bus.program(c.address, data);
    // 10 ms is well beyond the 700 us a page program takes.
    clock_->advanceNs(10'000'000);

    Bytes expected(flash.size(), 0xFF);
    const std::uint32_t base = c.address - c.address % c.page;
    // The offset wraps inside the page while the base stays fixed. From 0x1FA, bytes 0 to 5 go to
    // 0x1FA-0x1FF and bytes 6 to 9 to 0x100-0x103. With 300 bytes from 0x200, bytes 256 to 299
    // replace the first 44.
    for (std::size_t i = 0; i < c.count; ++i) expected[base + (c.address - base + i) % c.page] = data[i];
    EXPECT_EQ(flash.memory(), expected);
  }
}

TEST_F(SpiFlashTest, ProgramDataGathersOverFramesAndLandsAtChipSelectRelease) {
  bus_->writeEnable();
  bus_->write({0x02, 0x00, 0x10, 0x00}, false);
  bus_->write(Bytes(32, 0x11), false);
  // Chip select is still held, so the data received so far has not reached the memory.
  EXPECT_EQ(at(0x1000, 32), Bytes(32, 0xFF));
  bus_->write(Bytes(32, 0x22), true);
  Bytes expected(64, 0x22);
  std::fill_n(expected.begin(), 32, 0x11);
  // The clock has not moved: the model's memory shows the new bytes as soon as chip select is
  // released, while the flash still reports busy.
  EXPECT_EQ(at(0x1000, 64), expected);
}

TEST_F(SpiFlashTest, SectorEraseSetsItsFourKilobytesToFF) {
  flash_->setMemory(0, Bytes(3 * 4096, 0x00));
  bus_->writeEnable();
  // 0x1234 lies in the sector 0x1000-0x1FFF. The sectors on both sides hold zeros, so an erase
  // reaching too far would show.
  bus_->erase(0x1234);  // any address inside the second sector
  waitIdle();
  EXPECT_EQ(at(0, 4096), Bytes(4096, 0x00));
  EXPECT_EQ(at(4096, 4096), Bytes(4096, 0xFF));
  EXPECT_EQ(at(8192, 4096), Bytes(4096, 0x00));
}

// torn=: an unplug while a page program or a sector erase runs leaves it part-way done, as a
// real part does. A unit that had finished, or a camera without the option, keeps it whole.
TEST_F(SpiFlashTest, AnUnplugTearsTheProgramOrEraseThatIsRunning) {
  struct Case {
    const char* name;
    const char* options;
    bool erase;
    std::uint32_t address;
    std::size_t count;   // bytes programmed (a program), or the sector's 4096 (an erase)
    std::size_t done;    // bytes of the unit done, in the order the unit works through them
    bool finishedFirst;  // the operation ended and a status read followed before the unplug
  } cases[] = {
      {"ProgramTornAfter10", "hxm4,request-us=0,torn=10", false, 0x100, 64, 10, false},
      {"ProgramWrappingTornAfter4", "hxm4,request-us=0,torn=4", false, 0x1FA, 10, 4, false},
      {"EraseTornAfter100", "hxm4,request-us=0,torn=100", true, 0x1000, 4096, 100, false},
      {"ProgramWithoutTheOption", "hxm4,request-us=0", false, 0x100, 64, 64, false},
      {"ProgramFinishedBeforeTheUnplug", "hxm4,request-us=0,torn=10", false, 0x100, 64, 64, true},
      {"NoBusyTimeTornAtOnce", "hxm4,request-us=0,program-us=0,torn=0", false, 0x100, 64, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto camera = makeCamera(c.options);
    HidBus bus(*camera);
    SpiFlashModel& flash = *camera->flash();
    // The starting value is the opposite of what the operation leaves, so every finished byte
    // differs from an untouched one: an erase starts from 0x00 and a program from 0xFF.
    const std::uint8_t old = c.erase ? 0x00 : 0xFF;
    flash.setMemory(0, Bytes(flash.size(), old));
    Bytes data(c.count);
    // At most 64 bytes are programmed, so the values reach 189 and none equals the erased 0xFF.
    for (std::size_t i = 0; i < c.count; ++i) data[i] = static_cast<std::uint8_t>(i * 3);
    bus.writeEnable();
    if (c.erase) {
      bus.erase(c.address);
    } else {
      bus.program(c.address, data);
    }
    if (c.finishedFirst) {
      clock_->advanceNs(10'000'000);
      bus.status();
    }
    // The clock has not moved since the operation unless the case finished it first, so the unplug
    // falls into its busy time, or right behind it where that time is zero.
    camera->unplug();

    Bytes expected(flash.size(), old);
    const std::uint32_t base = c.erase ? c.address : c.address - c.address % 256;
    // A tear keeps the first bytes in working order, not in address order. Four bytes done from
    // 0x1FA are 0x1FA-0x1FD; the six that remain, including those that would wrap to 0x100, stay
    // erased.
    for (std::size_t i = 0; i < c.done; ++i) {
      if (c.erase) {
        expected[base + i] = 0xFF;
      } else {
        expected[base + (c.address - base + i) % 256] = data[i];
      }
    }
    EXPECT_EQ(flash.memory(), expected);
    // An operation that completed, or one the camera was not told to tear, is not counted.
    EXPECT_EQ(flash.counters().tornOperations, c.done < c.count ? 1u : 0u);
  }
}

TEST_F(SpiFlashTest, ARandomTearLeavesTheUnitDoneUpToOneHalfDoneByte) {
  for (const char* seed : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(seed);
    auto camera = makeCamera(std::string("hxm4,request-us=0,torn=random,seed=") + seed);
    HidBus bus(*camera);
    SpiFlashModel& flash = *camera->flash();
    flash.setMemory(0, Bytes(flash.size(), 0xFF));
    // Zeros over an erased page make the three states distinct: 0x00 is done, 0xFF is untouched,
    // and anything else is a byte caught half-way.
    const Bytes data(256, 0x00);
    bus.writeEnable();
    bus.program(0x200, data);
    camera->unplug();
    const Bytes memory = flash.memory();
    const Bytes page(memory.begin() + 0x200, memory.begin() + 0x300);
    // Index of the first byte that is not fully programmed, or 256 when the whole page is done.
    // With 50 zeros followed by 0xF0, done is 50 and the untouched part must start at 51; with
    // 0xFF in that place it starts at 50.
    const auto done = static_cast<std::size_t>(
        std::find_if(page.begin(), page.end(), [](std::uint8_t b) { return b != 0x00; }) - page.begin());
    // After the done bytes, at most one byte with some of its bits programmed, then the old bytes.
    const std::size_t after = done < page.size() && page[done] != 0xFF ? done + 1 : done;
    // A tear must not skip ahead: no programmed byte may follow the first unfinished one. An empty
    // range passes, which covers a page that was completed.
    EXPECT_TRUE(std::all_of(page.begin() + static_cast<std::ptrdiff_t>(after), page.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
  }
}

TEST_F(SpiFlashTest, NothingChangesWithoutLatchOrWhileProtected) {
  enum class Op { Erase, Program, StatusWrite };
  struct Case {
    const char* name;
    std::uint8_t presetStatus;
    bool enable;
    Op op;
    std::uint8_t statusAfter;
  } cases[] = {
      {"erase without latch", 0x00, false, Op::Erase, 0x00},
      {"program without latch", 0x00, false, Op::Program, 0x00},
      {"status write without latch", 0x00, false, Op::StatusWrite, 0x00},
      // Refused for protection, the latch still resets.
      {"erase with BP0", 0x04, true, Op::Erase, 0x04},
      {"erase with BP1", 0x08, true, Op::Erase, 0x08},
      {"program with BP0 and BP1", 0x0C, true, Op::Program, 0x0C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 0x5A has both set and clear bits, so an erase as well as a program of zeros would change it.
    flash_->setMemory(0, Bytes(8192, 0x5A));
    // Sets the protection bits directly, without the write cycle a status write would need.
    flash_->setStatus(c.presetStatus);
    if (c.enable) bus_->writeEnable();
    switch (c.op) {
      case Op::Erase:
        bus_->erase(0);
        break;
      case Op::Program:
        bus_->program(0, {0x00, 0x00});
        break;
      case Op::StatusWrite:
        bus_->command({0x01, 0x0C});
        break;
    }
    // Checked at once, to show that no busy period began, and again after 100 ms, longer than any
    // default busy time, to show that nothing happened late. The protected cases also show the
    // latch gone although a write enable was sent.
    EXPECT_EQ(bus_->status(), c.statusAfter);
    advanceMs(100);
    EXPECT_EQ(at(0, 8192), Bytes(8192, 0x5A));
    EXPECT_EQ(bus_->status(), c.statusAfter);
  }
}

TEST_F(SpiFlashTest, LatchShowsUntilTheWriteEndsThenClears) {
  struct Case {
    const char* name;
    std::function<void(HidBus&)> op;
    std::uint64_t busyUs;
  } cases[] = {
      {"erase", [](HidBus& b) { b.erase(0); }, 45'000},
      {"program", [](HidBus& b) { b.program(0, {0x00}); }, 700},
      {"status write",
       [](HidBus& b) {
         b.command({0x01, 0x00});
       },
       5'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus_->writeEnable();
    EXPECT_EQ(bus_->status(), kLatch);
    c.op(*bus_);
    EXPECT_EQ(bus_->status(), kBusy | kLatch);
    // One microsecond before the end both bits are still set, and the next one clears them
    // together. The edge is exact because the status reads take no time themselves.
    advanceUs(c.busyUs - 1);
    EXPECT_EQ(bus_->status(), kBusy | kLatch);
    advanceUs(1);
    EXPECT_EQ(bus_->status(), 0x00);
  }
}

TEST_F(SpiFlashTest, WriteDisableClearsTheLatch) {
  bus_->writeEnable();
  bus_->command({0x04});
  EXPECT_EQ(bus_->status(), 0x00);
}

TEST_F(SpiFlashTest, BusyTimesAreSettable) {
  struct Case {
    const char* options;
    std::function<void(HidBus&)> op;
    std::uint64_t busyUs;
  } cases[] = {
      {"hxm4,request-us=0,erase-ms=300", [](HidBus& b) { b.erase(0); }, 300'000},
      {"hxm4,request-us=0,program-us=3", [](HidBus& b) { b.program(0, {0x00}); }, 3},
      {"hxm4,request-us=0,wrsr-ms=15",
       [](HidBus& b) {
         b.command({0x01, 0x00});
       },
       15'000},
      {"hxm4,request-us=0,erase-ms=0", [](HidBus& b) { b.erase(0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto camera = makeCamera(c.options);
    HidBus bus(*camera);
    bus.writeEnable();
    c.op(bus);
    // With a busy time of 0 there is no moment before the end to look at, and the unsigned
    // subtraction would wrap.
    if (c.busyUs > 0) {
      advanceUs(c.busyUs - 1);
      EXPECT_TRUE(bus.status() & kBusy);
      advanceUs(1);
    }
    EXPECT_EQ(bus.status() & (kBusy | kLatch), 0);
  }
}

TEST_F(SpiFlashTest, WhileBusyOnlyStatusReadsAreAnswered) {
  flash_->setMemory(0, Bytes(4096, 0x00));
  flash_->setMemory(4096, {0x12, 0x34});
  bus_->writeEnable();
  bus_->erase(0);
  // Everything here is lost: a second erase, a write enable, a program, a read.
  bus_->writeEnable();
  bus_->program(4096, {0x00, 0x00});
  // A read during the erase returns 0xFF rather than the stored 0x12, 0x34, so a host that does
  // not poll the status gets wrong data without any error.
  EXPECT_EQ(bus_->readData(4096, 2), (Bytes{0xFF, 0xFF}));
  bus_->write({0x9F}, false);
  EXPECT_EQ(bus_->read(3, true), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bus_->status(), kBusy | kLatch);
  advanceMs(45);
  // The write enable sent during the erase left no latch behind for later.
  EXPECT_EQ(bus_->status(), 0x00);
  // The program sent while busy was not queued either; the bytes are unchanged after the erase has
  // ended.
  EXPECT_EQ(at(4096, 2), (Bytes{0x12, 0x34}));
  EXPECT_EQ(flash_->counters().erases, 1u);
}

TEST_F(SpiFlashTest, StatusReadRepeatsWithinOneTransaction) {
  bus_->writeEnable();
  bus_->write({0x05}, false);
  // Every further byte clocked out is the status again, also across two transfers, for as long as
  // chip select is held.
  EXPECT_EQ(bus_->read(3, false), Bytes(3, kLatch));
  EXPECT_EQ(bus_->read(1, true), Bytes(1, kLatch));
}

TEST_F(SpiFlashTest, StatusWriteChangesOnlyProtectionAndBitSeven) {
  bus_->writeEnable();
  bus_->command({0x01, 0xFF});
  advanceMs(5);
  // Of the 0xFF written, 0x80 and the protection bits 0x08 and 0x04 remain. The busy and latch
  // bits cannot be set this way.
  EXPECT_EQ(bus_->status(), 0x8C);
  bus_->writeEnable();
  bus_->command({0x01, 0x00});
  advanceMs(5);
  EXPECT_EQ(bus_->status(), 0x00);
}

TEST_F(SpiFlashTest, StatusWriteTakesEffectWhenItsWriteCycleEnds) {
  flash_->setStatus(0x0C);
  bus_->writeEnable();
  bus_->command({0x01, 0x00});
  // During the cycle the register still holds the old protection, and programming is refused.
  EXPECT_EQ(bus_->status(), 0x0C | kBusy | kLatch);
  advanceUs(4'999);
  EXPECT_EQ(bus_->status(), 0x0C | kBusy | kLatch);
  bus_->writeEnable();  // ignored: the flash is busy
  advanceUs(1);
  EXPECT_EQ(bus_->status(), 0x00);
  // Protection is off by now, so the missing latch is the reason this program has no effect.
  bus_->program(0, {0x00});
  EXPECT_EQ(flash_->counters().programs, 0u) << "the write enable sent during the cycle was lost";
  // Counts the write enable. The status reads were answered, and the program came after the cycle
  // had ended.
  EXPECT_EQ(flash_->counters().ignoredWhileBusy, 1u);

  bus_->writeEnable();
  bus_->command({0x01, 0x0C});
  // Setting protection is delayed in the same way as removing it: the bits appear when the 5 ms
  // are over.
  EXPECT_EQ(bus_->status(), kBusy | kLatch);
  advanceMs(5);
  EXPECT_EQ(bus_->status(), 0x0C);
}

TEST_F(SpiFlashTest, ReadContinuesOverFramesAndWrapsAtTheEnd) {
  Bytes pattern(flash_->size());
  // Since 7 is odd, 256 neighbouring positions all hold different values, so a read that starts a
  // few bytes off does not match.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + 3);
  flash_->setMemory(0, pattern);
  const std::size_t end = flash_->size();

  // The address itself may come in pieces; the data follows over several reads.
  bus_->write({0x03, 0x00}, false);
  bus_->write({0x12, 0x34}, false);
  // 32 bytes and then 5 more make the 37 compared below; the second read goes on where the first
  // stopped.
  Bytes got = bus_->read(32, false);
  Bytes more = bus_->read(5, true);
  got.insert(got.end(), more.begin(), more.end());
  EXPECT_EQ(got, Bytes(pattern.begin() + 0x1234, pattern.begin() + 0x1234 + 37));

  // With 65536 bytes this starts at 0xFFFE and takes two bytes from the end and two from address
  // 0.
  Bytes wrapped = bus_->readData(static_cast<std::uint32_t>(end - 2), 4);
  EXPECT_EQ(wrapped, (Bytes{pattern[end - 2], pattern[end - 1], pattern[0], pattern[1]}));

  // Address bits above the flash's size are not decoded.
  EXPECT_EQ(bus_->readData(static_cast<std::uint32_t>(end + 0x10), 2), (Bytes{pattern[0x10], pattern[0x11]}));
}

TEST_F(SpiFlashTest, BadFramingStallsAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<usb::IOReturn(HidBus&, SimCamera&)> send;
  } cases[] = {
      {"data frame without command", [](HidBus& b, SimCamera&) { return b.setReport(0x93, Bytes(40, 0)); }},
      {"fetch without command", [](HidBus& b, SimCamera&) { return b.getReport(0x93, nullptr); }},
      {"read of 0 bytes",
       [](HidBus& b, SimCamera&) {
         return b.setReport(0x87, {0x0A, 0, 0, 1});
       }},
      {"read of 33 bytes",
       [](HidBus& b, SimCamera&) {
         return b.setReport(0x87, {0x0A, 0, 33, 1});
       }},
      {"unknown command",
       [](HidBus& b, SimCamera&) {
         return b.setReport(0x87, {0x0C, 0, 0, 0});
       }},
      {"frame of 38 bytes",
       [](HidBus& b, SimCamera&) {
         // The write command itself is accepted. It is the frame after it that is refused, since
         // its count of 38 exceeds the 37 bytes a frame can hold.
         b.setReport(0x87, {0x0B, 0, 0, 0});
         Bytes frame(40, 0);
         frame[1] = 38;
         return b.setReport(0x93, frame);
       }},
      {"report id not in byte 0",
       [](HidBus&, SimCamera& cam) {
         // wValue names report 0x87 while the first data byte is 0x00; the two have to agree.
         return sendRaw(cam, 0x21, 0x09, 0x0387, 2, {0x00, 0x0B, 0, 0, 0});
       }},
      {"interface 0",
       [](HidBus&, SimCamera& cam) {
         // A valid chip id command except for wIndex, which names interface 0 instead of the HID
         // interface 2.
         return sendRaw(cam, 0x21, 0x09, 0x0387, 0, {0x87, 0x08, 0, 0, 4});
       }},
      {"vendor request",
       [](HidBus&, SimCamera& cam) {
         return sendRaw(cam, 0x40, 0x02, 0, 0xA0, {0x00, 0x60});
       }},
  };
  // All cases share one camera, so each must leave the flash deselected and idle, or the next one
  // would start in the middle of a transaction.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flash_->setMemory(0, Bytes(16, 0xA5));
    EXPECT_EQ(c.send(*bus_, *camera_), usb::kIOUSBPipeStalled);
    EXPECT_FALSE(flash_->selected());
    EXPECT_EQ(at(0, 16), Bytes(16, 0xA5));
    EXPECT_EQ(bus_->status(), 0x00);  // the flash still answers normally
  }
}

TEST_F(SpiFlashTest, ReplyToAReadHasNoReportIdInFront) {
  flash_->setMemory(0, {0x11, 0x22, 0x33});
  bus_->write({0x03, 0, 0, 0}, false);
  Bytes reply;
  ASSERT_EQ(bus_->setReport(0x87, {0x0A, 0, 3, 1}), 0u);
  ASSERT_EQ(bus_->getReport(0x93, &reply), 0u);
  // getReport() put the report id into byte 0 before the request, so 0x11 there shows that the
  // camera wrote its data over it. The fourth byte is past the three requested and reads zero.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{0x11, 0x22, 0x33, 0x00}));
  // The end flag in the read command released chip select; no separate request is needed.
  EXPECT_FALSE(flash_->selected());
}

}  // namespace
}  // namespace camfw::sim::test
