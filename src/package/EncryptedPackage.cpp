#include "package/EncryptedPackage.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "io/FileOutput.h"
#include "io/RegularFile.h"
#include "package/Aes.h"
#include "package/BinaryPlistReader.h"
#include "package/CatalogueFiles.h"
#include "package/CatalogueTrust.h"
#include "package/KeyedArchive.h"
#include "package/Passphrase.h"

namespace camfw::package {

namespace fs = std::filesystem;

namespace {

// Sorted by name these list as images, names, lengths, the order the loader expects.
constexpr std::array<const char*, 3> kFileNames = {"1-images.resource", "2-names.resource", "3-lengths.resource"};

// The largest file of each kind that is read, checked before a byte of it is: a names or a
// lengths list of thousands of images is a few hundred KiB; the images are at most 16 MiB each.
constexpr std::array<std::uint64_t, 3> kMaxPackageFileSize = {kMaxImagesFileSize, kMaxListFileSize, kMaxListFileSize};
constexpr std::array<const char*, 3> kFileKinds = {"an images file", "a names file", "a lengths file"};

bool sizeWithin(std::uint64_t size, std::uint64_t limit, std::string* why) {
  if (size <= limit) return true;
  const char* kind = limit == kMaxImagesFileSize ? kFileKinds[0] : "a names or lengths file";
  *why = "too large: " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " bytes " + kind +
         " of a package may hold; it was not read";
  return false;
}

// Each file's size against its bound, before the passphrase is used or anything is read.
bool packageFileSizesWithin(const CatalogueFiles& folder, const std::vector<fs::path>& files, std::string& err) {
  for (std::size_t i = 0; i < files.size() && i < kMaxPackageFileSize.size(); ++i) {
    const std::optional<std::uint64_t> size = folder.size(files[i]);
    std::string why;
    if (size && !sizeWithin(*size, kMaxPackageFileSize[i], &why)) {
      err = files[i].string() + ": " + why;
      return false;
    }
  }
  return true;
}

// The package's AES key: SHA-256 of the key text (Base64 of the passphrase's UTF-8 bytes), or
// the key text itself when it is 32 bytes long, the cipher's own rule for a key text. Made once,
// in a secret buffer of its own; the key text lives only while the key is made, and the
// passphrase is wiped as soon as it is. The cipher is then given the key's 32 bytes, which it
// uses as they are, so no copy of the passphrase or its key text is made anywhere else.
class PackageKey {
 public:
  explicit PackageKey(const Passphrase& passphrase) {
    const std::string_view text = passphrase.view();
    if (text.size() > static_cast<std::size_t>(INT_MAX / 4 * 3 - 3)) {
      passphrase.wipe();
      return;
    }
    SecretBuffer keyText(4 * ((text.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(keyText.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    passphrase.wipe();
    keyText.setSize(static_cast<std::size_t>(n));
    mKey = std::make_unique<SecretBuffer>(kKeySize);
    if (keyText.size() == kKeySize) {
      std::memcpy(mKey->data(), keyText.data(), kKeySize);
    } else if (EVP_Digest(keyText.data(), keyText.size(), mKey->data(), nullptr, EVP_sha256(), nullptr) != 1) {
      mKey.reset();
      return;
    }
    mKey->setSize(kKeySize);
  }
  PackageKey(const PackageKey&) = delete;
  PackageKey& operator=(const PackageKey&) = delete;

  bool valid() const { return mKey != nullptr; }
  std::string_view text() const { return mKey->view(); }
  // For aes::encrypt, which takes its key as Bytes: a copy that the caller wipes.
  void copyTo(Bytes& out) const { out.assign(mKey->data(), mKey->data() + kKeySize); }

 private:
  static constexpr std::size_t kKeySize = 32;
  std::unique_ptr<SecretBuffer> mKey;
};

// Wipes a key copied out for the cipher when it goes out of scope.
struct WipedBytes {
  Bytes bytes;
  WipedBytes() = default;
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// A whole package file. Not a Bytes: the buffer is filled by the read itself, so zeroing it
// first would only cost another pass over a hundred megabytes.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// Opens a package file for reading: only a regular file, of at most `limit` bytes.
bool openBounded(const CatalogueFiles& files, const fs::path& path, std::uint64_t limit, CatalogueFile* file,
                 std::string* why) {
  switch (files.open(path, limit, file, why)) {
    case io::Opened::Yes:
      return true;
    case io::Opened::Folder:
      *why = "cannot be read (not a regular file)";
      return false;
    case io::Opened::TooLarge:
      sizeWithin(file->size(), limit, why);
      return false;
    case io::Opened::CannotOpen:
    case io::Opened::CannotStat:
    case io::Opened::NotRegular:
      return false;
  }
  return false;
}

bool readWhole(const CatalogueFiles& files, const fs::path& path, std::uint64_t limit, FileBytes* out,
               std::string* why) {
  CatalogueFile file;
  if (!openBounded(files, path, limit, &file, why)) return false;
  FileBytes bytes;
  bytes.size = static_cast<std::size_t>(file.size());
  bytes.data.reset(new std::uint8_t[bytes.size == 0 ? 1 : bytes.size]);
  aes::adviseLargeBuffer(bytes.data.get(), bytes.size);
  if (!file.readWhole(bytes.data.get(), why)) return false;
  *out = std::move(bytes);
  return true;
}

// A signed catalogue's file is checked on the bytes read, before they are decrypted.
bool checkListed(const ListedFiles* listed, const fs::path& path, const FileBytes& bytes, std::string* error) {
  return !listed || listed->check(path.filename().string(), path, bytes.data.get(), bytes.size, error);
}

// Reads one package file whole and decrypts it over its own bytes: one buffer of the file's
// size, not two. `plain->size` is the plaintext's length.
bool openFile(const CatalogueFiles& files, const fs::path& path, std::uint64_t limit, const PackageKey& key,
              FileBytes* plain, std::string* error, const ListedFiles* listed) {
  std::string why;
  if (!readWhole(files, path, limit, plain, &why)) {
    *error = path.string() + ": " + why;
    return false;
  }
  if (!checkListed(listed, path, *plain, error)) return false;
  try {
    const std::optional<std::size_t> length =
        aes::decryptWithStringOverwriting(plain->data.get(), plain->size, key.text());
    if (!length) {
      *error = path.string() + ": does not decrypt";
      return false;
    }
    plain->size = *length;
    return true;
  } catch (const aes::CryptoException& e) {
    *error = path.string() + ": does not decrypt (" + e.what() + ")";
    return false;
  }
}

// The plain form of a names or lengths list, read without the property list's tree (null: none).
template <typename T>
using PlainReader = bool (*)(PlistSource& source, std::vector<T>* out);

template <typename T, typename Unarchive>
bool loadList(const CatalogueFiles& files, const fs::path& path, std::uint64_t limit, const PackageKey& key,
              const char* what, Unarchive unarchive, std::vector<T>* out, std::string* error, const ListedFiles* listed,
              PlainReader<T> plainReader = nullptr) {
  try {
    FileBytes plain;
    if (!openFile(files, path, limit, key, &plain, error, listed)) return false;
    // A list of thousands of names is mostly read in its plain form; any other archive, and any
    // that does not read, goes the general reader's way, with its reasons.
    MemoryPlistSource source(plain.data.get(), plain.size);
    if (plainReader && startsAsBinaryPlist(source) && plainReader(source, out)) return true;
    std::string why;
    // The decrypted archive goes as soon as it is parsed, before its elements are copied out.
    if (!unarchive(plain.data.get(), plain.size, out, &why, [&plain] { plain = FileBytes{}; })) {
      *error = path.string() + ": does not decode as a list of " + what + ": " + why;
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    *error = path.string() + ": too large to load into memory";
    return false;
  }
}

// The images file read as the plaintext it decrypts to, a range at a time, so the archive is
// never held whole: small reads (the trailer, the offset table, the objects that describe the
// list) come from a decrypted window, large ones (the images) are decrypted from the file
// straight into the caller's buffer.
class EncryptedFileSource final : public PlistSource {
 public:
  EncryptedFileSource() = default;
  ~EncryptedFileSource() override = default;
  EncryptedFileSource(const EncryptedFileSource&) = delete;
  EncryptedFileSource& operator=(const EncryptedFileSource&) = delete;

  // False with `why` set when the file cannot be read; throws aes::CryptoException when it
  // does not decrypt (its size, or the padding of its last block).
  bool open(const CatalogueFiles& files, const fs::path& path, std::string_view key, std::string* why,
            const ListedFiles* listed) {
    if (!openBounded(files, path, kMaxPackageFileSize[0], &mFile, why)) return false;
    mFileSize = mFile.size();
    if (listed && !checkListedOpenFile(*listed, path, why)) return false;
    if (mFile.fd() >= 0) (void)::posix_fadvise(mFile.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    aes::CbcRangeDecryptor::checkCiphertextSize(mFileSize);
    mCipher.emplace(key);
    std::uint8_t last[kBlock];
    if (!decryptBlocks(mFileSize - kBlock, mFileSize, last, why)) return false;
    mPlainSize = mFileSize - aes::CbcRangeDecryptor::paddingLength(last);
    return true;
  }

  std::uint64_t size() const override { return mPlainSize; }

  // The file is read a range at a time, so it is hashed whole through the one descriptor before
  // anything is decrypted, its size and change times kept. Once everything was read they are
  // compared again: a file written to in between (the kernel sets its change time on every
  // write, which no one can set back) is refused, so what was decrypted is what was hashed,
  // without hashing the file a second time.
  bool checkListedOpenFile(const ListedFiles& listed, const fs::path& path, std::string* why) {
    const ManifestFile* file = listed.manifest ? listed.manifest->find(path.filename().string()) : nullptr;
    if (!file) return true;
    mListed = file;
    return hashMatches(why);
  }
  bool stillListed(std::string* why) {
    if (!mListed) return true;
    FileStamp now;
    if (!mFile.stamp(&now) || !(now == mHashedStamp)) {
      *why = "cannot be read (it changed while being read)";
      return false;
    }
    return true;
  }

  bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) override {
    if (offset > mPlainSize || n > mPlainSize - offset) {
      *why = "property list does not parse (read past its end)";
      return false;
    }
    if (n == 0) return true;
    if (n <= kSmallRead) {
      // A few windows: the reader goes back and forth between the offset table at the end of the
      // file, the list's references near its start and the objects they point to, and each keeps
      // its own.
      Window* w = nullptr;
      for (Window& candidate : mWindows) {
        if (offset >= candidate.start && offset + n <= candidate.start + candidate.size) w = &candidate;
      }
      if (w == nullptr) {
        w = &leastRecentlyUsed(mWindows);
        if (!w->bytes) w->bytes.reset(new std::uint8_t[kWindow]);
        w->start = offset / kBlock * kBlock;
        w->size = std::min<std::uint64_t>(kWindow, mFileSize - w->start);
        if (!decryptBlocks(w->start, w->start + w->size, w->bytes.get(), why)) {
          w->size = 0;
          return false;
        }
      }
      w->lastUse = ++mUses;
      std::memcpy(out, w->bytes.get() + (offset - w->start), n);
      return true;
    }
    // A large range: the partial blocks at either end go through a block of their own, the
    // whole blocks between are decrypted in place in `out`.
    const std::uint64_t end = offset + n;
    const std::uint64_t whole = (offset + kBlock - 1) / kBlock * kBlock;
    const std::uint64_t wholeEnd = end / kBlock * kBlock;
    std::uint8_t block[kBlock];
    if (whole != offset) {
      if (!decryptBlocks(whole - kBlock, whole, block, why)) return false;
      std::memcpy(out, block + (offset - (whole - kBlock)), static_cast<std::size_t>(whole - offset));
    }
    if (wholeEnd > whole && !decryptBlocks(whole, wholeEnd, out + (whole - offset), why)) return false;
    if (wholeEnd != end) {
      if (!decryptBlocks(wholeEnd, wholeEnd + kBlock, block, why)) return false;
      std::memcpy(out + (wholeEnd - offset), block, static_cast<std::size_t>(end - wholeEnd));
    }
    return true;
  }

 private:
  static constexpr std::size_t kBlock = aes::CbcRangeDecryptor::kBlock;
  static constexpr std::size_t kPiece = 4 * 1024 * 1024;  // the most one read of the file brings
  static constexpr std::size_t kAhead = 256 * 1024;       // one read-ahead buffer
  static constexpr std::size_t kDirect = 64 * 1024;       // a stretch this long skips the buffer
  // The archive's own objects are a few bytes each, scattered between the images: a small
  // window serves them without decrypting much that is not asked for.
  static constexpr std::size_t kSmallRead = 512;
  static constexpr std::size_t kWindow = 1024;  // the objects between images are a few bytes each
  static_assert(kSmallRead >= 2 * kBlock, "a large read spans at least one whole block");

  // Reads exactly `n` bytes at `offset`; a short read means the file shrank under us.
  bool readExactly(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) {
    return mFile.readExactly(offset, n, out, why);
  }

  // The ciphertext at [pos, pos + n) for n <= kAhead, from a read-ahead buffer: the archive's
  // objects and the images are read from the start of the file on, so one large read serves
  // many of them. A few buffers, as for the decrypted windows.
  const std::uint8_t* ahead(std::uint64_t pos, std::size_t n, std::string* why) {
    // A file in memory is its own read-ahead.
    if (mFile.bytes() != nullptr) {
      if (pos > mFileSize || n > mFileSize - pos) {
        *why = "cannot be read (it changed size while being read)";
        return nullptr;
      }
      return mFile.bytes() + pos;
    }
    Window* a = nullptr;
    for (Window& candidate : mAhead) {
      if (pos >= candidate.start && pos + n <= candidate.start + candidate.size) a = &candidate;
    }
    if (a == nullptr) {
      a = &leastRecentlyUsed(mAhead);
      if (!a->bytes) a->bytes.reset(new std::uint8_t[kAhead]);
      a->size = 0;
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kAhead, mFileSize - pos));
      if (!readExactly(pos, size, a->bytes.get(), why)) return nullptr;
      a->start = pos;
      a->size = size;
    }
    a->lastUse = ++mUses;
    return a->bytes.get() + (pos - a->start);
  }

  // How much of the ciphertext from `pos` on a read-ahead buffer holds already.
  std::uint64_t buffered(std::uint64_t pos) const {
    for (const Window& a : mAhead) {
      if (pos >= a.start && pos < a.start + a.size) return a.start + a.size - pos;
    }
    return 0;
  }

  // Decrypts the whole blocks [first, end) of the file into `out`; the block before `first` is
  // the IV, the file's zero IV before its first block. A run that starts where the last one
  // ended goes on with the cipher's own chain. Long stretches are read straight into `out` and
  // decrypted there; the rest comes from the read-ahead buffer.
  bool decryptBlocks(std::uint64_t first, std::uint64_t end, std::uint8_t* out, std::string* why) {
    const bool chained = mChained && first == mChainEnd;
    mChained = false;
    if (!chained) {
      if (first == 0) {
        mCipher->begin(nullptr);
      } else {
        const std::uint8_t* iv = ahead(first - kBlock, kBlock, why);
        if (iv == nullptr) return false;
        std::uint8_t previous[kBlock];
        std::memcpy(previous, iv, kBlock);
        mCipher->begin(previous);
      }
    }
    for (std::uint64_t pos = first; pos < end;) {
      const std::uint64_t left = end - pos;
      const std::uint64_t held = buffered(pos);
      std::size_t n = 0;
      if (held == 0 && left >= kDirect) {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        if (!readExactly(pos, n, out, why)) return false;
        mCipher->update(out, n, out);
      } else {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(left, held != 0 ? held : kAhead));
        const std::uint8_t* in = ahead(pos, n, why);
        if (in == nullptr) return false;
        mCipher->update(in, n, out);
      }
      out += n;
      pos += n;
    }
    mChained = true;
    mChainEnd = end;
    return true;
  }

  bool hashMatches(std::string* why) {
    Sha256 digest{};
    FileStamp& stamp = mHashedStamp;
    if (!mFile.hash(&digest, &stamp, why)) return false;
    if (stamp.size != mListed->size) {
      *why = "is " + std::to_string(stamp.size) + " bytes, where " + kManifestName + " lists " +
             std::to_string(mListed->size);
      return false;
    }
    if (digest != mListed->sha256) {
      *why = std::string("has another SHA-256 than the one ") + kManifestName + " lists";
      return false;
    }
    return true;
  }

  const ManifestFile* mListed = nullptr;
  FileStamp mHashedStamp;  // the file as it was hashed
  CatalogueFile mFile;
  std::uint64_t mFileSize = 0;
  std::uint64_t mPlainSize = 0;
  std::optional<aes::CbcRangeDecryptor> mCipher;
  bool mChained = false;  // the cipher's chain ends at mChainEnd
  std::uint64_t mChainEnd = 0;
  struct Window {
    std::unique_ptr<std::uint8_t[]> bytes;  // decrypted
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t lastUse = 0;
  };
  template <std::size_t N>
  static Window& leastRecentlyUsed(std::array<Window, N>& windows) {
    return *std::min_element(windows.begin(), windows.end(),
                             [](const Window& a, const Window& b) { return a.lastUse < b.lastUse; });
  }
  std::array<Window, 4> mWindows;  // decrypted, for small reads
  std::array<Window, 4> mAhead;    // ciphertext read ahead
  std::uint64_t mUses = 0;
};

// The images list. A binary archive is read in place from the file; anything else (an XML
// archive, a plaintext that is no property list) goes the way of the other two lists.
// With `visit`, each image is handed to it as it is read and `out` gets an empty place for it,
// so that no more than one image is held.
bool loadImages(const CatalogueFiles& files, const fs::path& path, const PackageKey& key, std::vector<Bytes>* out,
                std::string* error, const ImageVisitor* visit, const ListedFiles* listed) {
  bool binary = false;
  try {
    EncryptedFileSource source;
    std::string why;
    if (!source.open(files, path, key.text(), &why, listed)) {
      *error = path.string() + ": " + why;
      return false;
    }
    binary = startsAsBinaryPlist(source);
    const auto visitAndLetGo = [visit, out](std::size_t index, std::span<const std::uint8_t> image) {
      (*visit)(index, image);
      out->emplace_back();
    };
    const auto read = [&] {
      return visit ? visitDataListArchive(source, visitAndLetGo, &why) : readDataListArchive(source, out, &why);
    };
    if (binary && !read()) {
      if (why.starts_with("cannot be read")) {
        *error = path.string() + ": " + why;
      } else {
        *error = path.string() + ": does not decode as a list of data: " + why;
      }
      return false;
    }
    if (binary && !source.stillListed(&why)) {
      *error = path.string() + ": " + why;
      return false;
    }
  } catch (const aes::CryptoException& e) {
    *error = path.string() + ": does not decrypt (" + e.what() + ")";
    return false;
  } catch (const std::bad_alloc&) {
    *error = path.string() + ": too large to load into memory";
    return false;
  }
  if (binary) return true;
  if (!loadList(files, path, kMaxPackageFileSize[0], key, "data", unarchiveDataList, out, error, listed)) return false;
  for (std::size_t i = 0; visit && i < out->size(); ++i) {
    (*visit)(i, (*out)[i]);
    (*out)[i] = Bytes{};
  }
  return true;
}

std::optional<Bytes> sealed(const std::optional<Bytes>& archive, const Bytes& key, const char* file,
                            std::string* error) {
  if (!archive) {
    *error = std::string(file) + ": the list cannot be archived";
    return std::nullopt;
  }
  try {
    std::optional<Bytes> cipher = aes::encrypt(*archive, key);
    if (!cipher) *error = std::string(file) + ": does not encrypt";
    return cipher;
  } catch (const aes::CryptoException& e) {
    *error = std::string(file) + ": does not encrypt (" + e.what() + ")";
    return std::nullopt;
  }
}

PackageStatus loadLists(const CatalogueFiles& folder, const fs::path& resourceDir, const PassphraseSource& source,
                        PackageLists* out, std::string& err, const ImageVisitor* visit, const ListedFiles* listed) {
  std::vector<fs::path> files;
  std::vector<CatalogueFiles::Entry> entries;
  const bool listedWhole = folder.list(resourceDir, &entries);
  for (const CatalogueFiles::Entry& entry : entries) {
    if (entry.path.extension() == ".resource" && entry.kind == CatalogueFiles::Kind::Regular) {
      files.push_back(entry.path);
    }
  }
  // A signed catalogue's package is made of the files its manifest lists, whatever lies beside them.
  if (listed) std::erase_if(files, [listed](const fs::path& f) { return !listed->listed(f.filename().string()); });
  if (!listedWhole || files.size() != 3) return PackageStatus::Absent;
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });

  if (!packageFileSizesWithin(folder, files, err)) return PackageStatus::Refused;
  Passphrase passphrase;
  if (!source(&passphrase, &err)) return PackageStatus::Refused;
  // Used once, whatever happens below: every copy of the setting is wiped on the way out.
  struct Wipe {
    const Passphrase& passphrase;
    ~Wipe() { passphrase.wipe(); }
  } wipe{passphrase};
  if (!passphrase.has_value()) {
    err = "encrypted package in " + resourceDir.string() + ": no passphrase setting";
    return PackageStatus::Refused;
  }
  if (passphrase.wiped()) {
    err = "encrypted package in " + resourceDir.string() + ": the passphrase setting was wiped after its first use";
    return PackageStatus::Refused;
  }
  const PackageKey key(passphrase);
  if (!key.valid()) {
    err = "encrypted package in " + resourceDir.string() + ": no key can be made from the passphrase setting";
    return PackageStatus::Refused;
  }

  PackageLists lists;
  if (!loadImages(folder, files[0], key, &lists.images, &err, visit, listed) ||
      !loadList(folder, files[1], kMaxPackageFileSize[1], key, "strings", unarchiveStringList, &lists.names, &err,
                listed, &readPlainStringListArchive) ||
      !loadList(folder, files[2], kMaxPackageFileSize[2], key, "numbers", unarchiveNumberList, &lists.lengths, &err,
                listed, &readPlainNumberListArchive)) {
    return PackageStatus::Refused;
  }
  if (lists.images.size() != lists.names.size() || lists.images.size() != lists.lengths.size()) {
    err = "encrypted package in " + resourceDir.string() + ": lists of unequal length (" +
          std::to_string(lists.images.size()) + " images, " + std::to_string(lists.names.size()) + " names, " +
          std::to_string(lists.lengths.size()) + " lengths)";
    return PackageStatus::Refused;
  }
  if (out) *out = std::move(lists);
  return PackageStatus::Loaded;
}

// The folders that create_directories is about to make for `dir`, innermost first, so that a
// failed write can take them away again.
std::vector<fs::path> missingFolders(const fs::path& dir) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  return missing;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The package's folder, opened without following a link at its end, where nothing but a regular
// file stands at any of the three names.
bool openPackageFolder(const fs::path& outDir, io::OutputFolder* folder, std::string& err) {
  std::string why;
  if (!folder->open(outDir, &why)) {
    err = outDir.string() + ": " + why;
    return false;
  }
  for (const char* name : kFileNames) {
    if (!folder->mayReplace(name, nullptr, &why)) {
      err = (outDir / name).string() + ": " + why;
      return false;
    }
  }
  return true;
}

bool writePackageFiles(const fs::path& outDir, const PackageLists& lists, const Passphrase& passphrase,
                       std::string& err) {
  if (lists.images.size() != lists.names.size() || lists.images.size() != lists.lengths.size()) {
    err = "lists of unequal length (" + std::to_string(lists.images.size()) + " images, " +
          std::to_string(lists.names.size()) + " names, " + std::to_string(lists.lengths.size()) + " lengths)";
    return false;
  }
  // The catalogue picks an image by its name: two of one name could not be told apart.
  for (std::size_t i = 0; i < lists.names.size(); ++i) {
    std::string why;
    if (!packageNameStorable(lists.names[i], &why)) {
      err = "the image name " + lists.names[i] + " cannot be stored: " + why;
      return false;
    }
    if (std::find(lists.names.begin(), lists.names.begin() + static_cast<std::ptrdiff_t>(i), lists.names[i]) !=
        lists.names.begin() + static_cast<std::ptrdiff_t>(i)) {
      err = "two images are named " + lists.names[i] + "; the catalogue could not tell them apart";
      return false;
    }
  }

  std::error_code ec;
  const fs::file_status status = fs::symlink_status(outDir, ec);
  if (fs::exists(status)) {
    io::OutputFolder folder;
    if (!openPackageFolder(outDir, &folder, err)) return false;
  }
  // A fourth file of type "resource" would make the loader see no package at all.
  if (fs::exists(status)) {
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (it->path().extension() == ".resource" &&
          std::find_if(kFileNames.begin(), kFileNames.end(), [&name](const char* n) { return name == n; }) ==
              kFileNames.end()) {
        err = outDir.string() + " already holds " + name + "; with it the package would not load";
        return false;
      }
    }
    if (ec) {
      err = outDir.string() + ": cannot be listed (" + ec.message() + ")";
      return false;
    }
  }

