// As root, `camfw dump --out`, `camfw pack --out` and `camfw station --json-lines` in a sticky
// folder such as /tmp where another user planted links: the root-only file they point at is
// never written, and the command says why it wrote nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../CamfwProcess.h"
#include "package/SyntheticImage.h"

namespace fs = std::filesystem;

namespace {

using camfw::test::runCamfw;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PlantedLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
    std::string pattern = (fs::path(testing::TempDir()) / "planted-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    sticky_ = dir_ / "tmp";
    fs::create_directory(sticky_);
    ASSERT_EQ(chmod(sticky_.c_str(), 01777), 0);
    secret_ = dir_ / "root-only";
    std::ofstream(secret_) << "root's own";
    ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
    std::ofstream(dir_ / "passphrase") << "plantedab_13572468";
    writeBytes(dir_ / "QT40615_v0120.bin", camfw::makeSyntheticImage({}));
    writeBytes(dir_ / "eeprom.bin", camfw::makeSyntheticEepromImage({}));
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // A link at `name` in the sticky folder to the root-only file, owned by nobody.
  void plant(const std::string& name) {
    ASSERT_EQ(symlink(secret_.c_str(), (sticky_ / name).c_str()), 0);
    ASSERT_EQ(lchown((sticky_ / name).c_str(), 65534, 65534), 0);
  }
  void expectUntouched(const std::string& name) {
    EXPECT_EQ(readText(secret_), "root's own");
    EXPECT_TRUE(fs::is_symlink(sticky_ / name));
  }
  std::string eeprom() const {
    return "eeprom,vid=0x1234,pid=0x5679,request-us=0,eeprom=" + (dir_ / "eeprom.bin").string();
  }

  fs::path dir_, sticky_, secret_;
};

TEST_F(PlantedLinkTest, CommandsRefuseALinkAtTheNameTheyWrite) {
  const struct {
    const char* what;
    std::string link;
    std::vector<std::string> args;
  } cases[] = {
      {"dump --out",
       "backup.bin",
       {"dump", "--simulate", eeprom(), "--out", (sticky_ / "backup.bin").string(), "--length", "100"}},
      {"pack --out",
       "2-names.resource",
       {"pack", "--passphrase-file", (dir_ / "passphrase").string(), "--out", sticky_.string(),
        (dir_ / "QT40615_v0120.bin").string()}},
      {"station --json-lines",
       "station.jsonl",
       {"station", "--json-lines", (sticky_ / "station.jsonl").string(), "--simulate", eeprom()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plant(c.link);
    const camfw::test::CamfwResult r = runCamfw(c.args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.link), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is a symbolic link; it is not followed"), std::string::npos) << r.err;
    expectUntouched(c.link);
  }
  EXPECT_FALSE(fs::exists(sticky_ / "1-images.resource")) << "a refused package writes none of its files";
}

// The temporary files are made under names no one can guess: a link planted at the name an
// earlier version used is passed by, and the package is written beside it.
TEST_F(PlantedLinkTest, PackPassesALinkAtAGuessableTemporaryName) {
  for (const char* name : {"1-images.resource.tmp", "2-names.resource.tmp", "3-lengths.resource.tmp"}) plant(name);
  const camfw::test::CamfwResult r = runCamfw({"pack", "--passphrase-file", (dir_ / "passphrase").string(), "--out",
                                               sticky_.string(), (dir_ / "QT40615_v0120.bin").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"1-images.resource", "2-names.resource", "3-lengths.resource"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sticky_ / name))) << name;
  }
  expectUntouched("1-images.resource.tmp");
}

}  // namespace
