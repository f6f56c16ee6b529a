#include "sflash/SflashChip.h"

#include <algorithm>
#include <array>

#include "sflash/Spi.h"

// The supported chips. Rows 5 to 8 carry the size that the updater writes, not the capacity in
// their names; only PageSize is used when programming.
const SFLASH_CHIP_INFO_t sflashChipTable[kSflashChipCount] = {
    {.Index = 0,
     .Name = "MX25L512E-512Kbit",
     .ManufacturerID = 0xC2,
     .MemoryType = 0x20,
     .MemoryCapacity = 0x10,
     .PageSize = 256,
     .Size = 65536},
    {.Index = 1,
     .Name = "MX25L5121E-512Kbit",
     .ManufacturerID = 0xC2,
     .MemoryType = 0x22,
     .MemoryCapacity = 0x10,
     .PageSize = 32,
     .Size = 65536},
    {.Index = 2,
     .Name = "MX25L1021E-1Mbit",
     .ManufacturerID = 0xC2,
     .MemoryType = 0x22,
     .MemoryCapacity = 0x11,
     .PageSize = 256,
     .Size = 131072},
    {.Index = 3,
     .Name = "MX25L1006E-1Mbit",
     .ManufacturerID = 0xC2,
     .MemoryType = 0x20,
     .MemoryCapacity = 0x11,
     .PageSize = 256,
     .Size = 131072},
    {.Index = 4,
     .Name = "Pm25LD512C-512Kbit",
     .ManufacturerID = 0x7F,
     .MemoryType = 0x9D,
     .MemoryCapacity = 0x20,
     .PageSize = 256,
     .Size = 65536},
    {.Index = 5,
     .Name = "WinBond 20X10 - 1Mbit",
     .ManufacturerID = 0xEF,
     .MemoryType = 0x30,
     .MemoryCapacity = 0x11,
     .PageSize = 256,
     .Size = 65536},
    {.Index = 6,
     .Name = "WinBond 20X20 - 2Mbit",
     .ManufacturerID = 0xEF,
     .MemoryType = 0x30,
     .MemoryCapacity = 0x12,
     .PageSize = 256,
     .Size = 131072},
    {.Index = 7,
     .Name = "WinBond 20X40 - 4Mbit",
     .ManufacturerID = 0xEF,
     .MemoryType = 0x30,
     .MemoryCapacity = 0x13,
     .PageSize = 256,
     .Size = 131072},
    {.Index = 8,
     .Name = "WinBond 20X80 - 8Mbit",
     .ManufacturerID = 0xEF,
     .MemoryType = 0x30,
     .MemoryCapacity = 0x14,
     .PageSize = 256,
     .Size = 131072},
};

namespace {
constexpr std::uint64_t kIdentifyRetryMs = 999;
constexpr std::uint8_t kEndOfTransaction = 1;
constexpr std::uint8_t kMoreFollows = 0;
constexpr std::uint32_t kProgramPiece = 32;  // data bytes per write transfer after the header
constexpr std::uint8_t kJedecContinuation = 0x7F;
}  // namespace

const SFLASH_CHIP_INFO_t* sflashFindChip(std::uint8_t manufacturer, std::uint8_t memoryType, std::uint8_t capacity) {
  for (const SFLASH_CHIP_INFO_t& row : sflashChipTable) {
    if (row.ManufacturerID == manufacturer && row.MemoryType == memoryType && row.MemoryCapacity == capacity) {
      return &row;
    }
  }
  return nullptr;
}

std::uint64_t sflashCapacity(const SFLASH_CHIP_INFO_t& chip) {
  // A maker id of 0x7F is the JEDEC continuation code: the three bytes read are then the bank
  // code, the maker and the memory type, and the capacity byte is not among them. Such a chip is
  // taken at its row's size (the one the cameras use is a 512 Kbit part).
  if (chip.ManufacturerID == kJedecContinuation || chip.MemoryCapacity >= 32) return chip.Size;
  return std::uint64_t{1} << chip.MemoryCapacity;
}

ChipIdentity spi_identifyChipRow(const SFLASH_CHIP_INFO_t** row, std::array<std::uint8_t, 3>* jedec) {
  const std::uint64_t start = spi_nowMs();
  const std::uint8_t opcode = spi_op::kReadJedecId;
  for (;;) {
    std::array<std::uint8_t, 3> id{};
    if (!spi_readTransfer(kEndOfTransaction, 1, &opcode, static_cast<std::uint32_t>(id.size()), id.data())) {
      return ChipIdentity::Silent;
    }
    if (jedec != nullptr) *jedec = id;
    if (const SFLASH_CHIP_INFO_t* found = sflashFindChip(id[0], id[1], id[2])) {
      if (row != nullptr) *row = found;
      return ChipIdentity::Known;
    }
    // A plain difference: a clock that steps back ends the retries rather than extending them.
    if (spi_nowMs() - start > kIdentifyRetryMs) return ChipIdentity::Unknown;
  }
}

bool spi_identifyChip(SFLASH_PARAM_t* result) {
  const SFLASH_CHIP_INFO_t* row = nullptr;
  if (spi_identifyChipRow(&row, nullptr) != ChipIdentity::Known) return false;
  if (result != nullptr) {
    result->Size = row->Size;
    result->PageSize = row->PageSize;
  }
  return true;
}

bool spi_pageProgram(std::uint32_t address, std::uint32_t length, const std::uint8_t* data) {
  if (length != 0 && data == nullptr) return false;
  if (!spi_writeEnable()) return false;

  const std::uint8_t header[4] = {spi_op::kPageProgram, static_cast<std::uint8_t>(address >> 16),
                                  static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  const bool onePiece = length <= kProgramPiece;
  if (!spi_writeTransfer(onePiece ? kEndOfTransaction : kMoreFollows, 4, header, onePiece ? length : 0, data)) {
    // No program began, and the latch is set: a piece sent now would reach the flash as a
    // command of its own. Whatever chip select the lost transfer may have left low rises.
    // Best effort: the page has failed already, and the caller programs it again from its write
    // enable whatever these leave behind.
    (void)spi_endTransaction();
    (void)spi_pollStatus(spi_status::kBusy, 0x00);
    (void)spi_writeDisable();
    return false;
  }
  if (!onePiece) {
    // The whole page goes to the flash in one SPI transaction: header, then 32-byte pieces. A
    // lost piece ends it: the pieces that arrived sit at their own addresses, while a later piece
    // sent after the gap would land shifted into the place of the lost one, which programming
    // again cannot undo (it only clears bits). The caller programs the whole page again.
    for (std::uint32_t done = 0; done < length;) {
      const std::uint32_t remaining = length - done;
      const std::uint32_t n = std::min(remaining, kProgramPiece);
      if (!spi_writeTransfer(remaining <= kProgramPiece ? kEndOfTransaction : kMoreFollows, 0, nullptr, n,
                             data + done)) {
        // The pieces that arrived are programmed; with none, no program began and the latch
        // stays set, so only the busy bit is waited for and the write disable clears the latch.
        // Best effort, as above: the page has failed already.
        (void)spi_endTransaction();
        (void)spi_pollStatus(spi_status::kBusy, 0x00);
        (void)spi_writeDisable();
        return false;
      }
      done += n;
    }
  }
  if (!spi_pollStatus(spi_status::kBusyAndLatch, 0x00)) return false;
  // The program is finished and the poll saw the latch clear; the disable only makes sure.
  (void)spi_writeDisable();
  return true;
}
