#include "package/Catalogue.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>

#include "io/ShownText.h"
#include "package/EncryptedPackage.h"
#include "package/FirmwareInfo.h"
#include "package/ImageFile.h"

namespace camfw {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPrefixSize = 4;

void logProblem(Catalogue& catalogue, package::CatalogueLog& log, std::string line) {
  log.line(line);
  catalogue.problems.push_back(std::move(line));
}

// A catalogue that the trust rules refuse is no catalogue at all: nothing of it is offered.
void refuse(Catalogue& catalogue, package::CatalogueLog& log, const std::string& why) {
  log.line(why);
  const bool required = catalogue.signatureRequired;
  std::vector<std::string> problems = std::move(catalogue.problems);
  const package::CatalogueFiles* files = catalogue.files;
  catalogue = Catalogue{};
  catalogue.files = files;
  catalogue.signatureRequired = required;
  catalogue.problems = std::move(problems);
  catalogue.packageError = why;
}

// The trust rules, before any file of the catalogue is read. With no trusted key there is
// nothing to check. Otherwise the manifest must be signed by a trusted key, every file it lists
// must be there at the size it lists, and its release must be no older than the one already
// used here under that key. False when the catalogue is refused.
bool admitCatalogue(const CatalogueOptions& options, Catalogue& catalogue, package::CatalogueLog& log,
                    std::optional<package::VerifiedManifest>* verified) {
  catalogue.signatureRequired = options.trust.required();
  if (!catalogue.signatureRequired) return true;
  package::VerifiedManifest manifest;
  std::string why;
  if (!package::verifyManifest(options.resourceDir, options.trust, &manifest, &why)) {
    refuse(catalogue, log, why);
    return false;
  }
  for (const package::ManifestFile& file : manifest.manifest.files) {
    const fs::path path = options.resourceDir / file.name;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    const std::string listed = std::string(", which ") + package::kManifestName + " lists";
    if (!fs::exists(status)) {
      refuse(catalogue, log, path.string() + ": missing" + listed);
    } else if (!fs::is_regular_file(status)) {
      refuse(catalogue, log, path.string() + ": not a regular file" + listed);
    } else if (const std::uintmax_t size = fs::file_size(path, ec); ec || size != file.size) {
      refuse(catalogue, log,
             path.string() + ": is " + (ec ? "of unknown size" : std::to_string(size) + " bytes") + ", where " +
                 package::kManifestName + " lists " + std::to_string(file.size));
    } else {
      continue;
    }
    return false;
  }
  const package::ReleaseRecords records(options.stateFolder);
  std::string problem;
  const std::optional<std::uint64_t> highest = records.highest(manifest.keyId, &problem);
  if (!problem.empty()) logProblem(catalogue, log, problem);
  if (highest && manifest.manifest.release < *highest && !options.allowOlderCatalogue) {
    refuse(catalogue, log,
           (options.resourceDir / package::kManifestName).string() + ": release " +
               std::to_string(manifest.manifest.release) + " is older than the catalogue already used here (release " +
               std::to_string(*highest) + " signed by key " + package::minisignKeyIdText(manifest.keyId) +
               "); --allow-older-catalogue uses it all the same");
    return false;
  }
  *verified = std::move(manifest);
  return true;
}

// A signed catalogue that was used: who signed it, and its release recorded for the rollback
// check when the program writes cameras.
void acceptSigned(const CatalogueOptions& options, Catalogue& catalogue, package::CatalogueLog& log,
                  const package::VerifiedManifest& manifest) {
  if (!catalogue.packageError.empty()) return;
  catalogue.signature = CatalogueSignature{package::minisignKeyIdText(manifest.keyId), manifest.manifest.release,
                                           manifest.trustedComment};
  if (!options.recordRelease) return;
  std::string error;
  if (!package::ReleaseRecords(options.stateFolder).record(manifest.keyId, manifest.manifest.release, &error)) {
    // Said whether or not the catalogue's problems are shown: without the record an older
    // catalogue would be taken here later without a word.
    const std::string line = "the release of the catalogue is not recorded: " + error;
    if (!log.on()) package::CatalogueLog(true).line(line);
    logProblem(catalogue, log, line);
  }
}

// A file name's extension as std::filesystem gives it (from its last dot, none for a name that
// only starts with one), without making a path of every name of the folder.
std::string_view extensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  return name.substr(dot);
}

