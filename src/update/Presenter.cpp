#include "update/Presenter.h"

#include <syslog.h>

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <utility>

#include "io/ShownText.h"
#include "usb/MainQueue.h"

namespace camfw {
namespace {

// Until the run's outcome is known the ring stays short of full, whatever the label would round
// to: a full ring says the camera has been written and checked.
constexpr double kBeforeOutcome = 99.0;

// Set once at start-up by the command line, before any thread runs.
bool gTerminalWording = false;

// The window's texts that speak of its button, its window or its title, and the command line's
// own for the same thing.
constexpr std::pair<const char*, const char*> kTerminalKeys[] = {
    {"Status_Msg_Proceed_To_Update_Warning", "Cli_Msg_Proceed_To_Update_Warning"},
    {"Status_Msg_Repair_Needed", "Cli_Msg_Repair_Needed"},
    {"Status_Msg_No_Firmware_On_Camera", "Cli_Msg_No_Firmware_On_Camera"},
    {"Status_Msg_Update_Failed_Try_Again", "Cli_Msg_Update_Failed"},
    {"Alert_Camera_Removed_Informative", "Cli_Msg_Camera_Removed"},
};

QString L(const char* key) {
  if (gTerminalWording) {
    for (const auto& [window, terminal] : kTerminalKeys) {
      if (std::strcmp(key, window) == 0) {
        key = terminal;
        break;
      }
    }
  }
  return ui::localizedStringForKey(QString::fromLatin1(key), QString());
}

QString hex06(std::uint32_t v) { return QString::asprintf("%06X", v); }

double fraction(std::uint64_t done, std::uint64_t total) {
  return total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

}  // namespace

Presenter::Presenter(const CameraDiscovery& discovery) : discovery_(discovery) {}

void Presenter::useTerminalWording() { gTerminalWording = true; }

// --- status text, progress and layouts --------------------------------------------------------

void Presenter::setStatus(const QString& text) {
  view_.statusText = text;
  if (controls.progressText) controls.progressText->setStringValue(text);
  if (statusShown) statusShown(text);
}

void Presenter::update_status_text(const QString& text) {
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive, text] {
    if (alive.expired()) return;
    setStatus(text);
  });
}

void Presenter::update_progress_bar(float progress, const QString& statusText) {
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive, progress, statusText] {
    if (alive.expired()) return;
    setStatus(statusText);
    view_.percentage = progress;
    if (controls.myProgressView) {
      controls.myProgressView->setProgress(progress);
      controls.myProgressView->setNeedsDisplay(true);
    }
  });
}

void Presenter::resize_app_window(bool large, bool needButton) {
  view_.large = large;
  view_.needButton = needButton;
  if (layOut) layOut(large, needButton);
}

void Presenter::postResetStep() {
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive] {
    if (alive.expired()) return;
    resize_app_window(false, false);
    hideButton();
  });
}

void Presenter::showButton(const QString& title) {
  view_.buttonTitle = title;
  view_.buttonHidden = false;
  view_.buttonEnabled = true;
  if (ui::Button* button = controls.button_update) {
    button->setTitle(title);
    button->setHidden(false);
    button->setEnabled(true);
  }
}

void Presenter::hideButton() {
  view_.buttonEnabled = false;
  view_.buttonHidden = true;
  if (ui::Button* button = controls.button_update) {
    button->setEnabled(false);
    button->setHidden(true);
  }
}

void Presenter::disableButton() {
  view_.buttonEnabled = false;
  if (controls.button_update) controls.button_update->setEnabled(false);
}

void Presenter::leaveTryAgain() {
  tryAgain_ = false;
  view_.buttonTitle = L("Button_Update");
  if (ui::Button* button = controls.button_update) button->setTitle(view_.buttonTitle);
}

// --- start-up and verdicts --------------------------------------------------------------------

void Presenter::startUp() {
  resize_app_window(false, false);
  update_status_text(L("Status_Msg_Please_Connect_Your_Cam"));
  hideButton();
  view_.buttonTitle = L("Button_Update");
  if (ui::Button* button = controls.button_update) {
    button->setBezelStyle(ui::kBezelStyleTexturedSquare);
    button->setTitle(view_.buttonTitle);
  }
  view_.title = L("Application_Title");
  if (ui::Window* w = controls.window) w->setTitle(view_.title);
}

