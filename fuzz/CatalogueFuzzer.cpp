// The catalogue loader over a resource folder made from the input: the encrypted three-file
// package (sealed with the passphrase by the harness, so the loader gets past the cipher to the
// archives, or taken as it is) and plain images in Opt. The folder is held in memory and handed
// to the loader in place of the real one: it lists, opens, bounds and reads its files through the
// same code as for a real folder, without a file made or removed per input.
//
// Input: one byte of flags, then the files, split by the part separator:
//   bits 0-1  0: the first three files are the package's plaintext archives, sealed here
//             1: the first three files are the package's files as they are
//             2: every file is an image in Opt
//             3: the first three as for 0, the rest are images in Opt
//   bit 2     no passphrase setting
//   bit 3     a fourth file of type "resource" beside the package
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>

#include "FuzzSupport.h"
#include "package/Aes.h"
#include "package/Catalogue.h"
#include "package/CatalogueFiles.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string kPassphrase = "zqxjvkwpm_48151623";
const std::string kKeyText = "enF4anZrd3BtXzQ4MTUxNjIz";  // Base64 of the passphrase
constexpr std::size_t kMaxExpansion = 4;                  // as the archive readers promise
const fs::path kResources = "/res";                       // short: every lookup compares it

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<camfw::fuzz::Part> parts = camfw::fuzz::splitParts(data + 1, size - 1);
  const unsigned mode = flags & 3u;

  // Everything an input makes goes when it is done, so libFuzzer sees as many frees as
  // allocations and never runs an input again to look for a leak.
  camfw::package::MemoryFiles files;
  static const char* const kNames[3] = {"1-images.resource", "2-names.resource", "3-lengths.resource"};
  std::size_t firstImage = 0;
  std::uint64_t packageBytes = 0;
  if (mode != 2) {
    for (std::size_t i = 0; i < 3; ++i) {
      const camfw::fuzz::Part plain = i < parts.size() ? parts[i] : camfw::fuzz::Part{};
      Bytes file(plain.begin(), plain.end());
      if (mode != 1) {
        // A mutation mostly changes one file: the others are sealed as for the input before.
        // Each buffer here replaces one of the same place, so an input still frees as many as it
        // allocates.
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
      files.put(kResources.native() + '/' + kNames[i], std::move(file));
    }
    firstImage = 3;
  }
  if (mode >= 2) {
    for (std::size_t i = mode == 2 ? 0 : firstImage; i < parts.size(); ++i) {
      files.put(kResources.native() + "/Opt/image-" + std::to_string(i) + ".bin",
                Bytes(parts[i].begin(), parts[i].end()));
    }
  }
  if ((flags & 8u) != 0) files.put(kResources.native() + "/4-extra.resource", Bytes{});
  // The folder is there even when the input names no file in it.
  files.put(kResources.native() + "/notes.txt", Bytes{});

  camfw::CatalogueOptions options;
  options.resourceDir = kResources;
  options.files = &files;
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
