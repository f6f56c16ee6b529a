#pragma once
// The first request that failed on this thread since the caller last cleared it: the status the
// transport returned. An update clears it before each sector, page or piece, so a failed stage
// can name the USB status that stopped it, not a later one caused by the first.
#include "usb/IOReturn.h"

namespace camfw::usb {

void clearRequestFailure();
// Keeps `status` when it is a failure and none is kept yet.
void noteRequestFailure(IOReturn status);
// The status kept, or kIOReturnSuccess when no request failed.
IOReturn firstRequestFailure();

}  // namespace camfw::usb
