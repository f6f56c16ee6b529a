// The bus time a simulated camera charges per request: exact on the manual clock, and kept to
// a schedule on a clock whose sleeps run late, so a run takes the modelled time.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SimTestSupport.h"
#include "usb/Clock.h"

namespace camfw::sim::test {
namespace {

// A get-descriptor request: every camera answers it, and it changes nothing in the memories.
usb::IOReturn askForDescriptor(SimCamera& camera) {
  std::vector<std::uint8_t> buffer(18, 0);
  usb::IOUSBDevRequestTO req;
  req.bmRequestType = 0x80;
  req.bRequest = 0x06;
  req.wValue = 0x0100;
  req.wLength = static_cast<std::uint16_t>(buffer.size());
  req.pData = buffer.data();
  return camera.handleControl(req);
}

TEST_F(ManualClockTest, EachRequestChargesItsBusTimeExactlyWhateverHappensBetween) {
  auto camera = makeCamera("hxm4,request-us=250,record=0");
  const std::uint64_t start = clock_->nowNs();
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(askForDescriptor(*camera), usb::kIOReturnSuccess);
    if (i % 3 == 0) advanceUs(90);  // the host's own pauses are its time, never taken back
  }
  EXPECT_EQ(clock_->nowNs() - start, 40 * 250'000ull + 14 * 90'000ull);
  EXPECT_EQ(clock_->totalSleptNs(), 40 * 250'000ull);

  camera->unplug();  // an unplugged camera still costs a round trip
  ASSERT_EQ(askForDescriptor(*camera), usb::kIOReturnNoDevice);
  EXPECT_EQ(clock_->totalSleptNs(), 41 * 250'000ull);
}

// A clock whose every sleep ends late by a set amount, as a real one's does, and which records
// what it was asked to sleep.
class LateClock final : public Clock {
 public:
  explicit LateClock(std::vector<std::uint64_t> lateness) : lateness_(std::move(lateness)) {}
  std::uint64_t nowNs() override { return now_; }
  void sleepNs(std::uint64_t ns) override { now_ += ns; }
  std::uint64_t sleepNsOvershoot(std::uint64_t ns) override {
    asked.push_back(ns);
    const std::uint64_t late = lateness_[(asked.size() - 1) % lateness_.size()];
    now_ += ns + late;
    return late;
  }
  void advanceNs(std::uint64_t ns) { now_ += ns; }

  std::vector<std::uint64_t> asked;

 private:
  std::vector<std::uint64_t> lateness_;
  std::uint64_t now_ = 1'000'000'000ull;
};

class PacingTest : public ::testing::Test {
 protected:
  void TearDown() override { setClock(std::make_shared<SystemClock>()); }
};

TEST_F(PacingTest, OvershootsAreTakenOffTheNextRequestsSoTheyDoNotAddUp) {
  const struct {
    const char* what;
    std::vector<std::uint64_t> lateness;   // per sleep, cycling
    std::vector<std::uint64_t> firstAsks;  // the first sleeps asked for, in ns
  } cases[] = {
      {"every sleep 60 us late", {60'000}, {1'000'000, 940'000, 940'000}},
      {"late now and then", {0, 300'000, 0, 0}, {1'000'000, 1'000'000, 700'000, 1'000'000}},
      // A sleep that overran by more than a request is repaid over the next ones.
      {"one long stall", {2'500'000, 0, 0, 0, 0, 0, 0, 0}, {1'000'000, 0, 0, 500'000, 1'000'000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto clock = std::make_shared<LateClock>(c.lateness);
    setClock(clock);
    auto camera = makeCamera("hxm4,request-us=1000,record=0");
    const std::uint64_t start = clock->nowNs();
    constexpr std::uint64_t kRequests = 200;
    for (std::uint64_t i = 0; i < kRequests; ++i) ASSERT_EQ(askForDescriptor(*camera), usb::kIOReturnSuccess);
    ASSERT_GE(clock->asked.size(), c.firstAsks.size());
    EXPECT_EQ(std::vector<std::uint64_t>(clock->asked.begin(),
                                         clock->asked.begin() + static_cast<std::ptrdiff_t>(c.firstAsks.size())),
              c.firstAsks);
    // The run ends late by at most what its last sleeps overran, not by every overshoot.
    const std::uint64_t elapsed = clock->nowNs() - start;
    EXPECT_GE(elapsed, kRequests * 1'000'000);
    EXPECT_LE(elapsed, kRequests * 1'000'000 + 2'500'000);
  }
}

TEST_F(PacingTest, TheHostsTimeBetweenRequestsIsNotTakenFromTheCamerasBusTime) {
  auto clock = std::make_shared<LateClock>(std::vector<std::uint64_t>{0});
  setClock(clock);
  auto camera = makeCamera("hxm4,request-us=1000,record=0");
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(askForDescriptor(*camera), usb::kIOReturnSuccess);
    clock->advanceNs(400'000);
  }
  EXPECT_EQ(clock->asked, std::vector<std::uint64_t>(5, 1'000'000));
}

}  // namespace
}  // namespace camfw::sim::test
