#include "cli/CameraChoice.h"

#include "device/ConsoleLog.h"
#include "update/Toolkit.h"

namespace camfw::cli {
namespace {

// What the device `hardware` was just connected to is, for `family`; nothing when it is no
// camera of the family.
std::optional<CameraKind> classify(kvHardwareLib& hardware, Family family) {
  if (hardware.isHXM4Hardware()) {
    if (family == Family::Eeprom) return std::nullopt;
    return CameraKind::SerialFlash;
  }
  if (family != Family::SerialFlash) {
    // A few tries, so that one lost request does not hide a camera and leave another as the
    // only one.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::uint8_t probe = 0;
      if (hardware.fEEPROMRead(0, 1, &probe) == usb::kIOReturnSuccess) return CameraKind::Eeprom;
    }
  }
  // A lost exchange, as arrival judges it: a serial-flash camera that could not be asked.
  if (family != Family::Eeprom && hardware.chipExchangeLost()) return CameraKind::Unanswered;
  return std::nullopt;
}

bool sameFamily(CameraKind a, CameraKind b) { return (a == CameraKind::Eeprom) == (b == CameraKind::Eeprom); }

// The text of the strings table with id `key`, in the user's language.
QString words(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

// The family's own text of `key`: "Key_Flash", "Key_Eeprom" or "Key_Any", whole texts in the
// user's language rather than a noun placed into one.
QString said(const char* key, Family family) {
  const char* suffix = family == Family::SerialFlash ? "_Flash" : family == Family::Eeprom ? "_Eeprom" : "_Any";
  return ui::localizedStringForKey(QString::fromLatin1(key) + QString::fromLatin1(suffix), QString());
}

QString capitalized(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// "Attached EEPROM cameras:" and their lines, or that there are none.
QString attachedList(const std::vector<FoundCamera>& cameras, Family family) {
  if (cameras.empty()) return said("Cli_Choice_None_Attached", family);
  return said("Cli_Choice_Attached", family) + QLatin1Char('\n') + cameraLines(cameras, family);
}

QString refusal(const CameraSearch& search, const std::vector<FoundCamera>& matching, Family family,
                const std::optional<DeviceSelector>& selector, const QString& nothingDone) {
  const QString count = QString::number(matching.size());
  if (matching.size() > 1) {
    if (!selector) {
      return said("Cli_Choice_Several", family).arg(count, capitalized(nothingDone)) + QLatin1Char('\n') +
             cameraLines(matching, family);
    }
    return said("Cli_Choice_Several_Match", family).arg(count, text(selector->text()), capitalized(nothingDone)) +
           QLatin1Char('\n') + cameraLines(matching, family);
  }
  if (selector) {
    bool attached = false;
    for (const usb::DeviceInfo& device : search.attached) attached = attached || selector->matches(device);
    if (attached) {
      return said("Cli_Choice_Does_Not_Answer", family)
          .arg(text(selector->text()), nothingDone, attachedList(search.cameras, family));
    }
    // A text with a colon that is neither form was taken as a serial number: say so, in case an
    // id or an address was meant.
    const bool lookedLikeAPair =
        selector->form == DeviceSelector::Form::Serial && selector->serial.find(':') != std::string::npos;
    return said(lookedLikeAPair ? "Cli_Choice_No_Match_Serial" : "Cli_Choice_No_Match", family)
        .arg(text(selector->text()), nothingDone, attachedList(search.cameras, family));
  }
  switch (family) {
    case Family::SerialFlash:
      if (search.attached.empty()) return words("Cli_Choice_No_Camera").arg(nothingDone);
      return words("Cli_Choice_No_Camera_Silent").arg(nothingDone);
    case Family::Eeprom: {
      QString list;
      for (const usb::DeviceInfo& device : search.attached) {
        list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + text(launch::deviceText(device));
      }
      if (list.isEmpty()) list = words("Cli_Choice_No_Usb_Device");
      return words("Cli_Choice_No_Eeprom_Camera").arg(list, nothingDone);
    }
    case Family::Any:
      break;
  }
  return words("Cli_Choice_No_Camera").arg(nothingDone);
}

}  // namespace

CameraSearch findCameras(kvHardwareLib& hardware, Family family, const std::function<void(const FoundCamera&)>& visit) {
  CameraSearch search;
  search.attached = usb::host().attachedDevices();
  for (const usb::DeviceInfo& device : search.attached) {
    if (!hardware.initDevice(device, usb::kUSBAnyValue)) continue;
    if (const std::optional<CameraKind> kind = classify(hardware, family)) {
      search.cameras.push_back(FoundCamera{device, *kind});
      if (visit) visit(search.cameras.back());
    }
    hardware.custom_dealloc();
  }
  device::finishConsoleLogLine();
  return search;
}

CameraChoice chooseCamera(kvHardwareLib& hardware, Family family, const std::optional<DeviceSelector>& selector,
                          const QString& nothingDone, bool connect) {
  CameraChoice choice;
  // The devices the choice is among: what --device names is known without opening any.
  const std::vector<usb::DeviceInfo> attached = usb::host().attachedDevices();
  std::vector<usb::DeviceInfo> candidates;
  for (const usb::DeviceInfo& device : attached) {
    if (!selector || selector->matches(device)) candidates.push_back(device);
  }
  // One device to choose from needs no search: it is opened once, by the caller's connection
  // when not here, and judged there as it would be alone.
  if (candidates.size() == 1) {
    FoundCamera only{candidates.front(), CameraKind::SerialFlash};
    if (!connect) {
      choice.camera = only;
      return choice;
    }
    std::optional<CameraKind> kind;
    if (hardware.initDevice(only.device, usb::kUSBAnyValue)) kind = classify(hardware, family);
    device::finishConsoleLogLine();
    if (kind) {
      only.kind = *kind;
      choice.camera = only;
      return choice;
    }
    hardware.custom_dealloc();
    // The refusal lists the cameras that are attached besides.
    choice.why = refusal(findCameras(hardware, family), {}, family, selector, nothingDone);
    return choice;
  }

  const CameraSearch search = findCameras(hardware, family);
  std::vector<FoundCamera> matching;
  for (const FoundCamera& camera : search.cameras) {
    if (!selector || selector->matches(camera.device)) matching.push_back(camera);
  }
  if (matching.size() != 1) {
    choice.several = matching.size() > 1;
    choice.why = refusal(search, matching, family, selector, nothingDone);
    return choice;
  }
  FoundCamera camera = matching.front();
  if (connect) {
    // Opened once more, as it is now: the same attachment, still a camera of the same family.
    std::optional<CameraKind> kind;
    if (hardware.initDevice(camera.device, usb::kUSBAnyValue)) kind = classify(hardware, family);
    device::finishConsoleLogLine();
    if (!kind || !sameFamily(*kind, camera.kind)) {
      hardware.custom_dealloc();
      choice.why = said("Cli_Choice_Not_Reopened", family).arg(text(launch::deviceText(camera.device)), nothingDone);
      return choice;
    }
    camera.kind = *kind;
  }
  choice.camera = camera;
  return choice;
}

QString cameraLines(const std::vector<FoundCamera>& cameras, Family family) {
  QString lines;
  for (const FoundCamera& camera : cameras) {
    if (!lines.isEmpty()) lines += QLatin1Char('\n');
    lines += QStringLiteral("  ") + text(launch::deviceText(camera.device));
    if (camera.kind == CameraKind::Unanswered) {
      lines += QStringLiteral("  ") + words("Cli_Choice_Line_Unanswered");
    } else if (family == Family::Any) {
      lines += QStringLiteral("  ") +
               words(camera.kind == CameraKind::Eeprom ? "Cli_Choice_Line_Eeprom" : "Cli_Choice_Line_Flash");
    }
  }
  return lines;
}

}  // namespace camfw::cli
