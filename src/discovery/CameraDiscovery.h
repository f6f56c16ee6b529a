#pragma once
// The component that watches USB devices: catalogue loading, arrival evaluation and removal, with
// the two parts of the state it owns: the catalogue, loaded once and then only read (and shared
// by every camera of a fleet), and the session of the camera it talks to. What it finds goes to
// a listener, which shows it.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/kvHardwareLib.h"
#include "discovery/RepairRecords.h"
#include "package/Catalogue.h"
#include "usb/UsbHost.h"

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
  // Where the records of unfinished updates are kept; empty: the user's state folder.
  std::filesystem::path stateFolder;
  // A record of the camera's ids and chip counts on any port, not only the camera's own.
  bool repairAnyPort = false;
  // The one attachment (its DeviceInfo id) that arrival may judge, when the user chose a camera
  // among several: no other device is opened, let alone offered the update.
  std::optional<std::uint64_t> onlyDevice;
  // camfw install: the one image the user named is the whole catalogue, and the camera's image
  // whatever its name says; the command checks it against the camera before anything is written.
  std::shared_ptr<const Catalogue> namedImage;
};

// What an arrival read from a device, before any verdict: whether it answered as a serial-flash
// camera, and its chip. The firmware header read with it stays in the device access object.
struct ArrivalReading {
  usb::DeviceInfo device;
  enum class Kind {
    Silent,      // it did not open, or refused the chip-id exchange: no serial-flash camera
    Unreadable,  // a serial-flash camera whose requests failed: nothing read can be trusted
    Camera,      // chip id and firmware header were read
  } kind = Kind::Silent;
  std::uint8_t chip = 0;
};

// The camera traffic of an arrival, through `hardware`, which nobody else may use meanwhile; any
// thread, so that cameras plugged in together are read side by side.
ArrivalReading readArrival(kvHardwareLib& hardware, const usb::DeviceInfo& device);

// What an arrival evaluation concluded.
enum class VerdictKind {
  Offered,               // the catalogue image is newer (or an update is forced)
  Repair,                // an update of this camera began and was never verified
  NoFirmware,            // the camera's flash carries no usable header
  Differs,               // same version as the image, but the unit an update writes last is not the image's
  UpToDate,              // the image is not newer
  NoImage,               // no catalogue image for the chip
  Unreadable,            // a request failed while the camera was identified: no verdict at all
  CatalogueUnavailable,  // the catalogue could not be opened: nothing can be offered
};

// What an arrival evaluation showed, for the programs that report it in their own words.
struct ArrivalVerdict {
  usb::DeviceInfo device;
  VerdictKind kind = VerdictKind::NoImage;
  std::optional<RepairRecord> repair;  // the record that made the verdict Repair
  // The update is offered (Offered, Repair, NoFirmware, Differs).
  bool offered() const {
    return kind == VerdictKind::Offered || kind == VerdictKind::Repair || kind == VerdictKind::NoFirmware ||
           kind == VerdictKind::Differs;
  }
  bool imageSelected = false;  // a catalogue image matched the chip model
  std::uint8_t chipID = 0;
  QString chipModel;    // "QT40615", "QT4061R" or empty for an unknown chip
  QString productName;  // trimmed with removeEndSpaceFrom
  std::uint32_t deviceVersion = 0;
  std::uint32_t imageVersion = 0;  // binVersion when an image was selected
  std::int32_t binIndex = -1;
  // The offer does not depend on the version: the catalogue forces every image (plain images),
  // or this camera reports the version that asks for any image. Never passed on to another camera.
  bool forced = false;
  QString text;  // the status text shown
};

// One attached camera as discovery knows it: its device access object and connection, the
// attachment it answered on, the verdict given and the catalogue image chosen for it. Written by
// discovery on the main thread; the update reads it when a run is set up.
struct CameraSession {
  std::shared_ptr<kvHardwareLib> myHardware;
  // The attachment of the last camera that arrival connected to and that answered the chip-id
  // exchange: its DeviceInfo id, ids as enumerated and port (the update's record names them).
  // Removal handling acts only when this camera goes away, so unplugging a keyboard or a memory
  // stick never drops the camera while it is being written.
  std::optional<usb::DeviceInfo> connectedDevice;
  std::int32_t binIndex = -1;  // the catalogue image chosen for the camera's chip
  std::uint32_t binVersion = 0;
  std::uint8_t chipID = 0;
  bool deviceEstablished = false;             // an offered camera is still attached
  bool forceUpdate = false;                   // the catalogue offers its images whatever the camera's version
  std::optional<ArrivalVerdict> lastVerdict;  // the last verdict shown
};

