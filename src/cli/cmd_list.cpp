// camfw list: every attached USB device that the connection can open, with its family, chip id,
// firmware version and product text.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <optional>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "usb/UsbHost.h"
#include "discovery/CameraText.h"

namespace camfw::cli {
namespace {

constexpr const char* kUsage =
    "usage: camfw list [--json] [--simulate CAMERA]...\n"
    "\n"
    "Lists every attached USB device that can be opened as a camera: vendor and product id,\n"
    "whether it is a serial-flash camera (it answers the chip-id exchange), its chip id,\n"
    "firmware version and product text.\n"
    "\n"
    "  --json              one JSON array on standard output\n"
    "  --simulate CAMERA   a simulated camera instead of the USB bus (repeatable)\n";

struct Camera {
  usb::DeviceInfo device;
  bool hxm4 = false;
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
  if (!a.finish(&positional, &error)) return usageError(error, "list");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "list");
  if (!installHost(options, &error)) {
    std::fprintf(stderr, "camfw list: %s\n", error.c_str());
    return kExitFailed;
  }

  // The connection's error lines are diagnostics: keep standard output for the listing.
  device::setConsoleLogStream(stderr);

  const std::vector<usb::DeviceInfo> attached = usb::host().attachedDevices();
  std::vector<Camera> cameras;
  kvHardwareLib hardware;
  for (const usb::DeviceInfo& d : attached) {
    if (!hardware.initDevice(d.vid, d.pid, usb::kUSBAnyValue)) continue;
    Camera c;
    c.device = d;
    c.hxm4 = hardware.isHXM4Hardware() != 0;
    if (c.hxm4) {
      std::uint8_t chip = 0;
      if (hardware.readChipID(&chip) == usb::kIOReturnSuccess) c.chipId = chip;
    }
    // A serial-flash camera's version and name count only when its header was really read.
    const SflashHeaderState header = c.hxm4 ? hardware.firmwareHeaderState() : SflashHeaderState::Read;
    if (header == SflashHeaderState::Read) {
      c.firmwareVersion = hardware.GetFirmwareVersion();
      c.product = cameraText(hardware.GetProductString());
    } else {
      c.firmware = header == SflashHeaderState::NoFirmware ? QStringLiteral("none") : QStringLiteral("unreadable");
    }
    hardware.custom_dealloc();
    cameras.push_back(c);
  }
  device::finishConsoleLogLine();

  if (options.json) {
    QJsonArray list;
    for (const Camera& c : cameras) {
      QJsonObject o;
      o["vid"] = c.device.vid;
      o["pid"] = c.device.pid;
      o["location"] = QString::fromStdString(c.device.location);
      o["hxm4"] = c.hxm4;
      o["chip_id"] = c.chipId ? QJsonValue(*c.chipId) : QJsonValue(QJsonValue::Null);
      o["firmware_version"] =
          c.firmwareVersion ? QJsonValue(static_cast<qint64>(*c.firmwareVersion)) : QJsonValue(QJsonValue::Null);
      o["firmware"] = c.firmware;
      o["product"] = c.product;
      list.append(o);
    }
    printJson(list);
    return kExitOk;
  }

  if (attached.empty()) {
    std::printf("No camera attached.\n");
    return kExitOk;
  }
  if (cameras.empty()) {
    std::printf("No camera attached (%zu USB device%s, none could be opened).\n", attached.size(),
                attached.size() == 1 ? "" : "s");
    return kExitOk;
  }
  std::printf("%-9s  %-6s  %-4s  %-8s  %s\n", "VID:PID", "FAMILY", "CHIP", "FIRMWARE", "PRODUCT");
  for (const Camera& c : cameras) {
    char chip[8] = "-";
    if (c.chipId) std::snprintf(chip, sizeof chip, "0x%02x", *c.chipId);
    char version[16];
    if (c.firmwareVersion) {
      std::snprintf(version, sizeof version, "%06X", *c.firmwareVersion);
    } else {
      std::snprintf(version, sizeof version, "%s", c.firmware.toLatin1().constData());
    }
    std::printf("%04x:%04x  %-6s  %-4s  %-8s  %s\n", c.device.vid, c.device.pid, c.hxm4 ? "hxm4" : "eeprom", chip,
                version, c.product.toUtf8().constData());
  }
  return kExitOk;
}

}  // namespace camfw::cli
