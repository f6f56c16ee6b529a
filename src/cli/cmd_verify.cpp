// camfw verify: reads back the attached serial-flash camera's programmed range and compares it
// with the catalogue image the camera would be given. It checks a camera that was written on
// another machine, or whose update was cut short where no record of it was kept.
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/TerminalUi.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "device/usb/UsbHost.h"
#include "discovery/CameraText.h"
#include "discovery/DiscoveryDelegate.h"
#include "sflash/HidTransport.h"
#include "sflash/SflashHeader.h"

namespace camfw::cli {
namespace {

constexpr const char* kUsage =
    "usage: camfw verify [--json] [--resources DIR] [--passphrase-file FILE] [--simulate CAMERA]...\n"
    "\n"
    "Reads back the attached serial-flash camera's flash over the length of the catalogue image\n"
    "it would be given, and compares the two. Nothing is written.\n"
    "\n"
    "  --json                  one JSON document on standard output\n"
    "  --resources DIR         the catalogue (default: installed)\n"
    "  --passphrase-file FILE  the catalogue package's passphrase setting (default: installed)\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "\n"
    "Exit status: 0 the flash holds the image, 1 it differs or could not be read (or no camera or\n"
    "image), 2 usage error.\n";

constexpr std::uint32_t kImagePrefix = 4;
constexpr std::uint32_t kPiece = 4096;

QString hex06(std::uint32_t v) { return QString::asprintf("%06X", v); }

struct Outcome {
  QString result;  // "match", "differs", "unreadable", "no-camera", "no-image", "error"
  QString message;
  std::optional<usb::DeviceInfo> device;
  std::optional<std::uint8_t> chipId;
  std::optional<std::uint32_t> cameraVersion;
  QString imageName;
  std::optional<std::uint32_t> imageVersion;
  std::uint64_t length = 0;
  std::optional<std::uint32_t> firstDifference;
  std::uint64_t differingBytes = 0;

