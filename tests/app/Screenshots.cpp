// Renders the window headless in its main states into PNG files:
//   QT_QPA_PLATFORM=offscreen window_screenshots OUTDIR
// gives window-waiting.png, window-offer.png, window-updating.png and window-up-to-date.png.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "app/AppDelegate.h"
#include "discovery/DiscoveryTestSupport.h"
#include "sim/SimHost.h"

using namespace camfw;

namespace {

bool save(AppDelegate& delegate, const QString& dir, const char* name) {
  test::drainMainQueue();
  const QString path = dir + QLatin1Char('/') + QLatin1String(name);
  if (!delegate.windowWidget()->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  return true;
}

std::shared_ptr<sim::SimCamera> camera(const std::filesystem::path& dir, std::uint16_t version) {
  SyntheticImageSpec image;
  image.firmwareVersion = version;
  image.product = "Example Camera";
  const std::filesystem::path file = dir / ("camera-" + std::to_string(version) + ".img");
  test::writeFile(file, makeSyntheticImage(image));
  std::string error;
  return sim::SimCamera::fromSpec("hxm4,chip=0xb3,image=" + file.string(), &error);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshots OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  ui::setStringsLanguage(QStringLiteral("en"));
  setClock(std::make_shared<ManualClock>());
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
  delegate.launchOptions.catalogue.resourceDir = dir;
  delegate.launchOptions.stateFolder = std::filesystem::path(dir) / "state";
  delegate.launchOptions.catalogue.passphrase = test::kTestPassphrase;
  delegate.showWindow();
  delegate.applicationDidFinishLaunching();
  bool ok = save(delegate, out, "window-waiting.png");

  auto older = camera(dir, 0x100);
  host->plug(older);
  ok = save(delegate, out, "window-offer.png") && ok;

  // The large layout of a running update, as the pipeline shows it.
  delegate.button_update->setEnabled(false);
  delegate.button_update->setHidden(true);
  delegate.resize_app_window(true, true);
  delegate.update_progress_bar(42.0f, ui::localizedStringForKey(QStringLiteral("Status_Msg_Update_In_Progress")));
  ok = save(delegate, out, "window-updating.png") && ok;

  host->unplug(older);
  test::drainMainQueue();
  host->plug(camera(dir, 0x110));
  ok = save(delegate, out, "window-up-to-date.png") && ok;
  return ok ? 0 : 1;
}
