// A resource folder held in memory loads as the same folder on disk does: the fuzz harness
// reads catalogues that way, and what it finds must be what a real folder would give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "package/Catalogue.h"
#include "package/CatalogueFiles.h"
#include "package/EncryptedPackage.h"
#include "package/ImageFile.h"
#include "package/SyntheticImage.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both the packages written by the folders below and the two loads use this one value, so a
// package folder fails to open only where its files were not written by writePackage.
constexpr const char* kPassphrase = "memfolder_76543210";

// Images differ by version alone, so the version comparison in the test can tell which image an
// entry came from.
Bytes image(std::uint16_t version) {
  camfw::SyntheticImageSpec params;
  params.firmwareVersion = version;
  params.flashLength = 0x4000;
  return camfw::makeSyntheticImage(params);
}

// An output stream does not create folders, so the parent comes first. Empty bytes still leave a
// file of length zero, as opening the stream creates it.
void write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same files, read back from the folder into memory.
void mirror(const fs::path& dir, camfw::package::MemoryFiles* files) {
  // The walk goes into subfolders, and each file is stored under its full path below dir. The
  // in-memory load must therefore be given the same dir as its resourceDir.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    // Folders are not stored themselves: Opt/folder.bin exists in memory only as part of the path
    // of inside.bin.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The stream-buffer iterator takes raw bytes, whitespace included; the empty braces are its
    // end-of-stream mark.
    files->put(entry.path(), Bytes(std::istreambuf_iterator<char>(in), {}));
  }
}

// make fills a fresh, empty folder. It returns void because the ASSERT macros used inside it need
// a function without a result.
struct Folder {
  const char* name;
  std::function<void(const fs::path& dir)> make;
};

const Folder kFolders[] = {
    {"plain images, one without a header, one empty, one a folder",
     [](const fs::path& dir) {
       write(dir / "Opt" / "cam_a.bin", image(0x0120));
       write(dir / "Opt" / "cam_b.BIN", image(0x0100));
       write(dir / "Opt" / "noise.bin", Bytes(300, 0x5A));
       write(dir / "Opt" / "empty.bin", {});
       // write creates folder.bin as the parent of inside.bin, which gives a folder whose name
       // looks like an image.
       write(dir / "Opt" / "folder.bin" / "inside.bin", image(0x0130));
       write(dir / "Opt" / "notes.txt", Bytes(10, 'x'));
     }},
    {"a plain image too large for a camera",
     [](const fs::path& dir) {
       // One byte above the limit is the smallest size that counts as too large.
       write(dir / "Opt" / "huge.bin", Bytes(camfw::package::kMaxImageFileSize + 1, 0));
       write(dir / "Opt" / "cam.bin", image(0x0120));
     }},
    {"the package",
     [](const fs::path& dir) {
       camfw::package::PackageLists lists;
       // The three lists run in parallel: index 1 is 64 bytes of value 1, named noise.bin, with
       // length 64. The first length is read from images, so images has to be filled before
       // lengths.
       lists.images = {image(0x0120), Bytes(64, 1)};
       lists.names = {"cam.bin", "noise.bin"};
       lists.lengths = {lists.images[0].size(), 64};
       std::string error;
       ASSERT_TRUE(camfw::package::writePackage(dir, lists, kPassphrase, &error)) << error;
     }},
    {"the package with a fourth resource file",
     [](const fs::path& dir) {
       camfw::package::PackageLists lists;
       lists.images = {image(0x0120)};
       lists.names = {"cam.bin"};
       lists.lengths = {lists.images[0].size()};
       std::string error;
       ASSERT_TRUE(camfw::package::writePackage(dir, lists, kPassphrase, &error)) << error;
       // Added after writePackage, beside the files it wrote. What matters is that both loads
       // judge the extra file alike.
       write(dir / "4-extra.resource", Bytes(16, 0));
     }},
    {"a package file that does not decrypt",
     [](const fs::path& dir) {
       write(dir / "1-images.resource", Bytes(48, 7));
       write(dir / "2-names.resource", Bytes(32, 7));
       write(dir / "3-lengths.resource", Bytes(17, 7));
     }},
};

TEST(CatalogueFiles, AFolderInMemoryLoadsAsTheSameFolderOnDisk) {
  for (const Folder& folder : kFolders) {
    SCOPED_TRACE(folder.name);
    // mkdtemp replaces the six X characters in place, so it needs a writable string; afterwards
    // pattern holds the name of the new folder.
    std::string pattern = (fs::path(testing::TempDir()) / "memory-folder-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    folder.make(dir);
    camfw::package::MemoryFiles memory;
    mirror(dir, &memory);

    camfw::CatalogueOptions onDisk;
    onDisk.resourceDir = dir;
    // Each load gets a Passphrase of its own. A copy would share its buffer, and the first load's
    // wipe would leave the second without one.
    onDisk.passphrase = camfw::package::Passphrase(std::string(kPassphrase));
    camfw::CatalogueOptions inMemory;
    inMemory.resourceDir = dir;
    inMemory.passphrase = camfw::package::Passphrase(std::string(kPassphrase));
    inMemory.files = &memory;
    const camfw::Catalogue a = camfw::loadCatalogue(onDisk);
    const camfw::Catalogue b = camfw::loadCatalogue(inMemory);
    inMemory.passphrase = camfw::package::Passphrase(std::string(kPassphrase));  // loading wiped it
    const camfw::Catalogue entries = camfw::loadCatalogueEntries(inMemory);
    fs::remove_all(dir);  // the memory's catalogue reads nothing from disk

    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.UnzippedBinFileNames, b.UnzippedBinFileNames);
    EXPECT_EQ(a.UnzippedBinFileByteLengths, b.UnzippedBinFileByteLengths);
    EXPECT_EQ(a.UnzippedBinFileData, b.UnzippedBinFileData);
    // Problem lists are compared whole, so the wording and the order of the messages have to agree
    // too.
    EXPECT_EQ(a.problems, b.problems);
    EXPECT_EQ(a.packageError, b.packageError);
    EXPECT_EQ(a.problems, entries.problems);
    EXPECT_EQ(a.UnzippedBinFileNames, entries.UnzippedBinFileNames);
    // Fatal, because the loop below indexes b by the size of a.
    ASSERT_EQ(a.myDevicesInfo.size(), b.myDevicesInfo.size());
    for (std::size_t i = 0; i < a.myDevicesInfo.size(); ++i) {
      // An image without a header has an empty entry on both sides; the check below keeps those
      // from being dereferenced.
      EXPECT_EQ(a.myDevicesInfo[i].has_value(), b.myDevicesInfo[i].has_value());
      if (a.myDevicesInfo[i] && b.myDevicesInfo[i]) {
        EXPECT_EQ(a.myDevicesInfo[i]->firmwareVersion(), b.myDevicesInfo[i]->firmwareVersion());
      }
      std::string why;
      // Images with an empty entry must be readable too, not just those with a version.
      EXPECT_NE(camfw::catalogueImage(b, i, &why), nullptr) << why;
    }
  }
}

}  // namespace
