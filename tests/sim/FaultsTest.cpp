// Injected faults and the request record.
#include <gtest/gtest.h>

#include <bit>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SimTestSupport.h"
#include "sim/CameraOptions.h"
#include "sim/EepromModel.h"
#include "sim/ReadFaults.h"
#include "sim/SpiFlashModel.h"

namespace camfw::sim::test {
namespace {

// Exercises injected faults, the request log, the request gate and the restart of a camera. Tests
// build cameras from descriptions, drive them through HidBus for the flash family or I2cBus for
// the EEPROM family, and then look at statuses, memory and counters. A flash command is two
// requests, a command report and its frame, and fault positions count requests, not commands. The
// manual clock moves only by the cost of requests or by the test itself. For the restart test,
// flashTraffic and eepromTraffic boil a fixed run down to a Traffic value that can be compared.
class FaultsTest : public ManualClockTest {};

TEST_F(FaultsTest, NthRequestFailsAndChangesNothing) {
  // Requests: 1 = command for write enable, 2 = its frame, 3 = command of the program, 4 = its frame.
  auto camera = makeCamera("hxm4,request-us=0,fail=4");
  HidBus bus(*camera);
  // Programming can only clear bits, so the cell starts at 0xFF for the later zero to be visible.
  camera->flash()->setMemory(0, {0xFF});
  bus.writeEnable();
  ASSERT_EQ(bus.setReport(0x87, {0x0B, 0, 0, 0}), 0u);
  Bytes frame(40, 0);
  // Five bytes go to the chip: the program opcode 0x02, three address bytes left at zero, and one
  // data byte.
  frame[1] = 5;
  frame[2] = 1;
  frame[3] = 0x02;
  frame[7] = 0x00;
  EXPECT_EQ(bus.setReport(0x93, frame), usb::kIOReturnNotResponding);
  // The failed request must not reach the chip at all: the cell is unchanged and the chip was not
  // even selected.
  EXPECT_EQ(camera->flash()->memory()[0], 0xFF);
  EXPECT_FALSE(camera->flash()->selected());
  // The command is still pending: the resent frame goes through.
  EXPECT_EQ(bus.setReport(0x93, frame), 0u);
  EXPECT_EQ(camera->flash()->memory()[0], 0x00);

  const auto requests = camera->requests();
  // The failed request is recorded too, so the resend is the fifth entry.
  ASSERT_EQ(requests.size(), 5u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].status, i == 3 ? usb::kIOReturnNotResponding : 0u) << i;
  }
}

TEST_F(FaultsTest, FailRateHitsAboutItsShareRepeatably) {
  auto run = [](const char* options) {
    auto camera = makeCamera(options);
    HidBus bus(*camera);
    std::vector<bool> failed;
    for (int i = 0; i < 4000; ++i) failed.push_back(bus.setReport(0x87, {0x08, 0, 0, 4}) != 0);
    return failed;
  };
  const std::vector<bool> first = run("hxm4,request-us=0,fail-rate=0.25,seed=7");
  const double share = static_cast<double>(std::count(first.begin(), first.end(), true)) / 4000.0;
  // The tolerance allows 880 to 1120 failures around the expected 1000, more than four standard
  // deviations for 4000 draws.
  EXPECT_NEAR(share, 0.25, 0.03);
  EXPECT_EQ(run("hxm4,request-us=0,fail-rate=0.25,seed=7"), first);
  // Without this comparison a generator that ignored the seed would pass.
  EXPECT_NE(run("hxm4,request-us=0,fail-rate=0.25,seed=8"), first);
}

