#include "cli/EepromCamera.h"

#include <charconv>
#include <vector>

#include "device/ConsoleLog.h"

namespace camfw::cli {
namespace {

bool hexId(std::string_view text, std::uint16_t* out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

QString capitalized(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

std::optional<DeviceIds> parseDeviceIds(const std::string& text) {
  const std::size_t colon = text.find(':');
  DeviceIds ids;
  if (colon == std::string::npos) return std::nullopt;
  const std::string_view all(text);
  if (!hexId(all.substr(0, colon), &ids.vid) || !hexId(all.substr(colon + 1), &ids.pid)) return std::nullopt;
  return ids;
}

std::optional<FamilyOptions> takeFamilyOptions(Args& args, std::string* error) {
  const std::optional<std::string> family = args.value("family");
  const std::optional<std::string> image = args.value("image");
  const std::optional<std::string> device = args.value("device");
  FamilyOptions options;
  options.eeprom = family && *family == "eeprom";
  if (family && !options.eeprom && *family != "hxm4") {
    *error = "--family takes eeprom or hxm4, not '" + *family + "'";
    return std::nullopt;
  }
  if (options.eeprom && (!image || image->empty())) {
    *error = "--family eeprom needs --image NAME";
    return std::nullopt;
  }
  if (!options.eeprom && image) {
    *error = "--image goes with --family eeprom; a serial-flash camera takes the catalogue image for its chip";
    return std::nullopt;
  }
  if (!options.eeprom && device) {
    *error = "--device goes with --family eeprom";
    return std::nullopt;
  }
  if (image) options.image = *image;
  if (device) {
    options.device = parseDeviceIds(*device);
    if (!options.device) {
      *error = "--device takes VID:PID in hexadecimal, such as 1234:5679, not '" + *device + "'";
      return std::nullopt;
    }
  }
  return options;
}

QString idsText(std::uint16_t vid, std::uint16_t pid) {
  return QStringLiteral("%1:%2").arg(vid, 4, 16, QLatin1Char('0')).arg(pid, 4, 16, QLatin1Char('0'));
}

EepromCameraChoice chooseEepromCamera(kvHardwareLib& hardware, const std::optional<DeviceIds>& named,
                                      const QString& nothingDone) {
  EepromCameraChoice choice;
  const std::vector<usb::DeviceInfo> attached = usb::host().attachedDevices();
  std::vector<usb::DeviceInfo> cameras;
  bool namedIsAttached = false;
  for (const usb::DeviceInfo& device : attached) {
    if (named && (device.vid != named->vid || device.pid != named->pid)) continue;
    namedIsAttached = true;
    if (!hardware.initDevice(device.vid, device.pid, usb::kUSBAnyValue)) continue;
    // A few tries, so that one lost request does not hide a camera and leave another as the
    // only one.
    bool answers = false;
    for (int attempt = 0; attempt < 3 && !answers && !hardware.isHXM4Hardware(); ++attempt) {
      std::uint8_t probe = 0;
      answers = hardware.fEEPROMRead(0, 1, &probe) == usb::kIOReturnSuccess;
    }
    hardware.custom_dealloc();
    if (answers) cameras.push_back(device);
  }
  const QString wanted =
      named ? QStringLiteral("EEPROM camera %1").arg(idsText(named->vid, named->pid)) : QStringLiteral("EEPROM camera");
  if (cameras.size() != 1) {
    const std::vector<usb::DeviceInfo>& listed = cameras.empty() ? attached : cameras;
    QString list;
    for (const usb::DeviceInfo& device : listed) {
      list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + idsText(device.vid, device.pid);
    }
    if (list.isEmpty()) list = QStringLiteral("no USB device");
    if (cameras.empty() && named && namedIsAttached) {
      choice.why = QStringLiteral("%1 is attached but does not answer as an EEPROM camera (attached: %2); %3")
                       .arg(idsText(named->vid, named->pid), list, nothingDone);
    } else if (cameras.empty()) {
      choice.why = QStringLiteral("no %1 attached (attached: %2); %3").arg(wanted, list, nothingDone);
    } else if (named) {
      choice.why = QStringLiteral("%1 EEPROM cameras %2 are attached, which cannot be told apart; attach only the one "
                                  "to use. %3")
                       .arg(cameras.size())
                       .arg(idsText(named->vid, named->pid), capitalized(nothingDone));
    } else {
      choice.why = QStringLiteral("%1 EEPROM cameras are attached (%2); name the one to use with --device VID:PID. %3")
                       .arg(cameras.size())
                       .arg(list, capitalized(nothingDone));
    }
    device::finishConsoleLogLine();
    return choice;
  }
  if (hardware.initDevice(cameras.front().vid, cameras.front().pid, usb::kUSBAnyValue) && !hardware.isHXM4Hardware()) {
    choice.camera = cameras.front();
  } else {
    choice.why = QStringLiteral("the EEPROM camera %1 could not be opened again; %2")
                     .arg(idsText(cameras.front().vid, cameras.front().pid), nothingDone);
  }
  device::finishConsoleLogLine();
  return choice;
}

}  // namespace camfw::cli
