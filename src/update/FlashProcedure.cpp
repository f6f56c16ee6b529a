// The three stages that put an image into a serial-flash camera: erase, program, verify. The
// image's first 4 bytes are its prefix; bytes 4 to L - 1 go to the flash from address 0.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "package/FirmwareInfo.h"
#include "sflash/Retry.h"
#include "sflash/SflashChip.h"
#include "sflash/Spi.h"
#include "update/UpdateEngine.h"
#include "usb/InterfaceHandle.h"
#include "usb/RequestFailure.h"

namespace camfw {
namespace {

constexpr std::uint32_t kImagePrefix = fwinfo::kImagePrefix;
constexpr std::uint32_t kSectorSize = fwinfo::kSectorSize;
// The attempts per unit, chosen for a bus that loses one request in a hundred: a unit of n
// requests then fails an attempt with a chance of 1 - 0.99^n, and a run must rarely see any
// unit fail all its attempts.
// A sector erase fails an attempt only when one of its two erase commands is lost (4 requests;
// lost latch commands are sent again on the spot and lost status reads read again): 4 %.
constexpr int kEraseAttempts = 6;
// A 256-byte page fails an attempt when any of its 18 program transfer requests is lost: 17 %;
// six attempts leave 0.17^6 = 2.4e-5 per page, 0.6 % for the 256 pages of a 64 KiB image.
constexpr int kPageAttempts = 6;
// The read-back goes in parts of 256 bytes (18 requests, again 17 % per read); each part is
// read up to six times.
constexpr std::uint32_t kReadBackPart = 256;
constexpr int kReadBackAttempts = 6;
// A sector that verification finds different is erased, programmed and verified again this often.
constexpr int kSectorRepairs = 2;
constexpr int kIdentifyAttempts = 6;
// Bytes of data one page-program transfer carries with its opcode and address: the boot
// header's own unit, the run's very last write.
constexpr std::uint32_t kLastTransfer = 32;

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

// A failed attempt is repeated only when a request of it was lost: a flash that answered but
// stayed busy or kept its latch would only make the run wait its time-outs again.
bool again(UnitRetry& retry) { return usb::firstRequestFailure() != usb::kIOReturnSuccess && retry.again(); }

std::string hexId(const std::array<std::uint8_t, 3>& id) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", id[0], id[1], id[2]);
  return text;
}

// The start of the sector that carries the firmware's own header (the user-space block with the
// version that arrival reads), found from the image's boot header as the camera will find it;
// none when that header gives no such sector, or when it is the boot sector.
bool firmwareHeaderSector(std::span<const std::uint8_t> flashContent, std::uint32_t* sector) {
  if (flashContent.size() < fwinfo::kHeaderSize) return false;
  HXM4_FW_INFO info{};
  std::memcpy(&info.BootConfig, flashContent.data(), fwinfo::kHeaderSize);
  fwinfo::deriveAddresses(info);
  if (fwinfo::baseOf(info) >= fwinfo::kMaxBase || info.SectorAddr == 0) return false;
  if (info.SectorAddr >= flashContent.size()) return false;
  *sector = info.SectorAddr;
  return true;
}

struct Page {
  std::uint32_t address;
  std::uint32_t length;
};

// The flash content in the groups it is written and verified in. Until the rest has been read
// back and found right, the sector with the firmware's header and then the boot sector at
// address 0 stay erased: a camera cut off before them carries no header, so it reads as a
// camera without firmware and is offered the update again. The boot header's own 32 bytes go
// last of all, in a transfer of their own, once the rest of the boot sector has verified: a
// page sent in several transfers could lose a later one after the header had reached the flash.
struct Layout {
  std::vector<Page> rest, headerSector, boot;
  std::optional<Page> bootHeader;
  std::optional<std::uint32_t> headerSectorAddress;
};

Layout layoutOf(std::span<const std::uint8_t> flashContent, std::uint32_t pageSize) {
  const auto count = static_cast<std::uint32_t>(flashContent.size());
  Layout l;
  std::uint32_t headerSector = 0;
  if (firmwareHeaderSector(flashContent, &headerSector)) l.headerSectorAddress = headerSector;
  std::optional<Page> restOfBootPage;  // the boot page after its header, just before it
  for (std::uint32_t address = 0; address < count; address += pageSize) {
    const Page page{address, std::min(count - address, pageSize)};
    const std::uint32_t sector = address - address % kSectorSize;
    if (sector == 0) {
      if (address == 0) {
        l.bootHeader = Page{0, std::min(page.length, kLastTransfer)};
        if (page.length > kLastTransfer) restOfBootPage = Page{kLastTransfer, page.length - kLastTransfer};
      } else {
        l.boot.push_back(page);
      }
    } else if (l.headerSectorAddress && sector == *l.headerSectorAddress) {
      l.headerSector.push_back(page);
    } else {
      l.rest.push_back(page);
    }
  }
  if (restOfBootPage) l.boot.push_back(*restOfBootPage);
  return l;
}

// One page, programmed again in full from its write enable after a lost request: the page
// stops at its first lost piece, so what arrived sits at its own addresses and programming
// the same bytes over it again changes nothing there.
bool programPage(const Page& page, const std::uint8_t* content, UpdateOutcome& outcome) {
  usb::clearRequestFailure();
  if (usb::cameraGone()) return failedAt(outcome, page.address);
  UnitRetry retry("page", page.address, kPageAttempts);
  while (!spi_pageProgram(page.address, page.length, content + page.address)) {
    if (!again(retry)) return failedAt(outcome, page.address);
  }
  return true;
}

bool eraseSector(std::uint32_t address, UpdateOutcome& outcome) {
  usb::clearRequestFailure();
  if (usb::cameraGone()) return failedAt(outcome, address);
  UnitRetry retry("sector erase", address, kEraseAttempts);
  while (!spi_sectorErase(address)) {
    if (!again(retry)) return failedAt(outcome, address);
  }
  return true;
}

bool identifyChip(SFLASH_PARAM_t* chip, UpdateOutcome& outcome) {
  usb::clearRequestFailure();
  UnitRetry retry("chip identification", 0, kIdentifyAttempts);
  while (!spi_identifyChip(chip) || chip->PageSize == 0) {
    if (!again(retry)) return failedAt(outcome, 0);
  }
  return true;
}

// One part of the read-back against the image. A read that differs or did not go through is
// tried again: a bit flipped on the way back is no difference in the flash, while a byte that
// once came back exactly as programmed was programmed. The part verifies once every byte has,
// in one read or another. Otherwise `*first` is its first byte that never did.
enum class PartCheck { Matches, Differs, Unreadable };
PartCheck checkPart(std::uint32_t address, std::uint32_t n, const std::uint8_t* expected, std::uint32_t* first) {
  std::array<std::uint8_t, kReadBackPart> buffer{};
  std::array<bool, kReadBackPart> seen{};
  std::uint32_t missing = n;
  bool anyRead = false;
  usb::clearRequestFailure();
  UnitRetry retry("read-back part", address, kReadBackAttempts);
  for (;;) {
    if (usb::cameraGone()) return PartCheck::Unreadable;
    buffer.fill(0);
    if (spi_readDataChecked(address, n, buffer.data())) {
      anyRead = true;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (!seen[i] && buffer[i] == expected[i]) {
          seen[i] = true;
          --missing;
        }
      }
      if (missing == 0) return PartCheck::Matches;
    }
    if (!retry.again()) break;
  }
  if (!anyRead) return PartCheck::Unreadable;
  std::uint32_t i = 0;
  while (i < n && seen[i]) ++i;
  *first = address + i;
  return PartCheck::Differs;
}

