/*
 * Runs the updater's window from USB arrivals and removals: a device is opened, identified by its
 * chip, matched with a catalogue image and given a verdict, which one of three show methods puts
 * on screen. Live notifications, devices found at registration and deferred ones all go through
 * the free functions deviceAdded and deviceRemoved, which reach the delegate by refCon. They share
 * deviceEstablished, which holds off further arrivals while an offer stands, and connectedDevice,
 * which decides whose removal counts. The catalogue must be loaded before registration, because
 * registration judges the attached cameras at once.
 */
#include "discovery/DiscoveryDelegate.h"

#include <syslog.h>

#include <QChar>
#include <QStringList>
#include <cstdlib>
#include <utility>

#include "usb/MainQueue.h"
#include "discovery/CameraText.h"
#include "sflash/HidTransport.h"

namespace camfw {
namespace {

// One arrangement of the window: its height and the origins of the status text and the update
// button. The controls' own sizes are left out because resize_app_window keeps them.
struct Layout {
  double windowHeight;
  double textX, textY;
  double buttonX, buttonY;
};

// Window sizes and control origins in lower-left-origin coordinates.
constexpr double kWindowWidth = 440;
constexpr Layout kLarge{300, 20, -30, 120, 30};
// The compact layouts differ only in the text's y, 10 against -10, so the text sits 20 units
// higher when the button is shown.
constexpr Layout kCompactRaised{160, 20, 10, 120, 10};
constexpr Layout kCompactLowered{160, 20, -10, 120, 10};

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

// Pads to at least six digits, so 0x1721 is shown as 001721; a longer value is not cut.
QString hex06(std::uint32_t v) { return QString::asprintf("%06X", v); }

}  // namespace

// The result is looked for inside image names, so its spelling must agree with theirs. Null makes
// selectImageForChip return -1, which ends in a NoImage verdict.
const char* chipModelText(std::uint8_t chipId) {
  switch (chipId) {
    case kChipIdQT40615: return "QT40615";
    case kChipIdQT4061R: return "QT4061R";
    default: return nullptr;
  }
}

// The exit is held as a function object, so it can be replaced. The default, std::_Exit, ends the
// process at once, without running destructors or atexit handlers.
DiscoveryDelegate::DiscoveryDelegate() : exitProcess([](int status) { std::_Exit(status); }) {}

DiscoveryDelegate::~DiscoveryDelegate() { unregisterForUSBNotifications(); }

// --- status text, progress and layouts --------------------------------------------------------

void DiscoveryDelegate::update_status_text(const QString& text) {
  // The step may run after the delegate is gone, so it carries a weak reference to alive_ and
  // returns before touching a member once that has expired. The text is captured by value because
  // the caller's string need not last that long.
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive, text] {
    if (alive.expired()) return;
    if (progressText) progressText->setStringValue(text);
  });
}

void DiscoveryDelegate::update_progress_bar(float progress, const QString& statusText) {
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive, progress, statusText] {
    if (alive.expired()) return;
    if (progressText) progressText->setStringValue(statusText);
    if (myProgressView) {
      myProgressView->setProgress(progress);
      myProgressView->setNeedsDisplay(true);
    }
  });
}

// A large window ignores needButton; otherwise needButton picks the raised or the lowered text.
// For example, (false, true) gives a 440 by 160 window with the text at y 10. Controls are moved
// but keep their size, and a missing window or control is skipped.
void DiscoveryDelegate::resize_app_window(bool large, bool needButton) {
  const Layout& layout = large ? kLarge : (needButton ? kCompactRaised : kCompactLowered);
  if (ui::Window* w = window()) {
    ui::Rect frame = w->frame();  // the origin is the lower-left corner, which stays put
    frame.width = kWindowWidth;
    frame.height = layout.windowHeight;
    w->setFrame(frame, true, true);
  }
  if (progressText) {
    ui::Rect frame = progressText->frame();
    frame.x = layout.textX;
    frame.y = layout.textY;
    progressText->setFrame(frame);
  }
  if (button_update) {
    ui::Rect frame = button_update->frame();
    frame.x = layout.buttonX;
    frame.y = layout.buttonY;
    button_update->setFrame(frame);
  }
}

