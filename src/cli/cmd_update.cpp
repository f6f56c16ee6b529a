// camfw update: evaluates the attached camera as the window does on its arrival, asks for
// confirmation, and runs the same update pipeline on the same queue, with a progress bar per
// stage. Exit status 0 only when the update completed and its verification passed (or when the
// camera is already up to date); 1 otherwise, naming the stage that failed.
#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/CameraChoice.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EepromCamera.h"
#include "cli/TerminalUi.h"
#include "cli/UpdateReport.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "discovery/CameraText.h"
#include "io/ShownText.h"
#include "package/Catalogue.h"
#include "package/CatalogueTrust.h"
#include "package/FirmwareInfo.h"
#include "package/ImageFile.h"
#include "update/UpdateDelegate.h"
#include "usb/MainQueue.h"
#include "usb/UsbHost.h"

namespace camfw::cli {
namespace {

constexpr const char* kUsage =
    "usage: camfw update [--yes] [--json] [--resources DIR] [--passphrase-file FILE]\n"
    "                    [--trusted-key FILE]... [--allow-older-catalogue]\n"
    "                    [--simulate CAMERA]... [--reinstall] [--repair] [--device DEVICE] [--all]\n"
    "                    [--family eeprom --image NAME]\n"
    "\n"
    "Checks the attached camera against the firmware catalogue as the updater window does, and\n"
    "when newer firmware is available, installs it: erase, write and verify for serial-flash\n"
    "cameras; write, verify and finish for EEPROM cameras. Do not unplug the camera meanwhile.\n"
    "\n"
    "  --yes                   update without asking (needed when no terminal can ask)\n"
    "  --all                   every attached serial-flash camera that is offered an update or a\n"
    "                          repair (with --device: every one it matches), all at once, one\n"
    "                          line each; asks once for all of them\n"
    "  --json                  one JSON document on standard output\n"
    "  --resources DIR         the catalogue and strings (default: installed)\n"
    "  --passphrase-file FILE  the catalogue package's passphrase setting (default: installed)\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "  --reinstall             write the catalogue image even when the camera reports the same\n"
    "                          or a newer version\n"
    "  --repair                write the camera again when an unfinished update of a camera\n"
    "                          with its ids and chip is recorded, on whatever port it was\n"
    "  --device DEVICE         the camera to use when several are attached:\n" CAMFW_DEVICE_FORMS_HELP
        CAMFW_TRUST_OPTIONS_HELP
    "  --family eeprom         update the attached EEPROM camera ...\n"
    "  --image NAME            ... with the catalogue image of this name\n"
    "\n"
    "With several cameras of the family attached, nothing is written until --device names one.\n"
    "Exit status: 0 updated (or already up to date), 1 not updated, 2 usage error.\n";

constexpr const char* kInstallUsage =
    "usage: camfw install FILE [--yes] [--json] [--device DEVICE] [--simulate CAMERA]...\n"
    "\n"
    "Writes the serial-flash firmware image FILE into the attached camera, as 'camfw update'\n"
    "writes the catalogue's: the camera is judged, the update confirmed, recorded until it has\n"
    "verified, and read back. FILE must be meant for this camera: the vendor and product ids in\n"
    "its header must be the camera's, and its chip type that of the firmware the camera carries;\n"
    "otherwise nothing is written. It is written whatever its version.\n"
    "\n"
    "  --yes                   install without asking (needed when no terminal can ask)\n"
    "  --json                  one JSON document on standard output\n"
    "  --device DEVICE         the camera to use when several are attached:\n" CAMFW_DEVICE_FORMS_HELP
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable)\n"
    "  --trusted-key FILE      a minisign public key that may sign the file's manifest (repeatable),\n"
    "                          besides the *.pub files of the installed trusted-keys folder\n"
    "\n"
    "With a trusted key installed or given, FILE is written only when FILE.json beside it, signed\n"
    "by a trusted key in FILE.json.minisig, lists it (as Opt/NAME) with its size and SHA-256.\n"
    "Exit status: 0 installed and verified, 1 not installed, 2 usage error.\n";

constexpr int kExitInterrupted = 130;

// The image file given to `camfw install`, as its header describes it.
struct NamedImage {
  std::string file;  // as given
  QString name;      // its file name
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::int32_t chipType = 0;
  std::uint32_t version = 0;
};

// The delegate's events as the terminal shows them: a progress bar per stage.
class CommandEvents final : public DelegateEvents {
 public:
  explicit CommandEvents(Terminal& terminal) : terminal_(terminal) {}
  std::function<void(const UpdateOutcome&)> finished;
  int silentDevices = 0;

