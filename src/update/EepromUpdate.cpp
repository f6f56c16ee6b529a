// The EEPROM family: write the image in 32-byte pieces keeping the camera's own identity block,
// read back and compare the zone from 356 on (each piece read up to three times before it counts
// as a difference; a difference is rewritten a bounded number of times), then write
// the first four bytes that make the image whole.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "usb/Clock.h"
#include "usb/MainQueue.h"
#include "update/UpdateDelegate.h"

namespace camfw {
namespace {

constexpr std::uint32_t kPiece = 32;
constexpr std::uint32_t kIdentityStart = eeprom::kIdentityStart;
constexpr std::uint32_t kVerifiedStart = eeprom::kAfterIdentity;
constexpr std::size_t kMaxEepromImage = 65536;  // 16-bit EEPROM addresses
constexpr std::uint32_t kRetryPauseMs = 2000;

constexpr int kReadsPerPiece = 3;

// The identity block must fit, and every byte needs an EEPROM address.
bool usableEepromImage(const std::vector<std::uint8_t>* image) {
  return image && image->size() >= kVerifiedStart && image->size() <= kMaxEepromImage;
}

// A piece counts as a difference only when three reads all failed or differed: a bit flipped on
// the way back, or a lost request, must not make a correct EEPROM be written again, and a read
// that failed has checked nothing, so it never counts as equal.
bool pieceMatches(kvHardwareLib& hardware, std::uint32_t address, std::uint32_t count, const std::uint8_t* expected) {
  std::array<std::uint8_t, kPiece> buffer{};
  for (int read = 0; read < kReadsPerPiece; ++read) {
    buffer.fill(0);
    if (hardware.fEEPROMRead(address, count, buffer.data()) != 0) continue;
    if (std::memcmp(buffer.data(), expected, count) == 0) return true;
  }
  return false;
}

}  // namespace

bool UpdateDelegate::update_firmware() {
  percentage = 0.0;
  const std::vector<std::uint8_t>* image = selectedImage();
  const std::shared_ptr<kvHardwareLib> hardware = myHardware;
  if (!usableEepromImage(image) || !hardware) return false;  // refused before the camera is touched
  postStageStarted(UpdateStage::EepromWrite);

  const auto length = static_cast<std::uint32_t>(image->size());
  std::vector<std::uint8_t> copy(*image);
  // The camera keeps its own identity block (read once per camera and cached). A block that
  // could not be read whole would put zeros in place of the camera's identity: write nothing.
  if (!hardware->CopyEeprom256Bytes(copy.data() + kIdentityStart)) return false;

  unverifiedPieceFailed_ = false;  // each writing starts afresh; the one before is superseded
  const QString text = ui::localizedStringForKey(QStringLiteral("Status_Msg_Update_In_Progress"), QString());
  const std::uint32_t fullPieces = length / kPiece;
  for (std::uint32_t i = 0; i < fullPieces; ++i) {
    const std::uint32_t offset = i * kPiece;
    percentage = static_cast<double>(offset) / static_cast<double>(length) * 100.0;
    update_progress_bar(static_cast<float>(percentage.load()), text);
    postStageProgress(UpdateStage::EepromWrite, offset, length);
    // A failed piece ends the writing early; the verification finds the difference and retries.
    if (hardware->fEEPROMWrite(offset, kPiece, copy.data() + offset) != 0) {
      // The read-back starts at 356 and cannot see this piece, so the verification is told.
      if (offset < kVerifiedStart) unverifiedPieceFailed_ = true;
      return true;
    }
  }
  const std::uint32_t rest = length % kPiece;
  const std::uint32_t last = length - rest;
  const std::uint32_t lastStatus = hardware->fEEPROMWrite(last, rest, copy.data() + last);  // also when empty
  if (lastStatus != 0 && last < kVerifiedStart) unverifiedPieceFailed_ = true;

  percentage = 100.0;
  update_progress_bar(100.0f, text);
  postStageProgress(UpdateStage::EepromWrite, length, length);
  return true;
}

bool UpdateDelegate::verifyEepromOnce(bool* refused) {
  percentage = 0.0;
  const std::vector<std::uint8_t>* image = selectedImage();
  const std::shared_ptr<kvHardwareLib> hardware = myHardware;
  if (!usableEepromImage(image) || !hardware) {
    *refused = true;
    return false;
  }
  postStageStarted(UpdateStage::EepromVerify);
  // A piece below 356 that the camera refused is a known difference the read-back cannot see:
  // without it the EEPROM may keep old bytes 0 to 355 under a new verified zone.
  if (unverifiedPieceFailed_) return false;
  const QString text = QStringLiteral("Verification in progress...");
  const auto length = static_cast<std::uint32_t>(image->size());
  const std::uint32_t n = length - kVerifiedStart;
  const std::uint8_t* expected = image->data() + kVerifiedStart;  // the catalogue image itself
  for (std::uint32_t o = 0; o + kPiece <= n; o += kPiece) {
    percentage = static_cast<double>(o) / static_cast<double>(n) * 100.0;
    update_progress_bar(static_cast<float>(percentage.load()), text);
    postStageProgress(UpdateStage::EepromVerify, o, n);
    if (!pieceMatches(*hardware, kVerifiedStart + o, kPiece, expected + o)) return false;
  }
  const std::uint32_t r = n % kPiece;
  const bool lastMatches = r == 0 || pieceMatches(*hardware, kVerifiedStart + n - r, r, expected + (n - r));
  percentage = 100.0;
  update_progress_bar(100.0f, text);
  postStageProgress(UpdateStage::EepromVerify, n, n);
  return lastMatches;
}

bool UpdateDelegate::verify_firmware() {
  // A bounded loop: each failed verification rewrites and checks again, at most
  // kEepromVerifyAttempts verifications in all, without deepening the stack.
  for (int attempt = 1;; ++attempt) {
    bool refused = false;
    if (verifyEepromOnce(&refused)) {
      const std::weak_ptr<char> alive = alive_;
      postToMain([this, alive] {
        if (alive.expired()) return;
        percentage = 100.0;
        if (progressText) progressText->setStringValue(QStringLiteral("process completed"));
      });
      return true;
    }
    if (refused || attempt >= kEepromVerifyAttempts) return false;
    update_progress_bar(static_cast<float>(percentage.load()), QStringLiteral("Verification failed. Re-trying update."));
    clock().sleepMs(kRetryPauseMs);
    update_firmware();
  }
}

bool UpdateDelegate::finalizing_firmware() {
  const std::shared_ptr<kvHardwareLib> hardware = myHardware;
  if (!hardware) return false;
  const std::array<std::uint8_t, 4>& header = eeprom::kImageHeader;
  const std::uint32_t status =
      hardware->fEEPROMWrite(0, static_cast<std::uint32_t>(header.size()), header.data());
  if (status != 0) return false;  // the image is not whole: no word of completion, the run fails
  percentage = 100.0;
  update_progress_bar(100.0f, QStringLiteral("Firmware update completed. please reconnect your device."));
  return true;
}

}  // namespace camfw
