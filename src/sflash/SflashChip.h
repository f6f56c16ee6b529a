#pragma once
// The SPI flash chips that serial-flash cameras are built with, and page programming.
#include <array>
#include <cstddef>
#include <cstdint>

struct SFLASH_CHIP_INFO_t {
  std::uint64_t Index;
  const char* Name;
  std::uint8_t ManufacturerID;
  std::uint8_t MemoryType;
  std::uint8_t MemoryCapacity;
  std::uint32_t PageSize;
  std::uint32_t Size;
};

struct SFLASH_PARAM_t {
  std::uint32_t Size;
  std::uint32_t PageSize;
};

inline constexpr std::size_t kSflashChipCount = 9;
extern const SFLASH_CHIP_INFO_t sflashChipTable[kSflashChipCount];

// The row whose JEDEC bytes match, or null.
const SFLASH_CHIP_INFO_t* sflashFindChip(std::uint8_t manufacturer, std::uint8_t memoryType, std::uint8_t capacity);

// Bytes the chip holds: 2^n for its JEDEC capacity byte n. The table's Size column is what the
// updater once wrote to the chip, not its capacity.
std::uint64_t sflashCapacity(const SFLASH_CHIP_INFO_t& chip);

// The identification: reads the JEDEC id, for about a second while the chip answers with an id
// that is in no row. Known: `row` points at the matching row of the table. Unknown: `jedec` has
// the last id the chip answered with. Silent: a read did not go through.
enum class ChipIdentity { Known, Unknown, Silent };
[[nodiscard]] ChipIdentity spi_identifyChipRow(const SFLASH_CHIP_INFO_t** row, std::array<std::uint8_t, 3>* jedec);
[[nodiscard]] bool spi_identifyChip(SFLASH_PARAM_t* result);
[[nodiscard]] bool spi_pageProgram(std::uint32_t address, std::uint32_t length, const std::uint8_t* data);
