// camfw catalogue: the firmware catalogue as the updater loads it at start-up, listed from each
// image's header without keeping the images.
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/TerminalUi.h"
#include "discovery/JsonForm.h"
#include "io/ShownText.h"
#include "launch/JsonText.h"
#include "package/Catalogue.h"

namespace camfw::cli {

namespace {

// Loads the firmware catalogue's headers and prints them as one JSON document or as lines in the
// user's language. The folder, key and passphrase checks share one error string, and the catalogue
// is loaded only when that string stayed empty. Both output forms walk the catalogue's parallel
// arrays with the same index and take family and version from imageRow, so they agree on what an
// image is. The exit status follows the package error alone: an image without a readable header is
// still listed and does not turn the run into a failure.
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

// A version ("%06X", as json::versionText gives it) or a USB id ("%04x", as json::idText), without
// formatting a QString for each of thousands of images.
std::string hexDigits(std::uint32_t value, std::size_t width, bool upper) {
  // Eight digits hold any 32-bit value in base 16, so to_chars cannot run out of room. It writes
  // no terminating zero, which is why the length is taken from the returned pointer.
  char digits[8];
  const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value, 16).ptr - digits);
  // The width is a minimum, as in printf: 0x1234 with width 6 becomes "00" followed by "1234",
  // while a seven-digit value is kept whole. Testing width > length first keeps the unsigned
  // subtraction from wrapping.
  std::string text(width > length ? width - length : 0, '0');
  text.append(digits, length);
  // to_chars writes a to f in lower case. Decimal digits come before 'a' in the character set, so
  // the transform leaves them as they are.
  if (upper) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c; });
  }
  return text;
}

// What the listing says of one image: its family and version from its header, and its USB ids
// when it is a serial-flash image.
struct ImageRow {
  // Points into the catalogue handed to imageRow, so a row must not outlive that catalogue. Null
  // for an EEPROM image and for one without a header.
  const BinFileInfo* entry = nullptr;
  // A string literal, or null when neither header kind was found; the JSON listing then writes
  // null.
  const char* family = nullptr;
  std::optional<std::uint32_t> version;
};

