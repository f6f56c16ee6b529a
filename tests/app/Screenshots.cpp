// Renders the window in its states into PNG files:
//   QT_QPA_PLATFORM=offscreen window_screenshots OUTDIR
// gives window-waiting, -offer, -erasing, -writing, -verifying, -completed, -up-to-date, -failed,
// -repair, -list and -list-writing.png. The real delegate runs real updates on simulated cameras: a gate on the
// camera holds the run's next request once the flash has reached the stage to be drawn, the
// window shows everything posted until then, and the picture is taken while the camera waits.
// A state that cannot be drawn is named on standard error and the exit status is 1.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

#include "app/AppDelegate.h"
#include "app/AppTestSupport.h"
#include "discovery/DiscoveryTestSupport.h"
#include "sim/SimHost.h"
#include "sim/SpiFlashModel.h"

using namespace camfw;

namespace {

constexpr std::size_t kImageBytes = 64 * 1024;  // the flash content of the catalogue image
constexpr std::size_t kPageBytes = 256;
constexpr std::size_t kReadBytes = 32;  // one read report
constexpr int kGuardMs = 60'000;        // for any one state, on a loaded machine too

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

// Holds a camera's next request once `when` is true: one hold per arming. `when` runs on the
// run's thread before every request, under the holder's lock.
class Holder {
 public:
  explicit Holder(const std::shared_ptr<sim::SimCamera>& camera) {
    camera->setRequestGate([this] { gate(); });
  }

  void arm(std::function<bool()> when) {
    std::lock_guard<std::mutex> lock(mutex_);
    when_ = std::move(when);
    gaveUp_ = false;
  }
  bool holding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
  }
  // The hold ended without a release: the window never came to take its picture.
  bool gaveUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return gaveUp_;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      holding_ = false;
    }
    cv_.notify_all();
  }

 private:
  void gate() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!when_ || !when_()) return;
    when_ = nullptr;
    holding_ = true;
    // A window whose main thread waits for this very run would never come: after the guard the
    // run goes on without the picture.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(kGuardMs / 3), [this] { return !holding_; })) {
      holding_ = false;
      gaveUp_ = true;
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::function<bool()> when_;
  bool holding_ = false;
  bool gaveUp_ = false;
};

class Renderer {
 public:
  Renderer(AppDelegate& delegate, QString dir) : delegate_(delegate), dir_(std::move(dir)) {}

  // Saves the window as it shows everything posted so far.
  void save(const char* name) {
    test::drainMainQueue();
    const QString path = dir_ + QLatin1Char('/') + QLatin1String(name);
    if (!delegate_.windowWidget()->grab().save(path)) {
      miss(name, "cannot write the file");
      return;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
  }

  void miss(const char* name, const char* why) {
    std::fprintf(stderr, "window_screenshots: no %s: %s\n", name, why);
    ok_ = false;
  }

  // Runs the event loop until `done` holds; false after the guard or once `stop` holds.
  bool waitUntil(const std::function<bool()>& done, const std::function<bool()>& stop = nullptr) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if ((stop && stop()) || timer.elapsed() > kGuardMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    return true;
  }

  QString status() const { return delegate_.statusLabel()->text(); }

  // Presses the update button and the confirmation's first button.
  bool startUpdate() {
    if (delegate_.updateButton()->isHidden() || !delegate_.updateButton()->isEnabled()) return false;
    delegate_.updateButton()->click();
    for (QMessageBox* box : delegate_.windowWidget()->findChildren<QMessageBox*>()) {
      if (!box->isVisible()) continue;
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == L("Button_OK")) {
          button->click();
          return true;
        }
      }
    }
    return false;
  }

  // The picture of a held stage, then the run goes on (held next where `next` says).
  void shootHeld(Holder& holder, const char* name, const QString& finalText, std::function<bool()> next) {
    const bool held =
        waitUntil([&] { return holder.holding() || holder.gaveUp(); }, [&] { return status() == finalText; });
    if (held && holder.holding()) {
      save(name);
    } else {
      miss(name, held ? "the window did not answer while the camera was held there" : "the run never got there");
    }
    holder.arm(std::move(next));
    holder.release();
  }

  bool ok() const { return ok_; }

 private:
  AppDelegate& delegate_;
  QString dir_;
  bool ok_ = true;
};