  void onDeviceSilent(const usb::DeviceInfo&) override { ++silentDevices; }
  void onStageStarted(UpdateStage stage) override { terminal_.beginStage(stageLabel(stage)); }
  void onStageProgress(UpdateStage, std::uint64_t done, std::uint64_t total) override {
    terminal_.progress(done, total);
  }
  void onRunNotRecorded(const QString& text, const std::string& why) override {
    terminal_.warn(QStringLiteral("camfw: %1 (%2)").arg(text, QString::fromStdString(why)));
  }
  void onRunNotInHistory(const std::string& why) override {
    terminal_.warn(QStringLiteral("camfw: the run is not in the history (%1)").arg(QString::fromStdString(why)));
  }
  void onUpdateFinished(const UpdateOutcome& outcome) override {
    terminal_.endStage();
    if (finished) finished(outcome);
  }

 private:
  Terminal& terminal_;
};

struct UpdateFlags {
  bool yes = false;
  bool reinstall = false;
  bool repair = false;
};

class UpdateCommand {
 public:
  UpdateCommand(const CommonOptions& options, UpdateFlags flags, std::optional<std::string> eepromImage,
                std::optional<NamedImage> named = std::nullopt)
      : options_(options),
        flags_(flags),
        eepromImage_(std::move(eepromImage)),
        named_(std::move(named)),
        terminal_(options.json),
        status_(terminal_),
        alerts_(terminal_),
        events_(terminal_) {
    delegate_.events = &events_;
    const bool yes = flags.yes;
    alerts_.assumeYes = yes;
    report_.eeprom = eepromImage_.has_value();
  }

  // `resourceCatalogue`: the catalogue is the resource folder's (not the named image of
  // `camfw install`), and its package may ask for the passphrase.
  int run(bool resourceCatalogue = true) {
    UpdateDelegate& d = delegate_;
    d.alerts = &alerts_;
    // No window: the status texts the presenter shows are printed once the update runs.
    d.presenter().statusShown = [this](const QString& text) { status_.show(text); };
    d.launchOptions.catalogue.resourceDir = resourceDir(options_);
    if (resourceCatalogue) d.launchOptions.catalogue.passphraseSource = passphraseSource(options_);
    applyTrust(options_, &d.launchOptions.catalogue);
    d.launchOptions.catalogue.recordRelease = true;
    d.launchOptions.repairAnyPort = flags_.repair;
    d.launchOptions.onlyDevice = onlyDevice;
    d.launchOptions.namedImage = namedImage;
    events_.finished = [this](const UpdateOutcome& outcome) { onFinished(outcome); };
    alerts_.answered = [this](int code, bool noTerminal) { onAnswered(code, noTerminal); };

    // Start-up as in the window: the attached cameras are judged through the arrival path.
    d.applicationDidFinishLaunching();
    device::finishConsoleLogLine();
    // The verdict's texts were posted during start-up; decide once they have been shown.
    postToMain([this] { decide(); });
    const int status = QCoreApplication::exec();
    interrupts_.reset();
    return status;
  }

  const Report& report() const { return report_; }
  std::optional<DeviceSelector> eepromDevice;   // --device, for the EEPROM family
  std::optional<std::uint64_t> onlyDevice;      // the serial-flash camera chosen among the attached
  std::shared_ptr<const Catalogue> namedImage;  // camfw install: the image file as the catalogue

 private:
  void end(int status, const QString& result, const QString& message, bool asError) {
    report_.result = result;
    report_.message = message;
    if (!message.isEmpty()) {
      if (asError) {
        terminal_.warn(commandName() + QStringLiteral(": ") + message);
      } else {
        terminal_.line(message);
      }
    }
    QCoreApplication::exit(status);
  }

  void decide() {
    // With the catalogue unopened there is nothing to compare a camera with: never "up to date".
    if (!delegate_.catalogueError().empty()) {
      end(kExitFailed, QStringLiteral("error"),
          text("Cli_Err_Catalogue_Unopened").arg(QString::fromStdString(delegate_.catalogueError())), true);
      return;
    }
    if (eepromImage_) {
      decideEeprom();
    } else {
      decideSerialFlash();
    }
  }