// The serial-flash entry wins over an EEPROM version at the same index. myDevicesInfo is indexed
// without a check, so i must be valid for it, whereas eepromVersions may be shorter than the image
// list. When neither has a value the row stays empty, which both listings accept.
ImageRow imageRow(const Catalogue& catalogue, std::size_t i) {
  ImageRow row;
  const std::optional<BinFileInfo>& entry = catalogue.myDevicesInfo[i];
  if (entry) {
    row.entry = &*entry;
    row.family = "hxm4";
    row.version = static_cast<std::uint32_t>(entry->firmwareVersion());
  } else if (i < catalogue.eepromVersions.size() && catalogue.eepromVersions[i]) {
    row.family = "eeprom";
    row.version = catalogue.eepromVersions[i];
  }
  return row;
}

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
  // The chain stops at the first check that fails and leaves that check's text in error, so one
  // cause is reported. The passphrase source is set only after all three have passed.
  if (checkResourceDir(common, &error) && readTrustedKeys(&common, &error) && checkPassphraseFile(common, &error)) {
    options.passphraseSource = passphraseSource(common);
  }
  // Has to come after readTrustedKeys, which is given common to fill in.
  applyTrust(common, &options);
  options.log = true;  // this command is where the catalogue is looked at: say what was left out
  if (!error.empty()) {
    // With --json a failure is also a document on standard output, with "ok" false, so a caller
    // parsing the output needs no second format. The exit status reports the failure as well.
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

  // Written to standard error in both modes, which keeps standard output for the listing; the JSON
  // document repeats these texts under "problems".
  for (const std::string& p : options.trust.problems) {
    std::fprintf(stderr, "camfw: catalogue: %s\n", io::shownText(p).c_str());
  }
  QJsonObject trust;
  trust["folder"] = QString::fromStdString(options.trust.folder.string());
  trust["folder_keys"] = static_cast<qint64>(options.trust.folderKeyFiles);
  trust["keys"] = static_cast<qint64>(options.trust.keys.size());
  // Stays null for a catalogue without a signature, which a reader can tell apart from a signature
  // whose comment is empty.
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
    // Written as it goes: a catalogue lists thousands of images, and their problems.
    launch::JsonText out(stdout);
    // The keys are written in alphabetical order, here and inside each image, which is the order a
    // QJsonObject gives its keys. A new key belongs in its sorted place. "error" appears only when
    // the package error is set.
    if (!ok) out.key("error").string(catalogue.packageError);
    out.key("force_update").boolean(catalogue.forceUpdate);
    out.key("format").integer(launch::kJsonFormat);
    out.key("images").beginArray();
    for (std::size_t i = 0; i < catalogue.UnzippedBinFileNames.size(); ++i) {
      const ImageRow row = imageRow(catalogue, i);
      out.beginObject();
      out.key("family");
      row.family ? out.string(row.family) : out.null();
      out.key("firmware_version");
      row.version ? out.string(hexDigits(*row.version, 6, true)) : out.null();
      out.key("index").integer(static_cast<std::int64_t>(i));
      out.key("length").integer(static_cast<std::int64_t>(catalogue.UnzippedBinFileByteLengths[i]));
      out.key("name").string(catalogue.UnzippedBinFileNames[i]);
      out.key("pid");
      // Cutting the id to 16 bits bounds the text at four digits: 0x12A is written as "012a". An
      // image without a serial-flash header gets null, not "0000", which could be read as an id.
      row.entry ? out.string(hexDigits(static_cast<std::uint16_t>(row.entry->pid()), 4, false)) : out.null();
      out.key("vid");
      row.entry ? out.string(hexDigits(static_cast<std::uint16_t>(row.entry->vid()), 4, false)) : out.null();
      out.endObject();
    }
    out.endArray();
    out.key("ok").boolean(ok);
    out.key("problems").beginArray();
    for (const std::string& p : options.trust.problems) out.string(p);
    for (const std::string& p : catalogue.problems) out.string(p);
    out.endArray();
    out.key("resources").string(options.resourceDir.string());
    out.key("signature").value(signature);
    out.key("source").string(toString(catalogue.source));
    out.key("trust").value(trust);
    out.print();
  } else {
    // Texts from the folder and the signature pass the gate; the labels are the user's language.
    const auto say = [](const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); };
    const auto shown = [](const std::string& s) { return QString::fromStdString(io::shownText(s)); };
    say(text("Cli_Catalogue_Resources").arg(shown(options.resourceDir.string())));
    say(text("Cli_Catalogue_Source").arg(QString::fromLatin1(toString(catalogue.source))));
    say(text("Cli_Catalogue_Force_Update").arg(text(catalogue.forceUpdate ? "Cli_Word_Yes" : "Cli_Word_No")));
    const QString keyFolder = shown(options.trust.folder.string());
    const QString given = QString::number(common.trust.keys.size());
    // A single key file has its own sentence, which needs no number; zero and two or more share
    // the other, whose first placeholder is the count.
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
    for (std::size_t i = 0; i < catalogue.UnzippedBinFileNames.size(); ++i) {
      const ImageRow row = imageRow(catalogue, i);
      // The index is right-aligned to 2 characters and the name, through the negative width,
      // left-aligned to 32. A longer name is not cut; it pushes the rest of its line to the right.
      const QString start =
          QStringLiteral("  %1  %2 ").arg(static_cast<qint64>(i), 2).arg(shown(catalogue.UnzippedBinFileNames[i]), -32);
      const QString length = QStringLiteral("%1").arg(static_cast<qint64>(catalogue.UnzippedBinFileByteLengths[i]), 8);
      // imageRow sets the version along with the entry, so the version may be dereferenced here
      // without a test of its own. This case must come before the one on version alone, or
      // serial-flash images would be printed as EEPROM ones.
      if (row.entry) {
        // arg is applied to the translated text before start is joined to it, so a "%1" inside an
        // image's name is not taken for a placeholder.
        say(start + text("Cli_Catalogue_Image_Sflash")
                        .arg(length, json::versionText(*row.version),
                             json::idText(static_cast<std::uint16_t>(row.entry->vid())),
                             json::idText(static_cast<std::uint16_t>(row.entry->pid()))));
      } else if (row.version) {
        say(start + text("Cli_Catalogue_Image_Eeprom").arg(length, json::versionText(*row.version)));
      } else {
        say(start + text("Cli_Catalogue_Image_No_Header").arg(length));
      }
    }
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace camfw::cli
