// The three stages that put an image into a serial-flash camera: erase, program, verify. The
// image's first 4 bytes are its prefix; bytes 4 to L - 1 go to the flash from address 0.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "sflash/SflashChip.h"
#include "sflash/Spi.h"
#include "update/UpdateDelegate.h"

namespace camfw {
namespace {

constexpr std::uint32_t kImagePrefix = 4;
constexpr std::uint32_t kSectorSize = 4096;
constexpr std::uint32_t kReadBackPiece = 4096;  // one sector per read-back transaction

// An image the flash can take: its prefix and a length that fits 32 bits.
bool usableFlashImage(const std::vector<std::uint8_t>* image) {
  return image && image->size() >= kImagePrefix && image->size() <= std::numeric_limits<std::uint32_t>::max();
}

QString inProgressText() {
  return ui::localizedStringForKey(QStringLiteral("Status_Msg_Update_In_Progress"), QString());
}

}  // namespace

bool UpdateDelegate::spi_erase_firmware() {
  const std::vector<std::uint8_t>* image = selectedImage();
  if (!usableFlashImage(image)) return false;  // refused before the camera is touched
  const auto length = static_cast<std::uint32_t>(image->size());
  // One sector more than L / 4096: the range always covers the L - 4 bytes to be programmed.
  const std::uint32_t sectors = length / kSectorSize + 1;
  postStageStarted(UpdateStage::Erase);
  for (std::uint32_t k = 0; k < sectors; ++k) {
    if (!spi_sectorErase(k * kSectorSize)) return false;
    postStageProgress(UpdateStage::Erase, k + 1, sectors);
  }
  return true;
}

bool UpdateDelegate::spi_update_firmware() {
  const std::vector<std::uint8_t>* image = selectedImage();
  if (!usableFlashImage(image)) return false;
  postStageStarted(UpdateStage::Program);
  SFLASH_PARAM_t chip{};
  if (!spi_identifyChip(&chip) || chip.PageSize == 0) return false;

  const std::vector<std::uint8_t> copy(image->begin() + kImagePrefix, image->end());
  const auto count = static_cast<std::uint32_t>(copy.size());
  const QString text = inProgressText();
  std::uint32_t offset = 0;  // also the flash address
  std::uint32_t remaining = count;
  while (remaining > 0) {
    const std::uint32_t chunk = std::min(remaining, chip.PageSize);
    if (!spi_pageProgram(offset, chunk, copy.data() + offset)) return false;
    offset += chunk;
    percentage = static_cast<double>(offset) / static_cast<double>(count) * 100.0;
    update_progress_bar(static_cast<float>(percentage.load()), text);
    postStageProgress(UpdateStage::Program, offset, count);
    remaining -= chunk;
  }

  // Block protection back on; the results are not what decides the update.
  spi_setWriteLatch(1);
  spi_setProtection(1);
  spi_setWriteLatch(0);
  return true;
}

bool UpdateDelegate::spi_verify_firmware() {
  const std::vector<std::uint8_t>* image = selectedImage();
  if (!usableFlashImage(image)) return false;
  postStageStarted(UpdateStage::Verify);
  // Exactly what was programmed: L - 4 bytes from address 0, compared with the image from
  // offset 4. A stretch that could not be read has verified nothing, so it fails as well.
  const auto count = static_cast<std::uint32_t>(image->size() - kImagePrefix);
  const std::uint8_t* expected = image->data() + kImagePrefix;
  std::vector<std::uint8_t> buffer(std::min(count, kReadBackPiece));
  for (std::uint32_t address = 0; address < count;) {
    const std::uint32_t n = std::min(count - address, kReadBackPiece);
    std::fill_n(buffer.begin(), n, std::uint8_t{0});
    if (!spi_readDataChecked(address, n, buffer.data())) return false;
    if (std::memcmp(buffer.data(), expected + address, n) != 0) return false;
    address += n;
    postStageProgress(UpdateStage::Verify, address, count);
  }
  return true;
}

}  // namespace camfw
