#include "discovery/RunHistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "discovery/JsonForm.h"
#include "discovery/RepairRecords.h"

namespace camfw {

namespace fs = std::filesystem;

namespace {

std::string why(const fs::path& path, const char* doing) {
  return std::string("cannot ") + doing + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The last `limit` bytes of an open regular file, from the first whole line in them.
bool readTail(int fd, std::uint64_t size, std::uint64_t limit, std::string* out) {
  const std::uint64_t start = size > limit ? size - limit : 0;
  out->assign(static_cast<std::size_t>(size - start), '\0');
  std::size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = ::pread(fd, out->data() + done, out->size() - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out->resize(done);
  if (start > 0) {
    const std::size_t firstLine = out->find('\n');
    out->erase(0, firstLine == std::string::npos ? out->size() : firstLine + 1);
  }
  return true;
}

// Opens the history without following a symbolic link, and only when it is a regular file.
int openHistory(const fs::path& path, int flags, struct stat* st) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

RunHistory::RunHistory(fs::path folder) : folder_(folder.empty() ? RepairStore::defaultFolder() : std::move(folder)) {}

bool RunHistory::append(const QJsonObject& run, std::string* error) const {
  if (folder_.empty()) {
    if (error) *error = "no folder for the run history (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path path = file();
  QByteArray line = QJsonDocument(run).toJson(QJsonDocument::Compact);
  line.append('\n');
  struct stat st {};
  int fd = openHistory(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, &st);
  if (fd < 0) {
    if (error) *error = why(path, "write");
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) + static_cast<std::uint64_t>(line.size()) > kMaxBytes) {
    // Keeps the newer half: written beside, synced and renamed over, so no crash loses it all.
    std::string kept;
    const int reader = openHistory(path, O_RDONLY, &st);
    if (reader >= 0) {
      readTail(reader, static_cast<std::uint64_t>(st.st_size), kMaxBytes / 2, &kept);
      ::close(reader);
    }
    const fs::path temporary = folder_ / (std::string(kFileName) + ".new");
    ::unlink(temporary.c_str());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0) {
      const bool written = writeAll(out, kept.data(), kept.size()) && ::fdatasync(out) == 0;
      ::close(out);
      if (written && ::rename(temporary.c_str(), path.c_str()) == 0) {
        ::close(fd);
        fd = openHistory(path, O_WRONLY | O_APPEND, &st);
        if (fd < 0) {
          if (error) *error = why(path, "write");
          return false;
        }
      } else {
        ::unlink(temporary.c_str());
      }
    }
  }
  const bool ok = writeAll(fd, line.constData(), static_cast<std::size_t>(line.size())) && ::fdatasync(fd) == 0;
  if (!ok && error) *error = why(path, "write");
  ::close(fd);
  return ok;
}

bool RunHistory::read(std::vector<QJsonObject>* runs, std::string* error) const {
  runs->clear();
  if (folder_.empty()) return true;
  const fs::path path = file();
  struct stat st {};
  const int fd = openHistory(path, O_RDONLY | O_NONBLOCK, &st);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    if (error) *error = why(path, "read");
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
    if (end == std::string::npos) end = bytes.size();
    if (end - at <= kMaxLineBytes) {
      const QJsonDocument doc =
          QJsonDocument::fromJson(QByteArray(bytes.data() + at, static_cast<qsizetype>(end - at)));
      if (doc.isObject() && doc.object().value("format").toInt() == json::kFormat) runs->push_back(doc.object());
    }
    at = end + 1;
  }
  return true;
}

}  // namespace camfw
