#include "package/SyntheticImage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "package/FirmwareInfo.h"

namespace camfw {

namespace {

// A repeatable filler that never yields 0x00 or 0xFF: an erased (0xFF) or zeroed page stands
// out against it, and any 24-bit header field taken from it has a non-zero high byte, so a
// stray parse of filler bytes lands far above the 64 KiB window and is refused.
class Pattern {
 public:
  explicit Pattern(std::uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
  std::uint8_t next() {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return static_cast<std::uint8_t>(1 + mState % 254);
  }
  void fill(std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t& b : bytes) b = next();
  }

 private:
  std::uint32_t mState;
};

// UTF-16LE bytes of a UTF-8 text. Invalid input stops the conversion where it went wrong.
std::vector<std::uint8_t> utf16le(const std::string& text) {
  std::vector<std::uint8_t> out;
  if (text.empty()) return out;
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string in = text;
  out.resize(text.size() * 4);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = reinterpret_cast<char*>(out.data());
  std::size_t outLeft = out.size();
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

void putLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void put24(std::uint8_t* low, std::uint32_t value) {
  low[0] = static_cast<std::uint8_t>(value);
  low[1] = static_cast<std::uint8_t>(value >> 8);
  low[2] = static_cast<std::uint8_t>(value >> 16);
}

// A user-space string field: the UTF-16LE text, cut to the 60 data bytes on a whole
// character, StringLen counting exactly those bytes.
USB_STRING_t usbString(const std::string& text) {
  USB_STRING_t s{};
  std::vector<std::uint8_t> units = utf16le(text);
  std::size_t n = std::min<std::size_t>(units.size(), sizeof(s.StringData));
  n &= ~std::size_t{1};
  // Do not cut a surrogate pair in half.
  if (n >= 2 && n < units.size() && units[n - 1] >= 0xD8 && units[n - 1] <= 0xDB) n -= 2;
  std::memcpy(s.StringData, units.data(), n);
  s.StringLen = static_cast<std::uint8_t>(n);
  s.StringType = 0x03;
  return s;
}

template <typename T>
void putBlock(std::vector<std::uint8_t>& bytes, std::size_t at, const T& block) {
  if (at >= bytes.size()) return;
  const std::size_t n = std::min(sizeof(T), bytes.size() - at);
  std::memcpy(bytes.data() + at, &block, n);
}

}  // namespace

std::vector<std::uint8_t> makeSyntheticImage(const SyntheticImageSpec& params) {
  constexpr std::size_t kPrefix = 4;
  std::vector<std::uint8_t> file(kPrefix + params.flashLength);
  Pattern(params.seed).fill(file);
  putLe(file, 0, params.prefix, 4);

  HXM4_BOOT_CONFIG_t header{};
  header.KeyCodeLow = 0x5A;
  header.KeyCodeHigh = 0xA5;
  header.BootConfig = 0x01;
  header.SFlashConfig = 0x02;
  const std::uint32_t base = params.base & 0xFFFFFF;
  if (params.codeArea) {
    put24(&header.BootAddressLow, 0);
    put24(&header.BootSizeLow, 0x000800);
    put24(&header.CodeAddressLow, base);
    put24(&header.CodeSizeLow, 0x004000);
  } else {
    put24(&header.BootAddressLow, base);
    put24(&header.BootSizeLow, 0x001000);
  }
  putBlock(file, kPrefix, header);

  HXM4_USER_SPACE_t user{};
  user.Signature = 0x55534552;  // "USER"
  user.FirmwareVersion = params.firmwareVersion;
  user.VID = params.vid;
  user.PID = params.pid;
  user.VendorString = usbString(params.vendor);
  user.ProductString = usbString(params.product);
  user.SerialNumber = usbString(params.serial);
  user.COLOR_RED_GAIN = 0x40;
  user.COLOR_GREEN_GAIN = 0x41;
  user.COLOR_BLUE_GAIN = 0x42;
  user.AE_TARGET = 0x50;
  for (std::size_t i = 0; i < sizeof(user.RESERVED); ++i) user.RESERVED[i] = static_cast<std::uint8_t>(0x80 + i);

  HXM4_DEF_UVC_PROPERTY_t uvc{};
  uvc.Signature = 0x55564350;  // "UVCP"
  uvc.uvc_prop.UVC_CT_AE_Mode_Param = 0x08;
  uvc.uvc_prop.UVC_CT_AE_Priority_Param = 0x01;
  uvc.uvc_prop.UVC_CT_ET_Absolute_Param = 156;
  uvc.uvc_prop.UVC_CT_Focus_Absolute_Param = 0x0010;
  uvc.uvc_prop.UVC_CT_Focus_Auto_Param = 1;
  uvc.uvc_prop.UVC_PU_BackLight_Param = 1;
  uvc.uvc_prop.UVC_PU_Brightness_Param = 0x0080;
  uvc.uvc_prop.UVC_PU_Contrast_Param = 0x0020;
  uvc.uvc_prop.UVC_PU_Gain_Param = 0x0040;
  uvc.uvc_prop.UVC_PU_Frequency_Param = 2;
  uvc.uvc_prop.UVC_PU_Hue_Param = 0;
  uvc.uvc_prop.UVC_PU_HueAuto_Param = 0;
  uvc.uvc_prop.UVC_PU_Saturation_Param = 0x0040;
  uvc.uvc_prop.UVC_PU_Sharpness_Param = 0x0003;
  uvc.uvc_prop.UVC_PU_Gamma_Param = 0x0064;
  uvc.uvc_prop.UVC_PU_WBT_Param = 4600;
  uvc.uvc_prop.UVC_PU_WBT_Auto_Param = 1;

  // Written where the parser looks for them; a base outside the image leaves them out, which
  // is what the refusal tests want.
  const std::size_t userAt = kPrefix + std::size_t{base} + 0x2000;
  putBlock(file, userAt, user);
  putBlock(file, userAt + 256, uvc);
  return file;
}

std::vector<std::uint8_t> makeSyntheticEepromImage(const SyntheticEepromSpec& params) {
  constexpr std::size_t kVersionAt = 0x60;
  constexpr std::size_t kBlockAt = 0x64;
  constexpr std::size_t kBlockSize = 256;
  constexpr std::size_t kFirstDescriptor = 32;  // after the (offset, length) pairs
  constexpr std::size_t kMaxDescriptor = 126;   // what the camera side decodes at most

  std::vector<std::uint8_t> image(params.length);
  Pattern(params.seed).fill(image);
  // The bytes the finalization writes at address 0 of an updated camera.
  const std::uint8_t head[4] = {0x26, 0x00, 0x03, 0x00};
  for (std::size_t i = 0; i < 4 && i < image.size(); ++i) image[i] = head[i];
  for (std::size_t i = 0; i < 4; ++i) {
    if (kVersionAt + i < image.size()) {
      image[kVersionAt + i] = static_cast<std::uint8_t>(params.firmwareVersion >> (8 * (3 - i)));
    }
  }

  std::vector<std::uint8_t> block(kBlockSize);
  Pattern(params.seed ^ 0xA5A5A5A5u).fill(block);
  std::size_t next = kFirstDescriptor;
  // (text, position of its (offset, length) pair in the block)
  const std::pair<const std::string*, std::size_t> strings[] = {
      {&params.product, 12}, {&params.serial, 14}, {&params.manufacturer, 16}};
  for (const auto& [text, pairAt] : strings) {
    std::vector<std::uint8_t> units = utf16le(*text);
    const std::size_t room = next + 2 <= kBlockSize ? kBlockSize - next - 2 : 0;
    std::size_t n = std::min({units.size(), kMaxDescriptor - 2, room});
    n &= ~std::size_t{1};
    if (n >= 2 && n < units.size() && units[n - 1] >= 0xD8 && units[n - 1] <= 0xDB) n -= 2;
    const std::size_t length = n + 2;
    if (text->empty() || next + length > kBlockSize) {
      block[pairAt] = 0;  // offset 0: no text
      block[pairAt + 1] = 0;
      continue;
    }
    block[pairAt] = static_cast<std::uint8_t>(next);
    block[pairAt + 1] = static_cast<std::uint8_t>(length);
    block[next] = static_cast<std::uint8_t>(length);
    block[next + 1] = 0x03;
    std::copy_n(units.begin(), n, block.begin() + static_cast<std::ptrdiff_t>(next + 2));
    next += length;
  }
  for (std::size_t i = 0; i < kBlockSize && kBlockAt + i < image.size(); ++i) image[kBlockAt + i] = block[i];
  return image;
}

}  // namespace camfw
