// The three stages that put an image into a serial-flash camera: erase, program, verify. The
// image's first 4 bytes are its prefix; bytes 4 to L - 1 go to the flash from address 0.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "usb/InterfaceHandle.h"
#include "package/FirmwareInfo.h"
#include "sflash/SflashChip.h"
#include "sflash/Spi.h"
#include "update/UpdateEngine.h"
#include "usb/RequestFailure.h"

namespace camfw {
namespace {

constexpr std::uint32_t kImagePrefix = fwinfo::kImagePrefix;
constexpr std::uint32_t kSectorSize = fwinfo::kSectorSize;
constexpr std::uint32_t kReadBackPiece = kSectorSize;  // one sector per read-back transaction
constexpr int kVerifyReads = 3;
// Bytes of data one page-program transfer carries with its opcode and address.
constexpr std::uint32_t kLastTransfer = 32;                 // reads of a piece in all before it counts as differing

// An image the flash can take: its prefix and a length that fits 32 bits.
bool usableFlashImage(std::span<const std::uint8_t> image) {
  return image.size() >= kImagePrefix && image.size() <= std::numeric_limits<std::uint32_t>::max();
}

// One sector more than L / 4096: the range always covers the L - 4 bytes to be programmed.
std::uint32_t sectorsToErase(std::span<const std::uint8_t> image) {
  return static_cast<std::uint32_t>(image.size() / kSectorSize + 1);
}

// The unit that failed: its address, and the first request in it that did not go through.
bool failedAt(UpdateOutcome& outcome, std::uint32_t address) {
  outcome.failedStatus = usb::firstRequestFailure();
  // A camera found gone before the unit's first request: that is what stopped it.
  if (outcome.failedStatus == usb::kIOReturnSuccess && usb::cameraGone()) outcome.failedStatus = usb::kIOReturnNoDevice;
  outcome.failedAddress = address;
  return false;
}

std::string hexId(const std::array<std::uint8_t, 3>& id) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", id[0], id[1], id[2]);
  return text;
}

// The start of the sector that carries the firmware's own header (the user-space block with the
// version that arrival reads), found from the image's boot header as the camera will find it;
// none when that header gives no such sector.
bool firmwareHeaderSector(std::span<const std::uint8_t> flashContent, std::uint32_t* sector) {
  if (flashContent.size() < fwinfo::kHeaderSize) return false;
  HXM4_FW_INFO info{};
  std::memcpy(&info.BootConfig, flashContent.data(), fwinfo::kHeaderSize);
  fwinfo::deriveAddresses(info);
  if (fwinfo::baseOf(info) >= fwinfo::kMaxBase) return false;
  *sector = info.SectorAddr;
  return true;
}

struct Page {
  std::uint32_t address;
  std::uint32_t length;
};

// The pages of the flash content in the order they are programmed. Until the last few pages,
// the sector with the firmware's header and then the boot sector at address 0 stay erased: a
// camera cut off before them carries no header, so it reads as a camera without firmware and
// is offered the update again. The boot header's own page comes last of all.
std::vector<Page> programOrder(std::span<const std::uint8_t> flashContent, std::uint32_t pageSize) {
  const auto count = static_cast<std::uint32_t>(flashContent.size());
  std::uint32_t headerSector = 0;
  const bool hasHeaderSector = firmwareHeaderSector(flashContent, &headerSector);
  std::vector<Page> rest;
  std::vector<Page> headerPages;
  std::vector<Page> bootPages;
  for (std::uint32_t address = 0; address < count; address += pageSize) {
    const Page page{address, std::min(count - address, pageSize)};
    const std::uint32_t sector = address - address % kSectorSize;
    if (sector == 0) {
      bootPages.push_back(page);
    } else if (hasHeaderSector && sector == headerSector) {
      headerPages.push_back(page);
    } else {
      rest.push_back(page);
    }
  }
  if (!bootPages.empty()) std::rotate(bootPages.begin(), bootPages.begin() + 1, bootPages.end());
  rest.insert(rest.end(), headerPages.begin(), headerPages.end());
  rest.insert(rest.end(), bootPages.begin(), bootPages.end());
  // The boot header goes in one transfer of its own, the very last: a page sent in several
  // transfers could lose a later one after the header had reached the flash, and the camera
  // would then read as carrying firmware over a page that is not the image's.
  if (!rest.empty() && rest.back().address == 0 && rest.back().length > kLastTransfer) {
    const Page boot = rest.back();
    rest.back() = Page{kLastTransfer, boot.length - kLastTransfer};
    rest.push_back(Page{0, kLastTransfer});
  }
  return rest;
}

// One piece of the read-back against the image. A read that differs or did not go through is
// tried again, three reads in all: a bit flipped on the way back is no difference in the flash,
// while a byte that once came back exactly as programmed was programmed. The piece verifies
// once every byte has, in one read or another.
bool pieceMatches(std::uint32_t address, std::uint32_t n, const std::uint8_t* expected,
                  std::vector<std::uint8_t>& buffer) {
  std::vector<bool> seen(n, false);
  std::uint32_t missing = n;
  for (int read = 0; read < kVerifyReads && missing > 0; ++read) {
    if (usb::cameraGone()) return false;
    usb::clearRequestFailure();
    std::fill_n(buffer.begin(), n, std::uint8_t{0});
    if (!spi_readDataChecked(address, n, buffer.data())) continue;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!seen[i] && buffer[i] == expected[i]) {
        seen[i] = true;
        --missing;
      }
    }
  }
  return missing == 0;
}

}  // namespace

