#include "sflash/SflashHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "sflash/Spi.h"

namespace {
constexpr std::uint32_t kAgreePiece = 256;  // small enough that most reads of it come back clean
// Reads of a piece to get two that agree. A 256-byte piece (18 requests) is lost one read in six
// on a bus that loses one request in a hundred: seven reads leave 1.4e-4 per piece without two
// good ones, a quarter of a percent for the 17 pieces of an arrival.
constexpr int kAgreeAttempts = 7;
}  // namespace

// A lost request or a flipped bit must not become the camera's version, its product name or a
// verdict on its flash: piece by piece, each byte is taken only once two reads agree on it.
bool sflash_readAgreed(std::uint32_t address, std::uint32_t length, std::uint8_t* out) {
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t n = std::min(length - done, kAgreePiece);
    if (!spi_readDataStable(address + done, n, out + done, kAgreeAttempts)) return false;
    done += n;
  }
  return true;
}

namespace {

template <typename T>
bool allErased(const T& block) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
  return std::all_of(bytes, bytes + sizeof(T), [](std::uint8_t b) { return b == 0xFF; });
}

}  // namespace

SflashHeaderState sflash_readFirmwareHeader(HXM4_FW_INFO* info, std::array<std::uint8_t, kSflashBootUnit>* bootUnit) {
  if (info == nullptr) return SflashHeaderState::Unreadable;
  HXM4_FW_INFO read{};
  static_assert(camfw::fwinfo::kHeaderSize <= kSflashBootUnit);
  std::array<std::uint8_t, kSflashBootUnit> first{};
  if (!sflash_readAgreed(0, kSflashBootUnit, first.data())) return SflashHeaderState::Unreadable;
  std::memcpy(&read.BootConfig, first.data(), camfw::fwinfo::kHeaderSize);
  if (bootUnit != nullptr) *bootUnit = first;
  if (allErased(read.BootConfig) || !camfw::fwinfo::deriveAddresses(read)) return SflashHeaderState::NoFirmware;

  std::array<std::uint8_t, camfw::fwinfo::kSectorSize> sector{};
  if (!sflash_readAgreed(read.SectorAddr, camfw::fwinfo::kSectorSize, sector.data()))
    return SflashHeaderState::Unreadable;
  camfw::fwinfo::copyBlocksFromSector(read, sector);
  if (allErased(read.UserSpaceData)) return SflashHeaderState::NoFirmware;
  *info = read;
  return SflashHeaderState::Read;
}

bool sflash_readFirmwareInfo(HXM4_FW_INFO* info) {
  if (info == nullptr) return false;
  // A failed read leaves BootConfig as the record held it.
  spi_readData(0, camfw::fwinfo::kHeaderSize, reinterpret_cast<std::uint8_t*>(&info->BootConfig));
  if (!camfw::fwinfo::deriveAddresses(*info)) return false;

  // Zero-filled, so a sector that cannot be read gives zeros rather than stale bytes.
  std::array<std::uint8_t, camfw::fwinfo::kSectorSize> sector{};
  spi_readData(info->SectorAddr, camfw::fwinfo::kSectorSize, sector.data());
  camfw::fwinfo::copyBlocksFromSector(*info, sector);
  return true;
}

bool sflash_getFirmwareVersion(std::uint32_t* version) {
  HXM4_FW_INFO info{};
  if (!sflash_readFirmwareInfo(&info)) return false;
  if (version != nullptr) *version = info.UserSpaceData.FirmwareVersion;
  return true;
}

bool sflash_getVidPid(std::uint32_t* vid, std::uint32_t* pid) {
  HXM4_FW_INFO info{};
  if (!sflash_readFirmwareInfo(&info)) return false;
  if (vid != nullptr) *vid = info.UserSpaceData.VID;
  if (pid != nullptr) *pid = info.UserSpaceData.PID;
  return true;
}
