#pragma once
// Reading a firmware image file: only a regular file, and only up to the largest image a camera
// can take, so that a pipe, a device or a file of gigabytes named by mistake costs nothing.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace camfw::package {

class CatalogueFiles;

// The 4-byte prefix and a flash of 24-bit addresses; EEPROM images (16-bit addresses) are
// smaller still.
inline constexpr std::uint64_t kMaxImageFileSize = 4 + (std::uint64_t{1} << 24);

// Reads the whole file into `out`. False with `why` ("cannot be read (...)", "too large: ...")
// for anything that is not a regular file of at most kMaxImageFileSize bytes; such a file is
// never read.
bool readImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out, std::string* why,
                   const CatalogueFiles* files = nullptr);

// What indexing an image keeps of it: its first bytes, its size and the SHA-256 of all of it.
struct ImageIndex {
  std::vector<std::uint8_t> head;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> sha256{};
};

// The image headers lie within the first 64 KiB of the flash image (a base below 0xE000, its
// user-space sector after it), behind the 4-byte prefix: this much of a file is all its entry
// needs.
inline constexpr std::size_t kImageHeadSize = 4 + 0x10000;

// One pass over the file, a piece at a time, as readImageFile reads it (the same refusals): its
// size, its SHA-256 and its first kImageHeadSize bytes, without ever holding it whole.
// `files`: where the file is found (null: the real folders).
bool indexImageFile(const std::filesystem::path& path, ImageIndex* out, std::string* why,
                    const CatalogueFiles* files = nullptr);

}  // namespace camfw::package
