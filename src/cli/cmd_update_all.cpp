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

#include "cli/CameraFleet.h"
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
      fail("the USB devices cannot be watched");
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
    if (options_.device) std::erase_if(attached, [&](const usb::DeviceInfo& d) { return !options_.device->matches(d); });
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
      fail(options_.device ? QStringLiteral("no camera matches --device %1").arg(QString::fromStdString(options_.device->text()))
                           : QStringLiteral("no camera attached"));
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
      lines_.message(QStringLiteral("%1: %2 -> %3 (%4)")
                         .arg(cameraLabel(w->device()),
                              v->kind == VerdictKind::NoFirmware ? QStringLiteral("no firmware") : hex06(v->deviceVersion),
                              hex06(v->imageVersion), w->verdictName()));
    }
    if (toWrite.empty()) {
      finishAll();
      return;
    }
    if (!options_.yes) {
      if (isatty(STDIN_FILENO) == 0) {
        end(kExitFailed, QStringLiteral("refused"),
            QStringLiteral("no terminal to confirm the update on, so nothing was written; run with --yes to update "
                           "without asking"),
            true);
        return;
      }
      std::fprintf(stderr, "Update the firmware of %zu camera%s? Do not unplug them until they are done. [y/N] ",
                   toWrite.size(), toWrite.size() == 1 ? "" : "s");
      std::fflush(stderr);
      std::string answer;
      if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes" && answer != "Yes")) {
        end(kExitFailed, QStringLiteral("cancelled"), QStringLiteral("Update cancelled; no camera was touched."));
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
        repairs << QStringLiteral("'camfw update --device %1' (port %2)")
                       .arg(repairingDevice(w->device()), QString::fromStdString(io::shownText(w->device().location)));
      }
      QString message = QStringLiteral(
                            "%1 of %2 written camera%3 verified; %4 camera%5 need%6 attention. Reconnect "
                            "each on its port and run %7.")
                            .arg(verified)
                            .arg(written)
                            .arg(written == 1 ? QString() : QStringLiteral("s"))
                            .arg(attention)
                            .arg(attention == 1 ? QString() : QStringLiteral("s"))
                            .arg(attention == 1 ? QStringLiteral("s") : QString())
                            .arg(repairs.join(QStringLiteral(", then ")));
      end(kExitFailed, QStringLiteral("failed"), message, true);
      return;
    }
    if (written == 0) {
      end(kExitOk, QStringLiteral("up-to-date"), QStringLiteral("Nothing to do."));
      return;
    }
    end(kExitOk, QStringLiteral("completed"),
        QStringLiteral("All %1 written camera%2 updated and verified.").arg(written).arg(written == 1 ? QString() : QStringLiteral("s")));
  }

  void onFirstInterrupt() {
    lines_.message(QStringLiteral(
        "Stopping now leaves the cameras being written partly written, and they may not start. The updates go on; "
        "press Ctrl-C again to stop anyway."));
  }

  void onSecondInterrupt() {
    result_ = QStringLiteral("interrupted");
    message_ = QStringLiteral(
        "stopped while cameras were being written; they are partly written and may not start. To recover, keep them "
        "attached and run 'camfw update --all' again.");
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
  CameraFleet fleet_;  // last: it goes first, waiting for the runs, while the rest still stands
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
