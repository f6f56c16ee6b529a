// camfw list: every attached camera, where it is plugged in, with its family, chip id, firmware
// version, serial number and product text.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/CameraChoice.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EepromCamera.h"
#include "cli/TerminalUi.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "discovery/CameraText.h"
#include "discovery/JsonForm.h"
#include "io/ShownText.h"
#include "usb/UsbHost.h"

namespace camfw::cli {
namespace {

// Collects a record for each camera found on the bus, then prints the records as JSON or as an
// aligned table. Everything taken from the hardware object is read inside the search callback; the
// printing below works on the stored copies alone. The --device filter is applied in that
// callback, so the search result still counts the cameras it left out, and the messages for an
// empty table depend on that. Finding no camera is a normal result and exits with success.
constexpr const char* kUsage =
    "usage: camfw list [--json] [--simulate CAMERA]... [--device DEVICE]\n"
    "\n"
    "Lists every attached camera: where it is plugged in (bus and address, port path), vendor\n"
    "and product id, whether it is a serial-flash camera (it answers the chip-id exchange) or an\n"
    "EEPROM camera, its chip id, firmware version, serial number and product text.\n"
    "\n"
    "  --json                  one JSON array on standard output\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "  --device DEVICE         list only the cameras it names:\n" CAMFW_DEVICE_FORMS_HELP;

// What was read from one camera while the search was visiting it. The fields are filled as far as
// the camera answered, so a camera that could be read only in part still gets a row.
struct Camera {
  FoundCamera found;
  // Empty when the camera is not a serial-flash one or when reading the id failed.
  std::optional<std::uint8_t> chipId;
  std::optional<std::uint32_t> firmwareVersion;  // empty: no firmware, or it could not be read
  // Starts as "read" and is changed only when the header was not read, so it must agree with
  // firmwareVersion being set.
  QString firmware = QStringLiteral("read");     // "read", "none", "unreadable"
  QString product;
};

}  // namespace

int cmd_list(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const CommonOptions options = a.common(true, true);
  std::vector<std::string> positional;
  std::string error;
  std::optional<DeviceSelector> selector;
  if (!takeDeviceOption(a, &selector, &error)) return usageError(error, "list");
  if (!a.finish(&positional, &error)) return usageError(error, "list");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "list");
  if (!installHost(options, &error)) {
    std::fprintf(stderr, "camfw list: %s\n", io::shownText(error).c_str());
    return kExitFailed;
  }

  // The connection's error lines are diagnostics: keep standard output for the listing.
  device::setConsoleLogStream(stderr);

  std::vector<Camera> cameras;
  kvHardwareLib hardware;
  const CameraSearch search = findCameras(hardware, Family::Any, [&](const FoundCamera& found) {
    // Skips the row only. The camera still counts in search.cameras, which is how the code below
    // tells "no camera" from "none that matches".
    if (selector && !selector->matches(found.device)) return;
    Camera c;
    c.found = found;
    const bool hxm4 = found.kind == CameraKind::SerialFlash;
    if (hxm4) {
      std::uint8_t chip = 0;
      // A failed read leaves the id empty and the camera stays in the list, shown as "-" in the
      // table.
      if (hardware.readChipID(&chip) == usb::kIOReturnSuccess) c.chipId = chip;
    }
    // A serial-flash camera's version and name count only when its header was really read; one
    // that did not answer the chip-id exchange could not be read at all.
    const SflashHeaderState header = hxm4                                   ? hardware.firmwareHeaderState()
                                     : found.kind == CameraKind::Unanswered ? SflashHeaderState::Unreadable
                                                                            : SflashHeaderState::Read;
    // An EEPROM camera is treated as read without a header check. In the other states the version
    // and the product name are left empty, so that no value is shown for a header that was not
    // read.
    if (header == SflashHeaderState::Read) {
      c.firmwareVersion = hardware.GetFirmwareVersion();
      c.product = cameraText(hardware.GetProductString());
    } else {
      c.firmware = header == SflashHeaderState::NoFirmware ? QStringLiteral("none") : QStringLiteral("unreadable");
    }
    cameras.push_back(c);
  });
  device::finishConsoleLogLine();

  // Comes before the messages about empty results: with --json, finding nothing is an empty
  // "cameras" array and not a sentence.
  if (options.json) {
    QJsonArray list;
    for (const Camera& c : cameras) {
      QJsonObject o;
      o["device"] = json::device(c.found.device);
      // A camera that did not answer has no known family, so this is null; the table shows "hxm4?"
      // for it.
      o["family"] = c.found.kind == CameraKind::SerialFlash ? QJsonValue(QStringLiteral("hxm4"))
                    : c.found.kind == CameraKind::Eeprom    ? QJsonValue(QStringLiteral("eeprom"))
                                                            : QJsonValue(QJsonValue::Null);
      o["chip_id"] = json::chipId(c.chipId);
      o["firmware_version"] = json::version(c.firmwareVersion);
      o["firmware"] = c.firmware;
      o["product"] = c.product;
      list.append(o);
    }
    QJsonObject document;
    document["cameras"] = list;
    printJson(document);
    return kExitOk;
  }