// The flash against the image over [from, to). Differs: `*first` is the first differing address.
PartCheck checkRange(std::uint32_t from, std::uint32_t to, const std::uint8_t* content, std::uint32_t* first,
                     const std::function<void(std::uint32_t)>& progress) {
  for (std::uint32_t address = from; address < to;) {
    const std::uint32_t n = std::min(to - address, kReadBackPart);
    const PartCheck check = checkPart(address, n, content + address, first);
    if (check != PartCheck::Matches) {
      if (check == PartCheck::Unreadable) *first = address;
      return check;
    }
    address += n;
    progress(n);
  }
  return PartCheck::Matches;
}

// Writing and verifying a run's content group by group, with the repairs that a sector found
// different gets: erased, its pages of the group programmed again, verified again.
class FlashWriter {
 public:
  FlashWriter(std::span<const std::uint8_t> content, RunEvents& events, UpdateOutcome& outcome)
      : content_(content), count_(static_cast<std::uint32_t>(content.size())), events_(events), outcome_(outcome) {}

  bool program(const std::vector<Page>& pages, const std::function<void(std::uint32_t)>& progress) {
    for (const Page& page : pages) {
      if (!programPage(page, content_.data(), outcome_)) return false;
      progress(page.length);
    }
    return true;
  }

  // Verifies the pages' bytes sector by sector, each sector with up to two repairs. `before`
  // programs what must precede a repaired sector's pages (nothing, except for the boot header,
  // whose sector's other pages must be right before it goes on again).
  bool verify(const std::vector<Page>& pages, const std::function<bool(std::uint32_t sector)>& reprogram) {
    std::size_t i = 0;
    while (i < pages.size()) {
      const std::uint32_t sector = pages[i].address - pages[i].address % kSectorSize;
      std::size_t j = i;
      while (j < pages.size() && pages[j].address - pages[j].address % kSectorSize == sector) ++j;
      const std::vector<Page> sectorPages(pages.begin() + static_cast<std::ptrdiff_t>(i),
                                          pages.begin() + static_cast<std::ptrdiff_t>(j));
      usb::clearRequestFailure();
      UnitRetry repairs("sector", sector, kSectorRepairs + 1);
      for (;;) {
        std::uint32_t first = 0;
        const PartCheck check = checkPages(sectorPages, &first);
        if (check == PartCheck::Matches) break;
        if (check == PartCheck::Unreadable || usb::cameraGone()) return unreadable(first);
        // Erasing and programming again may set right what a page program left wrong.
        usb::clearRequestFailure();
        if (!repairs.again()) return differed(first);
        if (!eraseSector(sector, outcome_) || !reprogram(sector)) {
          outcome_.failedStage = UpdateStage::Program;
          return false;
        }
      }
      i = j;
    }
    return true;
  }