// The plain images of Opt: those of the three exact-case extensions, by extension in that order
// and each sorted by file name.
std::vector<fs::path> lookup(const std::vector<package::CatalogueFiles::Entry>& entries) {
  struct Found {
    std::size_t extension;
    std::string_view name;
    const fs::path* path;
  };
  static constexpr std::string_view kExtensions[] = {".BIN", ".bin", ".Bin"};
  std::vector<Found> found;
  for (const package::CatalogueFiles::Entry& entry : entries) {
    if (entry.kind == package::CatalogueFiles::Kind::Folder) continue;
    std::string_view name = entry.path.native();
    name.remove_prefix(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    const std::string_view extension = extensionOf(name);
    for (std::size_t e = 0; e < std::size(kExtensions); ++e) {
      if (extension == kExtensions[e]) found.push_back({e, name, &entry.path});
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.extension != b.extension ? a.extension < b.extension : a.name < b.name;
  });
  std::vector<fs::path> paths;
  paths.reserve(found.size());
  for (const Found& f : found) paths.push_back(*f.path);
  return paths;
}

// The entry of one image, or none with the reason (the problem's text after the image's name).
// An EEPROM image has no entry and no reason: its version is given instead.
std::optional<BinFileInfo> entryOf(std::span<const std::uint8_t> file, std::string* reason,
                                   std::optional<std::uint32_t>* eepromVersion) {
  if (file.size() < kPrefixSize) {
    *reason = "no entry: the file holds " + std::to_string(file.size()) + " bytes, fewer than its 4-byte prefix";
    return std::nullopt;
  }
  HXM4_FW_INFO info{};
  const std::span<const std::uint8_t> image = file.subspan(kPrefixSize);
  const fwinfo::Refusal refusal = fwinfo::readImageFirmwareInfo(info, image);
  if (refusal != fwinfo::Refusal::None) {
    *eepromVersion = eepromImageVersion(file);
    if (*eepromVersion) return std::nullopt;
    *reason = "no entry: " + fwinfo::describeRefusal(refusal, info, image.size());
    return std::nullopt;
  }
  BinFileInfo entry;
  entry.setPID(info.UserSpaceData.PID);
  entry.setVID(info.UserSpaceData.VID);
  entry.setFirmwareVersion(info.UserSpaceData.FirmwareVersion);
  return entry;
}

}  // namespace

std::optional<std::uint32_t> eepromImageVersion(std::span<const std::uint8_t> file) {
  // The same four bytes and version place as the EEPROM camera's memory layout.
  constexpr std::uint8_t kHeader[] = {0x26, 0x00, 0x03, 0x00};
  constexpr std::size_t kVersionAt = 0x60;
  if (file.size() < kVersionAt + 4 || !std::equal(std::begin(kHeader), std::end(kHeader), file.begin())) {
    return std::nullopt;
  }
  std::uint32_t version = 0;
  for (std::size_t i = 0; i < 4; ++i) version = (version << 8) | file[kVersionAt + i];
  return version;
}

namespace {

// One entry per image, at the image's own index, so the lists stay aligned.
void buildEntries(Catalogue& catalogue, package::CatalogueLog& log) {
  catalogue.myDevicesInfo.clear();
  catalogue.eepromVersions.clear();
  for (std::size_t i = 0; i < catalogue.UnzippedBinFileNames.size(); ++i) {
    std::string reason;
    catalogue.eepromVersions.emplace_back();
    catalogue.myDevicesInfo.push_back(
        entryOf(catalogue.UnzippedBinFileData[i], &reason, &catalogue.eepromVersions.back()));
    if (!reason.empty()) logProblem(catalogue, log, catalogue.UnzippedBinFileNames[i] + ": " + reason);
  }
}

// Entries worked out as each image went by, with their reasons, logged in the images' order
// as buildEntries logs them.
struct SeenEntries {
  std::vector<std::optional<BinFileInfo>> entries;
  std::vector<std::string> reasons;
  std::vector<std::optional<std::uint32_t>> eepromVersions;

  void add(std::span<const std::uint8_t> file) {
    reasons.emplace_back();
    eepromVersions.emplace_back();
    entries.push_back(entryOf(file, &reasons.back(), &eepromVersions.back()));
  }
  void moveInto(Catalogue& catalogue, package::CatalogueLog& log) {
    catalogue.problems.reserve(catalogue.problems.size() + reasons.size());
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      if (!reasons[i].empty()) logProblem(catalogue, log, catalogue.UnzippedBinFileNames[i] + ": " + reasons[i]);
    }
    catalogue.myDevicesInfo = std::move(entries);
    catalogue.eepromVersions = std::move(eepromVersions);
  }
};

