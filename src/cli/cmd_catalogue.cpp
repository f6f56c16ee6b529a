// camfw catalogue: the firmware catalogue as the updater loads it at start-up, listed from each
// image's header without keeping the images.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/TerminalUi.h"
#include "discovery/JsonForm.h"
#include "io/ShownText.h"
#include "package/Catalogue.h"

namespace camfw::cli {

namespace {

constexpr const char* kUsage =
    "usage: camfw catalogue [--json] [--resources DIR] [--passphrase-file FILE]\n"
    "                       [--trusted-key FILE]... [--allow-older-catalogue]\n"
    "\n"
    "Loads the firmware catalogue: the plain images in DIR/Opt, or else the encrypted package\n"
    "in DIR, and lists its images with the version and USB ids of their headers, and who signed\n"
    "the catalogue.\n"
    "\n"
    "  --json                  print one JSON document\n"
    "  --resources DIR         the resource folder (default: the installed one)\n"
    "  --passphrase-file FILE  the package passphrase setting (default: the installed one)\n" CAMFW_TRUST_OPTIONS_HELP;

}  // namespace

int cmd_catalogue(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  CommonOptions common = a.common(true, false);
  a.trust(&common);
  std::vector<std::string> positional;
  std::string error;
  if (!a.finish(&positional, &error)) return usageError(error, "catalogue");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "catalogue");

  CatalogueOptions options;
  options.resourceDir = resourceDir(common);
  if (checkResourceDir(common, &error) && readTrustedKeys(&common, &error) && checkPassphraseFile(common, &error)) {
    options.passphraseSource = passphraseSource(common);
  }
  applyTrust(common, &options);
  options.log = true;  // this command is where the catalogue is looked at: say what was left out
  if (!error.empty()) {
    if (common.json) {
      QJsonObject o;
      o["ok"] = false;
      o["error"] = QString::fromStdString(error);
      printJson(o);
    } else {
      std::fprintf(stderr, "camfw catalogue: %s\n", io::shownText(error).c_str());
    }
    return kExitFailed;
  }

  // Only the headers are listed: each image is looked at as it is read and let go.
  const Catalogue catalogue = loadCatalogueEntries(options);

  QJsonArray images;
  for (std::size_t i = 0; i < catalogue.UnzippedBinFileNames.size(); ++i) {
    QJsonObject image;
    image["index"] = static_cast<qint64>(i);
    image["name"] = QString::fromStdString(catalogue.UnzippedBinFileNames[i]);
    image["length"] = static_cast<qint64>(catalogue.UnzippedBinFileByteLengths[i]);
    const std::optional<BinFileInfo>& entry = catalogue.myDevicesInfo[i];
    const bool eeprom = !entry && i < catalogue.eepromVersions.size() && catalogue.eepromVersions[i].has_value();
    image["family"] = entry    ? QJsonValue(QStringLiteral("hxm4"))
                      : eeprom ? QJsonValue(QStringLiteral("eeprom"))
                               : QJsonValue(QJsonValue::Null);
    std::optional<std::uint32_t> version;
    if (entry) version = static_cast<std::uint32_t>(entry->firmwareVersion());
    if (eeprom) version = catalogue.eepromVersions[i];
    image["firmware_version"] = json::version(version);
    image["vid"] =
        entry ? QJsonValue(json::idText(static_cast<std::uint16_t>(entry->vid()))) : QJsonValue(QJsonValue::Null);
    image["pid"] =
        entry ? QJsonValue(json::idText(static_cast<std::uint16_t>(entry->pid()))) : QJsonValue(QJsonValue::Null);
    images.append(image);
  }
  QJsonArray problems;
  for (const std::string& p : options.trust.problems) {
    std::fprintf(stderr, "camfw: catalogue: %s\n", io::shownText(p).c_str());
    problems.append(QString::fromStdString(p));
  }
  for (const std::string& p : catalogue.problems) problems.append(QString::fromStdString(p));
  QJsonObject trust;
  trust["folder"] = QString::fromStdString(options.trust.folder.string());
  trust["folder_keys"] = static_cast<qint64>(options.trust.folderKeyFiles);
  trust["keys"] = static_cast<qint64>(options.trust.keys.size());
  QJsonValue signature = QJsonValue::Null;
  if (catalogue.signature) {
    QJsonObject o;
    o["key"] = QString::fromStdString(catalogue.signature->key);
    o["release"] = static_cast<qint64>(catalogue.signature->release);
    o["comment"] = QString::fromStdString(catalogue.signature->comment);
    signature = o;
  }

  const bool ok = catalogue.packageError.empty();
  if (common.json) {
    QJsonObject o;
    o["ok"] = ok;
    if (!ok) o["error"] = QString::fromStdString(catalogue.packageError);
    o["resources"] = QString::fromStdString(options.resourceDir.string());
    o["source"] = toString(catalogue.source);
    o["force_update"] = catalogue.forceUpdate;
    o["trust"] = trust;
    o["signature"] = signature;
    o["images"] = images;
    o["problems"] = problems;
    printJson(o);
  } else {
    // Texts from the folder and the signature pass the gate; the labels are the user's language.
    const auto say = [](const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); };
    const auto shown = [](const std::string& s) { return QString::fromStdString(io::shownText(s)); };
    say(text("Cli_Catalogue_Resources").arg(shown(options.resourceDir.string())));
    say(text("Cli_Catalogue_Source").arg(QString::fromLatin1(toString(catalogue.source))));
    say(text("Cli_Catalogue_Force_Update").arg(text(catalogue.forceUpdate ? "Cli_Word_Yes" : "Cli_Word_No")));
    const QString keyFolder = shown(options.trust.folder.string());
    const QString given = QString::number(common.trust.keys.size());
    say(options.trust.folderKeyFiles == 1
            ? text("Cli_Catalogue_Trust_One").arg(keyFolder, given)
            : text("Cli_Catalogue_Trust_Many").arg(QString::number(options.trust.folderKeyFiles), keyFolder, given));
    say(text("Cli_Catalogue_Signature").arg(shown(signatureLine(catalogue))));
    if (catalogue.signature) {
      // minisign separates the comment's fields by tabs, which are shown as spaces.
      std::string comment = catalogue.signature->comment;
      std::replace(comment.begin(), comment.end(), '\t', ' ');
      say(text("Cli_Catalogue_Comment").arg(shown(comment)));
    }
    say(text("Cli_Catalogue_Images").arg(static_cast<qulonglong>(catalogue.UnzippedBinFileNames.size())));
    for (const QJsonValue& v : images) {
      const QJsonObject image = v.toObject();
      const QString start = QStringLiteral("  %1  %2 ")
                                .arg(image["index"].toInteger(), 2)
                                .arg(io::shownText(image["name"].toString()), -32);
      const QString length = QStringLiteral("%1").arg(image["length"].toInteger(), 8);
      const QString family = image["family"].toString();
      const QString version = image["firmware_version"].toString();
      if (family == QStringLiteral("hxm4")) {
        say(start +
            text("Cli_Catalogue_Image_Sflash").arg(length, version, image["vid"].toString(), image["pid"].toString()));
      } else if (family == QStringLiteral("eeprom")) {
        say(start + text("Cli_Catalogue_Image_Eeprom").arg(length, version));
      } else {
        say(start + text("Cli_Catalogue_Image_No_Header").arg(length));
      }
    }
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace camfw::cli
