#pragma once
// Which attached camera a command works on. Every command that talks to a camera finds the
// cameras of its family here, and takes the one named with --device, or else the only one
// attached: never the first of several, which would write or read a camera the user did not mean.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "device/kvHardwareLib.h"
#include "launch/DeviceSelector.h"
#include "usb/UsbHost.h"

namespace camfw::cli {

using launch::DeviceSelector;

// The families a command looks for.
enum class Family {
  SerialFlash,  // cameras that take the chip-id exchange
  Eeprom,       // cameras whose EEPROM answers on the I2C bridge
  Any,          // either
};

enum class CameraKind {
  SerialFlash,  // answered the chip-id exchange
  Unanswered,   // its chip-id exchange was lost (timed out, not answered): a serial-flash camera
                // that could not be asked, still a camera, never to be passed over for another
  Eeprom,       // its EEPROM answered
};

struct FoundCamera {
  usb::DeviceInfo device;
  CameraKind kind = CameraKind::SerialFlash;
};

struct CameraSearch {
  std::vector<usb::DeviceInfo> attached;  // every USB device attached when they were looked at
  std::vector<FoundCamera> cameras;       // the cameras of the family among them, in the host's order
};

// Opens each attached device by itself and keeps the cameras of `family`. `visit`, when given,
// runs for each camera found while `hardware` is still connected to it.
CameraSearch findCameras(kvHardwareLib& hardware, Family family,
                         const std::function<void(const FoundCamera&)>& visit = {});

struct CameraChoice {
  std::optional<FoundCamera> camera;  // the one camera; `hardware` is connected to it when asked
  QString why;                        // otherwise: what was looked for and the cameras attached
  bool several = false;               // refused because more than one camera would do
};

// The camera `selector` names among the cameras of `family` (without one: the only camera of
// the family). `nothingDone` says in the refusal what was left alone ("nothing was written").
// With `connect`, `hardware` is connected to the chosen camera on return; otherwise it is not
// connected to any, and when only one attached device could be meant it is handed out unopened,
// for the caller's own connection to judge (its `kind` then says nothing).
CameraChoice chooseCamera(kvHardwareLib& hardware, Family family, const std::optional<DeviceSelector>& selector,
                          const QString& nothingDone, bool connect);

// The cameras as a refusal lists them, one per line, each line indented.
QString cameraLines(const std::vector<FoundCamera>& cameras, Family family);

}  // namespace camfw::cli