// An image name that could act on a terminal, a log or a rule file once shown, or that is not
// UTF-8, is not offered: one problem line, with the name as it can be shown.
bool nameOffered(Catalogue& catalogue, package::CatalogueLog& log, const std::string& name) {
  const std::string why = io::imageNameRefusal(name);
  if (why.empty()) return true;
  logProblem(catalogue, log, io::shownText(name) + ": left out: " + why);
  return false;
}

// The images of a package whose names are not offered leave all the lists (and the entries
// worked out for them, when `seen`), so one index still addresses them all.
void leaveOutRefusedNames(Catalogue& catalogue, package::CatalogueLog& log, SeenEntries* seen) {
  for (std::size_t i = catalogue.UnzippedBinFileNames.size(); i-- > 0;) {
    if (nameOffered(catalogue, log, catalogue.UnzippedBinFileNames[i])) continue;
    const auto at = [i](auto& list) {
      if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    };
    at(catalogue.UnzippedBinFileData);
    at(catalogue.UnzippedBinFileNames);
    at(catalogue.UnzippedBinFileByteLengths);
    if (seen) {
      at(seen->entries);
      at(seen->reasons);
      at(seen->eepromVersions);
    }
  }
}

// The plain images of the folder Opt, indexed: each read once, a piece at a time, for its size,
// its SHA-256 and its header, of which its entry is made; only the header is kept. One that
// cannot be read is left out with a problem line. Plain images are offered whatever their
// version. False when Opt holds no image file. With a signed catalogue, only the images its
// manifest lists are taken, each checked on the bytes of that pass; one that differs refuses the
// whole catalogue.
bool readOptImages(const CatalogueOptions& options, Catalogue& catalogue, package::CatalogueLog& log,
                   const package::ListedFiles& listed, SeenEntries& seen) {
  std::vector<package::CatalogueFiles::Entry> entries;
  package::filesOr(options.files).list(options.resourceDir / "Opt", &entries);
  std::vector<fs::path> plain = lookup(entries);
  if (listed.manifest) {
    std::erase_if(plain, [&listed](const fs::path& p) { return !listed.listed("Opt/" + p.filename().string()); });
  }
  if (plain.empty()) return false;
  catalogue.source = CatalogueSource::Opt;
  catalogue.present = true;
  for (const fs::path& path : plain) {
    const std::string name = path.filename().string();
    if (!nameOffered(catalogue, log, name)) continue;
    package::ImageIndex index;
    std::string why;
    if (!package::indexImageFile(path, &index, &why, options.files)) {
      logProblem(catalogue, log, name + ": left out: " + why);
      continue;
    }
    if (listed.manifest && !listed.checkDigest("Opt/" + name, path, index.size, index.sha256, &why)) {
      refuse(catalogue, log, why);
      seen = SeenEntries{};
      return true;
    }
    catalogue.UnzippedBinFileByteLengths.push_back(index.size);
    catalogue.UnzippedBinFileNames.push_back(name);
    catalogue.UnzippedBinFileSources.push_back({path, index.size, index.sha256});
    seen.add(index.head);
  }
  catalogue.forceUpdate = true;
  return true;
}

}  // namespace

Catalogue loadCatalogue(const CatalogueOptions& options) {
  Catalogue catalogue;
  catalogue.files = options.files;
  package::CatalogueLog log(options.log);
  std::optional<package::VerifiedManifest> manifest;
  if (!admitCatalogue(options, catalogue, log, &manifest)) {
    options.passphrase.wipe();
    return catalogue;
  }
  const package::ListedFiles listed{manifest ? &manifest->manifest : nullptr, &catalogue.problems, &log};
  SeenEntries seen;
  const bool fromOpt = readOptImages(options, catalogue, log, listed, seen);
  // Plain images are read again only when a camera needs one: an empty place each.
  if (fromOpt) catalogue.UnzippedBinFileData.resize(catalogue.UnzippedBinFileNames.size());
  if (!fromOpt) {
    package::PackageLists lists;
    std::string error;
    const auto status = options.passphraseSource && !options.passphrase.has_value()
                            ? package::loadPackage(options.resourceDir, options.passphraseSource, &lists, &error,
                                                   manifest ? &listed : nullptr, options.files)
                            : package::loadPackage(options.resourceDir, options.passphrase, &lists, &error,
                                                   manifest ? &listed : nullptr, options.files);
    switch (status) {
      case package::PackageStatus::Absent:
        break;
      case package::PackageStatus::Refused:
        // A package that cannot be used counts as none: every camera then finds no image.
        log.line(error);
        catalogue.packageError = error;
        break;
      case package::PackageStatus::Loaded:
        catalogue.source = CatalogueSource::Package;
        catalogue.present = true;
        catalogue.UnzippedBinFileData = std::move(lists.images);
        catalogue.UnzippedBinFileNames = std::move(lists.names);
        catalogue.UnzippedBinFileByteLengths = std::move(lists.lengths);
        leaveOutRefusedNames(catalogue, log, nullptr);
        break;
    }
  }

  // Not needed any more, whichever source the images came from.
  options.passphrase.wipe();
  if (fromOpt) {
    seen.moveInto(catalogue, log);
  } else {
    buildEntries(catalogue, log);
  }
  if (manifest) acceptSigned(options, catalogue, log, *manifest);
  return catalogue;
}

