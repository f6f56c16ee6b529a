/*
 * Translates libusb's negative error codes into the host layer's IOReturn statuses, so callers can
 * compare and log one set of codes.
 */
#include <libusb.h>

#include "usb/libusb/LibusbHost.h"

namespace camfw::usb {

IOReturn mapLibusbError(int libusbError) {
  // Transfers return a byte count on success, so 18 bytes read maps to kIOReturnSuccess just as 0
  // does.
  if (libusbError >= 0) return kIOReturnSuccess;
  switch (static_cast<enum libusb_error>(libusbError)) {
    case LIBUSB_SUCCESS:
      return kIOReturnSuccess;
    case LIBUSB_ERROR_TIMEOUT:
      return kIOReturnTimeout;
    case LIBUSB_ERROR_PIPE:
      // For a control transfer, this means the device did not support the request.
      return kIOUSBPipeStalled;
    case LIBUSB_ERROR_NO_DEVICE:
      return kIOReturnNoDevice;
    case LIBUSB_ERROR_ACCESS:
      return kIOReturnNotPrivileged;
    // The interface is held by another driver or program.
    case LIBUSB_ERROR_BUSY:
      return kIOReturnExclusiveAccess;
    case LIBUSB_ERROR_OVERFLOW:
      return kIOReturnOverrun;
    case LIBUSB_ERROR_IO:
      return kIOReturnIOError;
    case LIBUSB_ERROR_INVALID_PARAM:
      return kIOReturnBadArgument;
    case LIBUSB_ERROR_NOT_FOUND:
      return kIOReturnNotFound;
    case LIBUSB_ERROR_NO_MEM:
      return kIOReturnNoMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return kIOReturnUnsupported;
    case LIBUSB_ERROR_INTERRUPTED:
      return kIOReturnAborted;
    case LIBUSB_ERROR_OTHER:
      return kIOReturnError;
  }
  // Catches negative values that match no enumerator, such as -50, as a general failure.
  return kIOReturnError;
}

}  // namespace camfw::usb
