#include "discovery/CameraDiscovery.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <utility>

#include "discovery/CameraText.h"
#include "package/FirmwareInfo.h"
#include "usb/MainQueue.h"

namespace camfw {

const char* chipModelText(std::uint8_t chipId) {
  switch (chipId) {
    case kChipIdQT40615:
      return "QT40615";
    case kChipIdQT4061R:
      return "QT4061R";
    default:
      return nullptr;
  }
}

namespace {
const std::shared_ptr<const Catalogue>& noCatalogue() {
  static const std::shared_ptr<const Catalogue> none = std::make_shared<const Catalogue>();
  return none;
}
}  // namespace

CameraDiscovery::CameraDiscovery(DiscoveryListener& listener) : listener_(listener), catalogue_(noCatalogue()) {}

CameraDiscovery::~CameraDiscovery() { unregisterForUSBNotifications(); }

// --- catalogue -------------------------------------------------------------------------------

void CameraDiscovery::prepareData() {
  if (launchOptions.namedImage) {
    useCatalogue(launchOptions.namedImage);
    return;
  }
  useCatalogue(std::make_shared<const Catalogue>(loadCatalogue(launchOptions.catalogue)));
}

void CameraDiscovery::useCatalogue(std::shared_ptr<const Catalogue> catalogue) {
  if (catalogue->forceUpdate) session_.forceUpdate = true;
  catalogue_ = std::move(catalogue);
}

// --- USB notifications -----------------------------------------------------------------------

bool CameraDiscovery::registerForUSBNotifications() {
  std::weak_ptr<char> alive = alive_;
  usb::UsbWatchCallbacks callbacks;
  callbacks.added = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    if (alive.expired() || !runLoopSource) return;
    DeviceIterator iterator(devices);
    deviceAdded(iterator);
  };
  callbacks.removed = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    if (alive.expired() || !runLoopSource) return;
    DeviceIterator iterator(devices);
    deviceRemoved(iterator);
  };
  std::vector<usb::DeviceInfo> attached;
  if (!usb::host().startWatching(std::move(callbacks), &attached)) return false;
  runLoopSource = true;
  // The cameras already attached are judged once the event loop runs: the window is up by then,
  // and their texts follow the start-up's own on the main queue.
  postToMain([this, alive, attached = std::move(attached)]() mutable {
    if (alive.expired() || !runLoopSource) return;
    DeviceIterator arrivals(std::move(attached));
    deviceAdded(arrivals);
    DeviceIterator removals({});
    deviceRemoved(removals);
  });
  return true;
}

void CameraDiscovery::unregisterForUSBNotifications() {
  if (!runLoopSource) return;
  runLoopSource = false;
  usb::host().stopWatching();
}

// --- arrival ---------------------------------------------------------------------------------

QString CameraDiscovery::removeEndSpaceFrom(const QString& text) const {
  qsizetype end = text.size();
  while (end > 0) {
    const QChar unit = text.at(end - 1);
    if (unit.category() != QChar::Separator_Space && unit != QChar(u'\t')) break;
    --end;
  }
  return text.left(end);
}

void CameraDiscovery::evaluateAttached() {
  DeviceIterator iterator(usb::host().attachedDevices());
  deviceAdded(iterator);
}

void CameraDiscovery::evaluateDeferredArrivals() {
  if (deferredArrivals_.empty() || listener_.updateActive()) return;
  std::vector<usb::DeviceInfo> waiting = std::move(deferredArrivals_);
  deferredArrivals_.clear();
  // Only the devices still attached: one unplugged meanwhile has had its removal already.
  const std::vector<usb::DeviceInfo> attached = usb::host().attachedDevices();
  std::vector<usb::DeviceInfo> still;
  for (const usb::DeviceInfo& d : waiting) {
    for (const usb::DeviceInfo& a : attached) {
      if (a.id == d.id) {
        still.push_back(d);
        break;
      }
    }
  }
  DeviceIterator iterator(std::move(still));
  deviceAdded(iterator);
}

