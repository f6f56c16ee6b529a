#pragma once
// Repeating what a lost USB request left undone, at the smallest unit whose repetition is
// harmless to the camera: a status poll, a sector erase, a page, a read-back part, an EEPROM
// piece. Two shared pieces: what a failed request says about the camera, and the retries of
// one run, counted against one cap and logged once per unit.
#include <cstdint>

#include "usb/IOReturn.h"

namespace camfw {

enum class RequestFault {
  None,       // the request went through
  Transient,  // timed out, not answered, stalled, an I/O error, a short reply: it may go again
  Gone,       // no device, no interface held: the camera was removed and the run stops
  Refused,    // anything else (no permission, a bad argument, in use elsewhere): it would again
};
RequestFault requestFault(usb::IOReturn status);

// Retries one run may make in all: a bus that loses requests now and then finishes, one that
// loses many fails in bounded time rather than creeping on.
inline constexpr std::uint32_t kRunRetryCap = 250;

// The retry account of the calling thread: each update run has a queue thread of its own, and
// arrival reads run on the thread that opens the camera. Starting it sets the count to zero.
void startRetryAccount(std::uint32_t cap = kRunRetryCap);
// Retries counted since the account was started.
std::uint32_t retriesTaken();

// The attempts at one unit. Clear the request failure (usb::clearRequestFailure) before the
// first attempt; after each failed one ask again().
class UnitRetry {
 public:
  // `unit` names the unit in the log line ("page", "sector erase"); it must outlive the object.
  UnitRetry(const char* unit, std::uint32_t address, int attempts)
      : unit_(unit), address_(address), attempts_(attempts) {}

  // Whether another attempt may be made after a failed one. No once the camera is known to be
  // gone (its connection says so, or a request of the unit said no device), when a request was
  // refused, when the unit has had its attempts or the run its retries. Yes counts one retry,
  // writes the unit's one system-log line with its first retry, and clears the request failure
  // for the next attempt. A failure with no failed request (the camera answered, but wrongly)
  // may be repeated as well.
  bool again();
  int attempt() const { return attempt_; }  // 1 for the first attempt
  bool retried() const { return attempt_ > 1; }

 private:
  const char* unit_;
  std::uint32_t address_;
  int attempts_;
  int attempt_ = 1;
};

}  // namespace camfw
