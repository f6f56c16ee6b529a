// Files written where someone else may have planted a link or a pipe: whole or not at all, and
// never through the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>

#include "io/FileOutput.h"

namespace fs = std::filesystem;

namespace {

using camfw::io::AppendLog;
using camfw::io::replaceFile;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class FileOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "file-output-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::size_t entries() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(FileOutputTest, ReplaceWritesANewFileOrReplacesOneKeepingItsPermissions) {
  std::string why;
  ASSERT_TRUE(replaceFile(dir_ / "new.bin", bytesOf("fresh"), 0600, &why)) << why;
  EXPECT_EQ(readText(dir_ / "new.bin"), "fresh");
  EXPECT_EQ(fs::status(dir_ / "new.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);

  writeText(dir_ / "old.bin", "an older and longer content");
  fs::permissions(dir_ / "old.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(replaceFile(dir_ / "old.bin", bytesOf("newer"), 0600, &why)) << why;
  EXPECT_EQ(readText(dir_ / "old.bin"), "newer");
  EXPECT_EQ(fs::status(dir_ / "old.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), 2u) << "no temporary left beside them";
}

// Whatever stands at the name that is not a regular file is refused and left as it was, and
// nothing is left beside it; a folder reached through a link at its end is not written into.
TEST_F(FileOutputTest, RefusesALinkAPipeOrAFolderAtTheNameAndAFolderThatIsALink) {
  writeText(dir_ / "target", "keep me");
  fs::create_directory(dir_ / "real-folder");
  const struct {
    const char* what;
    std::function<void()> make;
    fs::path out;
    const char* says;
  } cases[] = {
      {"a link to a file", [&] { fs::create_symlink(dir_ / "target", dir_ / "link"); }, dir_ / "link",
       "is a symbolic link; it is not followed"},
      {"a dangling link", [&] { fs::create_symlink(dir_ / "nothing", dir_ / "dangling"); }, dir_ / "dangling",
       "is a symbolic link"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0); }, dir_ / "fifo", "is a pipe (FIFO)"},
      {"a folder", [&] { fs::create_directory(dir_ / "folder"); }, dir_ / "folder", "is a folder"},
      {"a folder that is a link", [&] { fs::create_directory_symlink(dir_ / "real-folder", dir_ / "folder-link"); },
       dir_ / "folder-link" / "out.bin", "which is a symbolic link"},
      {"a missing folder", [] {}, dir_ / "missing" / "out.bin", "which does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const std::size_t before = entries();
    std::string why;
    EXPECT_FALSE(replaceFile(c.out, bytesOf("written"), 0644, &why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(entries(), before);
  }
  EXPECT_EQ(readText(dir_ / "target"), "keep me");
  EXPECT_TRUE(fs::is_empty(dir_ / "real-folder"));
}

TEST_F(FileOutputTest, LogGetsWholeLinesAndALineEndAfterALineCutShort) {
  writeText(dir_ / "log", "{\"cut\":");  // a line cut short by an earlier crash
  AppendLog log;
  std::string why;
  ASSERT_TRUE(log.open(dir_ / "log", &why)) << why;
  ASSERT_TRUE(log.append("{\"a\":1}", &why)) << why;
  ASSERT_TRUE(log.append("{\"b\":2}", &why)) << why;
  EXPECT_EQ(readText(dir_ / "log"), "{\"cut\":\n{\"a\":1}\n{\"b\":2}\n");

  AppendLog fresh;
  ASSERT_TRUE(fresh.open(dir_ / "new-log", &why)) << why;
  ASSERT_TRUE(fresh.append("x", &why)) << why;
  EXPECT_EQ(readText(dir_ / "new-log"), "x\n");
}

// The disk fills in the middle of a line (a file size limit stands for it, in a child so the
// limit stays there): the file goes back to where it was, and the next line is whole.
TEST_F(FileOutputTest, LineThatCannotBeWrittenWholeIsCutBackOff) {
  writeText(dir_ / "log", "{\"first\":1}\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    AppendLog log;
    std::string why;
    if (!log.open(dir_ / "log", &why)) _exit(2);
    const rlimit limit{20, 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    _exit(log.append("{\"second\":\"a line longer than the room left\"}", &why) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the append said it failed";
  EXPECT_EQ(readText(dir_ / "log"), "{\"first\":1}\n");

  AppendLog log;
  std::string why;
  ASSERT_TRUE(log.open(dir_ / "log", &why)) << why;
  ASSERT_TRUE(log.append("{\"third\":3}", &why)) << why;
  EXPECT_EQ(readText(dir_ / "log"), "{\"first\":1}\n{\"third\":3}\n");
}

TEST_F(FileOutputTest, LogRefusesALinkAPipeAndAFolderAtOnce) {
  writeText(dir_ / "target", "keep me");
  fs::create_symlink(dir_ / "target", dir_ / "link");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no reader: an open that waited would hang here
  fs::create_directory(dir_ / "folder");
  for (const auto& [name, says] : {std::pair{"link", "is a symbolic link"}, std::pair{"fifo", "is a pipe (FIFO)"},
                                   std::pair{"folder", "is a folder"}}) {
    SCOPED_TRACE(name);
    AppendLog log;
    std::string why;
    EXPECT_FALSE(log.open(dir_ / name, &why));
    EXPECT_NE(why.find(says), std::string::npos) << why;
  }
  EXPECT_EQ(readText(dir_ / "target"), "keep me");
}

// As root, in a sticky folder such as /tmp, a link another user planted at the name: the
// root-only file it points at is never written.
TEST_F(FileOutputTest, LinkPlantedByAnotherUserInAStickyFolderIsNotWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  const fs::path sticky = dir_ / "tmp";
  fs::create_directory(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  const fs::path secret = dir_ / "root-only";
  writeText(secret, "root's own");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  for (const char* name : {"backup.bin", "station.jsonl"}) {
    ASSERT_EQ(symlink(secret.c_str(), (sticky / name).c_str()), 0);
    ASSERT_EQ(lchown((sticky / name).c_str(), 65534, 65534), 0);
  }

  std::string why;
  EXPECT_FALSE(replaceFile(sticky / "backup.bin", bytesOf("dump"), 0644, &why));
  EXPECT_NE(why.find("is a symbolic link"), std::string::npos) << why;
  AppendLog log;
  EXPECT_FALSE(log.open(sticky / "station.jsonl", &why));
  EXPECT_NE(why.find("is a symbolic link"), std::string::npos) << why;

  EXPECT_EQ(readText(secret), "root's own");
  EXPECT_TRUE(fs::is_symlink(sticky / "backup.bin"));
  EXPECT_TRUE(fs::is_symlink(sticky / "station.jsonl"));
}

}  // namespace
