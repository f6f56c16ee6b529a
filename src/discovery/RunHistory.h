#pragma once
// The finished update runs of this user: one JSON line per run (the form of every document,
// "format": 2), appended as each run ends, in the folder of the repair records. `camfw history`
// lists them.
#include <QJsonObject>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace camfw {

class RunHistory {
 public:
  static constexpr const char* kFileName = "history.jsonl";
  // The file never grows past this: the oldest half is let go first.
  static constexpr std::uint64_t kMaxBytes = 1024 * 1024;
  static constexpr std::size_t kMaxLineBytes = 16 * 1024;

  // An empty folder means the user's default one, that of the repair records.
  explicit RunHistory(std::filesystem::path folder = {});
  std::filesystem::path file() const { return folder_.empty() ? std::filesystem::path() : folder_ / kFileName; }

  // Appends one run as one line, whole or not at all, synced. Refuses a folder that is a
  // symbolic link and a file that is no regular file (a link included) rather than write
  // through it.
  [[nodiscard]] bool append(const QJsonObject& run, std::string* error) const;
  // The runs, oldest first. Lines that are not a form-2 run object, or longer than any run can
  // be, are passed over; no file is no run. Fails for a file that cannot be read, and for a
  // link at the file or the folder, which is not followed.
  [[nodiscard]] bool read(std::vector<QJsonObject>* runs, std::string* error) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace camfw