  if (!passphrase.has_value() || passphrase.wiped()) {
    err = passphrase.has_value() ? "the passphrase setting was wiped after its first use" : "no passphrase setting";
    return false;
  }
  const PackageKey key(passphrase);
  if (!key.valid()) {
    err = "no key can be made from the passphrase setting";
    return false;
  }
  WipedBytes keyBytes;
  key.copyTo(keyBytes.bytes);

  // Names and lengths are small: read their archives back so that a list the archive would
  // alter never ships.
  std::optional<Bytes> namesArchive = archiveStringList(lists.names);
  std::vector<std::string> namesBack;
  if (namesArchive && (!unarchiveStringList(namesArchive->data(), namesArchive->size(), &namesBack, nullptr) ||
                       namesBack != lists.names)) {
    namesArchive.reset();
  }
  std::optional<Bytes> lengthsArchive = archiveNumberList(lists.lengths);

  std::array<std::optional<Bytes>, 3> files;
  files[1] = sealed(namesArchive, keyBytes.bytes, kFileNames[1], &err);
  if (!files[1]) return false;
  files[2] = sealed(lengthsArchive, keyBytes.bytes, kFileNames[2], &err);
  if (!files[2]) return false;
  files[0] = sealed(archiveDataList(lists.images), keyBytes.bytes, kFileNames[0], &err);
  if (!files[0]) return false;