std::int32_t selectImageForChip(const std::vector<std::string>& names,
                                const std::vector<std::optional<BinFileInfo>>& entries, const char* model) {
  if (!model) return -1;
  // Every entry is tested, so the last matching name wins. An image whose header did not parse
  // has no entry and is never chosen.
  std::int32_t selected = -1;
  for (std::size_t i = 0; i < entries.size() && i < names.size(); ++i) {
    if (!entries[i]) continue;
    if (names[i].find(model) != std::string::npos) selected = static_cast<std::int32_t>(i);
  }
  return selected;
}

void deviceAdded(void* refCon, DeviceIterator& iterator) {
  static_cast<CameraDiscovery*>(refCon)->deviceAdded(iterator);
}

void deviceRemoved(void* refCon, DeviceIterator& iterator) {
  static_cast<CameraDiscovery*>(refCon)->deviceRemoved(iterator);
}

ArrivalReading readArrival(kvHardwareLib& hardware, const usb::DeviceInfo& device) {
  ArrivalReading reading;
  reading.device = device;
  if (!hardware.initDevice(device, usb::kUSBAnyValue)) return reading;
  const bool camera = hardware.isHXM4Hardware() != 0;
  // A device without the exchange refuses it (a stall, no such interface); a serial-flash
  // camera whose request was lost or went unanswered could not be asked, which is no verdict.
  const bool lost = hardware.chipExchangeLost();
  if (!camera && !lost) return reading;
  reading.kind = ArrivalReading::Kind::Unreadable;
  if (!camera || hardware.readChipID(&reading.chip) != 0 ||
      hardware.firmwareHeaderState() == SflashHeaderState::Unreadable) {
    return reading;  // nothing of what was read can be trusted
  }
  reading.kind = ArrivalReading::Kind::Camera;
  return reading;
}

void CameraDiscovery::deviceAdded(DeviceIterator& iterator) {
  CameraSession* self = &session_;
  while (std::optional<usb::DeviceInfo> device = iterator.IOIteratorNext()) {
    const std::optional<std::uint64_t>& only = launchOptions.onlyDevice;
    if (only && device->id != *only) continue;  // not the camera the user chose
    if (self->connectedDevice && self->connectedDevice->id != device->id && listener_.takesOtherDevices()) {
      // Judged by the listener once the connected camera is no longer being written.
      if (listener_.updateActive()) {
        deferredArrivals_.push_back(*device);
      } else {
        listener_.otherDeviceArrived(*device);
      }
      continue;
    }
    if (self->deviceEstablished) continue;  // an offered camera is still attached
    // Opening this device would take the interface a running update writes through: judge it
    // once the run has ended.
    if (listener_.updateActive()) {
      deferredArrivals_.push_back(*device);
      continue;
    }
    if (!self->myHardware) self->myHardware = std::make_shared<kvHardwareLib>();
    judgeArrival(readArrival(*self->myHardware, *device));
  }
}

// The camera's first bytes against the catalogue image's: the boot header's own transfer is
// the last write of an update, made only after everything else was read back and found right,
// so a camera that holds it whole holds what that run wrote.
bool CameraDiscovery::bootUnitMatches(std::size_t index) const {
  const std::vector<std::vector<std::uint8_t>>& images = catalogue_->UnzippedBinFileData;
  if (index >= images.size()) return true;  // nothing to compare with
  const std::vector<std::uint8_t>& image = images[index];
  if (image.size() <= fwinfo::kImagePrefix) return true;
  const std::size_t n = std::min<std::size_t>(image.size() - fwinfo::kImagePrefix, kSflashBootUnit);
  const std::array<std::uint8_t, kSflashBootUnit>& camera = session_.myHardware->bootUnit();
  return std::equal(camera.begin(), camera.begin() + static_cast<std::ptrdiff_t>(n),
                    image.begin() + fwinfo::kImagePrefix);
}

