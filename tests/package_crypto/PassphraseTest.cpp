// The passphrase setting: read from its file only as far as a setting can reach, held in one
// buffer that the package code wipes as soon as the key is made, and the process kept
// non-dumpable while it is held, so that no core dump carries it.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "PackageTestSupport.h"
#include "package/EncryptedPackage.h"
#include "package/Passphrase.h"

namespace camfw::package {
namespace {

using test::Bytes;
using test::kPassphrase;
namespace fs = std::filesystem;

int dumpable() { return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0); }

// Every byte of the buffer, not only the passphrase's length.
bool wipedToZero(const Passphrase& p) {
  if (!p.buffer()) return false;
  const auto storage = p.buffer()->storage();
  return p.wiped() && p.view().empty() &&
         std::all_of(storage.begin(), storage.end(), [](std::uint8_t b) { return b == 0; });
}

class PassphraseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dumpable() != 1) GTEST_SKIP() << "the test process is not dumpable to begin with";
    std::string tmpl = (fs::temp_directory_path() / "camfw-passphrase-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    std::error_code ec;
    fs::remove_all(dir, ec);
    EXPECT_FALSE(secretsHeld());
    EXPECT_EQ(dumpable(), 1) << "dumpable again once no secret is held";
  }
  fs::path dir;
};

TEST_F(PassphraseTest, CopiesShareOneBufferAndTheLastWipeMakesTheProcessDumpableAgain) {
  Passphrase first("first secret");
  const Passphrase copy = first;  // as the launch options are handed on
  EXPECT_EQ(copy.buffer(), first.buffer());
  EXPECT_EQ(dumpable(), 0);
  {
    Passphrase second("second secret");
    second.wipe();
    EXPECT_TRUE(wipedToZero(second));
    EXPECT_EQ(dumpable(), 0) << "the first is still held";
  }
  copy.wipe();
  EXPECT_TRUE(wipedToZero(first));
  EXPECT_EQ(dumpable(), 1);
  first.wipe();  // a second wipe changes nothing
  EXPECT_EQ(dumpable(), 1);
}

struct FileCase {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;
  Passphrase::ReadStatus status;
  std::string text;  // Read: the setting; otherwise part of `why`
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

fs::path file(const fs::path& dir, const std::string& bytes) {
  std::ofstream(dir / "passphrase", std::ios::binary) << bytes;
  return dir / "passphrase";
}

class PassphraseFileTest : public PassphraseTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PassphraseFileTest, ReadsAtMostOneSetting) {
  const FileCase& c = GetParam();
  Passphrase p;
  std::string why;
  ASSERT_EQ(Passphrase::readFile(c.make(dir), &p, &why), c.status) << why;
  if (c.status == Passphrase::ReadStatus::Read) {
    EXPECT_EQ(p.view(), c.text);
    EXPECT_EQ(dumpable(), 0);
    p.wipe();
    EXPECT_TRUE(wipedToZero(p)) << "the dropped line end too";
  } else {
    EXPECT_FALSE(p.has_value());
    EXPECT_NE(why.find(c.text), std::string::npos) << why;
  }
}

const FileCase kFileCases[] = {
    {"OneLineWithItsLineEnd", [](const fs::path& d) { return file(d, "zqxjvkwpm_48151623\r\n"); },
     Passphrase::ReadStatus::Read, "zqxjvkwpm_48151623"},
    {"TheLongestSetting", [](const fs::path& d) { return file(d, std::string(Passphrase::kMaxBytes, 'x')); },
     Passphrase::ReadStatus::Read, std::string(Passphrase::kMaxBytes, 'x')},
    {"OneByteTooMany", [](const fs::path& d) { return file(d, std::string(Passphrase::kMaxBytes + 1, 'x')); },
     Passphrase::ReadStatus::Refused, "more than 1024 bytes"},
    {"SparseFiveGibibytes",
     [](const fs::path& d) {
       const fs::path path = file(d, "");
       fs::resize_file(path, std::uintmax_t{5} << 30);
       return path;
     },
     Passphrase::ReadStatus::Refused, "more than 1024 bytes"},
    {"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); }, Passphrase::ReadStatus::Refused,
     "is not a regular file"},
    // No writer: an open that waited for one would hang every program.
    {"Fifo",
     [](const fs::path& d) {
       EXPECT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
       return d / "fifo";
     },
     Passphrase::ReadStatus::Refused, "is not a regular file"},
    {"Folder", [](const fs::path& d) { return d; }, Passphrase::ReadStatus::Refused, "is a folder"},
    {"EmptyDevice", [](const fs::path&) { return fs::path("/dev/null"); }, Passphrase::ReadStatus::Refused,
     "is not a regular file"},
    {"Missing", [](const fs::path& d) { return d / "absent"; }, Passphrase::ReadStatus::Missing, "No such file"},
};

INSTANTIATE_TEST_SUITE_P(Files, PassphraseFileTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// Whatever the package turns out to be, the passphrase given to the loader is wiped when it
// returns, and cannot be used a second time.
TEST_F(PassphraseTest, LoadingAPackageWipesThePassphrase) {
  PackageLists lists;
  lists.images = {Bytes(100, 0x11)};
  lists.names = {"fw.bin"};
  lists.lengths = {100};
  std::string error;
  ASSERT_TRUE(writePackage(dir, lists, kPassphrase, &error)) << error;

  struct Case {
    const char* name;
    const char* passphrase;
    fs::path folder;
    PackageStatus status;
  };
  for (const Case& c : {Case{"the right passphrase", kPassphrase.c_str(), dir, PackageStatus::Loaded},
                        Case{"a wrong passphrase", "wrongpass_00000000", dir, PackageStatus::Refused},
                        Case{"no package", kPassphrase.c_str(), dir / "elsewhere", PackageStatus::Absent}}) {
    SCOPED_TRACE(c.name);
    const Passphrase p(c.passphrase);
    EXPECT_EQ(loadPackage(c.folder, p, nullptr, &error), c.status) << error;
    EXPECT_TRUE(wipedToZero(p));
    EXPECT_EQ(dumpable(), 1);
    if (c.status == PackageStatus::Loaded) {
      EXPECT_EQ(loadPackage(c.folder, p, nullptr, &error), PackageStatus::Refused);
      EXPECT_NE(error.find("wiped after its first use"), std::string::npos) << error;
    }
  }
}

TEST_F(PassphraseTest, WritingAPackageWipesThePassphrase) {
  PackageLists lists;
  lists.images = {Bytes(10, 0x11), Bytes(10, 0x22)};
  lists.names = {"a.bin", "b.bin"};
  lists.lengths = {10, 10};
  const Passphrase written(kPassphrase);
  std::string error;
  ASSERT_TRUE(writePackage(dir, lists, written, &error)) << error;
  EXPECT_TRUE(wipedToZero(written));

  lists.names = {"a.bin", "a.bin"};
  const Passphrase refused(kPassphrase);
  EXPECT_FALSE(writePackage(dir / "again", lists, refused, &error));
  EXPECT_TRUE(wipedToZero(refused));
}

}  // namespace
}  // namespace camfw::package
