/*
 * Takes one camera from reading to a final result. judge() reads it on a thread, judgeReading()
 * turns the reading into a verdict on the main thread, and write() starts the delegate's run when
 * the verdict asks for one. The delegate's events come back through the private handlers, which
 * store what they bring and tell the listener. A turn closes in end(), which moves result_ away
 * from Pending once; writing(), summary() and versionAfter() depend on that state.
 */
#include "fleet/CameraWorker.h"

#include "update/Toolkit.h"
#include "usb/InterfaceHandle.h"
#include "usb/MainQueue.h"

namespace camfw::fleet {

const char* resultName(WorkerResult result) {
  switch (result) {
    case WorkerResult::Pending:
      return "";
    case WorkerResult::Completed:
      return "completed";
    case WorkerResult::Failed:
      return "failed";
    case WorkerResult::UpToDate:
      return "up-to-date";
    case WorkerResult::NoImage:
      return "no-image";
    case WorkerResult::Unreadable:
      return "unreadable";
    case WorkerResult::CatalogueUnavailable:
      return "error";
    case WorkerResult::NotACamera:
      return "not-a-camera";
  }
  return "";
}

CameraWorker::CameraWorker(usb::DeviceInfo device, const WorkerSettings& settings, WorkerListener& listener)
    : device_(std::move(device)), settings_(settings), listener_(listener) {
  UpdateDelegate& d = delegate_;
  // No window, button or ring: the worker's texts and percentage are the presenter's, read by
  // whoever shows the fleet.
  d.launchOptions.stateFolder = settings.stateFolder;
  d.launchOptions.repairAnyPort = settings.repairAnyPort;
  // A connection of its own: this camera's interface and removal are nobody else's.
  d.myHardware = std::make_shared<kvHardwareLib>(std::make_shared<usb::Connection>());
  if (settings.catalogue) d.discovery().useCatalogue(settings.catalogue);
  d.events = this;
}

CameraWorker::~CameraWorker() {
  alive_.reset();  // a reading still on its way finds the worker gone
  // Destroying a joinable std::thread terminates the program, so the reading is waited for here,
  // however long it takes.
  if (reader_.joinable()) reader_.join();
  // delegate_ is destroyed after this body and waits for its run; with `events` cleared it no
  // longer points at a worker that is half gone.
  delegate_.events = nullptr;
}

void CameraWorker::judge() {
  // reader_ is joined only in the destructor, so it stays joinable after the thread has finished
  // and marks that judging was started.
  if (reader_.joinable()) return;  // judged once
  std::weak_ptr<char> alive = alive_;
  // The thread works on its own copies of the device and the hardware pointer and merely carries
  // `this` along. The token is checked in the posted call, on the main thread where the worker is
  // also destroyed, so the worker cannot vanish between check and use.
  reader_ = std::thread([this, alive, hardware = delegate_.myHardware, device = device_] {
    const ArrivalReading reading = readArrival(*hardware, device);
    postToMain([this, alive, reading] {
      if (!alive.expired()) judgeReading(reading);
    });
  });
}

void CameraWorker::judgeReading(const ArrivalReading& reading) {
  // Set first: judging() turns false, so a removal from now on goes to the delegate instead of
  // being noted in goneBeforeJudged_.
  judged_ = true;
  if (goneBeforeJudged_) {
    // Unplugged while it was read: what was read cannot be trusted, and there is nothing to write.
    listener_.judged(*this);
    end(reading.kind == ArrivalReading::Kind::Silent ? WorkerResult::NotACamera : WorkerResult::Unreadable);
    return;
  }
  delegate_.discovery().judgeArrival(reading);
  const std::optional<ArrivalVerdict>& v = delegate_.lastVerdict;
  // A silent device is no camera, whatever the verdict says. The test of `v` also covers the code
  // below, which dereferences it without a further check.
  if (reading.kind == ArrivalReading::Kind::Silent || !v) {
    listener_.judged(*this);
    end(WorkerResult::NotACamera);
    return;
  }
  if (v->offered()) {
    wantsWrite_ = true;
  } else if (v->kind == VerdictKind::UpToDate && settings_.reinstall) {
    wantsWrite_ = true;
    reinstalling_ = true;
    delegate_.deviceEstablished = true;  // as an offer would: this camera is the one to write
  }
  listener_.judged(*this);
  // The listener may have called write() from within judged(), and the turn then belongs to the
  // run. Otherwise the worker stays Pending until write() is called.
  if (wantsWrite_) return;
  switch (v->kind) {
    case VerdictKind::UpToDate:
      end(WorkerResult::UpToDate);
      break;
    case VerdictKind::NoImage:
      end(WorkerResult::NoImage);
      break;
    case VerdictKind::CatalogueUnavailable:
      end(WorkerResult::CatalogueUnavailable);
      break;
    default:
      end(WorkerResult::Unreadable);
      break;
  }
}

void CameraWorker::write() {
  // A second call, or one for a camera whose turn has ended, does nothing.
  if (!wantsWrite_ || runStarted_ || result_ != WorkerResult::Pending) return;
  // Set before startRun(), so that writing() is already true for an event that arrives during the
  // call.
  runStarted_ = true;
  if (!delegate_.startRun(false)) {
    // The run could not even be set up: the camera was not touched.
    UpdateOutcome failed;
    failed.failedStage = UpdateStage::Erase;
    failed.refusal = "the update could not be started";
    // Stored before end(), because the listener may ask for summary() as soon as it hears
    // finished().
    outcome_ = failed;
    end(WorkerResult::Failed);
  }
}

void CameraWorker::deviceRemoved(const usb::DeviceInfo& device) {
  if (device.id != device_.id) return;
  // There is no verdict yet while the reading is under way, so the removal is only noted;
  // judgeReading() ends the turn once the reading arrives.
  if (judging()) {
    goneBeforeJudged_ = true;
    return;
  }
  DeviceIterator removal({device});
  delegate_.discovery().deviceRemoved(removal);
}

QString CameraWorker::verdictName() const {
  const std::optional<ArrivalVerdict>& v = delegate_.lastVerdict;
  if (!v) return QString();
  // Checked before the kind, which is still UpToDate for a reinstall and would give "up-to-date".
  if (reinstalling_) return QStringLiteral("reinstall");
  switch (v->kind) {
    case VerdictKind::Offered:
      return QStringLiteral("offered");
    case VerdictKind::Repair:
      return QStringLiteral("repair");
    case VerdictKind::NoFirmware:
      return QStringLiteral("no-firmware");
    case VerdictKind::Differs:
      return QStringLiteral("differs");
    case VerdictKind::UpToDate:
      return QStringLiteral("up-to-date");
    case VerdictKind::NoImage:
      return QStringLiteral("no-image");
    case VerdictKind::Unreadable:
    case VerdictKind::CatalogueUnavailable:
      break;
  }
  return QString();
}

QString CameraWorker::imageName() const {
  const std::optional<ArrivalVerdict>& v = delegate_.lastVerdict;
  // A negative index must be turned away before the cast, which would make it a huge unsigned
  // number; the size check below catches one past the end of the list.
  if (!v || !v->imageSelected || v->binIndex < 0) return QString();
  const auto index = static_cast<std::size_t>(v->binIndex);
  if (index >= delegate_.UnzippedBinFileNames().size()) return QString();
  return QString::fromStdString(delegate_.UnzippedBinFileNames()[index]);
}

std::optional<std::uint32_t> CameraWorker::versionBefore() const {
  const std::optional<ArrivalVerdict>& v = delegate_.lastVerdict;
  if (!v || v->kind == VerdictKind::Unreadable || v->kind == VerdictKind::NoFirmware) return std::nullopt;
  return v->deviceVersion;
}

std::optional<std::uint32_t> CameraWorker::versionAfter() const {
  if (result_ == WorkerResult::Completed && outcome_) return outcome_->version;
  // A camera that was not written carries what it carried; one whose run failed is unknown.
  if (!runStarted_ && result_ != WorkerResult::Pending) return versionBefore();
  return std::nullopt;
}

QString CameraWorker::summary() const {
  // At least six hex digits, padded with zeros: 0x10203 becomes "010203".
  const auto version = [](std::uint32_t v) { return QString::asprintf("%06X", v); };
  // The camera's line on the command line, in the user's language.
  const auto text = [](const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key)); };
  switch (result_) {
    case WorkerResult::Pending:
      return QString();
    case WorkerResult::Completed:
      // outcome_ needs no check: Completed comes only from onUpdateFinished(), which stores the
      // outcome first.
      return text("Cli_Fleet_Completed").arg(version(outcome_->version)).arg(outcome_->executionTime, 0, 'f', 1);
    case WorkerResult::Failed: {
      const QString failed = outcome_ ? Presenter::failureSummary(*outcome_) : text("Cli_Fleet_Failed");
      // The removal is added only when the outcome does not already say `removed`, so that it is
      // not told twice.
      if (removedWhileWriting_ && !(outcome_ && outcome_->removed)) return text("Cli_Fleet_Failed_Removed").arg(failed);
      return failed;
    }
    case WorkerResult::UpToDate: {
      const std::optional<std::uint32_t> v = versionBefore();
      return text("Cli_Fleet_Up_To_Date").arg(v ? version(*v) : QStringLiteral("?"));
    }
    case WorkerResult::NoImage:
      return text("Cli_Fleet_No_Image");
    case WorkerResult::Unreadable:
      return text("Cli_Fleet_Unreadable");
    case WorkerResult::CatalogueUnavailable:
      return text("Cli_Fleet_Catalogue_Unavailable");
    case WorkerResult::NotACamera:
      return text("Cli_Fleet_Not_A_Camera");
  }
  return QString();
}

