#pragma once
// The application state and the part of the application delegate that watches USB devices:
// status text, progress and window layouts, catalogue loading, arrival evaluation and removal.
// The window program and the command line build their delegate on this class.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "device/kvHardwareLib.h"
#include "device/usb/UsbHost.h"
#include "discovery/Toolkit.h"
#include "package/Catalogue.h"

namespace camfw {

// The devices of one arrival or removal notification, taken one at a time.
class DeviceIterator {
 public:
  explicit DeviceIterator(std::vector<usb::DeviceInfo> devices) : devices_(std::move(devices)) {}
  // The next device, or nothing when the notification is drained.
  std::optional<usb::DeviceInfo> IOIteratorNext() {
    if (next_ >= devices_.size()) return std::nullopt;
    return devices_[next_++];
  }

 private:
  std::vector<usb::DeviceInfo> devices_;
  std::size_t next_ = 0;
};

struct LaunchOptions {
  CatalogueOptions catalogue;
};

class DiscoveryDelegate {
 public:
  DiscoveryDelegate();
  virtual ~DiscoveryDelegate();
  DiscoveryDelegate(const DiscoveryDelegate&) = delete;
  DiscoveryDelegate& operator=(const DiscoveryDelegate&) = delete;

  // Status text, progress and window layout. Both posting operations may be called from any
  // thread and never block; the layout switch runs on the main thread.
  void update_status_text(const QString& text);
  void update_progress_bar(float progress, const QString& statusText);
  void resize_app_window(bool large, bool needButton);
  void postResetStep();  // the reset step of a removal

  // Catalogue
  void prepareData();

  // USB notifications, arrival and removal
  bool registerForUSBNotifications();
  void unregisterForUSBNotifications();
  QString removeEndSpaceFrom(const QString& text) const;

  // --- state (all read and written on the main thread unless marked) ---
  std::vector<std::vector<std::uint8_t>> UnzippedBinFileData;
  std::vector<std::string> UnzippedBinFileNames;
  std::vector<std::uint64_t> UnzippedBinFileByteLengths;
  bool catalogueLoaded = false;  // false: the lists are absent
  CatalogueSource catalogueSource = CatalogueSource::None;
  std::vector<std::optional<BinFileInfo>> myDevicesInfo;
  bool runLoopSource = false;  // notifications registered

  ui::Button* button_update = nullptr;
  ui::TextField* progressText = nullptr;
  ui::ProgressDisplay* myProgressView = nullptr;

  std::atomic<double> percentage{0.0};  // written on the update queue
  std::shared_ptr<kvHardwareLib> myHardware;
  std::int32_t binIndex = -1;
  bool deviceEstablished = false;
  bool forceUpdate = false;
  std::uint32_t binVersion = 0;
  std::uint8_t chipID = 0;
  std::atomic<double> executionTime{0.0};          // written on the update queue
  std::atomic<std::int8_t> downloadInProgress{0};  // written on the update queue
  std::atomic<std::int8_t> downloadCompleted{0};   // written on the update queue

  ui::Window* window() const { return window_; }
  void setWindow(ui::Window* window) { window_ = window; }

  LaunchOptions launchOptions;
  ui::AlertFactory* alerts = nullptr;

  // Ends the process at once (the removal alert's button); tests replace it.
  std::function<void(int)> exitProcess;

 protected:
  // Hooks for the programs: the verdicts and removals as they happen (the command line prints
  // them); the defaults do nothing.
  virtual void onOfferShown() {}
  virtual void onUpToDateShown() {}

 private:
  friend void deviceAdded(void* refCon, DeviceIterator& iterator);
  friend void deviceRemoved(void* refCon, DeviceIterator& iterator);
  ui::Window* window_ = nullptr;
};

// The USB notification callbacks; `refCon` is the delegate.
void deviceAdded(void* refCon, DeviceIterator& iterator);
void deviceRemoved(void* refCon, DeviceIterator& iterator);

// Chip ids and the texts their image names carry.
inline constexpr std::uint8_t kChipIdQT40615 = 0xB3;
inline constexpr std::uint8_t kChipIdQT4061R = 0xB0;
inline constexpr std::uint32_t kForcedUpdateVersion = 0x1721;
const char* chipModelText(std::uint8_t chipId);  // null for an unknown chip

}  // namespace camfw
