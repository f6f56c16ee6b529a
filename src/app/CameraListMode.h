#pragma once
// The window with several cameras attached. While one camera is attached the window is the
// single camera's (discovery, the update delegate and its presenter). When another camera turns
// up beside it and no run is writing the first, the window becomes a list: discovery lets go of
// the first camera, and the fleet takes over every attached camera, each on a worker and a
// connection of its own. The button then updates every camera offered an update or a repair,
// all at once, after one confirmation that names how many.
//
// The window goes back to the single camera's view once nothing is being written, no row waits
// for a camera pulled out during its run, and at most one camera is left: that camera is then
// judged afresh, as if it had just been plugged in.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/CameraListView.h"
#include "fleet/CameraFleet.h"
#include "update/CameraListText.h"
#include "update/Toolkit.h"

namespace camfw {

class AppDelegate;

// The row of a worker's camera as the list words it; `replug` when it was pulled out while it was
// being written and is not back yet.
CameraRow cameraRowOf(const fleet::CameraWorker& worker, bool replug);

class CameraListMode {
 public:
  explicit CameraListMode(AppDelegate& app);
  ~CameraListMode();
  CameraListMode(const CameraListMode&) = delete;
  CameraListMode& operator=(const CameraListMode&) = delete;

  // The window shows the list.
  bool active() const { return active_; }

  // From the single camera's view: a device beside the connected camera arrived, or went away.
  // The device is read on a worker of its own; once it answers as a camera, and no run is
  // writing the connected one, the window becomes the list.
  void otherDeviceArrived(const usb::DeviceInfo& device);
  void otherDeviceRemoved(const usb::DeviceInfo& device);
  // The single camera's run has ended: a camera that arrived meanwhile may now turn the window
  // into the list.
  void singleRunEnded();

  // The button in the list: confirm and write every camera offered an update, or, with nothing
  // offered, judge again the cameras whose run failed.
  void buttonPressed();
  // A camera of the list is being written.
  bool writing() const;
  QString closeRefusedText() const;

  CameraListView* view() const { return view_; }
  std::vector<CameraRow> rows() const;

 private:
  struct Entry {
    fleet::CameraWorker* worker = nullptr;
    std::uint64_t key = 0;
    bool replug = false;  // pulled out while it was being written: the row waits for it
    QString product;      // the name its camera gave before it was cut off in a run
  };
  static CameraRow rowOf(const Entry& entry);

  void ensureFleet();
  void add(const usb::DeviceInfo& device);
  Entry* entryOf(const fleet::CameraWorker& worker);
  void judged(fleet::CameraWorker& worker);
  void finished(fleet::CameraWorker& worker);
  void removed(const usb::DeviceInfo& device);
  // Drops a worker's row and the worker, after the worker's own call has returned.
  void dropLater(const fleet::CameraWorker& worker);
  void maybeEnter();
  void enter();
  void leaveLater();
  void leave();
  void writeOffered();
  void showRemovalAlert();
  void refresh();
  void layOut();

  AppDelegate& app_;
  CameraListView* view_;  // a child of the window
  std::unique_ptr<fleet::CameraFleet> fleet_;
  std::vector<Entry> entries_;
  std::vector<const fleet::CameraWorker*> orphans_;  // replaced by their camera's return, still finishing
  std::uint64_t nextKey_ = 1;
  bool active_ = false;
  bool wasWriting_ = false;
  // The single view's outlets and text frame, put back when the window leaves the list.
  ui::Rect singleTextFrame_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace camfw
