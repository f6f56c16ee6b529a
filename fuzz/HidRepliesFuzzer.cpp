// HID replies from a camera that answers anything: the transport and the SPI layer above it,
// with every reply, status and bus time taken from the input (HidReplyScript.h).
//
// Input: byte 0 chooses what the host does, byte 1 how many bytes a flash read asks for, the
// rest is the script of the camera's answers.
//   0  arrival: the connection (chip-id exchange, flash header read), the chip id, the texts
//   1  chip identification
//   2  status read, status poll, write enable and protection off and on
//   3  a flash read, each byte taken once two reads agree
//   4  a sector erase and a page program
//   5  the stages of an update, erase, program and verify, of an image of byte 1's value in bytes
//      (after its prefix); one that says it finished has seen every page read back as written
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "CameraFuzzSupport.h"
#include "FuzzSupport.h"
#include "HidReplyScript.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "sflash/HidTransport.h"
#include "sflash/Retry.h"
#include "sflash/SflashChip.h"
#include "sflash/SflashHeader.h"
#include "sflash/Spi.h"
#include "sflash/SystemLog.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"

using namespace camfw;

namespace {

// One device that hands out the scripted interface.
class ScriptedDevice final : public usb::UsbDevice {
 public:
  explicit ScriptedDevice(std::shared_ptr<usb::UsbInterface> interface) : mInterface(std::move(interface)) {}
  usb::DeviceInfo info() const override { return usb::DeviceInfo{1, 0x1234, 0x5678, "fuzz-1", 1, 1, {}}; }
  usb::IOReturn CreateInterfaceIterator(const usb::InterfaceFind&, std::vector<usb::InterfaceDesc>* out) override {
    out->assign(1, usb::InterfaceDesc{2, 0, 3, 0, 0});
    return usb::kIOReturnSuccess;
  }
  usb::IOReturn CreateInterface(const usb::InterfaceDesc&, std::shared_ptr<usb::UsbInterface>* out) override {
    *out = mInterface;
    return usb::kIOReturnSuccess;
  }

 private:
  std::shared_ptr<usb::UsbInterface> mInterface;
};

class ScriptedHost final : public usb::UsbHost {
 public:
  explicit ScriptedHost(std::shared_ptr<usb::UsbInterface> interface) : mInterface(std::move(interface)) {}
  std::vector<usb::DeviceInfo> attachedDevices() override { return {ScriptedDevice(mInterface).info()}; }
  usb::IOReturn openDevice(std::uint16_t, std::uint16_t, std::shared_ptr<usb::UsbDevice>* out, std::string*) override {
    *out = std::make_shared<ScriptedDevice>(mInterface);
    return usb::kIOReturnSuccess;
  }
  usb::IOReturn openAttached(const usb::DeviceInfo&, std::shared_ptr<usb::UsbDevice>* out, std::string* why) override {
    return openDevice(0, 0, out, why);
  }
  bool startWatching(usb::UsbWatchCallbacks, std::vector<usb::DeviceInfo>*) override { return false; }
  void stopWatching() override {}

 private:
  std::shared_ptr<usb::UsbInterface> mInterface;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietCameraLayers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::quietCameraLayers();
  startRetryAccount();  // the retries of arrival's reads count from this input on
  const unsigned operation = data[0] % 6u;
  const std::uint32_t readLength = data[1] * 17u;  // up to 4335 bytes: one sector and more
  auto camera = std::make_shared<fuzz::ScriptedInterface>(data + 2, size - 2);

  switch (operation) {
    case 0: {
      usb::setHost(std::make_shared<ScriptedHost>(camera));
      usb::setInterfaceHandle(nullptr);
      kvHardwareLib hardware;
      if (hardware.initDevice(0x1234, 0x5678, usb::kUSBAnyValue)) {
        std::uint8_t chip = 0;
        (void)usbreq_getChipID(&chip);
        (void)hardware.GetProductString();
        (void)hardware.GetManufacturerString();
        (void)hardware.GetSerialNumberString();
        (void)hardware.GetFirmwareVersion();
        // Nothing is known of a camera whose header read failed; what was read stays clear.
        if (hardware.firmwareHeaderState() != SflashHeaderState::Read) {
          CAMFW_FUZZ_CHECK(hardware.firmwareInfo().UserSpaceData.FirmwareVersion == 0);
        }
      }
      hardware.custom_dealloc();
      usb::setHost(nullptr);
      break;
    }
    case 1: {
      usb::setInterfaceHandle(camera);
      const SFLASH_CHIP_INFO_t* row = nullptr;
      std::array<std::uint8_t, 3> jedec{};
      const ChipIdentity identity = spi_identifyChipRow(&row, &jedec);
      if (identity == ChipIdentity::Known) {
        CAMFW_FUZZ_CHECK(row != nullptr && row->ManufacturerID == jedec[0] && row->MemoryType == jedec[1] &&
                         row->MemoryCapacity == jedec[2]);
      }
      SFLASH_PARAM_t param{};
      (void)spi_identifyChip(&param);
      break;
    }
    case 2: {
      usb::setInterfaceHandle(camera);
      std::uint8_t status = 0;
      (void)spi_readStatus(&status);
      (void)spi_pollStatus(spi_status::kBusy, 0);
      (void)spi_setProtection(0);
      (void)spi_setProtection(1);
      break;
    }
    case 3: {
      usb::setInterfaceHandle(camera);
      std::vector<std::uint8_t> out(readLength, 0xA5);
      (void)spi_readDataStable(0x2000, readLength, out.data());
      HXM4_FW_INFO info{};
      (void)sflash_readFirmwareHeader(&info);
      break;
    }
    case 4: {
      usb::setInterfaceHandle(camera);
      std::vector<std::uint8_t> page(256, 0x5A);
      (void)spi_sectorErase(0x1000);
      (void)spi_pageProgram(0x1000, static_cast<std::uint32_t>(page.size()), page.data());
      break;
    }
    case 5: {
      usb::setInterfaceHandle(camera);
      UpdateOutcome outcome;
      const bool finished = fuzz::updateFlashStages(fuzz::patternImage(data[1]), outcome);
      // A run that stopped names where; one refused before the erase touched nothing.
      if (!finished && outcome.refusal.empty()) CAMFW_FUZZ_CHECK(outcome.failedAddress.has_value());
      break;
    }
    default:
      break;
  }
  usb::setInterfaceHandle(nullptr);
  return 0;
}
