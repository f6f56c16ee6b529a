// I2C transfers over vendor control requests: the camera's controller bridges its I2C bus (and
// the EEPROM on it) to the default control pipe.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "sflash/SystemLog.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"
#include "usb/RequestFailure.h"

using camfw::usb::IOReturn;

namespace {

constexpr int kMaxChunk = 64;
constexpr std::uint8_t kI2cRequest = 0x02;
constexpr std::uint8_t kNoStopBit = 0x01;  // the I2C transfer goes on after this request
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint32_t kI2cTimeoutMs = 250;
constexpr std::uint32_t kPauseAfterSuccessMs = 5;
constexpr std::uint32_t kPauseAfterFailureMs = 25;

enum class Direction { Write, Read };

void logFailedRequest(Direction direction, IOReturn status) {
  if (direction == Direction::Write) {
    camfw::device::consoleLog("CameraControl Error: usbreq_i2cWrite (%08x)\n", status);
  } else {
    camfw::device::consoleLog("CameraControl Error: usbreq_i2cRead (%08x)\n", status);
  }
}

// One I2C transfer, cut into requests of at most 64 bytes. Should an exception cut the transfer
// short, the caller gets the status held at that moment, or a general error when that was 0.
IOReturn transfer(kvHardwareLib* device, Direction direction, int address, int count, const std::uint8_t* outBytes,
                  std::uint8_t* inBytes, bool noStop, const char* functionName) {
  IOReturn status = camfw::usb::kIOReturnSuccess;
  try {
    if (device == nullptr) return camfw::usb::kStatusNoInterfaceI2c;
    const camfw::usb::ConnectionScope scope(device->connection());
    std::lock_guard<std::mutex> lock(device->mLock);
    // Our own reference: a teardown on the main thread cannot free it under this transfer.
    const std::shared_ptr<camfw::usb::UsbInterface> handle = device->GetUSBInterfaceInterfaceHandle();
    if (!handle) {
      camfw::usb::setCameraGone(nullptr);
      return camfw::usb::kStatusNoInterfaceI2c;
    }
    // A camera that is gone gets no more requests; the one line that said so has been written.
    if (camfw::usb::cameraGone()) return camfw::usb::kIOReturnNoDevice;
    if (count > 0 && (direction == Direction::Write ? outBytes == nullptr : inBytes == nullptr)) {
      return camfw::usb::kIOReturnBadArgument;
    }

    status = handle->USBInterfaceOpen();
    if (status != camfw::usb::kIOReturnSuccess) {
      if (status != camfw::usb::kIOReturnNoDevice || camfw::usb::setCameraGone(handle.get())) {
        camfw::device::consoleLog("CameraControl Error: Unable to open interface (%08x)\n", status);
      }
      return status;
    }

    IOReturn failure = camfw::usb::kIOReturnSuccess;
    std::array<std::uint8_t, kMaxChunk> chunk{};
    for (int done = 0; done < count;) {
      const int n = std::min(count - done, kMaxChunk);
      const bool more = done + n < count;
      camfw::usb::IOUSBDevRequestTO request;
      request.bmRequestType = direction == Direction::Write ? kVendorOut : kVendorIn;
      request.bRequest = static_cast<std::uint8_t>(kI2cRequest | ((more || noStop) ? kNoStopBit : 0));
      request.wValue = 0;
      request.wIndex = static_cast<std::uint16_t>(address);
      request.wLength = static_cast<std::uint16_t>(n);
      request.noDataTimeout = kI2cTimeoutMs;
      request.completionTimeout = kI2cTimeoutMs;
      if (direction == Direction::Write) {
        std::memcpy(chunk.data(), outBytes + done, static_cast<std::size_t>(n));
        request.pData = chunk.data();
      } else {
        request.pData = inBytes + done;
      }

      IOReturn result = handle->ControlRequestTO(0, &request);
      // Bytes the camera did not send are no part of the read.
      if (result == camfw::usb::kIOReturnSuccess && direction == Direction::Read &&
          request.wLenDone < static_cast<std::uint32_t>(n)) {
        result = camfw::usb::kIOReturnUnderrun;
      }
      if (result == camfw::usb::kIOReturnNoDevice) {
        // The camera is gone: the rest of the transfer is not sent, and only the first request
        // to find it gone is logged.
        if (camfw::usb::setCameraGone(handle.get())) logFailedRequest(direction, result);
        failure = result;
        status = result;
        break;
      }
      if (result != camfw::usb::kIOReturnSuccess) {
        logFailedRequest(direction, result);
        failure = result;
        status = result;
        camfw::clock().sleepMs(kPauseAfterFailureMs);
      } else {
        camfw::clock().sleepMs(kPauseAfterSuccessMs);
      }
      done += n;
    }

    const IOReturn closed = handle->USBInterfaceClose();
    if (failure != camfw::usb::kIOReturnSuccess) return failure;
    status = closed;
    return closed;
  } catch (const std::exception& e) {
    camfw::systemLog("%s - %s", functionName, e.what());
  } catch (...) {
    camfw::systemLog("%s - %s", functionName, "unknown exception");
  }
  // A transfer cut short never counts as done: an EEPROM write that stopped half-way must not
  // let the update go on as if the camera held the bytes.
  return status != camfw::usb::kIOReturnSuccess ? status : camfw::usb::kIOReturnError;
}

}  // namespace

std::uint32_t usbreq_i2cWrite(kvHardwareLib* device, int address, int count, const std::uint8_t* bytes, bool noStop) {
  const IOReturn status = transfer(device, Direction::Write, address, count, bytes, nullptr, noStop,
                                   "UInt32 usbreq_i2cWrite(kvHardwareLib *__strong, int, int, unsigned char *, _Bool)");
  camfw::usb::noteRequestFailure(status);
  return status;
}

std::uint32_t usbreq_i2cRead(kvHardwareLib* device, int address, int count, std::uint8_t* buffer) {
  const IOReturn status = transfer(device, Direction::Read, address, count, nullptr, buffer, false,
                                   "UInt32 usbreq_i2cRead(kvHardwareLib *__strong, int, int, unsigned char *)");
  camfw::usb::noteRequestFailure(status);
  return status;
}
