#pragma once
// The presenter: the one place that turns what arrival found and what an update run reports into
// the view model: status texts, the window's layout, the button and the ring's percentage. The
// window, the command line and a fleet's camera lines show the same texts because all read them
// here. Main thread only, except the two posting operations.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "discovery/CameraDiscovery.h"
#include "update/Toolkit.h"
#include "update/UpdateEngine.h"

namespace camfw {

// What a camera's window shows, as the presenter decides it. A window puts it into its controls,
// the terminal prints its texts, a fleet's camera lines read its percentage; nothing of it needs
// a control to exist.
struct ViewModel {
  QString statusText;
  bool large = false;       // the large layout, with the ring; else the compact one
  bool needButton = false;  // compact: the text raised above the button
  QString buttonTitle;
  bool buttonHidden = true;
  bool buttonEnabled = false;
  double percentage = 0.0;  // what the ring shows, 0 to 100
  QString title;            // the window's title
};

// The window's controls, when there is a window: the presenter keeps them in step with the view
// model (their sizes and places are the window's own, through Presenter::layOut).
struct WindowControls {
  ui::Window* window = nullptr;
  ui::Button* button_update = nullptr;
  ui::TextField* progressText = nullptr;
  ui::ProgressDisplay* myProgressView = nullptr;
};

class Presenter {
 public:
  // `discovery` gives the catalogue whose state the texts speak of.
  explicit Presenter(const CameraDiscovery& discovery);
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Status text and progress, posted to the main thread in order; they never block.
  void update_status_text(const QString& text);
  void update_progress_bar(float progress, const QString& statusText);
  // The window's layout, in the view model and, through `layOut`, at once in the window.
  void resize_app_window(bool large, bool needButton);
  void postResetStep();  // the reset step of a removal

  // Start-up: the compact window, the waiting text, the button prepared, the title.
  void startUp();
  void catalogueUnavailable();
  // Why no firmware can be offered: the catalogue could not be opened, or the trust rules
  // refused it (then with the reason).
  QString catalogueUnavailableText() const;

  // An arrival's verdict: its text (also put into the verdict), layout and button.
  void showVerdict(ArrivalVerdict& verdict);

  // The confirmation sheet; `start` runs when its first button answers.
  void askConfirmation(std::function<void()> start);
  // The connected camera went away; `updateRunning` when it was being written.
  void cameraRemoved(bool updateRunning);

  // A run, as the engine reports it.
  void runStarting(const RunPlan& plan);
  // The repair record could not be written: every text of the run from now on says that the
  // camera will not be recognised for a repair on this machine. Returns that sentence.
  QString runNotRecorded();
  void stageStarted(UpdateStage stage);
  void stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total);
  void eepromRetrying();
  void eepromVerified();
  void eepromFinished();
  // Shows the outcome and returns its text: the completion, or the failure with the button
  // turned into "Try again" while the camera is still attached.
  QString runFinished(const UpdateOutcome& outcome, bool cameraAttached);

  // After a failure the button evaluates the camera afresh instead of asking to update.
  bool tryAgainShown() const { return tryAgain_; }
  // The button back to its "Update" title, for the next offer.
  void leaveTryAgain();

  // The ring's percentage over the whole run, each stage weighted by its request count; below
  // 100 until verification has passed.
  double ringPercent() const { return view_.percentage; }

  // The view model and who is told of it.
  ViewModel& view() { return view_; }
  const ViewModel& view() const { return view_; }
  WindowControls controls;
  ui::AlertFactory* alerts = nullptr;  // the confirmation and the removal alert; null: none asked
  // Each status text as it is shown (the terminal prints them).
  std::function<void(const QString& text)> statusShown;
  // Lays the window out for the view model's layout; the window's geometry is its own.
  std::function<void(bool large, bool needButton)> layOut;
  // The button stays where it is but takes no press (while a camera is judged afresh).
  void disableButton();

  // The status text of a stage ("Erasing…" and the warning not to unplug, ...).
  static QString stageText(UpdateStage stage);
  // The strings-table key of a stage's text ("Update_Stage_Erase", ...); null for None.
  static const char* stageKey(UpdateStage stage);
  // The stage's short name as records and the command line's JSON give it ("erase", ...).
  static const char* stageName(UpdateStage stage) { return camfw::stageName(stage); }
  // What a stage does, as the failure text names it ("writing the firmware"); empty for None.
  static QString stageDoing(UpdateStage stage);
  // The verdict's text for a camera whose last update did not finish.
  static QString repairText(std::uint32_t imageVersion);
  // Why the window stays open while the camera is being written, naming the stage under way.
  QString closeRefusedText() const;
  // What stopped a failed run, for logs and the command line: the failed request as libusb names
  // it and the address, "a USB request failed: no device (LIBUSB_ERROR_NO_DEVICE) at address
  // 0x012000"; empty when there is none.
  static QString failureContext(const UpdateOutcome& outcome);
  // A failed run in one line for the command line: "the update failed at the program stage
  // (writing the firmware): a USB request failed: …", or the refusal and that the camera was not changed.
  static QString failureSummary(const UpdateOutcome& outcome);
  // The command line's own texts where the window's speak of its button, window or title (the
  // confirmation, the repair and no-firmware offers, up to date, a failure, a removal). Called
  // once at start-up, before any thread runs.
  static void useTerminalWording();
  // A failed request as libusb names it: "no device (LIBUSB_ERROR_NO_DEVICE)", ...; empty for a
  // status without a name.
  static QString statusName(usb::IOReturn status);

 private:
  void setRing(double percent, const QString& text);
  void setStatus(const QString& text);
  // stageText(stage), made once per stage of a run: progress events come by the hundred.
  const QString& ringText(UpdateStage stage);
  void showButton(const QString& title);
  void hideButton();
  const CameraDiscovery& discovery_;
  ViewModel view_;
  RunPlan plan_;
  UpdateStage stage_ = UpdateStage::None;  // the stage of the run under way, for the refusal box
  bool tryAgain_ = false;
  UpdateStage ringStage_ = UpdateStage::None;
  QString ringStageText_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  bool notRecorded_ = false;  // this run has no repair record
};

}  // namespace camfw
