#pragma once
// The application delegate of one camera: camera discovery (which owns the catalogue in use and
// the camera's session), the update engine (which owns the run state) and the presenter (which
// owns the view model), put together. It keeps the names the window's behaviour is known by, as
// references to the part that owns each and thin forwards to those components; the window binds
// its controls to the presenter, the command line and the fleet read the view model, and all
// listen to its events.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "discovery/CameraDiscovery.h"
#include "update/Presenter.h"
#include "update/UpdateEngine.h"

namespace camfw {

// What the programs hear of the delegate, on the main thread, after the window has shown it.
class DelegateEvents {
 public:
  virtual ~DelegateEvents() = default;
  virtual void onOfferShown() {}
  virtual void onUpToDateShown() {}
  // A serial-flash camera that could not be read, or an arrival while the catalogue is
  // unusable: lastVerdict says which.
  virtual void onNoVerdictShown() {}
  virtual void onDeviceSilent(const usb::DeviceInfo& device) { (void)device; }
  virtual void onCameraRemoved(const usb::DeviceInfo& device, bool alertShown) {
    (void)device;
    (void)alertShown;
  }
  virtual void onStageStarted(UpdateStage stage) { (void)stage; }
  // `done` and `total` count sectors (erase) or bytes (the other stages).
  virtual void onStageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) {
    (void)stage;
    (void)done;
    (void)total;
  }
  // The run goes on without the record that lets an interrupted update be repaired here.
  virtual void onRunNotRecorded(const QString& text, const std::string& why) {
    (void)text;
    (void)why;
  }
  // The run ended but could not be added to the run history (`why`).
  virtual void onRunNotInHistory(const std::string& why) { (void)why; }
  virtual void onUpdateFinished(const UpdateOutcome& outcome) { (void)outcome; }
  // Devices beside the connected camera, for a program that shows every attached camera (the
  // window's list); by default they are passed over as before. An arrival comes once no run is
  // writing the connected camera.
  virtual bool takesOtherDevices() { return false; }
  virtual void onOtherDeviceArrived(const usb::DeviceInfo& device) { (void)device; }
  virtual void onOtherDeviceRemoved(const usb::DeviceInfo& device) { (void)device; }
};

class UpdateDelegate : private DiscoveryListener, private UpdateObserver {
 public:
  static constexpr const char* kQueueLabel = UpdateEngine::kQueueLabel;
  static constexpr int kEepromVerifyAttempts = UpdateEngine::kEepromVerifyAttempts;

  UpdateDelegate();
  // Waits for every run whose camera traffic has begun; a run that has not touched the camera
  // yet is called off.
  ~UpdateDelegate() override;
  UpdateDelegate(const UpdateDelegate&) = delete;
  UpdateDelegate& operator=(const UpdateDelegate&) = delete;

  // Who hears the events; null: nobody.
  DelegateEvents* events = nullptr;
  // The version the camera carries, for the run history, when the run is not set up from an
  // arrival's verdict (an EEPROM camera); otherwise the verdict's.
  std::optional<std::uint32_t> cameraVersionBefore;

  // Start-up and termination. The start-up sequence lays out the compact window, shows the
  // waiting text, prepares the button, resets the state, creates the device access object, sets
  // the title, loads the catalogue and registers the USB notifications, in that order; the
  // cameras already attached are judged once the event loop runs.
  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  // Status text, progress and window layout (the presenter's).
  void update_status_text(const QString& text) { presenter_.update_status_text(text); }
  void update_progress_bar(float progress, const QString& text) { presenter_.update_progress_bar(progress, text); }
  void resize_app_window(bool large, bool needButton) { presenter_.resize_app_window(large, needButton); }
  void postResetStep() { presenter_.postResetStep(); }

  // Catalogue and notifications (camera discovery's).
  void prepareData() { discovery_.prepareData(); }
  [[nodiscard]] bool registerForUSBNotifications() { return discovery_.registerForUSBNotifications(); }
  void unregisterForUSBNotifications() { discovery_.unregisterForUSBNotifications(); }
  QString removeEndSpaceFrom(const QString& text) const { return discovery_.removeEndSpaceFrom(text); }
  void evaluateDeferredArrivals() { discovery_.evaluateDeferredArrivals(); }

  // The update button's action: asks for confirmation in a sheet, then runs execute_hxm4. After a
  // failed run it is "Try again", which judges the attached camera afresh and writes nothing.
  void Patch_Firmware(void* sender);
  // The same confirmation sheet, starting `start` when the first button answers.
  void beginUpdateConfirmation(std::function<void()> start) { presenter_.askConfirmation(std::move(start)); }
  // The serial-flash and the EEPROM pipelines; each sets up a run and returns at once.
  void execute_hxm4();
  void execute();
  // The same, saying whether the run could be set up: when it could not, nothing was touched
  // and no outcome follows.
  [[nodiscard]] bool startRun(bool eeprom) { return setUpRun(eeprom); }

  // The procedures on the selected image, for callers that run one stage by itself (on the
  // calling thread; the engine runs them on its queue).
  [[nodiscard]] bool flashTakesSelectedImage();
  [[nodiscard]] bool spi_erase_firmware();
  [[nodiscard]] bool spi_update_firmware();
  [[nodiscard]] bool spi_verify_firmware();
  [[nodiscard]] bool update_firmware();
  [[nodiscard]] bool verify_firmware();
  [[nodiscard]] bool finalizing_firmware();

