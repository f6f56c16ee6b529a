/*
 * Checks the family options against each other and reduces a general camera choice to what the
 * EEPROM commands need. A refusal carries its reason and whether several cameras were the cause; a
 * success carries only the device.
 */
#include "cli/EepromCamera.h"

namespace camfw::cli {

std::optional<FamilyOptions> takeFamilyOptions(Args& args, std::string* error) {
  const std::optional<std::string> family = args.value("family");
  const std::optional<std::string> image = args.value("image");
  FamilyOptions options;
  if (!takeDeviceOption(args, &options.device, error)) return std::nullopt;
  options.eeprom = family && *family == "eeprom";
  if (family && !options.eeprom && *family != "hxm4") {
    *error = "--family takes eeprom or hxm4, not '" + *family + "'";
    return std::nullopt;
  }
  if (options.eeprom && (!image || image->empty())) {
    *error = "--family eeprom needs --image NAME";
    return std::nullopt;
  }
  // Tests for presence, not content, so even an empty --image is refused without the EEPROM
  // family.
  if (!options.eeprom && image) {
    *error = "--image goes with --family eeprom; a serial-flash camera takes the catalogue image for its chip";
    return std::nullopt;
  }
  if (image) options.image = *image;
  return options;
}

QString idsText(std::uint16_t vid, std::uint16_t pid) {
  // Each id is padded to four hex digits: 0x4b4 and 0x12 give "04b4:0012".
  return QStringLiteral("%1:%2").arg(vid, 4, 16, QLatin1Char('0')).arg(pid, 4, 16, QLatin1Char('0'));
}

EepromCameraChoice chooseEepromCamera(kvHardwareLib& hardware, const std::optional<DeviceSelector>& named,
                                      const QString& nothingDone) {
  CameraChoice choice = chooseCamera(hardware, Family::Eeprom, named, nothingDone, true);
  EepromCameraChoice eeprom;
  if (choice.camera) {
    eeprom.camera = choice.camera->device;
  } else {
    eeprom.why = std::move(choice.why);
    eeprom.several = choice.several;
  }
  return eeprom;
}

}  // namespace camfw::cli
