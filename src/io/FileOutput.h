#pragma once
// Writing files where someone else may have planted a symbolic link: a dump in /tmp, a package
// folder, the records of unfinished updates, the station's log. The folder is opened once
// (O_DIRECTORY|O_NOFOLLOW) and everything after happens in it by descriptor: a new file is made
// under a name no one can guess (O_CREAT|O_EXCL|O_NOFOLLOW) and renamed in that same folder onto
// its name; a log is appended to in place (O_APPEND|O_NOFOLLOW). A symbolic link, a device or a
// folder standing at the name is refused, never followed and never replaced.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace camfw::io {

// A folder opened for writing into. Its last component must not be a symbolic link.
class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;

  // False with `why` ("is a symbolic link; ...", "does not exist", ...) about the folder.
  [[nodiscard]] bool open(const std::filesystem::path& folder, std::string* why);
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // What stands at `name` in the folder, not following a link. True when nothing does or a
  // regular file does (`mode` then holds its permissions); false with `why` otherwise.
  [[nodiscard]] bool mayReplace(const std::string& name, std::optional<mode_t>* mode, std::string* why) const;

  // Writes `content` into a new file of an unguessable name beginning with `prefix`, with
  // `mode`, synced. Its name in `temp`. False with `why`; nothing is left behind then.
  [[nodiscard]] bool writeTemporary(const std::string& prefix, std::span<const std::uint8_t> content, mode_t mode,
                                    std::string* temp, std::string* why) const;
  // Renames `temp` onto `name` in the folder, once `name` was looked at again, and syncs the
  // folder. On failure `temp` is removed.
  [[nodiscard]] bool putInPlace(const std::string& temp, const std::string& name, std::string* why) const;
  void discard(const std::string& temp) const;
  // Removes `name` (a missing one is no error); never follows a link.
  [[nodiscard]] bool removeFile(const std::string& name, std::string* why) const;
  void sync() const;

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// The folder and the last component of `path` ("." for a bare name); empty filename when the
// path names a folder.
std::filesystem::path folderOf(const std::filesystem::path& path);

// Replaces the file at `path` with `content`, whole or not at all: a new file in its folder,
// renamed over. A file that stood there keeps its permissions; a new one gets `mode` (less the
// umask). False with `why` (about the name, without the name itself).
[[nodiscard]] bool replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> content, mode_t mode,
                               std::string* why);
// Only the checks replaceFile makes before it writes anything.
[[nodiscard]] bool mayReplaceFile(const std::filesystem::path& path, std::string* why);

// A log appended to in place, one whole line at a time.
class AppendLog {
 public:
  AppendLog() = default;
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  // Opens or makes the file (`mode` less the umask); a link, a folder or any other kind of file
  // at the name is refused.
  [[nodiscard]] bool open(const std::filesystem::path& path, std::string* why, mode_t mode = 0644);
  bool isOpen() const { return fd_ >= 0; }
  // The file's size now; 0 when it cannot be looked at.
  std::uint64_t size() const;
  // Open for reading too; and the folder it is in, to put a shortened copy in its place.
  int fd() const { return fd_; }
  const OutputFolder& folder() const { return folder_; }

  // Appends `line` and a line end with one write, after a line end of its own when the file
  // does not end with one (a line cut short before). A write that fails part-way is cut back
  // off, so the file holds the line whole or not at all. Synced.
  [[nodiscard]] bool append(std::string_view line, std::string* why);

 private:
  OutputFolder folder_;
  int fd_ = -1;
};

}  // namespace camfw::io
