/*
 * Reads a firmware image either whole into memory or in pieces that are hashed while only the head
 * is kept. Both ways go through openImageFile, so the size limit holds before a buffer is sized
 * from the file. Results are built in locals and moved to the caller at the end, so a failure
 * leaves the output untouched.
 */
#include "package/ImageFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "io/RegularFile.h"
#include "package/CatalogueFiles.h"

namespace camfw::package {

namespace {

// The file opened, a regular one no larger than the largest image a camera can take.
bool openImageFile(const CatalogueFiles& files, const std::filesystem::path& path, CatalogueFile* file,
                   std::string* why) {
  const io::Opened opened = files.open(path, kMaxImageFileSize, file, why);
  if (opened == io::Opened::TooLarge) {
    *why = "too large: " + std::to_string(file->size()) + " bytes, more than the " + std::to_string(kMaxImageFileSize) +
           " bytes of the largest image a camera can take";
  }
  return opened == io::Opened::Yes;
}

}  // namespace

bool readImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out, std::string* why,
                   const CatalogueFiles* files) {
  CatalogueFile file;
  if (!openImageFile(filesOr(files), path, &file, why)) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  if (!file.readWhole(bytes.data(), why)) return false;
  *out = std::move(bytes);
  return true;
}

bool indexImageFile(const std::filesystem::path& path, ImageIndex* out, std::string* why, const CatalogueFiles* files) {
  CatalogueFile file;
  if (!openImageFile(filesOr(files), path, &file, why)) return false;
  const std::uint64_t size = file.size();
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), sha256Digest(), nullptr) != 1) {
    *why = "cannot be hashed";
    return false;
  }
  ImageIndex index;
  index.head.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, kImageHeadSize)));
  // A piece no larger than the file and one byte more, which tells a file that grew.
  const auto pieceSize = static_cast<std::size_t>(std::min<std::uint64_t>(256 * 1024, size + 1));
  // The size is at least 1 even for an empty file, so the loop still makes a real read that can
  // find added bytes.
  std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[pieceSize]);
  std::uint64_t got = 0;
  for (;;) {
    const std::int64_t n = file.readSome(got, pieceSize, piece.get(), why);
    if (n < 0) return false;
    if (n == 0) break;
    const auto count = static_cast<std::size_t>(n);
    got += count;
    if (got > size) break;  // it grew while being read
    EVP_DigestUpdate(ctx.get(), piece.get(), count);
    // Tops the head up to its limit of 65540 bytes: a first piece of 262144 bytes gives 65540, and
    // later pieces give 0 while still being hashed.
    const std::size_t keep = std::min(count, kImageHeadSize - std::min(kImageHeadSize, index.head.size()));
    index.head.insert(index.head.end(), piece.get(), piece.get() + keep);
  }
  // Catches a file that shrank, where the loop ended early with fewer bytes, as well as one that
  // grew. Without it the stored size and hash could describe different contents.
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
