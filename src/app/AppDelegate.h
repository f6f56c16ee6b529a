#pragma once
// The window program's application delegate: loads the installed interface description,
// connects its four controls to the application's core, and quits when the window closes. The
// core (state, discovery, engine, presenter) is a part of it, not a base; the names the window's
// behaviour is known by are forwarded to it.
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/CameraListMode.h"
#include "app/ProgressView.h"
#include "app/QtToolkit.h"
#include "update/UpdateDelegate.h"

namespace camfw {

class AppDelegate final : private DelegateEvents {
 public:
  AppDelegate();
  ~AppDelegate() override;

  // The application's desktop file name and icon, and what assistive technology is told of the
  // window and the ring. Once, after the application object exists.
  static void installDesktopIdentity();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The core: discovery with the catalogue and the camera's session, the engine, the presenter.
  UpdateDelegate& core() { return core_; }

  void applicationDidFinishLaunching() { core_.applicationDidFinishLaunching(); }
  void applicationWillTerminate() { core_.applicationWillTerminate(); }
  // The button's action: the single camera's update, or, in the list, every offered camera's.
  void Patch_Firmware(void* sender);
  void execute_hxm4() { core_.execute_hxm4(); }
  void execute() { core_.execute(); }
  void resize_app_window(bool large, bool needButton) { core_.resize_app_window(large, needButton); }
  void update_status_text(const QString& text) { core_.update_status_text(text); }
  void update_progress_bar(float progress, const QString& text) { core_.update_progress_bar(progress, text); }

  // Loads the window and its controls `window`, `button_update`, `progressText` and
  // `myProgressView` from a Qt Designer file and makes Patch_Firmware the button's action.
  bool loadInterface(const QString& uiFile, QString* error);
  // Centres the window on its screen and shows it (the start-up sequence then lays it out).
  void showWindow();

  // Closing the window quits the application, which then unregisters the notifications.
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  // While the camera is being written the window stays: closing it would end the program
  // with the camera half-written. Returns whether a close may go ahead now; when it may not,
  // a box says why. Ctrl+Q asks the same.
  bool windowMayClose();
  // An update run has ended: the box that refused a close has nothing left to wait for.
  void runEnded();

  QWidget* windowWidget() const { return windowWidget_.get(); }
  QPushButton* updateButton() const { return button_; }
  QLabel* statusLabel() const { return label_; }
  ProgressView* progressView() const { return progressView_; }
  ui::QtWindow* qtWindow() const { return qtWindow_.get(); }
  ui::QtButton* qtButton() const { return qtButton_.get(); }
  ui::QtTextField* qtTextField() const { return qtTextField_.get(); }
  // The list shown while several cameras are attached; null before the interface is loaded.
  CameraListMode* cameraList() const { return list_.get(); }
  // Also hands each row of the list whose text changed to `echo`.
  void setRowEcho(std::function<void(const QString&)> echo);

 private:
  void onRunNotInHistory(const std::string& why) override;
  void onUpdateFinished(const UpdateOutcome& outcome) override;
  bool takesOtherDevices() override { return list_ != nullptr; }
  void onOtherDeviceArrived(const usb::DeviceInfo& device) override;
  void onOtherDeviceRemoved(const usb::DeviceInfo& device) override;

  UpdateDelegate core_;  // first: it goes last, once nothing of the window is left to reach
  std::unique_ptr<QWidget> windowWidget_;
  QPushButton* button_ = nullptr;
  QLabel* label_ = nullptr;
  ProgressView* progressView_ = nullptr;
  std::unique_ptr<ui::QtWindow> qtWindow_;
  std::unique_ptr<ui::QtButton> qtButton_;
  std::unique_ptr<ui::QtTextField> qtTextField_;
  std::unique_ptr<ui::AnchoredFrame> progressAnchor_;
  ui::QtAlertFactory alertFactory_;
  QPointer<QMessageBox> refusal_;         // the open box of a refused close
  std::unique_ptr<CameraListMode> list_;  // before the window goes: its view is a child of it
};

}  // namespace camfw
