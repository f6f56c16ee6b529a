#pragma once
// The firmware information record and the block layouts of a serial-flash image, as they
// stand in an image file after its 4-byte prefix and in the camera's flash from address 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#pragma pack(push, 1)

struct HXM4_BOOT_CONFIG_t {
  std::uint8_t KeyCodeLow;
  std::uint8_t KeyCodeHigh;
  std::uint8_t BootAddressLow;
  std::uint8_t BootAddressMid;
  std::uint8_t BootAddressHigh;
  std::uint8_t BootSizeLow;
  std::uint8_t BootSizeMid;
  std::uint8_t BootSizeHigh;
  std::uint8_t BootConfig;
  std::uint8_t SFlashConfig;
  std::uint8_t CodeAddressLow;
  std::uint8_t CodeAddressMid;
  std::uint8_t CodeAddressHigh;
  std::uint8_t CodeSizeLow;
  std::uint8_t CodeSizeMid;
  std::uint8_t CodeSizeHigh;
};

struct USB_STRING_t {
  std::uint8_t StringLen;
  std::uint8_t StringType;
  std::uint8_t StringData[60];
};

struct HXM4_USER_SPACE_t {
  std::uint32_t Signature;
  std::uint16_t FirmwareVersion;
  std::uint16_t VID;
  std::uint16_t PID;
  USB_STRING_t VendorString;
  USB_STRING_t ProductString;
  USB_STRING_t SerialNumber;
  std::uint8_t COLOR_RED_GAIN;
  std::uint8_t COLOR_GREEN_GAIN;
  std::uint8_t COLOR_BLUE_GAIN;
  std::uint8_t AE_TARGET;
  std::uint8_t RESERVED[68];
};

struct UVC_PROPERTY_t {
  std::uint8_t UVC_CT_AE_Mode_Param;
  std::uint8_t UVC_CT_AE_Priority_Param;
  std::uint8_t gap0[2];
  std::uint32_t UVC_CT_ET_Absolute_Param;
  std::uint16_t UVC_CT_Focus_Absolute_Param;
  std::uint8_t UVC_CT_Focus_Auto_Param;
  std::uint8_t gap1;
  std::uint16_t UVC_PU_BackLight_Param;
  std::uint16_t UVC_PU_Brightness_Param;
  std::uint16_t UVC_PU_Contrast_Param;
  std::uint16_t UVC_PU_Gain_Param;
  std::uint8_t UVC_PU_Frequency_Param;
  std::uint8_t gap2;
  std::uint16_t UVC_PU_Hue_Param;
  std::uint8_t UVC_PU_HueAuto_Param;
  std::uint8_t gap3;
  std::uint16_t UVC_PU_Saturation_Param;
  std::uint16_t UVC_PU_Sharpness_Param;
  std::uint16_t UVC_PU_Gamma_Param;
  std::uint16_t UVC_PU_WBT_Param;
  std::uint8_t UVC_PU_WBT_Auto_Param;
  std::uint8_t gap4;
};

struct HXM4_DEF_UVC_PROPERTY_t {
  std::uint32_t Signature;
  UVC_PROPERTY_t uvc_prop;
};

#pragma pack(pop)

// Plain in-memory record; never written to a file or sent to a camera.
struct HXM4_FW_INFO {
  std::int32_t ChipType;
  HXM4_BOOT_CONFIG_t BootConfig;
  std::uint32_t UserFreeSpaceAddr;
  std::uint32_t UserSpaceAddr;
  HXM4_USER_SPACE_t UserSpaceData;
  std::uint32_t SectorAddr;
  HXM4_DEF_UVC_PROPERTY_t DefaultUVCProperty;
  std::uint32_t DefaultUVCPropertyAddr;
};

static_assert(sizeof(HXM4_BOOT_CONFIG_t) == 16);
static_assert(sizeof(HXM4_USER_SPACE_t) == 268);
static_assert(sizeof(USB_STRING_t) == 62);
static_assert(sizeof(HXM4_DEF_UVC_PROPERTY_t) == 40);
static_assert(sizeof(UVC_PROPERTY_t) == 36);

namespace camfw::fwinfo {

inline constexpr std::uint32_t kSectorSize = 4096;
// An image file's bytes in front of the flash content: the flash holds image byte a + 4 at a.
inline constexpr std::uint32_t kImagePrefix = 4;
inline constexpr std::uint32_t kHeaderSize = sizeof(HXM4_BOOT_CONFIG_t);
inline constexpr std::uint32_t kMaxBase = 0xE000;          // bases at or above are refused
inline constexpr std::uint32_t kMaxOffsetInSector = 3800;  // blocks must fit in their sector

// Shared by the image parser and the flash-header read: from the 16 header bytes,
// derive the addresses into `info`. Returns false (with the partial record) for a refused base
// or a user-space block that would not fit inside its sector.
bool deriveAddresses(HXM4_FW_INFO& info);

// Copies the user-space and default UVC blocks out of the 4 KiB sector that holds them.
void copyBlocksFromSector(HXM4_FW_INFO& info, std::span<const std::uint8_t, kSectorSize> sector);

// Decodes a string field of the user-space block as the serial-flash family does: StringLen
// bytes (at most 128) of UTF-16LE from the start of StringData, read from a zero-filled
// 128-byte copy so nothing past the field is touched. U+0000 characters are kept here.
std::u16string decodeUsbString(const USB_STRING_t& field);

// Why an image yields no record, for the catalogue's log and `camfw inspect`.
enum class Refusal {
  None,             // the record was filled
  HeaderMissing,    // fewer than the 16 header bytes
  BaseTooHigh,      // base of 0xE000 or more
  BlockPastSector,  // user-space offset inside its sector above 3800
  ImageTooShort,    // the image ends before SectorAddr + 4096
};

// binfile_readFirmwareInfo with the reason of a refusal.
Refusal readImageFirmwareInfo(HXM4_FW_INFO& info, std::span<const std::uint8_t> image);

// One line of text for a refusal, with the values that caused it.
std::string describeRefusal(Refusal refusal, const HXM4_FW_INFO& info, std::size_t imageSize);

// The base the addresses were derived from (UserSpaceAddr - 0x2000).
std::uint32_t baseOf(const HXM4_FW_INFO& info);

}  // namespace camfw::fwinfo

// Fills `info` (zeroed by the caller) from a flash image: the image file's bytes from offset 4.
// Refuses a base of 0xE000 or more, blocks that would run past their sector, and an image
// shorter than SectorAddr + 4096. Never reads outside `image`.
bool binfile_readFirmwareInfo(HXM4_FW_INFO* info, std::span<const std::uint8_t> image);