TEST_F(FaultsTest, UnplugAfterNRequests) {
  auto camera = makeCamera("eeprom,request-us=0,unplug-after=3");
  I2cBus bus(*camera);
  int gone = 0;
  camera->setUnplugListener([&] { ++gone; });
  EXPECT_EQ(bus.write({0x00, 0x60}, true), 0u);
  EXPECT_EQ(bus.read(4, false, nullptr), 0u);
  EXPECT_TRUE(camera->plugged());
  // The third request is still answered normally; the camera goes away after it, not instead of
  // it.
  EXPECT_EQ(bus.write({0x00, 0x60}, false), 0u);
  EXPECT_FALSE(camera->plugged());
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(bus.read(4, false, nullptr), usb::kIOReturnNoDevice);
  // Requests sent to an absent camera are recorded as well.
  EXPECT_EQ(camera->requests().back().status, usb::kIOReturnNoDevice);
  // The listener is told of the removal once, not again for later requests.
  EXPECT_EQ(gone, 1);
}

TEST_F(FaultsTest, StuckBusyNeverClears) {
  struct Case {
    const char* options;
    // Starts a write or erase cycle; the busy callback beside it then asks over the bus, as a host
    // would.
    std::function<void(SimCamera&)> write;
    std::function<bool(SimCamera&)> busy;
  } cases[] = {
      {"hxm4,request-us=0,stuck-busy",
       [](SimCamera& cam) {
         HidBus bus(cam);
         bus.writeEnable();
         bus.erase(0);
       },
       [](SimCamera& cam) { return (HidBus(cam).status() & 0x01) != 0; }},
      {"eeprom,request-us=0,stuck-busy", [](SimCamera& cam) { EXPECT_EQ(I2cBus(cam).writeAt(0x10, {0x01}), 0u); },
       // The address is never acknowledged again.
       [](SimCamera& cam) { return I2cBus(cam).readAt(0x10, 1).empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto camera = makeCamera(c.options);
    // The option takes hold with the first write: before that the camera must look idle.
    EXPECT_FALSE(c.busy(*camera));
    c.write(*camera);
    EXPECT_TRUE(c.busy(*camera));
    // A whole minute, far beyond a normal cycle, to show that time does not clear the state.
    advanceMs(60'000);
    EXPECT_TRUE(c.busy(*camera));
  }
}

TEST_F(FaultsTest, NoLatchMeansNoWrites) {
  auto camera = makeCamera("hxm4,request-us=0,no-latch");
  HidBus bus(*camera);
  // Zeros, because a successful erase would turn them into 0xFF.
  camera->flash()->setMemory(0, Bytes(4096, 0x00));
  bus.writeEnable();
  EXPECT_EQ(bus.status(), 0x00);
  bus.erase(0);
  // Gives an erase time to finish, so that an unchanged cell means it was refused and not merely
  // still running.
  advanceMs(100);
  EXPECT_EQ(camera->flash()->memory()[0], 0x00);
  EXPECT_EQ(camera->flash()->counters().erases, 0u);
}

TEST_F(FaultsTest, FlipReadFlipsOneBitInAboutItsShareOfBytes) {
  // Must match the flip-read value in both descriptions below.
  constexpr double kRate = 0.1;
  auto check = [&](const Bytes& truth, const Bytes& got) {
    ASSERT_EQ(truth.size(), got.size());
    std::size_t flipped = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      const int bits = std::popcount(static_cast<unsigned>(truth[i] ^ got[i]));
      EXPECT_LE(bits, 1) << i;
      // With at most one bit flipped per byte, the sum of bits is also the number of bytes hit.
      flipped += static_cast<std::size_t>(bits);
    }
    EXPECT_NEAR(static_cast<double>(flipped) / static_cast<double>(truth.size()), kRate, 0.02);
  };
  {
    SCOPED_TRACE("flash");
    auto camera = makeCamera("hxm4,request-us=0,flip-read=0.1,seed=3");
    HidBus bus(*camera);
    check(camera->flash()->memory(), bus.readData(0, camera->flash()->size()));
    // Asks for the JEDEC id and keeps the chip selected, so that the following read returns its
    // three bytes.
    bus.write({0x9F}, false);
    EXPECT_EQ(bus.read(3, true), (Bytes{0xC2, 0x20, 0x10}));  // only array data is hit
  }
  {
    SCOPED_TRACE("eeprom");
    auto camera = makeCamera("eeprom,request-us=0,flip-read=0.1,seed=3");
    I2cBus bus(*camera);
    Bytes got;
    ASSERT_EQ(bus.write({0x00, 0x00}, true), 0u);
    for (std::size_t at = 0; at < 16384; at += 64) {
      Bytes piece;
      // Keeps the transfer open for 255 of the 256 pieces and ends it on the last one, so the
      // pointer runs on without a new address.
      ASSERT_EQ(bus.read(64, at + 64 < 16384, &piece), 0u);
      got.insert(got.end(), piece.begin(), piece.end());
    }
    const Bytes all = camera->eeprom()->memory();
    check(Bytes(all.begin(), all.begin() + 16384), got);
  }
}

TEST_F(FaultsTest, EveryRequestIsRecordedByteForByte) {
  auto camera = makeCamera("hxm4,request-us=250");
  HidBus bus(*camera);
  const std::uint64_t start = clock_->nowNs();
  ASSERT_EQ(bus.setReport(0x87, {0x08, 0x00, 0x00, 0x04}), 0u);
  Bytes reply;
  ASSERT_EQ(bus.getReport(0x93, &reply), 0u);
  // The reply was already fetched, so a second fetch finds nothing pending and stalls.
  EXPECT_EQ(bus.getReport(0x93, nullptr), usb::kIOUSBPipeStalled);

  const auto r = camera->requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].bmRequestType, 0x21);
  EXPECT_EQ(r[0].bRequest, 0x09);
  // For a HID SET_REPORT the high byte of wValue is the report type, 3 for feature, and the low
  // byte is the report id, 0x87.
  EXPECT_EQ(r[0].wValue, 0x0387);
  EXPECT_EQ(r[0].wIndex, 2);
  // One byte for the report id and four of payload.
  EXPECT_EQ(r[0].wLength, 5);
  EXPECT_EQ(r[0].noDataTimeout, 500u);
  EXPECT_EQ(r[0].completionTimeout, 500u);
  EXPECT_EQ(r[0].data, (Bytes{0x87, 0x08, 0x00, 0x00, 0x04}));
  EXPECT_EQ(r[0].status, 0u);
  EXPECT_EQ(r[0].atNs, start);
  EXPECT_EQ(r[1].bmRequestType, 0xA1);
  EXPECT_EQ(r[1].wValue, 0x0393);
  // The host asks for 41 bytes, but the recorded answer compared below has 40 and starts with the
  // chip id 0xB3.
  EXPECT_EQ(r[1].wLength, 41);
  Bytes answer(40, 0);
  answer[0] = 0xB3;
  EXPECT_EQ(r[1].data, answer);           // what the camera sent: the answer from byte 0
  EXPECT_EQ(r[1].atNs, start + 250'000);  // each request costs its bus time on the clock
  EXPECT_EQ(r[2].status, usb::kIOUSBPipeStalled);
  EXPECT_TRUE(r[2].data.empty());

  camera->clearRequests();
  EXPECT_TRUE(camera->requests().empty());
  camera->setRecording(false);
  bus.status();
  EXPECT_TRUE(camera->requests().empty());
  auto quiet = makeCamera("eeprom,request-us=0,record=0");
  I2cBus(*quiet).readAt(0x60, 4);
  EXPECT_TRUE(quiet->requests().empty());
  // One read is two requests, the address write and the read itself. They are counted even though
  // nothing is recorded.
  EXPECT_EQ(quiet->requestCount(), 2u);
}

// A gate runs before each request reaches the camera, and a gate that blocks holds the request
// (and so the whole run behind it) until it lets go.
TEST_F(FaultsTest, ARequestGateHoldsEachRequestBeforeTheCameraSeesIt) {
  auto camera = makeCamera("hxm4,request-us=0");
  HidBus bus(*camera);
  std::vector<std::uint64_t> seenBefore;
  // The count is taken inside the gate, so it shows how many requests had reached the camera
  // before the current one.
  camera->setRequestGate([&] { seenBefore.push_back(camera->requestCount()); });
  bus.writeEnable();
  EXPECT_EQ(seenBefore, (std::vector<std::uint64_t>{0, 1})) << "a command report and its frame";
  EXPECT_TRUE(camera->flash()->status() & SpiFlashModel::kStatusLatch);

  std::mutex m;
  std::condition_variable cv;
  // Both flags are guarded by m, and the waits test them as predicates, so a spurious or early
  // wake-up does no harm.
  bool entered = false, open = false;
  // Runs on the thread sending the request. It reports that it was entered and then blocks.
  // Because open stays true once set, the second request of the erase passes straight through.
  camera->setRequestGate([&] {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  });
  const std::uint64_t before = camera->requestCount();
  // The erase needs a thread of its own; on the test's thread the gate would block the code that
  // opens it.
  std::thread host([&] { bus.erase(0); });
  {
    std::unique_lock<std::mutex> lock(m);
    // Waits until the first request is really held, so the checks below do not depend on timing.
    cv.wait(lock, [&] { return entered; });
  }
  EXPECT_EQ(camera->requestCount(), before) << "the held request has not reached the camera";
  EXPECT_EQ(camera->flash()->counters().erases, 0u);
  {
    std::lock_guard<std::mutex> lock(m);
    open = true;
  }
  cv.notify_all();
  // Joining first makes the counts final before they are compared.
  host.join();
  EXPECT_EQ(camera->requestCount(), before + 2);
  EXPECT_EQ(camera->flash()->counters().erases, 1u);

  // The gate refers to locals of this test, so it is removed once they have served their purpose.
  camera->setRequestGate(nullptr);
  bus.writeEnable();  // no gate: nothing waits
  EXPECT_EQ(camera->requestCount(), before + 4);
}

TEST_F(FaultsTest, FaultDrawsAreTheLibrarysBernoulliDraws) {
  // The same seed keeps giving the same faults: each draw is the one std::bernoulli_distribution
  // would make, number for number.
  for (const double rate : {0.0, 1e-7, 0.001, 0.01, 0.125, 0.5, 0.999999, 1.0}) {
    // Two generators with the same seed run side by side. If drawn used up more or fewer numbers
    // than the library, they would fall out of step and later draws would differ.
    std::mt19937_64 ours(11);
    std::mt19937_64 library(11);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(drawn(rate, ours), std::bernoulli_distribution(rate)(library)) << rate << " draw " << i;
    }
  }
}

