#include "sflash/SflashHeader.h"

#include <array>

#include "sflash/Spi.h"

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
