// Loads an encrypted package as start-up does: load_package DIR PASSPHRASE_FILE [--one-at-a-time]
// With --one-at-a-time the images are handed over one by one and let go, as camfw catalogue
// reads them, instead of all being kept.
#include <cstdio>
#include <cstring>
#include <string>

#include "package/EncryptedPackage.h"
#include "passphrase_file.h"

int main(int argc, char** argv) {
  const bool oneAtATime = argc == 4 && std::strcmp(argv[3], "--one-at-a-time") == 0;
  if (argc != 3 && !oneAtATime) {
    std::fprintf(stderr, "usage: %s DIR PASSPHRASE_FILE [--one-at-a-time]\n", argv[0]);
    return 2;
  }
  const auto passphrase = readPassphraseFile(argv[2]);
  if (!passphrase) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
    return 1;
  }
  std::string error;
  std::size_t count = 0;
  std::size_t total = 0;
  camfw::package::PackageStatus status;
  if (oneAtATime) {
    camfw::package::PackageIndex index;
    const auto visit = [&](std::size_t, std::span<const std::uint8_t> image) {
      ++count;
      total += image.size();
    };
    status = camfw::package::visitPackage(argv[1], &*passphrase, visit, &index, &error);
  } else {
    camfw::package::PackageLists lists;
    status = camfw::package::loadPackage(argv[1], &*passphrase, &lists, &error);
    count = lists.images.size();
    for (const auto& image : lists.images) total += image.size();
  }
  if (status != camfw::package::PackageStatus::Loaded) {
    std::fprintf(stderr, "no package loaded: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu images, %zu bytes\n", count, total);
  return 0;
}