  // The folder is made only now that there is something to put in it, and taken away again
  // when the writing fails, so a refused package leaves no empty folder behind.
  const std::vector<fs::path> created = missingFolders(outDir);
  const auto undoFolders = [&] {
    std::error_code ignored;
    for (const fs::path& folder : created) {
      if (!fs::remove(folder, ignored)) break;  // only empty folders go
    }
  };
  fs::create_directories(outDir, ec);
  if (ec) {
    err = outDir.string() + ": cannot be created (" + ec.message() + ")";
    undoFolders();
    return false;
  }
  io::OutputFolder folder;
  if (!openPackageFolder(outDir, &folder, err)) {
    undoFolders();
    return false;
  }

  // Write all three under names no one can guess and the lookup ignores, then put them in
  // place, so a failed write leaves any earlier package as it was.
  std::array<std::string, 3> temps;
  const auto undo = [&] {
    for (const std::string& temp : temps) {
      if (!temp.empty()) folder.discard(temp);
    }
    undoFolders();
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string why;
    if (!folder.writeTemporary(std::string(".") + kFileNames[i], *files[i], 0644 & ~currentUmask(), &temps[i], &why)) {
      err = (outDir / kFileNames[i]).string() + ": " + why;
      undo();
      return false;
    }
    files[i].reset();
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string why;
    if (!folder.putInPlace(temps[i], kFileNames[i], &why)) {
      temps[i].clear();
      err = (outDir / kFileNames[i]).string() + ": " + why;
      for (std::size_t j = i + 1; j < temps.size(); ++j) folder.discard(temps[j]);
      return false;
    }
    temps[i].clear();
  }
  return true;
}

}  // namespace

namespace {

// A setting the caller already holds, as a source; the copy shares its buffer, so the wipe
// after use reaches the caller's too.
PassphraseSource given(const Passphrase& passphrase) {
  return [&passphrase](Passphrase* out, std::string*) {
    *out = passphrase;
    return true;
  };
}

}  // namespace

bool packageNameStorable(const std::string& name, std::string* why) {
  const std::optional<Bytes> archive = archiveStringList({name});
  std::vector<std::string> back;
  if (!archive || !unarchiveStringList(archive->data(), archive->size(), &back, nullptr) || back.size() != 1 ||
      back.front() != name) {
    if (why) {
      *why = name.find('\0') != std::string::npos
                 ? "it holds a NUL byte, which the package's list of names cannot keep"
                 : "it does not read back the same from the package's list of names (a name is kept as UTF-8 text)";
    }
    return false;
  }
  return true;
}

PackageStatus loadPackage(const fs::path& resourceDir, const Passphrase& passphrase, PackageLists* out,
                          std::string* error, const ListedFiles* listed, const CatalogueFiles* files) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  const PackageStatus status = loadLists(filesOr(files), resourceDir, given(passphrase), out, err, nullptr, listed);
  passphrase.wipe();
  return status;
}

