// camfw station: the production line. Waits for cameras; every camera plugged in is judged and,
// when it is offered an update (or a repair), written at once, side by side with the others, with
// no question asked: starting the station was the operator's go-ahead. Each camera whose turn has
// ended is announced and logged as one JSON line. An attachment is judged once, so a camera is
// never written twice without being plugged in again. Ctrl-C stops taking cameras and waits for
// the ones being written.
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "cli/CameraLines.h"
#include "cli/Commands.h"
#include "cli/TerminalUi.h"
#include "cli/UpdateReport.h"
#include "device/ConsoleLog.h"
#include "discovery/JsonForm.h"
#include "io/FileOutput.h"
#include "io/ShownText.h"
#include "usb/MainQueue.h"

namespace camfw::cli {
namespace {

constexpr const char* kUsage =
    "usage: camfw station [--json-lines FILE] [--count N] [--device DEVICE] [--reinstall] [--repair]\n"
    "                     [--resources DIR] [--passphrase-file FILE] [--simulate CAMERA]...\n"
    "                     [--trusted-key FILE]... [--allow-older-catalogue]\n"
    "\n"
    "Waits for cameras and updates each one plugged in that is offered newer firmware (or a\n"
    "repair of an unfinished update) at once, without asking, several at a time. Every camera is\n"
    "announced when its turn has ended. A camera is written at most once per plug-in. Ctrl-C stops\n"
    "taking cameras and waits for those being written; a second Ctrl-C stops at once.\n"
    "\n"
    "  --json-lines FILE       append one JSON line per camera to FILE ('-': standard output):\n"
    "                          time, port, bus, address, ids, serial, versions before and after,\n"
    "                          result and failed stage\n"
    "  --count N               stop after N cameras (waiting for those being written)\n"
    "  --device DEVICE         take only the cameras this matches:\n" CAMFW_DEVICE_FORMS_HELP
    "  --reinstall             write every camera, also one that already has the catalogue's firmware\n"
    "  --repair                a recorded unfinished update of a camera with the same ids and chip\n"
    "                          counts on whatever port it was\n"
    "  --resources DIR         the catalogue and strings (default: installed)\n"
    "  --passphrase-file FILE  the catalogue package's passphrase setting (default: installed)\n"
    "  --simulate CAMERA       a simulated camera instead of the USB bus (repeatable; arrive-after=MS\n"
    "                          plugs it in later)\n" CAMFW_TRUST_OPTIONS_HELP
    "\n"
    "Exit status: 0 when every camera written was verified and none needs attention, 1 otherwise,\n"
    "2 usage error, 130 stopped while cameras were being written.\n";

constexpr int kExitInterrupted = 130;

// The log of the line: one JSON line per camera, each written whole with one write and synced,
// so that a power cut or a full disk loses at most the line being written, and never leaves half
// of one for the next to run into.
class JsonLines {
 public:
  bool open(const std::string& path, std::string* error) {
    if (path == "-") {
      toStdout_ = true;
      return true;
    }
    std::string why;
    if (!file_.open(path, &why)) {
      *error = path + ": " + why;
      return false;
    }
    return true;
  }
  bool enabled() const { return toStdout_ || file_.isOpen(); }
  bool toStandardOutput() const { return toStdout_; }
  // False with `why` when the line could not be written whole.
  bool write(const QJsonObject& line, std::string* why = nullptr) {
    if (!enabled()) return true;
    const QByteArray bytes = QJsonDocument(shownJsonObject(line)).toJson(QJsonDocument::Compact);
    std::string scratch;
    if (!toStdout_)
      return file_.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                          why ? why : &scratch);
    QByteArray out = bytes + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, static_cast<std::size_t>(out.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += n;
    }
    return true;
  }

