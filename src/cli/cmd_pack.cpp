// camfw pack: write the encrypted three-file firmware package from image files.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "io/FileOutput.h"
#include "io/ShownText.h"
#include "package/CatalogueTrust.h"
#include "package/EncryptedPackage.h"
#include "package/ImageFile.h"

namespace camfw::cli {

namespace {

// Turns a list of image files into an encrypted package and, with --release, a manifest ready for
// signing. The checks run in order of cost: options, image names, passphrase, then image contents,
// so a refusal in any of them comes before writePackage is called. PackageLists carries the images
// as three parallel lists: the first loop fills the names, the second the lengths and bytes, and
// one index must mean the same image in all three. The manifest describes the files on disk, so it
// can only be made after writePackage has succeeded.
constexpr const char* kUsage =
    "usage: camfw pack [--json] --passphrase-file FILE --out DIR [--release N] IMAGE...\n"
    "\n"
    "Writes the encrypted firmware package (three .resource files) into DIR, holding the\n"
    "images in the order given under their file names. The passphrase is read from FILE.\n"
    "\n"
    "  --json                  print one JSON document\n"
    "  --passphrase-file FILE  the passphrase of the package\n"
    "  --out DIR               where to write the package\n"
    "  --release N             also write DIR/catalogue.json, the manifest of the package as\n"
    "                          release N (a positive number, higher with every catalogue), for\n"
    "                          signing with 'minisign -S -s KEY -m DIR/catalogue.json'\n";

// A release is a positive integer that a manifest's JSON number holds exactly.
bool parseRelease(const std::string& text, std::uint64_t* out) {
  // from_chars skips no spaces, takes no sign for an unsigned type and stops at the first
  // character that is not a digit. The test of end therefore refuses "12a", which would otherwise
  // pass as 12. Above 2^53 a double no longer holds every whole number, hence the upper bound.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size() && *out > 0 && *out <= (std::uint64_t{1} << 53);
}

// Reports a failure past the option checks in the form the caller asked for, and returns the exit
// status so that a caller can write `return fail(...)`.
int fail(bool json, const std::string& error) {
  if (json) {
    QJsonObject o;
    o["ok"] = false;
    o["error"] = QString::fromStdString(error);
    printJson(o);
  } else {
    std::fprintf(stderr, "camfw pack: %s\n", io::shownText(error).c_str());
  }
  return kExitFailed;
}

}  // namespace

int cmd_pack(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const bool json = a.flag("json");
  const std::optional<std::string> passphraseFile = a.value("passphrase-file");
  const std::optional<std::string> out = a.value("out");
  const std::optional<std::string> releaseText = a.value("release");
  std::vector<std::string> files;
  std::string error;
  if (!a.finish(&files, &error)) return usageError(error, "pack");
  // Stays 0 without --release. parseRelease refuses 0, but the code below asks releaseText, not
  // this value, whether a manifest is wanted.
  std::uint64_t release = 0;
  if (releaseText && !parseRelease(*releaseText, &release)) {
    return usageError("--release takes a positive whole number, not '" + *releaseText + "'", "pack");
  }
  if (!passphraseFile) return usageError("--passphrase-file FILE is required", "pack");
  if (!out || out->empty()) return usageError("--out DIR is required", "pack");
  if (files.empty()) return usageError("no image given", "pack");

  // The names first, before any image is read or the passphrase is: the catalogue picks an
  // image by its name, so each must be stored as it is and be the only one of its kind.
  package::PackageLists lists;
  // Only the last path component is stored, so a/fw.bin and b/fw.bin collide. Each pass either
  // returns or adds exactly one name, which is why names[j] belongs to files[j] in the message.
  // The comparison is exact: names that differ only in case count as different.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = std::filesystem::path(files[i]).filename().string();
    for (std::size_t j = 0; j < i; ++j) {
      if (lists.names[j] == name) {
        return fail(json, files[j] + " and " + files[i] + " have the same name " + name +
                              "; the catalogue could not tell them apart");
      }
    }
    std::string why = io::imageNameRefusal(name);
    // A name the catalogue would refuse to offer is not packed either.
    if (!why.empty()) return fail(json, files[i] + ": its name cannot be offered: " + why);
    if (!package::packageNameStorable(name, &why)) return fail(json, files[i] + ": its name cannot be stored: " + why);
    lists.names.push_back(name);
  }

