/*
 * Describes fleet workers as labels and JSON, and keeps a block of status lines for them that is
 * redrawn in place on a terminal. Progress events enter through `show`, which either redraws now
 * or marks the line stale for the next draw. `drawn_` records how many rows `clearBlock` has to
 * move up over, so on a terminal output goes between a `clearBlock` and a `drawBlock`. Lines are
 * matched by worker address and hold no ownership, so a worker has to outlive its line.
 */
#include "cli/CameraLines.h"

#include <unistd.h>

#include <QJsonValue>
#include <algorithm>

#include "cli/EepromCamera.h"
#include "cli/TerminalUi.h"
#include "cli/UpdateReport.h"
#include "discovery/JsonForm.h"
#include "io/ShownText.h"
#include "usb/Clock.h"

namespace camfw::cli {
namespace {

constexpr std::uint64_t kRedrawNs = 100'000'000;  // at most ten redraws a second
constexpr int kBarWidth = 20;

QString ids(const usb::DeviceInfo& device) { return idsText(device.vid, device.pid); }

}  // namespace

QString cameraLabel(const usb::DeviceInfo& device) {
  // One pass over the placeholders: a port or serial holding "%2" stays as it is.
  const QString location = QString::fromStdString(device.location);
  const QString bus = QString::number(device.bus), address = QString::number(device.address);
  if (device.serial.empty()) return text("Cli_Label_Camera").arg(location, bus, address, ids(device));
  return text("Cli_Label_Camera_Serial")
      .arg(location, bus, address, ids(device), QString::fromStdString(io::shownText(device.serial)));
}

QJsonObject workerJson(const fleet::CameraWorker& worker) {
  QJsonObject o;
  o["device"] = json::device(worker.device());
  o["verdict"] = json::orNull(worker.verdictName());
  o["result"] = json::orNull(QString::fromLatin1(fleet::resultName(worker.result())));
  const std::optional<UpdateOutcome>& outcome = worker.outcome();
  // `failed` also implies that `outcome` is set, which is what makes the dereferences behind it
  // below valid.
  const bool failed = worker.result() == fleet::WorkerResult::Failed && outcome;
  o["stage"] = failed ? QJsonValue(QString::fromLatin1(Presenter::stageName(outcome->failedStage)))
                      : QJsonValue(QJsonValue::Null);
  const std::optional<ArrivalVerdict>& verdict = worker.verdict();
  o["versions"] = json::versions(
      worker.versionBefore(), worker.versionAfter(),
      verdict && verdict->imageSelected ? std::optional<std::uint32_t>(verdict->imageVersion) : std::nullopt);
  o["image"] = json::orNull(worker.imageName());
  o["product"] = json::orNull(verdict ? verdict->productName : QString());
  o["execution_time"] =
      outcome && outcome->completed ? QJsonValue(outcome->executionTime) : QJsonValue(QJsonValue::Null);
  // A run can fail without a USB error; a success status is then left out instead of being
  // reported as the cause.
  o["usb_status"] = json::usbStatus(failed && outcome->failedStatus != usb::kIOReturnSuccess
                                        ? std::optional<std::uint32_t>(outcome->failedStatus)
                                        : std::nullopt);
  o["failed_address"] = json::flashAddress(failed ? outcome->failedAddress : std::nullopt);
  o["retries"] = outcome ? QJsonValue(static_cast<qint64>(outcome->retries)) : QJsonValue(QJsonValue::Null);
  o["message"] = worker.summary();
  return o;
}

// The default branch also takes in Pending, and a newly added result counts as needing no
// attention until it is listed here.
bool needsAttention(const fleet::CameraWorker& worker) {
  switch (worker.result()) {
    case fleet::WorkerResult::Failed:
    case fleet::WorkerResult::Unreadable:
    case fleet::WorkerResult::NoImage:
    case fleet::WorkerResult::CatalogueUnavailable:
      return true;
    default:
      return false;
  }
}

// --- the lines --------------------------------------------------------------------------------

CameraLines::CameraLines(std::FILE* out) : out_(out), tty_(redrawsInPlace(out)) {}

CameraLines::~CameraLines() {
  if (tty_ && drawn_ > 0) std::fflush(out_);
}

// `drawBlock` flushes even when there is no block to draw, so the message also appears at once in
// a pipe or log.
void CameraLines::message(const QString& text) {
  clearBlock();
  std::fprintf(out_, "%s\n", io::shownLines(text).toLocal8Bit().constData());
  drawBlock();
}

void CameraLines::warn(const QString& text) {
  clearBlock();
  // The escapes that erase the block are still buffered in `out_`. Without this flush the warning
  // could reach the screen first and then be erased by them.
  std::fflush(out_);
  std::fprintf(stderr, "%s\n", io::shownLines(text).toLocal8Bit().constData());
  std::fflush(stderr);
  drawBlock();
}

// The order of the tests matters: a finished worker is described by its summary whatever its
// stage, and the stage is consulted only while writing.
QString CameraLines::stateOf(const fleet::CameraWorker& worker) const {
  if (worker.result() != fleet::WorkerResult::Pending) return worker.summary();
  if (!worker.writing()) return text("Cli_State_Judging");
  return worker.stage() == UpdateStage::None ? text("Cli_State_Starting") : stageLabel(worker.stage());
}

QString CameraLines::textOf(const fleet::CameraWorker& worker, const QString& state) const {
  if (worker.result() != fleet::WorkerResult::Pending)
    return text("Cli_Line_Camera_State").arg(cameraLabel(worker.device()), state);
  if (!worker.writing()) return text("Cli_Line_Looking_At_Camera").arg(cameraLabel(worker.device()));
  // The clamp keeps both repeat counts of the bar from going negative. For example 57.5 percent
  // gives 11 '#' and 9 '.', and the number is cut to 57.
  const double percent = std::clamp(worker.percent(), 0.0, 100.0);
  const auto filled = static_cast<int>(percent / 100.0 * kBarWidth);
  const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'));
  return QStringLiteral("%1: [%2] %3% %4")
      .arg(cameraLabel(worker.device()), bar)
      .arg(static_cast<int>(percent), 3)
      .arg(state);
}

// Called on every progress event of every camera: the line is formatted only when it will be
// printed.
void CameraLines::show(const fleet::CameraWorker& worker, bool final) {
  auto it = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.worker == &worker; });
  // Only the percentage moved: the state's words are the ones already made.
  const Line::Key key{worker.result(), worker.writing(), worker.stage()};
  // The quick path for plain progress events. `final` has to bypass it, because the end of a turn
  // may turn the line into a message.
  if (it != lines_.end() && it->key == key && !final && !it->plainState.isEmpty()) {
    if (!tty_) return;
    const std::uint64_t now = clock().nowNs();
    // `lastDrawNs_` is shared by all lines, so the limit holds for the whole block and not for
    // each camera.
    if (now - lastDrawNs_ < kRedrawNs) {
      it->stale = true;  // drawn with the next redraw
      return;
    }
    it->text = textOf(worker, it->plainState);
    it->stale = false;
    clearBlock();
    drawBlock();
    return;
  }
  const QString plainState = stateOf(worker);
  if (!tty_) {
    // A plain line only when something other than the percentage changed.
    if (it == lines_.end()) it = lines_.insert(lines_.end(), Line{&worker, QString(), QString(), false, {}});
    it->key = key;
    if (it->plainState == plainState) return;
    it->plainState = plainState;
    const QString line = text("Cli_Line_Camera_State").arg(cameraLabel(worker.device()), io::shownText(plainState));
    std::fprintf(out_, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out_);
    if (final && !keepFinished) lines_.erase(it);
    return;
  }
  // The finished line is printed where the block stood and is erased from `lines_` before the
  // redraw; otherwise it would show twice. This also works for a camera that never had a line.
  if (final && !keepFinished) {
    const QString text = textOf(worker, plainState);
    clearBlock();
    if (it != lines_.end()) lines_.erase(it);
    std::fprintf(out_, "%s\n", io::shownLines(text).toLocal8Bit().constData());
    drawBlock();
    return;
  }
  // A new camera is drawn without regard to the redraw interval. The old block is cleared first,
  // while `drawn_` still matches the rows on the screen.
  if (it == lines_.end()) {
    clearBlock();
    lines_.push_back(Line{&worker, textOf(worker, plainState), plainState, false, key});
    drawBlock();
    return;
  }
  const bool changed = it->plainState != plainState || final;
  const std::uint64_t now = clock().nowNs();
  // Reached when the key differs but the words are the same. The key stays as it was, so the next
  // event comes through here again.
  if (!changed && now - lastDrawNs_ < kRedrawNs) {
    it->stale = true;  // drawn with the next redraw
    return;
  }
  it->plainState = plainState;
  it->key = key;
  it->text = textOf(worker, plainState);
  it->stale = false;
  clearBlock();
  drawBlock();
}

