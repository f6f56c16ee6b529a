#include "app/CameraListMode.h"

#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "app/AppDelegate.h"
#include "io/ShownText.h"
#include "usb/MainQueue.h"

namespace camfw {
namespace {

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

// The list's layout, in the window's own units: the text above the rows, the rows, the button.
constexpr double kWindowWidth = 440;
constexpr int kMargin = 16;
constexpr int kGap = 10;
constexpr int kTextX = 20;
constexpr int kTextWidth = 400;
constexpr int kButtonX = 120;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 32;
constexpr std::size_t kVisibleRows = 4;  // more scroll

// The same camera back on its port, or with its serial: the row it left waits for it.
bool sameCamera(const usb::DeviceInfo& a, const usb::DeviceInfo& b) {
  if (a.vid != b.vid || a.pid != b.pid) return false;
  if (!a.serial.empty() && a.serial == b.serial) return true;
  return a.location == b.location;
}

}  // namespace

CameraRow cameraRowOf(const fleet::CameraWorker& worker, bool replug) {
  using State = CameraRow::State;
  CameraRow row;
  const std::optional<ArrivalVerdict>& verdict = worker.verdict();
  if (verdict) row.product = verdict->productName;
  row.serial = worker.device().serial;
  row.port = worker.device().location;
  if (verdict && verdict->imageSelected) row.catalogueVersion = verdict->imageVersion;
  row.cameraVersion = worker.versionBefore();
  row.notRecorded = worker.runNotRecorded();
  if (replug) {
    // Half written: what it carries is not known until it is read again.
    row.state = State::Replug;
    row.cameraVersion.reset();
    return row;
  }
  if (!worker.judged()) return row;  // Judging
  switch (worker.result()) {
    case fleet::WorkerResult::Pending:
      if (worker.writing()) {
        row.state = worker.stage() == UpdateStage::None ? State::Starting : State::Writing;
        row.stage = worker.stage();
        row.percent = worker.percent();
      } else if (worker.wantsWrite() && verdict) {
        row.state = State::Offered;
        row.verdict = verdict->kind;
        // Cut off in an earlier run: what its header says is not to be trusted.
        if (verdict->kind == VerdictKind::Repair) row.cameraVersion.reset();
      }
      break;
    case fleet::WorkerResult::Completed:
      row.state = State::Verified;
      row.cameraVersion = worker.versionAfter();
      break;
    case fleet::WorkerResult::Failed:
      row.state = State::Failed;
      row.failedStage = worker.outcome() ? worker.outcome()->failedStage : UpdateStage::None;
      row.cameraVersion = worker.versionAfter();
      break;
    case fleet::WorkerResult::UpToDate:
      row.state = State::UpToDate;
      break;
    case fleet::WorkerResult::NoImage:
      row.state = State::NoImage;
      break;
    case fleet::WorkerResult::Unreadable:
      row.state = State::Unreadable;
      break;
    case fleet::WorkerResult::CatalogueUnavailable:
      row.state = State::CatalogueUnavailable;
      break;
    case fleet::WorkerResult::NotACamera:
      break;  // never shown
  }
  return row;
}

CameraListMode::CameraListMode(AppDelegate& app) : app_(app), view_(new CameraListView(app.windowWidget())) {
  view_->hide();
}

CameraListMode::~CameraListMode() {
  alive_.reset();
  fleet_.reset();  // each worker waits for a run that has begun writing its camera
}

// --- the fleet ------------------------------------------------------------------------------------

void CameraListMode::ensureFleet() {
  if (fleet_) return;
  UpdateDelegate& core = app_.core();
  fleet::WorkerSettings settings;
  // The catalogue the single view loaded, shared: its passphrase setting was wiped by that
  // load, and the trust rules have judged it already.
  settings.catalogue = core.discovery().sharedCatalogue();
  settings.stateFolder = core.launchOptions.stateFolder;
  settings.repairAnyPort = core.launchOptions.repairAnyPort;
  fleet_ = std::make_unique<fleet::CameraFleet>(std::move(settings));
  fleet_->onJudged = [this](fleet::CameraWorker& worker) { judged(worker); };
  fleet_->onChanged = [this](fleet::CameraWorker&) { refresh(); };
  fleet_->onFinished = [this](fleet::CameraWorker& worker) { finished(worker); };
  fleet_->onNotRecorded = [this](fleet::CameraWorker& worker, const QString& text, const std::string& why) {
    refresh();  // the row says it too
    std::fprintf(stderr, "camfw-updater: %s: %s (%s)\n", io::shownText(worker.device().location).c_str(),
                 io::shownText(text).toUtf8().constData(), io::shownText(why).c_str());
  };
  fleet_->onRemoved = [this](const usb::DeviceInfo& device) { removed(device); };
  fleet_->arrived = [this](const usb::DeviceInfo& device) { add(device); };
}

void CameraListMode::add(const usb::DeviceInfo& device) {
  fleet::CameraWorker* worker = fleet_->add(device);
  if (!worker) return;  // this attachment has its row
  for (Entry& entry : entries_) {
    if (!entry.replug || !sameCamera(entry.worker->device(), device)) continue;
    // Back: its row is judged afresh, where it was, and its record makes it a repair.
    const fleet::CameraWorker* old = entry.worker;
    if (old->verdict() && !old->verdict()->productName.isEmpty()) entry.product = old->verdict()->productName;
    entry.worker = worker;
    entry.replug = false;
    if (old->writing()) {
      orphans_.push_back(old);
    } else {
      fleet_->forget(*old);
    }
    refresh();
    return;
  }
  entries_.push_back(Entry{worker, nextKey_++, false, QString()});
  refresh();
}

CameraListMode::Entry* CameraListMode::entryOf(const fleet::CameraWorker& worker) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.worker == &worker; });
  return it == entries_.end() ? nullptr : &*it;
}