  void decideSerialFlash() {
    UpdateDelegate& d = delegate_;
    if (!d.lastVerdict) {
      report_.verdict = QStringLiteral("no-camera");
      end(kExitFailed, QStringLiteral("no-camera"),
          text(events_.silentDevices > 0 ? "Cli_Err_No_Camera_Silent" : "Cli_Err_No_Camera"), true);
      return;
    }
    const ArrivalVerdict& v = *d.lastVerdict;
    report_.device = v.device;
    if (v.kind == VerdictKind::Unreadable) {
      terminal_.line(v.text);
      end(kExitFailed, QStringLiteral("unreadable"),
          text("Cli_Err_Unreadable")
              .arg(v.device.vid, 4, 16, QLatin1Char('0'))
              .arg(v.device.pid, 4, 16, QLatin1Char('0')),
          true);
      return;
    }
    if (v.kind != VerdictKind::NoFirmware) report_.cameraVersion = v.deviceVersion;
    report_.product = v.productName;
    if (v.imageSelected) {
      report_.imageVersion = v.imageVersion;
      if (v.binIndex >= 0 && static_cast<std::size_t>(v.binIndex) < d.UnzippedBinFileNames().size()) {
        report_.imageName = QString::fromStdString(d.UnzippedBinFileNames()[static_cast<std::size_t>(v.binIndex)]);
      }
    }
    const QString chip = QStringLiteral("0x%1%2")
                             .arg(v.chipID, 2, 16, QLatin1Char('0'))
                             .arg(v.chipModel.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(v.chipModel));
    // One pass over the placeholders: a product name holding "%2" stays as it is.
    terminal_.line(text("Cli_Line_Camera")
                       .arg(v.productName, idsText(v.device.vid, v.device.pid), chip,
                            v.kind == VerdictKind::NoFirmware ? text("Cli_Word_No_Firmware") : hex06(v.deviceVersion)));
    if (!report_.imageName.isEmpty()) {
      terminal_.line(text(named_ ? "Cli_Line_Image_File" : "Cli_Line_Catalogue_Image")
                         .arg(report_.imageName, hex06(v.imageVersion)));
    }
    if (named_) {
      decideNamedImage(v);
      return;
    }
    terminal_.line(v.text);
    if (flags_.repair && v.kind != VerdictKind::Repair) {
      terminal_.line(text("Cli_Msg_No_Repair_Recorded"));
    }
    if (v.offered()) {
      report_.verdict = v.kind == VerdictKind::Repair       ? QStringLiteral("repair")
                        : v.kind == VerdictKind::NoFirmware ? QStringLiteral("no-firmware")
                        : v.kind == VerdictKind::Differs    ? QStringLiteral("differs")
                                                            : QStringLiteral("offered");
      d.Patch_Firmware(nullptr);  // the confirmation, as the window's button asks it
      return;
    }
    if (v.imageSelected && flags_.reinstall) {
      report_.verdict = QStringLiteral("reinstall");
      terminal_.line(text("Cli_Msg_Reinstalling").arg(hex06(v.imageVersion)));
      d.deviceEstablished = true;  // as an offer would: the camera is the one to write
      d.Patch_Firmware(nullptr);
      return;
    }
    if (v.imageSelected) {
      report_.verdict = QStringLiteral("up-to-date");
      end(kExitOk, QStringLiteral("up-to-date"), text("Cli_Msg_Nothing_To_Do"), false);
      return;
    }
    report_.verdict = QStringLiteral("no-image");
    const QString why = v.chipModel.isEmpty()
                            ? text("Cli_Err_No_Image_For_Chip_Id").arg(v.chipID, 2, 16, QLatin1Char('0'))
                            : text("Cli_Err_No_Image_For_Chip").arg(v.chipModel);
    end(kExitFailed, QStringLiteral("no-image"), why, true);
  }

