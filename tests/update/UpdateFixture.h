#pragma once
// End-to-end runs of the update on simulated cameras: a Qt event loop as the main queue, a test
// clock, a catalogue in a temporary resource folder, and a delegate whose controls remember
// everything that was asked of them, in order, with the camera traffic seen so far.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/WindowLayout.h"
#include "device/ConsoleLog.h"
#include "package/SyntheticImage.h"
#include "sflash/SystemLog.h"
#include "sim/EepromModel.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "sim/SpiFlashModel.h"
#include "update/HeadlessToolkit.h"
#include "update/UpdateDelegate.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"
#include "usb/MainQueue.h"
#include "usb/UsbHost.h"

namespace camfw::test {

// A manual clock whose sleeps can be held: a sleep on another thread than the main one waits
// while the gate is closed, as a slow sector erase keeps the update queue busy.
class GateClock final : public Clock {
 public:
  std::uint64_t nowNs() override { return inner_.nowNs(); }
  void sleepNs(std::uint64_t ns) override {
    if (!isMainThread()) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (closeAt_ != 0 && ++sleeps_ >= closeAt_) {
        closed_ = true;
        closeAt_ = 0;
      }
      if (closed_) held_ = true;
      changed_.wait(lock, [this] { return !closed_; });
    }
    inner_.sleepNs(ns);
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  // Closes the gate at the `n`th sleep off the main thread from now, and holds that sleep.
  void closeAtSleep(std::uint64_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_ = 0;
    closeAt_ = n;
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  bool holding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ && held_;
  }

 private:
  ManualClock inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool held_ = false;
  std::uint64_t sleeps_ = 0;
  std::uint64_t closeAt_ = 0;
};

using Bytes = std::vector<std::uint8_t>;

inline void ensureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "camfw-update-test";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

inline void drainMainQueue() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the controls were asked, in order; `requests` is the camera traffic at that moment.
struct Journal {
  struct Entry {
    std::string what;
    std::size_t requests = 0;
  };
  std::function<std::size_t()> requestsSoFar = [] { return std::size_t{0}; };
  std::vector<Entry> entries;
  std::vector<QString> texts;
  std::vector<float> progress;
  void add(std::string what) { entries.push_back({std::move(what), requestsSoFar()}); }
  const Entry* find(const std::string& what) const {
    for (const Entry& e : entries) {
      if (e.what == what) return &e;
    }
    return nullptr;
  }
};

class JournalWindow final : public ui::HeadlessWindow {
 public:
  explicit JournalWindow(Journal& journal) : HeadlessWindow({100, 200, 440, 160}), journal_(journal) {}
  void setFrame(const ui::Rect& frame, bool display, bool animate) override {
    HeadlessWindow::setFrame(frame, display, animate);
    journal_.add("window " + std::to_string(static_cast<int>(frame.height)));
  }

 private:
  Journal& journal_;
};

class JournalText final : public ui::HeadlessTextField {
 public:
  explicit JournalText(Journal& journal) : journal_(journal) {}
  void setStringValue(const QString& text) override {
    HeadlessTextField::setStringValue(text);
    journal_.texts.push_back(text);
  }
  void setFrame(const ui::Rect& frame) override {
    HeadlessTextField::setFrame(frame);
    journal_.add("text y " + std::to_string(static_cast<int>(frame.y)));
  }

 private:
  Journal& journal_;
};

class JournalButton final : public ui::HeadlessButton {
 public:
  explicit JournalButton(Journal& journal) : journal_(journal) {}
  void setEnabled(bool enabled) override {
    HeadlessButton::setEnabled(enabled);
    journal_.add(enabled ? "button enabled" : "button disabled");
  }
  void setHidden(bool hidden) override {
    HeadlessButton::setHidden(hidden);
    journal_.add(hidden ? "button hidden" : "button shown");
  }

 private:
  Journal& journal_;
};

class JournalProgress final : public ui::HeadlessProgress {
 public:
  explicit JournalProgress(Journal& journal) : journal_(journal) {}
  void setProgress(float value) override {
    HeadlessProgress::setProgress(value);
    journal_.progress.push_back(value);
  }

