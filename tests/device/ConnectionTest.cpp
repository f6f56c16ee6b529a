/*
 * Connects a kvHardwareLib to simulated cameras and checks the ids, interface handle, firmware
 * record and texts it then reports. Each test plugs its cameras through the SimTest fixture, calls
 * initDevice and reads the state back from the same object. Refused connections and teardown are
 * included, so the tests also fix which parts of the state survive a failed initDevice or a
 * custom_dealloc.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "../sflash/SimFixture.h"
#include "device/kvHardwareLib.h"
#include "package/FirmwareInfo.h"
#include "package/SyntheticImage.h"

namespace camfw::test {
namespace {

// Compares the raw bytes of the whole record, so one nonzero byte in any member is enough to make
// it false.
bool allZero(const HXM4_FW_INFO& info) {
  HXM4_FW_INFO zero{};
  return std::memcmp(&info, &zero, sizeof info) == 0;
}

class ConnectionTest : public SimTest {
 protected:
  std::vector<std::uint8_t> image_;
  // The version enters the file name in decimal, image-258.bin for the default 0x0102, so
  // different versions get separate files. image_ keeps the bytes of the latest call for the test
  // to parse.
  std::shared_ptr<sim::SimCamera> plugHxm4(std::uint16_t version = 0x0102) {
    SyntheticImageSpec params;
    params.firmwareVersion = version;
    params.product = "Desk Audio Camera";
    image_ = makeSyntheticImage(params);
    auto path = writeFile("image-" + std::to_string(version) + ".bin", image_);
    return plug("hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,image=" + path.string());
  }
};

TEST_F(ConnectionTest, SerialFlashCameraIsMarkedWithTheRecordFromItsFlash) {
  plugHxm4();
  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5678, 0xFFFF));
  EXPECT_EQ(hw.isHXM4Hardware(), 1);
  EXPECT_EQ(hw.GetVendorID(), 0x1234);
  EXPECT_EQ(hw.GetProductID(), 0x5678);
  EXPECT_EQ(usb::interfaceNumber(), 2);
  EXPECT_NE(hw.GetUSBInterfaceInterfaceHandle(), nullptr);

  HXM4_FW_INFO fromFile{};
  ASSERT_TRUE(binfile_readFirmwareInfo(&fromFile, std::span<const std::uint8_t>(image_).subspan(4)));
  EXPECT_EQ(std::memcmp(&hw.firmwareInfo(), &fromFile, sizeof fromFile), 0);
  EXPECT_EQ(hw.GetFirmwareVersion(), 0x0102u);
  // The image was built with "Desk Audio Camera". The expected text lacks "Audio" but keeps the
  // spaces on both sides of it, hence two in a row.
  EXPECT_EQ(hw.GetProductString(), u"Desk  Camera");
  EXPECT_EQ(hw.GetManufacturerString(), u"Example Vendor");
  EXPECT_EQ(hw.GetSerialNumberString(), u"0001");
  EXPECT_EQ(consoleText(), "");
}

TEST_F(ConnectionTest, EepromCameraIsConnectedButNotMarked) {
  plug("eeprom,vid=0x1234,pid=0x5679");
  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5679, 0xFFFF));
  EXPECT_EQ(hw.isHXM4Hardware(), 0);
  EXPECT_TRUE(allZero(hw.firmwareInfo()));
  EXPECT_EQ(usb::interfaceNumber(), 2);
  EXPECT_NE(hw.GetUSBInterfaceInterfaceHandle(), nullptr);
}

TEST_F(ConnectionTest, EepromCameraAfterASerialFlashCameraClearsTheEarlierRecord) {
  plugHxm4();
  plug("eeprom,vid=0x1234,pid=0x5679");
  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5678, 0xFFFF));
  ASSERT_EQ(hw.isHXM4Hardware(), 1);
  // Both cameras stay plugged in, so the product id alone decides which one the next initDevice
  // finds.
  hw.custom_dealloc();
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5679, 0xFFFF));
  EXPECT_EQ(hw.isHXM4Hardware(), 0);
  EXPECT_TRUE(allZero(hw.firmwareInfo()));
}

TEST_F(ConnectionTest, MissingCameraFailsAtTheDeviceAndKeepsTheEarlierConnection) {
  plugHxm4();
  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5678, 0xFFFF));
  const auto handle = hw.GetUSBInterfaceInterfaceHandle();
  consoleText();

  EXPECT_FALSE(hw.initDevice(0x1234, 0x9999, 0xFFFF));
  // regex_match must fit the whole text, so exactly one line passes; only the eight hex digits may
  // vary.
  EXPECT_TRUE(std::regex_match(
      consoleText(), std::regex("CameraControl Error: IOCreatePlugInInterfaceForService returned 0x[0-9a-f]{8}\n")));
  EXPECT_EQ(hw.GetUSBInterfaceInterfaceHandle(), handle);
  EXPECT_EQ(hw.GetProductID(), 0x5678);
  EXPECT_EQ(hw.isHXM4Hardware(), 1);
}

TEST_F(ConnectionTest, CameraWithoutAnInterfaceOfTheClassIsRefused) {
  plugHxm4();
  kvHardwareLib hw;
  // Both ids match the plugged camera, so the third argument is what makes this call fail.
  EXPECT_FALSE(hw.initDevice(0x1234, 0x5678, 0xAB));
  EXPECT_EQ(consoleText(), "initWithVendorID failed");
  EXPECT_EQ(hw.GetUSBInterfaceInterfaceHandle(), nullptr);
  EXPECT_EQ(hw.GetVendorID(), 0);
}

TEST_F(ConnectionTest, DeallocClearsTheHandleAndIsHarmlessTwice) {
  kvHardwareLib hw;
  hw.custom_dealloc();  // nothing connected yet
  EXPECT_EQ(hw.GetUSBInterfaceInterfaceHandle(), nullptr);

  plug("eeprom,vid=0x1234,pid=0x5679");
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5679, 0xFFFF));
  // Loads the identity block first, so the teardown has a cached block to forget as well as a
  // handle.
  const std::uint8_t* block = hw.GetEeprom256Bytes();
  ASSERT_NE(block, nullptr);
  // A transfer that took the handle before the teardown can still use it.
  const auto running = hw.GetUSBInterfaceInterfaceHandle();
  hw.custom_dealloc();
  hw.custom_dealloc();
  EXPECT_EQ(hw.GetUSBInterfaceInterfaceHandle(), nullptr);
  EXPECT_EQ(hw.GetVendorID(), 0x1234);  // ids stay
  EXPECT_EQ(running->USBInterfaceOpen(), 0u);
  running->USBInterfaceClose();
}

}  // namespace
}  // namespace camfw::test
