#pragma once
// HID feature reports to the serial-flash camera: command report 0x87 (4-byte payload) and
// data report 0x93 (40-byte payload), carried by SET_REPORT / GET_REPORT on the interface
// number of the connection.
#include <cstddef>
#include <cstdint>

#include "usb/UsbHost.h"

inline constexpr std::uint8_t kCommandReportId = 0x87;
inline constexpr std::uint8_t kDataReportId = 0x93;
inline constexpr std::size_t kCommandReportLength = 4;
inline constexpr std::size_t kDataReportLength = 40;
inline constexpr std::size_t kMaxReportPayload = 64;
inline constexpr std::uint32_t kHidRequestTimeoutMs = 500;

inline constexpr camfw::usb::IOReturn kReportTooLong = static_cast<camfw::usb::IOReturn>(-2);
inline constexpr camfw::usb::IOReturn kReportNoBuffer = static_cast<camfw::usb::IOReturn>(-3);
// A GET_REPORT that delivered fewer bytes than asked for.
inline constexpr camfw::usb::IOReturn kReportShortReply = camfw::usb::kIOReturnUnderrun;

[[nodiscard]] camfw::usb::IOReturn usbreq_setFeatureReport(std::int32_t reportId, const std::uint8_t* payload,
                                                           std::uint64_t length);
[[nodiscard]] camfw::usb::IOReturn usbreq_getFeatureReport(std::int32_t reportId, std::uint8_t* buffer,
                                                           std::uint64_t length);
[[nodiscard]] camfw::usb::IOReturn usbreq_sendControlRequest(camfw::usb::UsbInterface* handle,
                                                             camfw::usb::IOUSBDevRequestTO* request);
[[nodiscard]] camfw::usb::IOReturn usbreq_getChipID(std::uint8_t* chipID);
