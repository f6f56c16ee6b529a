/*
 * Wraps each feature report in one USB control transfer on endpoint 0 and opens and closes the
 * interface around it. The set and get functions check their arguments, build the request over a
 * local buffer, take a shared reference to the interface and pass both to
 * usbreq_sendControlRequest, which records the outcome for the retry code. Loss of the camera is
 * shared state in camfw::usb: once it is set, requests end before the interface is opened. The
 * chip query is a set followed by a get.
 */
#include "sflash/HidTransport.h"

#include <array>
#include <cstring>

#include "sflash/SystemLog.h"
#include "usb/InterfaceHandle.h"
#include "usb/RequestFailure.h"

using camfw::usb::IOReturn;
using camfw::usb::IOUSBDevRequestTO;

namespace {

constexpr std::uint8_t kSetReportRequestType = 0x21;  // host to device, class, interface
constexpr std::uint8_t kGetReportRequestType = 0xA1;  // device to host, class, interface
constexpr std::uint8_t kSetReport = 0x09;
constexpr std::uint8_t kGetReport = 0x01;
constexpr std::uint16_t kFeatureReportType = 0x0300;

using ReportBuffer = std::array<std::uint8_t, kMaxReportPayload + 1>;

// The request points into the caller's buffer, so that buffer must outlive the transfer. Length
// counts payload only; the extra byte is for the report id, so the 4-byte command report goes out
// with wLength 5.
IOUSBDevRequestTO reportRequest(std::uint8_t requestType, std::uint8_t request, std::uint8_t reportId,
                                std::uint64_t length, ReportBuffer& buffer) {
  IOUSBDevRequestTO r;
  r.bmRequestType = requestType;
  r.bRequest = request;
  // Report type in the high byte, id in the low one: 0x87 gives 0x0387.
  r.wValue = static_cast<std::uint16_t>(kFeatureReportType | reportId);
  r.wIndex = camfw::usb::interfaceNumber();
  r.wLength = static_cast<std::uint16_t>(length + 1);
  r.pData = buffer.data();
  r.noDataTimeout = kHidRequestTimeoutMs;
  r.completionTimeout = kHidRequestTimeoutMs;
  return r;
}

}  // namespace

IOReturn usbreq_setFeatureReport(std::int32_t reportId, const std::uint8_t* payload, std::uint64_t length) {
  // Bounds the copy below: 64 payload bytes plus the id exactly fill ReportBuffer. Both argument
  // errors return before any request is made or recorded.
  if (length > kMaxReportPayload) return kReportTooLong;
  if (payload == nullptr) return kReportNoBuffer;

  ReportBuffer buffer{};
  const auto id = static_cast<std::uint8_t>(reportId);
  buffer[0] = id;
  std::memcpy(buffer.data() + 1, payload, length);
  IOUSBDevRequestTO request = reportRequest(kSetReportRequestType, kSetReport, id, length, buffer);

  // Our own reference: a teardown on another thread cannot free the interface mid-request.
  const std::shared_ptr<camfw::usb::UsbInterface> handle = camfw::usb::interfaceHandle();
  return usbreq_sendControlRequest(handle.get(), &request);
}

IOReturn usbreq_getFeatureReport(std::int32_t reportId, std::uint8_t* buffer, std::uint64_t length) {
  if (length > kMaxReportPayload) return kReportTooLong;
  if (buffer == nullptr) return kReportNoBuffer;

  ReportBuffer transfer{};
  const auto id = static_cast<std::uint8_t>(reportId);
  transfer[0] = id;
  // The copy starts at byte 1, although a reply is read from byte 0. The caller must therefore
  // pass initialised memory, since its content is read here.
  std::memcpy(transfer.data() + 1, buffer, length);  // preset content of the receive area
  IOUSBDevRequestTO request = reportRequest(kGetReportRequestType, kGetReport, id, length, transfer);

  const std::shared_ptr<camfw::usb::UsbInterface> handle = camfw::usb::interfaceHandle();
  const IOReturn status = usbreq_sendControlRequest(handle.get(), &request);
  // On this and the short-reply return the caller's buffer keeps its old content.
  if (status != camfw::usb::kIOReturnSuccess) return status;
  // Bytes the camera did not send would be the preset content, not its answer.
  if (request.wLenDone < length) {
    camfw::systemLog(" Error: Short reply: %u of %u bytes", static_cast<unsigned>(request.wLenDone),
                     static_cast<unsigned>(length));
    // The transfer itself succeeded, so the short reply has to be recorded here. As an underrun it
    // counts as transient in requestFault. For a 40-byte report 41 bytes are requested; 40
    // received pass, 39 do not.
    camfw::usb::noteRequestFailure(kReportShortReply);
    return kReportShortReply;
  }
  // The camera answers without a report id in front, so its byte 0 is the caller's byte 0.
  std::memcpy(buffer, transfer.data(), length);
  return status;
}

