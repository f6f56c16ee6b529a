// Writes an encrypted package of random images: write_package DIR PASSPHRASE_FILE COUNT BYTES [firmware]
// With "firmware", each image is one a real catalogue holds instead: a serial-flash image with a
// header (its own version and product id) where BYTES leave room for one, an EEPROM image
// otherwise, so that every image has an entry and no problem line.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "package/EncryptedPackage.h"
#include "package/SyntheticImage.h"
#include "passphrase_file.h"

int main(int argc, char** argv) {
  const bool firmware = argc == 6 && std::string(argv[5]) == "firmware";
  if (argc != 5 && !firmware) {
    std::fprintf(stderr, "usage: %s DIR PASSPHRASE_FILE COUNT BYTES [firmware]\n", argv[0]);
    return 2;
  }
  const auto passphrase = readPassphraseFile(argv[2]);
  if (!passphrase) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
    return 1;
  }
  const auto count = std::strtoull(argv[3], nullptr, 10);
  const auto bytes = static_cast<std::size_t>(std::strtoull(argv[4], nullptr, 10));
  camfw::package::PackageLists lists;
  std::mt19937_64 random(20240611);
  for (unsigned long long i = 0; i < count; ++i) {
    std::vector<std::uint8_t> image(bytes);
    if (firmware && bytes >= 4 + 2 * 4096) {
      camfw::SyntheticImageSpec params;
      params.firmwareVersion = static_cast<std::uint16_t>(0x0100 + i % 0x100);
      params.pid = static_cast<std::uint16_t>(0x5000 + i);
      params.flashLength = bytes - 4;
      params.seed = static_cast<std::uint32_t>(i + 1);
      image = camfw::makeSyntheticImage(params);
    } else if (firmware) {
      camfw::SyntheticEepromSpec params;
      params.firmwareVersion = static_cast<std::uint32_t>(0x00010000 + i);
      params.length = bytes;
      params.seed = static_cast<std::uint32_t>(i + 1);
      image = camfw::makeSyntheticEepromImage(params);
    } else {
      for (std::size_t j = 0; j + 8 <= image.size(); j += 8) {
        const std::uint64_t word = random();
        for (std::size_t k = 0; k < 8; ++k) image[j + k] = static_cast<std::uint8_t>(word >> (8 * k));
      }
    }
    lists.names.push_back("bench-" + std::to_string(i) + ".bin");
    lists.lengths.push_back(image.size());
    lists.images.push_back(std::move(image));
  }
  std::string error;
  if (!camfw::package::writePackage(argv[1], lists, *passphrase, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