  // camfw install: the file is written only into a camera it is meant for, and there is no
  // override: a wrong image leaves a camera that does not start.
  void decideNamedImage(const ArrivalVerdict& v) {
    UpdateDelegate& d = delegate_;
    const NamedImage& image = *named_;
    const auto refuse = [this](const QString& why) { end(kExitFailed, QStringLiteral("refused"), why, true); };
    if (v.device.vid != image.vid || v.device.pid != image.pid) {
      refuse(text("Cli_Err_Refused_Ids")
                 .arg(image.name, idsText(image.vid, image.pid), idsText(v.device.vid, v.device.pid)));
      return;
    }
    if (v.chipModel.isEmpty()) {
      refuse(text("Cli_Err_Refused_Unknown_Chip").arg(v.chipID, 2, 16, QLatin1Char('0')));
      return;
    }
    // The camera's own firmware says which chip type its boot header has; without it there is
    // nothing to hold the file against (the catalogue's image is chosen by the chip itself).
    if (!d.myHardware || d.myHardware->firmwareHeaderState() != SflashHeaderState::Read) {
      refuse(text("Cli_Err_Refused_No_Header").arg(image.name));
      return;
    }
    const std::int32_t cameraChipType = d.myHardware->firmwareInfo().ChipType;
    if (cameraChipType != image.chipType) {
      refuse(text("Cli_Err_Refused_Chip_Type").arg(image.name).arg(image.chipType).arg(cameraChipType));
      return;
    }
    report_.verdict = v.kind == VerdictKind::Repair ? QStringLiteral("repair") : QStringLiteral("offered");
    terminal_.line(text("Cli_Msg_Installing")
                       .arg(image.name, hex06(image.version), idsText(image.vid, image.pid))
                       .arg(image.chipType));
    d.deviceEstablished = true;  // the camera to write, as an offer would make it
    d.Patch_Firmware(nullptr);
  }

  void decideEeprom() {
    UpdateDelegate& d = delegate_;
    const QString name = QString::fromStdString(*eepromImage_);
    std::int32_t index = -1;
    for (std::size_t i = 0; i < d.UnzippedBinFileNames().size() && i < d.UnzippedBinFileData().size(); ++i) {
      if (d.UnzippedBinFileNames()[i] == *eepromImage_) index = static_cast<std::int32_t>(i);
    }
    report_.imageName = name;
    if (index < 0) {
      QString names;
      for (const std::string& n : d.UnzippedBinFileNames())
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(n);
      report_.verdict = QStringLiteral("no-image");
      end(kExitFailed, QStringLiteral("no-image"),
          text("Cli_Err_No_Image_Named").arg(name, names.isEmpty() ? text("Cli_Word_No_Images") : names), true);
      return;
    }
    // The EEPROM camera does not answer the chip-id exchange, so the arrival passed over it.
    if (!d.myHardware) d.myHardware = std::make_shared<kvHardwareLib>();
    const EepromCameraChoice choice =
        chooseEepromCamera(*d.myHardware, eepromDevice, text("Cli_Choice_Nothing_Written"));
    if (!choice.camera) {
      const QString result = choice.several ? QStringLiteral("ambiguous") : QStringLiteral("no-camera");
      report_.verdict = result;
      end(kExitFailed, result, choice.why, true);
      return;
    }
    const std::optional<usb::DeviceInfo>& camera = choice.camera;
    std::string why;
    const std::shared_ptr<const std::vector<std::uint8_t>> image =
        catalogueImage(d.UnzippedBinFileData(), d.UnzippedBinFileSources(), static_cast<std::size_t>(index), &why);
    if (!image) {
      report_.verdict = QStringLiteral("no-image");
      end(kExitFailed, QStringLiteral("no-image"),
          QString::fromStdString(why) + QStringLiteral("; nothing was written"), true);
      return;
    }
    const std::uint32_t imageVersion = eeprom::imageVersion(*image);
    d.binIndex = index;
    d.binVersion = imageVersion;
    d.deviceEstablished = true;
    d.connectedDevice = *camera;  // its removal counts, and the run's record names it and its port
    const std::uint32_t cameraVersion = d.myHardware->GetFirmwareVersion();
    d.cameraVersionBefore = cameraVersion;
    const QString product = d.removeEndSpaceFrom(cameraText(d.myHardware->GetProductString()));
    const std::optional<RepairRecord> record =
        d.repairStore().findEeprom(camera->vid, camera->pid, camera->location, flags_.repair);
    if (record) {
      d.lastVerdict = ArrivalVerdict{};
      d.lastVerdict->repair = record;  // a verified run removes this record too
      report_.verdict = QStringLiteral("repair");
    } else {
      report_.verdict = QStringLiteral("selected");
    }
    report_.cameraVersion = cameraVersion;
    report_.imageVersion = imageVersion;
    report_.product = product;
    report_.device = *camera;
    terminal_.line(text("Cli_Line_Eeprom_Camera")
                       .arg(product)
                       .arg(camera->vid, 4, 16, QLatin1Char('0'))
                       .arg(camera->pid, 4, 16, QLatin1Char('0'))
                       .arg(hex06(cameraVersion)));
    terminal_.line(text("Cli_Line_Catalogue_Image_Size").arg(name, hex06(imageVersion)).arg(image->size()));
    if (record) {
      terminal_.line(Presenter::repairText(imageVersion));
    }
    d.beginUpdateConfirmation([&d] { d.execute(); });
  }

