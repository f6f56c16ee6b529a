// camfw update --all: every attached camera that is offered an update (or a repair) is written,
// each by a worker of its own, all at once. One line per camera on the terminal, one JSON
// document listing every camera's verdict and result; exit status 0 only when every camera that
// was written verified and none needs the operator.
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "cli/CameraLines.h"
#include "cli/Commands.h"
#include "cli/TerminalUi.h"
#include "cli/UpdateReport.h"
#include "device/ConsoleLog.h"
#include "io/ShownText.h"
#include "usb/MainQueue.h"

namespace camfw::cli {
namespace {

// The --device that names a camera once it is plugged in again: its serial number, which stays
// (when it is plain text that --device reads as a serial), else its ids; its bus address changes
// with the plug-in. Ids that several cameras share make 'camfw update' list them and refuse.
QString repairingDevice(const usb::DeviceInfo& device) {
  const std::string& serial = device.serial;
  const bool plain = !serial.empty() && serial.size() <= 126 && std::all_of(serial.begin(), serial.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
           c == '.';
  });
  if (plain) return QString::fromStdString(serial);
  return QStringLiteral("%1:%2").arg(device.vid, 4, 16, QLatin1Char('0')).arg(device.pid, 4, 16, QLatin1Char('0'));
}

constexpr int kExitInterrupted = 130;

class UpdateAllCommand {
 public:
  UpdateAllCommand(const UpdateAllOptions& options, fleet::WorkerSettings settings)
      : options_(options), out_(options.common.json ? stderr : stdout), lines_(out_), fleet_(std::move(settings)) {}

  int run() {
    fleet_.onChanged = [this](fleet::CameraWorker& w) { lines_.show(w); };
    fleet_.onFinished = [this](fleet::CameraWorker& w) { onFinished(w); };
    fleet_.onNotRecorded = [this](fleet::CameraWorker& w, const QString& text, const std::string& why) {
      lines_.warn(QStringLiteral("%1: %2 (%3)").arg(cameraLabel(w.device()), text, QString::fromStdString(why)));
    };
    // Every camera is read side by side; the cameras are listed and written once all are judged.
    fleet_.onJudged = [this](fleet::CameraWorker&) {
      if (--unjudged_ == 0) postToMain([this] { proceed(); });
    };
    std::vector<usb::DeviceInfo> attached;
    if (!fleet_.watch(&attached)) {
      fail(text("Cli_Err_Usb_Unwatchable"));
      return kExitFailed;
    }
    postToMain([this, attached] { start(attached); });
    return QCoreApplication::exec();
  }

  QJsonObject json() const {
    QJsonObject o;
    QJsonArray cameras;
    for (const auto& w : fleet_.workers()) {
      if (w->result() != fleet::WorkerResult::NotACamera) cameras.append(workerJson(*w));
    }
    o["cameras"] = cameras;
    o["result"] = result_;
    o["message"] = message_;
    return o;
  }

 private:
  void fail(const QString& message) {
    result_ = QStringLiteral("error");
    message_ = message;
    std::fprintf(stderr, "camfw update: %s\n", io::shownLines(message).toLocal8Bit().constData());
  }

  // Ends the program; a refusal or a failure is said on standard error, as by `camfw update`.
  void end(int status, const QString& result, const QString& message, bool asError = false) {
    result_ = result;
    message_ = message;
    if (asError) {
      lines_.warn(QStringLiteral("camfw update: ") + message);
    } else if (!message.isEmpty()) {
      lines_.message(message);
    }
    QCoreApplication::exit(status);
  }

  void start(std::vector<usb::DeviceInfo> attached) {
    if (options_.device)
      std::erase_if(attached, [&](const usb::DeviceInfo& d) { return !options_.device->matches(d); });
    unjudged_ = attached.size();
    for (const usb::DeviceInfo& device : attached) fleet_.add(device);
    if (attached.empty()) proceed();
  }

