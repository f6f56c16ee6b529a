/*
 * Gives byte access to catalogue files through one interface, whether they lie in a real folder or
 * in a map held in memory. A folder object lists entries and opens a path into a CatalogueFile,
 * which is then read by range, read whole, hashed or stamped. A non-null mBytes is what marks such
 * a file as a memory one; otherwise its calls go to the descriptor in mFile.
 */
#include "package/CatalogueFiles.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace camfw::package {

namespace fs = std::filesystem;

std::int64_t CatalogueFile::readSome(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) const {
  if (mBytes != nullptr) {
    // Answers 0 at or past the end, as pread does, and keeps mSize - offset below from wrapping.
    // With 10 bytes held, offset 8 and n 4 give 2.
    if (offset >= mSize) return 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(n, mSize - offset));
    std::memcpy(out, mBytes + offset, count);
    return static_cast<std::int64_t>(count);
  }
  for (;;) {
    const ssize_t got = ::pread(mFile.fd(), out, n, static_cast<off_t>(offset));
    // A signal came before any byte was read, so the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return got;
  }
}

bool CatalogueFile::readExactly(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) const {
  // A read may return fewer bytes than asked: 6 of 10 moves offset on by 6 and leaves 4 for the
  // next round.
  while (n > 0) {
    const std::int64_t got = readSome(offset, n, out, why);
    if (got < 0) return false;
    // The end came before n bytes; going on would loop forever, since n no longer shrinks.
    if (got == 0) {
      *why = "cannot be read (it changed size while being read)";
      return false;
    }
    out += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool CatalogueFile::readWhole(std::uint8_t* into, std::string* why) const {
  if (mBytes == nullptr) return io::readWhole(mFile, into, why);
  // An empty file may come with a null `into`, which memcpy must not be given even for no bytes.
  if (mSize > 0) std::memcpy(into, mBytes, static_cast<std::size_t>(mSize));
  return true;
}

bool CatalogueFile::hash(Sha256* digest, FileStamp* stamp, std::string* why) const {
  if (mBytes == nullptr) return hashOpenFile(mFile.fd(), digest, stamp, why);
  *digest = sha256Of(mBytes, static_cast<std::size_t>(mSize));
  // The parameter hides the method of the same name, hence `this->`.
  return this->stamp(stamp);
}

bool CatalogueFile::stamp(FileStamp* out) const {
  if (mBytes == nullptr) return stampOf(mFile.fd(), out);
  *out = FileStamp{};
  out->size = mSize;
  return true;
}

namespace {

class RealFiles final : public CatalogueFiles {
 public:
  bool list(const fs::path& folder, std::vector<Entry>* out) const override {
    out->clear();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      const Kind kind = it->is_directory(typeEc)      ? Kind::Folder
                        : it->is_regular_file(typeEc) ? Kind::Regular
                                                      : Kind::Other;
      // An entry whose type cannot be found out is kept as Other.
      out->push_back({it->path(), kind});
    }
    return !ec;
  }

  std::optional<std::uint64_t> size(const fs::path& path) const override {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
  }

  io::Opened open(const fs::path& path, std::uint64_t limit, CatalogueFile* out, std::string* why) const override {
    io::OpenedFile file;
    const io::Opened opened = io::openRegularFile(path, limit, &file, why);
    *out = file.isOpen() ? CatalogueFile(std::move(file)) : CatalogueFile();
    return opened;
  }
};

}  // namespace

const CatalogueFiles& realFiles() {
  static const RealFiles files;
  return files;
}

void MemoryFiles::put(std::string path, std::vector<std::uint8_t> bytes) {
  mFiles.insert_or_assign(std::move(path), std::move(bytes));
}

bool MemoryFiles::isFolder(const std::string& path) const {
  const std::string prefix = path + '/';
  // Keys are sorted, so the first one not below the prefix decides. The trailing slash keeps "Opt"
  // from matching "Optional/x".
  const auto it = mFiles.lower_bound(prefix);
  return it != mFiles.end() && it->first.starts_with(prefix);
}

bool MemoryFiles::list(const fs::path& folder, std::vector<Entry>* out) const {
  out->clear();
  const std::string prefix = folder.native() + '/';
  bool any = false;
  for (auto it = mFiles.lower_bound(prefix); it != mFiles.end() && it->first.starts_with(prefix); ++it) {
    any = true;
    const std::string_view rest = std::string_view(it->first).substr(prefix.size());
    const std::size_t slash = rest.find('/');
    // For folder "/r", key "/r/Opt/a.bin" leaves "Opt/a.bin" and so the child "/r/Opt"; without a
    // further slash the whole rest is the name.
    const std::string child = prefix + std::string(rest.substr(0, slash));
    if (slash == std::string_view::npos) {
      out->push_back({child, Kind::Regular});
    } else if (out->empty() || out->back().path.native() != child) {
      // Keys below one subfolder are neighbours in the map, so comparing with the last entry is
      // enough to list it once.
      out->push_back({child, Kind::Folder});
    }
  }
  return any;
}

std::optional<std::uint64_t> MemoryFiles::size(const fs::path& path) const {
  const auto it = mFiles.find(path.native());
  if (it == mFiles.end()) return std::nullopt;
  return it->second.size();
}

io::Opened MemoryFiles::open(const fs::path& path, std::uint64_t limit, CatalogueFile* out, std::string* why) const {
  *out = CatalogueFile();
  const auto it = mFiles.find(path.native());
  if (it == mFiles.end()) {
    if (isFolder(path.native())) {
      *why = "cannot be read (a folder, not a file)";
      return io::Opened::Folder;
    }
    *why = std::string("cannot be read (") + std::strerror(ENOENT) + ")";
    return io::Opened::CannotOpen;
  }
  // A non-empty place even for an empty file, so that the file counts as open.
  static const std::uint8_t kNothing = 0;
  *out = CatalogueFile(it->second.empty() ? &kNothing : it->second.data(), it->second.size());
  // A size equal to the limit passes. `out` is already set here, so the caller must go by the
  // result, not by whether a file was handed out.
  if (it->second.size() > limit) {
    *why = "too large: " + std::to_string(it->second.size()) + " bytes, more than " + std::to_string(limit);
    return io::Opened::TooLarge;
  }
  return io::Opened::Yes;
}

}  // namespace camfw::package
