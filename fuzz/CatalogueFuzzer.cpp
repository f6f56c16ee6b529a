// The catalogue loader over a resource folder made from the input: the encrypted three-file
// package (sealed with the passphrase by the harness, so the loader gets past the cipher to the
// archives, or taken as it is) and plain images in Opt.
//
// Input: one byte of flags, then the files, split by the part separator:
//   bits 0-1  0: the first three files are the package's plaintext archives, sealed here
//             1: the first three files are the package's files as they are
//             2: every file is an image in Opt
//             3: the first three as for 0, the rest are images in Opt
//   bit 2     no passphrase setting
//   bit 3     a fourth file of type "resource" beside the package
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "package/Aes.h"
#include "package/Catalogue.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string kPassphrase = "zqxjvkwpm_48151623";
const std::string kKeyText = "enF4anZrd3BtXzQ4MTUxNjIz";  // Base64 of the passphrase
constexpr std::size_t kMaxExpansion = 4;                  // as the archive readers promise

// One resource folder for the whole run, in memory-backed storage where there is some. Each
// input only writes the files that differ from the last input's and removes those it lacks, so
// the loader still lists and reads real files, without a folder made and unmade per input.
struct Folder {
  fs::path root;
  fs::path resources;
  std::map<fs::path, Bytes> written;  // what the folder holds now

  void put(const fs::path& path, Bytes bytes) {
    auto at = written.find(path);
    if (at != written.end() && at->second == bytes) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CAMFW_FUZZ_CHECK(out.good());
    written[path] = std::move(bytes);
  }

  // Takes away the files of the last input that this one does not have.
  void keepOnly(const std::map<fs::path, Bytes>& wanted) {
    for (auto it = written.begin(); it != written.end();) {
      if (wanted.count(it->first) != 0) {
        ++it;
        continue;
      }
      std::error_code ec;
      fs::remove(it->first, ec);
      CAMFW_FUZZ_CHECK(!ec);
      it = written.erase(it);
    }
  }
};

Folder* gFolder = nullptr;

void removeFolder() {
  std::error_code ec;
  if (gFolder != nullptr) fs::remove_all(gFolder->root, ec);
}

fs::path scratchParent() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (gFolder != nullptr) return 0;
  std::string folder = (scratchParent() / "camfw-fuzz-catalogue-XXXXXX").string();
  CAMFW_FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
  gFolder = new Folder{folder, fs::path(folder) / "resources", {}};
  std::error_code ec;
  fs::create_directories(gFolder->resources / "Opt", ec);
  CAMFW_FUZZ_CHECK(!ec);
  std::atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  LLVMFuzzerInitialize(nullptr, nullptr);
  const std::uint8_t flags = data[0];
  const std::vector<camfw::fuzz::Part> parts = camfw::fuzz::splitParts(data + 1, size - 1);
  const unsigned mode = flags & 3u;
  const fs::path& resources = gFolder->resources;

  std::map<fs::path, Bytes> files;
  static const char* const kNames[3] = {"1-images.resource", "2-names.resource", "3-lengths.resource"};
  std::size_t firstImage = 0;
  std::uint64_t packageBytes = 0;
  if (mode != 2) {
    for (std::size_t i = 0; i < 3; ++i) {
      const camfw::fuzz::Part plain = i < parts.size() ? parts[i] : camfw::fuzz::Part{};
      Bytes file(plain.begin(), plain.end());
      if (mode != 1) {
        // A mutation mostly changes one file: the others are sealed as for the input before.
        static Bytes lastPlain[3];
        static Bytes lastSealed[3];
        if (lastSealed[i].empty() || lastPlain[i] != file) {
          std::optional<Bytes> sealed = camfw::aes::encryptWithString(file, kKeyText);
          CAMFW_FUZZ_CHECK(sealed.has_value());
          lastPlain[i] = file;
          lastSealed[i] = std::move(*sealed);
        }
        file = lastSealed[i];
      }
      packageBytes += file.size();
      files[resources / kNames[i]] = std::move(file);
    }
    firstImage = 3;
  }
  if (mode >= 2) {
    for (std::size_t i = mode == 2 ? 0 : firstImage; i < parts.size(); ++i) {
      files[resources / "Opt" / ("image-" + std::to_string(i) + ".bin")] = Bytes(parts[i].begin(), parts[i].end());
    }
  }
  if ((flags & 8u) != 0) files[resources / "4-extra.resource"] = Bytes{};
  gFolder->keepOnly(files);
  for (auto& [path, bytes] : files) gFolder->put(path, std::move(bytes));

  camfw::CatalogueOptions options;
  options.resourceDir = resources;
  if ((flags & 4u) == 0) options.passphrase = kPassphrase;
  const camfw::Catalogue catalogue = camfw::loadCatalogue(options);

  // One index addresses all four lists, whatever the files held.
  CAMFW_FUZZ_CHECK(catalogue.UnzippedBinFileData.size() == catalogue.UnzippedBinFileNames.size());
  CAMFW_FUZZ_CHECK(catalogue.UnzippedBinFileByteLengths.size() == catalogue.UnzippedBinFileNames.size());
  CAMFW_FUZZ_CHECK(catalogue.myDevicesInfo.size() == catalogue.UnzippedBinFileNames.size());
  CAMFW_FUZZ_CHECK(catalogue.present || catalogue.UnzippedBinFileNames.empty());
  if (catalogue.source == camfw::CatalogueSource::Opt) {
    CAMFW_FUZZ_CHECK(catalogue.forceUpdate);
    // Plain images are indexed, not held: each is read again, as it was indexed, for a camera.
    CAMFW_FUZZ_CHECK(catalogue.UnzippedBinFileSources.size() == catalogue.UnzippedBinFileNames.size());
    for (std::size_t i = 0; i < catalogue.UnzippedBinFileData.size(); ++i) {
      CAMFW_FUZZ_CHECK(catalogue.UnzippedBinFileData[i].empty());
      std::string why;
      const auto image = camfw::catalogueImage(catalogue, i, &why);
      CAMFW_FUZZ_CHECK(image && catalogue.UnzippedBinFileByteLengths[i] == image->size());
    }
  }
  if (catalogue.source == camfw::CatalogueSource::Package) {
    // The package is decoded to a bounded multiple of what it holds.
    const std::uint64_t images =
        std::accumulate(catalogue.UnzippedBinFileData.begin(), catalogue.UnzippedBinFileData.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const Bytes& image) { return sum + image.size(); });
    CAMFW_FUZZ_CHECK(images <= kMaxExpansion * packageBytes);
    CAMFW_FUZZ_CHECK(catalogue.packageError.empty());
  }
  if (catalogue.source == camfw::CatalogueSource::None) {
    CAMFW_FUZZ_CHECK(!catalogue.present);
  }
  return 0;
}
