#pragma once
// 32-bit statuses of the USB host layer: 0 is success, every failure has the top bit set.
// The values follow the host-stack codes that log lines print as eight hex digits.
#include <cstdint>

namespace camfw::usb {

using IOReturn = std::uint32_t;

inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = 0xE00002BC;
inline constexpr IOReturn kIOReturnNoMemory = 0xE00002BD;
inline constexpr IOReturn kIOReturnNoDevice = 0xE00002C0;  // also: no interface held, HID path
inline constexpr IOReturn kIOReturnNotPrivileged = 0xE00002C1;
inline constexpr IOReturn kIOReturnBadArgument = 0xE00002C2;
inline constexpr IOReturn kIOReturnExclusiveAccess = 0xE00002C5;
inline constexpr IOReturn kIOReturnUnsupported = 0xE00002C7;
inline constexpr IOReturn kIOReturnIOError = 0xE00002CA;
inline constexpr IOReturn kIOReturnNotOpen = 0xE00002CD;
inline constexpr IOReturn kIOReturnBusy = 0xE00002D5;
inline constexpr IOReturn kIOReturnTimeout = 0xE00002D6;
inline constexpr IOReturn kIOReturnNotReady = 0xE00002D8;  // also: no interface held, I2C path
inline constexpr IOReturn kIOReturnNotPermitted = 0xE00002E2;
inline constexpr IOReturn kIOReturnUnderrun = 0xE00002E7;  // fewer bytes came than were asked for
inline constexpr IOReturn kIOReturnOverrun = 0xE00002E8;
inline constexpr IOReturn kIOReturnAborted = 0xE00002EB;
inline constexpr IOReturn kIOReturnNotResponding = 0xE00002ED;
inline constexpr IOReturn kIOReturnNotFound = 0xE00002F0;
inline constexpr IOReturn kIOUSBPipeStalled = 0xE000404F;

// Made up by the transports when no camera interface is held.
inline constexpr IOReturn kStatusNoInterfaceHid = kIOReturnNoDevice;
inline constexpr IOReturn kStatusNoInterfaceI2c = kIOReturnNotReady;

}  // namespace camfw::usb