// A catalogue that could not be opened is said at once, not left for the first camera.
void Presenter::catalogueUnavailable() { update_status_text(catalogueUnavailableText()); }

QString Presenter::catalogueUnavailableText() const {
  const Catalogue& catalogue = discovery_.catalogue();
  if (catalogue.signatureRequired && !catalogue.packageError.empty()) {
    return L("Status_Msg_Catalogue_Refused").arg(QString::fromStdString(catalogue.packageError));
  }
  return L("Status_Msg_Catalogue_Unavailable");
}

void Presenter::showVerdict(ArrivalVerdict& verdict) {
  leaveTryAgain();
  if (verdict.offered()) {
    resize_app_window(false, true);
    showButton(L("Button_Update"));
    // The status lines, each also a line of the system log.
    QStringList lines;
    if (verdict.kind == VerdictKind::Repair) {
      lines << repairText(verdict.imageVersion);
    } else if (verdict.kind == VerdictKind::NoFirmware) {
      lines << L("Status_Msg_No_Firmware_On_Camera").arg(hex06(verdict.imageVersion));
    } else if (verdict.kind == VerdictKind::Differs) {
      lines << L("Status_Msg_Differs_From_Catalogue").arg(hex06(verdict.imageVersion));
    } else {
      lines << L("Status_Msg_Ready_To_Update").arg(verdict.productName)
            << L("Status_Msg_New_Firmware_Available").arg(hex06(verdict.imageVersion), hex06(verdict.deviceVersion));
    }
    for (const QString& line : lines) syslog(LOG_NOTICE, "%s", io::shownText(line).toUtf8().constData());
    verdict.text = lines.join(QLatin1Char('\n'));
  } else {
    resize_app_window(false, false);
    hideButton();
    switch (verdict.kind) {
      case VerdictKind::CatalogueUnavailable:
        verdict.text = catalogueUnavailableText();
        break;
      case VerdictKind::Unreadable:
        verdict.text = L("Status_Msg_Camera_Unreadable");
        break;
      case VerdictKind::NoImage:
        // Never "no newer firmware": the catalogue has nothing at all for this chip.
        verdict.text = L("Status_Msg_No_Image_For_Chip").arg(verdict.productName, hex06(verdict.deviceVersion));
        break;
      default:
        // One pass over the placeholders, so a product name holding "%2" stays as it is.
        verdict.text = gTerminalWording
                           ? L("Cli_Msg_Already_Up_To_Date").arg(verdict.productName, hex06(verdict.deviceVersion))
                           : L("Status_Msg_Already_Up_To_Date")
                                 .arg(verdict.productName, hex06(verdict.deviceVersion), L("Application_Title"));
        break;
    }
  }
  update_status_text(verdict.text);
}

void Presenter::askConfirmation(std::function<void()> start) {
  if (!alerts) return;
  std::unique_ptr<ui::Alert> alert = alerts->newAlert();
  alert->addButtonWithTitle(L("Button_OK"));
  alert->addButtonWithTitle(L("Button_Cancel"));
  alert->setMessageText(L("Status_Msg_Proceed_To_Update"));
  alert->setInformativeText(L("Status_Msg_Proceed_To_Update_Warning"));
  alert->setAlertStyle(ui::kAlertStyleQuestion);  // a question, not an error
  std::weak_ptr<char> alive = alive_;
  alert->beginSheetModalForWindow(controls.window, [alive, start = std::move(start)](int returnCode) {
    if (alive.expired()) return;
    if (returnCode == ui::kAlertFirstButtonReturn && start) start();
  });
}