namespace procedure {

RunPlan flashPlan(std::span<const std::uint8_t> image) {
  RunPlan p;
  if (!usableFlashImage(image)) return p;
  const std::uint64_t count = image.size() - kImagePrefix;
  p.eraseRequests = sectorsToErase(image) * plan::kRequestsPerSectorErase;
  p.programRequests = (count + plan::kPlannedPageSize - 1) / plan::kPlannedPageSize * plan::kRequestsPerPage;
  p.verifyRequests = (count + kReadBackPiece - 1) / kReadBackPiece * plan::kRequestsPerReadBackSector;
  return p;
}

// The erase stage begins here: the chip is known, and the image fits it, before anything is
// erased. An image larger than the chip would be programmed around it, and an unknown chip would
// be left erased.
bool flashTakesImage(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) {  // refused before the camera is touched
    outcome.refusal = image.empty() ? "no image is selected for the camera" : "the image is shorter than its 4-byte prefix";
    return false;
  }
  events.stageStarted(UpdateStage::Erase);
  const SFLASH_CHIP_INFO_t* chip = nullptr;
  std::array<std::uint8_t, 3> jedec{};
  usb::clearRequestFailure();
  switch (spi_identifyChipRow(&chip, &jedec)) {
    case ChipIdentity::Known:
      break;
    case ChipIdentity::Unknown:
      outcome.refusal = "the camera's flash chip has the JEDEC id " + hexId(jedec) + ", which is not a chip this updater knows";
      return false;
    case ChipIdentity::Silent:
      outcome.refusal = "the camera's flash chip did not answer its identification";
      outcome.failedStatus = usb::firstRequestFailure();
      return false;
  }
  const std::uint64_t capacity = sflashCapacity(*chip);
  const std::uint64_t count = image.size() - kImagePrefix;
  if (count > capacity) {
    outcome.refusal = "the image's " + std::to_string(count) + " bytes do not fit the camera's " +
                      std::to_string(capacity) + "-byte flash chip " + chip->Name;
    return false;
  }
  return true;
}

bool eraseFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) return false;
  const std::uint32_t sectors = sectorsToErase(image);
  for (std::uint32_t k = 0; k < sectors; ++k) {
    usb::clearRequestFailure();
    if (usb::cameraGone() || !spi_sectorErase(k * kSectorSize)) return failedAt(outcome, k * kSectorSize);
    events.stageProgress(UpdateStage::Erase, k + 1, sectors);
  }
  return true;
}

bool programFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) return false;
  SFLASH_PARAM_t chip{};
  usb::clearRequestFailure();
  if (!spi_identifyChip(&chip) || chip.PageSize == 0) return failedAt(outcome, 0);

  // The pages are sent straight from the catalogue's image: no copy of it is made.
  const std::span<const std::uint8_t> content = image.subspan(kImagePrefix);
  const auto count = static_cast<std::uint32_t>(content.size());
  std::uint32_t done = 0;  // bytes programmed so far, whatever their place
  for (const Page& page : programOrder(content, chip.PageSize)) {
    usb::clearRequestFailure();
    if (usb::cameraGone() || !spi_pageProgram(page.address, page.length, content.data() + page.address)) {
      return failedAt(outcome, page.address);
    }
    done += page.length;
    events.stageProgress(UpdateStage::Program, done, count);
  }

  // Block protection back on; the results are not what decides the update.
  spi_setWriteLatch(1);
  spi_setProtection(1);
  spi_setWriteLatch(0);
  // Unless the camera went away meanwhile: then the run stops here.
  if (usb::cameraGone()) return failedAt(outcome, count);
  return true;
}

bool verifyFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) return false;
  events.stageStarted(UpdateStage::Verify);
  // Exactly what was programmed: L - 4 bytes from address 0, compared with the image from
  // offset 4. A stretch that could not be read has verified nothing, so it fails as well.
  const auto count = static_cast<std::uint32_t>(image.size() - kImagePrefix);
  const std::uint8_t* expected = image.data() + kImagePrefix;
  std::vector<std::uint8_t> buffer(std::min(count, kReadBackPiece));
  for (std::uint32_t address = 0; address < count;) {
    const std::uint32_t n = std::min(count - address, kReadBackPiece);
    if (!pieceMatches(address, n, expected + address, buffer)) return failedAt(outcome, address);
    address += n;
    events.stageProgress(UpdateStage::Verify, address, count);
  }
  return true;
}

}  // namespace procedure
}  // namespace camfw
