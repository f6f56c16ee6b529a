// camfw verify: reads back the attached serial-flash camera's programmed range and compares it
// with the catalogue image the camera would be given. It checks a camera that was written on
// another machine, or whose update was cut short where no record of it was kept.
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/CameraChoice.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EepromCamera.h"
#include "cli/TerminalUi.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "discovery/CameraDiscovery.h"
#include "discovery/CameraText.h"
#include "discovery/JsonForm.h"
#include "usb/UsbHost.h"

namespace camfw::cli {
namespace {

// Checks one camera's memory against a catalogue image and reports a single verdict. The entry
// point reads the options, loads the catalogue and hands over to the serial-flash or the EEPROM
// path. Each path settles on a camera and an image in its own order, then gives the shared
// comparison loop a reader for its kind of memory. An Outcome, filled step by step along the way,
// carries the result back, so an early stop still reports what was known by then. The verdict
// text, the JSON document and the exit status are all made from that Outcome.
constexpr const char* kUsage =
    "usage: camfw verify [--json] [--resources DIR] [--passphrase-file FILE] [--simulate CAMERA]...\n"
    "                    [--device DEVICE] [--family eeprom --image NAME]\n"
    "                    [--trusted-key FILE]... [--allow-older-catalogue]\n"
    "\n"
    "Reads back the attached serial-flash camera's flash over the length of the catalogue image\n"
    "it would be given, and compares the two. Nothing is written. An EEPROM camera is compared\n"
    "with the catalogue image NAME, except for its own identity block.\n"
    "\n"
    "  --json                  one JSON document on standard output\n"
    "  --resources DIR         the catalogue (default: installed)\n"
    "  --passphrase-file FILE  the catalogue package's passphrase setting (default: installed)\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "  --device DEVICE         the camera to use when several are attached:\n" CAMFW_DEVICE_FORMS_HELP
    "  --family eeprom         check the attached EEPROM camera ...\n"
    "  --image NAME            ... against the catalogue image of this name\n" CAMFW_TRUST_OPTIONS_HELP
    "\n"
    "With several cameras of the family attached, nothing is read until --device names one.\n"
    "Exit status: 0 the flash holds the image, 1 it differs or could not be read (or no camera or\n"
    "image, or several cameras), 2 usage error.\n";

// Bytes at the front of a serial-flash catalogue image that have no place in the flash: image byte
// kImagePrefix belongs at flash address 0.
constexpr std::uint32_t kImagePrefix = fwinfo::kImagePrefix;
constexpr std::uint32_t kPiece = 4096;
constexpr std::uint32_t kEepromPiece = 1024;  // progress steps; the reads themselves go in 32 bytes

// Pads to six digits but does not cut: 0x1234 gives 001234, while a value above 0xFFFFFF prints
// with more digits.
QString hex06(std::uint32_t v) { return QString::asprintf("%06X", v); }

// What a run found out. Optional fields stay unset until their step succeeds, so a reader can tell
// an unknown value from a zero. The result word decides the exit status: "match" alone counts as
// success.
struct Outcome {
  QString result;  // "match", "differs", "unreadable", "no-camera", "ambiguous", "no-image", "error"
  QString message;
  std::optional<usb::DeviceInfo> device;
  std::optional<std::uint8_t> chipId;
  std::optional<std::uint32_t> cameraVersion;
  QString imageName;
  std::optional<std::uint32_t> imageVersion;
  std::uint64_t length = 0;
  // An address in the camera's memory, not an offset in the image file; the two differ by
  // kImagePrefix for serial flash.
  std::optional<std::uint32_t> firstDifference;
  std::uint64_t differingBytes = 0;
  bool eeprom = false;