  void proceed() {
    device::finishConsoleLogLine();
    std::vector<fleet::CameraWorker*> cameras, toWrite;
    for (const auto& w : fleet_.workers()) {
      if (w->result() == fleet::WorkerResult::NotACamera) continue;
      cameras.push_back(w.get());
      if (w->wantsWrite()) toWrite.push_back(w.get());
    }
    if (cameras.empty()) {
      fail(options_.device ? text("Cli_Err_No_Camera_Matches").arg(QString::fromStdString(options_.device->text()))
                           : text("Cli_Err_No_Camera"));
      QCoreApplication::exit(kExitFailed);
      return;
    }
    for (fleet::CameraWorker* w : cameras) {
      if (!w->wantsWrite()) {
        lines_.show(*w, true);
        continue;
      }
      const std::optional<ArrivalVerdict>& v = w->verdict();
      const QString image = w->imageName();
      lines_.message(
          QStringLiteral("%1: %2 -> %3 (%4)")
              .arg(cameraLabel(w->device()),
                   v->kind == VerdictKind::NoFirmware ? text("Cli_Word_No_Firmware_Long") : hex06(v->deviceVersion),
                   hex06(v->imageVersion), w->verdictName()));
    }
    if (toWrite.empty()) {
      finishAll();
      return;
    }
    if (!options_.yes) {
      if (isatty(STDIN_FILENO) == 0) {
        end(kExitFailed, QStringLiteral("refused"), text("Cli_Err_No_Terminal_To_Confirm"), true);
        return;
      }
      const QString question = toWrite.size() == 1
                                   ? text("Cli_Prompt_Update_All_One")
                                   : text("Cli_Prompt_Update_All_Many").arg(static_cast<qulonglong>(toWrite.size()));
      std::fprintf(stderr, "%s", question.toLocal8Bit().constData());
      std::fflush(stderr);
      std::string answer;
      if (!std::getline(std::cin, answer) || !isYesAnswer(QString::fromLocal8Bit(answer.c_str()))) {
        end(kExitFailed, QStringLiteral("cancelled"), text("Cli_Msg_Update_All_Cancelled"));
        return;
      }
    }
    interrupts_ = std::make_unique<InterruptWatch>([this] { onFirstInterrupt(); }, [this] { onSecondInterrupt(); });
    for (fleet::CameraWorker* w : toWrite) {
      w->write();
      lines_.show(*w);
    }
  }

  void onFinished(fleet::CameraWorker& w) {
    if (!w.written()) return;  // judged only: shown with the others
    lines_.show(w, true);
    if (fleet_.writing() == 0) finishAll();
  }

  void finishAll() {
    interrupts_.reset();
    lines_.settle();  // every camera's last line stays, and the summary goes below them
    std::size_t written = 0, verified = 0, attention = 0;
    for (const auto& w : fleet_.workers()) {
      if (w->written()) ++written;
      if (w->result() == fleet::WorkerResult::Completed) ++verified;
      if (needsAttention(*w)) ++attention;
    }
    if (attention > 0) {
      QStringList repairs;
      for (const auto& w : fleet_.workers()) {
        if (!needsAttention(*w)) continue;
        repairs << text("Cli_Fragment_Repair_Command")
                       .arg(repairingDevice(w->device()), QString::fromStdString(io::shownText(w->device().location)));
      }
      const QString message = text("Cli_Err_Update_All_Attention")
                                  .arg(QString::number(verified), QString::number(written), QString::number(attention),
                                       repairs.join(text("Cli_Word_List_Then")));
      end(kExitFailed, QStringLiteral("failed"), message, true);
      return;
    }
    if (written == 0) {
      end(kExitOk, QStringLiteral("up-to-date"), text("Cli_Msg_Nothing_To_Do"));
      return;
    }
    end(kExitOk, QStringLiteral("completed"),
        written == 1 ? text("Cli_Msg_Update_All_Completed_One")
                     : text("Cli_Msg_Update_All_Completed_Many").arg(static_cast<qulonglong>(written)));
  }

  void onFirstInterrupt() { lines_.message(text("Cli_Msg_Update_All_Interrupt_Warning")); }

  void onSecondInterrupt() {
    result_ = QStringLiteral("interrupted");
    message_ = text("Cli_Err_Update_All_Interrupted");
    std::fprintf(stderr, "camfw update: %s\n", message_.toLocal8Bit().constData());
    if (options_.common.json) printJson(json());
    saveSimulatedCameras();
    std::fflush(stdout);
    std::fflush(stderr);
    // The update queues are inside transfers: end at once rather than unwinding under them.
    std::_Exit(kExitInterrupted);
  }

  UpdateAllOptions options_;
  std::FILE* out_;
  CameraLines lines_;
  QString result_;
  QString message_;
  std::unique_ptr<InterruptWatch> interrupts_;
  std::size_t unjudged_ = 0;
  fleet::CameraFleet fleet_;  // last: it goes first, waiting for the runs, while the rest still stands
};

}  // namespace

int updateAll(const UpdateAllOptions& options) {
  std::string error;
  const auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "camfw update: %s\n", io::shownText(message).c_str());
    if (options.common.json) {
      QJsonObject o;
      o["cameras"] = QJsonArray();
      o["result"] = QStringLiteral("error");
      o["message"] = QString::fromStdString(message);
      printJson(o);
    }
    return kExitFailed;
  };
  CommonOptions common = options.common;
  if (!checkResourceDir(common, &error) || !readTrustedKeys(&common, &error) || !checkPassphraseFile(common, &error) ||
      !installHost(common, &error)) {
    return fail(error);
  }
  fleet::WorkerSettings settings;
  settings.catalogue = loadSharedCatalogue(common, &error);
  if (!settings.catalogue) return fail(error);
  settings.repairAnyPort = options.repair;
  settings.reinstall = options.reinstall;
  device::setConsoleLogStream(stderr);
  std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away must not stop the cameras half-written

  int status = kExitFailed;
  QJsonObject document;
  {
    UpdateAllCommand command(options, std::move(settings));
    status = command.run();
    document = command.json();
  }
  if (options.common.json) printJson(document);
  return status;
}

}  // namespace camfw::cli
