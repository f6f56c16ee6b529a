/*
 * Checks how a regular file is opened under a size limit, read whole, and handed on as a bare
 * descriptor. Each test works in its own temporary folder, made before it and removed after. The
 * path goes through openRegularFile, which gives a status, a message and an OpenedFile; readWhole
 * then fills a buffer sized from that object. Between the two steps the tests rewrite the file, to
 * show that a size differing from the one at opening makes the read fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/RegularFile.h"

namespace camfw::io {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes running at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("camfw-regular-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run with the same process id may have left files here, and the cases count on
    // names that don't exist yet.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Rewriting an existing name truncates that file instead of making a new one, which the
  // size-change test relies on.
  fs::path write(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  fs::path dir_;
};

// What stands at the name, what the open says of it and in which words.
TEST_F(RegularFileTest, RefusesWhatIsNotASmallEnoughRegularFile) {
  struct Case {
    const char* what;
    fs::path path;
    std::uint64_t limit;
    Opened expected;
    std::string why;
  };
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The limit is inclusive: 5 bytes pass a limit of 5 and 6 bytes do not, while an empty file
  // passes even a limit of 0.
  const std::vector<Case> cases = {
      {"a file within the limit", write("small", "12345"), 5, Opened::Yes, ""},
      {"an empty file", write("empty", ""), 0, Opened::Yes, ""},
      {"one byte over the limit", write("large", "123456"), 5, Opened::TooLarge, "too large: 6 bytes, more than 5"},
      {"a folder", dir_, 100, Opened::Folder, "cannot be read (a folder, not a file)"},
      // Without O_NONBLOCK the open of a FIFO no one writes to would never return.
      {"a FIFO", fifo, 100, Opened::NotRegular, "cannot be read (not a regular file)"},
      {"a device", "/dev/null", 100, Opened::NotRegular, "cannot be read (not a regular file)"},
      {"a missing file", dir_ / "missing", 100, Opened::CannotOpen, "cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedFile file;
    std::string why;
    EXPECT_EQ(openRegularFile(c.path, c.limit, &file, &why), c.expected);
    EXPECT_EQ(why, c.why);
    // A file over the limit is refused but still held open, so its size can be asked; the other
    // refusals hold nothing.
    const bool holdsIt = c.expected == Opened::Yes || c.expected == Opened::TooLarge;
    EXPECT_EQ(file.isOpen(), holdsIt);
    if (holdsIt) {
      EXPECT_EQ(file.size(), fs::file_size(c.path));
    }
  }
}

TEST_F(RegularFileTest, ReadsTheWholeFileAndNoFileThatChangedSize) {
  struct Case {
    const char* what;
    std::string before;  // when opened
    std::string after;   // when read
    bool read;
  };
  const std::vector<Case> cases = {
      {"unchanged", "firmware", "firmware", true},
      {"empty", "", "", true},
      {"grew", "firmware", "firmware and more", false},
      {"grew from empty", "", "x", false},
      {"shrank", "firmware", "firm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = write("image", c.before);
    OpenedFile file;
    std::string why;
    ASSERT_EQ(openRegularFile(path, 1024, &file, &why), Opened::Yes) << why;
    // In the "grew" case 8 bytes were there at opening and 17 at reading, so filling the buffer
    // alone is not enough to succeed.
    write("image", c.after);  // truncated and rewritten in place: the same file, opened
    std::vector<std::uint8_t> bytes(file.size());
    EXPECT_EQ(readWhole(file, bytes.data(), &why), c.read) << why;
    if (c.read) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.before);
    } else {
      EXPECT_EQ(why, "cannot be read (it changed size while being read)");
    }
  }
}

TEST_F(RegularFileTest, ReleasedDescriptorStaysOpenAndAMovedFileKeepsIt) {
  OpenedFile file;
  std::string why;
  ASSERT_EQ(openRegularFile(write("image", "abc"), 10, &file, &why), Opened::Yes);
  OpenedFile moved = std::move(file);
  // The source must give up the descriptor, or both objects would close it.
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(moved.size(), 3u);
  // From here the test owns the descriptor; the pread and the successful close show that release
  // did not close it.
  const int fd = moved.release();
  EXPECT_FALSE(moved.isOpen());
  char c = 0;
  EXPECT_EQ(::pread(fd, &c, 1, 0), 1);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(::close(fd), 0);
}

}  // namespace
}  // namespace camfw::io