  std::function<void(std::uint32_t)> verifyProgress() {
    return [this](std::uint32_t n) {
      verified_ += n;
      events_.stageProgress(UpdateStage::Verify, std::min(verified_, count_), count_);
    };
  }

 private:
  PartCheck checkPages(const std::vector<Page>& pages, std::uint32_t* first) {
    // Progress counts each byte once, however often its sector was verified.
    const std::uint32_t atStart = verified_;
    const auto progress = verifyProgress();
    for (const Page& page : pages) {
      const PartCheck check = checkRange(page.address, page.address + page.length, content_.data(), first, progress);
      if (check != PartCheck::Matches) {
        verified_ = atStart;
        return check;
      }
    }
    return PartCheck::Matches;
  }
  bool differed(std::uint32_t first) {
    outcome_.readBack = UpdateOutcome::ReadBack::Differed;
    outcome_.failedStatus = usb::kIOReturnSuccess;
    outcome_.failedAddress = first;
    return false;
  }
  bool unreadable(std::uint32_t first) {
    outcome_.readBack = UpdateOutcome::ReadBack::Unreadable;
    return failedAt(outcome_, first);
  }

  std::span<const std::uint8_t> content_;
  std::uint32_t count_;
  RunEvents& events_;
  UpdateOutcome& outcome_;
  std::uint32_t verified_ = 0;
};

}  // namespace

namespace procedure {

RunPlan flashPlan(std::span<const std::uint8_t> image) {
  RunPlan p;
  if (!usableFlashImage(image)) return p;
  const std::uint64_t count = image.size() - kImagePrefix;
  p.eraseRequests = sectorsToErase(image) * plan::kRequestsPerSectorErase;
  p.programRequests = (count + plan::kPlannedPageSize - 1) / plan::kPlannedPageSize * plan::kRequestsPerPage;
  p.verifyRequests = (count + kSectorSize - 1) / kSectorSize * plan::kRequestsPerReadBackSector;
  return p;
}

// The erase stage begins here: the chip is known, and the image fits it, before anything is
// erased. An image larger than the chip would be programmed around it, and an unknown chip would
// be left erased.
bool flashTakesImage(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) {  // refused before the camera is touched
    outcome.refusal =
        image.empty() ? "no image is selected for the camera" : "the image is shorter than its 4-byte prefix";
    return false;
  }
  events.stageStarted(UpdateStage::Erase);
  const SFLASH_CHIP_INFO_t* chip = nullptr;
  std::array<std::uint8_t, 3> jedec{};
  usb::clearRequestFailure();
  UnitRetry retry("chip identification", 0, kIdentifyAttempts);
  ChipIdentity identity = spi_identifyChipRow(&chip, &jedec);
  while (identity == ChipIdentity::Silent && again(retry)) identity = spi_identifyChipRow(&chip, &jedec);
  switch (identity) {
    case ChipIdentity::Known:
      break;
    case ChipIdentity::Unknown:
      outcome.refusal =
          "the camera's flash chip has the JEDEC id " + hexId(jedec) + ", which is not a chip this updater knows";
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
    if (!eraseSector(k * kSectorSize, outcome)) return false;
    events.stageProgress(UpdateStage::Erase, k + 1, sectors);
  }
  return true;
}

