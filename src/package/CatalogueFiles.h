#pragma once
// Where the catalogue loader finds its files. For a real resource folder every file is opened as
// io::openRegularFile opens one (a regular file only, its size bounded before a byte is read)
// and read through its descriptor; the fuzz harness hands the same loader a folder held in
// memory instead, so that an input costs no files made and removed, and every check of a file's
// kind and size is made on what the memory says it is.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "io/RegularFile.h"
#include "package/CatalogueTrust.h"

namespace camfw::package {

// One file of the catalogue, open for reading: a regular file's descriptor, or bytes in memory.
class CatalogueFile {
 public:
  CatalogueFile() = default;
  explicit CatalogueFile(io::OpenedFile file) : mFile(std::move(file)), mSize(mFile.size()) {}
  CatalogueFile(const std::uint8_t* bytes, std::uint64_t size) : mBytes(bytes), mSize(size) {}

  bool isOpen() const { return mFile.isOpen() || mBytes != nullptr; }
  // The size it had when it was opened.
  std::uint64_t size() const { return mSize; }
  // The descriptor of a real file, -1 for one in memory.
  int fd() const { return mFile.fd(); }
  // The bytes of a file in memory, null for a real one.
  const std::uint8_t* bytes() const { return mBytes; }

  // Up to `n` bytes at `offset`, as pread gives them: the count read, 0 at the end, -1 with
  // `why` on an error.
  std::int64_t readSome(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) const;
  // Exactly `n` bytes at `offset`; a short read means the file shrank: "cannot be read (it
  // changed size while being read)".
  bool readExactly(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) const;
  // All of it (size() bytes) into `into`, as io::readWhole reads it.
  bool readWhole(std::uint8_t* into, std::string* why) const;
  // Its SHA-256 and what a change of its bytes would alter, as hashOpenFile gives them.
  bool hash(Sha256* digest, FileStamp* stamp, std::string* why) const;
  bool stamp(FileStamp* out) const;

 private:
  io::OpenedFile mFile;
  const std::uint8_t* mBytes = nullptr;
  std::uint64_t mSize = 0;
};

class CatalogueFiles {
 public:
  enum class Kind { Regular, Folder, Other };
  struct Entry {
    std::filesystem::path path;
    Kind kind = Kind::Other;
  };

  virtual ~CatalogueFiles() = default;
  // What `folder` holds, the kind of each as a link to it shows it; false when it cannot be
  // listed (one that does not exist among others).
  virtual bool list(const std::filesystem::path& folder, std::vector<Entry>* out) const = 0;
  // The size of a file, none when it cannot be had.
  virtual std::optional<std::uint64_t> size(const std::filesystem::path& path) const = 0;
  // Opens `path` as io::openRegularFile does, with the same outcomes and words.
  virtual io::Opened open(const std::filesystem::path& path, std::uint64_t limit, CatalogueFile* out,
                          std::string* why) const = 0;
};

// The real folders.
const CatalogueFiles& realFiles();
// `files`, or the real folders when it is null.
inline const CatalogueFiles& filesOr(const CatalogueFiles* files) { return files ? *files : realFiles(); }

// A resource folder in memory: each file by its whole path; a folder is there when a file lies
// beneath it.
class MemoryFiles final : public CatalogueFiles {
 public:
  void put(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) { put(path.native(), std::move(bytes)); }
  void put(std::string path, std::vector<std::uint8_t> bytes);
  void clear() { mFiles.clear(); }

  bool list(const std::filesystem::path& folder, std::vector<Entry>* out) const override;
  std::optional<std::uint64_t> size(const std::filesystem::path& path) const override;
  io::Opened open(const std::filesystem::path& path, std::uint64_t limit, CatalogueFile* out,
                  std::string* why) const override;

 private:
  bool isFolder(const std::string& path) const;
  // By the path's text: a fuzz input lists and opens its few files many times.
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> mFiles;
};

}  // namespace camfw::package