void DiscoveryDelegate::postResetStep() {
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive] {
    if (alive.expired()) return;
    resize_app_window(false, false);
    if (button_update) {
      button_update->setEnabled(false);
      button_update->setHidden(true);
    }
  });
}

// --- start-up and termination ----------------------------------------------------------------

void DiscoveryDelegate::applicationDidFinishLaunching() {
  resize_app_window(false, false);
  update_status_text(L("Status_Msg_Please_Connect_Your_Cam"));
  if (button_update) {
    button_update->setEnabled(false);
    button_update->setHidden(true);
    button_update->setBezelStyle(ui::kBezelStyleTexturedSquare);
    button_update->setTitle(L("Button_Update"));
  }
  downloadInProgress = 0;
  downloadCompleted = 0;
  runLoopSource = false;
  percentage = 0.0;
  binIndex = -1;
  binVersion = 0;
  chipID = 0;
  deviceEstablished = false;
  // Cleared before prepareData, which can only set it to true; clearing it afterwards would lose a
  // catalogue's wish to force its images.
  forceUpdate = false;
  myDevicesInfo.clear();
  myHardware = std::make_shared<kvHardwareLib>();
  if (ui::Window* w = window()) w->setTitle(L("Application_Title"));
  prepareData();
  // A catalogue that could not be opened is said at once, not left for the first camera.
  if (!catalogueError.empty()) update_status_text(L("Status_Msg_Catalogue_Unavailable"));
  registerForUSBNotifications();  // last: cameras already attached are judged on the catalogue
}

void DiscoveryDelegate::applicationWillTerminate() { unregisterForUSBNotifications(); }

// --- catalogue -------------------------------------------------------------------------------

void DiscoveryDelegate::prepareData() {
  // The lists are moved out of the local catalogue and stay parallel: index i means the same image
  // in the names, the data and the parsed headers. selectImageForChip and binIndex rely on that.
  Catalogue catalogue = loadCatalogue(launchOptions.catalogue);
  UnzippedBinFileData = std::move(catalogue.UnzippedBinFileData);
  UnzippedBinFileNames = std::move(catalogue.UnzippedBinFileNames);
  UnzippedBinFileByteLengths = std::move(catalogue.UnzippedBinFileByteLengths);
  myDevicesInfo = std::move(catalogue.myDevicesInfo);
  catalogueLoaded = catalogue.present;
  catalogueSource = catalogue.source;
  catalogueError = catalogue.packageError;
  if (catalogue.forceUpdate) forceUpdate = true;
}

// --- USB notifications -----------------------------------------------------------------------

bool DiscoveryDelegate::registerForUSBNotifications() {
  std::weak_ptr<char> alive = alive_;
  usb::UsbWatchCallbacks callbacks;
  callbacks.added = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    // The token is tested first because runLoopSource is itself a member. The flag then drops
    // events that come before registration is complete or after it has been withdrawn.
    if (alive.expired() || !runLoopSource) return;
    DeviceIterator iterator(devices);
    deviceAdded(this, iterator);
  };
  callbacks.removed = [this, alive](const std::vector<usb::DeviceInfo>& devices) {
    if (alive.expired() || !runLoopSource) return;
    DeviceIterator iterator(devices);
    deviceRemoved(this, iterator);
  };
  std::vector<usb::DeviceInfo> attached;
  if (!usb::host().startWatching(std::move(callbacks), &attached)) return false;
  // Set only once the watch has started, so after a failed start unregisterForUSBNotifications has
  // nothing to stop.
  runLoopSource = true;
  // Devices that were attached beforehand take the same path as a live arrival, and are judged
  // before this method returns. The empty removal list below ends its loop at once.
  DeviceIterator arrivals(std::move(attached));
  deviceAdded(this, arrivals);
  DeviceIterator removals({});
  deviceRemoved(this, removals);
  return true;
}

void DiscoveryDelegate::unregisterForUSBNotifications() {
  // Makes a second call do nothing, as when applicationWillTerminate is followed by the
  // destructor. The flag is lowered before the watch is stopped, so a callback delivered meanwhile
  // is ignored.
  if (!runLoopSource) return;
  runLoopSource = false;
  usb::host().stopWatching();
}

// --- arrival ---------------------------------------------------------------------------------