void CameraListMode::judged(fleet::CameraWorker&) {
  refresh();
  // After the worker's own call has returned: going back to the single view drops the workers.
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive] {
    if (!alive.expired()) maybeEnter();
  });
}

void CameraListMode::finished(fleet::CameraWorker& worker) {
  const auto orphan = std::find(orphans_.begin(), orphans_.end(), &worker);
  if (orphan != orphans_.end()) {
    orphans_.erase(orphan);
    dropLater(worker);
  } else if (Entry* entry = entryOf(worker)) {
    // A device that is no camera has no row; nor has a camera pulled out after its run was
    // verified after all.
    if (worker.result() == fleet::WorkerResult::NotACamera ||
        (entry->replug && worker.result() == fleet::WorkerResult::Completed)) {
      dropLater(worker);
    }
  }
  refresh();
  if (wasWriting_ && !writing()) {
    wasWriting_ = false;
    app_.runEnded();  // a box that refused a close has nothing left to wait for
  }
  leaveLater();
}

void CameraListMode::removed(const usb::DeviceInfo& device) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.worker->device().id == device.id; });
  if (it == entries_.end()) return;
  fleet::CameraWorker& worker = *it->worker;
  if (worker.writing() || worker.removedWhileWriting()) {
    // Its row stays, asking for the camera back: plugged in again it is offered the repair.
    it->replug = true;
    if (active_) showRemovalAlert();
  } else if (!it->replug) {
    entries_.erase(it);
    fleet_->forget(worker);
  }
  refresh();
  leaveLater();
}

void CameraListMode::dropLater(const fleet::CameraWorker& worker) {
  std::weak_ptr<char> alive = alive_;
  const fleet::CameraWorker* gone = &worker;
  postToMain([this, alive, gone] {
    if (alive.expired() || !fleet_) return;
    std::erase_if(entries_, [gone](const Entry& e) { return e.worker == gone; });
    for (const auto& w : fleet_->workers()) {
      if (w.get() != gone) continue;
      fleet_->forget(*w);
      break;
    }
    refresh();
    maybeEnter();
    leaveLater();
  });
}

// --- in the single camera's view -------------------------------------------------------------

void CameraListMode::otherDeviceArrived(const usb::DeviceInfo& device) {
  ensureFleet();
  add(device);
}

void CameraListMode::otherDeviceRemoved(const usb::DeviceInfo& device) {
  if (!fleet_ || active_) return;
  if (fleet::CameraWorker* worker = fleet_->find(device.id)) worker->deviceRemoved(device);
  removed(device);
}

void CameraListMode::singleRunEnded() { maybeEnter(); }

void CameraListMode::maybeEnter() {
  if (active_ || !fleet_) return;
  UpdateDelegate& core = app_.core();
  if (core.updateActive()) return;  // the single camera is being written: once its run has ended
  const bool camera = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) {
    return e.worker->judged() && e.worker->result() != fleet::WorkerResult::NotACamera;
  });
  if (!camera) return;
  if (!core.connectedDevice) {
    // The single camera went away meanwhile: the other is the single camera now, judged by
    // discovery as any arrival.
    std::vector<usb::DeviceInfo> devices;
    for (const Entry& e : entries_) devices.push_back(e.worker->device());
    entries_.clear();
    fleet_.reset();
    DeviceIterator arrivals(std::move(devices));
    core.discovery().deviceAdded(arrivals);
    return;
  }
  enter();
}

// --- into the list and out of it ----------------------------------------------------------------

