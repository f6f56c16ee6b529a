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

CameraDiscovery::CameraDiscovery(AppState& state, DiscoveryListener& listener) : state_(state), listener_(listener) {}

CameraDiscovery::~CameraDiscovery() { unregisterForUSBNotifications(); }

// --- catalogue -------------------------------------------------------------------------------

void CameraDiscovery::prepareData() {
  AppState& s = state_;
  if (s.launchOptions.namedImage) {
    useCatalogue(s.launchOptions.namedImage);
    return;
  }
  Catalogue catalogue = loadCatalogue(s.launchOptions.catalogue);
  s.UnzippedBinFileData = std::move(catalogue.UnzippedBinFileData);
  s.UnzippedBinFileSources = std::move(catalogue.UnzippedBinFileSources);
  s.UnzippedBinFileNames = std::move(catalogue.UnzippedBinFileNames);
  s.UnzippedBinFileByteLengths = std::move(catalogue.UnzippedBinFileByteLengths);
  s.myDevicesInfo = std::move(catalogue.myDevicesInfo);
  s.catalogueLoaded = catalogue.present;
  s.catalogueSource = catalogue.source;
  s.catalogueError = catalogue.packageError;
  s.catalogueSignatureRequired = catalogue.signatureRequired;
  s.catalogueSignature = catalogue.signature;
  if (catalogue.forceUpdate) s.forceUpdate = true;
}

void CameraDiscovery::useCatalogue(std::shared_ptr<const Catalogue> catalogue) {
  AppState& s = state_;
  s.UnzippedBinFileData.clear();
  s.UnzippedBinFileSources.clear();
  s.UnzippedBinFileNames = catalogue->UnzippedBinFileNames;
  s.UnzippedBinFileByteLengths = catalogue->UnzippedBinFileByteLengths;
  s.myDevicesInfo = catalogue->myDevicesInfo;
  s.catalogueLoaded = catalogue->present;
  s.catalogueSource = catalogue->source;
  s.catalogueError = catalogue->packageError;
  s.catalogueSignatureRequired = catalogue->signatureRequired;
  s.catalogueSignature = catalogue->signature;
  if (catalogue->forceUpdate) s.forceUpdate = true;
  s.sharedCatalogue = std::move(catalogue);
}

// --- USB notifications -----------------------------------------------------------------------

bool CameraDiscovery::registerForUSBNotifications() {
  std::weak_ptr<char> alive = alive_;
  usb::UsbWatchCallbacks callbacks;
  callbacks.added = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    if (alive.expired() || !state_.runLoopSource) return;
    DeviceIterator iterator(devices);
    deviceAdded(iterator);
  };
  callbacks.removed = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    if (alive.expired() || !state_.runLoopSource) return;
    DeviceIterator iterator(devices);
    deviceRemoved(iterator);
  };
  std::vector<usb::DeviceInfo> attached;
  if (!usb::host().startWatching(std::move(callbacks), &attached)) return false;
  state_.runLoopSource = true;
  // The cameras already attached are judged once the event loop runs: the window is up by then,
  // and their texts follow the start-up's own on the main queue.
  postToMain([this, alive, attached = std::move(attached)]() mutable {
    if (alive.expired() || !state_.runLoopSource) return;
    DeviceIterator arrivals(std::move(attached));
    deviceAdded(arrivals);
    DeviceIterator removals({});
    deviceRemoved(removals);
  });
  return true;
}

void CameraDiscovery::unregisterForUSBNotifications() {
  if (!state_.runLoopSource) return;
  state_.runLoopSource = false;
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
  AppState* self = &state_;
  while (std::optional<usb::DeviceInfo> device = iterator.IOIteratorNext()) {
    const std::optional<std::uint64_t>& only = self->launchOptions.onlyDevice;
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

namespace {
// The camera's first bytes against the catalogue image's: the boot header's own transfer is
// the last write of an update, made only after everything else was read back and found right,
// so a camera that holds it whole holds what that run wrote.
bool bootUnitMatches(const AppState& s, std::size_t index) {
  const std::vector<std::vector<std::uint8_t>>& images =
      s.sharedCatalogue ? s.sharedCatalogue->UnzippedBinFileData : s.UnzippedBinFileData;
  if (index >= images.size()) return true;  // nothing to compare with
  const std::vector<std::uint8_t>& image = images[index];
  if (image.size() <= fwinfo::kImagePrefix) return true;
  const std::size_t n = std::min<std::size_t>(image.size() - fwinfo::kImagePrefix, kSflashBootUnit);
  const std::array<std::uint8_t, kSflashBootUnit>& camera = s.myHardware->bootUnit();
  return std::equal(camera.begin(), camera.begin() + static_cast<std::ptrdiff_t>(n),
                    image.begin() + fwinfo::kImagePrefix);
}
}  // namespace

void CameraDiscovery::judgeArrival(const ArrivalReading& reading) {
  AppState* self = &state_;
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

  if (!self->catalogueError.empty()) {
    verdict.kind = VerdictKind::CatalogueUnavailable;
    listener_.verdictReached(verdict);
    return;
  }

  const char* model = chipModelText(chip);
  if (model) verdict.chipModel = QString::fromLatin1(model);
  const bool named = self->launchOptions.namedImage && self->myDevicesInfo.size() == 1 && self->myDevicesInfo[0];
  const std::int32_t selected = named ? 0 : selectImageForChip(self->UnzippedBinFileNames, self->myDevicesInfo, model);
  if (selected < 0) {
    verdict.kind = VerdictKind::NoImage;
    verdict.forced = self->forceUpdate;
    listener_.verdictReached(verdict);
    return;
  }
  const auto index = static_cast<std::size_t>(selected);
  self->binVersion = static_cast<std::uint32_t>(self->myDevicesInfo[index]->firmwareVersion());
  self->binIndex = selected;
  // The version that asks for any image forces this camera's offer only.
  const bool forced = self->forceUpdate || (hasFirmware && verdict.deviceVersion == kForcedUpdateVersion);
  verdict.imageSelected = true;
  verdict.imageVersion = self->binVersion;
  verdict.binIndex = selected;
  verdict.forced = forced;

  // A record of an update of this camera that was never verified outweighs the version the
  // camera reports: its header may already be the new one over a half-written flash.
  verdict.repair =
      self->repairStore().find(device->vid, device->pid, chip, device->location, self->launchOptions.repairAnyPort);
  if (verdict.repair) {
    verdict.kind = VerdictKind::Repair;
  } else if (!hasFirmware) {
    verdict.kind = VerdictKind::NoFirmware;
  } else if (self->binVersion > verdict.deviceVersion || forced) {
    verdict.kind = VerdictKind::Offered;
  } else if (self->binVersion == verdict.deviceVersion && !bootUnitMatches(*self, index)) {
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
  AppState* self = &state_;
  while (std::optional<usb::DeviceInfo> device = iterator.IOIteratorNext()) {
    // Only the camera we are connected to matters; other devices come and go freely.
    if (!self->connectedDevice || self->connectedDevice->id != device->id) {
      listener_.otherDeviceRemoved(*device);
      continue;
    }
    self->percentage = 0.0;
    const bool updateRunning = self->downloadInProgress != 0 && self->downloadCompleted != 1;
    if (self->deviceEstablished) {
      self->myHardware->custom_dealloc();
      self->deviceEstablished = false;
      self->binIndex = -1;
      self->binVersion = 0;
    }
    self->connectedDevice.reset();
    listener_.cameraRemoved(*device, updateRunning);
  }
}

}  // namespace camfw
