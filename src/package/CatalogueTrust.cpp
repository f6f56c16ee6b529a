/*
 * Reads, checks and writes the signed list of a catalogue's files. Verification runs in a fixed
 * order: both small files are read whole, the signature picks a key by its id and is checked over
 * the manifest text, and only then is that same text parsed as JSON. The resulting manifest is
 * what ListedFiles compares names, sizes and digests with, while ReleaseRecords keeps one number
 * per signing key in the state folder. Results are built in locals and moved to the caller's
 * object on success, and failures come back as false with a phrase for the message.
 */
#include "package/CatalogueTrust.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "io/FileOutput.h"
#include "io/ShownText.h"

namespace camfw::package {

namespace fs = std::filesystem;

namespace {

// JSON numbers are doubles: integers above 2^53 would not be exact.
constexpr double kMaxJsonInteger = 9007199254740992.0;

// Accepts whole numbers from `min` up to 2^53: 3 and 3.0 pass, while 3.5, the string "3" and a
// missing key do not. Callers pass a `min` of 0 or 1; a negative one would let through values that
// the cast to an unsigned type cannot hold.
bool exactInteger(const QJsonValue& v, double min, std::uint64_t* out) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::floor(d) || d < min || d > kMaxJsonInteger) return false;
  *out = static_cast<std::uint64_t>(d);
  return true;
}

// Takes either letter case, two digits to a byte, so "0aFF..." begins with the bytes 10 and 255.
// `out` may be partly filled when this returns false, so the caller has to drop it.
bool hexDigest(const QString& text, Sha256* out) {
  if (text.size() != 64) return false;
  for (std::size_t i = 0; i < out->size(); ++i) {
    bool ok = false;
    const unsigned value = text.mid(static_cast<qsizetype>(2 * i), 2).toUInt(&ok, 16);
    // The number conversion skips white space, so " f" would count as 15; testing both characters
    // makes each pair two real hex digits.
    const QChar a = text[static_cast<qsizetype>(2 * i)];
    const QChar b = text[static_cast<qsizetype>(2 * i + 1)];
    if (!ok || !isxdigit(a.toLatin1()) || !isxdigit(b.toLatin1())) return false;
    (*out)[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

// The image names the catalogue takes from Opt: one of the three exact-case extensions.
bool plainImageName(std::string_view name) {
  // The strict size comparison asks for something before the extension: "a.bin" passes, ".bin"
  // alone does not, and neither does "a.bIn".
  for (std::string_view ext : {".BIN", ".bin", ".Bin"}) {
    if (name.size() > ext.size() && name.ends_with(ext)) return true;
  }
  return false;
}

// A name of the manifest is a file of the catalogue's own folders, never a path elsewhere.
bool catalogueFileName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return false;
  if (name.starts_with("Opt/")) {
    const std::string_view image = std::string_view(name).substr(4);
    return io::imageNameRefusal(image).empty() && plainImageName(image);
  }
  // ".resource" is 9 characters long, so a length above 9 means there is a stem before it.
  // Refusing every slash keeps the name at the top of the folder.
  return name.find('/') == std::string::npos && name.size() > 9 && name.ends_with(".resource");
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

// The static is set on the first call, safely across threads, and falls back to the built-in
// SHA-256 when the fetch fails. Callers share the pointer and must not free it.
const EVP_MD* sha256Digest() {
  // Kept for the whole process, as the library keeps its own implicit ones.
  static const EVP_MD* const kDigest = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  return kDigest;
}

Sha256 sha256Of(const std::uint8_t* data, std::size_t size) {
  Sha256 digest{};
  unsigned int length = 0;
  EVP_Digest(data, size, digest.data(), &length, sha256Digest(), nullptr);
  return digest;
}

// Writes the high half of each byte first, so 0xA5 becomes "a5" and a digest becomes 64
// characters, the form hexDigest reads back.
std::string hexOf(const Sha256& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : digest) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0xF]);
  }
  return text;
}

// The index holds positions in `files`, not pointers, so it stays right when the vector grows or
// the manifest is moved. Only parseCatalogueManifest fills it: a manifest whose `files` were
// filled by hand finds nothing. The pointer returned lasts as long as `files` is left unchanged.
const ManifestFile* CatalogueManifest::find(const std::string& name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &files[it->second];
}

