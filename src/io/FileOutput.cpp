/*
 * Creates, replaces, removes and appends to files relative to an open folder descriptor, and
 * refuses a name that holds anything but a regular file. replaceFile() opens the folder, checks
 * the name, writes and syncs a temporary file beside it, then checks the name again and renames.
 * AppendLog keeps its folder and file open and adds one line per call. Failures return false with
 * a phrase in `why` meant to follow the file's or folder's name, so callers must pass a valid
 * pointer.
 */
#include "io/FileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace camfw::io {

namespace fs = std::filesystem;

namespace {

std::string errnoText(const char* what, int error) { return std::string(what) + " (" + std::strerror(error) + ")"; }

const char* kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string refusedKind(mode_t mode) {
  if (S_ISLNK(mode)) return "is a symbolic link; it is not followed, and nothing was written";
  return std::string("is ") + kindOf(mode) + ", not a regular file; it was left as it is";
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  // write() may take only part of the data: if it takes 4 of 10 bytes, the loop goes on with the
  // remaining 6. An interrupted call is repeated with the same bytes.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of zero sets no errno, so one is given here; the caller builds its message from
      // errno.
      if (n == 0) errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so that only one of the two objects closes the descriptor.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool OutputFolder::open(const fs::path& folder, std::string* why) {
  const fs::path path = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved before lstat() can overwrite it.
    const int error = errno;
    // A link at the name can fail as ELOOP or ENOTDIR, and ENOTDIR also stands for a plain file,
    // so lstat() is asked what is there to word the reason.
    struct stat st {};
    if (error == ENOENT) {
      *why = "does not exist";
    } else if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &st) == 0) {
      *why = S_ISLNK(st.st_mode) ? "is a symbolic link; a folder to write into is not reached through one"
                                 : std::string("is ") + kindOf(st.st_mode) + ", not a folder";
    } else {
      *why = errnoText("cannot be opened", error);
    }
    return false;
  }
  // The old descriptor is closed only once the new one is open, so a failed call leaves an earlier
  // folder in use.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  return true;
}

bool OutputFolder::mayReplace(const std::string& name, std::optional<mode_t>* mode, std::string* why) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // A free name counts as replaceable; the emptied `mode` is how removeFile() and replaceFile()
    // tell it from an existing file.
    if (errno == ENOENT) {
      if (mode) mode->reset();
      return true;
    }
    *why = errnoText("cannot be looked at", errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = refusedKind(st.st_mode);
    return false;
  }
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
  if (mode) *mode = st.st_mode & 07777;
  return true;
}

bool OutputFolder::writeTemporary(const std::string& prefix, std::span<const std::uint8_t> content, mode_t mode,
                                  std::string* temp, std::string* why) const {
  std::random_device random;
  int fd = -1;
  std::string name;
  // Only a name already taken is worth another try; any other error ends the loop. With the prefix
  // ".camfw" a name looks like ".camfw.0123abcd89abcdef.part", and O_EXCL keeps an existing file
  // from being opened.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.part", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random()));
    name = prefix + suffix;
    fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = errnoText("cannot be written", errno);
    return false;
  }
  // A kept mode may be wider than the umask lets open() make it.
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
  }
  if (!ok) {
    ::unlinkat(fd_, name.c_str(), 0);
    *why = errnoText("cannot be written", error);
    return false;
  }
  *temp = name;
  return true;
}

bool OutputFolder::putInPlace(const std::string& temp, const std::string& name, std::string* why) const {
  // Looked at once more just before the rename: what stands there now is what is replaced.
  if (!mayReplace(name, nullptr, why)) {
    // The temporary file is this method's to clean up from here on, so callers need not discard it
    // after a failure.
    discard(temp);
    return false;
  }
  // Both names are in one folder, so the rename is atomic: whoever opens `name` gets the old file
  // or the new one, not a mixture.
  if (::renameat(fd_, temp.c_str(), fd_, name.c_str()) != 0) {
    *why = errnoText("cannot be put in place", errno);
    discard(temp);
    return false;
  }
  sync();
  return true;
}

void OutputFolder::discard(const std::string& temp) const { ::unlinkat(fd_, temp.c_str(), 0); }

bool OutputFolder::removeFile(const std::string& name, std::string* why) const {
  std::optional<mode_t> mode;
  if (!mayReplace(name, &mode, why)) return false;
  // No mode means that nothing stood there, so the folder is unchanged and needs no sync.
  if (!mode) return true;
  // ENOENT here means the file went away after the check, which is the result that was wanted.
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
    *why = errnoText("cannot be removed", errno);
    return false;
  }
  sync();
  return true;
}

