// The USB host the programs install for --simulate: the cameras given, and no record of their
// requests, which only the tests' own cameras keep.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launch/ProgramOptions.h"
#include "sim/SimHost.h"
#include "usb/UsbHost.h"

namespace camfw::launch {
namespace {

TEST(InstallHostTest, SimulatedCamerasOfAProgramKeepNoRecordOfTheirRequests) {
  CommonOptions options;
  options.simulate = {"hxm4,request-us=0", "eeprom,request-us=0,record=1"};
  std::string error;
  ASSERT_TRUE(installHost(options, &error)) << error;
  auto* host = dynamic_cast<sim::SimHost*>(&usb::host());
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->cameras().size(), 2u);
  for (const std::shared_ptr<sim::SimCamera>& camera : host->cameras()) {
    std::uint8_t reply[8] = {};
    usb::IOUSBDevRequestTO request;
    request.bmRequestType = 0x80;  // GET_DESCRIPTOR of the device
    request.bRequest = 0x06;
    request.wValue = 0x0100;
    request.wLength = sizeof reply;
    request.pData = reply;
    camera->handleControl(request);
    EXPECT_GT(camera->requestCount(), 0u);
    EXPECT_FALSE(camera->recording());
    EXPECT_TRUE(camera->requests().empty());
  }
  usb::setHost(nullptr);
}

}  // namespace
}  // namespace camfw::launch