// Traffic that touches what a camera keeps between requests: the latch, an open transaction,
// busy times, the memory, the fault streams and the request count.
struct Traffic {
  std::vector<usb::IOReturn> statuses;
  std::vector<Bytes> replies;
  Bytes memory;
  std::uint64_t requests = 0;
  bool plugged = true;
  // Compares member by member, so a field added later is included without further work.
  bool operator==(const Traffic&) const = default;
};

// Repeats one fixed sequence, without pauses of its own. Results that depend on faults or busy
// times are kept and not asserted, since what counts is that two cameras give the same ones.
Traffic flashTraffic(SimCamera& camera) {
  HidBus bus(camera);
  Traffic t;
  Bytes reply;
  bus.program(0x2000, Bytes(8, 0x00));  // without a write enable: lands only on a latch left set
  for (int round = 0; round < 3; ++round) {
    t.statuses.push_back(bus.setReport(0x87, {0x08, 0, 0, 4}));
    t.statuses.push_back(bus.getReport(0x93, &reply));
    t.replies.push_back(reply);
    bus.writeEnable();
    bus.erase(0x1000);
    // Read straight after the erase, so the reply shows whether the camera still counts as busy.
    t.replies.push_back({bus.status()});
    bus.writeEnable();
    bus.program(0x1000, Bytes(100, static_cast<std::uint8_t>(0x5A + round)));
    // Covers 0x0FF0 to 0x108F: 16 bytes before the programmed area, its 100 bytes and some behind
    // it, so stray writes nearby show too.
    t.replies.push_back(bus.readData(0x0FF0, 160));
  }
  t.memory = camera.flash()->memory();
  t.requests = camera.requestCount();
  t.plugged = camera.plugged();
  return t;
}