bool programFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) return false;
  SFLASH_PARAM_t chip{};
  if (!identifyChip(&chip, outcome)) return false;

  // The pages are sent straight from the catalogue's image: no copy of it is made. The
  // headers' sectors wait for the verification of the rest.
  const std::span<const std::uint8_t> content = image.subspan(kImagePrefix);
  const Layout layout = layoutOf(content, chip.PageSize);
  std::uint64_t total = 0;
  for (const Page& page : layout.rest) total += page.length;
  std::uint64_t done = 0;  // bytes programmed so far, whatever their place
  FlashWriter writer(content, events, outcome);
  return writer.program(layout.rest, [&](std::uint32_t n) {
    done += n;
    events.stageProgress(UpdateStage::Program, done, total);
  });
}

bool verifyFlash(std::span<const std::uint8_t> image, RunEvents& events, UpdateOutcome& outcome) {
  if (!usableFlashImage(image)) return false;
  events.stageStarted(UpdateStage::Verify);
  // Exactly what is programmed: L - 4 bytes from address 0, compared with the image from
  // offset 4. A stretch that could not be read has verified nothing, so it fails as well.
  const std::span<const std::uint8_t> content = image.subspan(kImagePrefix);
  SFLASH_PARAM_t chip{};
  if (!identifyChip(&chip, outcome)) return false;
  const Layout layout = layoutOf(content, chip.PageSize);
  FlashWriter writer(content, events, outcome);
  const auto none = [](std::uint32_t) {};
  const auto pagesOf = [](const std::vector<Page>& pages, std::uint32_t sector) {
    std::vector<Page> out;
    for (const Page& p : pages) {
      if (p.address - p.address % kSectorSize == sector) out.push_back(p);
    }
    return out;
  };
  const auto programStage = [&outcome](bool ok) {
    if (!ok) outcome.failedStage = UpdateStage::Program;
    return ok;
  };

  // The rest of the image first: each sector found different is erased and programmed again.
  if (!writer.verify(layout.rest,
                     [&](std::uint32_t sector) { return writer.program(pagesOf(layout.rest, sector), none); })) {
    return false;
  }
  // Then the firmware's header sector, and the boot sector without its header.
  if (!programStage(writer.program(layout.headerSector, none))) return false;
  if (!writer.verify(layout.headerSector, [&](std::uint32_t) { return writer.program(layout.headerSector, none); })) {
    return false;
  }
  if (!programStage(writer.program(layout.boot, none))) return false;
  if (!writer.verify(layout.boot, [&](std::uint32_t) { return writer.program(layout.boot, none); })) return false;
  // Last, the boot header's own transfer. Should it read back wrong, its sector is erased (the
  // camera then reads as without firmware), the rest of the sector programmed and verified
  // again, and the header written once more.
  if (layout.bootHeader) {
    const std::vector<Page> header{*layout.bootHeader};
    if (!programStage(writer.program(header, none))) return false;
    const auto again = [&](std::uint32_t) {
      return writer.program(layout.boot, none) &&
             writer.verify(layout.boot, [&](std::uint32_t) { return writer.program(layout.boot, none); }) &&
             writer.program(header, none);
    };
    if (!writer.verify(header, again)) return false;
  }

  // Block protection back on; the results are not what decides the update.
  (void)spi_setWriteLatch(1);
  (void)spi_setProtection(1);
  (void)spi_setWriteLatch(0);
  // Unless the camera went away meanwhile: then the run stops here.
  if (usb::cameraGone()) return failedAt(outcome, static_cast<std::uint32_t>(content.size()));
  return true;
}

}  // namespace procedure
}  // namespace camfw
