// camfw inspect: parse firmware image files and show what the updater reads from them.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <span>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "discovery/JsonForm.h"
#include "io/ShownText.h"
#include "package/FirmwareInfo.h"
#include "package/ImageFile.h"

namespace camfw::cli {

namespace {

// Reads each named image file, decodes its header into a JSON object, and either prints that
// object as text at once or collects it for one document. Both forms are made from the same
// object, so they show the same values. A refused file becomes an object with an error text, and
// the remaining files are still read. The exit status reports failure if any file was refused.
constexpr const char* kUsage =
    "usage: camfw inspect [--json] IMAGE...\n"
    "\n"
    "Parses each serial-flash firmware image (4-byte prefix, then the flash image) and shows its\n"
    "boot header addresses, firmware version, USB ids and strings.\n"
    "\n"
    "  --json   print one JSON array with an object per file\n";

// Removes zero characters wherever they stand, not just at the end. For a product name each
// "Audio" goes too, matched by case, and the spaces around it stay: "Desk Audio" becomes "Desk "
// with its trailing space.
QString cleanText(std::u16string text, bool product) {
  std::erase(text, u'\0');
  QString s = QString::fromStdU16String(text);
  // The camera side shows the product name without its "Audio" part.
  if (product) s.remove(QStringLiteral("Audio"), Qt::CaseSensitive);
  return s;
}

// The result always holds "file" and "ok". With "ok" false it also has "error" and none of the
// header fields, so printHuman must test "ok" before it reads them.
QJsonObject inspectFile(const std::string& file) {
  QJsonObject o;
  o["file"] = QString::fromStdString(file);
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!package::readImageFile(file, &bytes, &why)) {
    o["ok"] = false;
    o["error"] = QString::fromStdString(why);
    return o;
  }
  // Must come before the span is built, as size() - 4 would wrap for a shorter file. A file of
  // exactly 4 bytes passes and gives an empty image, which is left to the header reader to judge.
  if (bytes.size() < 4) {
    o["ok"] = false;
    o["error"] = QString::fromStdString("the file holds " + std::to_string(bytes.size()) +
                                        " bytes, fewer than its 4-byte prefix");
    return o;
  }
  HXM4_FW_INFO info{};
  // Views the bytes without copying them, so the vector has to stay alive and unchanged. Offset 0
  // of the image is byte 4 of the file.
  const std::span<const std::uint8_t> image(bytes.data() + 4, bytes.size() - 4);
  const fwinfo::Refusal refusal = fwinfo::readImageFirmwareInfo(info, image);
  if (refusal != fwinfo::Refusal::None) {
    o["ok"] = false;
    o["error"] = QString::fromStdString(fwinfo::describeRefusal(refusal, info, image.size()));
    return o;
  }
  const HXM4_USER_SPACE_t& user = info.UserSpaceData;
  o["ok"] = true;
  o["chip_type"] = info.ChipType;
  o["base"] = json::flashAddress(fwinfo::baseOf(info));
  o["user_space_addr"] = json::flashAddress(info.UserSpaceAddr);
  o["sector_addr"] = json::flashAddress(info.SectorAddr);
  o["firmware_version"] = json::version(user.FirmwareVersion);
  o["vid"] = json::idText(user.VID);
  o["pid"] = json::idText(user.PID);
  o["vendor"] = cleanText(fwinfo::decodeUsbString(user.VendorString), false);
  o["product"] = cleanText(fwinfo::decodeUsbString(user.ProductString), true);
  o["serial"] = cleanText(fwinfo::decodeUsbString(user.SerialNumber), false);
  return o;
}

void printHuman(const QJsonObject& o) {
  const std::string file = io::shownText(o["file"].toString().toStdString());
  if (!o["ok"].toBool()) {
    std::printf("%s: refused: %s\n", file.c_str(), io::shownText(o["error"].toString()).toUtf8().constData());
    return;
  }
  auto num = [&o](const char* key) { return static_cast<unsigned>(o[key].toInteger()); };
  // Returns the UTF-8 bytes by value. Each temporary lives until the end of the printf call that
  // uses it, so constData() stays valid there; a pointer stored for a later line would not.
  auto text = [&o](const char* key) { return io::shownText(o[key].toString()).toUtf8(); };
  std::printf("%s:\n", file.c_str());
  std::printf("  chip type         %u\n", num("chip_type"));
  std::printf("  base              %s\n", text("base").constData());
  std::printf("  user space        %s\n", text("user_space_addr").constData());
  std::printf("  sector            %s\n", text("sector_addr").constData());
  std::printf("  firmware version  %s\n", text("firmware_version").constData());
  std::printf("  vid:pid           %s:%s\n", text("vid").constData(), text("pid").constData());
  std::printf("  vendor            %s\n", text("vendor").constData());
  std::printf("  product           %s\n", text("product").constData());
  std::printf("  serial            %s\n", text("serial").constData());
}

}  // namespace

int cmd_inspect(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const bool json = a.flag("json");
  std::vector<std::string> files;
  std::string error;
  if (!a.finish(&files, &error)) return usageError(error, "inspect");
  if (files.empty()) return usageError("no image given", "inspect");

  QJsonArray results;
  bool allOk = true;
  for (const std::string& file : files) {
    QJsonObject o = inspectFile(file);
    // Inspection goes on after a refused file; only the exit status remembers it. "ok" is read
    // before the object is handed on.
    allOk = allOk && o["ok"].toBool();
    // Text is printed file by file, while the JSON objects wait so that they form a single
    // document.
    if (json) {
      results.append(o);
    } else {
      printHuman(o);
    }
  }
  if (json) {
    QJsonObject document;
    document["images"] = results;
    printJson(document);
  }
  return allOk ? kExitOk : kExitFailed;
}

}  // namespace camfw::cli