  // Builds an object with the same keys for each result, whatever was reached. The 64-bit counts
  // are cast because QJsonValue takes signed 64-bit integers, not unsigned ones.
  QJsonObject json() const {
    QJsonObject o;
    o["result"] = result;
    o["message"] = message;
    o["family"] = eeprom ? QStringLiteral("eeprom") : QStringLiteral("hxm4");
    o["device"] = device ? QJsonValue(json::device(*device)) : QJsonValue(QJsonValue::Null);
    o["chip_id"] = json::chipId(chipId);
    o["firmware_version"] = json::version(cameraVersion);
    o["image"] = json::orNull(imageName);
    o["image_version"] = json::version(imageVersion);
    o["length"] = static_cast<qint64>(length);
    o["first_difference"] = json::flashAddress(firstDifference);
    o["differing_bytes"] = static_cast<qint64>(differingBytes);
    return o;
  }
};

// Compares the memory with `expected` from address 0, piece by piece, each piece read until two
// reads agree: a flaky link must neither pass off a difference nor invent one. Bytes that
// `compared` leaves out (an EEPROM camera's own identity block) are read but not compared.
template <typename Read, typename Compared>
void compareMemory(const std::uint8_t* expected, std::uint32_t count, std::uint32_t piece, Read read, Compared compared,
                   Terminal& terminal, Outcome* out) {
  std::vector<std::uint8_t> buffer(piece);
  terminal.beginStage(QStringLiteral("Reading back"));
  for (std::uint32_t address = 0; address < count;) {
    // The last piece is cut to what is left: 10000 bytes in pieces of 4096 are read as 4096, 4096
    // and 1808, so neither the buffer nor the image is overrun.
    const std::uint32_t n = std::min(count - address, piece);
    // A failed read ends the comparison, since a verdict needs the whole range. Differences
    // counted in earlier pieces stay in the outcome, so with "unreadable" they cover only the part
    // before this address.
    if (!read(address, n, buffer.data())) {
      terminal.endStage();
      out->result = QStringLiteral("unreadable");
      out->message = QStringLiteral("the camera could not be read at 0x%1; reconnect it and try again")
                         .arg(address, 6, 16, QLatin1Char('0'));
      return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!compared(address + i) || buffer[i] == expected[address + i]) continue;
      // Set once, at the lowest differing address, because addresses only rise. The test is on the
      // optional and not on its value, as address 0 can be the one that differs. The loop goes on
      // to count the rest.
      if (!out->firstDifference) out->firstDifference = address + i;
      ++out->differingBytes;
    }
    address += n;
    terminal.progress(address, count);
  }
  terminal.endStage();
  // Both messages need the image name, and the first one dereferences imageVersion, so the caller
  // must have filled in both before the comparison starts.
  if (out->differingBytes == 0) {
    out->result = QStringLiteral("match");
    out->message = QStringLiteral("the camera holds %1 (firmware %2, %3 bytes)")
                       .arg(out->imageName, hex06(*out->imageVersion))
                       .arg(count);
  } else {
    out->result = QStringLiteral("differs");
    out->message = QStringLiteral(
                       "the camera differs from %1: %2 of %3 bytes, the first at 0x%4; run "
                       "'camfw update%5' to write it again")
                       .arg(out->imageName)
                       .arg(out->differingBytes)
                       .arg(count)
                       .arg(*out->firstDifference, 6, 16, QLatin1Char('0'))
                       .arg(out->eeprom ? QStringLiteral(" --family eeprom --image %1").arg(out->imageName)
                                        : QStringLiteral(" --reinstall"));
  }
}

// Finds the image by name, since here the user and not a chip id chooses it, then compares the
// camera with a patched copy of it. The image is checked before the hardware is opened, so a wrong
// name or size fails without touching a camera.
Outcome verifyEepromCamera(const Catalogue& catalogue, const std::string& imageName,
                           const std::optional<DeviceSelector>& named, Terminal& terminal) {
  Outcome out;
  out.eeprom = true;
  out.imageName = QString::fromStdString(imageName);
  std::int32_t index = -1;
  // The search runs to the end, so with duplicate names the last one wins: for A, B, A and the
  // name A the index is 2. A value of -1 means no entry matched.
  for (std::size_t i = 0; i < catalogue.UnzippedBinFileNames.size(); ++i) {
    if (catalogue.UnzippedBinFileNames[i] == imageName) index = static_cast<std::int32_t>(i);
  }
  if (index < 0) {
    out.result = QStringLiteral("no-image");
    out.message = QStringLiteral("the catalogue has no image named %1").arg(out.imageName);
    return out;
  }
  std::string why;
  const std::shared_ptr<const std::vector<std::uint8_t>> held =
      catalogueImage(catalogue, static_cast<std::size_t>(index), &why);
  if (!held) {
    out.result = QStringLiteral("error");
    out.message = QString::fromStdString(why);
    return out;
  }
  // A copy, because the catalogue's bytes are shared and const and the first bytes are about to be
  // overwritten.
  std::vector<std::uint8_t> expected = *held;
  // The image must reach past the identity block, and may not exceed 65536 bytes because memory
  // addresses have 16 bits: the highest is 0xFFFF.
  if (expected.size() < eeprom::kAfterIdentity || expected.size() > 65536) {
    out.result = QStringLiteral("no-image");
    out.message = QStringLiteral("%1 is no EEPROM image (%2 bytes)").arg(out.imageName).arg(expected.size());
    return out;
  }
  // What an update leaves in the camera: the image, made whole by its first four bytes.
  std::copy(eeprom::kImageHeader.begin(), eeprom::kImageHeader.end(), expected.begin());
  const std::uint32_t version = eeprom::imageVersion(expected);
  out.imageVersion = version;

  kvHardwareLib hardware;
  const EepromCameraChoice choice = chooseEepromCamera(hardware, named, text("Cli_Choice_Nothing_Read"));
  if (!choice.camera) {
    out.result = choice.several ? QStringLiteral("ambiguous") : QStringLiteral("no-camera");
    out.message = choice.why;
    return out;
  }
  out.device = choice.camera;
  // The full image size, identity block included, although that block is left out of the
  // comparison.
  out.length = expected.size();
  terminal.line(QStringLiteral("EEPROM camera %1, catalogue image %2 (firmware %3)")
                    .arg(idsText(choice.camera->vid, choice.camera->pid), out.imageName, hex06(version)));
  // Each piece is read once, as the update's own verification reads it: bytes that came back
  // equal to the image are the camera's (a flipped bit or a lost request cannot make them so).
  // Only a piece that did not is read until two reads agree, so that a difference is the
  // camera's, not the bus's. The identity block, which is the camera's own, is not read.
  const auto read = [&hardware, &expected](std::uint32_t address, std::uint32_t n, std::uint8_t* bytes) {
    for (std::uint32_t done = 0; done < n;) {
      const std::uint32_t at = address + done;
      // Splits a progress step into pieces the EEPROM read handles as one transfer: 1024 bytes
      // become 32 reads of 32, and a final step of 40 bytes becomes 32 and 8.
      const std::uint32_t k = std::min(n - done, eeprom::kPiece);
      std::uint8_t* piece = bytes + done;
      done += k;
      // Only a piece lying wholly inside the identity block is skipped; one that straddles an edge
      // is read for its other bytes. A skipped piece leaves old bytes in the buffer, which is
      // harmless only while the filter below excludes the same addresses.
      if (at >= eeprom::kIdentityStart && at + k <= eeprom::kAfterIdentity) continue;  // not compared
      // The bytes are looked at only after a successful read, as a failed one may leave anything
      // in the buffer.
      if (hardware.fEEPROMRead(at, k, piece) == usb::kIOReturnSuccess && std::memcmp(piece, &expected[at], k) == 0) {
        continue;
      }
      // Success here does not mean the piece equals the image: a stable difference is returned as
      // good data, and the comparison loop counts it. Only a piece that never reads alike twice
      // makes the camera unreadable.
      if (eeprom_readStable(&hardware, at, k, piece) != usb::kIOReturnSuccess) return false;
    }
    return true;
  };
  const auto compared = [](std::uint32_t address) {
    return address < eeprom::kIdentityStart || address >= eeprom::kAfterIdentity;
  };
  compareMemory(expected.data(), static_cast<std::uint32_t>(expected.size()), kEepromPiece, read, compared, terminal,
                &out);
  // Reached after a failed comparison too, since compareMemory reports failure through the outcome
  // and not by a return value.
  hardware.custom_dealloc();
  return out;
}

// Works the other way round from the EEPROM path: the camera comes first, because its chip id
// decides which catalogue image applies. Once a camera is chosen, each early return releases the
// hardware itself.
Outcome verifyCamera(const Catalogue& catalogue, const std::optional<DeviceSelector>& named, Terminal& terminal) {
  Outcome out;
  kvHardwareLib hardware;
  const CameraChoice choice = chooseCamera(hardware, Family::SerialFlash, named, text("Cli_Choice_Nothing_Read"), true);
  if (!choice.camera) {
    out.result = choice.several ? QStringLiteral("ambiguous") : QStringLiteral("no-camera");
    out.message = choice.why;
    return out;
  }
  const usb::DeviceInfo& d = choice.camera->device;
  out.device = d;
  std::uint8_t chip = 0;
  // A camera already known not to answer is not asked again. The device is recorded before this
  // point, so the report still says which camera failed.
  if (choice.camera->kind == CameraKind::Unanswered || hardware.readChipID(&chip) != usb::kIOReturnSuccess) {
    hardware.custom_dealloc();
    out.result = QStringLiteral("unreadable");
    out.message = QStringLiteral("could not read the camera's chip id; reconnect it and try again");
    return out;
  }
  out.chipId = chip;
  // Without a header that was read there is no version to report, so the field stays unset. The
  // comparison goes ahead all the same, as it does not depend on the version.
  if (hardware.firmwareHeaderState() == SflashHeaderState::Read) out.cameraVersion = hardware.GetFirmwareVersion();
  const char* model = chipModelText(chip);
  const std::int32_t index = selectImageForChip(catalogue.UnzippedBinFileNames, catalogue.myDevicesInfo, model);
  if (index < 0) {
    hardware.custom_dealloc();
    out.result = QStringLiteral("no-image");
    out.message =
        QStringLiteral("the catalogue has no firmware image for chip id 0x%1").arg(chip, 2, 16, QLatin1Char('0'));
    return out;
  }
  const auto i = static_cast<std::size_t>(index);
  std::string why;
  const std::shared_ptr<const std::vector<std::uint8_t>> held = catalogueImage(catalogue, i, &why);
  if (!held) {
    hardware.custom_dealloc();
    out.result = QStringLiteral("error");
    out.message = QString::fromStdString(why);
    return out;
  }
  // Refers to the bytes that held owns, so held must stay in scope until the comparison is done.
  const std::vector<std::uint8_t>& image = *held;
  out.imageName = QString::fromStdString(catalogue.UnzippedBinFileNames[i]);
  // The same index serves the name list, the device infos and the image lookup, so the three must
  // stay in the same order.
  out.imageVersion = static_cast<std::uint32_t>(catalogue.myDevicesInfo[i]->firmwareVersion());
  out.length = image.size() - kImagePrefix;  // an entry exists, so the image has its prefix
  terminal.line(QStringLiteral("Camera %1, chip 0x%2, catalogue image %3 (firmware %4)")
                    .arg(idsText(d.vid, d.pid))
                    .arg(chip, 2, 16, QLatin1Char('0'))
                    .arg(out.imageName, hex06(*out.imageVersion)));
  const auto read = [&hardware](std::uint32_t address, std::uint32_t n, std::uint8_t* bytes) {
    return hardware.readFlash(address, n, bytes);
  };
  // Starting past the prefix lines up expected byte 0 with flash address 0. The filter accepts
  // each address, since no part of this range is left out as the camera's own.
  compareMemory(
      image.data() + kImagePrefix, static_cast<std::uint32_t>(out.length), kPiece, read,
      [](std::uint32_t) { return true; }, terminal, &out);
  hardware.custom_dealloc();
  return out;
}

}  // namespace