void Presenter::cameraRemoved(bool updateRunning) {
  if (updateRunning) {
    if (alerts) {
      std::unique_ptr<ui::Alert> alert = alerts->newAlert();
      alert->addButtonWithTitle(L("Alert_Camera_Removed_Button"));
      alert->setMessageText(L("Alert_Camera_Removed_Message"));
      alert->setInformativeText(L("Alert_Camera_Removed_Informative"));
      alert->setAlertStyle(ui::kAlertStyleCritical);
      // The program goes on: the camera plugged in again is offered the repair, which its
      // record (written before the first byte) makes sure of. The button only closes the alert.
      alert->beginSheetModalForWindow(controls.window, [](int) {});
    }
  } else {
    leaveTryAgain();
    update_progress_bar(0.0f, L("Status_Msg_Please_Connect_Your_Cam"));
  }
  disableButton();
  postResetStep();
}

// --- a run ----------------------------------------------------------------------------------------

void Presenter::runStarting(const RunPlan& plan) {
  plan_ = plan;
  stage_ = plan.eeprom ? UpdateStage::EepromWrite : UpdateStage::Erase;
  tryAgain_ = false;
  notRecorded_ = false;
  ringStage_ = UpdateStage::None;  // the language may have changed since the last run
  hideButton();
  // The large layout from the start: the ring follows the erase as well.
  resize_app_window(true, true);
  setRing(0, ringText(plan.eeprom ? UpdateStage::EepromWrite : UpdateStage::Erase));
}

QString Presenter::stageText(UpdateStage stage) {
  const QString warning = L("Status_Msg_Update_In_Progress");
  switch (stage) {
    case UpdateStage::Erase:
      return L("Status_Msg_Stage_Erasing") + QLatin1Char('\n') + warning;
    case UpdateStage::Program:
    case UpdateStage::EepromWrite:
      return L("Status_Msg_Stage_Writing") + QLatin1Char('\n') + warning;
    case UpdateStage::Verify:
      return L("Status_Msg_Stage_Verifying") + QLatin1Char('\n') + warning;
    case UpdateStage::EepromVerify:
      return QStringLiteral("Verification in progress...");
    case UpdateStage::None:
      break;
  }
  return warning;
}

const char* Presenter::stageKey(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::Erase:
      return "Update_Stage_Erase";
    case UpdateStage::Program:
      return "Update_Stage_Program";
    case UpdateStage::Verify:
      return "Update_Stage_Verify";
    case UpdateStage::EepromWrite:
      return "Update_Stage_EEPROM_Write";
    case UpdateStage::EepromVerify:
      return "Update_Stage_EEPROM_Verify";
    case UpdateStage::None:
      break;
  }
  return nullptr;
}

QString Presenter::stageDoing(UpdateStage stage) {
  const char* key = stageKey(stage);
  return key ? L(key) : QString();
}

QString Presenter::repairText(std::uint32_t imageVersion) {
  return L("Status_Msg_Repair_Needed").arg(hex06(imageVersion));
}

QString Presenter::closeRefusedText() const {
  const QString doing = stageDoing(stage_);
  return doing.isEmpty() ? L("Status_Msg_Close_While_Updating") : L("Status_Msg_Close_While_Stage").arg(doing);
}

const QString& Presenter::ringText(UpdateStage stage) {
  if (ringStage_ != stage || ringStageText_.isEmpty()) {
    ringStage_ = stage;
    ringStageText_ = stageText(stage);
    if (notRecorded_) ringStageText_ += QLatin1Char('\n') + L("Status_Msg_Repair_Not_Recorded");
  }
  return ringStageText_;
}

QString Presenter::runNotRecorded() {
  notRecorded_ = true;
  ringStageText_.clear();  // the stage's text gets the sentence
  setRing(view_.percentage, ringText(stage_));
  return L("Status_Msg_Repair_Not_Recorded");
}

void Presenter::stageStarted(UpdateStage stage) {
  stage_ = stage;
  setRing(view_.percentage, ringText(stage));
}

