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
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "discovery/CameraText.h"
#include "discovery/JsonForm.h"
#include "io/ShownText.h"
#include "usb/UsbHost.h"

namespace camfw::cli {
namespace {

constexpr const char* kUsage =
    "usage: camfw list [--json] [--simulate CAMERA]... [--device DEVICE]\n"
    "\n"
    "Lists every attached camera: where it is plugged in (bus and address, port path), vendor\n"
    "and product id, whether it is a serial-flash camera (it answers the chip-id exchange) or an\n"
    "EEPROM camera, its chip id, firmware version, serial number and product text.\n"
    "\n"
    "  --json                  one JSON array on standard output\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "  --device DEVICE         list only the cameras it names:\n"
    CAMFW_DEVICE_FORMS_HELP;

struct Camera {
  FoundCamera found;
  std::optional<std::uint8_t> chipId;
  std::optional<std::uint32_t> firmwareVersion;  // empty: no firmware, or it could not be read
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
    if (selector && !selector->matches(found.device)) return;
    Camera c;
    c.found = found;
    const bool hxm4 = found.kind == CameraKind::SerialFlash;
    if (hxm4) {
      std::uint8_t chip = 0;
      if (hardware.readChipID(&chip) == usb::kIOReturnSuccess) c.chipId = chip;
    }
    // A serial-flash camera's version and name count only when its header was really read; one
    // that did not answer the chip-id exchange could not be read at all.
    const SflashHeaderState header = hxm4 ? hardware.firmwareHeaderState()
                                     : found.kind == CameraKind::Unanswered ? SflashHeaderState::Unreadable
                                                                            : SflashHeaderState::Read;
    if (header == SflashHeaderState::Read) {
      c.firmwareVersion = hardware.GetFirmwareVersion();
      c.product = cameraText(hardware.GetProductString());
    } else {
      c.firmware = header == SflashHeaderState::NoFirmware ? QStringLiteral("none") : QStringLiteral("unreadable");
    }
    cameras.push_back(c);
  });
  device::finishConsoleLogLine();

  if (options.json) {
    QJsonArray list;
    for (const Camera& c : cameras) {
      QJsonObject o;
      o["device"] = json::device(c.found.device);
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

  if (search.attached.empty()) {
    std::printf("No camera attached.\n");
    return kExitOk;
  }
  if (search.cameras.empty()) {
    std::printf("No camera attached (%zu USB device%s, none could be opened as a camera).\n", search.attached.size(),
                search.attached.size() == 1 ? "" : "s");
    return kExitOk;
  }
  if (cameras.empty()) {
    std::printf("No attached camera matches --device %s (%zu camera%s attached: 'camfw list' shows them).\n",
                selector->text().c_str(), search.cameras.size(), search.cameras.size() == 1 ? "" : "s");
    return kExitOk;
  }
  // The port path and the serial number vary in length: those columns are as wide as they need.
  std::size_t portWidth = 4;
  std::size_t firmwareWidth = 8;
  std::size_t serialWidth = 0;  // no column when no camera reports a serial number
  for (const Camera& c : cameras) {
    portWidth = std::max(portWidth, c.found.device.location.size());
    if (!c.firmwareVersion) firmwareWidth = std::max(firmwareWidth, static_cast<std::size_t>(c.firmware.size()));
    if (!c.found.device.serial.empty()) {
      serialWidth = std::max<std::size_t>({serialWidth, 6, io::shownText(c.found.device.serial).size()});
    }
  }
  const auto row = [&](const std::string& busAddr, const std::string& port, const std::string& ids,
                       const char* family, const char* chip, const char* firmware, const std::string& serial,
                       const std::string& product) {
    std::printf("%-8s  %-*s  %-9s  %-6s  %-4s  %-*s  ", busAddr.c_str(), static_cast<int>(portWidth), port.c_str(),
                ids.c_str(), family, chip, static_cast<int>(firmwareWidth), firmware);
    if (serialWidth > 0) std::printf("%-*s  ", static_cast<int>(serialWidth), serial.c_str());
    std::printf("%s\n", product.c_str());
  };
  row("BUS:ADDR", "PORT", "VID:PID", "FAMILY", "CHIP", "FIRMWARE", "SERIAL", "PRODUCT");
  for (const Camera& c : cameras) {
    const usb::DeviceInfo& d = c.found.device;
    char chip[8] = "-";
    if (c.chipId) std::snprintf(chip, sizeof chip, "0x%02x", *c.chipId);
    char version[16];
    if (c.firmwareVersion) {
      std::snprintf(version, sizeof version, "%06X", *c.firmwareVersion);
    } else {
      std::snprintf(version, sizeof version, "%s", c.firmware.toLatin1().constData());
    }
    const char* family = c.found.kind == CameraKind::SerialFlash ? "hxm4"
                         : c.found.kind == CameraKind::Eeprom    ? "eeprom"
                                                                 : "hxm4?";
    row(busAddressText(d), d.location, idsText(d.vid, d.pid).toStdString(), family, chip, version,
        d.serial.empty() ? "-" : io::shownText(d.serial), io::shownText(c.product).toUtf8().toStdString());
  }
  return kExitOk;
}

}  // namespace camfw::cli