  QJsonObject json() const {
    QJsonObject o;
    o["result"] = result;
    o["message"] = message;
    QJsonObject camera;
    if (device) {
      camera["vid"] = device->vid;
      camera["pid"] = device->pid;
      camera["port"] = QString::fromStdString(device->location);
    }
    camera["chip_id"] = chipId ? QJsonValue(*chipId) : QJsonValue(QJsonValue::Null);
    camera["firmware_version"] = cameraVersion ? QJsonValue(hex06(*cameraVersion)) : QJsonValue(QJsonValue::Null);
    o["camera"] = device ? QJsonValue(camera) : QJsonValue(QJsonValue::Null);
    o["image"] = imageName.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(imageName);
    o["image_version"] = imageVersion ? QJsonValue(hex06(*imageVersion)) : QJsonValue(QJsonValue::Null);
    o["length"] = static_cast<qint64>(length);
    o["first_difference"] = firstDifference ? QJsonValue(QString::asprintf("0x%06X", *firstDifference))
                                            : QJsonValue(QJsonValue::Null);
    o["differing_bytes"] = static_cast<qint64>(differingBytes);
    return o;
  }
};

// Compares the flash with `expected` from address 0, piece by piece, each piece read until two
// reads agree: a flaky link must neither pass off a difference nor invent one.
void compareFlash(const std::uint8_t* expected, std::uint32_t count, Terminal& terminal, Outcome* out) {
  std::vector<std::uint8_t> buffer(kPiece);
  terminal.beginStage(QStringLiteral("Reading back"));
  for (std::uint32_t address = 0; address < count;) {
    const std::uint32_t n = std::min(count - address, kPiece);
    if (!sflash_readAgreed(address, n, buffer.data())) {
      terminal.endStage();
      out->result = QStringLiteral("unreadable");
      out->message = QStringLiteral("the flash could not be read at 0x%1; reconnect the camera and try again")
                         .arg(address, 6, 16, QLatin1Char('0'));
      return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      if (buffer[i] == expected[address + i]) continue;
      if (!out->firstDifference) out->firstDifference = address + i;
      ++out->differingBytes;
    }
    address += n;
    terminal.progress(address, count);
  }
  terminal.endStage();
  if (out->differingBytes == 0) {
    out->result = QStringLiteral("match");
    out->message = QStringLiteral("the camera's flash holds %1 (firmware %2, %3 bytes)")
                       .arg(out->imageName, hex06(*out->imageVersion))
                       .arg(count);
  } else {
    out->result = QStringLiteral("differs");
    out->message = QStringLiteral("the camera's flash differs from %1: %2 of %3 bytes, the first at 0x%4; run "
                                  "'camfw update --reinstall' to write it again")
                       .arg(out->imageName)
                       .arg(out->differingBytes)
                       .arg(count)
                       .arg(*out->firstDifference, 6, 16, QLatin1Char('0'));
  }
}

Outcome verifyCamera(const Catalogue& catalogue, Terminal& terminal) {
  Outcome out;
  kvHardwareLib hardware;
  for (const usb::DeviceInfo& d : usb::host().attachedDevices()) {
    if (!hardware.initDevice(d.vid, d.pid, usb::kUSBAnyValue)) continue;
    if (!hardware.isHXM4Hardware()) {
      hardware.custom_dealloc();
      continue;
    }
    out.device = d;
    std::uint8_t chip = 0;
    if (usbreq_getChipID(&chip) != usb::kIOReturnSuccess) {
      out.result = QStringLiteral("unreadable");
      out.message = QStringLiteral("could not read the camera's chip id; reconnect it and try again");
      return out;
    }
    out.chipId = chip;
    if (hardware.firmwareHeaderState() == SflashHeaderState::Read) out.cameraVersion = hardware.GetFirmwareVersion();
    const char* model = chipModelText(chip);
    const std::int32_t index = selectImageForChip(catalogue.UnzippedBinFileNames, catalogue.myDevicesInfo, model);
    if (index < 0) {
      out.result = QStringLiteral("no-image");
      out.message = QStringLiteral("the catalogue has no firmware image for chip id 0x%1").arg(chip, 2, 16, QLatin1Char('0'));
      return out;
    }
    const auto i = static_cast<std::size_t>(index);
    const std::vector<std::uint8_t>& image = catalogue.UnzippedBinFileData[i];
    out.imageName = QString::fromStdString(catalogue.UnzippedBinFileNames[i]);
    out.imageVersion = static_cast<std::uint32_t>(catalogue.myDevicesInfo[i]->firmwareVersion());
    out.length = image.size() - kImagePrefix;  // an entry exists, so the image has its prefix
    terminal.line(QStringLiteral("Camera %1:%2, chip 0x%3, catalogue image %4 (firmware %5)")
                      .arg(d.vid, 4, 16, QLatin1Char('0'))
                      .arg(d.pid, 4, 16, QLatin1Char('0'))
                      .arg(chip, 2, 16, QLatin1Char('0'))
                      .arg(out.imageName, hex06(*out.imageVersion)));
    compareFlash(image.data() + kImagePrefix, static_cast<std::uint32_t>(out.length), terminal, &out);
    hardware.custom_dealloc();
    return out;
  }
  out.result = QStringLiteral("no-camera");
  out.message = QStringLiteral("no serial-flash camera attached");
  return out;
}

}  // namespace

int cmd_verify(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const CommonOptions options = a.common(true, true);
  std::vector<std::string> positional;
  std::string error;
  if (!a.finish(&positional, &error)) return usageError(error, "verify");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "verify");

  Terminal terminal(options.json);
  const auto finish = [&](const Outcome& out) {
    if (out.result == QStringLiteral("match")) {
      terminal.line(QStringLiteral("Verified: ") + out.message + QLatin1Char('.'));
    } else {
      terminal.warn(QStringLiteral("camfw verify: ") + out.message);
    }
    if (options.json) printJson(out.json());
    return out.result == QStringLiteral("match") ? kExitOk : kExitFailed;
  };
  Outcome failed;
  failed.result = QStringLiteral("error");
  if (!installHost(options, &error)) {
    failed.message = QString::fromStdString(error);
    return finish(failed);
  }
  CatalogueOptions catalogueOptions;
  catalogueOptions.resourceDir = resourceDir(options);
  catalogueOptions.passphrase = readPassphrase(options, &error);
  if (!error.empty()) {
    failed.message = QString::fromStdString(error);
    return finish(failed);
  }
  const Catalogue catalogue = loadCatalogue(catalogueOptions);
  if (!catalogue.packageError.empty()) {
    failed.message = QStringLiteral("the firmware catalogue could not be opened: %1")
                         .arg(QString::fromStdString(catalogue.packageError));
    return finish(failed);
  }
  device::setConsoleLogStream(stderr);
  const Outcome out = verifyCamera(catalogue, terminal);
  device::finishConsoleLogLine();
  return finish(out);
}

}  // namespace camfw::cli
