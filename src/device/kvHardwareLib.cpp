#include "device/kvHardwareLib.h"

#include <array>
#include <cstdio>

#include "device/ConsoleLog.h"
#include "sflash/HidTransport.h"
#include "sflash/Retry.h"
#include "sflash/SflashHeader.h"
#include "sflash/Spi.h"
#include "usb/InterfaceHandle.h"

using camfw::device::consoleLog;
using camfw::usb::IOReturn;

namespace {
// Every HID class request of a serial-flash camera addresses interface 2, whichever interface
// the connection found.
constexpr std::uint8_t kHidInterfaceNumber = 2;
constexpr IOReturn kNoObject = camfw::usb::kIOReturnNoDevice;
}  // namespace

kvHardwareLib::kvHardwareLib() : mConnection(camfw::usb::processConnection()) {}

kvHardwareLib::kvHardwareLib(std::shared_ptr<camfw::usb::Connection> connection)
    : mConnection(connection ? std::move(connection) : camfw::usb::processConnection()) {}

kvHardwareLib::~kvHardwareLib() = default;

bool kvHardwareLib::initDevice(std::uint32_t VID, std::uint32_t PID, std::uint16_t interfaceClass) {
  // The first attached device with these ids. Ids beyond 16 bits match no device.
  std::shared_ptr<camfw::usb::UsbDevice> device;
  std::string why;
  IOReturn status = kNoObject;
  if (VID <= 0xFFFF && PID <= 0xFFFF) {
    status =
        camfw::usb::host().openDevice(static_cast<std::uint16_t>(VID), static_cast<std::uint16_t>(PID), &device, &why);
  }
  return connect(status, device, why, static_cast<std::uint16_t>(VID), static_cast<std::uint16_t>(PID), interfaceClass);
}

bool kvHardwareLib::initDevice(const camfw::usb::DeviceInfo& which, std::uint16_t interfaceClass) {
  std::shared_ptr<camfw::usb::UsbDevice> device;
  std::string why;
  const IOReturn status = camfw::usb::host().openAttached(which, &device, &why);
  return connect(status, device, why, which.vid, which.pid, interfaceClass);
}

bool kvHardwareLib::connect(IOReturn status, const std::shared_ptr<camfw::usb::UsbDevice>& device,
                            const std::string& why, std::uint16_t VID, std::uint16_t PID,
                            std::uint16_t interfaceClass) {
  const camfw::usb::ConnectionScope scope(mConnection);
  if (status != camfw::usb::kIOReturnSuccess) {
    consoleLog("CameraControl Error: IOCreatePlugInInterfaceForService returned 0x%08x\n", status);
    // The host can say how to fix it (for example missing permissions): tell the user.
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    return false;
  }
  // This host hands out the device object directly.
  if (!device) {
    consoleLog("CameraControl Error: QueryInterface returned 0x%08x.\n", kNoObject);
    return false;
  }

  // The first interface of the requested class.
  const camfw::usb::InterfaceFind find{interfaceClass, camfw::usb::kUSBAnyValue, camfw::usb::kUSBAnyValue,
                                       camfw::usb::kUSBAnyValue};
  std::vector<camfw::usb::InterfaceDesc> interfaces;
  status = device->CreateInterfaceIterator(find, &interfaces);
  if (status != camfw::usb::kIOReturnSuccess) {
    consoleLog("CameraControl Error: Unable to CreateInterfaceIterator (%08x)\n", status);
    return false;
  }
  if (interfaces.empty()) {
    consoleLog("initWithVendorID failed");
    return false;
  }

  // Its interface object.
  std::shared_ptr<camfw::usb::UsbInterface> interface;
  status = device->CreateInterface(interfaces.front(), &interface);
  if (status != camfw::usb::kIOReturnSuccess) {
    consoleLog("CameraControl Error: Unable to create a plug-in (%08x)\n", status);
    return false;
  }
  if (!interface) {
    consoleLog("CameraControl Error: Couldn\u2019t create a device interface for the interface (%08x)", kNoObject);
    return false;
  }

  // The handle is shared-owned: an earlier camera's interface object lives on only
  // as long as a transfer still holds it.
  mConnection->setInterfaceNumber(kHidInterfaceNumber);
  mConnection->setInterfaceHandle(interface);
  mDevice = device;
  mPid = PID;
  mVid = VID;

  // Recognise the serial-flash family by the chip-id exchange. The record and the flag start
  // clear for every camera, so no camera is ever shown an earlier camera's firmware.
  is_hxm4_hardware = 0;
  myHXM4_FW_Info = HXM4_FW_INFO{};
  myHeaderState = SflashHeaderState::Unreadable;
  myBootUnit.fill(0);
  myChipExchangeStatus = usbreq_getChipID(nullptr);
  // A lost exchange is asked again; a refusal (a stall: no such camera) or a removal is final.
  for (int asked = 1; asked < kChipExchangeAttempts && chipExchangeLost() && !mConnection->cameraGone(); ++asked) {
    myChipExchangeStatus = usbreq_getChipID(nullptr);
  }
  if (myChipExchangeStatus == camfw::usb::kIOReturnSuccess) {
    // Only what was really read counts: a failed or unsteady read leaves the record clear and
    // says so, rather than passing zeros off as the camera's version and name.
    myHeaderState = sflash_readFirmwareHeader(&myHXM4_FW_Info, &myBootUnit);
    is_hxm4_hardware = 1;
  }
  return true;
}

camfw::usb::IOReturn kvHardwareLib::readChipID(std::uint8_t* chipID) {
  const camfw::usb::ConnectionScope scope(mConnection);
  camfw::usb::IOReturn status = usbreq_getChipID(chipID);
  for (int asked = 1; asked < kChipExchangeAttempts && camfw::requestFault(status) == camfw::RequestFault::Transient &&
                      !mConnection->cameraGone();
       ++asked) {
    status = usbreq_getChipID(chipID);
  }
  return status;
}

bool kvHardwareLib::readFlash(std::uint32_t address, std::uint32_t length, std::uint8_t* out) {
  const camfw::usb::ConnectionScope scope(mConnection);
  return spi_readDataStable(address, length, out);
}

std::shared_ptr<camfw::usb::UsbInterface> kvHardwareLib::GetUSBInterfaceInterfaceHandle() {
  return mConnection->interfaceHandle();
}

void kvHardwareLib::custom_dealloc() {
  // A transfer still running keeps its own reference to the interface object.
  mConnection->setInterfaceHandle(nullptr);
  mDevice.reset();
  std::lock_guard<std::mutex> lock(mIdentityLock);
  my256ByteData.reset();
  my256ByteDataComplete = false;
}
