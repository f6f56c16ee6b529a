#pragma once
// The firmware catalogue that ships with the program: plain images in <resources>/Opt, or else
// the encrypted three-file package in <resources>.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "package/CatalogueFiles.h"
#include "package/CatalogueTrust.h"
#include "package/EncryptedPackage.h"
#include "package/Passphrase.h"

class BinFileInfo {
 public:
  std::int32_t pid() const { return mPid; }
  std::int32_t vid() const { return mVId; }
  std::int32_t firmwareVersion() const { return static_cast<std::int32_t>(mFirmwareVersion); }
  void setPID(std::int32_t v) { mPid = static_cast<std::uint16_t>(v); }
  void setVID(std::int32_t v) { mVId = static_cast<std::uint16_t>(v); }
  void setFirmwareVersion(std::int32_t v) { mFirmwareVersion = static_cast<std::uint32_t>(v); }

 private:
  std::uint16_t mPid = 0;
  std::uint16_t mVId = 0;
  std::uint32_t mFirmwareVersion = 0;
};

namespace camfw {

enum class CatalogueSource { None, Opt, Package };

// Where an image of Opt lies, read again whole only when a camera needs it, and what it must
// then be: the size and SHA-256 it was indexed with (a signed manifest's, when it is signed).
struct CatalogueImageFile {
  std::filesystem::path path;
  std::uint64_t size = 0;
  package::Sha256 sha256{};
};

// Who signed a catalogue that a trusted key accepted.
struct CatalogueSignature {
  std::string key;  // the signing key's id, as minisign prints it
  std::uint64_t release = 0;
  std::string comment;  // the signature's trusted comment
};

// The three parallel lists and the entries. One index addresses all four: an image whose
// header does not parse keeps its place with an empty entry (std::nullopt).
struct Catalogue {
  CatalogueSource source = CatalogueSource::None;
  bool present = false;  // false: the lists are absent (no images and no package)
  std::vector<std::vector<std::uint8_t>> UnzippedBinFileData;
  std::vector<std::string> UnzippedBinFileNames;
  std::vector<std::uint64_t> UnzippedBinFileByteLengths;
  std::vector<std::optional<BinFileInfo>> myDevicesInfo;
  // Opt only, parallel to the lists: the files its images are read from when a camera needs
  // one. UnzippedBinFileData then holds an empty place for each: plain images are indexed (one
  // pass each, keeping only the header), never held.
  std::vector<CatalogueImageFile> UnzippedBinFileSources;
  // At the same index: the version of an image that is an EEPROM image (no serial-flash header,
  // the EEPROM image's own first bytes), which is no problem but an image of the other family.
  std::vector<std::optional<std::uint32_t>> eepromVersions;
  bool forceUpdate = false;  // set when the images come from Opt
  // What was logged while loading, one line each: files left out or without an entry.
  std::vector<std::string> problems;
  // Set when a package was there but could not be used, or when the catalogue was refused for
  // its signature (the catalogue is then empty).
  std::string packageError;
  // Set when a trusted key was installed or given: the catalogue had to be signed.
  bool signatureRequired = false;
  // Set when the catalogue's manifest was signed by a trusted key and the catalogue was used.
  std::optional<CatalogueSignature> signature;
  // Where UnzippedBinFileSources are read again (CatalogueOptions::files).
  const package::CatalogueFiles* files = nullptr;
};

struct CatalogueOptions {
  std::filesystem::path resourceDir;
  // The package's passphrase setting, if any. Copies share it, and loading wipes it.
  package::Passphrase passphrase;
  // Print each problem to standard error as it is found. Off for the programs' start-up: an
  // EEPROM image in Opt has no serial-flash header by nature and is no news on every start.
  bool log = false;
  // The trusted keys; with none at all, an unsigned catalogue is used as it is.
  package::TrustedKeys trust{};
  // Where the highest release used per signing key is kept; empty: the user's state folder.
  std::filesystem::path stateFolder{};
  // Use a signed catalogue older than the one already used here.
  bool allowOlderCatalogue = false;
  // Record the release of a signed catalogue that was used (the programs that write cameras).
  bool recordRelease = false;
  // Where the setting comes from when `passphrase` holds none: asked only when a package is
  // opened, so a catalogue of plain images never reads the passphrase file. Its error refuses
  // the package.
  package::PassphraseSource passphraseSource = {};
  // Where the folder's files are found: null for the real folders, which is what every program
  // reads; the fuzz harness gives a folder held in memory, which must outlive the catalogue.
  const package::CatalogueFiles* files = nullptr;
};

// Whether these bytes are an EEPROM camera's image: they begin with the four bytes that make an
// EEPROM image whole and are long enough to carry its version (at 0x60, most significant first).
std::optional<std::uint32_t> eepromImageVersion(std::span<const std::uint8_t> file);

// Loads the catalogue as start-up does. Problems with single files or the package are kept in
// `problems` / `packageError` (one line each, naming the file and the reason, never the
// passphrase), and printed when `options.log` is set. The passphrase is used once: it is wiped as
// soon as the package key is made from it, and in any case before this returns. Plain images are
// read only when they are regular files no larger than the largest image a camera can take.
// With a trusted key, the catalogue is used only when its manifest is signed by one, every file it
// uses matches the manifest, and its release is not older than the one already used here
// (unless allowed); otherwise it is empty and `packageError` says why.
Catalogue loadCatalogue(const CatalogueOptions& options);

// The catalogue as loadCatalogue loads it, for a reader that needs the entries, names and
// lengths but not the images: every list, entry, problem and log line is the same, but
// UnzippedBinFileData stays empty. Each image is looked at once as it is read and let go, so
// no more than one image is held at a time.
Catalogue loadCatalogueEntries(const CatalogueOptions& options);

// Image `index` whole, for a camera: the package's image as loaded (held by `data`, which must
// outlive the result), or the Opt file read again and checked against the size and SHA-256 it was
// indexed with, so that what is written is what was looked at. Null with `why` otherwise.
std::shared_ptr<const std::vector<std::uint8_t>> catalogueImage(const std::vector<std::vector<std::uint8_t>>& data,
                                                                const std::vector<CatalogueImageFile>& sources,
                                                                std::size_t index, std::string* why,
                                                                const package::CatalogueFiles* files = nullptr);
inline std::shared_ptr<const std::vector<std::uint8_t>> catalogueImage(const Catalogue& catalogue, std::size_t index,
                                                                       std::string* why) {
  return catalogueImage(catalogue.UnzippedBinFileData, catalogue.UnzippedBinFileSources, index, why, catalogue.files);
}

const char* toString(CatalogueSource source);  // "none", "opt", "package"

}  // namespace camfw