namespace {
IOReturn sendControlRequest(camfw::usb::UsbInterface* handle, IOUSBDevRequestTO* request);
}  // namespace

// One exit for all the returns of sendControlRequest, so that no outcome goes unrecorded.
IOReturn usbreq_sendControlRequest(camfw::usb::UsbInterface* handle, IOUSBDevRequestTO* request) {
  const IOReturn status = sendControlRequest(handle, request);
  camfw::usb::noteRequestFailure(status);
  return status;
}

namespace {
IOReturn sendControlRequest(camfw::usb::UsbInterface* handle, IOUSBDevRequestTO* request) {
  // A camera that is gone gets no more requests, and the log gets the one line that said so.
  if (handle == nullptr) {
    if (camfw::usb::setCameraGone(nullptr)) camfw::systemLog(" Error: No interface to send request");
    return camfw::usb::kStatusNoInterfaceHid;
  }
  if (camfw::usb::cameraGone()) return camfw::usb::kIOReturnNoDevice;
  const IOReturn opened = handle->USBInterfaceOpen();
  if (opened != camfw::usb::kIOReturnSuccess) {
    // Short-circuit order matters: setCameraGone is called only for a no-device status, and its
    // result decides whether that is logged. Other errors are logged each time.
    if (opened != camfw::usb::kIOReturnNoDevice || camfw::usb::setCameraGone(handle)) {
      camfw::systemLog(" Error: Unable to open interface (%08x)\n", opened);
    }
    return opened;
  }
  const IOReturn status = handle->ControlRequestTO(0, request);
  if (status != camfw::usb::kIOReturnSuccess) {
    if (status != camfw::usb::kIOReturnNoDevice || camfw::usb::setCameraGone(handle)) {
      camfw::systemLog(" Error: Control request failed: %08x", status);
    }
    // The close result is dropped so that the caller sees the error of the request.
    handle->USBInterfaceClose();
    return status;
  }
  const IOReturn closed = handle->USBInterfaceClose();
  // The camera went right after answering: the request counts as failed, and nothing follows.
  if (closed == camfw::usb::kIOReturnNoDevice && camfw::usb::setCameraGone(handle)) {
    camfw::systemLog(" Error: Unable to close interface (%08x)", closed);
  }
  // The close status is the result, so a get whose data arrived still fails if the close does, and
  // its data is not handed on.
  return closed;
}
}  // namespace

// The query must go out first, as the data report then carries the answer. On failure chipID is
// left unwritten; null merely discards the id.
IOReturn usbreq_getChipID(std::uint8_t* chipID) {
  static constexpr std::uint8_t kChipIdQuery[kCommandReportLength] = {0x08, 0x00, 0x00, 0x04};
  IOReturn status = usbreq_setFeatureReport(kCommandReportId, kChipIdQuery, kCommandReportLength);
  if (status != camfw::usb::kIOReturnSuccess) return status;

  std::array<std::uint8_t, kDataReportLength> reply{};
  status = usbreq_getFeatureReport(kDataReportId, reply.data(), reply.size());
  if (status != camfw::usb::kIOReturnSuccess) return status;
  if (chipID != nullptr) *chipID = reply[0];
  return camfw::usb::kIOReturnSuccess;
}
