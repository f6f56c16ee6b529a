#include "usb/RequestFailure.h"

namespace camfw::usb {
namespace {
// Per thread: each update run has its own queue thread, and arrival reads run on the main one.
thread_local IOReturn first = kIOReturnSuccess;
}  // namespace

void clearRequestFailure() { first = kIOReturnSuccess; }

void noteRequestFailure(IOReturn status) {
  if (status != kIOReturnSuccess && first == kIOReturnSuccess) first = status;
}

IOReturn firstRequestFailure() { return first; }

}  // namespace camfw::usb