void CameraWorker::onCameraRemoved(const usb::DeviceInfo& device, bool alertShown) {
  (void)device;
  if (alertShown) removedWhileWriting_ = true;
}

void CameraWorker::onStageStarted(UpdateStage stage) {
  stage_ = stage;
  listener_.stageStarted(*this, stage);
}

void CameraWorker::onStageProgress(UpdateStage stage, std::uint64_t done, std::uint64_t total) {
  (void)stage;
  (void)done;
  (void)total;
  listener_.progressed(*this);
}

void CameraWorker::onRunNotRecorded(const QString& text, const std::string& why) {
  runNotRecorded_ = true;
  listener_.notRecorded(*this, text, why);
}

void CameraWorker::onRunNotInHistory(const std::string& why) {
  // runNotRecorded_ stays as it is: that flag is about the repair record, this notice about the
  // history.
  listener_.notRecorded(*this, QStringLiteral("the run is not in the history"), why);
}

void CameraWorker::onUpdateFinished(const UpdateOutcome& outcome) {
  outcome_ = outcome;
  end(outcome.completed ? WorkerResult::Completed : WorkerResult::Failed);
}

void CameraWorker::end(WorkerResult result) {
  // The first result wins, so finished() is sent once per worker. result_ changes before that
  // call, so writing() is already false for the listener.
  if (result_ != WorkerResult::Pending) return;
  result_ = result;
  listener_.finished(*this);
}

}  // namespace camfw::fleet