QString DiscoveryDelegate::removeEndSpaceFrom(const QString& text) const {
  // Walks back from the end and cuts once. A tab is a control character, not a space separator, so
  // it needs its own test; a trailing line break stays. "Cam" followed by a space and a tab goes
  // from length 5 to 3, and a text of spaces alone becomes empty.
  qsizetype end = text.size();
  while (end > 0) {
    const QChar unit = text.at(end - 1);
    if (unit.category() != QChar::Separator_Space && unit != QChar(u'\t')) break;
    --end;
  }
  return text.left(end);
}

// Expects binVersion to be set for this camera already, as the lines below print it. Setting
// deviceEstablished makes deviceAdded pass over later arrivals until this camera is removed.
void DiscoveryDelegate::showOffer(ArrivalVerdict verdict) {
  deviceEstablished = true;
  resize_app_window(false, true);
  if (button_update) {
    button_update->setHidden(false);
    button_update->setEnabled(true);
  }
  // The status lines, each also a line of the system log.
  QStringList lines;
  if (verdict.kind == VerdictKind::Repair) {
    lines << L("Status_Msg_Repair_Needed").arg(hex06(binVersion));
  } else if (verdict.kind == VerdictKind::NoFirmware) {
    lines << L("Status_Msg_No_Firmware_On_Camera").arg(hex06(binVersion));
  } else {
    lines << L("Status_Msg_Ready_To_Update").arg(verdict.productName)
          << L("Status_Msg_New_Firmware_Available").arg(hex06(binVersion), hex06(verdict.deviceVersion));
  }
  // Passed as an argument to "%s", so a percent sign in a product name is printed and not read as
  // a format.
  for (const QString& line : lines) syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
  verdict.text = lines.join(QLatin1Char('\n'));
  update_status_text(verdict.text);
  // Stored before the hook is called, so onOfferShown finds the finished verdict, text included,
  // in lastVerdict. The label itself changes in a posted step.
  lastVerdict = std::move(verdict);
  onOfferShown();
}

// Also receives NoImage verdicts; lastVerdict keeps the kind that tells them apart.
// deviceEstablished is left alone, so another arrival can still be judged.
void DiscoveryDelegate::showUpToDate(ArrivalVerdict verdict) {
  resize_app_window(false, false);
  if (button_update) {
    button_update->setHidden(true);
    button_update->setEnabled(false);
  }
  // One pass over the placeholders, so a product name holding "%2" stays as it is.
  verdict.text = L("Status_Msg_Already_Up_To_Date")
                     .arg(verdict.productName, hex06(verdict.deviceVersion), L("Application_Title"));
  update_status_text(verdict.text);
  lastVerdict = std::move(verdict);
  onUpToDateShown();
}

// Serves CatalogueUnavailable and Unreadable; a kind other than the first gets the unreadable
// text. No offer is made, so the button is hidden and deviceEstablished stays as it was.
void DiscoveryDelegate::showNoVerdict(ArrivalVerdict verdict) {
  resize_app_window(false, false);
  if (button_update) {
    button_update->setHidden(true);
    button_update->setEnabled(false);
  }
  verdict.text = verdict.kind == VerdictKind::CatalogueUnavailable ? L("Status_Msg_Catalogue_Unavailable")
                                                                   : L("Status_Msg_Camera_Unreadable");
  update_status_text(verdict.text);
  lastVerdict = std::move(verdict);
  onNoVerdictShown();
}

void DiscoveryDelegate::evaluateDeferredArrivals() {
  // While a run is active the list is kept as it is for a later call.
  if (deferredArrivals_.empty() || updateActive()) return;
  // The list is taken out of the member first, because deviceAdded may add to deferredArrivals_
  // again. The clear makes sure the moved-from vector is empty.
  std::vector<usb::DeviceInfo> waiting = std::move(deferredArrivals_);
  deferredArrivals_.clear();
  // Only the devices still attached: one unplugged meanwhile has had its removal already.
  const std::vector<usb::DeviceInfo> attached = usb::host().attachedDevices();
  std::vector<usb::DeviceInfo> still;
  for (const usb::DeviceInfo& d : waiting) {
    for (const usb::DeviceInfo& a : attached) {
      // Attachments are compared by id: with 7 and 9 waiting and 3 and 9 attached, only 9 is
      // judged, and the waiting order is kept.
      if (a.id == d.id) {
        still.push_back(d);
        break;
      }
    }
  }
  DeviceIterator iterator(std::move(still));
  deviceAdded(this, iterator);
}

