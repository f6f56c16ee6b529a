// camfw catalogue lists the catalogue with each image looked at once and let go. What it lists
// must be what the updater's own loading (every image kept) gives for the same folder: the same
// source, names, lengths, entries, problems, package error and log lines, for plain images and
// packages, good and refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PackageTestSupport.h"
#include "package/Aes.h"
#include "package/Catalogue.h"
#include "package/EncryptedPackage.h"
#include "package/KeyedArchive.h"
#include "package/SyntheticImage.h"

namespace camfw {
namespace {

using package::test::Bytes;
using package::test::kKeyText;
using package::test::kPassphrase;
using package::test::readFile;
using package::test::writeFile;
namespace fs = std::filesystem;

// vid, pid and seed are derived from the version, so each version gives its own entry: 0x0120
// yields vid 0x1120 and pid 0x2120. An entry attached to the wrong image therefore shows in the
// comparison.
Bytes image(std::uint16_t version, std::uint32_t base = 0, std::size_t flashLength = 0x4000) {
  SyntheticImageSpec params;
  params.firmwareVersion = version;
  params.vid = static_cast<std::uint16_t>(0x1000 + version);
  params.pid = static_cast<std::uint16_t>(0x2000 + version);
  params.base = base;
  params.flashLength = flashLength;
  params.seed = version;
  return makeSyntheticImage(params);
}

package::PackageLists listsOf(const std::vector<std::pair<std::string, Bytes>>& files) {
  package::PackageLists lists;
  // The three lists run in parallel by index, and the lengths come from the real bytes. Cases that
  // need a mismatch change the lists or files afterwards.
  for (const auto& [name, bytes] : files) {
    lists.names.push_back(name);
    lists.lengths.push_back(bytes.size());
    lists.images.push_back(bytes);
  }
  return lists;
}

// A large image with a header, then images whose entries depend on their own length: an image
// read over the bytes of the one before must come out as itself.
package::PackageLists mixedLists() {
  // The order matters: the 0x30000-byte image comes first, so remains of it would show in the much
  // shorter ones after it. There are seven entries, the count the package cases expect.
  return listsOf({{"QT40615_v0120.bin", image(0x0120, 0, 0x30000)},
                  {"EEPROM.bin", makeSyntheticEepromImage({})},
                  {"short.bin", Bytes{1, 2}},
                  {"empty.bin", Bytes{}},
                  {"high-base.bin", image(0x0121, 0xE000)},
                  {"QT4061R.bin", image(0x0110)},
                  {"prefix-only.bin", Bytes{0, 0, 0, 0}}});
}

// The same property list in XML form.
Bytes asXml(const Bytes& binary) {
  // Both the tree and the XML text belong to the caller here, so the text is copied into out
  // before each is released with its own libplist call.
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(binary.data()), static_cast<std::uint32_t>(binary.size()), &root);
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  Bytes out(xml, xml + length);
  plist_to_xml_free(xml);
  plist_free(root);
  return out;
}

// Keeps what a loader returned together with what it wrote to stderr, so that both can be
// compared.
struct Loaded {
  Catalogue catalogue;
  std::string log;
};

// Takes the loader as a function pointer, so both loaders run under exactly the same capture.
Loaded loadWith(Catalogue (*load)(const CatalogueOptions&), const CatalogueOptions& options) {
  // GoogleTest allows one stderr capture at a time, so it has to be ended before the next load
  // starts. The load runs while r is initialised, between the two capture calls.
  testing::internal::CaptureStderr();
  Loaded r{load(options), {}};
  r.log = testing::internal::GetCapturedStderr();
  return r;
}

// A resource folder of its own, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::path(testing::TempDir()) / "catalogue-entries-XXXXXX").string();
    // On failure dir stays empty, which the test checks before it uses the folder.
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~Folder() {
    std::error_code ec;
    // An empty dir means that nothing was created, so nothing is removed. A failed removal is
    // ignored, as a destructor must not throw.
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  void writeOpt(const std::string& name, const Bytes& bytes) const {
    // Does nothing when the directory exists, so a case can write several files one after another.
    fs::create_directories(dir / "Opt");
    writeFile(dir / "Opt" / name, bytes);
  }
  void writePackage(const package::PackageLists& lists, const fs::path& where) const {
    std::string error;
    // ASSERT returns from this function only and needs it to return void. The case goes on after a
    // failed write, with the failure recorded.
    ASSERT_TRUE(package::writePackage(where, lists, kPassphrase, &error)) << error;
  }

  fs::path dir;
};

// Each case fills a fresh folder, loads it with both loaders and compares the results. The
// expected source and count are checked against the full loader; the listing is then held to
// whatever that loader gave.
TEST(CatalogueEntries, ListTheCatalogueAsLoadingEveryImageDoes) {
  const struct {
    const char* what;
    CatalogueSource source;  // and how many images are listed, so no case compares two empty lists
    std::size_t listed;
    std::function<void(const Folder&)> make;
    // Cases that leave this out use the right passphrase; nullopt stands for no setting at all.
    std::optional<std::string> passphrase = kPassphrase;
  } cases[] = {
      {"an empty folder", CatalogueSource::None, 0, [](const Folder&) {}},
      {"plain images, with and without headers, in lookup order", CatalogueSource::Opt, 5,
       [](const Folder& t) {
         // Written before a.BIN on purpose, so that creation order and name order differ. Five
         // files are listed: .bin, .BIN and .Bin count, while .bIn does not.
         t.writeOpt("b.bin", image(0x0102, 0, 0x30000));
         t.writeOpt("a.BIN", image(0x0101));
         t.writeOpt("c.Bin", makeSyntheticEepromImage({}));
         t.writeOpt("d.bin", Bytes{1, 2, 3});
         t.writeOpt("e.bin", image(0x0103, 0xE000));
         t.writeOpt("f.bIn", image(0x0104));  // no image: another mix of case
       }},
      {"plain images some of which cannot be read", CatalogueSource::Opt, 3,
       [](const Folder& t) {
         t.writeOpt("a.bin", image(0x0101));
         // A dangling link, a pipe and a folder, all named like images, must drop out in both
         // loaders. That leaves a.bin, c.bin and f.bin, the three expected; c.bin is a single byte
         // but can still be read.
         fs::create_symlink(t.dir / "nowhere.bin", t.dir / "Opt/b.bin");
         t.writeOpt("c.bin", Bytes{9});
         ASSERT_EQ(mkfifo((t.dir / "Opt/d.bin").c_str(), 0600), 0);
         fs::create_directories(t.dir / "Opt/e.bin");
         t.writeOpt("f.bin", image(0x0106));
       }},
      {"plain images beside a damaged package", CatalogueSource::Opt, 1,
       [](const Folder& t) {
         t.writeOpt("fw.bin", image(0x0100));
         // Forty bytes are not a whole number of 16-byte blocks, so they cannot be the output of
         // padded AES. The plain image must still be listed, and the package error must be the
         // same in both loaders.
         for (const char* f : {"1-images.resource", "2-names.resource", "3-lengths.resource"}) {
           writeFile(t.dir / f, Bytes(40, 0x5A));
         }
       }},
      {"a package", CatalogueSource::Package, 7, [](const Folder& t) { t.writePackage(mixedLists(), t.dir); }},
      {"a package with names that cannot be offered", CatalogueSource::Package, 6,
       [](const Folder& t) {
         package::PackageLists lists = mixedLists();
         // Three names cannot be offered: these two replacements and the appended one with a
         // right-to-left override character. Of seven images plus two appended ones, six remain.
         // The images and lengths stay in step, so the good name at the end checks that skipped
         // entries do not shift later ones.
         lists.names[1] = "a.bin\nKERNEL==\"*\", MODE=\"0666\"\n#_QT40615.bin";
         lists.names[4] = "\x1b[2J.bin";
         lists.names.push_back("QT40615\xe2\x80\xae.bin");
         lists.images.push_back(image(0x0100));
         lists.lengths.push_back(lists.images.back().size());
         lists.names.push_back("QT40615_late.bin");
         lists.images.push_back(image(0x0108));
         lists.lengths.push_back(lists.images.back().size());
         t.writePackage(lists, t.dir);
       }},
      {"a package of no images", CatalogueSource::Package, 0, [](const Folder& t) { t.writePackage({}, t.dir); }},
      {"a package whose images archive is XML", CatalogueSource::Package, 7,
       [](const Folder& t) {
         // Only the images file is replaced, encrypted again under the same key text; the names
         // and lengths stay as written.
         const package::PackageLists lists = mixedLists();
         t.writePackage(lists, t.dir);
         writeFile(t.dir / "1-images.resource",
                   aes::encryptWithString(asXml(package::archiveDataList(lists.images).value()), kKeyText).value());
       }},
      {"a package under another passphrase", CatalogueSource::None, 0,
       [](const Folder& t) { t.writePackage(mixedLists(), t.dir); }, std::string("wrongpass_76543210")},
      {"a package and no passphrase setting", CatalogueSource::None, 0,
       [](const Folder& t) { t.writePackage(mixedLists(), t.dir); }, std::nullopt},
      // Refused only after every image was read.
      {"a package whose names file is damaged", CatalogueSource::None, 0,
       [](const Folder& t) {
         // Flips a single bit in the last byte, so the file keeps its length and the images file
         // remains intact.
         t.writePackage(mixedLists(), t.dir);
         Bytes names = readFile(t.dir / "2-names.resource");
         names.back() ^= 0x01;
         writeFile(t.dir / "2-names.resource", names);
       }},
      {"a package with more images than names", CatalogueSource::None, 0,
       [](const Folder& t) {
         package::PackageLists lists = mixedLists();
         // The full package is written first, then a shorter one into a subfolder, whose names and
         // lengths files replace the originals. The result has seven images but only six names and
         // lengths.
         t.writePackage(lists, t.dir);
         lists.images.pop_back();
         lists.names.pop_back();
         lists.lengths.pop_back();
         t.writePackage(lists, t.dir / "fewer");
         // copy_file reports an error for an existing target unless told to overwrite it, and the
         // full package has already put these files there.
         fs::copy_file(t.dir / "fewer/2-names.resource", t.dir / "2-names.resource",
                       fs::copy_options::overwrite_existing);
         fs::copy_file(t.dir / "fewer/3-lengths.resource", t.dir / "3-lengths.resource",
                       fs::copy_options::overwrite_existing);
       }},
      {"a package whose images file is cut short", CatalogueSource::None, 0,
       [](const Folder& t) {
         t.writePackage(mixedLists(), t.dir);
         // 4096 is a multiple of 16, so the encrypted data still ends on a block boundary and its
         // length alone does not give the cut away.
         fs::resize_file(t.dir / "1-images.resource", fs::file_size(t.dir / "1-images.resource") - 4096);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case and removed at the end of the loop pass, so no files carry over
    // into the next one.
    const Folder folder;
    ASSERT_FALSE(folder.dir.empty());
    c.make(folder);
    // A passphrase setting is wiped after its first use: each loader gets its own.
    const auto options = [&] {
      return CatalogueOptions{folder.dir, c.passphrase ? package::Passphrase(*c.passphrase) : package::Passphrase(),
                              true};
    };
    // Both loaders read the same unchanged folder, one after the other, so a difference can only
    // come from the loaders.
    const Loaded all = loadWith(loadCatalogue, options());
    const Loaded listed = loadWith(loadCatalogueEntries, options());
    const Catalogue& a = all.catalogue;
    const Catalogue& b = listed.catalogue;

    // Without these two fixed expectations, both loaders could fail in the same way and still
    // agree.
    EXPECT_EQ(a.source, c.source);
    EXPECT_EQ(a.UnzippedBinFileNames.size(), c.listed);
    EXPECT_EQ(b.source, a.source);
    EXPECT_EQ(b.present, a.present);
    EXPECT_EQ(b.forceUpdate, a.forceUpdate);
    EXPECT_EQ(b.UnzippedBinFileNames, a.UnzippedBinFileNames);
    EXPECT_EQ(b.UnzippedBinFileByteLengths, a.UnzippedBinFileByteLengths);
    // ASSERT, because the loop below indexes both lists up to the size of the first.
    ASSERT_EQ(b.myDevicesInfo.size(), a.myDevicesInfo.size());
    for (std::size_t i = 0; i < a.myDevicesInfo.size(); ++i) {
      ASSERT_EQ(b.myDevicesInfo[i].has_value(), a.myDevicesInfo[i].has_value()) << i;
      // An image without a readable header has no entry; once both sides agree on that, there is
      // nothing to dereference.
      if (!a.myDevicesInfo[i]) continue;
      EXPECT_EQ(b.myDevicesInfo[i]->firmwareVersion(), a.myDevicesInfo[i]->firmwareVersion()) << i;
      EXPECT_EQ(b.myDevicesInfo[i]->vid(), a.myDevicesInfo[i]->vid()) << i;
      EXPECT_EQ(b.myDevicesInfo[i]->pid(), a.myDevicesInfo[i]->pid()) << i;
    }
    EXPECT_EQ(b.eepromVersions, a.eepromVersions);
    EXPECT_EQ(b.problems, a.problems);
    EXPECT_EQ(b.packageError, a.packageError);
    EXPECT_EQ(listed.log, all.log);
    // The one intended difference between the loaders: the listing keeps no image bytes.
    EXPECT_TRUE(b.UnzippedBinFileData.empty());
  }
}

}  // namespace
}  // namespace camfw