void Presenter::stageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) {
  stage_ = stage;
  const double f = fraction(done, total);
  double before = 0, weight = 0, all = 0;
  if (plan_.eeprom) {
    all = static_cast<double>(plan_.writeRequests + plan_.readBackRequests);
    if (stage == UpdateStage::EepromWrite) {
      weight = static_cast<double>(plan_.writeRequests);
    } else {
      before = static_cast<double>(plan_.writeRequests);
      weight = static_cast<double>(plan_.readBackRequests);
    }
  } else {
    const double e = static_cast<double>(plan_.eraseRequests);
    const double p = static_cast<double>(plan_.programRequests);
    const double v = static_cast<double>(plan_.verifyRequests);
    all = e + p + v;
    if (stage == UpdateStage::Erase) {
      weight = e;
    } else if (stage == UpdateStage::Program) {
      before = e;
      weight = p;
    } else {
      before = e + p;
      weight = v;
    }
  }
  const double percent = all > 0 ? (before + weight * f) / all * 100.0 : 0.0;
  setRing(std::min(percent, kBeforeOutcome), ringText(stage));
}

// The EEPROM is written again from its start, so the ring goes back with it.
void Presenter::eepromRetrying() { setRing(0, QStringLiteral("Verification failed. Re-trying update.")); }

void Presenter::eepromVerified() { setStatus(QStringLiteral("process completed")); }

void Presenter::eepromFinished() {
  setRing(view_.percentage, QStringLiteral("Firmware update completed. please reconnect your device."));
}

QString Presenter::runFinished(const UpdateOutcome& outcome, bool cameraAttached) {
  stage_ = UpdateStage::None;
  if (outcome.completed) {
    const QString text = outcome.eeprom ? QStringLiteral("Firmware update completed. Please reconnect your device. ")
                                        : L("Status_Msg_Update_Completed").arg(hex06(outcome.version));
    setRing(100, text);
    return text;
  }
  // With the camera still attached the button offers the next try; without it, plugging it in
  // again does.
  QString text = L(cameraAttached ? "Status_Msg_Update_Failed_Try_Again" : "Status_Msg_Update_Failed")
                     .arg(stageDoing(outcome.failedStage));
  if (outcome.notRecorded) text += QLatin1Char('\n') + L("Status_Msg_Repair_Not_Recorded");
  // No ring after a failure: a full or part ring beside it would say something was achieved.
  setRing(0, text);
  if (cameraAttached) {
    // The offer's layout: the text raised above the button, which the large layout would cover.
    resize_app_window(false, true);
    tryAgain_ = true;
    showButton(L("Button_Try_Again"));
  }
  return text;
}

void Presenter::setRing(double percent, const QString& text) {
  view_.percentage = percent;
  // The label is given its text only when that changed; between stages only the ring moves.
  if (view_.statusText != text) setStatus(text);
  if (controls.myProgressView) {
    controls.myProgressView->setProgress(static_cast<float>(percent));
    controls.myProgressView->setNeedsDisplay(true);
  }
}

// Named as libusb names the failure on Linux, where the user can look it up; the host-stack
// code itself is kept for the JSON documents. A request that got no answer is what libusb
// reports as a time-out; a short reply is no libusb error (the transfer ends early).
QString Presenter::statusName(usb::IOReturn status) {
  switch (status) {
    case usb::kIOReturnNoDevice:
      return QStringLiteral("no device (LIBUSB_ERROR_NO_DEVICE)");
    case usb::kIOReturnNotReady:
    case usb::kIOReturnNotOpen:
      return QStringLiteral("camera not open (LIBUSB_ERROR_NO_DEVICE)");
    case usb::kIOReturnTimeout:
      return QStringLiteral("timed out (LIBUSB_ERROR_TIMEOUT)");
    case usb::kIOReturnNotResponding:
      return QStringLiteral("no answer (LIBUSB_ERROR_TIMEOUT)");
    case usb::kIOReturnIOError:
      return QStringLiteral("input/output error (LIBUSB_ERROR_IO)");
    case usb::kIOUSBPipeStalled:
      return QStringLiteral("request refused by the camera (LIBUSB_ERROR_PIPE)");
    case usb::kIOReturnUnderrun:
      return QStringLiteral("short reply, fewer bytes than asked for");
    case usb::kIOReturnOverrun:
      return QStringLiteral("overflow (LIBUSB_ERROR_OVERFLOW)");
    case usb::kIOReturnNotPermitted:
    case usb::kIOReturnNotPrivileged:
      return QStringLiteral("access denied (LIBUSB_ERROR_ACCESS)");
    case usb::kIOReturnExclusiveAccess:
    case usb::kIOReturnBusy:
      return QStringLiteral("resource busy (LIBUSB_ERROR_BUSY)");
    case usb::kIOReturnAborted:
      return QStringLiteral("interrupted (LIBUSB_ERROR_INTERRUPTED)");
    case usb::kIOReturnNoMemory:
      return QStringLiteral("out of memory (LIBUSB_ERROR_NO_MEM)");
    case usb::kIOReturnBadArgument:
      return QStringLiteral("invalid parameter (LIBUSB_ERROR_INVALID_PARAM)");
    case usb::kIOReturnNotFound:
      return QStringLiteral("not found (LIBUSB_ERROR_NOT_FOUND)");
    case usb::kIOReturnUnsupported:
      return QStringLiteral("not supported (LIBUSB_ERROR_NOT_SUPPORTED)");
    case usb::kIOReturnError:
      return QStringLiteral("other error (LIBUSB_ERROR_OTHER)");
    default:
      return QString();
  }
}