 private:
  bool toStdout_ = false;
  io::AppendLog file_;
};

// One camera's turn, in the form of every document (`"format": 2`), the versions as one object.
QJsonObject logLine(const fleet::CameraWorker& w, const QString& result) {
  const QJsonObject camera = workerJson(w);
  QJsonObject o;
  o["format"] = json::kFormat;
  o["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  o["device"] = camera["device"];
  o["product"] = camera["product"];
  o["verdict"] = camera["verdict"];
  QJsonObject versions = camera["versions"].toObject();
  if (result == QStringLiteral("interrupted")) versions["after"] = QJsonValue(QJsonValue::Null);
  o["versions"] = versions;
  o["image"] = camera["image"];
  o["result"] = result;
  o["stage"] = camera["stage"];
  o["usb_status"] = camera["usb_status"];
  o["failed_address"] = camera["failed_address"];
  o["retries"] = camera["retries"];
  o["message"] = result == QStringLiteral("interrupted") ? QStringLiteral("stopped while the camera was being written")
                                                         : camera["message"].toString();
  return o;
}

class StationCommand {
 public:
  StationCommand(fleet::WorkerSettings settings, JsonLines& log, std::optional<std::uint64_t> count,
                 std::optional<DeviceSelector> device)
      : log_(log),
        count_(count),
        device_(std::move(device)),
        lines_(log.toStandardOutput() ? stderr : stdout),
        fleet_(std::move(settings)) {
    lines_.keepFinished = false;
  }

  int run() {
    fleet_.onJudged = [this](fleet::CameraWorker& w) { onJudged(w); };
    fleet_.onChanged = [this](fleet::CameraWorker& w) { lines_.show(w); };
    fleet_.onFinished = [this](fleet::CameraWorker& w) { onFinished(w); };
    fleet_.onNotRecorded = [this](fleet::CameraWorker& w, const QString& text, const std::string& why) {
      lines_.warn(QStringLiteral("%1: %2 (%3)").arg(cameraLabel(w.device()), text, QString::fromStdString(why)));
    };
    fleet_.onRemoved = [this](const usb::DeviceInfo& d) { onRemoved(d); };
    fleet_.arrived = [this](const usb::DeviceInfo& d) { arrive(d); };
    interrupts_ = std::make_unique<InterruptWatch>([this] { stop(true); }, [this] { stopAtOnce(); });
    std::vector<usb::DeviceInfo> attached;
    if (!fleet_.watch(&attached)) {
      std::fprintf(stderr, "camfw station: %s\n", text("Cli_Err_Usb_Unwatchable").toLocal8Bit().constData());
      return kExitFailed;
    }
    lines_.message(text("Cli_Msg_Station_Ready"));
    postToMain([this, attached] {
      for (const usb::DeviceInfo& d : attached) arrive(d);
    });
    const int status = QCoreApplication::exec();
    interrupts_.reset();
    return status;
  }

 private:
  void arrive(const usb::DeviceInfo& device) {
    if (stopping_ || (device_ && !device_->matches(device))) return;
    fleet_.add(device);  // read on a thread of its own; written once judged
  }

  void onJudged(fleet::CameraWorker& w) {
    device::finishConsoleLogLine();
    if (w.result() == fleet::WorkerResult::NotACamera) return;
    const std::optional<ArrivalVerdict>& v = w.verdict();
    if (!v) return;
    const QString label = cameraLabel(w.device());
    const QString firmware =
        v->kind == VerdictKind::NoFirmware ? text("Cli_Word_No_Firmware") : hex06(v->deviceVersion);
    // One pass over the placeholders: a label holding "%2" stays as it is.
    if (v->kind == VerdictKind::Unreadable) {
      lines_.message(text("Cli_Line_Station_Plugged_In").arg(label));
    } else if (w.wantsWrite() && !stopping_) {
      lines_.message(
          text("Cli_Line_Station_Plugged_In_Writing").arg(label, firmware, hex06(v->imageVersion), w.verdictName()));
    } else {
      lines_.message(text("Cli_Line_Station_Plugged_In_Firmware").arg(label, firmware));
    }
    // No question: starting the station was the go-ahead. A camera judged after Ctrl-C is left.
    if (w.wantsWrite() && !stopping_) {
      w.write();
      lines_.show(w);
    }
  }

  void onFinished(fleet::CameraWorker& w) {
    if (w.result() == fleet::WorkerResult::NotACamera) return;
    ++finished_;
    if (needsAttention(w)) ++attention_;
    if (w.result() == fleet::WorkerResult::Completed) ++updated_;
    std::string why;
    if (!log_.write(logLine(w, QString::fromLatin1(fleet::resultName(w.result()))), &why)) {
      lines_.message(text("Cli_Err_Station_Log").arg(cameraLabel(w.device()), QString::fromStdString(why)));
      ++attention_;
    }
    lines_.show(w, true);
    if (count_ && finished_ >= *count_) stop(false);
    if (stopping_ && fleet_.writing() == 0) postToMain([this] { finish(); });
  }

  void onRemoved(const usb::DeviceInfo& device) {
    for (const auto& w : fleet_.workers()) {
      if (w->device().id != device.id || w->writing()) continue;
      lines_.remove(*w);
      fleet_.forget(*w);  // its turn is over; the next plug-in is a new arrival
      return;
    }
  }

  // Takes no more cameras; ends once the cameras being written are done.
  void stop(bool interrupted) {
    if (stopping_) return;
    stopping_ = true;
    fleet_.stopWatching();
    const std::size_t writing = fleet_.writing();
    if (writing == 0) {
      postToMain([this] { finish(); });
      return;
    }
    const char* key =
        writing == 1 ? (interrupted ? "Cli_Msg_Station_Stopping_One_Interrupted" : "Cli_Msg_Station_Stopping_One")
                     : (interrupted ? "Cli_Msg_Station_Stopping_Many_Interrupted" : "Cli_Msg_Station_Stopping_Many");
    lines_.message(writing == 1 ? text(key) : text(key).arg(static_cast<qulonglong>(writing)));
  }

  void stopAtOnce() {
    std::size_t cut = 0;
    for (const auto& w : fleet_.workers()) {
      if (!w->writing()) continue;
      ++cut;
      log_.write(logLine(*w, QStringLiteral("interrupted")));
    }
    const QString message = cut == 1 ? text("Cli_Err_Station_Interrupted_One")
                                     : text("Cli_Err_Station_Interrupted_Many").arg(static_cast<qulonglong>(cut));
    std::fprintf(stderr, "camfw station: %s\n", message.toLocal8Bit().constData());
    saveSimulatedCameras();
    std::fflush(stdout);
    std::fflush(stderr);
    // The update queues are inside transfers: end at once rather than unwinding under them.
    std::_Exit(kExitInterrupted);
  }

  void finish() {
    if (finishing_) return;
    finishing_ = true;
    lines_.message(finished_ == 1 ? text("Cli_Msg_Station_Stopped_One").arg(updated_).arg(attention_)
                                  : text("Cli_Msg_Station_Stopped_Many").arg(finished_).arg(updated_).arg(attention_));
    QCoreApplication::exit(attention_ == 0 ? kExitOk : kExitFailed);
  }

  JsonLines& log_;
  std::optional<std::uint64_t> count_;
  std::optional<DeviceSelector> device_;
  CameraLines lines_;
  std::unique_ptr<InterruptWatch> interrupts_;
  bool stopping_ = false;
  bool finishing_ = false;
  std::uint64_t finished_ = 0, updated_ = 0, attention_ = 0;
  fleet::CameraFleet fleet_;  // last: it goes first, waiting for the runs, while the rest still stands
};

}  // namespace

int cmd_station(std::vector<std::string> args) {
  Args a(std::move(args), kUsage);
  if (a.help()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  const std::optional<std::string> jsonLines = a.value("json-lines");
  const std::optional<std::string> countText = a.value("count");
  fleet::WorkerSettings settings;
  settings.reinstall = a.flag("reinstall");
  settings.repairAnyPort = a.flag("repair");
  CommonOptions options = a.common(false, true);
  a.trust(&options);
  std::vector<std::string> positional;
  std::string error;
  std::optional<DeviceSelector> device;
  if (!takeDeviceOption(a, &device, &error)) return usageError(error, "station");
  if (!a.finish(&positional, &error)) return usageError(error, "station");
  if (!positional.empty()) return usageError("unexpected argument " + positional.front(), "station");
  if (jsonLines && jsonLines->empty()) return usageError("--json-lines needs a file name", "station");
  std::optional<std::uint64_t> count;
  if (countText) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(countText->data(), countText->data() + countText->size(), n);
    if (ec != std::errc() || end != countText->data() + countText->size() || n == 0) {
      return usageError("--count takes a number of cameras from 1, not '" + *countText + "'", "station");
    }
    count = n;
  }

  const auto fail = [](const std::string& message) {
    std::fprintf(stderr, "camfw station: %s\n", io::shownText(message).c_str());
    return kExitFailed;
  };
  JsonLines log;
  if (jsonLines && !log.open(*jsonLines, &error)) return fail(error);
  if (!checkResourceDir(options, &error) || !readTrustedKeys(&options, &error) ||
      !checkPassphraseFile(options, &error) || !installHost(options, &error)) {
    return fail(error);
  }
  settings.catalogue = loadSharedCatalogue(options, &error);
  if (!settings.catalogue) return fail(error);
  device::setConsoleLogStream(stderr);
  std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away must not stop the cameras half-written

  StationCommand station(std::move(settings), log, count, std::move(device));
  return station.run();
}

}  // namespace camfw::cli
