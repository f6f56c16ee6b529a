#include "package/ImageFile.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "io/RegularFile.h"

namespace camfw::package {

namespace {

// The file opened, a regular one no larger than the largest image a camera can take.
bool openImageFile(const std::filesystem::path& path, io::OpenedFile* file, std::string* why) {
  const io::Opened opened = io::openRegularFile(path, kMaxImageFileSize, file, why);
  if (opened == io::Opened::TooLarge) {
    *why = "too large: " + std::to_string(file->size()) + " bytes, more than the " + std::to_string(kMaxImageFileSize) +
           " bytes of the largest image a camera can take";
  }
  return opened == io::Opened::Yes;
}

}  // namespace

bool readImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out, std::string* why) {
  io::OpenedFile file;
  if (!openImageFile(path, &file, why)) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  if (!io::readWhole(file, bytes.data(), why)) return false;
  *out = std::move(bytes);
  return true;
}

bool indexImageFile(const std::filesystem::path& path, ImageIndex* out, std::string* why) {
  io::OpenedFile file;
  if (!openImageFile(path, &file, why)) return false;
  const int fd = file.fd();
  const std::uint64_t size = file.size();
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
