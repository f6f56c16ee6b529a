// Loads an encrypted package as start-up does: load_package DIR PASSPHRASE_FILE
#include "passphrase_file.h"
#include "package/EncryptedPackage.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR PASSPHRASE_FILE\n", argv[0]);
    return 2;
  }
  const auto passphrase = readPassphraseFile(argv[2]);
  if (!passphrase) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
    return 1;
  }
  camfw::package::PackageLists lists;
  std::string error;
  const auto status = camfw::package::loadPackage(argv[1], &*passphrase, &lists, &error);
  if (status != camfw::package::PackageStatus::Loaded) {
    std::fprintf(stderr, "no package loaded: %s\n", error.c_str());
    return 1;
  }
  std::size_t total = 0;
  for (const auto& image : lists.images) total += image.size();
  std::printf("%zu images, %zu bytes\n", lists.images.size(), total);
  return 0;
}