  // Runs set up and not yet finished.
  std::size_t activeRuns() { return engine_.activeRuns(); }
  bool updateActive() override { return engine_.active(); }

  // Why the last serial-flash run refused the camera before erasing anything; empty when it
  // did not.
  std::string lastRefusal() const { return lastRefusal_; }

  // The wall clock a run's time is taken from; tests make it fail.
  std::function<std::chrono::system_clock::time_point()>& wallClock() { return engine_.wallClock; }

  Presenter& presenter() { return presenter_; }
  const Presenter& presenter() const { return presenter_; }
  CameraDiscovery& discovery() { return discovery_; }
  const CameraDiscovery& discovery() const { return discovery_; }
  UpdateEngine& engine() { return engine_; }

  // The catalogue in use, shared and read only: loaded by start-up, or one loaded once for
  // several cameras (CameraDiscovery::useCatalogue).
  const Catalogue& catalogue() const { return discovery_.catalogue(); }
  const std::vector<std::vector<std::uint8_t>>& UnzippedBinFileData() const { return catalogue().UnzippedBinFileData; }
  const std::vector<CatalogueImageFile>& UnzippedBinFileSources() const { return catalogue().UnzippedBinFileSources; }
  const std::vector<std::string>& UnzippedBinFileNames() const { return catalogue().UnzippedBinFileNames; }
  const std::vector<std::uint64_t>& UnzippedBinFileByteLengths() const {
    return catalogue().UnzippedBinFileByteLengths;
  }
  const std::vector<std::optional<BinFileInfo>>& myDevicesInfo() const { return catalogue().myDevicesInfo; }
  bool catalogueLoaded() const { return catalogue().present; }
  // Why the catalogue package could not be opened; empty when it could.
  const std::string& catalogueError() const { return catalogue().packageError; }

  // The window's adapters, when there is a window (the presenter's).
  ui::Window* window() const { return presenter_.controls.window; }
  void setWindow(ui::Window* window) { presenter_.controls.window = window; }
  RepairStore repairStore() const { return discovery_.repairStore(); }

 private:
  // DiscoveryListener
  void verdictReached(ArrivalVerdict& verdict) override;
  void deviceSilent(const usb::DeviceInfo& device) override;
  void cameraRemoved(const usb::DeviceInfo& device) override;
  bool takesOtherDevices() override { return events && events->takesOtherDevices(); }
  void otherDeviceArrived(const usb::DeviceInfo& device) override {
    if (events) events->onOtherDeviceArrived(device);
  }
  void otherDeviceRemoved(const usb::DeviceInfo& device) override {
    if (events) events->onOtherDeviceRemoved(device);
  }
  // UpdateObserver
  void runStarting(const RunPlan& plan) override;
  void stageStarted(UpdateStage stage) override;
  void stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) override;
  void eepromRetrying() override { presenter_.eepromRetrying(); }
  void eepromVerified() override { presenter_.eepromVerified(); }
  void eepromFinished() override { presenter_.eepromFinished(); }
  void runNotRecorded(const std::string& why) override;
  void runFinished(const UpdateOutcome& outcome) override;

  bool setUpRun(bool eeprom);
  std::span<const std::uint8_t> selectedImage() const;
  // The selected image whole, read afresh from its file when it is a plain image (and checked
  // against what the catalogue indexed); null with `why`.
  std::shared_ptr<const std::vector<std::uint8_t>> loadSelectedImage(std::string* why) const;
  // What selectedImage() last gave, held until its next call.
  mutable std::shared_ptr<const std::vector<std::uint8_t>> heldImage_;
  bool runStage(const std::function<bool(RunEvents&, UpdateOutcome&)>& stage);

  CameraDiscovery discovery_{*this};
  Presenter presenter_{discovery_};
  std::string lastRefusal_;
  std::atomic<bool> unverifiedPieceFailed_{false};
  UpdateEngine engine_{*this};  // it goes first of the parts, waiting for its runs

 public:
  // The described names, each bound to the part that owns it (declared after the parts).
  // Launch options and notifications: discovery's.
  LaunchOptions& launchOptions = discovery_.launchOptions;
  bool& runLoopSource = discovery_.runLoopSource;
  // The camera's session: discovery's.
  std::shared_ptr<kvHardwareLib>& myHardware = discovery_.session().myHardware;
  std::optional<usb::DeviceInfo>& connectedDevice = discovery_.session().connectedDevice;
  std::int32_t& binIndex = discovery_.session().binIndex;
  std::uint32_t& binVersion = discovery_.session().binVersion;
  std::uint8_t& chipID = discovery_.session().chipID;
  bool& deviceEstablished = discovery_.session().deviceEstablished;
  bool& forceUpdate = discovery_.session().forceUpdate;
  std::optional<ArrivalVerdict>& lastVerdict = discovery_.session().lastVerdict;
  // The run state: the engine's.
  std::int8_t& downloadInProgress = engine_.runState().downloadInProgress;
  std::int8_t& downloadCompleted = engine_.runState().downloadCompleted;
  double& executionTime = engine_.runState().executionTime;
  // The view model and the window's adapters: the presenter's.
  double& percentage = presenter_.view().percentage;
  ui::Button*& button_update = presenter_.controls.button_update;
  ui::TextField*& progressText = presenter_.controls.progressText;
  ui::ProgressDisplay*& myProgressView = presenter_.controls.myProgressView;
  ui::AlertFactory*& alerts = presenter_.alerts;
};

}  // namespace camfw
