#pragma once
// Reading a firmware image file: only a regular file, and only up to the largest image a camera
// can take, so that a pipe, a device or a file of gigabytes named by mistake costs nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace camfw::package {

// The 4-byte prefix and a flash of 24-bit addresses; EEPROM images (16-bit addresses) are
// smaller still.
inline constexpr std::uint64_t kMaxImageFileSize = 4 + (std::uint64_t{1} << 24);

// Reads the whole file into `out`. False with `why` ("cannot be read (...)", "too large: ...")
// for anything that is not a regular file of at most kMaxImageFileSize bytes; such a file is
// never read.
bool readImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out, std::string* why);

}  // namespace camfw::package
