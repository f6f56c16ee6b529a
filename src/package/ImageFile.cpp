#include "package/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace camfw::package {

bool readImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out, std::string* why) {
  // O_NONBLOCK: opening a FIFO that no one writes to would wait for ever; the type check below
  // refuses it straight after.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "cannot be read (a folder, not a file)" : "cannot be read (not a regular file)";
    return false;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxImageFileSize) {
    *why = "too large: " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxImageFileSize) +
           " bytes of the largest image a camera can take";
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  // One byte more than the size: a file that grew while being read is not taken half.
  std::uint8_t extra = 0;
  for (;;) {
    std::uint8_t* dest = got < bytes.size() ? bytes.data() + got : &extra;
    const std::size_t want = got < bytes.size() ? bytes.size() - got : 1;
    const ssize_t n = ::read(fd, dest, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot be read (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;
    if (got >= bytes.size()) {
      *why = "cannot be read (it changed size while being read)";
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got != bytes.size()) {
    *why = "cannot be read (it changed size while being read)";
    return false;
  }
  *out = std::move(bytes);
  return true;
}

}  // namespace camfw::package