// Call this before the worker is destroyed: `drawBlock` follows the pointer of a stale line.
void CameraLines::remove(const fleet::CameraWorker& worker) {
  auto it = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.worker == &worker; });
  if (it == lines_.end()) return;
  clearBlock();
  lines_.erase(it);
  drawBlock();
}

void CameraLines::settle() {
  // With no rows counted, the next `clearBlock` does nothing, so the rows already printed stay on
  // the screen.
  drawn_ = 0;
  lines_.clear();
}

void CameraLines::clearBlock() {
  // The zero check matters because terminals commonly take a move of 0 rows as 1, which would
  // erase the row above. With three rows drawn, the cursor goes up three and everything from there
  // down is erased.
  if (!tty_ || drawn_ == 0) return;
  std::fprintf(out_, "\033[%zuA\r\033[J", drawn_);
  drawn_ = 0;
}

void CameraLines::drawBlock() {
  if (tty_) {
    // Catches up on the events that the redraw interval held back, reading the percentage as it is
    // now.
    for (Line& line : lines_) {
      if (line.stale) {
        line.text = textOf(*line.worker, line.plainState);
        line.stale = false;
      }
    }
    for (const Line& line : lines_) {
      std::fprintf(out_, "\033[K%s\n", io::shownText(line.text).toLocal8Bit().constData());
    }
    drawn_ = lines_.size();
    // Redraws caused by messages count too, so they also restart the interval.
    lastDrawNs_ = clock().nowNs();
  }
  std::fflush(out_);
}

// --- the catalogue ---------------------------------------------------------------------------

std::shared_ptr<const Catalogue> loadSharedCatalogue(const CommonOptions& options, std::string* error) {
  CatalogueOptions catalogueOptions;
  catalogueOptions.resourceDir = resourceDir(options);
  catalogueOptions.passphraseSource = passphraseSource(options);
  // All settings have to be in place before the options are moved into the loader below.
  applyTrust(options, &catalogueOptions);
  return fleet::loadSharedCatalogue(std::move(catalogueOptions), error);
}

}  // namespace camfw::cli