  void onAnswered(int code, bool noTerminal) {
    if (code == ui::kAlertFirstButtonReturn) {
      report_.written = true;
      status_.printing = true;
      interrupts_ = std::make_unique<InterruptWatch>([this] { onFirstInterrupt(); }, [this] { onSecondInterrupt(); });
      return;
    }
    if (noTerminal) {
      end(kExitFailed, QStringLiteral("refused"), text("Cli_Err_No_Terminal_To_Confirm"), true);
      return;
    }
    end(kExitFailed, QStringLiteral("cancelled"), text("Cli_Msg_Update_Cancelled"), false);
  }

  void onFirstInterrupt() { terminal_.warn(text("Cli_Msg_Interrupt_Warning")); }

  void onSecondInterrupt() {
    report_.result = QStringLiteral("interrupted");
    report_.message = text("Cli_Err_Interrupted").arg(againCommand());
    terminal_.warn(commandName() + QStringLiteral(": ") + report_.message);
    if (options_.json) printJson(report_.json());
    saveSimulatedCameras();
    std::fflush(stdout);
    std::fflush(stderr);
    // The update queue is still inside a transfer: end at once rather than unwinding under it.
    std::_Exit(kExitInterrupted);
  }

  void onFinished(const UpdateOutcome& outcome) {
    report_.executionTime = outcome.executionTime;
    report_.retries = outcome.retries;
    if (outcome.completed) {
      end(kExitOk, QStringLiteral("completed"),
          text("Cli_Msg_Update_Completed_In").arg(outcome.executionTime, 0, 'f', 1), false);
      return;
    }
    report_.stage = outcome.failedStage;
    const QString summary = Presenter::failureSummary(outcome);
    if (outcome.failedStatus != usb::kIOReturnSuccess) report_.usbStatus = outcome.failedStatus;
    report_.address = outcome.failedAddress;
    // One pass over the placeholders: a summary holding "%2" stays as it is.
    const QString message =
        text(alerts_.removalAlertShown && !outcome.removed ? "Cli_Err_Failed_Removed_Again" : "Cli_Err_Failed_Again")
            .arg(summary, againCommand());
    end(kExitFailed, QStringLiteral("failed"), message, true);
  }

  QString commandName() const { return named_ ? QStringLiteral("camfw install") : QStringLiteral("camfw update"); }

  // The command that writes this camera again: an EEPROM camera needs its image named.
  QString againCommand() const {
    if (named_) return QStringLiteral("camfw install %1").arg(QString::fromStdString(named_->file));
    if (!eepromImage_) return QStringLiteral("camfw update");
    return QStringLiteral("camfw update --family eeprom --image %1").arg(QString::fromStdString(*eepromImage_));
  }

  CommonOptions options_;
  UpdateFlags flags_;
  std::optional<std::string> eepromImage_;
  std::optional<NamedImage> named_;
  Terminal terminal_;
  TerminalStatus status_;
  TerminalAlertFactory alerts_;
  Report report_;
  std::unique_ptr<InterruptWatch> interrupts_;
  CommandEvents events_;
  UpdateDelegate delegate_;  // last: it goes first, waiting for its runs, while the rest still stands
};

}  // namespace

