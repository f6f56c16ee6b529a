#include "cli/CameraChoice.h"

#include "device/ConsoleLog.h"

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

QString noun(Family family) {
  switch (family) {
    case Family::SerialFlash:
      return QStringLiteral("serial-flash camera");
    case Family::Eeprom:
      return QStringLiteral("EEPROM camera");
    case Family::Any:
      break;
  }
  return QStringLiteral("camera");
}

QString capitalized(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// "Attached EEPROM cameras:" and their lines, or that there are none.
QString attachedList(const std::vector<FoundCamera>& cameras, Family family) {
  if (cameras.empty()) return QStringLiteral("No %1 is attached.").arg(noun(family));
  return QStringLiteral("Attached %1s:\n%2").arg(noun(family), cameraLines(cameras, family));
}

QString refusal(const CameraSearch& search, const std::vector<FoundCamera>& matching, Family family,
                const std::optional<DeviceSelector>& selector, const QString& nothingDone) {
  const QString what = noun(family);
  if (matching.size() > 1) {
    if (!selector) {
      return QStringLiteral("%1 %2s are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. "
                            "%3.\n%4")
          .arg(matching.size())
          .arg(what, capitalized(nothingDone), cameraLines(matching, family));
    }
    return QStringLiteral("%1 %2s match --device %3; name the one to use by its BUS:ADDR or serial number. %4.\n%5")
        .arg(matching.size())
        .arg(what, text(selector->text()), capitalized(nothingDone), cameraLines(matching, family));
  }
  if (selector) {
    bool attached = false;
    for (const usb::DeviceInfo& device : search.attached) attached = attached || selector->matches(device);
    if (attached) {
      return QStringLiteral("%1 is attached but does not answer as %2 %3; %4. %5")
          .arg(text(selector->text()), family == Family::Eeprom ? QStringLiteral("an") : QStringLiteral("a"), what,
               nothingDone, attachedList(search.cameras, family));
    }
    // A text with a colon that is neither form was taken as a serial number: say so, in case an
    // id or an address was meant.
    const bool lookedLikeAPair =
        selector->form == DeviceSelector::Form::Serial && selector->serial.find(':') != std::string::npos;
    return QStringLiteral("no %1 matches --device %2%3; %4. %5")
        .arg(what, text(selector->text()),
             lookedLikeAPair ? QStringLiteral(" (taken as a serial number: VID:PID takes four hexadecimal digits "
                                              "each, BUS:ADDR one to three decimal digits each)")
                             : QString(),
             nothingDone, attachedList(search.cameras, family));
  }
  switch (family) {
    case Family::SerialFlash:
      if (search.attached.empty()) return QStringLiteral("no camera attached; %1").arg(nothingDone);
      return QStringLiteral("no camera attached (no device answered as a serial-flash camera; for an EEPROM camera "
                            "use --family eeprom --image NAME); %1")
          .arg(nothingDone);
    case Family::Eeprom: {
      QString list;
      for (const usb::DeviceInfo& device : search.attached) {
        list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + text(launch::deviceText(device));
      }
      if (list.isEmpty()) list = QStringLiteral("no USB device");
      return QStringLiteral("no EEPROM camera attached (attached: %1); %2").arg(list, nothingDone);
    }
    case Family::Any:
      break;
  }
  return QStringLiteral("no camera attached; %1").arg(nothingDone);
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
      choice.why = QStringLiteral("the %1 %2 could not be opened again; %3")
                       .arg(noun(family), text(launch::deviceText(camera.device)), nothingDone);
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
      lines += QStringLiteral("  (did not answer the chip-id exchange)");
    } else if (family == Family::Any) {
      lines += camera.kind == CameraKind::Eeprom ? QStringLiteral("  (EEPROM camera)")
                                                 : QStringLiteral("  (serial-flash camera)");
    }
  }
  return lines;
}

}  // namespace camfw::cli
