// camfw inspect, catalogue and pack as a user or a script runs them: exit status, one JSON
// document on standard output, and the passphrase never shown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../CamfwProcess.h"
#include "../RawProcess.h"
#include "io/ShownText.h"
#include "package/EncryptedPackage.h"
#include "package/SyntheticImage.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixture stores this in a file for the commands, and the tests search both output streams for
// it, so it has to be a text that no ordinary message contains by chance.
constexpr const char* kPassphrase = "clitestab_24681357";

using Result = camfw::test::CamfwResult;
using camfw::test::runCamfw;

// Gives a test its own new directory, so packages, output folders and odd files left by one test
// cannot change what another one finds, even when they run side by side.
class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and dir_
    // may be taken from it only after the call has succeeded.
    std::string pattern = (fs::path(testing::TempDir()) / "cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    passphraseFile_ = (dir_ / "passphrase").string();
    // The bytes go in without a terminating NUL or a line end, so the file holds exactly the text
    // that the tests later hand to loadPackage directly.
    write("passphrase", Bytes(kPassphrase, kPassphrase + std::strlen(kPassphrase)));
  }
  void TearDown() override {
    // The overload with an error code does not throw when the removal fails, so cleaning up cannot
    // turn a passed test into an error.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Stores bytes under the test's directory and returns the full path, ready to be a command
  // argument. Missing parent folders are made first, so "in/fw.bin" works in a new directory.
  // Empty bytes give an empty file, which some tests then grow with resize_file.
  std::string write(const fs::path& relative, const Bytes& bytes) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream out(dir_ / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir_ / relative).string();
  }

  // Empty until mkdtemp has succeeded. A failed assertion in SetUp keeps the test body from
  // running, so no test builds paths from the empty value.
  fs::path dir_;
  std::string passphraseFile_;
};

// Builds an image of 0x4000 flash bytes behind a 4-byte prefix, leaving the vid and pid at the
// defaults of the spec. A base of 0xE000 yields an image whose header is refused: the user space
// would start at 0xE000 + 0x2000 = 0x10000, which is too high.
Bytes flashImage(std::uint16_t version, std::uint32_t base = 0, const std::string& product = "Sample Camera") {
  camfw::SyntheticImageSpec params;
  params.firmwareVersion = version;
  params.base = base;
  params.product = product;
  params.vendor = "Vendor";
  params.serial = "SN1";
  params.flashLength = 0x4000;
  return camfw::makeSyntheticImage(params);
}

// One refused file makes the whole run exit 1, but the files around it are still reported, in the
// order of the arguments. The three bad ones fail differently: a base that is too high, two bytes
// with no room for a header, and a path that does not exist.
TEST_F(CliTest, InspectReportsEachFileAndFailsWhenOneIsRefused) {
  const std::string good = write("good.bin", flashImage(0x0120, 0, "Cam Audio Pro"));
  const std::string high = write("high.bin", flashImage(0x0120, 0xE000));
  const std::string tiny = write("tiny.bin", Bytes{1, 2});
  const std::string missing = (dir_ / "missing.bin").string();
  const Result r = runCamfw({"inspect", "--json", good, high, tiny, missing});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.json().object()["format"].toInt(), 2);
  const QJsonArray a = r.json().object()["images"].toArray();
  // Fatal on purpose: the entries are read by index from here on.
  ASSERT_EQ(a.size(), 4);

  const QJsonObject g = a[0].toObject();
  EXPECT_EQ(g["file"].toString().toStdString(), good);
  EXPECT_TRUE(g["ok"].toBool());
  // On success the key is absent altogether, so a script may test for its presence instead of for
  // an empty text.
  EXPECT_FALSE(g.contains("error"));
  EXPECT_EQ(g["chip_type"].toInt(), 1);
  EXPECT_EQ(g["base"].toString(), "0x000000");
  // With base 0 the user space starts at 0x2000. That is already a multiple of the 0x1000 sector
  // size, so the sector address is the same.
  EXPECT_EQ(g["user_space_addr"].toString(), "0x002000");
  EXPECT_EQ(g["sector_addr"].toString(), "0x002000");
  EXPECT_EQ(g["firmware_version"].toString(), "000120");
  EXPECT_EQ(g["vid"].toString(), "1234");
  EXPECT_EQ(g["pid"].toString(), "5678");
  EXPECT_EQ(g["vendor"].toString(), "Vendor");
  EXPECT_EQ(g["product"].toString(), "Cam  Pro");  // "Audio" removed, its spaces kept
  EXPECT_EQ(g["serial"].toString(), "SN1");

  // Entry 0 is the good file, so the loop starts at 1. A refused entry carries a reason and no
  // firmware_version key at all, which keeps a script from taking a version out of a file that was
  // not accepted.
  for (qsizetype i = 1; i < 4; ++i) {
    const QJsonObject o = a[i].toObject();
    EXPECT_FALSE(o["ok"].toBool()) << i;
    EXPECT_FALSE(o["error"].toString().isEmpty()) << i;
    EXPECT_FALSE(o.contains("firmware_version")) << i;
  }
}