int cmd_update(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  UpdateFlags flags;
  flags.yes = a.flag("yes");
  flags.reinstall = a.flag("reinstall");
  flags.repair = a.flag("repair");
  const bool all = a.flag("all");
  CommonOptions options = a.common(true, true);
  a.trust(&options);
  std::string error;
  const std::optional<FamilyOptions> family = takeFamilyOptions(a, &error);
  if (!family) return usageError(error, "update");
  std::vector<std::string> positional;
  if (!a.finish(&positional, &error)) return usageError(error, "update");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "update");
  const bool eeprom = family->eeprom;
  if (all) {
    if (eeprom)
      return usageError("--all updates the serial-flash cameras; an EEPROM camera is updated by itself", "update");
    return updateAll(UpdateAllOptions{options, flags.yes, flags.reinstall, flags.repair, family->device});
  }
  const std::optional<std::string> image = eeprom ? std::optional<std::string>(family->image) : std::nullopt;

  // Before any camera was looked at: the message, and under --json still the one document.
  const auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "camfw update: %s\n", io::shownText(message).c_str());
    if (options.json) {
      Report report;
      report.eeprom = eeprom;
      report.result = QStringLiteral("error");
      report.message = QString::fromStdString(message);
      printJson(report.json());
    }
    return kExitFailed;
  };
  if (!checkResourceDir(options, &error) || !readTrustedKeys(&options, &error) ||
      !checkPassphraseFile(options, &error) || !installHost(options, &error)) {
    return fail(error);
  }
  // The connection's error lines are diagnostics: standard output is for the user (or the JSON).
  device::setConsoleLogStream(stderr);

  // A reader of the output that goes away (`camfw update --yes | head -n 1`) must not end the
  // program between erase and program: its lines then go nowhere and the update runs to its end.
  std::signal(SIGPIPE, SIG_IGN);

  // The serial-flash camera is chosen before start-up judges any: the arrival then looks at that
  // one attachment alone, so that neither another camera nor one plugged in meanwhile is written.
  std::optional<std::uint64_t> onlyDevice;
  if (!eeprom) {
    kvHardwareLib probe;
    const CameraChoice choice =
        chooseCamera(probe, Family::SerialFlash, family->device, text("Cli_Choice_Nothing_Written"), false);
    if (!choice.camera) {
      Report report;
      report.result = choice.several ? QStringLiteral("ambiguous") : QStringLiteral("no-camera");
      report.verdict = report.result;
      report.message = choice.why;
      std::fprintf(stderr, "camfw update: %s\n", io::shownLines(choice.why).toLocal8Bit().constData());
      if (options.json) printJson(report.json());
      return kExitFailed;
    }
    onlyDevice = choice.camera->device.id;
  }

  int status = kExitFailed;
  Report report;
  {
    UpdateCommand command(options, flags, eeprom ? image : std::nullopt);
    command.eepromDevice = family->device;
    command.onlyDevice = onlyDevice;
    status = command.run();
    report = command.report();
  }
  if (options.json) printJson(report.json());
  return status;
}

