#pragma once
// The encrypted firmware package: three files of type "resource" at the top of the resource
// folder, listed in sorted order as images, names, lengths. Each is the AES-256-CBC encryption
// (zero IV, PKCS#7) of a keyed archive whose root is an array, under the key
// SHA-256(Base64(UTF-8(passphrase))).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace camfw::package {

struct PackageLists {
  std::vector<std::vector<std::uint8_t>> images;
  std::vector<std::string> names;
  std::vector<std::uint64_t> lengths;
};

enum class PackageStatus {
  Absent,   // not exactly three files of type "resource": no package, nothing to log
  Loaded,   // `out` holds three lists of equal length
  Refused,  // a package is there but cannot be used; `error` names the file and the reason
};

PackageStatus loadPackage(const std::filesystem::path& resourceDir, const std::string* passphrase,
                          PackageLists* out, std::string* error);

// Writes the three files into `outDir`, named so that the lookup lists them in the right order.
bool writePackage(const std::filesystem::path& outDir, const PackageLists& lists, const std::string& passphrase,
                  std::string* error);

}  // namespace camfw::package