std::int32_t selectImageForChip(const std::vector<std::string>& names,
                                const std::vector<std::optional<BinFileInfo>>& entries, const char* model) {
  if (!model) return -1;
  // Every entry is tested, so the last matching name wins. An image whose header did not parse
  // has no entry and is never chosen.
  std::int32_t selected = -1;
  // Stops at the shorter list. If images 0 and 2 both carry the model text, 2 is chosen; if the
  // header of 2 did not parse, 0 is.
  for (std::size_t i = 0; i < entries.size() && i < names.size(); ++i) {
    if (!entries[i]) continue;
    if (names[i].find(model) != std::string::npos) selected = static_cast<std::int32_t>(i);
  }
  return selected;
}

// Judges devices one by one, and a silent or unreadable one does not keep the next from its turn.
// The first offer sets deviceEstablished, so the rest of the same notification is passed over.
void deviceAdded(void* refCon, DeviceIterator& iterator) {
  auto* self = static_cast<DiscoveryDelegate*>(refCon);
  while (std::optional<usb::DeviceInfo> device = iterator.IOIteratorNext()) {
    if (self->deviceEstablished) continue;  // an offered camera is still attached
    // Opening this device would take the interface a running update writes through: judge it
    // once the run has ended.
    if (self->updateActive()) {
      self->deferredArrivals_.push_back(*device);
      continue;
    }
    if (!self->myHardware) self->myHardware = std::make_shared<kvHardwareLib>();
    if (!self->myHardware->initDevice(device->vid, device->pid, usb::kUSBAnyValue)) {
      self->onDeviceSilent(*device);
      continue;
    }
    ArrivalVerdict verdict;
    verdict.device = *device;
    const bool camera = self->myHardware->isHXM4Hardware() != 0;
    // A device without the exchange refuses it (a stall, no such interface); a serial-flash
    // camera whose request was lost or went unanswered could not be asked, which is no verdict.
    const usb::IOReturn exchange = self->myHardware->chipExchangeStatus();
    // These three codes count as a lost request; another failure is taken as a refusal. A device
    // that stalls is therefore reported as silent, while one that timed out gets an Unreadable
    // verdict.
    const bool lost = exchange == usb::kIOReturnTimeout || exchange == usb::kIOReturnNotResponding ||
                      exchange == usb::kIOReturnIOError;
    if (!camera && !lost) {
      self->onDeviceSilent(*device);
      continue;
    }
    std::uint8_t chip = 0;
    // If camera is false here, the exchange was lost, and the test stops before the chip id is
    // requested.
    if (!camera || usbreq_getChipID(&chip) != 0 ||
        self->myHardware->firmwareHeaderState() == SflashHeaderState::Unreadable) {
      // Nothing of what was read can be trusted: no verdict, and the camera is not kept.
      self->connectedDevice = *device;
      verdict.kind = VerdictKind::Unreadable;
      self->showNoVerdict(std::move(verdict));
      continue;
    }
    self->chipID = chip;
    self->connectedDevice = *device;  // a camera: its removal is the one that counts

    verdict.chipID = chip;
    const bool hasFirmware = self->myHardware->firmwareHeaderState() == SflashHeaderState::Read;
    verdict.productName = self->removeEndSpaceFrom(cameraText(self->myHardware->GetProductString()));
    // The 0 only fills the field; the NoFirmware verdict rests on hasFirmware, not on this number.
    verdict.deviceVersion = hasFirmware ? self->myHardware->GetFirmwareVersion() : 0;

    // Checked after the camera was read, so the verdict still carries its name and version, and
    // before an image is looked for.
    if (!self->catalogueError.empty()) {
      verdict.kind = VerdictKind::CatalogueUnavailable;
      self->showNoVerdict(std::move(verdict));
      continue;
    }

    const char* model = chipModelText(chip);
    if (model) verdict.chipModel = QString::fromLatin1(model);
    const std::int32_t selected = selectImageForChip(self->UnzippedBinFileNames, self->myDevicesInfo, model);
    if (selected < 0) {
      verdict.kind = VerdictKind::NoImage;
      verdict.forced = self->forceUpdate;
      self->showUpToDate(std::move(verdict));
      continue;
    }
    const auto index = static_cast<std::size_t>(selected);
    // The entry can be dereferenced because selectImageForChip passes over images without one.
    self->binVersion = static_cast<std::uint32_t>(self->myDevicesInfo[index]->firmwareVersion());
    self->binIndex = selected;
    if (hasFirmware && verdict.deviceVersion == kForcedUpdateVersion) self->forceUpdate = true;
    verdict.imageSelected = true;
    verdict.imageVersion = self->binVersion;
    verdict.binIndex = selected;
    verdict.forced = self->forceUpdate;

    // A record of an update of this camera that was never verified outweighs the version the
    // camera reports: its header may already be the new one over a half-written flash.
    verdict.repair = self->repairStore().find(device->vid, device->pid, chip, device->location,
                                              self->launchOptions.repairAnyPort);
    // The order decides. Without the NoFirmware test ahead of the comparison, the filled-in
    // version 0 would make nearly every image look newer. The comparison is strict: image 0x1800
    // against camera 0x1800 is up to date unless a record exists or the update is forced.
    if (verdict.repair) {
      verdict.kind = VerdictKind::Repair;
    } else if (!hasFirmware) {
      verdict.kind = VerdictKind::NoFirmware;
    } else if (self->binVersion > verdict.deviceVersion || self->forceUpdate) {
      verdict.kind = VerdictKind::Offered;
    } else {
      verdict.kind = VerdictKind::UpToDate;
    }
    if (verdict.kind == VerdictKind::UpToDate) {
      self->showUpToDate(std::move(verdict));
    } else {
      self->showOffer(std::move(verdict));
    }
  }
}