// What arrival and removal found, for the component that shows it.
class DiscoveryListener {
 public:
  virtual ~DiscoveryListener() = default;
  // A verdict on an arriving camera (an offer, up to date, no image, or no verdict at all).
  virtual void verdictReached(ArrivalVerdict& verdict) = 0;
  // A device that opened but did not answer the chip-id exchange, or that did not open.
  virtual void deviceSilent(const usb::DeviceInfo& device) = 0;
  // True while an update run may be writing a camera: no arrival may then open another device,
  // since the connection's interface is the one the run writes through.
  virtual bool updateActive() = 0;
  // The connected camera went away (its session is reset already).
  virtual void cameraRemoved(const usb::DeviceInfo& device) = 0;
  // True when devices other than the connected camera are the listener's to judge (the window
  // lists every attached camera): they then go to otherDeviceArrived, once no run is writing
  // the connected camera, instead of being passed over or taking the camera's place.
  virtual bool takesOtherDevices() { return false; }
  virtual void otherDeviceArrived(const usb::DeviceInfo& device) { (void)device; }
  // A device other than the connected camera went away.
  virtual void otherDeviceRemoved(const usb::DeviceInfo& device) { (void)device; }
};

// Catalogue loading, the USB notifications, arrival evaluation and removal.
class CameraDiscovery {
 public:
  explicit CameraDiscovery(DiscoveryListener& listener);
  ~CameraDiscovery();
  CameraDiscovery(const CameraDiscovery&) = delete;
  CameraDiscovery& operator=(const CameraDiscovery&) = delete;

  // Catalogue
  void prepareData();
  // Takes a catalogue already loaded (for several cameras at once) instead of loading one.
  void useCatalogue(std::shared_ptr<const Catalogue> catalogue);
  // The catalogue in use: empty until one is loaded or taken.
  const Catalogue& catalogue() const { return *catalogue_; }
  const std::shared_ptr<const Catalogue>& sharedCatalogue() const { return catalogue_; }

  // What start-up was told: the catalogue's place and trust, the records' folder, the camera chosen.
  LaunchOptions launchOptions;
  // The camera this component talks to.
  CameraSession& session() { return session_; }
  const CameraSession& session() const { return session_; }
  // The records of unfinished updates, in the folder the launch options name.
  RepairStore repairStore() const { return RepairStore(launchOptions.stateFolder); }
  bool runLoopSource = false;  // notifications registered

  // USB notifications. Registration judges the cameras already attached in a step of their own
  // on the main queue, so the window is shown before any camera traffic.
  [[nodiscard]] bool registerForUSBNotifications();
  void unregisterForUSBNotifications();
  QString removeEndSpaceFrom(const QString& text) const;

  // Arrivals seen while an update was writing a camera; they are judged once it has ended.
  void evaluateDeferredArrivals();
  // Judges the attached devices afresh, as if each had just arrived (the failed run's "Try again").
  void evaluateAttached();

  void deviceAdded(DeviceIterator& iterator);
  void deviceRemoved(DeviceIterator& iterator);
  // The verdict on a device read by readArrival through the state's device access object.
  void judgeArrival(const ArrivalReading& reading);

 private:
  bool bootUnitMatches(std::size_t index) const;
  DiscoveryListener& listener_;
  std::shared_ptr<const Catalogue> catalogue_;
  CameraSession session_;
  std::vector<usb::DeviceInfo> deferredArrivals_;
  // Posted steps and USB callbacks check this token, so none touches a component that is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// The USB notification callbacks; `refCon` is the discovery component.
void deviceAdded(void* refCon, DeviceIterator& iterator);
void deviceRemoved(void* refCon, DeviceIterator& iterator);

// Chip ids and the texts their image names carry.
inline constexpr std::uint8_t kChipIdQT40615 = 0xB3;
inline constexpr std::uint8_t kChipIdQT4061R = 0xB0;
inline constexpr std::uint32_t kForcedUpdateVersion = 0x1721;
const char* chipModelText(std::uint8_t chipId);  // null for an unknown chip

// The catalogue image for a chip model: the last whose name holds the model text and whose
// header parsed; -1 for none.
std::int32_t selectImageForChip(const std::vector<std::string>& names,
                                const std::vector<std::optional<BinFileInfo>>& entries, const char* model);

}  // namespace camfw
