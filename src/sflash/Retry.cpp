/*
 * Decides whether a failed unit of camera work may be tried again. UnitRetry::again reads the
 * failure recorded by the transport, classifies it with requestFault, then charges the retry to a
 * per-thread account that startRetryAccount resets at the start of a run.
 */
#include "sflash/Retry.h"

#include "sflash/SystemLog.h"
#include "usb/InterfaceHandle.h"
#include "usb/RequestFailure.h"

namespace camfw {
namespace {
struct Account {
  std::uint32_t taken = 0;
  std::uint32_t cap = kRunRetryCap;
  bool capLogged = false;
};
// Per thread, so concurrent runs neither share a cap nor need a lock.
thread_local Account account;
}  // namespace

RequestFault requestFault(usb::IOReturn status) {
  switch (status) {
    case usb::kIOReturnSuccess:
      return RequestFault::None;
    case usb::kIOReturnNoDevice:  // also: no interface held, HID path
    case usb::kStatusNoInterfaceI2c:
      return RequestFault::Gone;
    case usb::kIOReturnTimeout:
    case usb::kIOReturnNotResponding:
    case usb::kIOUSBPipeStalled:
    case usb::kIOReturnIOError:
    case usb::kIOReturnUnderrun:
    case usb::kIOReturnOverrun:
    case usb::kIOReturnAborted:
      return RequestFault::Transient;
    // An unlisted status is not retried; a new transient code must be added above.
    default:
      return RequestFault::Refused;
  }
}

void startRetryAccount(std::uint32_t cap) { account = Account{.taken = 0, .cap = cap, .capLogged = false}; }

std::uint32_t retriesTaken() { return account.taken; }

bool UnitRetry::again() {
  const usb::IOReturn status = usb::firstRequestFailure();
  const RequestFault fault = requestFault(status);
  if (usb::cameraGone() || fault == RequestFault::Gone || fault == RequestFault::Refused) return false;
  // The first attempt counts: with attempts_ at 3, two retries are granted. Refusals up to here
  // leave the account uncharged.
  if (attempt_ >= attempts_) return false;
  if (account.taken >= account.cap) {
    if (!account.capLogged)
      systemLog("camfw: no retry left for the %s at 0x%06X: %u retries made", unit_, address_, account.taken);
    // Later units that hit the cap stay silent until the account is restarted.
    account.capLogged = true;
    return false;
  }
  ++account.taken;
  if (attempt_ == 1) systemLog("camfw: retrying the %s at 0x%06X after USB status %08x", unit_, address_, status);
  ++attempt_;
  usb::clearRequestFailure();
  return true;
}

}  // namespace camfw