// The folder's entry must reach the disk too, or a crash can lose the rename.
void OutputFolder::sync() const { (void)::fsync(fd_); }

// "dump.bin" gives "." and "/tmp/dump.bin" gives "/tmp".
fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

namespace {

// The folder a file is to be written in, opened as OutputFolder opens one; `why` says of the
// file why not.
bool openFolderOf(const fs::path& path, OutputFolder& folder, std::string* why) {
  // A path such as "dumps/" ends in a separator and has no filename.
  if (!path.has_filename()) {
    *why = "names a folder, not a file";
    return false;
  }
  // The folder's reason is set inside the file's, as in "is in dumps, which does not exist".
  std::string folderWhy;
  if (!folder.open(folderOf(path), &folderWhy)) {
    *why = "is in " + folderOf(path).string() + ", which " + folderWhy;
    return false;
  }
  return true;
}

}  // namespace

bool mayReplaceFile(const fs::path& path, std::string* why) {
  OutputFolder folder;
  if (!openFolderOf(path, folder, why)) return false;
  // The answer holds for this moment only; replaceFile() makes the checks again for itself.
  return folder.mayReplace(path.filename().string(), nullptr, why);
}

bool replaceFile(const fs::path& path, std::span<const std::uint8_t> content, mode_t mode, std::string* why) {
  OutputFolder folder;
  if (!openFolderOf(path, folder, why)) return false;
  const std::string name = path.filename().string();
  std::optional<mode_t> kept;
  if (!folder.mayReplace(name, &kept, why)) return false;
  // writeTemporary() sets the mode with fchmod(), which ignores the umask, so it is taken off here
  // for a new file: 0644 under a umask of 027 becomes 0640. An existing file's mode is kept as it
  // was, so 0600 stays 0600 whatever `mode` says.
  if (!kept) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  std::string temp;
  // Short: any name fits beside it.
  if (!folder.writeTemporary(".camfw", content, kept.value_or(mode), &temp, why)) return false;
  return folder.putInPlace(temp, name, why);
}

AppendLog::~AppendLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendLog::open(const fs::path& path, std::string* why, mode_t mode) {
  if (!path.has_filename()) {
    *why = "names a folder, not a file";
    return false;
  }
  std::string folderWhy;
  if (!folder_.open(folderOf(path), &folderWhy)) {
    *why = "is in " + folderOf(path).string() + ", which " + folderWhy;
    return false;
  }
  // O_NONBLOCK: a FIFO planted at the name would hold the open for ever; the type check refuses it.
  const int fd = ::openat(folder_.fd(), path.filename().c_str(),
                          O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    // The kernel may refuse a link in a sticky folder before O_NOFOLLOW does: say what stands there.
    if (::fstatat(folder_.fd(), path.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      *why = refusedKind(st.st_mode);
    } else {
      *why = errnoText("cannot be opened", error);
    }
    return false;
  }
  // Asked of the open descriptor, so the answer is about the file that was opened, whatever stands
  // at the name by now.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = refusedKind(st.st_mode);
    ::close(fd);
    return false;
  }
  // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
  // taken out; O_APPEND must survive.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

std::uint64_t AppendLog::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool AppendLog::append(std::string_view line, std::string* why) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *why = errnoText("cannot be written", errno);
    return false;
  }
  // The size to cut back to if the write below stops part-way.
  const off_t start = st.st_size;
  std::string bytes;
  bytes.reserve(line.size() + 2);
  // If the file holds "ab\ncd", the last byte is 'd', and appending "ef" writes "\nef\n", so the
  // cut line keeps a line of its own. An empty file, or a last byte that cannot be read, counts as
  // ending with a line end.
  char last = '\n';
  if (start > 0 && ::pread(fd_, &last, 1, start - 1) != 1) last = '\n';
  if (last != '\n') bytes.push_back('\n');
  bytes.append(line);
  bytes.push_back('\n');
  // The whole line goes out in one call and a short write is not continued; only a call
  // interrupted before it wrote anything is repeated.
  ssize_t n = -1;
  do {
    n = ::write(fd_, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  // A short write returns a count and sets no errno, so it is reported as a full disk.
  const int error = n < 0 ? errno : ENOSPC;
  if (n != static_cast<ssize_t>(bytes.size())) {
    // Half a line would run into the next one: the file goes back to where it was.
    // A failed truncation leaves the write's own error as the one to report (the hardened
    // libc headers warn through a void cast).
    if (n > 0) {
      [[maybe_unused]] const int truncated = ::ftruncate(fd_, start);
    }
    *why = errnoText("cannot be written", error);
    return false;
  }
  (void)::fdatasync(fd_);
  return true;
}

}  // namespace camfw::io