void CameraDiscovery::judgeArrival(const ArrivalReading& reading) {
  CameraSession* self = &session_;
  const Catalogue& catalogue = *catalogue_;
  if (reading.kind == ArrivalReading::Kind::Silent) {
    listener_.deviceSilent(reading.device);
    return;
  }
  const usb::DeviceInfo* device = &reading.device;
  ArrivalVerdict verdict;
  verdict.device = *device;
  if (reading.kind == ArrivalReading::Kind::Unreadable) {
    // No verdict, and the camera is not kept.
    self->connectedDevice = *device;
    verdict.kind = VerdictKind::Unreadable;
    listener_.verdictReached(verdict);
    return;
  }
  const std::uint8_t chip = reading.chip;
  self->chipID = chip;
  self->connectedDevice = *device;  // a camera: its removal is the one that counts

  verdict.chipID = chip;
  const bool hasFirmware = self->myHardware->firmwareHeaderState() == SflashHeaderState::Read;
  verdict.productName = removeEndSpaceFrom(cameraText(self->myHardware->GetProductString()));
  verdict.deviceVersion = hasFirmware ? self->myHardware->GetFirmwareVersion() : 0;

  if (!catalogue.packageError.empty()) {
    verdict.kind = VerdictKind::CatalogueUnavailable;
    listener_.verdictReached(verdict);
    return;
  }

  const char* model = chipModelText(chip);
  if (model) verdict.chipModel = QString::fromLatin1(model);
  const bool named = launchOptions.namedImage && catalogue.myDevicesInfo.size() == 1 && catalogue.myDevicesInfo[0];
  const std::int32_t selected =
      named ? 0 : selectImageForChip(catalogue.UnzippedBinFileNames, catalogue.myDevicesInfo, model);
  if (selected < 0) {
    verdict.kind = VerdictKind::NoImage;
    verdict.forced = self->forceUpdate;
    listener_.verdictReached(verdict);
    return;
  }
  const auto index = static_cast<std::size_t>(selected);
  self->binVersion = static_cast<std::uint32_t>(catalogue.myDevicesInfo[index]->firmwareVersion());
  self->binIndex = selected;
  // The version that asks for any image forces this camera's offer only.
  const bool forced = self->forceUpdate || (hasFirmware && verdict.deviceVersion == kForcedUpdateVersion);
  verdict.imageSelected = true;
  verdict.imageVersion = self->binVersion;
  verdict.binIndex = selected;
  verdict.forced = forced;

  // A record of an update of this camera that was never verified outweighs the version the
  // camera reports: its header may already be the new one over a half-written flash.
  verdict.repair = repairStore().find(device->vid, device->pid, chip, device->location, launchOptions.repairAnyPort);
  if (verdict.repair) {
    verdict.kind = VerdictKind::Repair;
  } else if (!hasFirmware) {
    verdict.kind = VerdictKind::NoFirmware;
  } else if (self->binVersion > verdict.deviceVersion || forced) {
    verdict.kind = VerdictKind::Offered;
  } else if (self->binVersion == verdict.deviceVersion && !bootUnitMatches(index)) {
    // The version is the image's, but the run that wrote it was cut in its very last write (or
    // the camera holds another build): it is written again, on any machine.
    verdict.kind = VerdictKind::Differs;
  } else {
    verdict.kind = VerdictKind::UpToDate;
  }
  if (verdict.offered()) self->deviceEstablished = true;
  listener_.verdictReached(verdict);
}

// --- removal ---------------------------------------------------------------------------------

void CameraDiscovery::deviceRemoved(DeviceIterator& iterator) {
  CameraSession* self = &session_;
  while (std::optional<usb::DeviceInfo> device = iterator.IOIteratorNext()) {
    // Only the camera we are connected to matters; other devices come and go freely.
    if (!self->connectedDevice || self->connectedDevice->id != device->id) {
      listener_.otherDeviceRemoved(*device);
      continue;
    }
    if (self->deviceEstablished) {
      self->myHardware->custom_dealloc();
      self->deviceEstablished = false;
      self->binIndex = -1;
      self->binVersion = 0;
    }
    self->connectedDevice.reset();
    listener_.cameraRemoved(*device);
  }
}

}  // namespace camfw
