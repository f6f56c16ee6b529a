// Image files are read only when they are regular files that a camera could take: a pipe, a
// device or a file of gigabytes named by mistake is refused without being read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "package/ImageFile.h"

namespace fs = std::filesystem;

namespace {

using camfw::package::kMaxImageFileSize;
using camfw::package::readImageFile;

// make runs inside the test body with the test's own directory, builds what the case needs there
// and returns the path to read. size is looked at only for accepted files and why only for refused
// ones, so the other field holds a placeholder.
struct ImageFileCase {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;
  bool ok;
  std::uint64_t size;  // when ok
  const char* why;     // part of the refusal
};

// GoogleTest finds this through argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const ImageFileCase& c, std::ostream* os) { *os << c.name; }

// resize_file needs an existing file, so an empty one is created first. The added length is a hole
// on file systems that support sparse files, which lets a case of several gibibytes use hardly any
// disk.
fs::path sparse(const fs::path& dir, std::uintmax_t size) {
  const fs::path path = dir / "sparse.bin";
  std::ofstream(path).close();
  fs::resize_file(path, size);
  return path;
}

class ImageFileTest : public testing::TestWithParam<ImageFileCase> {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and holds the real directory name afterwards.
    std::string pattern = (fs::path(testing::TempDir()) / "image-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_P(ImageFileTest, ReadsOnlyWhatACameraCouldTake) {
  const ImageFileCase& c = GetParam();
  // The buffer starts with a marker byte, so a refusal that cleared or partly filled it would
  // show.
  std::vector<std::uint8_t> bytes{0xAA};
  std::string why;
  const bool ok = readImageFile(c.make(dir_), &bytes, &why);
  EXPECT_EQ(ok, c.ok) << why;
  if (c.ok) {
    EXPECT_EQ(bytes.size(), c.size);
  } else {
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{0xAA}) << "a refused file leaves the buffer as it was";
  }
}

// The size limit is tested from both sides, at the limit and one byte above. 5 << 30 is
// 5368709120, which does not fit in 32 bits; cut to 32 bits it would read 1073741824, so the
// expected message also proves the full size is reported.
const ImageFileCase kCases[] = {
    {"SmallFile",
     [](const fs::path& d) {
       // The temporary stream is destroyed at the end of this statement, which flushes and closes
       // the file before the path is returned.
       std::ofstream(d / "fw.bin") << "abcdef";
       return d / "fw.bin";
     },
     true, 6, ""},
    {"TheLargestImage", [](const fs::path& d) { return sparse(d, kMaxImageFileSize); }, true, kMaxImageFileSize, ""},
    {"OneByteTooMany", [](const fs::path& d) { return sparse(d, kMaxImageFileSize + 1); }, false, 0, "too large"},
    {"FiveGibibytes", [](const fs::path& d) { return sparse(d, std::uintmax_t{5} << 30); }, false, 0,
     "too large: 5368709120 bytes"},
    {"PipeWithoutWriter",  // opening it for reading must not wait for a writer
     [](const fs::path& d) {
       // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must
       // return a path.
       EXPECT_EQ(mkfifo((d / "fifo.bin").c_str(), 0600), 0);
       return d / "fifo.bin";
     },
     false, 0, "not a regular file"},
    {"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); }, false, 0, "not a regular file"},
    {"Folder", [](const fs::path& d) { return d; }, false, 0, "a folder"},
    {"Missing", [](const fs::path& d) { return d / "missing.bin"; }, false, 0, "No such file"},
};

INSTANTIATE_TEST_SUITE_P(Files, ImageFileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ImageFileCase>& i) { return std::string(i.param.name); });

}  // namespace
