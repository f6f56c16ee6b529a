#pragma once
// The firmware header stored in a serial-flash camera's flash, read into the same record that
// the image parser fills from an image file.
#include <array>
#include <cstdint>

#include "package/FirmwareInfo.h"

// What a camera's flash says about its firmware. An update writes both header sectors last, so
// a camera whose update was cut short reads NoFirmware rather than the new version.
enum class SflashHeaderState {
  Read,        // the boot header and the user-space block read and parsed
  NoFirmware,  // erased (all 0xFF) or not a usable header: the camera carries no firmware
  Unreadable,  // a read failed or never gave the same bytes twice: nothing is known
};

// Reads a stretch of flash in pieces, each read until two reads agree on every byte
// (spi_readDataStable). False when a piece could not be settled.
[[nodiscard]] bool sflash_readAgreed(std::uint32_t address, std::uint32_t length, std::uint8_t* out);

// The bytes from address 0 that an update writes last, in one transfer of their own: the boot
// header and what follows it in that transfer.
inline constexpr std::uint32_t kSflashBootUnit = 32;

// Reads the boot header and the sector holding the user-space block. Every read must go
// through and agree with a second read; `info` is filled only for Read. `bootUnit`, when given,
// gets the first kSflashBootUnit bytes of the flash whenever they were read (Read and NoFirmware):
// the same one read transfer as the header alone.
[[nodiscard]] SflashHeaderState sflash_readFirmwareHeader(
    HXM4_FW_INFO* info, std::array<std::uint8_t, kSflashBootUnit>* bootUnit = nullptr);

// The plain read: one pass, no check of the transfers; a failed read leaves zeros or the
// record's earlier bytes. Arrival uses sflash_readFirmwareHeader instead.
[[nodiscard]] bool sflash_readFirmwareInfo(HXM4_FW_INFO* info);
[[nodiscard]] bool sflash_getFirmwareVersion(std::uint32_t* version);
[[nodiscard]] bool sflash_getVidPid(std::uint32_t* vid, std::uint32_t* pid);
