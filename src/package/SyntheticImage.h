#pragma once
// Synthetic firmware images for tests, benchmarks and the demo catalogue (not shipped firmware).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camfw {

struct SyntheticImageSpec {
  std::uint32_t base = 0;  // boot address, or code address when codeArea is set
  bool codeArea = false;   // a non-zero code size: the code address is the base
  std::uint16_t firmwareVersion = 0x0100;
  std::uint16_t vid = 0x1234;
  std::uint16_t pid = 0x5678;
  std::string vendor = "Example Vendor";
  std::string product = "Example Camera";
  std::string serial = "0001";
  std::size_t flashLength = 64 * 1024;  // bytes after the 4-byte prefix
  std::uint32_t prefix = 0;             // the 4-byte prefix, little-endian
  std::uint32_t seed = 1;               // fills the rest with a repeatable pattern
};

// The whole image file: 4-byte prefix followed by the flash image.
std::vector<std::uint8_t> makeSyntheticImage(const SyntheticImageSpec& params);

struct SyntheticEepromSpec {
  std::uint32_t firmwareVersion = 0x00010000;  // big-endian at 0x60..0x63
  std::string product = "Example EEPROM Camera";
  std::string serial = "E0001";
  std::string manufacturer = "Example Vendor";
  std::size_t length = 8 * 1024;  // bytes of the image (EEPROM addresses from 0)
  std::uint32_t seed = 1;
};

// An EEPROM image: byte i goes to EEPROM address i; version at 0x60, identity block with USB
// string descriptors at 0x64..0x163.
std::vector<std::uint8_t> makeSyntheticEepromImage(const SyntheticEepromSpec& params);

}  // namespace camfw