  CommonOptions common;
  common.passphraseFile = *passphraseFile;
  const package::Passphrase passphrase = readPassphrase(common, &error);
  // Two separate cases: the passphrase could not be read, with the reason in error, or it was read
  // and turned out to be empty, which needs a message of its own.
  if (!passphrase) return fail(json, error);
  if (passphrase.empty()) return fail(json, "the passphrase file " + *passphraseFile + " is empty");

  for (const std::string& file : files) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!package::readImageFile(file, &bytes, &why)) return fail(json, file + ": " + why);
    // The length must be taken before the move on the next line, which gives the contents away.
    // All images stay in memory until the package is written.
    lists.lengths.push_back(bytes.size());
    lists.images.push_back(std::move(bytes));
  }
  // From here on the output folder has changed: a failure in the manifest steps below still ends
  // with kExitFailed, although the new package is already in place.
  if (!package::writePackage(*out, lists, passphrase, &error)) return fail(json, error);

  // The manifest of the files as written, for the vendor to sign; a signature beside it is of
  // the package that was there before and goes.
  const std::filesystem::path outDir(*out);
  std::error_code ec;
  if (releaseText) {
    std::string manifest;
    // These names must stay the ones writePackage gives its files, since the manifest is made by
    // reading them back from the folder.
    if (!package::manifestOfFiles(outDir, {"1-images.resource", "2-names.resource", "3-lengths.resource"}, release,
                                  &manifest, &error)) {
      return fail(json, error);
    }
    std::string why;
    if (!io::replaceFile(outDir / package::kManifestName,
                         {reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()}, 0644, &why)) {
      return fail(json, (outDir / package::kManifestName).string() + ": " + why);
    }
    io::OutputFolder folder;
    // The removal is tried only once the folder is open; either failure leaves its reason in why
    // and is reported under the signature's path.
    if (!folder.open(outDir, &why) || !folder.removeFile(package::kManifestSignatureName, &why)) {
      return fail(json, (outDir / package::kManifestSignatureName).string() + ": " + why);
    }
  } else if (std::filesystem::exists(outDir / package::kManifestName, ec)) {
    // A warning only: it goes to stderr, so --json output on stdout stays one document, and the
    // exit status is still success. If exists() itself fails, the error code overload returns
    // false instead of throwing, and nothing is said.
    std::fprintf(stderr, "camfw pack: %s no longer matches the package; write a new one with --release N\n",
                 io::shownText((outDir / package::kManifestName).string()).c_str());
  }

  if (json) {
    QJsonObject o;
    o["ok"] = true;
    o["out"] = QString::fromStdString(*out);
    QJsonArray names;
    for (const std::string& n : lists.names) names.append(QString::fromStdString(n));
    o["images"] = names;
    // The key is present in every successful result, as null when no release was asked for, so a
    // reader need not test for it.
    o["manifest"] = releaseText ? QJsonValue(QString::fromStdString((outDir / package::kManifestName).string()))
                                : QJsonValue(QJsonValue::Null);
    printJson(o);
  } else {
    std::printf("wrote a package of %zu image(s) to %s\n", lists.names.size(), io::shownText(*out).c_str());
    if (releaseText) {
      const std::string manifest = io::shownText((outDir / package::kManifestName).string());
      std::printf("wrote the manifest of release %llu to %s; sign it with: minisign -S -s KEY -m %s\n",
                  static_cast<unsigned long long>(release), manifest.c_str(), manifest.c_str());
    }
  }
  return kExitOk;
}

}  // namespace camfw::cli
