// The history of finished runs on disk: one line per run, kept in bounds, never written through
// a link, and a damaged line costs only itself. With it, the other file of the state folder that
// is rewritten on its own, the record of catalogue releases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "discovery/RunHistory.h"
#include "package/CatalogueTrust.h"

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
  struct stat st {};
  ASSERT_EQ(::stat(history.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the shortened copy is as private as the file";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1) << "no copy left beside";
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

// A state folder that is a link (to a folder of another user, say): nothing is written where it
// points, and the reason names the link.
TEST_F(RunHistoryTest, StateFolderThatIsALinkIsNotWrittenThrough) {
  const fs::path elsewhere = fs::path(dir.path().toStdString()) / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, folder());
  std::string error;
  EXPECT_FALSE(RunHistory(folder()).append(run(1), &error));
  EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
  std::vector<QJsonObject> runs;
  EXPECT_FALSE(RunHistory(folder()).read(&runs, &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;

  const package::ReleaseRecords releases(folder());
  const package::MinisignKeyId key{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(releases.record(key, 4, &error));
  EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
  std::string problem;
  EXPECT_FALSE(releases.highest(key, &problem));
  EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// As root, links another user planted in a sticky folder used as the state folder: at the
// history, at the name the history's shortened copy once had, and at a release record. The
// root-only file they point at is never written, and none is read as a release.
TEST_F(RunHistoryTest, LinksPlantedByAnotherUserInAStickyStateFolderAreNotWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  const fs::path base(dir.path().toStdString());
  const fs::path secret = base / "root-only";
  { std::ofstream(secret) << "9\n"; }
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const package::MinisignKeyId key{1, 2, 3, 4, 5, 6, 7, 8};
  const std::string releaseName = package::ReleaseRecords(base).fileFor(key).filename().string();

  struct Case {
    const char* what;
    std::string link;
    std::function<bool(const fs::path& folder, std::string*)> write;
    bool refused;
  };
  const auto fullHistory = [](const fs::path& folder, std::string* error) {
    {
      std::ofstream out(folder / RunHistory::kFileName);
      for (int n = 0; n < 400; ++n) {
        out << "{\"format\": 2, \"n\": " << n << ", \"pad\": \"" << std::string(3000, 'p') << "\"}\n";
      }
    }
    return RunHistory(folder).append(run(400), error);
  };
  const std::vector<Case> cases = {
      {"history", RunHistory::kFileName,
       [](const fs::path& folder, std::string* e) { return RunHistory(folder).append(run(1), e); }, true},
      {"name of the history's shortened copy before", std::string(RunHistory::kFileName) + ".new", fullHistory, false},
      {"release record", releaseName,
       [&key](const fs::path& folder, std::string* e) { return package::ReleaseRecords(folder).record(key, 4, e); },
       true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path sticky = base / ("tmp" + std::to_string(i));
    fs::create_directory(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const fs::path link = sticky / c.link;
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_EQ(c.write(sticky, &error), !c.refused) << error;
    if (c.refused) {
      EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
    } else {
      EXPECT_EQ(numbers(RunHistory(sticky)).back(), 400);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(secret), 2u) << "the root-only file is untouched";
  }
  std::string problem;
  EXPECT_FALSE(package::ReleaseRecords(base / "tmp2").highest(key, &problem)) << "a link is no record";
  EXPECT_NE(problem.find("symbolic link"), std::string::npos) << problem;
}

}  // namespace
}  // namespace camfw