int cmd_install(std::vector<std::string> args) {
  Args a(std::move(args), kInstallUsage);
  if (a.help()) {
    std::fputs(kInstallUsage, stdout);
    return kExitOk;
  }
  UpdateFlags flags;
  flags.yes = a.flag("yes");
  std::optional<DeviceSelector> device;
  std::string error;
  if (!takeDeviceOption(a, &device, &error)) return usageError(error, "install");
  CommonOptions options = a.common(true, true);
  a.trust(&options);
  std::vector<std::string> positional;
  if (!a.finish(&positional, &error)) return usageError(error, "install");
  if (!options.resources.empty() || options.passphraseFile) {
    return usageError("install writes the file it is given, from no catalogue", "install");
  }
  if (positional.size() != 1) return usageError("one image file is needed", "install");
  const std::string file = positional.front();
  const std::string shownFile = io::shownText(file);  // as the user's text is shown

  const auto fail = [&](const std::string& said, const char* result) {
    const std::string message = io::shownText(said);  // it names the user's files
    std::fprintf(stderr, "camfw install: %s\n", message.c_str());
    if (options.json) {
      Report report;
      report.result = QString::fromLatin1(result);
      report.message = QString::fromStdString(message);
      printJson(report.json());
    }
    return kExitFailed;
  };
  // The file is read once, bounded as a catalogue image is, and judged by its own header.
  std::vector<std::uint8_t> bytes;
  if (!package::readImageFile(file, &bytes, &error)) return fail(shownFile + ": " + error, "error");
  HXM4_FW_INFO info{};
  const fwinfo::Refusal refusal =
      bytes.size() < 4 ? fwinfo::Refusal::HeaderMissing
                       : fwinfo::readImageFirmwareInfo(info, std::span<const std::uint8_t>(bytes).subspan(4));
  if (refusal != fwinfo::Refusal::None) {
    if (eepromImageVersion(bytes)) {
      return fail(file +
                      " is an EEPROM camera's image, which names no camera to check it against; EEPROM cameras "
                      "are updated from the catalogue (camfw update --family eeprom --image NAME)",
                  "refused");
    }
    return fail(shownFile + " is no serial-flash firmware image: " +
                    (bytes.size() < 4 ? std::string("it is shorter than its 4-byte prefix")
                                      : fwinfo::describeRefusal(refusal, info, bytes.size() - 4)),
                "refused");
  }
  // With a trusted key, the file must be listed, with its size and SHA-256, in a manifest beside
  // it signed by a trusted key: FILE.json and FILE.json.minisig. The bytes checked are the bytes
  // written.
  if (!readTrustedKeys(&options, &error)) return fail(error, "error");
  if (options.trust.loaded.required()) {
    const std::string manifest = file + ".json";
    package::VerifiedManifest verified;
    if (!package::verifyManifestFile(manifest, manifest + ".minisig", options.trust.loaded, &verified, &error)) {
      return fail(error + "; with a trusted key installed, an image file is installed only with its signed manifest",
                  "refused");
    }
    const std::string listedName = "Opt/" + std::filesystem::path(file).filename().string();
    const package::ManifestFile* listed = verified.manifest.find(listedName);
    if (!listed) return fail(io::shownText(manifest + " does not list " + listedName), "refused");
    if (listed->size != bytes.size() || listed->sha256 != package::sha256Of(bytes.data(), bytes.size())) {
      return fail(io::shownText(file + " is not the file " + manifest + " lists (its size or SHA-256 differs)"),
                  "refused");
    }
  }
  NamedImage named;
  named.file = shownFile;
  named.name = QString::fromStdString(io::shownText(std::filesystem::path(file).filename().string()));
  named.vid = info.UserSpaceData.VID;
  named.pid = info.UserSpaceData.PID;
  named.chipType = info.ChipType;
  named.version = info.UserSpaceData.FirmwareVersion;
  auto catalogue = std::make_shared<Catalogue>();
  catalogue->source = CatalogueSource::Opt;
  catalogue->present = true;
  catalogue->forceUpdate = true;  // the user named the file: written whatever its version
  BinFileInfo entry;
  entry.setVID(named.vid);
  entry.setPID(named.pid);
  entry.setFirmwareVersion(static_cast<std::int32_t>(named.version));
  catalogue->UnzippedBinFileNames.push_back(named.name.toStdString());
  catalogue->UnzippedBinFileByteLengths.push_back(bytes.size());
  catalogue->UnzippedBinFileData.push_back(std::move(bytes));
  catalogue->myDevicesInfo.emplace_back(entry);

  if (!installHost(options, &error)) return fail(error, "error");
  device::setConsoleLogStream(stderr);
  std::signal(SIGPIPE, SIG_IGN);  // as for update: a reader that goes away never stops a run
  kvHardwareLib probe;
  const CameraChoice choice =
      chooseCamera(probe, Family::SerialFlash, device, text("Cli_Choice_Nothing_Written"), false);
  if (!choice.camera) {
    Report report;
    report.result = choice.several ? QStringLiteral("ambiguous") : QStringLiteral("no-camera");
    report.verdict = report.result;
    report.message = choice.why;
    std::fprintf(stderr, "camfw install: %s\n", choice.why.toLocal8Bit().constData());
    if (options.json) printJson(report.json());
    return kExitFailed;
  }

  int status = kExitFailed;
  Report report;
  {
    UpdateCommand command(options, flags, std::nullopt, named);
    command.onlyDevice = choice.camera->device.id;
    command.namedImage = catalogue;
    status = command.run(false);
    report = command.report();
  }
  if (options.json) printJson(report.json());
  return status;
}

}  // namespace camfw::cli
