// The EEPROM family: write the image in 32-byte pieces keeping the camera's own identity block,
// with its first four bytes erased (0xFF) so that an update cut short never carries the
// finishing header; read back and compare bytes 4 to 99 and the zone from 356 on (a lost request
// is repeated at its piece; a piece counts as a difference after three reads that differ; a
// difference is rewritten a bounded number of times); then write the four bytes that make the
// image whole and read them back. A camera found gone ends the run at once.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "sflash/Retry.h"
#include "update/UpdateEngine.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"
#include "usb/RequestFailure.h"

namespace camfw {
namespace {

constexpr std::uint32_t kPiece = eeprom::kPiece;
constexpr std::uint32_t kIdentityStart = eeprom::kIdentityStart;
constexpr std::uint32_t kVerifiedStart = eeprom::kAfterIdentity;
constexpr std::size_t kMaxEepromImage = 65536;  // 16-bit EEPROM addresses
constexpr std::uint32_t kRetryPauseMs = 2000;
constexpr auto kHeaderSize = static_cast<std::uint32_t>(eeprom::kImageHeader.size());

// A piece's reads: three that went through and differed make a difference (a bit flipped on the
// way back is not one); reads lost on the way are read again, up to six reads in all. At 1 % lost
// requests a read (two or three requests) fails about one time in forty, so six reads leave a
// piece unread about once in 10^9; a write (one request) fails one time in a hundred, so six
// attempts leave it unwritten about once in 10^12.
constexpr int kReadsPerPiece = 3;
constexpr int kReadAttempts = 6;
constexpr int kWriteAttempts = 6;

// The camera is gone (its connection found no device or no interface): nothing more is sent,
// and the run says so rather than naming a stage's difference.
bool removedAt(UpdateOutcome& outcome, std::uint32_t address, usb::IOReturn status = usb::kIOReturnSuccess) {
  // The request's own status counts too: the removal may have taken the interface away first.
  const bool gone = status == usb::kIOReturnNoDevice || status == usb::kStatusNoInterfaceI2c;
  if (!gone && !usb::cameraGone()) return false;
  outcome.removed = true;
  outcome.failedStatus = usb::kIOReturnNoDevice;
  outcome.failedAddress = address;
  return true;
}

// The identity block must fit, and every byte needs an EEPROM address.
bool usableEepromImage(std::span<const std::uint8_t> image) {
  return image.size() >= kVerifiedStart && image.size() <= kMaxEepromImage;
}

// A piece counts as a difference only when three reads that went through differed: a bit
// flipped on the way back must not make a correct EEPROM be written again, and a read that
// failed has checked nothing, so it never counts as equal; it is read again. A piece that does
// not match leaves in the outcome the first byte found wrong, or the piece that could not be
// read.
bool pieceMatches(kvHardwareLib& hardware, std::uint32_t address, std::uint32_t count, const std::uint8_t* expected,
                  UpdateOutcome& outcome) {
  std::array<std::uint8_t, kPiece> buffer{};
  std::uint32_t firstFailure = 0;
  std::optional<std::uint32_t> differsAt;
  int differing = 0;
  usb::clearRequestFailure();
  UnitRetry retry("EEPROM read-back piece", address, kReadAttempts);
  do {
    buffer.fill(0);
    const std::uint32_t status = hardware.fEEPROMRead(address, count, buffer.data());
    if (status != 0) {
      if (removedAt(outcome, address, status)) return false;
      if (firstFailure == 0) firstFailure = status;
      continue;
    }
    const auto [mine, theirs] = std::mismatch(buffer.data(), buffer.data() + count, expected);
    if (mine == buffer.data() + count) return true;
    differsAt = address + static_cast<std::uint32_t>(mine - buffer.data());
    if (++differing >= kReadsPerPiece) break;
  } while (retry.again());
  if (removedAt(outcome, address)) return false;
  if (differsAt) {
    outcome.readBack = UpdateOutcome::ReadBack::Differed;
    outcome.failedStatus = usb::kIOReturnSuccess;
    outcome.failedAddress = *differsAt;
  } else {
    outcome.readBack = UpdateOutcome::ReadBack::Unreadable;
    outcome.failedStatus = firstFailure;
    outcome.failedAddress = address;
  }
  return false;
}

// Writes one piece, again after a request lost on the way: a piece is one transfer, and writing
// it once more stores the same bytes at the same addresses. The status of the last attempt.
std::uint32_t writePiece(kvHardwareLib& hardware, std::uint32_t address, std::uint32_t count,
                         const std::uint8_t* bytes) {
  usb::clearRequestFailure();
  UnitRetry retry("EEPROM piece", address, kWriteAttempts);
  std::uint32_t status = 0;
  do {
    status = hardware.fEEPROMWrite(address, count, bytes);
    if (status == 0 || usb::cameraGone()) return status;
  } while (retry.again());
  return status;
}

}  // namespace

namespace procedure {

RunPlan eepromPlan(std::span<const std::uint8_t> image) {
  RunPlan p;
  p.eeprom = true;
  p.writeRequests = (image.size() + kPiece - 1) / kPiece * plan::kRequestsPerEepromPiece;
  const std::uint64_t zone =
      (kIdentityStart - kHeaderSize) + (image.size() > kVerifiedStart ? image.size() - kVerifiedStart : 0);
  p.readBackRequests = (zone + kPiece - 1) / kPiece * plan::kRequestsPerEepromPiece;
  return p;
}

bool writeEeprom(std::span<const std::uint8_t> image, kvHardwareLib& hardware, RunEvents& events,
                 UpdateOutcome& outcome, std::atomic<bool>& unverifiedPieceFailed) {
  if (!usableEepromImage(image)) return false;  // refused before the camera is touched
  events.stageStarted(UpdateStage::EepromWrite);

  const auto length = static_cast<std::uint32_t>(image.size());
  // The camera keeps its own identity block (read once per camera and cached). A block that
  // could not be read whole would put zeros in place of the camera's identity: write nothing.
  std::array<std::uint8_t, eeprom::kIdentitySize> identity{};
  if (!hardware.CopyEeprom256Bytes(identity.data())) {
    if (!removedAt(outcome, kIdentityStart)) outcome.failedAddress = kIdentityStart;
    return false;
  }
  // Each piece is sent from the image itself, with the camera's identity bytes in place of the
  // image's where the piece overlaps the identity block.
  std::array<std::uint8_t, kPiece> piece{};
  const auto pieceAt = [&](std::uint32_t offset, std::uint32_t n) {
    std::memcpy(piece.data(), image.data() + offset, n);
    // The finishing header goes on only in the finalization: until then bytes 0 to 3 say
    // "erased", whatever the image begins with.
    for (std::uint32_t i = offset; i < std::min<std::uint32_t>(offset + n, kHeaderSize); ++i) piece[i - offset] = 0xFF;
    const std::uint32_t from = std::max(offset, kIdentityStart);
    const std::uint32_t to = std::min(offset + n, kIdentityStart + eeprom::kIdentitySize);
    if (from < to) std::memcpy(piece.data() + (from - offset), identity.data() + (from - kIdentityStart), to - from);
    return piece.data();
  };

  unverifiedPieceFailed = false;  // each writing starts afresh; the one before is superseded
  const std::uint32_t fullPieces = length / kPiece;
  for (std::uint32_t i = 0; i < fullPieces; ++i) {
    const std::uint32_t offset = i * kPiece;
    events.stageProgress(UpdateStage::EepromWrite, offset, length);
    // A piece that could not be written even so ends the writing early; the verification finds
    // the difference and writes the image again.
    const std::uint32_t status = writePiece(hardware, offset, kPiece, pieceAt(offset, kPiece));
    if (status != 0) {
      if (removedAt(outcome, offset, status)) return false;
      outcome.failedStatus = status;
      outcome.failedAddress = offset;
      // The read-back starts at 356 and cannot see this piece, so the verification is told.
      if (offset < kVerifiedStart) unverifiedPieceFailed = true;
      return true;
    }
  }
  const std::uint32_t rest = length % kPiece;
  const std::uint32_t last = length - rest;
  const std::uint32_t lastStatus = writePiece(hardware, last, rest, pieceAt(last, rest));  // also when empty
  if (lastStatus != 0) {
    if (removedAt(outcome, last, lastStatus)) return false;
    outcome.failedStatus = lastStatus;
    outcome.failedAddress = last;
    if (last < kVerifiedStart) unverifiedPieceFailed = true;
  }
  events.stageProgress(UpdateStage::EepromWrite, length, length);
  return true;
}

namespace {

bool verifyOnce(std::span<const std::uint8_t> image, kvHardwareLib& hardware, RunEvents& events, UpdateOutcome& outcome,
                const std::atomic<bool>& unverifiedPieceFailed, bool* refused) {
  if (!usableEepromImage(image)) {
    *refused = true;
    return false;
  }
  events.stageStarted(UpdateStage::EepromVerify);
  outcome.readBack = UpdateOutcome::ReadBack::Fine;  // each verification judges afresh
  // A piece of the identity block that the camera refused is a known difference the read-back
  // does not look at: without it the EEPROM may keep old bytes there under a new image.
  if (unverifiedPieceFailed) return false;
  // The image's own bytes before the identity block (the header after them goes on last and is
  // read back then), and the zone from 356 on; the identity block is the camera's own.
  const auto length = static_cast<std::uint32_t>(image.size());
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 2> zones{
      {{kHeaderSize, kIdentityStart}, {kVerifiedStart, length}}};
  const std::uint32_t total = (kIdentityStart - kHeaderSize) + (length - kVerifiedStart);
  std::uint32_t done = 0;
  for (const auto& [from, to] : zones) {
    for (std::uint32_t a = from; a < to; a += kPiece) {
      const std::uint32_t k = std::min(kPiece, to - a);
      events.stageProgress(UpdateStage::EepromVerify, done, total);
      // The catalogue image itself, not the pieces as sent.
      if (!pieceMatches(hardware, a, k, image.data() + a, outcome)) return false;
      done += k;
    }
  }
  events.stageProgress(UpdateStage::EepromVerify, total, total);
  return true;
}

}  // namespace

bool verifyEeprom(std::span<const std::uint8_t> image, kvHardwareLib& hardware, RunEvents& events,
                  UpdateOutcome& outcome, std::atomic<bool>& unverifiedPieceFailed) {
  // A bounded loop: each failed verification rewrites and checks again, at most
  // kEepromVerifyAttempts verifications in all, without deepening the stack.
  for (int attempt = 1;; ++attempt) {
    bool refused = false;
    if (verifyOnce(image, hardware, events, outcome, unverifiedPieceFailed, &refused)) {
      events.eepromVerified();
      return true;
    }
    if (refused || outcome.removed || attempt >= UpdateEngine::kEepromVerifyAttempts) return false;
    events.eepromRetrying();
    clock().sleepMs(kRetryPauseMs);
    if (!writeEeprom(image, hardware, events, outcome, unverifiedPieceFailed)) return false;
  }
}

bool finishEeprom(kvHardwareLib& hardware, RunEvents& events, UpdateOutcome& outcome) {
  const std::array<std::uint8_t, 4>& header = eeprom::kImageHeader;
  const std::uint32_t status = writePiece(hardware, 0, kHeaderSize, header.data());
  if (status != 0) {  // the image is not whole: no word of completion, the run fails
    if (!removedAt(outcome, 0, status)) {
      outcome.failedStatus = status;
      outcome.failedAddress = 0;
    }
    return false;
  }
  // The header is the last write, so the verification before it cannot see it: a write the
  // camera took but did not finish (power lost in its write cycle) must not pass for done.
  if (!pieceMatches(hardware, 0, kHeaderSize, header.data(), outcome)) return false;
  events.eepromFinished();
  return true;
}

}  // namespace procedure
}  // namespace camfw