QString Presenter::failureContext(const UpdateOutcome& outcome) {
  if (outcome.completed) return QString();
  // Whole texts in the user's language; the address and the libusb error name stay as they are.
  const bool at = outcome.failedAddress.has_value();
  const QString address = at ? QStringLiteral("%1").arg(*outcome.failedAddress, 6, 16, QLatin1Char('0')) : QString();
  const bool failed = outcome.failedStatus != usb::kIOReturnSuccess;
  QString name;
  if (failed) {
    name = statusName(outcome.failedStatus);
    if (name.isEmpty()) name = L("Cli_Failure_Unknown_Error");
  }
  if (outcome.removed) return at ? L("Cli_Failure_Removed_At").arg(address) : L("Cli_Failure_Removed");
  const bool eeprom = outcome.eeprom;
  switch (outcome.readBack) {
    case UpdateOutcome::ReadBack::Differed:
      if (at) return L(eeprom ? "Cli_Failure_Eeprom_Differed_At" : "Cli_Failure_Flash_Differed_At").arg(address);
      return L(eeprom ? "Cli_Failure_Eeprom_Differed" : "Cli_Failure_Flash_Differed");
    case UpdateOutcome::ReadBack::Unreadable:
      if (at && failed) {
        return L(eeprom ? "Cli_Failure_Eeprom_Unreadable_At_Status" : "Cli_Failure_Flash_Unreadable_At_Status")
            .arg(address, name);
      }
      if (at) return L(eeprom ? "Cli_Failure_Eeprom_Unreadable_At" : "Cli_Failure_Flash_Unreadable_At").arg(address);
      if (failed) {
        return L(eeprom ? "Cli_Failure_Eeprom_Unreadable_Status" : "Cli_Failure_Flash_Unreadable_Status").arg(name);
      }
      return L(eeprom ? "Cli_Failure_Eeprom_Unreadable" : "Cli_Failure_Flash_Unreadable");
    case UpdateOutcome::ReadBack::Fine:
      break;
  }
  if (failed) return at ? L("Cli_Failure_Request_At").arg(name, address) : L("Cli_Failure_Request").arg(name);
  if (at) return L("Cli_Failure_Content_At").arg(address);
  return QString();
}

QString Presenter::failureSummary(const UpdateOutcome& outcome) {
  const QString stage = QString::fromLatin1(stageName(outcome.failedStage));
  const QString doing = stageDoing(outcome.failedStage);
  // One pass over the placeholders: a camera's refusal holding "%1" stays as it is.
  if (outcome.failedStage == UpdateStage::Erase && !outcome.refusal.empty()) {
    return L("Cli_Failure_Stage_Refused").arg(stage, doing, QString::fromStdString(outcome.refusal));
  }
  if (const QString context = failureContext(outcome); !context.isEmpty()) {
    return L("Cli_Failure_Stage_Context").arg(stage, doing, context);
  }
  return L("Cli_Failure_Stage").arg(stage, doing);
}

}  // namespace camfw