  const auto say = [](const QString& line) { std::printf("%s\n", io::shownLines(line).toLocal8Bit().constData()); };
  // The three empty cases go from the widest to the narrowest: nothing attached, devices but no
  // camera among them, cameras but none selected. Each test relies on the earlier ones having
  // returned.
  if (search.attached.empty()) {
    say(text("Cli_List_No_Camera"));
    return kExitOk;
  }
  if (search.cameras.empty()) {
    say(search.attached.size() == 1
            ? text("Cli_List_No_Camera_One_Device")
            : text("Cli_List_No_Camera_Devices").arg(static_cast<qulonglong>(search.attached.size())));
    return kExitOk;
  }
  if (cameras.empty()) {
    // Cameras were found and yet no row was stored, which the callback brings about only when a
    // selector is set, so the selector can be dereferenced here.
    const QString device = QString::fromStdString(selector->text());
    say(search.cameras.size() == 1
            ? text("Cli_List_No_Match_One").arg(device)
            : text("Cli_List_No_Match_Many").arg(device, QString::number(search.cameras.size())));
    return kExitOk;
  }
  // One row per camera, the headers in the user's language; every column but the last is as
  // wide as its widest cell, counted in characters so that accented headers line up too.
  using Row = std::vector<QString>;
  // The header is the first row, so its cells count towards the column widths. Each camera's row
  // must have its cells in this same order and number.
  std::vector<Row> rows{{QStringLiteral("BUS:ADDR"), text("Cli_List_Header_Port"), QStringLiteral("VID:PID"),
                         text("Cli_List_Header_Family"), text("Cli_List_Header_Chip"), text("Cli_List_Header_Firmware"),
                         text("Cli_List_Header_Serial"), text("Cli_List_Header_Product")}};
  bool anySerial = false;  // no serial column when no camera reports a serial number
  for (const Camera& c : cameras) {
    const usb::DeviceInfo& d = c.found.device;
    // Padded to two hexadecimal digits: an id of 5 is shown as "0x05".
    const QString chip =
        c.chipId ? QStringLiteral("0x%1").arg(*c.chipId, 2, 16, QLatin1Char('0')) : QStringLiteral("-");
    const QString version = c.firmwareVersion                      ? QString::asprintf("%06X", *c.firmwareVersion)
                            : c.firmware == QStringLiteral("none") ? text("Cli_Word_No_Firmware")
                                                                   : text("Cli_Word_Unreadable");
    const QString family = c.found.kind == CameraKind::SerialFlash ? QStringLiteral("hxm4")
                           : c.found.kind == CameraKind::Eeprom    ? QStringLiteral("eeprom")
                                                                   : QStringLiteral("hxm4?");
    anySerial = anySerial || !d.serial.empty();
    // Texts that come from the device go through shownText here, before the widths are measured,
    // so the widths count the characters that are really printed.
    rows.push_back({QString::fromStdString(busAddressText(d)), QString::fromStdString(io::shownText(d.location)),
                    idsText(d.vid, d.pid), family, chip, version,
                    d.serial.empty() ? QStringLiteral("-") : QString::fromStdString(io::shownText(d.serial)),
                    io::shownText(c.product)});
  }
  if (!anySerial) {
    // Index 6 is the serial column, counted from zero, in the header and in each camera's row.
    // Adding or moving a column before it means changing this number too.
    for (Row& r : rows) r.erase(r.begin() + 6);
  }
  std::vector<qsizetype> widths(rows.front().size(), 0);
  for (const Row& r : rows) {
    // Writing the bound as i + 1 leaves out the last column, which needs no padding because
    // nothing follows it.
    for (std::size_t i = 0; i + 1 < r.size(); ++i) widths[i] = std::max(widths[i], r[i].size());
  }
  for (const Row& r : rows) {
    QString line;
    // In a column 8 wide, a cell of 3 characters gets 5 spaces of padding and then the 2 that
    // separate columns.
    for (std::size_t i = 0; i + 1 < r.size(); ++i) line += r[i].leftJustified(widths[i]) + QStringLiteral("  ");
    std::printf("%s\n", (line + r.back()).toLocal8Bit().constData());
  }
  return kExitOk;
}

}  // namespace camfw::cli