// The EEPROM counterpart. Reading directly after the write, with no pause, makes refusals during
// the write cycle part of the result.
Traffic eepromTraffic(SimCamera& camera) {
  I2cBus bus(camera);
  Traffic t;
  for (int round = 0; round < 3; ++round) {
    t.statuses.push_back(bus.writeAt(0x0040, Bytes(16, static_cast<std::uint8_t>(round))));
    t.replies.push_back(bus.readAt(0x0038, 40));
  }
  t.memory = camera.eeprom()->memory();
  t.requests = camera.requestCount();
  t.plugged = camera.plugged();
  return t;
}

TEST_F(FaultsTest, ARestartedCameraIsANewCameraOfItsDescription) {
  // First a camera of another description, left with a latch set, a transaction open, a write
  // under way and its faults part-drawn; then started again as `description`.
  const struct {
    const char* earlier;
    const char* description;
  } cases[] = {
      {"hxm4,request-us=0", "hxm4,request-us=0"},
      {"hxm4,request-us=500,fail-rate=0.3,seed=4,flip-read=0.2", "hxm4,request-us=100,fail-rate=0.1,seed=9"},
      {"hxm4,jedec=c22010,erase-ms=1", "hxm4,jedec=c22210,flip-read=0.05,seed=3,stuck-busy"},
      {"hxm4,request-us=0,unplug-after=7", "hxm4,request-us=0,unplug-after=40,torn=random,seed=5"},
      {"hxm4,request-us=0,no-latch,chip=0x11", "hxm4,request-us=0,fail=12,torn=70"},
      {"eeprom,request-us=0,write-us=9000", "eeprom,request-us=0"},
      {"eeprom,fail-rate=0.4,seed=2", "eeprom,request-us=10,fail-rate=0.2,seed=6,flip-read=0.1,unplug-after=4,torn=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const bool flash = std::string(c.description).starts_with("hxm4");
    auto traffic = [flash](SimCamera& camera) { return flash ? flashTraffic(camera) : eepromTraffic(camera); };
    std::string error;
    const std::optional<CameraOptions> options = parseCameraOptions(c.description, &error);
    ASSERT_TRUE(options) << error;

    auto reused = makeCamera(c.earlier);
    (void)traffic(*reused);
    if (flash) {
      HidBus bus(*reused);
      // Sets the latch again, so that the restart has both a set latch and an open transaction to
      // clear.
      bus.writeEnable();
      bus.write({0x02, 0x00, 0x10, 0x00, 0x00}, false);  // a page program left open
    }
    ASSERT_TRUE(reused->restart(*options));
    // An earlier description may have unplugged itself, as unplug-after=7 does, and the traffic
    // needs a camera that is present.
    if (!reused->plugged()) reused->plugIn();
    const std::uint64_t startNs = clock().nowNs();
    const Traffic again = traffic(*reused);

    // Puts the clock back so that the new camera lives through the same times as the reused one;
    // it is set again below, just before the traffic.
    clock_->setNs(startNs);
    auto fresh = makeCamera(c.description);
    // A restarted camera is expected to hold erased memory, so the new one's initial content is
    // overwritten with 0xFF. flash() is null for the EEPROM family, which picks the model here.
    fresh->flash() ? fresh->flash()->setMemory(0, Bytes(fresh->flash()->size(), 0xFF))
                   : fresh->eeprom()->setMemory(0, Bytes(fresh->eeprom()->size(), 0xFF));
    clock_->setNs(startNs);
    EXPECT_TRUE(again == traffic(*fresh));
    EXPECT_EQ(reused->options().seed, options->seed);
  }
  // A camera of one family is never restarted as the other.
  auto flash = makeCamera("hxm4");
  EXPECT_FALSE(flash->restart(*parseCameraOptions("eeprom", nullptr)));
  // A refused restart must leave the camera as the family it was.
  EXPECT_EQ(flash->family(), SimCamera::Family::Hxm4);
}

}  // namespace
}  // namespace camfw::sim::test
