// What a failed request says about the camera, and the retries of a run: bounded per unit and
// per run, stopped by a removal, logged once per unit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sflash/Retry.h"
#include "sflash/SystemLog.h"
#include "usb/InterfaceHandle.h"
#include "usb/RequestFailure.h"

namespace camfw {
namespace {

TEST(RequestFault, SaysWhetherARequestMayGoAgain) {
  const struct {
    usb::IOReturn status;
    RequestFault fault;
  } cases[] = {
      {usb::kIOReturnSuccess, RequestFault::None},
      {usb::kIOReturnTimeout, RequestFault::Transient},
      {usb::kIOReturnNotResponding, RequestFault::Transient},
      {usb::kIOUSBPipeStalled, RequestFault::Transient},
      {usb::kIOReturnIOError, RequestFault::Transient},
      {usb::kIOReturnUnderrun, RequestFault::Transient},  // a short reply
      {usb::kIOReturnNoDevice, RequestFault::Gone},       // also no interface held, HID path
      {usb::kStatusNoInterfaceI2c, RequestFault::Gone},
      {usb::kIOReturnNotPrivileged, RequestFault::Refused},
      {usb::kIOReturnExclusiveAccess, RequestFault::Refused},
      {usb::kIOReturnBadArgument, RequestFault::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(requestFault(c.status), c.fault) << std::hex << c.status;
}

class UnitRetryTest : public ::testing::Test {
 protected:
  // The log sink, the retry account and the kept failure live outside the fixture, so each test
  // resets all three before it starts.
  void SetUp() override {
    setSystemLogSink([this](const std::string& line) { log.push_back(line); });
    startRetryAccount();
    usb::clearRequestFailure();
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to go before the log it writes to is destroyed.
    setSystemLogSink({});
    usb::clearRequestFailure();
  }
  // A unit whose every attempt fails with `status`: the attempts it gets in all.
  int attemptsWhileFailing(UnitRetry& unit, usb::IOReturn status) {
    // Counts the first attempt before the unit is asked, so the result is one more than the
    // retries granted. The loop notes a failure before each again() because a granted retry clears
    // the last one.
    int attempts = 1;
    for (;;) {
      usb::noteRequestFailure(status);
      if (!unit.again()) return attempts;
      ++attempts;
    }
  }
  std::shared_ptr<usb::Connection> connection = std::make_shared<usb::Connection>();
  // Takes the connection declared above it; members initialise in declaration order, so the two
  // must not be swapped.
  usb::ConnectionScope bound{connection};
  std::vector<std::string> log;
};

TEST_F(UnitRetryTest, ATransientFailureIsRepeatedUpToTheUnitsAttemptsWithOneLogLine) {
  UnitRetry page("page", 0x1200, 6);
  EXPECT_EQ(attemptsWhileFailing(page, usb::kIOReturnNotResponding), 6);
  EXPECT_EQ(retriesTaken(), 5u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "camfw: retrying the page at 0x001200 after USB status e00002ed");
  // Each retry starts with no failure kept.
  EXPECT_EQ(usb::firstRequestFailure(), usb::kIOReturnNotResponding);
}

TEST_F(UnitRetryTest, AWrongAnswerWithNoFailedRequestIsRepeatedToo) {
  // No failure is noted here, so the limit of 3 alone decides: two retries are granted, the third
  // question is refused, and the attempt number stays at 3.
  UnitRetry piece("read-back part", 0, 3);
  EXPECT_TRUE(piece.again());
  EXPECT_TRUE(piece.again());
  EXPECT_FALSE(piece.again());
  EXPECT_EQ(piece.attempt(), 3);
}

TEST_F(UnitRetryTest, AGoneOrRefusedRequestEndsTheAttemptsAtOnce) {
  for (const usb::IOReturn status : {usb::kIOReturnNoDevice, usb::kStatusNoInterfaceI2c, usb::kIOReturnNotPrivileged}) {
    // A refused again() leaves its failure kept, so it is cleared before the next status is tried.
    usb::clearRequestFailure();
    UnitRetry unit("sector erase", 0x1000, 6);
    EXPECT_EQ(attemptsWhileFailing(unit, status), 1) << std::hex << status;
  }
  EXPECT_EQ(retriesTaken(), 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(UnitRetryTest, ARemovalKnownToTheConnectionEndsTheAttemptsAfterATransientFailure) {
  UnitRetry unit("status poll", 0, 6);
  usb::noteRequestFailure(usb::kIOReturnTimeout);
  ASSERT_TRUE(unit.again());
  usb::noteRequestFailure(usb::kIOReturnTimeout);
  // The noted status is the same timeout that was retried a moment ago, so the refusal can come
  // only from the connection.
  connection->setCameraGone(nullptr);  // no handle held: the camera is gone
  EXPECT_FALSE(unit.again());
  EXPECT_EQ(retriesTaken(), 1u);
}

TEST_F(UnitRetryTest, TheRunsCapEndsEveryUnitsRetriesAndIsLoggedOnce) {
  // A cap of 4 is below the five retries a unit of 6 attempts could use, so the run and not the
  // unit ends the first one.
  startRetryAccount(4);
  UnitRetry first("page", 0, 6);
  EXPECT_EQ(attemptsWhileFailing(first, usb::kIOReturnIOError), 5);  // four retries, then none left
  UnitRetry second("page", 0x100, 6);
  EXPECT_EQ(attemptsWhileFailing(second, usb::kIOReturnIOError), 1);
  EXPECT_EQ(retriesTaken(), 4u);
  // One line is the first unit's retry notice and one the spent cap; the second unit, refused at
  // its first question, adds none.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "camfw: no retry left for the page at 0x000000: 4 retries made");
  startRetryAccount();
  EXPECT_EQ(retriesTaken(), 0u);
}

TEST_F(UnitRetryTest, ADroppedLogTakesNoLineButTheRetriesStillCount) {
  setSystemLogDropped(true);
  UnitRetry dropped("page", 0, 3);
  EXPECT_EQ(attemptsWhileFailing(dropped, usb::kIOReturnTimeout), 3);
  // TearDown does not reset the drop flag, so it is switched back here; the second unit then shows
  // that the sink still receives lines.
  setSystemLogDropped(false);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(retriesTaken(), 2u);
  UnitRetry logged("page", 0x100, 2);
  EXPECT_EQ(attemptsWhileFailing(logged, usb::kIOReturnTimeout), 2);
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace camfw