void CameraListMode::enter() {
  active_ = true;
  UpdateDelegate& core = app_.core();
  // The single view lets go of its camera: the fleet opens it again on a connection of its own.
  core.unregisterForUSBNotifications();
  if (core.myHardware) core.myHardware->custom_dealloc();
  core.deviceEstablished = false;
  core.connectedDevice.reset();
  core.lastVerdict.reset();
  core.binIndex = -1;
  core.presenter().leaveTryAgain();
  // Nothing of the single view's presenter may reach the window's controls meanwhile.
  core.progressText = nullptr;
  core.button_update = nullptr;
  core.myProgressView = nullptr;
  core.setWindow(nullptr);
  singleTextFrame_ = app_.qtTextField()->frame();
  app_.progressView()->hide();
  view_->show();

  std::vector<usb::DeviceInfo> attached;
  if (fleet_->watch(&attached)) {
    for (const usb::DeviceInfo& device : attached) add(device);
    // In the order the host has them (the camera of the single view first, as it came first),
    // whichever was read first.
    const auto place = [&attached](const Entry& e) {
      const auto it = std::find_if(attached.begin(), attached.end(),
                                   [&](const usb::DeviceInfo& d) { return d.id == e.worker->device().id; });
      return it - attached.begin();
    };
    std::stable_sort(entries_.begin(), entries_.end(),
                     [&](const Entry& a, const Entry& b) { return place(a) < place(b); });
  }
  refresh();
}

void CameraListMode::leaveLater() {
  std::weak_ptr<char> alive = alive_;
  postToMain([this, alive] {
    if (!alive.expired()) leave();
  });
}

void CameraListMode::leave() {
  if (!active_ || !fleet_ || fleet_->writing() > 0 || !orphans_.empty()) return;
  std::size_t cameras = 0;
  for (const Entry& e : entries_) {
    if (e.replug) return;  // a row waits for its camera
    if (e.worker->result() != fleet::WorkerResult::NotACamera) ++cameras;
  }
  if (cameras > 1) return;
  active_ = false;
  fleet_.reset();
  entries_.clear();
  view_->setRows({});
  view_->hide();
  UpdateDelegate& core = app_.core();
  core.setWindow(app_.qtWindow());
  core.button_update = app_.qtButton();
  core.progressText = app_.qtTextField();
  core.myProgressView = app_.progressView();
  app_.qtTextField()->setFrame(singleTextFrame_);
  app_.progressView()->show();
  // As at start-up: the compact window waits, and the camera left is judged as an arrival.
  core.presenter().startUp();
  // Left unchecked as at start-up: a host that cannot be watched leaves the window asking for a
  // camera.
  (void)core.registerForUSBNotifications();
}

// --- the button -------------------------------------------------------------------------------------

void CameraListMode::buttonPressed() {
  if (!active_ || writing()) return;
  const std::vector<CameraRow> shown = rows();
  const std::size_t offered = static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), rowOffered));
  if (offered == 0) {
    // "Try again": the cameras whose run failed are judged afresh (a record makes it a repair);
    // nothing is written until the user confirms that.
    for (Entry& entry : entries_) {
      if (entry.replug || entry.worker->result() != fleet::WorkerResult::Failed) continue;
      const usb::DeviceInfo device = entry.worker->device();
      // Its flash may no longer name the product after the failed run: the row keeps the name.
      const std::optional<ArrivalVerdict>& verdict = entry.worker->verdict();
      if (verdict && !verdict->productName.isEmpty()) entry.product = verdict->productName;
      fleet_->forget(*entry.worker);
      entry.worker = nullptr;
      if (fleet::CameraWorker* again = fleet_->add(device)) entry.worker = again;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.worker == nullptr; });
    refresh();
    return;
  }
  ui::AlertFactory* alerts = app_.core().alerts;
  if (!alerts) return;
  std::unique_ptr<ui::Alert> alert = alerts->newAlert();
  alert->addButtonWithTitle(L("Button_OK"));
  alert->addButtonWithTitle(L("Button_Cancel"));
  alert->setMessageText(cameraListConfirmation(offered));
  alert->setInformativeText(cameraListConfirmationWarning());
  alert->setAlertStyle(ui::kAlertStyleQuestion);
  std::weak_ptr<char> alive = alive_;
  alert->beginSheetModalForWindow(app_.qtWindow(), [this, alive](int returnCode) {
    if (!alive.expired() && returnCode == ui::kAlertFirstButtonReturn) writeOffered();
  });
}

void CameraListMode::writeOffered() {
  if (!active_ || !fleet_) return;
  // What is offered now: a camera pulled out while the question was open is not written.
  std::vector<fleet::CameraWorker*> offered;
  for (const Entry& entry : entries_) {
    if (!entry.replug && rowOffered(cameraRowOf(*entry.worker, false))) offered.push_back(entry.worker);
  }
  if (!offered.empty()) wasWriting_ = true;
  for (fleet::CameraWorker* worker : offered) worker->write();  // each on its own queue, side by side
  refresh();
}

