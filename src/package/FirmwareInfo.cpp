/*
 * Finds the user-space and default UVC blocks of a flash image from the addresses in its 16-byte
 * header and copies them into the caller's record. readImageFirmwareInfo copies the header first,
 * deriveAddresses computes the addresses from it, and copyBlocksFromSector takes both blocks from
 * the sector they point to. The record carries the state between these steps, so their order
 * matters. After a refusal it keeps what was derived so far, which describeRefusal turns into
 * text.
 */
#include "package/FirmwareInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace camfw::fwinfo {

namespace {

constexpr std::uint32_t kUserFreeSpaceOffset = 0x1000;
constexpr std::uint32_t kUserSpaceOffset = 0x2000;
constexpr std::uint32_t kSectorMask = 0xF000;
constexpr std::uint32_t kUvcOffset = 256;

std::uint32_t u24(std::uint8_t low, std::uint8_t mid, std::uint8_t high) {
  return std::uint32_t{low} | (std::uint32_t{mid} << 8) | (std::uint32_t{high} << 16);
}

std::string hex(std::uint64_t value) {
  char buf[24] = {'0', 'x'};
  const auto end = std::to_chars(buf + 2, buf + sizeof buf, value, 16).ptr;
  std::transform(buf + 2, end, buf + 2, [](char c) { return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c; });
  return std::string(buf, end);
}

}  // namespace

// A zero code size selects the boot address as base, any other size the code address. Base 0x1ED8
// gives user space at 0x3ED8, sector 0x3000 and offset 3800, the last one accepted; base 0x1F00
// gives offset 3840 and is refused.
bool deriveAddresses(HXM4_FW_INFO& info) {
  const HXM4_BOOT_CONFIG_t& h = info.BootConfig;
  const std::uint32_t bootAddress = u24(h.BootAddressLow, h.BootAddressMid, h.BootAddressHigh);
  const std::uint32_t codeAddress = u24(h.CodeAddressLow, h.CodeAddressMid, h.CodeAddressHigh);
  const std::uint32_t codeSize = u24(h.CodeSizeLow, h.CodeSizeMid, h.CodeSizeHigh);

  std::uint32_t base = 0;
  if (codeSize == 0) {
    info.ChipType = 1;
    base = bootAddress;
  } else {
    info.ChipType = 2;
    base = codeAddress;
  }
  info.UserFreeSpaceAddr = base + kUserFreeSpaceOffset;
  info.UserSpaceAddr = base + kUserSpaceOffset;
  // Both addresses are stored before this check because baseOf and describeRefusal read them after
  // a refusal. A base below 0xE000 also keeps the user-space address within 16 bits, which
  // kSectorMask needs: 0xDFFF gives 0xFFFF.
  if (base >= kMaxBase) return false;

  info.SectorAddr = info.UserSpaceAddr & kSectorMask;
  // The two blocks span 296 bytes from the user-space block; past 3800 they would leave the
  // one sector that is read.
  return info.UserSpaceAddr - info.SectorAddr <= kMaxOffsetInSector;
}

void copyBlocksFromSector(HXM4_FW_INFO& info, std::span<const std::uint8_t, kSectorSize> sector) {
  const std::uint32_t offset = info.UserSpaceAddr - info.SectorAddr;
  // An address below its sector would wrap the subtraction above; in either case both blocks stay
  // as they were.
  if (info.UserSpaceAddr < info.SectorAddr || offset > kMaxOffsetInSector) return;
  std::memcpy(&info.UserSpaceData, sector.data() + offset, sizeof(info.UserSpaceData));
  // Relative to the sector, not a flash address: offset 0x100 stores 0x200. The UVC block starts
  // 12 bytes before the end of the 268-byte user-space block, so both copies hold those bytes.
  info.DefaultUVCPropertyAddr = offset + kUvcOffset;
  std::memcpy(&info.DefaultUVCProperty, sector.data() + info.DefaultUVCPropertyAddr, sizeof(info.DefaultUVCProperty));
}

std::u16string decodeUsbString(const USB_STRING_t& field) {
  std::array<std::uint8_t, 128> buffer{};
  std::memcpy(buffer.data(), field.StringData, sizeof(field.StringData));
  std::size_t bytes = std::min<std::size_t>(field.StringLen, buffer.size());
  bytes &= ~std::size_t{1};  // an odd last byte is not a whole UTF-16 unit
  std::u16string text;
  text.reserve(bytes / 2);
  for (std::size_t i = 0; i < bytes; i += 2) {
    text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
  }
  return text;
}

Refusal readImageFirmwareInfo(HXM4_FW_INFO& info, std::span<const std::uint8_t> image) {
  if (image.size() < kHeaderSize) return Refusal::HeaderMissing;
  std::memcpy(&info.BootConfig, image.data(), kHeaderSize);
  if (!deriveAddresses(info)) {
    return baseOf(info) >= kMaxBase ? Refusal::BaseTooHigh : Refusal::BlockPastSector;
  }
  if (image.size() < std::size_t{info.SectorAddr} + kSectorSize) return Refusal::ImageTooShort;

  std::array<std::uint8_t, kSectorSize> sector;
  std::memcpy(sector.data(), image.data() + info.SectorAddr, kSectorSize);
  copyBlocksFromSector(info, sector);
  return Refusal::None;
}

// Meaningful only once deriveAddresses has set UserSpaceAddr; on a zeroed record the subtraction
// wraps to 0xFFFFE000.
std::uint32_t baseOf(const HXM4_FW_INFO& info) { return info.UserSpaceAddr - kUserSpaceOffset; }

std::string describeRefusal(Refusal refusal, const HXM4_FW_INFO& info, std::size_t imageSize) {
  switch (refusal) {
    case Refusal::None:
      return {};
    case Refusal::HeaderMissing:
      return "no serial-flash header: the image holds " + std::to_string(imageSize) + " bytes, fewer than the " +
             std::to_string(kHeaderSize) + " of the header";
    case Refusal::BaseTooHigh:
      return "no serial-flash header: base " + hex(baseOf(info)) + " is at or above " + hex(kMaxBase);
    case Refusal::BlockPastSector:
      return "no serial-flash header: the user-space block at " + hex(info.UserSpaceAddr) +
             " would run past the end of its sector";
    case Refusal::ImageTooShort:
      return "image too short: " + std::to_string(imageSize) + " bytes, the sector at " + hex(info.SectorAddr) +
             " needs " + std::to_string(std::size_t{info.SectorAddr} + kSectorSize);
  }
  return "refused";
}

}  // namespace camfw::fwinfo

bool binfile_readFirmwareInfo(HXM4_FW_INFO* info, std::span<const std::uint8_t> image) {
  if (info == nullptr) return false;
  return camfw::fwinfo::readImageFirmwareInfo(*info, image) == camfw::fwinfo::Refusal::None;
}
