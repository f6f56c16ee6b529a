/*
 * Keeps a size-limited log of update runs, one compact JSON object per line. Appending opens the
 * log and, when the new line would pass the limit, first swaps the file for its own newer half,
 * then adds the line to whichever file is now in place. Reading opens the file separately, takes
 * at most the same limit from its end and parses it line by line. Both trimming and reading rely
 * on readTail() to start at a whole line.
 */
#include "discovery/RunHistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "discovery/JsonForm.h"
#include "discovery/RepairRecords.h"
#include "io/FileOutput.h"

namespace camfw {

namespace fs = std::filesystem;

namespace {

// The reason comes from errno as it stands at the call.
std::string why(const fs::path& path, const char* doing) {
  return std::string("cannot ") + doing + " " + path.string() + ": " + std::strerror(errno);
}

// The last `limit` bytes of an open regular file, from the first whole line in them.
bool readTail(int fd, std::uint64_t size, std::uint64_t limit, std::string* out) {
  // With 100 bytes and a limit of 60, reading starts at byte 40.
  const std::uint64_t start = size > limit ? size - limit : 0;
  out->assign(static_cast<std::size_t>(size - start), '\0');
  std::size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = ::pread(fd, out->data() + done, out->size() - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The file may have become shorter since its size was taken; the resize below then drops the
    // unfilled zero bytes.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out->resize(done);
  // The cut usually falls inside a line, so everything up to the first newline goes. A tail
  // without a newline holds no whole line and becomes empty.
  if (start > 0) {
    const std::size_t firstLine = out->find('\n');
    out->erase(0, firstLine == std::string::npos ? out->size() : firstLine + 1);
  }
  return true;
}

// Opens the history for reading, in a folder that is no symbolic link, without following one at
// its name, and only when it is a regular file. -1 with errno; ENOENT: there is none yet.
int openHistory(const fs::path& folder, struct stat* st) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    struct stat link {};
    // Opening a link this way can report ENOTDIR, as for a plain file. Turning it into ELOOP lets
    // read() name the link as the cause.
    if (errno == ENOTDIR && ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) errno = ELOOP;
    return -1;
  }
  // Opened relative to the checked folder, so a folder swapped in at the same path meanwhile is
  // not used. O_NONBLOCK keeps a FIFO at this name from blocking the open before fstat() can
  // reject it.
  const int fd = ::openat(dir, RunHistory::kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // close() may change errno, and the caller tells "no history yet" from a real failure by it.
  const int error = errno;
  ::close(dir);
  errno = error;
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

// The repair records may share this folder: their listing takes only ".json" files, so it passes
// over "history.jsonl".
RunHistory::RunHistory(fs::path folder) : folder_(folder.empty() ? RepairStore::defaultFolder() : std::move(folder)) {}

bool RunHistory::append(const QJsonObject& run, std::string* error) const {
  if (folder_.empty()) {
    if (error) *error = "no folder for the run history (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  std::error_code ec;
  // `ec` is not looked at, since a folder that could not be made shows up as a failed open below.
  fs::create_directories(folder_, ec);
  const fs::path path = file();
  // The compact form has no line breaks, and those inside strings are escaped, so a run stays on
  // one line.
  const QByteArray line = QJsonDocument(run).toJson(QJsonDocument::Compact);
  std::string reason;
  auto log = std::make_unique<io::AppendLog>();
  if (!log->open(path, &reason, 0600)) {
    if (error) *error = "cannot write " + path.string() + ": " + reason;
    return false;
  }
  // The 1 is for the newline. At 1,048,000 bytes a line of 600 would make 1,048,601, over the
  // limit of 1,048,576, so at most 524,288 bytes are kept.
  if (log->size() + static_cast<std::uint64_t>(line.size()) + 1 > kMaxBytes) {
    // Keeps the newer half: written beside under a name no one can guess, synced and renamed
    // over, so no crash loses it all. Should that fail, the line still goes on the end.
    std::string kept;
    std::string temp;
    if (readTail(log->fd(), log->size(), kMaxBytes / 2, &kept) &&
        log->folder().writeTemporary(".history", {reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()},
                                     0600, &temp, &reason) &&
        log->folder().putInPlace(temp, kFileName, &reason)) {
      // The old log still refers to the file that was just replaced; a line added there would be
      // lost, so the new one is opened.
      log = std::make_unique<io::AppendLog>();
      if (!log->open(path, &reason, 0600)) {
        if (error) *error = "cannot write " + path.string() + ": " + reason;
        return false;
      }
    }
  }
  if (!log->append({line.constData(), static_cast<std::size_t>(line.size())}, &reason)) {
    if (error) *error = "cannot write " + path.string() + ": " + reason;
    return false;
  }
  return true;
}

bool RunHistory::read(std::vector<QJsonObject>* runs, std::string* error) const {
  runs->clear();
  if (folder_.empty()) return true;
  const fs::path path = file();
  struct stat st {};
  const int fd = openHistory(folder_, &st);
  if (fd < 0) {
    // No file yet is an empty history, not an error.
    if (errno == ENOENT) return true;
    if (error) {
      *error = errno == ELOOP
                   ? "cannot read " + path.string() + ": it or its folder is a symbolic link, which is not followed"
                   : why(path, "read");
    }
    return false;
  }
  std::string bytes;
  const bool ok = readTail(fd, static_cast<std::uint64_t>(st.st_size), kMaxBytes, &bytes);
  ::close(fd);
  if (!ok) {
    if (error) *error = why(path, "read");
    return false;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // A last line without a newline is still read; `at` then passes the end and the loop stops.
    if (end == std::string::npos) end = bytes.size();
    if (end - at <= kMaxLineBytes) {
      const QJsonDocument doc =
          QJsonDocument::fromJson(QByteArray(bytes.data() + at, static_cast<qsizetype>(end - at)));
      // A missing or non-numeric "format" gives 0 and so is passed over, like a damaged line,
      // without failing the whole read.
      if (doc.isObject() && doc.object().value("format").toInt() == json::kFormat) runs->push_back(doc.object());
    }
    at = end + 1;
  }
  return true;
}

}  // namespace camfw