// `more`: further options of the simulated camera (its serial, its port).
std::shared_ptr<sim::SimCamera> camera(const std::filesystem::path& dir, std::uint16_t version,
                                       const std::string& more = "") {
  SyntheticImageSpec image;
  image.firmwareVersion = version;
  image.product = "Example Camera";
  image.flashLength = kImageBytes;
  const std::filesystem::path file = dir / ("camera-" + std::to_string(version) + ".img");
  test::writeFile(file, makeSyntheticImage(image));
  std::string error;
  auto made =
      sim::SimCamera::fromSpec("hxm4,chip=0xb3,image=" + file.string() + (more.empty() ? "" : "," + more), &error);
  if (!made) std::fprintf(stderr, "window_screenshots: %s\n", error.c_str());
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshots OUTDIR\n");
    return 2;
  }
  test::quietOffscreenSizeHints();
  const QString out = QString::fromLocal8Bit(argv[1]);
  ui::setStringsLanguage(QStringLiteral("en"));
  setClock(std::make_shared<ManualClock>());  // flash busy times and time-outs pass at once
  auto host = std::make_shared<sim::SimHost>();
  usb::setHost(host);

  QTemporaryDir resources;
  const std::filesystem::path dir = resources.path().toStdString();
  test::writeCatalogue(dir, {{"cam_QT40615_v110.bin", 0x110}});

  AppDelegate delegate;
  QString error;
  if (!delegate.loadInterface(QStringLiteral(CAMFW_SOURCE_DIR "/resources/ui/MainWindow.ui"), &error)) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
  }
  delegate.core().launchOptions.catalogue.resourceDir = dir;
  delegate.core().launchOptions.stateFolder = std::filesystem::path(dir) / "state";
  delegate.core().launchOptions.catalogue.passphrase = test::kTestPassphrase;
  delegate.showWindow();
  delegate.applicationDidFinishLaunching();
  Renderer renderer(delegate, out);
  renderer.save("window-waiting.png");

  const QString completed = L("Status_Msg_Update_Completed").arg(QStringLiteral("000110"));
  const QString failed = L("Status_Msg_Update_Failed_Try_Again").arg(L("Update_Stage_Program"));
  constexpr std::uint64_t kPages = kImageBytes / kPageBytes;
  constexpr std::uint64_t kVerifyRequests = 2 * kImageBytes / kReadBytes;  // a command and a read each

  // One camera through a whole update: held while erasing, writing and verifying.
  auto older = camera(dir, 0x100);
  if (!older) return 1;
  host->plug(older);
  renderer.save("window-offer.png");
  {
    sim::SpiFlashModel& flash = *older->flash();
    Holder holder(older);
    const sim::SpiFlashModel::Counters base = flash.counters();
    holder.arm([&flash, base] { return flash.counters().erases >= base.erases + 3; });
    if (!renderer.startUpdate()) renderer.miss("update", "no button to press, or no confirmation to answer");
    renderer.shootHeld(holder, "window-erasing.png", completed,
                       [&flash, base] { return flash.counters().programs >= base.programs + kPages / 2; });
    // Verifying: the pages stopped coming and half of the read-back has gone by since the last.
    std::uint64_t lastPrograms = 0, requestsAtLastProgram = 0;
    renderer.shootHeld(holder, "window-writing.png", completed, [&, cam = older.get()]() mutable {
      const std::uint64_t programs = flash.counters().programs;
      const std::uint64_t requests = cam->requestCount();
      if (programs != lastPrograms) {
        lastPrograms = programs;
        requestsAtLastProgram = requests;
      }
      return programs > base.programs && requests >= requestsAtLastProgram + kVerifyRequests / 2;
    });
    renderer.shootHeld(holder, "window-verifying.png", completed, nullptr);
    if (renderer.waitUntil([&] { return renderer.status() == completed; })) {
      renderer.save("window-completed.png");
    } else {
      renderer.miss("window-completed.png", "the update did not complete");
    }
    older->setRequestGate(nullptr);
  }

  // The updated camera plugged in again.
  host->unplug(older);
  test::drainMainQueue();
  host->plug(older);
  renderer.save("window-up-to-date.png");
  host->unplug(older);
  test::drainMainQueue();

  // Another camera whose flash stops answering halfway through the writing: the failure, and
  // the repair offered when it comes back on the same port.
  auto failing = camera(dir, 0x101);
  if (!failing) return 1;
  host->plug(failing);
  test::drainMainQueue();  // the arrival is judged on the main thread
  {
    sim::SpiFlashModel& flash = *failing->flash();
    Holder holder(failing);
    const sim::SpiFlashModel::Counters base = flash.counters();
    holder.arm([&flash, base] {
      if (flash.counters().programs >= base.programs + kPages / 2) flash.setStuckBusy(true);
      return false;  // never held: the flash itself gives out
    });
    if (!renderer.startUpdate()) renderer.miss("update", "no button to press, or no confirmation to answer");
    if (renderer.waitUntil([&] { return renderer.status() == failed; })) {
      renderer.save("window-failed.png");
    } else {
      renderer.miss("window-failed.png", "the update did not fail as arranged");
    }
    failing->setRequestGate(nullptr);
  }
  host->unplug(failing);
  test::drainMainQueue();
  failing->flash()->setStuckBusy(false);
  host->plug(failing);
  renderer.save("window-repair.png");
  host->unplug(failing);
  test::drainMainQueue();

  // Three cameras: the list, two offered and one up to date; then the two written at once, each
  // held halfway through its writing.
  auto first = camera(dir, 0x100, "serial=CAM-A,port=1-1");
  auto second = camera(dir, 0x100, "serial=CAM-B,port=1-2");
  auto third = camera(dir, 0x110, "port=1-3");
  if (!first || !second || !third) return 1;
  for (const auto& c : {first, second, third}) {
    host->plug(c);
    test::drainMainQueue();
  }
  const auto rowsRead = [&] {
    const std::vector<CameraRow> rows = delegate.cameraList()->rows();
    return delegate.cameraList()->active() && rows.size() == 3 &&
           std::none_of(rows.begin(), rows.end(),
                        [](const CameraRow& r) { return r.state == CameraRow::State::Judging; });
  };
  if (renderer.waitUntil(rowsRead)) {
    renderer.save("window-list.png");
  } else {
    renderer.miss("window-list.png", "the list of three cameras did not come");
  }
  {
    Holder holdFirst(first), holdSecond(second);
    sim::SpiFlashModel& a = *first->flash();
    sim::SpiFlashModel& b = *second->flash();
    const std::uint64_t aBase = a.counters().programs, bBase = b.counters().programs;
    holdFirst.arm([&a, aBase] { return a.counters().programs >= aBase + kPages / 2; });
    holdSecond.arm([&b, bBase] { return b.counters().programs >= bBase + kPages / 4; });
    if (!renderer.startUpdate()) renderer.miss("window-list-writing.png", "no button to press, or no confirmation");
    const bool held = renderer.waitUntil(
        [&] { return (holdFirst.holding() || holdFirst.gaveUp()) && (holdSecond.holding() || holdSecond.gaveUp()); });
    if (held && holdFirst.holding() && holdSecond.holding()) {
      renderer.save("window-list-writing.png");
    } else {
      renderer.miss("window-list-writing.png", "the runs never got there");
    }
    holdFirst.release();
    holdSecond.release();
    const bool ended = renderer.waitUntil([&] { return !delegate.cameraList()->writing(); });
    if (!ended) renderer.miss("the list's runs", "they did not end");
    first->setRequestGate(nullptr);
    second->setRequestGate(nullptr);
  }
  return renderer.ok() ? 0 : 1;
}
