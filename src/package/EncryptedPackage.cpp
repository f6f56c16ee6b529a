#include "package/EncryptedPackage.h"

#include "package/Aes.h"
#include "package/KeyedArchive.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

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

namespace camfw::package {

namespace fs = std::filesystem;

namespace {

// Sorted by name these list as images, names, lengths, the order the loader expects.
constexpr std::array<const char*, 3> kFileNames = {"1-images.resource", "2-names.resource", "3-lengths.resource"};

// The passphrase's key text: Base64 of its UTF-8 bytes, wiped when it goes out of scope.
class KeyText {
 public:
  explicit KeyText(const std::string& passphrase) {
    if (passphrase.size() > static_cast<std::size_t>(INT_MAX / 4 * 3 - 3)) return;
    mText.resize(4 * ((passphrase.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(mText.data()),
                                  reinterpret_cast<const unsigned char*>(passphrase.data()),
                                  static_cast<int>(passphrase.size()));
    mText.resize(static_cast<std::size_t>(n));
    mValid = true;
  }
  ~KeyText() { OPENSSL_cleanse(mText.data(), mText.size()); }
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;

  bool valid() const { return mValid; }
  std::string_view text() const { return mText; }

 private:
  std::string mText;
  bool mValid = false;
};

// A whole package file. Not a Bytes: the buffer is filled by the read itself, so zeroing it
// first would only cost another pass over a hundred megabytes.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

bool readWhole(const fs::path& path, FileBytes* out, std::string* why) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    *why = "cannot be read (" + ec.message() + ")";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  FileBytes bytes;
  bytes.size = static_cast<std::size_t>(size);
  bytes.data.reset(new std::uint8_t[bytes.size == 0 ? 1 : bytes.size]);
  aes::adviseLargeBuffer(bytes.data.get(), bytes.size);
  in.read(reinterpret_cast<char*>(bytes.data.get()), static_cast<std::streamsize>(bytes.size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size || in.peek() != std::char_traits<char>::eof()) {
    *why = "cannot be read (it changed size while being read)";
    return false;
  }
  *out = std::move(bytes);
  return true;
}

// Reads one package file whole and decrypts it over its own bytes: one buffer of the file's
// size, not two. `plain->size` is the plaintext's length.
bool openFile(const fs::path& path, const KeyText& key, FileBytes* plain, std::string* error) {
  std::string why;
  if (!readWhole(path, plain, &why)) {
    *error = path.string() + ": " + why;
    return false;
  }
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

template <typename T, typename Unarchive>
bool loadList(const fs::path& path, const KeyText& key, const char* what, Unarchive unarchive, std::vector<T>* out,
              std::string* error) {
  try {
    FileBytes plain;
    if (!openFile(path, key, &plain, error)) return false;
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

bool writeFile(const fs::path& path, const Bytes& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    *error = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

std::optional<Bytes> sealed(const std::optional<Bytes>& archive, const KeyText& key, const char* file,
                            std::string* error) {
  if (!archive) {
    *error = std::string(file) + ": the list cannot be archived";
    return std::nullopt;
  }
  try {
    std::optional<Bytes> cipher = aes::encryptWithString(*archive, key.text());
    if (!cipher) *error = std::string(file) + ": does not encrypt";
    return cipher;
  } catch (const aes::CryptoException& e) {
    *error = std::string(file) + ": does not encrypt (" + e.what() + ")";
    return std::nullopt;
  }
}

}  // namespace

PackageStatus loadPackage(const fs::path& resourceDir, const std::string* passphrase, PackageLists* out,
                          std::string* error) {
  std::string scratch;
  std::string& err = error ? *error : scratch;

  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(resourceDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->path().extension() == ".resource" && it->is_regular_file(typeEc)) files.push_back(it->path());
  }
  if (ec || files.size() != 3) return PackageStatus::Absent;
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });

  if (passphrase == nullptr) {
    err = "encrypted package in " + resourceDir.string() + ": no passphrase setting";
    return PackageStatus::Refused;
  }
  const KeyText key(*passphrase);
  if (!key.valid()) {
    err = "encrypted package in " + resourceDir.string() + ": the passphrase setting is too long";
    return PackageStatus::Refused;
  }

  PackageLists lists;
  if (!loadList(files[0], key, "data", unarchiveDataList, &lists.images, &err) ||
      !loadList(files[1], key, "strings", unarchiveStringList, &lists.names, &err) ||
      !loadList(files[2], key, "numbers", unarchiveNumberList, &lists.lengths, &err)) {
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

namespace {
bool writePackageFiles(const fs::path& outDir, const PackageLists& lists, const std::string& passphrase,
                       std::string& err);
}  // namespace

bool writePackage(const fs::path& outDir, const PackageLists& lists, const std::string& passphrase,
                  std::string* error) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  try {
    return writePackageFiles(outDir, lists, passphrase, err);
  } catch (const std::bad_alloc&) {
    err = "the images are too large to archive in memory";
    return false;
  }
}

namespace {
bool writePackageFiles(const fs::path& outDir, const PackageLists& lists, const std::string& passphrase,
                       std::string& err) {

  if (lists.images.size() != lists.names.size() || lists.images.size() != lists.lengths.size()) {
    err = "lists of unequal length (" + std::to_string(lists.images.size()) + " images, " +
          std::to_string(lists.names.size()) + " names, " + std::to_string(lists.lengths.size()) + " lengths)";
    return false;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) {
    err = outDir.string() + ": cannot be created (" + ec.message() + ")";
    return false;
  }
  // A fourth file of type "resource" would make the loader see no package at all.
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

  const KeyText key(passphrase);
  if (!key.valid()) {
    err = "the passphrase setting is too long";
    return false;
  }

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
  files[1] = sealed(namesArchive, key, kFileNames[1], &err);
  if (!files[1]) return false;
  files[2] = sealed(lengthsArchive, key, kFileNames[2], &err);
  if (!files[2]) return false;
  files[0] = sealed(archiveDataList(lists.images), key, kFileNames[0], &err);
  if (!files[0]) return false;

  // Write all three under names the lookup ignores, then put them in place, so a failed write
  // leaves any earlier package as it was.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path temp = outDir / (std::string(kFileNames[i]) + ".tmp");
    if (!writeFile(temp, *files[i], &err)) {
      for (std::size_t j = 0; j <= i; ++j) fs::remove(outDir / (std::string(kFileNames[j]) + ".tmp"), ec);
      return false;
    }
    files[i].reset();
  }
  for (const char* name : kFileNames) {
    fs::rename(outDir / (std::string(name) + ".tmp"), outDir / name, ec);
    if (ec) {
      err = (outDir / name).string() + ": cannot be put in place (" + ec.message() + ")";
      return false;
    }
  }
  return true;
}

}  // namespace

}  // namespace camfw::package
