// The history of finished runs on disk: one line per run, kept in bounds, never written through
// a link, and a damaged line costs only itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "discovery/RunHistory.h"

namespace camfw {
namespace {

namespace fs = std::filesystem;

QJsonObject run(int n) {
  QJsonObject o;
  o["format"] = 2;
  o["n"] = n;
  o["result"] = QStringLiteral("completed");
  return o;
}

class RunHistoryTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  fs::path folder() const { return fs::path(dir.path().toStdString()) / "camfw"; }
  std::vector<int> numbers(const RunHistory& history) const {
    std::vector<QJsonObject> runs;
    std::string error;
    EXPECT_TRUE(history.read(&runs, &error)) << error;
    std::vector<int> out;
    for (const QJsonObject& r : runs) out.push_back(r["n"].toInt());
    return out;
  }
};

TEST_F(RunHistoryTest, KeepsEachRunAsOneLineOldestFirst) {
  const RunHistory history(folder());
  EXPECT_EQ(numbers(history), std::vector<int>{}) << "no file is no run";
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(history.append(run(n), nullptr));
  EXPECT_EQ(numbers(history), (std::vector<int>{1, 2, 3}));
  struct stat st {};
  ASSERT_EQ(::stat(history.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "another user sees none of this user's cameras";
}

TEST_F(RunHistoryTest, PassesOverLinesThatAreNoRunOfThisForm) {
  const RunHistory history(folder());
  ASSERT_TRUE(history.append(run(1), nullptr));
  {
    std::ofstream out(history.file(), std::ios::app);
    out << "not json\n"
        << "{\"format\": 1, \"n\": 7}\n"
        << "[1, 2]\n"
        << "{\"format\": 2, \"n\": 8, \"pad\": \"" << std::string(RunHistory::kMaxLineBytes, 'x') << "\"}\n";
  }
  ASSERT_TRUE(history.append(run(2), nullptr));
  EXPECT_EQ(numbers(history), (std::vector<int>{1, 2}));
}

// Many runs later the file is still bounded, and the newest runs are the ones kept.
TEST_F(RunHistoryTest, LetsTheOldestGoWhenFull) {
  const RunHistory history(folder());
  QJsonObject big = run(0);
  big["pad"] = QString(4000, QLatin1Char('p'));
  const int count = static_cast<int>(RunHistory::kMaxBytes / 4000) * 2;
  for (int n = 1; n <= count; ++n) {
    big["n"] = n;
    ASSERT_TRUE(history.append(big, nullptr));
  }
  EXPECT_LE(fs::file_size(history.file()), RunHistory::kMaxBytes);
  const std::vector<int> kept = numbers(history);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), count);
  EXPECT_GT(kept.front(), 1);
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1) << "no run lost in between";
}

TEST_F(RunHistoryTest, NeverWritesOrReadsThroughALink) {
  fs::create_directories(folder());
  const fs::path elsewhere = fs::path(dir.path().toStdString()) / "elsewhere";
  { std::ofstream(elsewhere) << "{\"format\": 2, \"n\": 9}\n"; }
  fs::create_symlink(elsewhere, folder() / RunHistory::kFileName);
  const RunHistory history(folder());
  std::string error;
  EXPECT_FALSE(history.append(run(1), &error));
  EXPECT_NE(error.find(RunHistory::kFileName), std::string::npos) << error;
  std::vector<QJsonObject> runs;
  EXPECT_FALSE(history.read(&runs, &error));
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(fs::file_size(elsewhere), 22u) << "the link's target is untouched";
}

}  // namespace
}  // namespace camfw