// The number 0x0120 has to appear padded to six digits, the same form the JSON output uses.
TEST_F(CliTest, InspectHumanFormShowsVersionAsSixHexDigits) {
  const Result r = runCamfw({"inspect", write("fw.bin", flashImage(0x0120))});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("000120"), std::string::npos) << r.out;
}

// Images lying in an Opt folder under the resources need no passphrase, so none is given here. The
// upper-case extension of a.BIN counts as well, and it is expected first although it was written
// second.
TEST_F(CliTest, CatalogueOfPlainImages) {
  write("res/Opt/b.bin", flashImage(0x0102));
  write("res/Opt/a.BIN", flashImage(0x0101, 0xE000));
  const Result r = runCamfw({"catalogue", "--json", "--resources", (dir_ / "res").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject o = r.json().object();
  EXPECT_EQ(o["source"].toString(), "opt");
  // Set for a folder of plain images; the tests of a package and of a folder without images expect
  // false.
  EXPECT_TRUE(o["force_update"].toBool());
  const QJsonArray images = o["images"].toArray();
  ASSERT_EQ(images.size(), 2);
  const QJsonObject first = images[0].toObject();
  EXPECT_EQ(first["index"].toInt(), 0);
  EXPECT_EQ(first["name"].toString(), "a.BIN");
  // The base of 0xE000 gets the header of a.BIN refused. Unlike inspect, the catalogue keeps such
  // an image in its list and still exits 0, with null for what it could not read.
  EXPECT_TRUE(first["family"].isNull());
  EXPECT_TRUE(first["firmware_version"].isNull());
  const QJsonObject second = images[1].toObject();
  EXPECT_EQ(second["name"].toString(), "b.bin");
  // The length is that of the whole file: the 4-byte prefix plus 0x4000 flash bytes, 16388 in all.
  EXPECT_EQ(second["length"].toInt(), 4 + 0x4000);
  EXPECT_EQ(second["family"].toString(), "hxm4");
  EXPECT_EQ(second["firmware_version"].toString(), "000102");
  EXPECT_EQ(second["vid"].toString(), "1234");
  EXPECT_EQ(second["pid"].toString(), "5678");
}

TEST_F(CliTest, CatalogueOfAFolderWithoutImagesIsNone) {
  // The ui folder matters: a resources folder with nothing in it is refused, while one that has
  // content but no images is a normal answer with exit status 0.
  fs::create_directories(dir_ / "res" / "ui");
  const Result r =
      runCamfw({"catalogue", "--json", "--resources", (dir_ / "res").string(), "--passphrase-file", passphraseFile_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject o = r.json().object();
  EXPECT_EQ(o["source"].toString(), "none");
  EXPECT_FALSE(o["force_update"].toBool());
  EXPECT_TRUE(o["images"].toArray().isEmpty());
}

// A --resources that names no folder with something in it is a mistake to say, not a catalogue
// without images: every command that reads the catalogue refuses it before anything else.
TEST_F(CliTest, ResourcesThatNameNoFolderAreRefused) {
  // Three kinds of bad folder are used: one that exists but is empty, a regular file, and a path
  // that does not exist.
  fs::create_directories(dir_ / "empty");
  const std::string file = write("file", Bytes{1});
  // The command holds the arguments that come before --resources, and why is the end of the
  // expected message, after the folder's path.
  struct Case {
    std::vector<std::string> command;
    std::string folder;
    const char* why;
  };
  const std::string missing = (dir_ / "missing").string();
  // Different commands share the check, so a sample of them is run against the three kinds of
  // folder. The update case passes --yes, yet it has to stop at the folder.
  const Case cases[] = {
      {{"catalogue"}, missing, "no such folder"},
      {{"catalogue"}, file, "not a folder"},
      {{"catalogue"}, (dir_ / "empty").string(), "the folder is empty"},
      {{"catalogue", "--json"}, missing, "no such folder"},
      {{"update", "--yes"}, missing, "no such folder"},
      {{"verify"}, file, "not a folder"},
      {{"udev-rules"}, (dir_ / "empty").string(), "the folder is empty"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.command;
    // The passphrase file is a good one in all cases, which leaves the folder as the only thing to
    // complain about.
    args.insert(args.end(), {"--resources", c.folder, "--passphrase-file", passphraseFile_});
    SCOPED_TRACE(args[0] + " " + c.folder);
    const Result r = runCamfw(args);
    EXPECT_EQ(r.exitCode, 1);
    const std::string says = "--resources " + c.folder + ": " + c.why;
    // With --json the message belongs in the document on standard output. Without it the message
    // goes to standard error, and standard output has to stay empty so that a script reading it
    // gets nothing.
    if (std::find(args.begin(), args.end(), "--json") != args.end()) {
      const QJsonObject o = r.json().object();
      EXPECT_FALSE(o["ok"].toBool()) << r.out;
      EXPECT_NE(o["error"].toString().toStdString().find(says), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

// Checks the round trip twice: first through the catalogue's listing, then by loading the package
// in this process and comparing the image bytes, which the listing does not show.
TEST_F(CliTest, PackThenCatalogueGivesBackTheSameImages) {
  camfw::SyntheticEepromSpec eeprom;
  eeprom.firmwareVersion = 0x00010200;
  // The order is part of the test. The EEPROM name would sort before both QT names, so finding it
  // at index 1 afterwards shows that the package keeps the order of the arguments.
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"QT40615_v0120.bin", flashImage(0x0120)},
      {"EEPROM_SAMPLE_v010200.bin", camfw::makeSyntheticEepromImage(eeprom)},
      {"QT4061R_v0110.bin", flashImage(0x0110)},
  };
  std::vector<std::string> args = {"pack", "--passphrase-file", passphraseFile_, "--out", (dir_ / "pkg").string()};
  // Inputs go to a folder of their own and are appended last, since pack takes the images as its
  // remaining arguments. Only the file name, without "in/", is expected back.
  for (const auto& [name, bytes] : files) args.push_back(write(fs::path("in") / name, bytes));
  const Result pack = runCamfw(args);
  // Stops the test here, because everything below reads the package that this call made.
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  EXPECT_EQ(pack.out.find(kPassphrase), std::string::npos);
  EXPECT_EQ(pack.err.find(kPassphrase), std::string::npos);

  const Result cat =
      runCamfw({"catalogue", "--json", "--resources", (dir_ / "pkg").string(), "--passphrase-file", passphraseFile_});
  ASSERT_EQ(cat.exitCode, 0) << cat.err;
  EXPECT_EQ(cat.out.find(kPassphrase), std::string::npos);
  EXPECT_EQ(cat.err.find(kPassphrase), std::string::npos);
  const QJsonObject o = cat.json().object();
  EXPECT_EQ(o["source"].toString(), "package");
  EXPECT_FALSE(o["force_update"].toBool());
  const QJsonArray images = o["images"].toArray();
  ASSERT_EQ(images.size(), 3);
  for (qsizetype i = 0; i < 3; ++i) {
    const QJsonObject image = images[i].toObject();
    const auto& [name, bytes] = files[static_cast<std::size_t>(i)];
    EXPECT_EQ(image["name"].toString().toStdString(), name);
    EXPECT_EQ(image["length"].toInteger(), static_cast<qint64>(bytes.size()));
    // Index 1 is the EEPROM image; the other two are flash images.
    EXPECT_EQ(image["family"].toString(), i == 1 ? "eeprom" : "hxm4");
  }

  // The bytes themselves, as the updater will hold them.
  camfw::package::PackageLists lists;
  std::string error;
  const std::string passphrase = kPassphrase;
  ASSERT_EQ(camfw::package::loadPackage(dir_ / "pkg", &passphrase, &lists, &error),
            camfw::package::PackageStatus::Loaded)
      << error;
  ASSERT_EQ(lists.images.size(), 3u);
  // Compares whole images, so a lost prefix, padding left at the end or two swapped images would
  // show.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lists.images[i], files[i].second) << i;
}

TEST_F(CliTest, CatalogueWithTheWrongPassphraseFailsWithoutShowingIt) {
  write("in/fw.bin", flashImage(0x0120));
  // The package is made with the right passphrase, so the later failure can only come from the
  // wrong one.
  ASSERT_EQ(runCamfw({"pack", "--passphrase-file", passphraseFile_, "--out", (dir_ / "pkg").string(),
                      (dir_ / "in/fw.bin").string()})
                .exitCode,
            0);
  const std::string wrong = "wrongpass_11112222";
  const std::string wrongFile = write("wrong", Bytes(wrong.begin(), wrong.end()));
  const Result r =
      runCamfw({"catalogue", "--json", "--resources", (dir_ / "pkg").string(), "--passphrase-file", wrongFile});
  EXPECT_EQ(r.exitCode, 1);
  const QJsonObject o = r.json().object();
  EXPECT_FALSE(o["ok"].toBool());
  EXPECT_FALSE(o["error"].toString().isEmpty());
  // A failed run still writes the usual keys with a source of "none" and no images, so a reader of
  // the document cannot mistake it for a partial catalogue.
  EXPECT_EQ(o["source"].toString(), "none");
  EXPECT_TRUE(o["images"].toArray().isEmpty());
  // Both texts are looked for: the wrong one that was tried and the one that would have opened the
  // package.
  for (const std::string& secret : {wrong, std::string(kPassphrase)}) {
    EXPECT_EQ(r.out.find(secret), std::string::npos);
    EXPECT_EQ(r.err.find(secret), std::string::npos);
  }
}

// The directory holds no package to open, yet a passphrase file that does not exist is an error
// all the same.
TEST_F(CliTest, CatalogueWithAnUnreadablePassphraseFileFails) {
  const Result r =
      runCamfw({"catalogue", "--json", "--resources", dir_.string(), "--passphrase-file", (dir_ / "absent").string()});
  EXPECT_EQ(r.exitCode, 1);
  const QJsonObject o = r.json().object();
  EXPECT_FALSE(o["ok"].toBool());
  EXPECT_FALSE(o["error"].toString().isEmpty());
}

// Files no command can use: an error on one line and exit 1, never an abort, and never read whole.
TEST_F(CliTest, HostileFilesEndInAClearError) {
  fs::create_directories(dir_ / "folder");
  const std::string huge = write("huge.bin", {});
  // Gives the file a size of 5 GiB without writing data. The shift yields 5368709120, the number
  // expected in inspect's message, and is done in uintmax_t because the result does not fit in 32
  // bits.
  fs::resize_file(huge, std::uintmax_t{5} << 30);  // sparse
  const std::string fw = write("fw.bin", flashImage(0x0100));
  const std::string folder = (dir_ / "folder").string();
  // No case may create this folder; its absence is checked after each one.
  const std::string out = (dir_ / "pkg").string();
  // The passphrase file is read only for a package: one to open.
  const std::string package = (dir_ / "package").string();
  ASSERT_EQ(runCamfw({"pack", "--passphrase-file", passphraseFile_, "--out", package, fw}).exitCode, 0);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: reading it would never end
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Text that has to occur somewhere in the two output streams taken together.
    std::string says;
    std::size_t lines = 1;  // lines said; 0: a catalogue's listing comes first, the error once after it
  };
  // The cases with a folder, a device or a fifo need no package, because the kind of file is
  // refused without one. The oversized regular file is given with a real package, since its
  // content matters only when there is something to open; its listing comes first, hence the 0 at
  // the end.
  const Case cases[] = {
      {"PassphraseFileIsAFolder", {"catalogue", "--passphrase-file", folder}, folder + " is a folder"},
      {"PassphraseFileNeverEnds", {"catalogue", "--passphrase-file", "/dev/zero"}, "/dev/zero is not a regular file"},
      {"PassphraseFileIsAFifo",
       {"catalogue", "--passphrase-file", (dir_ / "fifo").string()},
       (dir_ / "fifo").string() + " is not a regular file"},
      {"PassphraseFileOfGigabytes",
       {"catalogue", "--resources", package, "--passphrase-file", huge},
       huge + " holds more than",
       0},
      {"PackPassphraseIsAFolder", {"pack", "--passphrase-file", folder, "--out", out, fw}, folder + " is a folder"},
      {"PackImageOfGigabytes",
       {"pack", "--passphrase-file", passphraseFile_, "--out", out, huge},
       huge + ": too large"},
      {"InspectImageOfGigabytes", {"inspect", huge}, huge + ": refused: too large: 5368709120 bytes"},
      {"InspectEndlessDevice", {"inspect", "/dev/zero"}, "/dev/zero: refused: cannot be read (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = runCamfw(c.args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Joining the streams frees a case from saying where its message appears, and a message sent
    // to both would be counted twice.
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // One newline in the joined output means one line was said. Where a listing precedes the
    // error, the first and the last occurrence have to be at the same position instead, which
    // proves the text is there exactly once.
    if (c.lines > 0) {
      EXPECT_EQ(static_cast<std::size_t>(std::count(said.begin(), said.end(), '\n')), c.lines) << said;
    } else {
      EXPECT_EQ(said.find(c.says), said.rfind(c.says)) << said;
    }
    // Holds for the pack cases in particular: the refusal has to come before the output folder is
    // made.
    EXPECT_FALSE(fs::exists(out));
  }
}

// The passphrase file is read only when a package needs it, and every package file's size is
// checked before it is read: a sparse names file of 2 GiB is refused by its size, by name.
TEST_F(CliTest, PassphraseOnlyForAPackageAndPackageFilesBoundedBeforeTheyAreRead) {
  // Far larger than a passphrase may be, so reading it would be an error. Success with the plain
  // images in Opt shows that its content was not needed.
  const std::string huge = write("huge-passphrase", {});
  fs::resize_file(huge, std::uintmax_t{5} << 30);
  write("opt/Opt/fw.bin", flashImage(0x0100));
  const Result opt = runCamfw({"catalogue", "--resources", (dir_ / "opt").string(), "--passphrase-file", huge});
  EXPECT_EQ(opt.exitCode, 0) << opt.err;
  EXPECT_EQ(opt.err.find("passphrase"), std::string::npos) << opt.err;

  const std::string fw = write("fw.bin", flashImage(0x0100));
  // The sizes lie above the limits named in the messages. 5 << 20 is 5242880 against 4 MiB
  // (4194304), and (1 << 30) + 16 is 1073741840, just 16 bytes over the 1 GiB allowed for the
  // images file.
  const struct {
    const char* file;
    std::uintmax_t size;
    const char* says;
  } cases[] = {
      {"2-names.resource", std::uintmax_t{2} << 30,
       ": too large: 2147483648 bytes, more than the 4194304 bytes a names or lengths file of a package may hold"},
      {"3-lengths.resource", std::uintmax_t{5} << 20, ": too large: 5242880 bytes, more than the 4194304 bytes"},
      {"1-images.resource", (std::uintmax_t{1} << 30) + 16,
       ": too large: 1073741840 bytes, more than the 1073741824 bytes an images file of a package may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A package of its own for each case, because growing one of its files spoils it for the next.
    const fs::path package = dir_ / (std::string("pkg-") + c.file);
    ASSERT_EQ(runCamfw({"pack", "--passphrase-file", passphraseFile_, "--out", package.string(), fw}).exitCode, 0);
    // Changes one file of an otherwise good package. The file is extended without writing data, so
    // the test needs no gigabytes of disk, and the message has to name this file and its new size.
    fs::resize_file(package / c.file, c.size);
    const Result r = runCamfw({"catalogue", "--resources", package.string(), "--passphrase-file", passphraseFile_});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find((package / c.file).string() + c.says), std::string::npos) << r.err;
  }
}

// The window program reads the same setting: a folder given for it is an error, not an abort.
TEST_F(CliTest, WindowProgramRefusesAPassphraseFolder) {
  // Lets Qt start without a display. The last argument, 0, leaves a platform alone that the caller
  // has already chosen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The same folder serves both options. It is acceptable as resources because it is not empty
  // (the passphrase file lies in it), so the complaint has to be about the passphrase.
  const std::vector<std::string> args = {"--passphrase-file", dir_.string(), "--resources", dir_.string()};
  const camfw::test::RawResult r = camfw::test::runRaw(CAMFW_UPDATER_BIN, args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("camfw-updater: the passphrase file " + dir_.string() + " is a folder"), std::string::npos)
      << r.err;
}

// The two paths differ only in their folder. A package keeps the file name without the folder, so
// the images could not be told apart in it.
TEST_F(CliTest, PackRefusesTwoImagesOfOneName) {
  const std::string a = write("a/fw.bin", flashImage(0x0100));
  const std::string b = write("b/fw.bin", flashImage(0x0200));
  const Result r = runCamfw(
      {"pack", "--json", "--passphrase-file", passphraseFile_, "--out", (dir_ / "new" / "pkg").string(), a, b});
  EXPECT_EQ(r.exitCode, 1);
  const std::string error = r.json().object()["error"].toString().toStdString();
  EXPECT_NE(error.find(a + " and " + b + " have the same name fw.bin"), std::string::npos) << error;
  // Not even the parent of the output folder may exist, which shows that the names are compared
  // before anything is created.
  EXPECT_FALSE(fs::exists(dir_ / "new"));
}

// A file name that is not UTF-8 is refused by name, as the catalogue would refuse to offer it;
// it is never changed on the way into the package.
TEST_F(CliTest, PackNeverChangesAnImageName) {
  // The bytes 0xFF and 0xFE do not occur in UTF-8 at all, so no decoding can carry this name
  // through unchanged.
  const std::string name = "QT40615_\xff\xfe.bin";
  const std::string image = write(name, flashImage(0x0120));
  const fs::path out = dir_ / "new" / "pkg";
  const camfw::test::RawResult r =
      camfw::test::runRaw(CAMFW_BIN, {"pack", "--passphrase-file", passphraseFile_, "--out", out.string(), image});
  // Either outcome is accepted, under its own condition: a package that was made has to give the
  // name back byte for byte, and a refusal has to name the file and leave nothing behind.
  if (r.exitCode == 0) {
    camfw::package::PackageLists lists;
    std::string error;
    const std::string passphrase = kPassphrase;
    ASSERT_EQ(camfw::package::loadPackage(out, &passphrase, &lists, &error), camfw::package::PackageStatus::Loaded)
        << error;
    EXPECT_EQ(lists.names, std::vector<std::string>{name});
  } else {
    EXPECT_EQ(r.exitCode, 1);
    // The message cannot contain the raw bytes of the path, so the expected text is put through
    // the same shownText conversion.
    EXPECT_NE(r.err.find(camfw::io::shownText(image) + ": its name cannot be offered: the name is not UTF-8 text"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "new"));
  }
}

// Escape sequences, C1 controls and bidi overrides in an image's strings or in names never
// reach the terminal: not from inspect, not from catalogue, neither as text nor as JSON.
TEST_F(CliTest, TextsFromImagesAndNamesCannotActOnTheTerminal) {
  camfw::SyntheticImageSpec params;
  // ESC ]0; sets the title of a terminal window, up to the BEL at the end.
  params.vendor = "Vendor\x1b]0;owned\x07";
  // ESC [2J clears the screen, and C2 9B is the UTF-8 form of U+009B, a single character that acts
  // like ESC [. The literal is split because \x takes in all hex digits that follow: without the
  // break, the 3 and 1 would join the escape.
  params.product =
      "Cam\x1b[2J\xc2\x9b"
      "31m";
  // E2 80 AE is U+202E, which turns the following text right to left. The literal is split for the
  // same reason as above, to keep the 1 out of the escape.
  params.serial =
      "SN\xe2\x80\xae"
      "1";
  params.flashLength = 0x4000;
  const std::string image = write("Opt/QT40615_v0120.bin", camfw::makeSyntheticImage(params));
  // The same kinds of sequences in file names, which reach the output by another way than the
  // strings inside an image.
  write("Opt/QT40615\x1b[2J.bin", flashImage(0x0100));
  write("Opt/QT40615\xe2\x80\xae.bin", flashImage(0x0100));
  // Covers the plain and the JSON form, strings from an image as well as names, and a single file
  // as well as a listed folder.
  const std::vector<std::vector<std::string>> commands = {
      {"inspect", image},
      {"inspect", "--json", image},
      {"inspect", (dir_ / "Opt/QT40615\x1b[2J.bin").string()},
      {"catalogue", "--resources", dir_.string()},
      {"catalogue", "--json", "--resources", dir_.string()},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const camfw::test::RawResult r = camfw::test::runRaw(CAMFW_BIN, args);
    // Odd characters are no reason to refuse an image; they are merely kept out of what is shown.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& text : {r.out, r.err}) {
      // Looks for the raw bytes. A sequence spelled out in printable characters, as JSON may do,
      // cannot act on a terminal and passes.
      for (const char* acting : {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae"}) {
        EXPECT_EQ(text.find(acting), std::string::npos) << text;
      }
    }
    // Applies to the plain inspect of the first image. ESC and U+009B are gone while the printable
    // rest stays, so the product reads "Cam" + "[2J" + "31m".
    if (args[0] == "inspect" && args.size() == 2 && args[1] == image) {
      EXPECT_NE(r.out.find("product           Cam[2J31m"), std::string::npos) << r.out;
    }
  }
}

TEST_F(CliTest, PackRefusesAnEmptyPassphrase) {
  // The file exists and can be read but holds no bytes, so the refusal is about the passphrase
  // itself and not about the file.
  const std::string empty = write("empty", Bytes{});
  const Result r = runCamfw(
      {"pack", "--passphrase-file", empty, "--out", (dir_ / "pkg").string(), write("fw.bin", flashImage(0x0100))});
  EXPECT_EQ(r.exitCode, 1);
  // The images file stands for the package here: without it no package was written.
  EXPECT_FALSE(fs::exists(dir_ / "pkg" / "1-images.resource"));
}

// Runs on the sample package in the source tree instead of a new one, so it fails when those files
// and the program no longer fit together.
TEST(CliBundled, SampleCatalogueOpensWithItsPassphrase) {
  const fs::path resources = fs::path(CAMFW_SOURCE_DIR) / "resources";
  const Result r = runCamfw({"catalogue", "--json", "--resources", resources.string(), "--passphrase-file",
                             (resources / "sample-passphrase").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject o = r.json().object();
  EXPECT_EQ(o["source"].toString(), "package");
  EXPECT_FALSE(o["force_update"].toBool());
  const QJsonArray images = o["images"].toArray();
  ASSERT_EQ(images.size(), 3);
  bool sawQt40615 = false, sawQt4061R = false, sawEeprom = false;
  // Images are recognised by their names, so the sample's order may change without breaking the
  // test.
  for (const QJsonValue& v : images) {
    const QJsonObject image = v.toObject();
    const QString name = image["name"].toString();
    // At most 64 KiB of content plus the 4-byte prefix, 65540 bytes.
    EXPECT_LE(image["length"].toInteger(), 64 * 1024 + 4);
    if (name.contains("QT40615")) {
      sawQt40615 = true;
      EXPECT_EQ(image["firmware_version"].toString(), "000120");
      EXPECT_EQ(image["vid"].toString(), "1234");
      EXPECT_EQ(image["pid"].toString(), "5678");
    } else if (name.contains("QT4061R")) {
      sawQt4061R = true;
      EXPECT_EQ(image["firmware_version"].toString(), "000110");
    } else {
      sawEeprom = true;
      EXPECT_EQ(image["family"].toString(), "eeprom");
      EXPECT_EQ(image["firmware_version"].toString(), "010200");
    }
  }
  // Together with the count of three, this means exactly one image of each kind; a second QT40615
  // would leave one flag unset.
  EXPECT_TRUE(sawQt40615 && sawQt4061R && sawEeprom);
  // The EEPROM sample is an image of the other family, not a problem.
  EXPECT_EQ(o["problems"].toArray().size(), 0) << r.out;
  // The plain form of the same catalogue. An empty standard error shows that the sample opens
  // without any warning.
  const Result text = runCamfw({"catalogue", "--resources", resources.string(), "--passphrase-file",
                                (resources / "sample-passphrase").string()});
  EXPECT_EQ(text.err, "");
  EXPECT_NE(text.out.find("EEPROM image, version 010200"), std::string::npos) << text.out;
}

// The demo shows a signed catalogue: the sample package's manifest is signed by the sample key
// that lies beside it.
TEST(CliBundled, SampleCatalogueIsSignedByTheSampleKey) {
  const fs::path resources = fs::path(CAMFW_SOURCE_DIR) / "resources";
  // Adding the trusted key is what the previous test leaves out; the signature is checked against
  // this key.
  const Result r = runCamfw({"catalogue", "--json", "--resources", resources.string(), "--passphrase-file",
                             (resources / "sample-passphrase").string(), "--trusted-key",
                             (resources / "sample-catalogue.pub").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject o = r.json().object();
  EXPECT_EQ(r.out.find("not listed"), std::string::npos) << r.out;
  // Fatal, because the release is read out of this object next.
  ASSERT_TRUE(o["signature"].isObject()) << r.out;
  // Release numbers start at 1: pack rejects --release 0 as a usage error.
  EXPECT_GE(o["signature"]["release"].toInt(), 1);
  EXPECT_EQ(o["images"].toArray().size(), 3);
}

// The name becomes the end of the test's name, so it has to be unique in the table and made of
// letters and digits.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it, a failure would print the bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageTest : public testing::TestWithParam<UsageCase> {};

// Exit status 2 is for a command line that cannot be understood, as opposed to 1 for work that
// failed. The hint has to fit on one line, and standard output stays empty even with --json.
TEST_P(UsageTest, IsAUsageErrorWithAHint) {
  const Result r = runCamfw(GetParam().args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Paths such as "p", "dir" and "fw.bin" are not created by these tests: status 2 has to follow
// from the arguments alone, before a file is looked at. The passphrase given directly is refused
// because pack takes it only from a file.
const UsageCase kUsageCases[] = {
    {"InspectWithoutImages", {"inspect", "--json"}},
    {"InspectUnknownOption", {"inspect", "--bogus", "fw.bin"}},
    {"CatalogueExtraArgument", {"catalogue", "extra"}},
    {"CatalogueUnknownOption", {"catalogue", "--simulate", "x"}},
    {"PackWithoutPassphraseFile", {"pack", "--out", "dir", "fw.bin"}},
    {"PackWithoutOut", {"pack", "--passphrase-file", "p", "fw.bin"}},
    {"PackWithoutImages", {"pack", "--passphrase-file", "p", "--out", "dir"}},
    {"PackPassphraseOnTheCommandLine", {"pack", "--passphrase", "secret", "--out", "dir", "fw.bin"}},
    {"PackReleaseNotANumber", {"pack", "--passphrase-file", "p", "--out", "dir", "--release", "0", "fw.bin"}},
    {"CatalogueTrustedKeyWithoutFile", {"catalogue", "--trusted-key"}},
};

INSTANTIATE_TEST_SUITE_P(Cli, UsageTest, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });

// The parameter is the command's name, used for the call, for the expected text and for the name
// of the test.
class HelpTest : public testing::TestWithParam<const char*> {};

TEST_P(HelpTest, PrintsUsageAndSucceeds) {
  const Result r = runCamfw({GetParam(), "--help"});
  EXPECT_EQ(r.exitCode, 0);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // "begins with".
  EXPECT_EQ(r.out.rfind(std::string("usage: camfw ") + GetParam(), 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, HelpTest, testing::Values("inspect", "catalogue", "pack"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace

// The commands people try first, on both programs. The window program answers them before its
// toolkit starts, so they work without a display (which a bare `camfw-updater --version` over
// ssh would otherwise abort on).
struct EntryCase {
  const char* name;
  bool window;  // camfw-updater, else camfw
  std::vector<std::string> args;
  int exitCode;
  const char* outStarts;  // "" for an empty standard output
  const char* errHas;     // "" for an empty standard error
};

class EntryTest : public testing::TestWithParam<EntryCase> {};

// Runs the program through env, whose -u options remove the variables that name a display or a Qt
// platform. A value set by the caller or by another test in this process therefore cannot help the
// window program along.
TEST_P(EntryTest, AnswersWithoutADisplay) {
  const EntryCase& c = GetParam();
  std::vector<std::string> args = {
      "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", c.window ? CAMFW_UPDATER_BIN : CAMFW_BIN};
  // Appended after the program's path, because env passes on to the program whatever follows its
  // name.
  args.insert(args.end(), c.args.begin(), c.args.end());
  const camfw::test::RawResult r = camfw::test::runRaw("/usr/bin/env", args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  // Empty expectations need their own branch: a search for "" succeeds in any text and would prove
  // nothing.
  if (*c.outStarts == '\0') {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_EQ(r.out.rfind(c.outStarts, 0), 0u) << r.out;
  }
  if (*c.errHas == '\0') {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

// Help that was asked for goes to standard output with status 0; a mistake goes to standard error
// with status 2, and so does camfw called without a command. The toolkit option case checks that
// -platform and its value are stepped over to find --version. Version texts are compared from the
// start only, which leaves room for a commit behind them.
const EntryCase kEntryCases[] = {
    {"WindowHelp", true, {"--help"}, 0, "usage: camfw-updater", ""},
    {"WindowVersion", true, {"--version"}, 0, "camfw-updater " CAMFW_TEST_VERSION, ""},
    {"WindowVersionAfterAToolkitOption", true, {"-platform", "offscreen", "--version"}, 0, "camfw-updater ", ""},
    {"WindowUnknownOption", true, {"--bogus"}, 2, "", "camfw-updater: unknown option --bogus"},
    {"WindowStrayArgument", true, {"extra"}, 2, "", "camfw-updater: unexpected argument extra"},
    {"Version", false, {"--version"}, 0, "camfw " CAMFW_TEST_VERSION, ""},
    {"Alone", false, {}, 2, "", "usage: camfw COMMAND"},
    {"Help", false, {"help"}, 0, "usage: camfw COMMAND", ""},
    {"HelpOfACommand", false, {"help", "update"}, 0, "usage: camfw update", ""},
    {"HelpOfAnUnknownCommand", false, {"help", "bogus"}, 2, "", "camfw: unknown command 'bogus'"},
    {"HelpOfTwoCommands", false, {"help", "update", "list"}, 2, "", "one command at a time"},
};

INSTANTIATE_TEST_SUITE_P(Programs, EntryTest, testing::ValuesIn(kEntryCases),
                         [](const testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.name); });

// Built in a git checkout, the version names the commit.
TEST(VersionTest, NamesTheCommitInAGitCheckout) {
  // A source tree without git data has no commit to name, so the test is skipped there instead of
  // failing. In a linked worktree .git is a file, which exists() accepts too.
  if (!fs::exists(fs::path(CAMFW_SOURCE_DIR) / ".git")) GTEST_SKIP() << "not built from a git checkout";
  const Result r = runCamfw({"--version"});
  EXPECT_NE(r.out.find(" (commit "), std::string::npos) << r.out;
}
