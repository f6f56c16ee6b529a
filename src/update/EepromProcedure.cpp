// The EEPROM family: write the image in 32-byte pieces keeping the camera's own identity block,
// read back and compare the zone from 356 on (each piece read up to three times before it counts
// as a difference; a difference is rewritten a bounded number of times), then write
// the first four bytes that make the image whole.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "update/UpdateEngine.h"
#include "usb/Clock.h"

namespace camfw {
namespace {

constexpr std::uint32_t kPiece = eeprom::kPiece;
constexpr std::uint32_t kIdentityStart = eeprom::kIdentityStart;
constexpr std::uint32_t kVerifiedStart = eeprom::kAfterIdentity;
constexpr std::size_t kMaxEepromImage = 65536;  // 16-bit EEPROM addresses
constexpr std::uint32_t kRetryPauseMs = 2000;

constexpr int kReadsPerPiece = 3;

// The identity block must fit, and every byte needs an EEPROM address.
bool usableEepromImage(std::span<const std::uint8_t> image) {
  return image.size() >= kVerifiedStart && image.size() <= kMaxEepromImage;
}

// A piece counts as a difference only when three reads all failed or differed: a bit flipped on
// the way back, or a lost request, must not make a correct EEPROM be written again, and a read
// that failed has checked nothing, so it never counts as equal.
bool pieceMatches(kvHardwareLib& hardware, std::uint32_t address, std::uint32_t count, const std::uint8_t* expected,
                  UpdateOutcome& outcome) {
  std::array<std::uint8_t, kPiece> buffer{};
  std::uint32_t firstFailure = 0;
  for (int read = 0; read < kReadsPerPiece; ++read) {
    buffer.fill(0);
    const std::uint32_t status = hardware.fEEPROMRead(address, count, buffer.data());
    if (status != 0) {
      if (firstFailure == 0) firstFailure = status;
      continue;
    }
    if (std::memcmp(buffer.data(), expected, count) == 0) return true;
  }
  // A request that failed earlier in the run (a refused write) is what the run names.
  if (outcome.failedStatus == 0) {
    outcome.failedStatus = firstFailure;
    outcome.failedAddress = address;
  }
  return false;
}

}  // namespace

namespace procedure {

RunPlan eepromPlan(std::span<const std::uint8_t> image) {
  RunPlan p;
  p.eeprom = true;
  p.writeRequests = (image.size() + kPiece - 1) / kPiece * plan::kRequestsPerEepromPiece;
  const std::uint64_t zone = image.size() > kVerifiedStart ? image.size() - kVerifiedStart : 0;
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
    outcome.failedAddress = kIdentityStart;
    return false;
  }
  // Each piece is sent from the image itself, with the camera's identity bytes in place of the
  // image's where the piece overlaps the identity block.
  std::array<std::uint8_t, kPiece> piece{};
  const auto pieceAt = [&](std::uint32_t offset, std::uint32_t n) {
    std::memcpy(piece.data(), image.data() + offset, n);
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
    // A failed piece ends the writing early; the verification finds the difference and retries.
    const std::uint32_t status = hardware.fEEPROMWrite(offset, kPiece, pieceAt(offset, kPiece));
    if (status != 0) {
      outcome.failedStatus = status;
      outcome.failedAddress = offset;
      // The read-back starts at 356 and cannot see this piece, so the verification is told.
      if (offset < kVerifiedStart) unverifiedPieceFailed = true;
      return true;
    }
  }
  const std::uint32_t rest = length % kPiece;
  const std::uint32_t last = length - rest;
  const std::uint32_t lastStatus = hardware.fEEPROMWrite(last, rest, pieceAt(last, rest));  // also when empty
  if (lastStatus != 0) {
    outcome.failedStatus = lastStatus;
    outcome.failedAddress = last;
    if (last < kVerifiedStart) unverifiedPieceFailed = true;
  }
  events.stageProgress(UpdateStage::EepromWrite, length, length);
  return true;
}

namespace {

bool verifyOnce(std::span<const std::uint8_t> image, kvHardwareLib& hardware, RunEvents& events,
                UpdateOutcome& outcome, const std::atomic<bool>& unverifiedPieceFailed, bool* refused) {
  if (!usableEepromImage(image)) {
    *refused = true;
    return false;
  }
  events.stageStarted(UpdateStage::EepromVerify);
  // A piece below 356 that the camera refused is a known difference the read-back cannot see:
  // without it the EEPROM may keep old bytes 0 to 355 under a new verified zone.
  if (unverifiedPieceFailed) return false;
  const auto length = static_cast<std::uint32_t>(image.size());
  const std::uint32_t n = length - kVerifiedStart;
  const std::uint8_t* expected = image.data() + kVerifiedStart;  // the catalogue image itself
  for (std::uint32_t o = 0; o + kPiece <= n; o += kPiece) {
    events.stageProgress(UpdateStage::EepromVerify, o, n);
    if (!pieceMatches(hardware, kVerifiedStart + o, kPiece, expected + o, outcome)) return false;
  }
  const std::uint32_t r = n % kPiece;
  const bool lastMatches = r == 0 || pieceMatches(hardware, kVerifiedStart + n - r, r, expected + (n - r), outcome);
  events.stageProgress(UpdateStage::EepromVerify, n, n);
  return lastMatches;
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
    if (refused || attempt >= UpdateEngine::kEepromVerifyAttempts) return false;
    events.eepromRetrying();
    clock().sleepMs(kRetryPauseMs);
    writeEeprom(image, hardware, events, outcome, unverifiedPieceFailed);
  }
}

bool finishEeprom(kvHardwareLib& hardware, RunEvents& events, UpdateOutcome& outcome) {
  const std::array<std::uint8_t, 4>& header = eeprom::kImageHeader;
  const std::uint32_t status = hardware.fEEPROMWrite(0, static_cast<std::uint32_t>(header.size()), header.data());
  if (status != 0) {  // the image is not whole: no word of completion, the run fails
    outcome.failedStatus = status;
    outcome.failedAddress = 0;
    return false;
  }
  events.eepromFinished();
  return true;
}

}  // namespace procedure
}  // namespace camfw
