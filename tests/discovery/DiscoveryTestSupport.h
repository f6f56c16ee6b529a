#pragma once
// Shared pieces of the delegate tests: a Qt application for the main queue, a temporary
// resource folder with a test catalogue, simulated cameras and a delegate wired to controls
// that only hold their state.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/WindowLayout.h"
#include "package/EncryptedPackage.h"
#include "package/SyntheticImage.h"
#include "update/HeadlessToolkit.h"
#include "update/UpdateDelegate.h"
#include "usb/Clock.h"

namespace camfw::test {

template <class App = QCoreApplication>
inline void ensureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "camfw-test";
  static char* argv[] = {name, nullptr};
  new App(argc, argv);
}

// Runs every step posted to the main queue so far, and the steps those steps post.
inline void drainMainQueue() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct CatalogueImage {
  std::string name;
  std::uint16_t version = 0x0100;
  bool parses = true;  // false: a boot base of 0xE000, which the header check refuses
};

inline constexpr const char* kTestPassphrase = "camera test passphrase";

// The encrypted package of these images in `dir`, or plain files in `dir`/Opt when `opt`.
inline void writeCatalogue(const std::filesystem::path& dir, const std::vector<CatalogueImage>& images,
                           bool opt = false) {
  package::PackageLists lists;
  for (std::size_t i = 0; i < images.size(); ++i) {
    SyntheticImageSpec params;
    params.firmwareVersion = images[i].version;
    params.seed = static_cast<std::uint32_t>(i + 1);
    if (!images[i].parses) params.base = 0xE000;
    std::vector<std::uint8_t> image = makeSyntheticImage(params);
    if (opt) {
      writeFile(dir / "Opt" / images[i].name, image);
    } else {
      lists.lengths.push_back(image.size());
      lists.images.push_back(std::move(image));
      lists.names.push_back(images[i].name);
    }
  }
  if (!opt && !images.empty()) {
    std::string error;
    if (!package::writePackage(dir, lists, kTestPassphrase, &error)) throw std::runtime_error(error);
  }
}

// A delegate whose verdict hooks count what they saw.
class RecordingDelegate : public UpdateDelegate, private DelegateEvents {
 public:
  RecordingDelegate() { events = this; }
  int offers = 0;
  int upToDate = 0;
  int silent = 0;
  int removals = 0;
  bool busy = false;  // stands for an update run that is writing a camera

  bool updateActive() override { return busy; }

 private:
  void onOfferShown() override { ++offers; }
  void onUpToDateShown() override { ++upToDate; }
  void onDeviceSilent(const usb::DeviceInfo&) override { ++silent; }
  void onCameraRemoved(const usb::DeviceInfo&, bool) override { ++removals; }
};

// The delegate with its four controls and an alert recorder, on a ManualClock.
struct HeadlessApp {
  ui::HeadlessWindow window{{100, 200, 440, 300}};
  ui::HeadlessTextField text{{20, -30, 400, 110}};
  ui::HeadlessButton button{{120, 30, 200, 32}};
  ui::HeadlessProgress progress;
  ui::RecordingAlertFactory alerts;
  std::unique_ptr<RecordingDelegate> delegate = std::make_unique<RecordingDelegate>();

  HeadlessApp() {
    delegate->setWindow(&window);
    delegate->button_update = &button;
    delegate->progressText = &text;
    delegate->myProgressView = &progress;
    delegate->alerts = &alerts;
    app::bindWindowLayout(delegate->presenter());
  }
};

}  // namespace camfw::test