// --- removal ---------------------------------------------------------------------------------

void deviceRemoved(void* refCon, DeviceIterator& iterator) {
  auto* self = static_cast<DiscoveryDelegate*>(refCon);
  while (std::optional<usb::DeviceInfo> device = iterator.IOIteratorNext()) {
    // Only the camera we are connected to matters; other devices come and go freely.
    if (!self->connectedDevice || self->connectedDevice->id != device->id) continue;
    self->percentage = 0.0;
    // Worked out once, before the session is cleared, because the alert, the status text and the
    // final hook all depend on it.
    const bool updateRunning = self->downloadInProgress != 0 && self->downloadCompleted != 1;
    if (updateRunning) {
      if (self->alerts) {
        std::unique_ptr<ui::Alert> alert = self->alerts->newAlert();
        alert->addButtonWithTitle(QStringLiteral("OK"));
        alert->setMessageText(QStringLiteral("ERROR"));
        alert->setInformativeText(QStringLiteral("Device was removed during update process. Critial error"));
        alert->setAlertStyle(ui::kAlertStyleCritical);
        // Copied into the handler, so answering the alert does not need the delegate to exist
        // still.
        std::function<void(int)> exitProcess = self->exitProcess;
        alert->beginSheetModalForWindow(self->window(), [exitProcess](int returnCode) {
          if (returnCode == ui::kAlertFirstButtonReturn && exitProcess) exitProcess(-1);
        });
      }
    } else {
      self->update_progress_bar(0.0f, L("Status_Msg_Please_Connect_Your_Cam"));
    }
    // Disabled at once, since hiding it waits for the posted step; a click in between must not
    // start an update without a camera.
    if (self->button_update) self->button_update->setEnabled(false);
    self->postResetStep();
    // Only an offered camera set these fields as an offer, so only then is the device access
    // released. Lowering deviceEstablished lets the next arrival be judged.
    if (self->deviceEstablished) {
      self->myHardware->custom_dealloc();
      self->deviceEstablished = false;
      self->binIndex = -1;
      self->binVersion = 0;
    }
    // Cleared before the hook, so onCameraRemoved sees a session without a camera and is given the
    // device and the run's state as arguments. A second removal with the same id is then passed
    // over.
    self->connectedDevice.reset();
    self->onCameraRemoved(*device, updateRunning);
  }
}

}  // namespace camfw
