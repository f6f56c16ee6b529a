#pragma once
// The family options of the commands that update or check a camera, and which attached device
// an EEPROM-family command works on. An EEPROM image names no camera (its layout holds no USB
// ids), so the camera is the one named with --device, or else the only one attached: never the
// first of several that happens to acknowledge an I2C read.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/CameraChoice.h"
#include "cli/Common.h"
#include "device/kvHardwareLib.h"
#include "launch/DeviceSelector.h"
#include "usb/UsbHost.h"

namespace camfw::cli {

QString idsText(std::uint16_t vid, std::uint16_t pid);  // "1234:5679"

// [--family eeprom --image NAME] [--device DEVICE], as update and verify take them. --device
// chooses the camera of either family.
struct FamilyOptions {
  bool eeprom = false;
  std::string image;
  std::optional<DeviceSelector> device;
};
// Takes the three options from `args`; on a usage mistake, says it in `error` and returns nothing.
std::optional<FamilyOptions> takeFamilyOptions(Args& args, std::string* error);

struct EepromCameraChoice {
  std::optional<usb::DeviceInfo> camera;  // set: `hardware` is connected to it
  QString why;                            // otherwise: what was looked for and what is attached
  bool several = false;                   // refused because more than one camera would do
};

// Looks for the EEPROM camera among the attached devices. `nothingDone` ends a refusal ("nothing
// was written").
EepromCameraChoice chooseEepromCamera(kvHardwareLib& hardware, const std::optional<DeviceSelector>& named,
                                      const QString& nothingDone);

}  // namespace camfw::cli