// `why` is a phrase without a subject ("is not of format 1"), since the caller puts the file's
// path before it. `out` keeps its old value on any refusal.
bool parseCatalogueManifest(std::string_view text, CatalogueManifest* out, std::string* why) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    *why = "is not a JSON object";
    return false;
  }
  const QJsonObject root = doc.object();
  std::uint64_t format = 0;
  if (!exactInteger(root.value("format"), 0, &format) || format != 1) {
    *why = "is not of format 1";
    return false;
  }
  CatalogueManifest manifest;
  if (!exactInteger(root.value("release"), 1, &manifest.release)) {
    *why = "has no release that is a positive integer";
    return false;
  }
  if (!root.value("files").isArray()) {
    *why = "has no list of files";
    return false;
  }
  const QJsonArray files = root.value("files").toArray();
  for (qsizetype i = 0; i < files.size(); ++i) {
    // An element that is no object turns into an empty one here, so it is refused below for having
    // no name.
    const QJsonObject o = files[i].toObject();
    const std::string at = "file " + std::to_string(i);
    ManifestFile file;
    if (!o.value("name").isString()) {
      *why = "lists a " + at + " without a name";
      return false;
    }
    file.name = o.value("name").toString().toStdString();
    if (!catalogueFileName(file.name)) {
      *why = "lists " + at + " under a name that is no file of a catalogue";
      return false;
    }
    if (!exactInteger(o.value("size"), 0, &file.size)) {
      *why = "lists " + file.name + " without a size";
      return false;
    }
    if (!o.value("sha256").isString() || !hexDigest(o.value("sha256").toString(), &file.sha256)) {
      *why = "lists " + file.name + " without a SHA-256 of 64 hex digits";
      return false;
    }
    // The entry's position is the current length, so this has to run before the push_back: the
    // first file gets 0, the second 1. A failed emplace is also the test for a name listed twice.
    if (!manifest.index_.emplace(file.name, manifest.files.size()).second) {
      *why = "lists " + file.name + " twice";
      return false;
    }
    manifest.files.push_back(std::move(file));
  }
  *out = std::move(manifest);
  return true;
}

// Keeps the order of `files` and writes them as given. The rules on names, duplicates and the 2^53
// bound are applied when parseCatalogueManifest reads the text, so the caller must pass entries
// that meet them.
std::string writeCatalogueManifest(std::uint64_t release, const std::vector<ManifestFile>& files) {
  QJsonArray list;
  for (const ManifestFile& f : files) {
    QJsonObject o;
    o["name"] = QString::fromStdString(f.name);
    o["size"] = static_cast<qint64>(f.size);
    o["sha256"] = QString::fromStdString(hexOf(f.sha256));
    list.append(o);
  }
  QJsonObject root;
  root["format"] = 1;
  root["release"] = static_cast<qint64>(release);
  root["files"] = list;
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

bool loadTrustedKeys(const fs::path& folder, const std::vector<fs::path>& given, TrustedKeys* out, std::string* error) {
  TrustedKeys keys;
  keys.folder = folder;
  std::vector<fs::path> found;
  std::error_code ec;
  if (!folder.empty()) {
    // The error_code forms do not throw: a folder that cannot be opened, or a failing step, ends
    // the loop with `ec` set. A missing folder also arrives that way and is told apart below.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      // The match is on the exact lower-case extension, and a file named just ".pub" has none by
      // the library's rules. The entry's type is not looked at, so whatever bears the extension
      // counts as a key file.
      if (it->path().extension() == ".pub") found.push_back(it->path());
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
      // A trust folder that cannot be listed may hold keys: signatures stay required.
      keys.folderKeyFiles = 1;
      keys.problems.push_back(folder.string() + ": cannot be listed (" + ec.message() + ")");
    }
  }
  // A directory is listed in no particular order; sorting gives the keys and the problem lines the
  // same order on each run.
  std::sort(found.begin(), found.end());
  // Added, not assigned, so the 1 set for a listing error survives: a listing that breaks off
  // after two key files gives 3, and one that fails at once still gives 1.
  keys.folderKeyFiles += found.size();
  for (const fs::path& path : found) {
    MinisignPublicKey key;
    std::string text;
    std::string why;
    if (!readSmallFile(path, kMaxPublicKeyFileSize, &text, &why) || !parseMinisignPublicKey(text, &key, &why)) {
      keys.problems.push_back(path.string() + ": " + why);
      continue;
    }
    keys.keys.push_back(key);
  }
  for (const fs::path& path : given) {
    MinisignPublicKey key;
    std::string text;
    std::string why;
    if (!readSmallFile(path, kMaxPublicKeyFileSize, &text, &why) || !parseMinisignPublicKey(text, &key, &why)) {
      *error = "the trusted key " + path.string() + ": " + why;
      return false;
    }
    keys.keys.push_back(key);
  }
  *out = std::move(keys);
  return true;
}

