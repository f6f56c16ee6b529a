// Catalogue loading: which files count as plain images and in what order, the fall-through
// to the package, and entries that stay aligned with their images.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "package/Catalogue.h"
#include "package/EncryptedPackage.h"
#include "package/SyntheticImage.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packages are written with this value, and load uses it unless a test passes another or none.
constexpr const char* kPassphrase = "testpkgab_01234567";

// A base other than 0 makes an image whose entry comes out empty, as 0xE000 does in the header
// test below.
Bytes image(std::uint16_t version, std::uint32_t base = 0) {
  camfw::SyntheticImageSpec params;
  params.firmwareVersion = version;
  params.base = base;
  params.flashLength = 0x4000;
  return camfw::makeSyntheticImage(params);
}

class CatalogueTest : public testing::Test {
 protected:
  // A failed ASSERT here makes the framework skip the test body, so no test runs without its own
  // folder.
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "catalogue-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // The error_code overload keeps a failed clean-up from throwing out of the fixture.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Paths are relative to the test's folder. An existing file is truncated and replaced, which the
  // test of changed images relies on.
  void write(const fs::path& relative, const Bytes& bytes) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream out(dir_ / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writePackage(const camfw::package::PackageLists& lists) {
    std::string error;
    ASSERT_TRUE(camfw::package::writePackage(dir_, lists, kPassphrase, &error)) << error;
  }
  // Without a value, the options carry a default-made Passphrase, which is how a run with no
  // passphrase is tested. Each call builds a new one, since loading wipes it.
  camfw::Catalogue load(std::optional<std::string> passphrase = std::string(kPassphrase), bool log = false) {
    return camfw::loadCatalogue(
        {dir_, passphrase ? camfw::package::Passphrase(*passphrase) : camfw::package::Passphrase(), log});
  }
  // Loads with logging asked for and standard error captured.
  camfw::Catalogue load(std::string* log, std::optional<std::string> passphrase = std::string(kPassphrase)) {
    // Capture has to begin before the load and end after it, so that the log holds what this one
    // load printed and nothing of the set-up.
    testing::internal::CaptureStderr();
    camfw::Catalogue c = load(std::move(passphrase), true);
    *log = testing::internal::GetCapturedStderr();
    return c;
  }

  fs::path dir_;
};

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t countOf(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Fills the three lists in step, taking each length from the bytes themselves, so the package is
// consistent and a refusal has some other cause.
camfw::package::PackageLists packageOf(const std::vector<std::pair<std::string, Bytes>>& files) {
  camfw::package::PackageLists lists;
  for (const auto& [name, bytes] : files) {
    lists.names.push_back(name);
    lists.lengths.push_back(bytes.size());
    lists.images.push_back(bytes);
  }
  return lists;
}

struct LookupCase {
  const char* name;
  std::vector<std::string> files;  // in Opt
  std::vector<std::string> expected;
};

// The framework finds this by argument type and prints the case name in failures instead of the
// raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupTest : public CatalogueTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, PlainImagesInExtensionThenNameOrder) {
  // All files hold the same valid image, so the name alone decides what is listed and where.
  for (const std::string& f : GetParam().files) write(fs::path("Opt") / f, image(0x0100));
  const camfw::Catalogue c = load();
  EXPECT_EQ(c.UnzippedBinFileNames, GetParam().expected);
  // Images from Opt set forceUpdate; an Opt folder with no matching name must leave all three
  // fields as for no catalogue at all.
  if (GetParam().expected.empty()) {
    EXPECT_EQ(c.source, camfw::CatalogueSource::None);
    EXPECT_FALSE(c.present);
    EXPECT_FALSE(c.forceUpdate);
  } else {
    EXPECT_EQ(c.source, camfw::CatalogueSource::Opt);
    EXPECT_TRUE(c.present);
    EXPECT_TRUE(c.forceUpdate);
  }
  // The lists are indexed together, so they must have equal lengths even when nothing was found.
  EXPECT_EQ(c.UnzippedBinFileData.size(), c.UnzippedBinFileNames.size());
  EXPECT_EQ(c.UnzippedBinFileByteLengths.size(), c.UnzippedBinFileNames.size());
  EXPECT_EQ(c.myDevicesInfo.size(), c.UnzippedBinFileNames.size());
}

// The expected order is all .BIN files, then .bin, then .Bin, sorted by name inside each group. In
// SortedWithinEachLookup a.Bin therefore comes after b.bin, although its name sorts first. Other
// mixes of case, such as .bIn, match none of the three.
const LookupCase kLookupCases[] = {
    {"UpperBeforeLower", {"one.bin", "two.BIN"}, {"two.BIN", "one.bin"}},
    {"SortedWithinEachLookup",
     {"b.bin", "c.Bin", "a.bin", "B.BIN", "A.BIN", "a.Bin"},
     {"A.BIN", "B.BIN", "a.bin", "b.bin", "a.Bin", "c.Bin"}},
    {"OtherCaseMixesAreNotImages", {"x.bIn", "y.BiN", "z.bIN", "w.BIn"}, {}},
    {"OtherExtensionsAreNotImages", {"fw.binx", "fw.bin.txt", "bin", "fw.hex"}, {}},
    {"ImagesAmongOtherFiles", {"readme.txt", "fw.bIn", "fw.Bin"}, {"fw.Bin"}},
};

// The case name becomes part of the test name, where the framework accepts no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Opt, LookupTest, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& i) { return std::string(i.param.name); });

// Not even Opt exists here. A missing source is no problem, so nothing may be logged.
TEST_F(CatalogueTest, EmptyFolderGivesNoCatalogue) {
  std::string log;
  const camfw::Catalogue c = load(&log);
  EXPECT_EQ(c.source, camfw::CatalogueSource::None);
  EXPECT_FALSE(c.present);
  EXPECT_FALSE(c.forceUpdate);
  EXPECT_TRUE(c.UnzippedBinFileNames.empty());
  EXPECT_TRUE(c.myDevicesInfo.empty());
  EXPECT_EQ(log, "");
}

TEST_F(CatalogueTest, EntryTakesVersionAndIdsFromTheHeader) {
  camfw::SyntheticImageSpec params;
  params.firmwareVersion = 0x1720;
  params.vid = 0x0102;
  params.pid = 0x0304;
  write("Opt/fw.bin", camfw::makeSyntheticImage(params));
  const camfw::Catalogue c = load();
  ASSERT_EQ(c.myDevicesInfo.size(), 1u);
  ASSERT_TRUE(c.myDevicesInfo[0].has_value());
  // The header fields are checked in decimal: 0x1720 is 5920, 0x0102 is 258 and 0x0304 is 772.
  EXPECT_EQ(c.myDevicesInfo[0]->firmwareVersion(), 5920);
  EXPECT_EQ(c.myDevicesInfo[0]->vid(), 258);
  EXPECT_EQ(c.myDevicesInfo[0]->pid(), 772);
  // The file is four bytes longer than the flash length given in the spec, and the catalogue lists
  // the length of the file.
  EXPECT_EQ(c.UnzippedBinFileByteLengths[0], 4u + params.flashLength);
}

// An EEPROM image has no serial-flash header by nature: it is listed as an EEPROM image with its
// version, not as a problem. Bytes that merely begin like one but are too short are a problem.
TEST_F(CatalogueTest, ImageWithoutHeaderKeepsItsPlaceWithAnEmptyEntry) {
  write("Opt/a.bin", image(0x0101));
  // A full-size image, but with its base moved to 0xE000 no header is found, so it is listed with
  // an empty entry and one problem.
  write("Opt/b.bin", image(0x0102, 0xE000));
  write("Opt/c.bin", image(0x0103));
  write("Opt/d.bin", Bytes{1, 2, 3});
  camfw::SyntheticEepromSpec eeprom;
  eeprom.firmwareVersion = 0x00010200;
  write("Opt/e.bin", camfw::makeSyntheticEepromImage(eeprom));
  write("Opt/f.bin", Bytes{0x26, 0x00, 0x03, 0x00, 0x01});
  std::string log;
  const camfw::Catalogue c = load(&log);

  ASSERT_EQ(c.UnzippedBinFileNames, (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin"}));
  // Six files give six entries, empty or not. Dropping an empty one would shift c.bin from index 2
  // to 1 and pair it with the wrong image.
  ASSERT_EQ(c.myDevicesInfo.size(), 6u);
  ASSERT_EQ(c.eepromVersions.size(), 6u);
  ASSERT_TRUE(c.myDevicesInfo[0]);
  EXPECT_FALSE(c.myDevicesInfo[1]);
  ASSERT_TRUE(c.myDevicesInfo[2]);
  EXPECT_FALSE(c.myDevicesInfo[3]);
  EXPECT_FALSE(c.myDevicesInfo[4]);
  EXPECT_EQ(c.myDevicesInfo[0]->firmwareVersion(), 0x0101);
  EXPECT_EQ(c.myDevicesInfo[2]->firmwareVersion(), 0x0103);
  std::string why;
  // Bytes that are no firmware are still served, under the index of their name.
  EXPECT_EQ(*camfw::catalogueImage(c, 3, &why), (Bytes{1, 2, 3}));
  EXPECT_EQ(c.UnzippedBinFileByteLengths[3], 3u);
  // Three files are reported, once each, which matches the three problems counted below. The good
  // image and the EEPROM image must not be mentioned.
  for (const char* name : {"b.bin", "d.bin", "f.bin"}) EXPECT_EQ(countOf(log, name), 1u) << log;
  for (const char* name : {"a.bin", "e.bin"}) EXPECT_EQ(countOf(log, name), 0u) << log;
  EXPECT_EQ(c.problems.size(), 3u);
  EXPECT_EQ(c.eepromVersions[4], std::optional<std::uint32_t>(0x00010200));
  // Every index but 4, the EEPROM image, must have no EEPROM version; that includes f.bin, which
  // only begins like one.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u}) EXPECT_FALSE(c.eepromVersions[i]) << i;
}

// Plain images are indexed, not held: each is read again whole when a camera needs it, and only
// when it is still the file that was indexed.
TEST_F(CatalogueTest, PlainImagesAreReadAgainOnlyAsTheyWereIndexed) {
  const Bytes a = image(0x0101);
  write("Opt/a.bin", a);
  const camfw::Catalogue c = load();
  ASSERT_EQ(c.UnzippedBinFileData.size(), 1u);
  // The list has a place for the image, but its bytes stay on disk until catalogueImage is called.
  EXPECT_TRUE(c.UnzippedBinFileData[0].empty());
  std::string why;
  const auto first = camfw::catalogueImage(c, 0, &why);
  ASSERT_TRUE(first) << why;
  EXPECT_EQ(*first, a);

  Bytes flipped = a;
  // One changed bit keeps the length the same, so a comparison of sizes alone would miss it. The
  // longer copy covers the other case, with the original bytes intact and one more at the end.
  flipped[0x2010] ^= 1;
  Bytes longer = a;
  longer.push_back(0);
  for (const Bytes& changed : {flipped, longer}) {
    write("Opt/a.bin", changed);
    // The catalogue is not loaded again between the writes, so both changed files are measured
    // against the first indexing.
    EXPECT_FALSE(camfw::catalogueImage(c, 0, &why));
    EXPECT_NE(why.find("changed after the catalogue was read"), std::string::npos) << why;
  }
  // A file that is gone gets a message of its own, distinct from that for a changed one.
  fs::remove(dir_ / "Opt/a.bin");
  EXPECT_FALSE(camfw::catalogueImage(c, 0, &why));
  EXPECT_NE(why.find("a.bin: cannot be read"), std::string::npos) << why;
}

TEST_F(CatalogueTest, UnreadableFileIsLeftOutOfEveryList) {
  write("Opt/a.bin", image(0x0101));
  // The link points at nothing: the folder lists the name, but it cannot be opened.
  fs::create_symlink(dir_ / "nowhere.bin", dir_ / "Opt/b.bin");
  write("Opt/c.bin", image(0x0103));
  ASSERT_EQ(mkfifo((dir_ / "Opt/d.bin").c_str(), 0600), 0);  // reading it would never end
  // A folder can carry an image's name too; it must not appear in the lists.
  fs::create_directories(dir_ / "Opt/e.bin");
  // A gigabyte (sparse) is no image a camera could take: never read, not even in part.
  write("Opt/f.bin", {});
  fs::resize_file(dir_ / "Opt/f.bin", std::uintmax_t{1} << 30);
  std::string log;
  const camfw::Catalogue c = load(&log);
  // Unlike an image without a header, which keeps its place, a file that cannot be read gets no
  // place at all.
  ASSERT_EQ(c.UnzippedBinFileNames, (std::vector<std::string>{"a.bin", "c.bin"}));
  ASSERT_EQ(c.UnzippedBinFileData.size(), 2u);
  ASSERT_EQ(c.UnzippedBinFileByteLengths.size(), 2u);
  ASSERT_EQ(c.myDevicesInfo.size(), 2u);
  ASSERT_TRUE(c.myDevicesInfo[1]);
  // Index 1 is now c.bin. Its version 0x0103 shows that the entries closed up together with the
  // names.
  EXPECT_EQ(c.myDevicesInfo[1]->firmwareVersion(), 0x0103);
  EXPECT_EQ(countOf(log, "b.bin"), 1u) << log;
  EXPECT_EQ(countOf(log, "d.bin"), 1u) << log;
  // The size in the message is 1 shifted left by 30, or 1073741824.
  EXPECT_EQ(countOf(log, "f.bin: left out: too large: 1073741824 bytes"), 1u) << log;
  EXPECT_TRUE(c.forceUpdate);
}

// A name that could act on a terminal, a log or a rule file, or is not UTF-8, is not offered,
// from Opt as from a package: one problem line each, showing the name as it can be shown, and
// the images around it keep their entries.
TEST_F(CatalogueTest, NameThatCouldActIsNotOffered) {
  // Each name ends in .bin and has no slash, so Opt can hold it and the extension does not rule it
  // out. The literal is split before 2J because a hex escape takes every hex digit after it, and
  // \x9b2 would be a different character.
  const std::vector<std::string> hostile = {
      "a.bin\nKERNEL==\"*\", MODE=\"0666\"\n#_QT40615.bin",  // a udev rule of its own
      "\x1b]0;owned\x07QT40615.bin",                         // a terminal title set
      "QT40615\xc2\x9b"
      "2J.bin",  // a C1 control
      "QT40615_\xe2\x80\xae"
      "nib.bin",           // a bidi override
      "QT40615_\xff.bin",  // not UTF-8
  };
  // Shared by both sources, which must give the same result: one image kept, and one problem for
  // each hostile name on top of problemsBefore.
  const auto check = [&](const camfw::Catalogue& c, const std::string& log, std::size_t problemsBefore) {
    SCOPED_TRACE(log);
    ASSERT_EQ(c.UnzippedBinFileNames, (std::vector<std::string>{"QT40615_good.bin"}));
    ASSERT_EQ(c.UnzippedBinFileByteLengths.size(), 1u);
    ASSERT_EQ(c.myDevicesInfo.size(), 1u);
    ASSERT_TRUE(c.myDevicesInfo[0]);
    // The hostile files carry version 0x0100, so 0x0120 proves that the remaining entry belongs to
    // the good image.
    EXPECT_EQ(c.myDevicesInfo[0]->firmwareVersion(), 0x0120);
    EXPECT_EQ(c.problems.size(), problemsBefore + hostile.size());
    EXPECT_EQ(countOf(log, ": left out: the name "), hostile.size()) << log;
    // With five names left out, the log may hold five line ends and no escape character. The first
    // name alone contains two line ends, so printing it raw would raise the count to seven.
    for (const char bad : {'\x1b', '\n'}) {
      EXPECT_EQ(countOf(log, std::string(1, bad)), bad == '\n' ? hostile.size() : 0u) << "only the lines' own ends";
    }
    // These are the UTF-8 bytes of the bidi override and of the C1 control, which must not reach
    // the log unescaped.
    EXPECT_EQ(countOf(log, "\xe2\x80\xae"), 0u);
    EXPECT_EQ(countOf(log, "\xc2\x9b"), 0u);
  };

  // The images themselves are valid, so the name is the one reason to leave them out.
  for (const std::string& name : hostile) write("Opt/" + name, image(0x0100));
  write("Opt/QT40615_good.bin", image(0x0120));
  std::string log;
  SCOPED_TRACE("Opt");
  // log is passed by reference and load fills it before check runs, so check sees the new text
  // whichever argument is evaluated first.
  check(load(&log), log, 0);

  // Opt has to go, as its good image would win and the package would never be read.
  fs::remove_all(dir_ / "Opt");
  // A package cannot store a name that is not UTF-8; it can name a path, which Opt cannot.
  std::vector<std::pair<std::string, Bytes>> files;
  // Stops before the last name, the one that is not UTF-8. The path added below takes its place,
  // so the count stays at five and check works unchanged.
  for (std::size_t i = 0; i + 1 < hostile.size(); ++i) files.emplace_back(hostile[i], image(0x0100));
  files.emplace_back("QT40615_good.bin", image(0x0120));
  files.emplace_back("../QT40615.bin", image(0x0100));
  writePackage(packageOf(files));
  SCOPED_TRACE("package");
  const camfw::Catalogue c = load(&log);
  // The bytes of refused images are dropped along with their names, leaving the list aligned.
  EXPECT_EQ(c.UnzippedBinFileData.size(), 1u);
  check(c, log, 0);
}

TEST_F(CatalogueTest, PlainImagesWinOverThePackage) {
  // One image in Opt is enough to settle the source.
  write("Opt/fw.bin", image(0x0100));
  // Garbage where the package would be: reading it would log a refusal.
  for (const char* f : {"1-images.resource", "2-names.resource", "3-lengths.resource"}) write(f, Bytes(40, 0x5A));
  std::string log;
  const camfw::Catalogue c = load(&log);
  EXPECT_EQ(c.source, camfw::CatalogueSource::Opt);
  EXPECT_EQ(c.UnzippedBinFileNames, std::vector<std::string>{"fw.bin"});
  // An empty error and an empty log together show that the package files were not tried.
  EXPECT_TRUE(c.packageError.empty());
  EXPECT_EQ(log, "");
}

TEST_F(CatalogueTest, PackageIsUsedWhenOptHoldsNoImage) {
  // Opt exists and holds a file, but .bIn is not an accepted ending, so the loader has to go on to
  // the package.
  write("Opt/fw.bIn", image(0x0100));
  const Bytes eeprom = camfw::makeSyntheticEepromImage({});
  const camfw::package::PackageLists lists =
      packageOf({{"QT40615_v0120.bin", image(0x0120)}, {"EEPROM.bin", eeprom}, {"QT4061R.bin", image(0x0110)}});
  writePackage(lists);
  std::string log;
  const camfw::Catalogue c = load(&log);
  // An EEPROM image in a package is listed by its version and not reported, just as in Opt.
  EXPECT_EQ(countOf(log, "EEPROM.bin"), 0u) << log;
  ASSERT_EQ(c.eepromVersions.size(), 3u);
  EXPECT_TRUE(c.eepromVersions[1]);
  EXPECT_EQ(c.source, camfw::CatalogueSource::Package);
  EXPECT_TRUE(c.present);
  // Here the package differs from Opt, whose images do force an update.
  EXPECT_FALSE(c.forceUpdate);
  // Package images are held in the catalogue, in stored order, while those from Opt are left empty
  // and read later.
  EXPECT_EQ(c.UnzippedBinFileData, lists.images);
  EXPECT_EQ(c.UnzippedBinFileNames, lists.names);
  EXPECT_EQ(c.UnzippedBinFileByteLengths, lists.lengths);
  ASSERT_EQ(c.myDevicesInfo.size(), 3u);
  ASSERT_TRUE(c.myDevicesInfo[0]);
  // The empty entry keeps its place between the two firmware images, so index 2 still belongs to
  // QT4061R.bin.
  EXPECT_FALSE(c.myDevicesInfo[1]);
  ASSERT_TRUE(c.myDevicesInfo[2]);
  EXPECT_EQ(c.myDevicesInfo[0]->firmwareVersion(), 0x0120);
  EXPECT_EQ(c.myDevicesInfo[2]->firmwareVersion(), 0x0110);
}

// No value means that the options carry no passphrase, which is a different case from a wrong one.
struct RefusalCase {
  const char* name;
  std::optional<std::string> passphrase;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PackageRefusalTest : public CatalogueTest, public testing::WithParamInterface<RefusalCase> {};

// The package itself is sound and written with kPassphrase, so the passphrase given to load is the
// sole cause of the refusal.
TEST_P(PackageRefusalTest, RefusedPackageIsAnEmptyCatalogueWithOneLogLine) {
  writePackage(packageOf({{"QT40615.bin", image(0x0120)}}));
  std::string log;
  const camfw::Catalogue c = load(&log, GetParam().passphrase);
  EXPECT_EQ(c.source, camfw::CatalogueSource::None);
  EXPECT_FALSE(c.present);
  EXPECT_FALSE(c.forceUpdate);
  EXPECT_TRUE(c.UnzippedBinFileNames.empty());
  EXPECT_TRUE(c.myDevicesInfo.empty());
  EXPECT_FALSE(c.packageError.empty());
  // Counting line ends counts log lines: the refusal takes exactly one.
  EXPECT_EQ(countOf(log, "\n"), 1u) << log;
  // Neither the right passphrase nor the one that was tried may show up in the log.
  EXPECT_EQ(countOf(log, kPassphrase), 0u);
  if (GetParam().passphrase) {
    EXPECT_EQ(countOf(log, *GetParam().passphrase), 0u);
  }
}

const RefusalCase kRefusalCases[] = {
    {"WrongPassphrase", std::string("wrongpass_76543210")},
    {"NoPassphrase", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Package, PackageRefusalTest, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// The passphrase is used once, whichever source the images come from: the loader wipes it in
// the one buffer every copy of the options shares (the window keeps its launch options for the
// whole run), and the process is dumpable again afterwards.
TEST_F(CatalogueTest, LoadingWipesThePassphraseForEveryCopy) {
  // Read before the options are made, as the value to which each round must return.
  const int dumpableBefore = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  // The sources are the package, Opt and neither, so the wipe is also tested where no package has
  // to be decrypted.
  const std::vector<std::pair<const char*, std::function<void()>>> sources = {
      {"package",
       [this] {
         writePackage(packageOf({{"QT40615.bin", image(0x0120)}}));
       }},
      {"opt", [this] { write("Opt/fw.bin", image(0x0100)); }},
      {"none", [] {}},
  };
  for (const auto& [name, fill] : sources) {
    SCOPED_TRACE(name);
    // Each round starts empty. Files left by an earlier one could be picked up instead, and the
    // "none" round would find an image.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fill();
    camfw::CatalogueOptions options{dir_, camfw::package::Passphrase(kPassphrase), false};
    // Making the Passphrase is enough to turn dumping off, before any loading.
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0) << "not dumpable while the passphrase is held";
    // Copied before the load, so the checks below show that a wipe made through options reaches a
    // copy made earlier.
    const camfw::CatalogueOptions kept = options;
    const camfw::Catalogue c = camfw::loadCatalogue(options);
    // Compares two truth values: the source must be the package in the package round and must not
    // be in the others.
    EXPECT_EQ(c.source == camfw::CatalogueSource::Package, std::string(name) == "package") << c.packageError;
    // Fatal, as the buffer is dereferenced below. Wiping clears the buffer but leaves it in place
    // for its holders.
    ASSERT_NE(kept.passphrase.buffer(), nullptr);
    EXPECT_TRUE(kept.passphrase.wiped());
    EXPECT_TRUE(kept.passphrase.view().empty());
    // An empty view alone would not prove that the bytes are gone, so the whole storage behind it
    // is checked for zeros.
    const auto storage = kept.passphrase.buffer()->storage();
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](std::uint8_t b) { return b == 0; }));
    // options and kept are both still alive here, so it is the wipe that restores the setting, not
    // the end of the last copy.
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), dumpableBefore);
  }
}

// The texts are compared by content, not by pointer.
TEST(CatalogueSource, Names) {
  EXPECT_STREQ(camfw::toString(camfw::CatalogueSource::None), "none");
  EXPECT_STREQ(camfw::toString(camfw::CatalogueSource::Opt), "opt");
  EXPECT_STREQ(camfw::toString(camfw::CatalogueSource::Package), "package");
}

}  // namespace
