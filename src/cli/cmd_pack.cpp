// camfw pack: write the encrypted three-file firmware package from image files.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "package/EncryptedPackage.h"

namespace camfw::cli {

namespace {

constexpr const char* kUsage =
    "usage: camfw pack [--json] --passphrase-file FILE --out DIR IMAGE...\n"
    "\n"
    "Writes the encrypted firmware package (three .resource files) into DIR, holding the\n"
    "images in the order given under their file names. The passphrase is read from FILE.\n"
    "\n"
    "  --json                  print one JSON document\n"
    "  --passphrase-file FILE  the passphrase of the package\n"
    "  --out DIR               where to write the package\n";

int fail(bool json, const std::string& error) {
  if (json) {
    QJsonObject o;
    o["ok"] = false;
    o["error"] = QString::fromStdString(error);
    printJson(o);
  } else {
    std::fprintf(stderr, "camfw pack: %s\n", error.c_str());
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
  std::vector<std::string> files;
  std::string error;
  if (!a.finish(&files, &error)) return usageError(error, "pack");
  if (!passphraseFile) return usageError("--passphrase-file FILE is required", "pack");
  if (!out || out->empty()) return usageError("--out DIR is required", "pack");
  if (files.empty()) return usageError("no image given", "pack");

  CommonOptions common;
  common.passphraseFile = *passphraseFile;
  const std::optional<std::string> passphrase = readPassphrase(common, &error);
  if (!passphrase) return fail(json, error);
  if (passphrase->empty()) return fail(json, "the passphrase file " + *passphraseFile + " is empty");

  package::PackageLists lists;
  for (const std::string& file : files) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
      return fail(json, file + ": cannot be read (not a regular file)");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(json, file + ": cannot be read (" + std::strerror(errno) + ")");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(json, file + ": cannot be read");
    lists.lengths.push_back(bytes.size());
    lists.names.push_back(std::filesystem::path(file).filename().string());
    lists.images.push_back(std::move(bytes));
  }
  if (!package::writePackage(*out, lists, *passphrase, &error)) return fail(json, error);

  if (json) {
    QJsonObject o;
    o["ok"] = true;
    o["out"] = QString::fromStdString(*out);
    QJsonArray names;
    for (const std::string& n : lists.names) names.append(QString::fromStdString(n));
    o["images"] = names;
    printJson(o);
  } else {
    std::printf("wrote a package of %zu image(s) to %s\n", lists.names.size(), out->c_str());
  }
  return kExitOk;
}

}  // namespace camfw::cli