Catalogue loadCatalogueEntries(const CatalogueOptions& options) {
  Catalogue catalogue;
  catalogue.files = options.files;
  package::CatalogueLog log(options.log);
  std::optional<package::VerifiedManifest> manifest;
  if (!admitCatalogue(options, catalogue, log, &manifest)) {
    options.passphrase.wipe();
    return catalogue;
  }
  const package::ListedFiles listed{manifest ? &manifest->manifest : nullptr, &catalogue.problems, &log};
  SeenEntries seen;
  const bool fromOpt = readOptImages(options, catalogue, log, listed, seen);
  if (!fromOpt) {
    package::PackageIndex index;
    std::string error;
    const auto visit = [&seen](std::size_t, std::span<const std::uint8_t> image) { seen.add(image); };
    const auto status = options.passphraseSource && !options.passphrase.has_value()
                            ? package::visitPackage(options.resourceDir, options.passphraseSource, visit, &index,
                                                    &error, manifest ? &listed : nullptr, options.files)
                            : package::visitPackage(options.resourceDir, options.passphrase, visit, &index, &error,
                                                    manifest ? &listed : nullptr, options.files);
    switch (status) {
      case package::PackageStatus::Absent:
        break;
      case package::PackageStatus::Refused:
        log.line(error);
        catalogue.packageError = error;
        seen = SeenEntries{};  // the images of a package that cannot be used have no entries
        break;
      case package::PackageStatus::Loaded:
        catalogue.source = CatalogueSource::Package;
        catalogue.present = true;
        catalogue.UnzippedBinFileNames = std::move(index.names);
        catalogue.UnzippedBinFileByteLengths = std::move(index.lengths);
        leaveOutRefusedNames(catalogue, log, &seen);
        break;
    }
  }

  options.passphrase.wipe();
  if (!catalogue.packageError.empty()) seen = SeenEntries{};
  seen.moveInto(catalogue, log);
  if (manifest) acceptSigned(options, catalogue, log, *manifest);
  return catalogue;
}

std::shared_ptr<const std::vector<std::uint8_t>> catalogueImage(const std::vector<std::vector<std::uint8_t>>& data,
                                                                const std::vector<CatalogueImageFile>& sources,
                                                                std::size_t index, std::string* why,
                                                                const package::CatalogueFiles* files) {
  // Bytes in the list (a package's images, a file named on the command line) are the image, held
  // by the list for its lifetime: no copy. A plain image has an empty place there.
  const bool held = index < data.size() && (!data[index].empty() || index >= sources.size());
  if (held) return std::shared_ptr<const std::vector<std::uint8_t>>(std::shared_ptr<const void>(), &data[index]);
  if (index >= sources.size()) {
    *why = "no image is selected for the camera";
    return nullptr;
  }
  const CatalogueImageFile& source = sources[index];
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  std::string reason;
  if (!package::readImageFile(source.path, bytes.get(), &reason, files)) {
    *why = io::shownText(source.path.string()) + ": " + reason;
    return nullptr;
  }
  if (bytes->size() != source.size || package::sha256Of(bytes->data(), bytes->size()) != source.sha256) {
    *why = io::shownText(source.path.string()) +
           ": the image file changed after the catalogue was read; it is not the image that was offered";
    return nullptr;
  }
  return bytes;
}

const char* toString(CatalogueSource source) {
  switch (source) {
    case CatalogueSource::None:
      return "none";
    case CatalogueSource::Opt:
      return "opt";
    case CatalogueSource::Package:
      return "package";
  }
  return "none";
}

}  // namespace camfw