 private:
  Journal& journal_;
};

// A catalogue of these images in memory, in place of the delegate's.
inline void useImages(UpdateDelegate& delegate, std::vector<std::string> names, std::vector<Bytes> images) {
  Catalogue catalogue;
  catalogue.UnzippedBinFileNames = std::move(names);
  catalogue.UnzippedBinFileData = std::move(images);
  delegate.discovery().useCatalogue(std::make_shared<const Catalogue>(std::move(catalogue)));
}

class RecordingUpdateDelegate final : public UpdateDelegate, private DelegateEvents {
 public:
  RecordingUpdateDelegate() {
    events = this;
    wallClock() = [this] {
      if (failStartTime) throw std::runtime_error("the wall clock is not available");
      return std::chrono::system_clock::now();
    };
  }
  std::vector<UpdateStage> stages;
  std::vector<UpdateOutcome> outcomes;
  std::size_t progressEvents = 0;
  bool failStartTime = false;

 private:
  void onStageStarted(UpdateStage stage) override { stages.push_back(stage); }
  void onStageProgress(UpdateStage, std::uint64_t, std::uint64_t) override { ++progressEvents; }
  void onUpdateFinished(const UpdateOutcome& outcome) override { outcomes.push_back(outcome); }
};

// The window's controls and the sheets, fresh for every run.
struct Controls {
  Journal journal;
  JournalWindow window{journal};
  JournalText text{journal};
  JournalButton button{journal};
  JournalProgress progress{journal};
  ui::RecordingAlertFactory alerts;
};

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ui::setStringsLanguage(QStringLiteral("en"));
    clock_ = std::make_shared<ManualClock>();
    setClock(clock_);
    host_ = std::make_shared<sim::SimHost>();
    usb::setHost(host_);
    usb::setInterfaceHandle(nullptr);
    setSystemLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      systemLines_.push_back(line);
    });
    console_ = std::tmpfile();
    device::setConsoleLogStream(console_);
    ASSERT_TRUE(dir_.isValid());

    ctl = std::make_unique<Controls>();
    delegate = std::make_unique<RecordingUpdateDelegate>();
    delegate->setWindow(&ctl->window);
    delegate->button_update = &ctl->button;
    delegate->progressText = &ctl->text;
    delegate->myProgressView = &ctl->progress;
    delegate->alerts = &ctl->alerts;
    app::bindWindowLayout(delegate->presenter());
    delegate->launchOptions.catalogue.resourceDir = resources();
    delegate->launchOptions.stateFolder = resources() / "state";  // records of this test only
  }

  void TearDown() override {
    delegate.reset();  // waits for its runs
    drainMainQueue();
    ctl.reset();
    usb::setInterfaceHandle(nullptr);
    setSystemLogSink({});
    device::setConsoleLogStream(nullptr);
    if (console_) std::fclose(console_);
    usb::setHost(nullptr);
    setClock(nullptr);
  }

  std::filesystem::path resources() const { return dir_.path().toStdString(); }
  std::filesystem::path file(const std::string& name) const { return resources() / "files" / name; }

  // A serial-flash image in the catalogue folder Opt (images from Opt are always offered).
  Bytes addFlashImage(const std::string& name, std::uint16_t version, std::size_t flashLength = 16384) {
    SyntheticImageSpec params;
    params.firmwareVersion = version;
    params.flashLength = flashLength;
    params.seed = 7;
    params.prefix = 0xA5C3F00Fu;
    Bytes image = makeSyntheticImage(params);
    writeBytes(resources() / "Opt" / name, image);
    return image;
  }

  // Puts an image of exactly `length` bytes (prefix included) in the place of the selected
  // one, for the lengths whose header would not parse.
  Bytes useImage(std::size_t length) {
    Bytes image(length);
    std::uint32_t x = 0x12345678u;
    for (std::uint8_t& b : image) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    EXPECT_GE(delegate->binIndex, 0);
    if (delegate->binIndex >= 0) useImage(image);
    return image;
  }

  // The selected image becomes `image`, held in memory in place of the plain image's file.
  void useImage(const Bytes& image) {
    Catalogue catalogue = delegate->catalogue();
    catalogue.UnzippedBinFileData[static_cast<std::size_t>(delegate->binIndex)] = image;
    catalogue.UnzippedBinFileSources.clear();
    delegate->discovery().useCatalogue(std::make_shared<const Catalogue>(std::move(catalogue)));
  }
  // The selected catalogue image, as a run takes it.
  Bytes selectedCatalogueImage() const {
    std::string why;
    const auto image = camfw::catalogueImage(delegate->UnzippedBinFileData(), delegate->UnzippedBinFileSources(),
                                             static_cast<std::size_t>(delegate->binIndex), &why);
    EXPECT_TRUE(image) << why;
    return image ? *image : Bytes{};
  }

  // A serial-flash camera holding an older image of `flashLength` bytes; `extra` adds options.
  std::shared_ptr<sim::SimCamera> plugFlashCamera(const std::string& extra, std::size_t flashLength = 20000) {
    SyntheticImageSpec old;
    old.firmwareVersion = 0x0100;
    old.flashLength = flashLength;
    old.seed = 99;
    writeBytes(file("old.bin"), makeSyntheticImage(old));
    return plug("hxm4,chip=0xb3,image=" + file("old.bin").string() + (extra.empty() ? "" : "," + extra));
  }

  std::shared_ptr<sim::SimCamera> plug(const std::string& params) {
    std::string error;
    std::shared_ptr<sim::SimCamera> camera = sim::SimCamera::fromSpec(params, &error);
    EXPECT_TRUE(camera) << params << ": " << error;
    if (!camera) return nullptr;
    host_->plug(camera);
    ctl->journal.requestsSoFar = [camera] { return camera->requests().size(); };
    return camera;
  }

  void launch() {
    delegate->applicationDidFinishLaunching();
    drainMainQueue();
  }

  // Presses the update button and answers its sheet.
  void pressUpdate(int returnCode = ui::kAlertFirstButtonReturn) {
    const std::size_t before = ctl->alerts.shown().size();
    delegate->Patch_Firmware(nullptr);
    ASSERT_EQ(ctl->alerts.shown().size(), before + 1);
    ctl->alerts.answer(before, returnCode);
  }

  // Runs the main loop until the run has ended (a guard stops a hung run, not a time-out test).
  // `passTimeMs` moves the test clock on while waiting, as time passes for a camera that has
  // gone and answers at once without charging bus time.
  UpdateOutcome waitForOutcome(std::uint64_t passTimeMs = 0) {
    QDeadlineTimer guard(std::chrono::seconds(120));
    while (delegate->outcomes.empty() && !guard.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, passTimeMs ? 1 : 50);
      if (passTimeMs) clock_->advanceNs(passTimeMs * 1'000'000ull);
    }
    drainMainQueue();
    EXPECT_EQ(delegate->outcomes.size(), 1u);
    return delegate->outcomes.empty() ? UpdateOutcome{} : delegate->outcomes.back();
  }

  // Confirms the offer and runs the serial-flash update to its end.
  UpdateOutcome update(std::uint64_t passTimeMs = 0) {
    pressUpdate();
    return waitForOutcome(passTimeMs);
  }

  static std::size_t countTexts(const Journal& j, const QString& text) {
    return static_cast<std::size_t>(std::count(j.texts.begin(), j.texts.end(), text));
  }

  std::vector<std::string> systemLines() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return systemLines_;
  }

  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<sim::SimHost> host_;
  QTemporaryDir dir_;
  std::unique_ptr<Controls> ctl;
  std::unique_ptr<RecordingUpdateDelegate> delegate;

 private:
  std::mutex logMutex_;
  std::vector<std::string> systemLines_;
  std::FILE* console_ = nullptr;
};

}  // namespace camfw::test
