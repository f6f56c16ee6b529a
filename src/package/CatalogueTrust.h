#pragma once
// Signed catalogues. A vendor signs a catalogue as one set through its manifest, catalogue.json
// at the top of the resource folder: the catalogue's release and every file it uses with its size
// and SHA-256. Beside it, catalogue.json.minisig is a minisign signature of the manifest. Once
// one trusted key is installed or given, a catalogue is used only when that signature is valid
// for a trusted key, each file it uses matches the manifest on the very bytes read, and its
// release is not older than the highest one used on this machine under that key.
#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/Minisign.h"

namespace camfw::package {

inline constexpr const char* kManifestName = "catalogue.json";
inline constexpr const char* kManifestSignatureName = "catalogue.json.minisig";
// A manifest lists a few files per image: a few MiB leave room for thousands of them.
inline constexpr std::uintmax_t kMaxManifestSize = 4 * 1024 * 1024;
// The folder of trusted keys inside the configuration folder.
inline constexpr const char* kTrustedKeysFolder = "trusted-keys";

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256Of(const std::uint8_t* data, std::size_t size);
// SHA-256 as fetched once for the process: each implicit fetch by name costs a lookup in the
// library's tables, which a catalogue of thousands of plain images would pay per image.
const EVP_MD* sha256Digest();
std::string hexOf(const Sha256& digest);  // lower-case

struct ManifestFile {
  std::string name;  // "1-images.resource", or "Opt/NAME" for a plain image
  std::uint64_t size = 0;
  Sha256 sha256{};
};

struct CatalogueManifest {
  std::uint64_t release = 0;
  std::vector<ManifestFile> files;
  const ManifestFile* find(const std::string& name) const;

 private:
  friend bool parseCatalogueManifest(std::string_view, CatalogueManifest*, std::string*);
  std::map<std::string, std::size_t> index_;
};

// The manifest's JSON: {"format": 1, "release": N, "files": [{"name", "size", "sha256"}, ...]}.
// Refuses any other format, a release that is not a positive integer, a file name that is no
// file of a catalogue (a top-level "*.resource" or "Opt/" and an image name), and a name listed
// twice.
bool parseCatalogueManifest(std::string_view text, CatalogueManifest* out, std::string* why);
// The manifest `camfw pack --release` writes, for the vendor to sign.
std::string writeCatalogueManifest(std::uint64_t release, const std::vector<ManifestFile>& files);

// The manifest of the files `names` (as the manifest writes them) of `resourceDir`, each hashed
// as it is on disk now.
bool manifestOfFiles(const std::filesystem::path& resourceDir, const std::vector<std::string>& names,
                     std::uint64_t release, std::string* text, std::string* error);

// The keys a catalogue must be signed by.
struct TrustedKeys {
  std::filesystem::path folder;         // the trust folder that was read
  std::size_t folderKeyFiles = 0;       // its *.pub files, usable or not
  std::vector<MinisignPublicKey> keys;  // the usable ones, then those given by name
  std::vector<std::string> problems;    // key files of the folder that cannot be used
  // A key installed, even one that cannot be used, or given: the catalogue must be signed.
  bool required() const { return folderKeyFiles > 0 || !keys.empty(); }
};

// Every *.pub file of `folder` (a missing folder holds none) and each of `given`. A given file
// that cannot be used is an error; a key file of the folder that cannot be used is a problem
// line, and still makes a signature required.
bool loadTrustedKeys(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& given,
                     TrustedKeys* out, std::string* error);

// A manifest whose signature was found valid for a trusted key.
struct VerifiedManifest {
  CatalogueManifest manifest;
  MinisignKeyId keyId{};
  std::string trustedComment;
};

// Reads catalogue.json and its signature in `resourceDir` and checks them against the trusted
// keys: the signature, the signing key, and a `file:` field of the trusted comment, which must
// name catalogue.json. False with `why`, which names the file.
bool verifyManifest(const std::filesystem::path& resourceDir, const TrustedKeys& keys, VerifiedManifest* out,
                    std::string* why);
// The same for a manifest of another name and its signature (`camfw install`'s FILE.json and
// FILE.json.minisig): the trusted comment's `file:` must name the manifest's own file name.
bool verifyManifestFile(const std::filesystem::path& manifestPath, const std::filesystem::path& signaturePath,
                        const TrustedKeys& keys, VerifiedManifest* out, std::string* why);

// The highest release used on this machine, per signing key, one small file per key in the
// state folder.
class ReleaseRecords {
 public:
  explicit ReleaseRecords(std::filesystem::path folder = {});  // empty: the user's state folder
  // $XDG_STATE_HOME/camfw, or ~/.local/state/camfw; empty when neither can be named.
  static std::filesystem::path defaultFolder();
  // The recorded release; none when there is no record. A record that does not read as a
  // number is passed over, with `problem` set.
  std::optional<std::uint64_t> highest(const MinisignKeyId& key, std::string* problem) const;
  // Raises the record to `release` (a lower one leaves it as it is).
  bool record(const MinisignKeyId& key, std::uint64_t release, std::string* error) const;
  std::filesystem::path fileFor(const MinisignKeyId& key) const;

 private:
  std::filesystem::path folder_;
};

// The catalogue's lines on standard error ("camfw: catalogue: " and the line through
// io::shownText), gathered while it loads and written 64 KiB at a time and when it is done,
// never a line at a time: a catalogue of thousands of images that are not firmware has a line
// for each.
class CatalogueLog {
 public:
  explicit CatalogueLog(bool on) : mOn(on) {}
  ~CatalogueLog() { flush(); }
  CatalogueLog(const CatalogueLog&) = delete;
  CatalogueLog& operator=(const CatalogueLog&) = delete;

  bool on() const { return mOn; }
  void line(std::string_view text);
  void flush();

 private:
  bool mOn = false;
  std::string mText;
};

// What the package loader checks each of its files against: the verified manifest. The files of
// the lookup that it does not list are left out, each with a problem line.
struct ListedFiles {
  const CatalogueManifest* manifest = nullptr;
  std::vector<std::string>* problems = nullptr;
  CatalogueLog* log = nullptr;  // where each problem line is also said, if anywhere

  // Whether `relative` (a name as the manifest writes it) is listed; one that is not gets its
  // problem line.
  bool listed(const std::string& relative) const;
  // Size and SHA-256 of the bytes read, against the manifest entry of `relative`. False with
  // `error`, which names `path`.
  bool check(const std::string& relative, const std::filesystem::path& path, const std::uint8_t* data, std::size_t size,
             std::string* error) const;
  // The same for a file hashed as it was read.
  bool checkDigest(const std::string& relative, const std::filesystem::path& path, std::uint64_t size,
                   const Sha256& digest, std::string* error) const;
};

// The state of an open file that a change of its bytes would alter (size, change time).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t ctimeSec = 0;
  std::int64_t ctimeNsec = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;
};
bool stampOf(int fd, FileStamp* out);
bool operator==(const FileStamp& a, const FileStamp& b);

// The SHA-256 of the whole open file, read through `fd` a piece at a time, with its stamp taken
// before. False with `why` when it cannot be read or changed while being read.
bool hashOpenFile(int fd, Sha256* digest, FileStamp* stamp, std::string* why);

}  // namespace camfw::package