bool CameraListMode::writing() const { return active_ && fleet_ && fleet_->writing() > 0; }

QString CameraListMode::closeRefusedText() const { return cameraListCloseRefused(rows()); }

void CameraListMode::showRemovalAlert() {
  ui::AlertFactory* alerts = app_.core().alerts;
  if (!alerts) return;
  // The single view's alert: the camera may not work until written again, and plugged back in
  // it is offered the repair.
  std::unique_ptr<ui::Alert> alert = alerts->newAlert();
  alert->addButtonWithTitle(L("Alert_Camera_Removed_Button"));
  alert->setMessageText(L("Alert_Camera_Removed_Message"));
  alert->setInformativeText(L("Alert_Camera_Removed_Informative"));
  alert->setAlertStyle(ui::kAlertStyleCritical);
  alert->beginSheetModalForWindow(app_.qtWindow(), [](int) {});
}

// --- what the window shows ----------------------------------------------------------------------

CameraRow CameraListMode::rowOf(const Entry& entry) {
  CameraRow row = cameraRowOf(*entry.worker, entry.replug);
  // A camera cut off in its run may no longer say its name: the row keeps the one it had.
  if (row.product.isEmpty()) row.product = entry.product;
  return row;
}

std::vector<CameraRow> CameraListMode::rows() const {
  std::vector<CameraRow> rows;
  for (const Entry& entry : entries_) {
    if (!entry.replug && entry.worker->result() == fleet::WorkerResult::NotACamera) continue;
    rows.push_back(rowOf(entry));
  }
  return rows;
}

void CameraListMode::refresh() {
  if (!active_) return;
  std::vector<CameraListView::Row> shown;
  std::vector<CameraRow> all;
  for (const Entry& entry : entries_) {
    if (!entry.replug && entry.worker->result() == fleet::WorkerResult::NotACamera) continue;
    const CameraRow row = rowOf(entry);
    all.push_back(row);
    shown.push_back(
        CameraListView::Row{entry.key, cameraRowText(row), row.state == CameraRow::State::Writing, row.percent});
  }
  view_->setRows(shown);
  app_.qtTextField()->setStringValue(cameraListHeading(all));

  ui::QtButton* button = app_.qtButton();
  const bool anyWriting = std::any_of(all.begin(), all.end(), rowWriting);
  const bool anyOffered = std::any_of(all.begin(), all.end(), rowOffered);
  const bool anyFailed =
      std::any_of(all.begin(), all.end(), [](const CameraRow& r) { return r.state == CameraRow::State::Failed; });
  if (!anyWriting && (anyOffered || anyFailed)) {
    button->setTitle(L(anyOffered ? "Button_Update" : "Button_Try_Again"));
    button->setHidden(false);
    button->setEnabled(true);
  } else {
    button->setEnabled(false);
    button->setHidden(true);
  }
  layOut();
}

void CameraListMode::layOut() {
  QLabel* label = app_.statusLabel();
  const int textHeight = std::max(label->heightForWidth(kTextWidth), label->fontMetrics().height());
  view_->setFixedWidth(kTextWidth);
  // Up to kVisibleRows the list is as tall as its rows: no scroll bar, not even for the moment
  // a row has grown before the window has.
  view_->setVerticalScrollBarPolicy(view_->rowCount() > kVisibleRows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const int listHeight = view_->heightFor(kVisibleRows, kTextWidth);
  const bool buttonShown = !app_.updateButton()->isHidden();
  const int buttonSpace = buttonShown ? kButtonHeight + kGap : 0;
  const int height = kMargin + textHeight + kGap + listHeight + buttonSpace + kMargin;

  ui::QtWindow* window = app_.qtWindow();
  ui::Rect frame = window->frame();
  if (frame.height != height || frame.width != kWindowWidth) {
    // The top edge stays where it is, as the single view's layouts keep it; the window moves up
    // only where growing would cross the bottom of the screen.
    frame.y += frame.height - height;
    frame.width = kWindowWidth;
    frame.height = height;
    window->setFrame(frame, true, true);
  }
  // The anchored controls count from the bottom edge, upwards.
  app_.qtTextField()->setFrame(ui::Rect{kTextX, static_cast<double>(height - kMargin - textHeight),
                                        static_cast<double>(kTextWidth), static_cast<double>(textHeight)});
  app_.qtButton()->setFrame(ui::Rect{kButtonX, kMargin, kButtonWidth, kButtonHeight});
  view_->setGeometry(kTextX, kMargin + textHeight + kGap, kTextWidth, listHeight);
}

}  // namespace camfw
