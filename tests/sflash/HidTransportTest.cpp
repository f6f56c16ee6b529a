/*
 * Checks the HID feature-report functions against a simulated camera that records the control
 * requests it gets. A test plugs a camera, holds its interface, makes the call, and then compares
 * the returned status, the caller's buffer, the recorded requests or the system log. Holding comes
 * first because the functions take no camera argument: they send through the interface held at the
 * time, and without one they fail. The table-driven tests cover the request fields and the
 * argument checks; the others cover failed or short replies, a missing or dead interface, and the
 * chip id query.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>

#include "SimFixture.h"
#include "sflash/HidTransport.h"

namespace camfw::test {
namespace {

constexpr const char* kCamera = "hxm4,chip=0xb3,vid=0x1234,pid=0x5678";

class HidTransportTest : public SimTest {};

// The length counts the payload without the report id. The stream operator lets GoogleTest print a
// failing case by its name instead of its raw bytes.
struct ReportCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const ReportCase& c) { return os << c.name; }
  bool get;
  std::uint8_t id;
  std::size_t length;
};

class HidReportRecord : public HidTransportTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(HidReportRecord, CarriesTheFeatureReportFields) {
  const ReportCase& c = GetParam();
  auto camera = plug(kCamera);
  hold(camera);

  // Payloads the camera understands: an SPI write command, then a data frame sending 0x05;
  // the largest report is recorded whatever the camera makes of it.
  std::array<std::uint8_t, 64> payload{};
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(0x40 + i);
  if (c.id == 0x87) payload = {0x0B, 0x00, 0x00, 0x00};
  if (c.id == 0x93 && c.length == 40) {
    const std::uint8_t command[4] = {0x0B, 0, 0, 0};
    ASSERT_EQ(usbreq_setFeatureReport(0x87, command, 4), 0u);
    // After the report id come an unused byte, the count 1, the end flag 1 and the single SPI byte
    // 0x05.
    payload = {0x00, 0x01, 0x01, 0x05};
  }
  if (c.get) {
    // A command report asks for a reply, so the data report fetched after it has something to say.
    const std::uint8_t query[4] = {0x08, 0, 0, 0x04};
    ASSERT_EQ(usbreq_setFeatureReport(0x87, query, 4), 0u);
  }
  // Forgets the preparing command reports, so that exactly one request, the one under test, is
  // left to compare.
  camera->clearRequests();
  if (c.get) {
    EXPECT_EQ(usbreq_getFeatureReport(c.id, payload.data(), c.length), 0u);
  } else {
    const usb::IOReturn status = usbreq_setFeatureReport(c.id, payload.data(), c.length);
    if (c.length <= 40) {
      EXPECT_EQ(status, 0u);
    }
  }

  const auto requests = camera->requests();
  ASSERT_EQ(requests.size(), 1u);
  const sim::RecordedRequest& r = requests[0];
  // 0xA1 and 0x21 are class requests to an interface, in and out; 0x01 is GET_REPORT and 0x09
  // SET_REPORT.
  EXPECT_EQ(r.bmRequestType, c.get ? 0xA1 : 0x21);
  EXPECT_EQ(r.bRequest, c.get ? 0x01 : 0x09);
  // The high byte 3 is the HID report type Feature and the low byte the report id, so report 0x87
  // gives 0x0387.
  EXPECT_EQ(r.wValue, 0x0300 | c.id);
  EXPECT_EQ(r.wIndex, 2);
  // The id travels as the first byte, so payloads of 4, 40 and 64 bytes make lengths of 5, 41 and
  // 65.
  EXPECT_EQ(r.wLength, c.length + 1);
  EXPECT_EQ(r.noDataTimeout, 500u);
  EXPECT_EQ(r.completionTimeout, 500u);
  if (!c.get) {
    std::vector<std::uint8_t> expected{c.id};
    expected.insert(expected.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(c.length));
    EXPECT_EQ(r.data, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Reports, HidReportRecord,
                         ::testing::Values(ReportCase{"SetCommand", false, 0x87, 4},
                                           ReportCase{"SetData", false, 0x93, 40},
                                           ReportCase{"SetLargest", false, 0x93, 64},
                                           ReportCase{"GetData", true, 0x93, 40}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ArgumentCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const ArgumentCase& c) { return os << c.name; }
  bool get;
  std::size_t length;
  bool nullBuffer;
  usb::IOReturn expected;
};

class HidArguments : public HidTransportTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(HidArguments, AreRefusedBeforeAnyRequest) {
  const ArgumentCase& c = GetParam();
  auto camera = plug(kCamera);
  hold(camera);
  // Larger than the 65 bytes asked for, so a call that lost its length check would still stay
  // inside the array.
  std::array<std::uint8_t, 80> buffer{};
  std::uint8_t* p = c.nullBuffer ? nullptr : buffer.data();
  const usb::IOReturn status =
      c.get ? usbreq_getFeatureReport(0x93, p, c.length) : usbreq_setFeatureReport(0x87, p, c.length);
  EXPECT_EQ(status, c.expected);
  EXPECT_TRUE(camera->requests().empty());
}

// The length is judged before the pointer: 65 bytes with a null buffer gives -2, not -3. A null
// buffer with 64 bytes gives -3, which shows that 64 still passes the length check.
INSTANTIATE_TEST_SUITE_P(
    Checks, HidArguments,
    ::testing::Values(ArgumentCase{"SetTooLong", false, 65, false, static_cast<usb::IOReturn>(-2)},
                      ArgumentCase{"GetTooLong", true, 65, false, static_cast<usb::IOReturn>(-2)},
                      ArgumentCase{"SetTooLongAndAbsent", false, 65, true, static_cast<usb::IOReturn>(-2)},
                      ArgumentCase{"GetTooLongAndAbsent", true, 65, true, static_cast<usb::IOReturn>(-2)},
                      ArgumentCase{"SetAbsent", false, 64, true, static_cast<usb::IOReturn>(-3)},
                      ArgumentCase{"GetAbsent", true, 4, true, static_cast<usb::IOReturn>(-3)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HidTransportTest, FailedGetReportLeavesTheBufferUntouched) {
  auto camera = plug(std::string(kCamera) + ",fail=1");
  hold(camera);
  std::array<std::uint8_t, 40> buffer;
  buffer.fill(0xAA);
  const usb::IOReturn status = usbreq_getFeatureReport(0x93, buffer.data(), buffer.size());
  EXPECT_NE(status, 0u);
  for (std::uint8_t b : buffer) ASSERT_EQ(b, 0xAA);

  char expected[64];
  // The expected line is built from the returned status, so the log and the caller must report the
  // same code.
  std::snprintf(expected, sizeof expected, " Error: Control request failed: %08x", status);
  EXPECT_EQ(systemLines(), std::vector<std::string>{expected});
}

TEST_F(HidTransportTest, ShortReplyIsAFailedReadThatLeavesTheBufferUntouched) {
  struct Case {
    std::uint32_t delivered;
    bool ok;
  };
  // The fetch asks for 41 bytes, the id and 40 of payload. A reply of 40 is still accepted, while
  // 39 gives kReportShortReply and leaves the 0x5A marker in place.
  for (const Case& c : {Case{0, false}, Case{39, false}, Case{40, true}, Case{41, true}}) {
    SCOPED_TRACE(c.delivered);
    auto camera = plug(kCamera);
    hold(camera);
    auto tap = tapHeldInterface();
    tap->replyCap = c.delivered;
    std::uint8_t chip = 0x5A;
    const usb::IOReturn status = usbreq_getChipID(&chip);
    EXPECT_EQ(status, c.ok ? 0u : kReportShortReply);
    EXPECT_EQ(chip, c.ok ? 0xB3 : 0x5A);
    host_->unplug(camera);
  }
}

TEST_F(HidTransportTest, WithoutInterfaceBothReportsFailAsNoDeviceAndTheLogSaysItOnce) {
  plug(kCamera);  // attached, but no interface held
  std::array<std::uint8_t, 4> payload{1, 2, 3, 4};
  EXPECT_EQ(usbreq_setFeatureReport(0x87, payload.data(), payload.size()), 0xE00002C0u);
  EXPECT_EQ(usbreq_getFeatureReport(0x93, payload.data(), payload.size()), 0xE00002C0u);
  EXPECT_EQ(payload, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(systemLines(), (std::vector<std::string>{" Error: No interface to send request"}));

  // A camera connected after it is served again, and logged again should it go too.
  auto camera = plug("hxm4,chip=0xb3,vid=0x1234,pid=0x5670");
  hold(camera);
  std::uint8_t chip = 0;
  EXPECT_EQ(usbreq_getChipID(&chip), 0u);
  usb::setInterfaceHandle(nullptr);
  EXPECT_EQ(usbreq_getChipID(&chip), 0xE00002C0u);
  EXPECT_EQ(systemLines().size(), 2u);
}

TEST_F(HidTransportTest, InterfaceThatWillNotOpenIsLoggedAndNothingIsSent) {
  auto camera = plug(kCamera);
  hold(camera);
  host_->unplug(camera);  // the held interface object is dead now
  const std::uint8_t payload[4] = {0x0B, 0, 0, 0};
  // The handle is still set, so this fails when the interface is opened and not as a missing
  // interface; the log line therefore differs, and here it ends in a line break.
  const usb::IOReturn status = usbreq_setFeatureReport(0x87, payload, 4);
  EXPECT_NE(status, 0u);
  char expected[64];
  std::snprintf(expected, sizeof expected, " Error: Unable to open interface (%08x)\n", status);
  EXPECT_EQ(systemLines(), std::vector<std::string>{expected});
  EXPECT_TRUE(camera->requests().empty());
}

TEST_F(HidTransportTest, ChipIdIsTheFirstByteOfTheDataReport) {
  auto camera = plug(kCamera);
  hold(camera);
  std::uint8_t chip = 0;
  ASSERT_EQ(usbreq_getChipID(&chip), 0u);
  EXPECT_EQ(chip, 0xB3);

  // The query is two requests in a fixed order: the command report says what is wanted, then the
  // data report brings it, 40 bytes plus the id.
  const auto reps = reports(camera->requests());
  ASSERT_EQ(reps.size(), 2u);
  EXPECT_TRUE(reps[0].set);
  EXPECT_EQ(reps[0].id, 0x87);
  EXPECT_EQ(reps[0].payload, (std::vector<std::uint8_t>{0x08, 0x00, 0x00, 0x04}));
  EXPECT_FALSE(reps[1].set);
  EXPECT_EQ(reps[1].id, 0x93);
  EXPECT_EQ(camera->requests()[1].wLength, 41);
}

TEST_F(HidTransportTest, ChipIdOfACameraWithoutReportsFailsAndKeepsTheByte) {
  auto camera = plug("eeprom,vid=0x1234,pid=0x5679");
  hold(camera);
  std::uint8_t chip = 0x5A;
  EXPECT_NE(usbreq_getChipID(&chip), 0u);
  EXPECT_EQ(chip, 0x5A);
  EXPECT_EQ(camera->requests().size(), 1u);  // the fetch is not tried after a failed command
}

}  // namespace
}  // namespace camfw::test