bool verifyManifest(const fs::path& resourceDir, const TrustedKeys& keys, VerifiedManifest* out, std::string* why) {
  return verifyManifestFile(resourceDir / kManifestName, resourceDir / kManifestSignatureName, keys, out, why);
}

// Each file is read once, and the text whose signature is checked is the text that is parsed, so
// replacing the file on disk in between changes nothing. Comparing the release with the recorded
// one is left to the caller.
bool verifyManifestFile(const fs::path& manifestPath, const fs::path& signaturePath, const TrustedKeys& keys,
                        VerifiedManifest* out, std::string* why) {
  const std::string manifestName = manifestPath.filename().string();
  std::string manifestText;
  std::string signatureText;
  std::string reason;
  if (!readSmallFile(manifestPath, kMaxManifestSize, &manifestText, &reason)) {
    *why = manifestPath.string() + ": " + reason + "; with a trusted key, a catalogue must be signed";
    return false;
  }
  if (!readSmallFile(signaturePath, kMaxSignatureFileSize, &signatureText, &reason)) {
    *why = signaturePath.string() + ": " + reason + "; with a trusted key, a catalogue must be signed";
    return false;
  }
  MinisignSignature signature;
  if (!parseMinisignSignature(signatureText, &signature, &reason)) {
    *why = signaturePath.string() + ": " + reason;
    return false;
  }
  // The id only selects which key to try, and proves nothing until the signature is checked with
  // that key. When two keys share an id, the first in the list is used, and those of the folder
  // come before those given by name.
  const auto key = std::find_if(keys.keys.begin(), keys.keys.end(),
                                [&signature](const MinisignPublicKey& k) { return k.id == signature.keyId; });
  if (key == keys.keys.end()) {
    *why = signaturePath.string() + ": signed by key " + minisignKeyIdText(signature.keyId) +
           ", which is not a trusted key";
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(manifestText.data());
  if (!verifyMinisignSignature(signature, *key, {bytes, manifestText.size()}, &reason)) {
    *why = signaturePath.string() + ": " + reason + " (" + manifestName + ")";
    return false;
  }
  // minisign names the signed file in the trusted comment: a signature of another file that
  // happens to have the same bytes is still no signature of a manifest.
  std::string_view comment = signature.trustedComment;
  // Walks the tab-separated fields. With "timestamp:5\tfile:catalogue.json" the first pass sees
  // "timestamp:5" and steps over the tab, the second compares what follows "file:" with the
  // manifest's name, and the missing tab ends the loop. A comment without a `file:` field is
  // accepted.
  while (!comment.empty()) {
    const std::size_t tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    if (field.starts_with("file:") && field.substr(5) != manifestName) {
      *why = signaturePath.string() + ": its trusted comment names another file than " + manifestName;
      return false;
    }
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  VerifiedManifest verified;
  // Parsing waits until the signature has held, so the JSON reader is not given unsigned text.
  if (!parseCatalogueManifest(manifestText, &verified.manifest, &reason)) {
    *why = manifestPath.string() + ": " + reason;
    return false;
  }
  verified.keyId = signature.keyId;
  verified.trustedComment = signature.trustedComment;
  *out = std::move(verified);
  return true;
}

namespace {

// A release record, read as it was written: in a folder that is no symbolic link, from a
// regular file at the name, never through a link someone put there. `absent`: there is none.
bool readRecord(const fs::path& folder, const fs::path& name, std::string* text, bool* absent, std::string* why) {
  // The folder is opened first and the record looked up through its descriptor, so the file comes
  // from the very folder that was checked, even if its path is changed meanwhile. O_NOFOLLOW
  // covers the last part of the path only; links higher up are followed.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    // Saved because lstat may overwrite errno. ENOTDIR alone can mean a link or a plain file at
    // that path, so lstat decides which message is given.
    const int error = errno;
    struct stat link {};
    *absent = error == ENOENT;
    *why = (error == ELOOP || error == ENOTDIR) && ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
               ? "is in a folder that is a symbolic link, which is not followed"
               : "cannot be read (" + std::string(std::strerror(error)) + ")";
    return false;
  }
  // O_NONBLOCK keeps the open from waiting for a writer if the name is a named pipe; the type
  // check below then turns the pipe away.
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const int error = errno;
  ::close(dir);
  if (fd < 0) {
    *absent = error == ENOENT;
    *why = error == ELOOP ? "is a symbolic link, which is not followed"
                          : "cannot be read (" + std::string(std::strerror(error)) + ")";
    return false;
  }
  struct stat st {};
  char buffer[64];
  ssize_t n = -1;
  // `n` stays -1 for anything but a regular file of at most 64 bytes, which leads to the refusal
  // below. The read is bounded by the buffer as well, so a file that grows after fstat cannot
  // overrun it. An empty file gives empty text, which the caller refuses as no number.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(sizeof buffer)) {
    do {
      n = ::pread(fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (n < 0) {
    *why = "cannot be read (not a small regular file)";
    return false;
  }
  text->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

// The folder can still be empty afterwards, when the environment names none: highest() then has no
// record to report and record() fails.
ReleaseRecords::ReleaseRecords(fs::path folder) : folder_(folder.empty() ? defaultFolder() : std::move(folder)) {}

fs::path ReleaseRecords::defaultFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over and HOME tried instead, as the XDG base directory
  // rules ask; otherwise the records would depend on the working directory.
  if (state && *state && fs::path(state).is_absolute()) return fs::path(state) / "camfw";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "state" / "camfw";
  return {};
}

// The key id in the name keeps signers apart: release 3 under one key is not measured against
// release 40 under another.
fs::path ReleaseRecords::fileFor(const MinisignKeyId& key) const {
  return folder_ / ("catalogue-release-" + minisignKeyIdText(key));
}

// `problem` is left alone when there is simply no record, so a caller can tell a first use from a
// record that could not be used.
std::optional<std::uint64_t> ReleaseRecords::highest(const MinisignKeyId& key, std::string* problem) const {
  if (folder_.empty()) return std::nullopt;
  const fs::path path = fileFor(key);
  std::string text;
  std::string why;
  bool absent = false;
  if (!readRecord(folder_, path.filename(), &text, &absent, &why)) {
    if (!absent) *problem = path.string() + ": " + why + "; passed over";
    return std::nullopt;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::uint64_t value = 0;
  // Nineteen digits reach at most 9999999999999999999, below the 64-bit limit of
  // 18446744073709551615, so the conversion cannot overflow. The digit test comes first because
  // strtoull would also take a sign or leading spaces.
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *problem = path.string() + ": not a release number; passed over";
    return std::nullopt;
  }
  value = std::strtoull(text.c_str(), nullptr, 10);
  return value;
}

bool ReleaseRecords::record(const MinisignKeyId& key, std::uint64_t release, std::string* error) const {
  if (folder_.empty()) {
    *error = "no folder for the record of catalogue releases (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  std::string ignored;
  // With 7 recorded, recording 5 or 7 succeeds without touching the file, and 8 replaces it. A
  // record that cannot be used counts as none here, so the new release is written in its place.
  if (const auto current = highest(key, &ignored); current && *current >= release) return true;
  std::error_code ec;
  // An existing folder makes this return false without an error, which is why `ec` is tested and
  // not the result.
  fs::create_directories(folder_, ec);
  if (ec) {
    *error = "cannot create " + folder_.string() + ": " + ec.message();
    return false;
  }
  const std::string text = std::to_string(release) + "\n";
  std::string why;
  if (!io::replaceFile(fileFor(key), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0644, &why)) {
    *error = "cannot write " + fileFor(key).string() + ": " + why;
    return false;
  }
  return true;
}

// Stops at the first file that fails and leaves `text` as it was.
bool manifestOfFiles(const fs::path& resourceDir, const std::vector<std::string>& names, std::uint64_t release,
                     std::string* text, std::string* error) {
  std::vector<ManifestFile> files;
  for (const std::string& name : names) {
    const fs::path path = resourceDir / name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      *error = path.string() + ": cannot be read (" + errnoText() + ")";
      return false;
    }
    ManifestFile file;
    file.name = name;
    FileStamp stamp;
    std::string why;
    const bool hashed = hashOpenFile(fd, &file.sha256, &stamp, &why);
    ::close(fd);
    if (!hashed) {
      *error = path.string() + ": " + why;
      return false;
    }
    // hashOpenFile succeeds only when it read exactly this many bytes, so the listed size and
    // digest describe the same contents.
    file.size = stamp.size;
    files.push_back(std::move(file));
  }
  *text = writeCatalogueManifest(release, files);
  return true;
}

// Only `text` is tested and rewritten for display; the prefix and the line end are added around
// it. When the log is off, nothing is gathered.
void CatalogueLog::line(std::string_view text) {
  if (!mOn) return;
  mText += "camfw: catalogue: ";
  if (io::shownAsIs(text)) {
    mText += text;
  } else {
    mText += io::shownText(text);
  }
  mText += '\n';
  // Written a piece at a time: a catalogue of thousands of unknown images has megabytes to say.
  if (mText.size() >= 64 * 1024) flush();
}

// Returns early when nothing is gathered, so the destructor's call after an explicit flush writes
// nothing more.
void CatalogueLog::flush() {
  if (mText.empty()) return;
  std::fwrite(mText.data(), 1, mText.size(), stderr);
  std::fflush(stderr);
  mText.clear();
}

// Without a manifest each name counts as listed, as no signature is being enforced. `log` and
// `problems` may each be null, and asking twice about an unlisted name reports it twice.
bool ListedFiles::listed(const std::string& relative) const {
  if (!manifest || manifest->find(relative)) return true;
  const std::string line = relative + ": ignored: not listed in " + kManifestName;
  if (log) log->line(line);
  if (problems) problems->push_back(line);
  return false;
}

// The test for a manifest comes first so that the bytes are not hashed when there is nothing to
// compare them with.
bool ListedFiles::check(const std::string& relative, const fs::path& path, const std::uint8_t* data, std::size_t size,
                        std::string* error) const {
  return !manifest || checkDigest(relative, path, size, sha256Of(data, size), error);
}

// `relative` is the key of the lookup, while `path` serves the messages only. Unlike listed(),
// which has a file passed over, an unlisted name is an error here. Size goes before digest, so a
// truncated file is reported by its two lengths.
bool ListedFiles::checkDigest(const std::string& relative, const fs::path& path, std::uint64_t size,
                              const Sha256& digest, std::string* error) const {
  if (!manifest) return true;
  const ManifestFile* file = manifest->find(relative);
  if (!file) {
    *error = path.string() + ": not listed in " + kManifestName;
    return false;
  }
  if (file->size != size) {
    *error = path.string() + ": is " + std::to_string(size) + " bytes, where " + kManifestName + " lists " +
             std::to_string(file->size);
    return false;
  }
  if (digest != file->sha256) {
    *error = path.string() + ": has another SHA-256 than the one " + kManifestName + " lists";
    return false;
  }
  return true;
}

// Asks the open descriptor, not a path, so the stamp belongs to the file being read even if
// another has since taken its name.
bool stampOf(int fd, FileStamp* out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->ctimeSec = st.st_ctim.tv_sec;
  out->ctimeNsec = st.st_ctim.tv_nsec;
  out->mtimeSec = st.st_mtim.tv_sec;
  out->mtimeNsec = st.st_mtim.tv_nsec;
  return true;
}

// The change time is compared too because a program can set the modification time back after
// writing, but not the change time. A chmod also moves it, so stamps may differ while the bytes
// are the same.
bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.ctimeSec == b.ctimeSec && a.ctimeNsec == b.ctimeNsec && a.mtimeSec == b.mtimeSec &&
         a.mtimeNsec == b.mtimeNsec;
}

// Reads at explicit offsets from 0, so the descriptor's own position neither matters nor moves.
// `digest` and `stamp` may already be written when this returns false, and must then be ignored.
bool hashOpenFile(int fd, Sha256* digest, FileStamp* stamp, std::string* why) {
  if (!stampOf(fd, stamp)) {
    *why = "cannot be read (" + errnoText() + ")";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), sha256Digest(), nullptr) != 1) {
    *why = "cannot be hashed";
    return false;
  }
  constexpr std::size_t kPiece = 256 * 1024;
  std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPiece]);
  std::uint64_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, piece.get(), kPiece, static_cast<off_t>(offset));
    // An interrupted read leaves `offset` as it was, so the same piece is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = "cannot be read (" + errnoText() + ")";
      return false;
    }
    // Short reads are fine, as only 0 means the end: a file of 600 KiB may come as 256, 256 and 88
    // KiB, then 0.
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), piece.get(), static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest->data(), &length);
  FileStamp after;
  // The byte count catches a file cut from 1000 to 600 bytes while being read; the second stamp
  // catches one overwritten at the same length, through its times.
  if (offset != stamp->size || !stampOf(fd, &after) || !(after == *stamp)) {
    *why = "cannot be read (it changed while being read)";
    return false;
  }
  return true;
}

}  // namespace camfw::package
