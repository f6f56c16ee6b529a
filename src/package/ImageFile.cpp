#include "package/ImageFile.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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

bool indexImageFile(const std::filesystem::path& path, ImageIndex* out, std::string* why) {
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
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    *why = "cannot be hashed";
    return false;
  }
  ImageIndex index;
  index.head.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, kImageHeadSize)));
  constexpr std::size_t kPiece = 256 * 1024;
  std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPiece]);
  std::uint64_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, piece.get(), kPiece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot be read (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;
    const auto count = static_cast<std::size_t>(n);
    got += count;
    if (got > size) break;  // it grew while being read
    EVP_DigestUpdate(ctx.get(), piece.get(), count);
    const std::size_t keep = std::min(count, kImageHeadSize - std::min(kImageHeadSize, index.head.size()));
    index.head.insert(index.head.end(), piece.get(), piece.get() + keep);
  }
  if (got != size) {
    *why = "cannot be read (it changed size while being read)";
    return false;
  }
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), index.sha256.data(), &length);
  index.size = size;
  *out = std::move(index);
  return true;
}

}  // namespace camfw::package