int cmd_verify(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  CommonOptions options = a.common(true, true);
  a.trust(&options);
  std::string error;
  const std::optional<FamilyOptions> family = takeFamilyOptions(a, &error);
  if (!family) return usageError(error, "verify");
  std::vector<std::string> positional;
  // Comes after the option readers above, so that what remains can be judged as a whole; verify
  // takes no positional arguments.
  if (!a.finish(&positional, &error)) return usageError(error, "verify");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "verify");

  Terminal terminal(options.json);
  // The common way out once the options are parsed. It keeps the message, the JSON and the exit
  // status in agreement, so later failures should return through it; usage errors return earlier
  // and print no JSON.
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
  // The checks run in this order and stop at the first failure, whose text is then in error. The
  // USB host is set up last, after the file checks have passed.
  if (!checkResourceDir(options, &error) || !readTrustedKeys(&options, &error) ||
      !checkPassphraseFile(options, &error) || !installHost(options, &error)) {
    failed.message = QString::fromStdString(error);
    return finish(failed);
  }
  CatalogueOptions catalogueOptions;
  catalogueOptions.resourceDir = resourceDir(options);
  applyTrust(options, &catalogueOptions);
  catalogueOptions.passphraseSource = passphraseSource(options);
  const Catalogue catalogue = loadCatalogue(catalogueOptions);
  if (!catalogue.packageError.empty()) {
    failed.message = QStringLiteral("the firmware catalogue could not be opened: %1")
                         .arg(QString::fromStdString(catalogue.packageError));
    return finish(failed);
  }
  // Must precede the camera work: connection error lines go to standard output by default and
  // would break up the JSON document there.
  device::setConsoleLogStream(stderr);
  const Outcome out = family->eeprom ? verifyEepromCamera(catalogue, family->image, family->device, terminal)
                                     : verifyCamera(catalogue, family->device, terminal);
  // Ends a log line left without its line end, so the verdict printed next does not run on from
  // it.
  device::finishConsoleLogLine();
  return finish(out);
}

}  // namespace camfw::cli