PackageStatus loadPackage(const fs::path& resourceDir, const PassphraseSource& source, PackageLists* out,
                          std::string* error, const ListedFiles* listed, const CatalogueFiles* files) {
  std::string scratch;
  return loadLists(filesOr(files), resourceDir, source, out, error ? *error : scratch, nullptr, listed);
}

PackageStatus loadPackage(const fs::path& resourceDir, const std::string* passphrase, PackageLists* out,
                          std::string* error) {
  return loadPackage(resourceDir, passphrase ? Passphrase(*passphrase) : Passphrase(), out, error);
}

PackageStatus visitPackage(const fs::path& resourceDir, const Passphrase& passphrase, const ImageVisitor& visit,
                           PackageIndex* out, std::string* error, const ListedFiles* listed,
                           const CatalogueFiles* files) {
  const PackageStatus status = visitPackage(resourceDir, given(passphrase), visit, out, error, listed, files);
  passphrase.wipe();
  return status;
}

PackageStatus visitPackage(const fs::path& resourceDir, const PassphraseSource& source, const ImageVisitor& visit,
                           PackageIndex* out, std::string* error, const ListedFiles* listed,
                           const CatalogueFiles* files) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  PackageLists lists;
  const PackageStatus status = loadLists(filesOr(files), resourceDir, source, &lists, err, &visit, listed);
  if (status == PackageStatus::Loaded && out) {
    out->imageCount = lists.images.size();
    out->names = std::move(lists.names);
    out->lengths = std::move(lists.lengths);
  }
  return status;
}

PackageStatus visitPackage(const fs::path& resourceDir, const std::string* passphrase, const ImageVisitor& visit,
                           PackageIndex* out, std::string* error) {
  return visitPackage(resourceDir, passphrase ? Passphrase(*passphrase) : Passphrase(), visit, out, error);
}

bool writePackage(const fs::path& outDir, const PackageLists& lists, const Passphrase& passphrase, std::string* error) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  bool ok = false;
  try {
    ok = writePackageFiles(outDir, lists, passphrase, err);
  } catch (const std::bad_alloc&) {
    err = "the images are too large to archive in memory";
  }
  passphrase.wipe();
  return ok;
}

}  // namespace camfw::package
