/*
 * Opens a path without blocking, judges what stands there by the open descriptor, and reads it
 * into a buffer of the caller. openRegularFile fills an OpenedFile with the descriptor and the
 * size fstat gave; readWhole takes that size as the buffer's length and checks it against what
 * read() delivers. A failure leaves its reason in `why`, and OpenedFile closes the descriptor
 * unless release() has handed it over.
 */
#include "io/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace camfw::io {

namespace {

// Has to be called straight after the failing system call, while errno still holds its reason.
std::string errnoWhy() { return std::string("cannot be read (") + std::strerror(errno) + ")"; }

}  // namespace

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

int OpenedFile::release() {
  size_ = 0;
  return std::exchange(fd_, -1);
}

Opened openRegularFile(const std::filesystem::path& path, std::uint64_t limit, OpenedFile* out, std::string* why) {
  *out = OpenedFile();
  // Owns the descriptor until the checks are done, so each early return closes it and leaves `out`
  // closed.
  OpenedFile file;
  file.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file.fd_ < 0) {
    *why = errnoWhy();
    return Opened::CannotOpen;
  }
  struct stat st {};
  // Asks the descriptor, not the path, so the file judged is the one that will be read even if the
  // path is replaced meanwhile.
  if (::fstat(file.fd_, &st) != 0) {
    *why = errnoWhy();
    return Opened::CannotStat;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = "cannot be read (a folder, not a file)";
    return Opened::Folder;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "cannot be read (not a regular file)";
    return Opened::NotRegular;
  }
  const int flags = ::fcntl(file.fd_, F_GETFL);
  if (flags >= 0) (void)::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK);
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  const bool tooLarge = file.size_ > limit;
  if (tooLarge) *why = "too large: " + std::to_string(file.size_) + " bytes, more than " + std::to_string(limit);
  *out = std::move(file);
  return tooLarge ? Opened::TooLarge : Opened::Yes;
}

bool readWhole(const OpenedFile& file, std::uint8_t* into, std::string* why) {
  const auto size = static_cast<std::size_t>(file.size());
  std::size_t got = 0;
  std::uint8_t extra = 0;
  for (;;) {
    // With size 10, the read after the tenth byte goes to `extra`: end of file leaves got at 10,
    // one more byte makes it 11 and the read is refused.
    std::uint8_t* dest = got < size ? into + got : &extra;
    const ssize_t n = ::read(file.fd(), dest, got < size ? size - got : 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = errnoWhy();
      return false;
    }
    if (n == 0) break;
    if (got >= size) {
      got = size + 1;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got != size) {
    *why = "cannot be read (it changed size while being read)";
    return false;
  }
  return true;
}

}  // namespace camfw::io
