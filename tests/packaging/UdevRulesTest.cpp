// camfw udev-rules as an administrator runs it: one uaccess rule per camera that the
// catalogue's images name, and nothing for what names no camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../CamfwProcess.h"
#include "package/SyntheticImage.h"

namespace fs = std::filesystem;

namespace {

using Result = camfw::test::CamfwResult;

Result udevRules(std::vector<std::string> args) {
  args.insert(args.begin(), "udev-rules");
  return camfw::test::runCamfw(args);
}

// The rule lines (not the comments) of the output, in order.
std::vector<std::string> rules(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string rule(const char* vid, const char* pid) {
  return std::string("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"") + vid +
         "\", ATTR{idProduct}==\"" + pid + "\", TAG+=\"uaccess\"";
}

class UdevRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "udev-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(dir_ / "Opt");
    std::ofstream out(dir_ / "Opt" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void flashImage(const std::string& name, std::uint16_t vid, std::uint16_t pid) {
    camfw::SyntheticImageSpec params;
    params.vid = vid;
    params.pid = pid;
    write(name, camfw::makeSyntheticImage(params));
  }
  fs::path dir_;
};

TEST_F(UdevRulesTest, OneRulePerCameraOfTheImagesInIdOrder) {
  flashImage("B_v0100.bin", 0xABCD, 0x0012);
  flashImage("A_v0100.bin", 0x1234, 0x5678);
  flashImage("A_v0200.bin", 0x1234, 0x5678);  // the same camera twice: one rule
  write("EEPROM_v0100.bin", camfw::makeSyntheticEepromImage({}));
  const Result r = udevRules({"--resources", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(rules(r.out), (std::vector<std::string>{rule("1234", "5678"), rule("abcd", "0012")}));
  EXPECT_NE(r.out.find("# Catalogue: opt in " + dir_.string()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# A_v0100.bin, A_v0200.bin\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# EEPROM_v0100.bin names no USB ids"), std::string::npos) << r.out;
}

TEST_F(UdevRulesTest, IdsGivenByHandJoinTheCatalogues) {
  flashImage("A_v0100.bin", 0x1234, 0x5678);
  const Result r = udevRules({"--resources", dir_.string(), "--id", "0x04B4:00f9", "--id", "1234:5678"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(rules(r.out), (std::vector<std::string>{rule("04b4", "00f9"), rule("1234", "5678")}));
}

TEST_F(UdevRulesTest, AnErasedOrReservedIdInAnImageGivesNoRule) {
  flashImage("Erased_v0100.bin", 0xFFFF, 0xFFFF);
  flashImage("Zero_v0100.bin", 0x0000, 0x1111);
  const Result r = udevRules({"--resources", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(rules(r.out).empty()) << r.out;
  EXPECT_NE(r.err.find("names no camera"), std::string::npos) << r.err;
}

TEST_F(UdevRulesTest, RefusesBadIdsAndAFolderWithoutCatalogue) {
  flashImage("A_v0100.bin", 0x1234, 0x5678);
  for (const char* bad : {"12345:0001", "1234", "zz:0001", "0000:0001", "1234:"}) {
    const Result r = udevRules({"--resources", dir_.string(), "--id", bad});
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_TRUE(r.out.empty()) << bad;
  }
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  const Result none = udevRules({"--resources", empty.string()});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.out.empty());
  EXPECT_NE(none.err.find("no firmware catalogue"), std::string::npos) << none.err;
}

TEST(UdevRules, TheBundledCatalogueNamesItsSerialFlashCameras) {
  const fs::path resources = fs::path(CAMFW_SOURCE_DIR) / "resources";
  const Result r =
      udevRules({"--resources", resources.string(), "--passphrase-file", (resources / "sample-passphrase").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(rules(r.out), (std::vector<std::string>{rule("1234", "5678"), rule("1234", "5679")}));
  // Without the passphrase the package cannot be opened: no rule file that names nobody.
  const Result locked = udevRules({"--resources", resources.string(), "--passphrase-file", "/dev/null"});
  EXPECT_EQ(locked.exitCode, 1);
  EXPECT_TRUE(locked.out.empty());
}

// An image named to put a rule of its own into the file an administrator installs as root (a
// line break, then a rule giving every user every USB device) is not offered: the file holds
// only the rules camfw made, and its comments no line break or escape from a name.
TEST_F(UdevRulesTest, ImageNameCannotAddARule) {
  flashImage("a.bin\nKERNEL==\"*\", MODE=\"0666\"\n#_QT40615.bin", 0x1234, 0x5678);
  flashImage("\x1b]0;owned\x07QT40615\xe2\x80\xae.bin", 0x1234, 0x5678);
  flashImage("QT40615_good.bin", 0xABCD, 0x0012);
  const Result r = udevRules({"--resources", dir_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(rules(r.out), std::vector<std::string>{rule("abcd", "0012")}) << r.out;
  EXPECT_EQ(r.out.find("KERNEL"), std::string::npos) << r.out;
  for (const char* acting : {"\x1b", "\x07", "\xe2\x80\xae"}) EXPECT_EQ(r.out.find(acting), std::string::npos) << r.out;
}

}  // namespace
