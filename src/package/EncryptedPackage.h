#pragma once
// The encrypted firmware package: three files of type "resource" at the top of the resource
// folder, listed in sorted order as images, names, lengths. Each is the AES-256-CBC encryption
// (zero IV, PKCS#7) of a keyed archive whose root is an array, under the key
// SHA-256(Base64(UTF-8(passphrase))).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "package/Passphrase.h"

namespace camfw::package {

struct ListedFiles;
class CatalogueFiles;
// The largest names or lengths file read (a list of thousands of images is a few hundred KiB),
// and the largest images file: each file's size is checked before it is read.
inline constexpr std::uint64_t kMaxListFileSize = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMaxImagesFileSize = std::uint64_t{1} << 30;

struct PackageLists {
  std::vector<std::vector<std::uint8_t>> images;
  std::vector<std::string> names;
  std::vector<std::uint64_t> lengths;
};

// The passphrase setting, asked for only once a package of three files was found, so that a
// catalogue that needs none never reads it. False with `error` when it cannot be had; the
// package is then refused with that error.
using PassphraseSource = std::function<bool(Passphrase* out, std::string* error)>;

enum class PackageStatus {
  Absent,   // not exactly three files of type "resource": no package, nothing to log
  Loaded,   // `out` holds three lists of equal length
  Refused,  // a package is there but cannot be used; `error` names the file and the reason
};

// The passphrase is wiped, for every copy of the setting, as soon as the key is made from it, and
// before this returns in any case: it is used once.
// With `listed`, only the files a signed catalogue's manifest lists are looked up, and each is
// checked against it on the bytes read, before it is decrypted. `files`: where the folder's files
// are found (null: the real folders).
PackageStatus loadPackage(const std::filesystem::path& resourceDir, const Passphrase& passphrase, PackageLists* out,
                          std::string* error, const ListedFiles* listed = nullptr,
                          const CatalogueFiles* files = nullptr);
// The same with a passphrase the caller keeps (null: no setting).
PackageStatus loadPackage(const std::filesystem::path& resourceDir, const std::string* passphrase, PackageLists* out,
                          std::string* error);

// The same with the passphrase asked of `source` when a package is there.
PackageStatus loadPackage(const std::filesystem::path& resourceDir, const PassphraseSource& source, PackageLists* out,
                          std::string* error, const ListedFiles* listed = nullptr,
                          const CatalogueFiles* files = nullptr);

// What a package holds besides its images, for a reader that looks at each image once.
struct PackageIndex {
  std::size_t imageCount = 0;
  std::vector<std::string> names;
  std::vector<std::uint64_t> lengths;
};

// Called with each image in turn; the bytes are valid only during the call.
using ImageVisitor = std::function<void(std::size_t index, std::span<const std::uint8_t> image)>;

// Loads the package as loadPackage does, with the same status and error for every folder, but
// hands the images to `visit` one at a time, in order, each read into the buffer of the one
// before, so no more than one image is held. The images are read before the names and
// lengths: on any status but Loaded, whatever was visited belongs to no catalogue. The
// passphrase is wiped as loadPackage wipes it.
PackageStatus visitPackage(const std::filesystem::path& resourceDir, const Passphrase& passphrase,
                           const ImageVisitor& visit, PackageIndex* out, std::string* error,
                           const ListedFiles* listed = nullptr, const CatalogueFiles* files = nullptr);
// The same with a passphrase the caller keeps (null: no setting).
PackageStatus visitPackage(const std::filesystem::path& resourceDir, const std::string* passphrase,
                           const ImageVisitor& visit, PackageIndex* out, std::string* error);

// The same with the passphrase asked of `source` when a package is there.
PackageStatus visitPackage(const std::filesystem::path& resourceDir, const PassphraseSource& source,
                           const ImageVisitor& visit, PackageIndex* out, std::string* error,
                           const ListedFiles* listed = nullptr, const CatalogueFiles* files = nullptr);

// Writes the three files into `outDir`, named so that the lookup lists them in the right order.
// Refuses two images of one name and a name the package cannot keep as it is, before anything
// is written; makes `outDir` only once the files are sealed, and takes away what it made when the
// writing fails. The passphrase is wiped before this returns.
bool writePackage(const std::filesystem::path& outDir, const PackageLists& lists, const Passphrase& passphrase,
                  std::string* error);

// Whether an image name comes back from the package's list of names exactly as it went in;
// `why` says what is wrong with it otherwise.
bool packageNameStorable(const std::string& name, std::string* why);

}  // namespace camfw::package
