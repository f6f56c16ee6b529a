// Arrival and removal of simulated cameras: the verdicts against a test catalogue, and what a
// removal does before, during and after an update, and for a device that is not the camera.
#include <gtest/gtest.h>

#include <optional>

#include "discovery/DiscoveryTestSupport.h"
#include "sim/SimHost.h"
#include "sim/SpiFlashModel.h"
#include "usb/UsbHost.h"

namespace camfw {
namespace {

using test::CatalogueImage;
using test::drainMainQueue;

// Filled in by position in the tables below, so the field order matters: `{true, 0xB3, 0x100}` is
// a serial-flash camera and `{false}` an EEPROM one. When `hxm4` is false, `plug` does not use the
// other three fields.
struct Camera {
  bool hxm4 = true;  // false: an EEPROM camera, which does not answer the chip-id exchange
  // Decides which catalogue names can match: with 0xB3 the tables expect an image with QT40615 in
  // its name, with 0xB0 one with QT4061R.
  std::uint8_t chip = 0xB3;
  std::uint16_t version = 0x0100;
  std::string product = "Example Camera";
};

// Six upper-case digits padded with zeros: 0x110 becomes "000110", 0x1721 becomes "001721".
QString hex(std::uint32_t v) { return QString::asprintf("%06X", v); }

// The three values go into one `arg` call, which replaces the placeholders in a single pass. With
// chained calls, a product name that itself contains "%2" would have that part replaced by a
// version.
QString offerText(const QString& product, std::uint32_t image, std::uint32_t camera) {
  return QStringLiteral("%1 is ready to be updated.\nNew firmware %2 is available (the camera has %3).")
      .arg(product, hex(image), hex(camera));
}

// A camera whose chip the catalogue has no image for: never told "no newer firmware".
QString noImageText(const QString& product, std::uint32_t camera) {
  return QStringLiteral(
             "%1 has firmware %2. The firmware catalogue holds no firmware for its chip, so none can be "
             "offered.")
      .arg(product, hex(camera));
}

QString upToDateText(const QString& product, std::uint32_t camera) {
  // One `arg` call here as well: the arrival case with the product "Cam %2 %3" compares against
  // this text and needs the name to come through unchanged.
  return QStringLiteral("%1 already has firmware %2. There is no newer firmware for it in Camera Firmware Updater.")
      .arg(product, hex(camera));
}

// "a second camera" -> "a_second_camera", as a test name.
std::string testName(const char* words) {
  std::string name;
  // GoogleTest takes only letters, digits and underscores in a parameter name, and names must be
  // unique within a suite, so two cases may not differ in punctuation alone. The cast is needed
  // because `isalnum` is undefined for a negative `char`.
  for (const char* p = words; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Must stay above the case tables: they copy it while globals are being initialised, which happens
// in the order of definition within a source file.
const QString kWaiting = QStringLiteral("Please connect your camera.");

// Runs the delegate against a simulated USB host. `start` writes a catalogue and launches the
// program, `plug` and `unplug` change what is attached, and each of the three drains the main
// queue, so a test can check the outcome as soon as the call returns. Some tests launch by hand,
// either to attach cameras first or to set other launch options.
class CameraTest : public ::testing::Test {
 protected:
  // Some tests call `TearDown` and `SetUp` again in a loop to get a fresh program. This installs
  // whatever `host` points to at that moment, so a replacement host has to be assigned before the
  // call.
  void SetUp() override {
    test::ensureQtApp();
    ui::setStringsLanguage(QStringLiteral("en"));
    setClock(clock);
    usb::setHost(host);
  }
  void TearDown() override {
    // The delegate goes first; steps still queued are then flushed while the simulated host is
    // installed, so that they do not run in the next test or the next pass of a loop.
    app.reset();
    drainMainQueue();
    usb::setHost(nullptr);
    setClock(std::make_shared<SystemClock>());
  }

  void start(const std::vector<CatalogueImage>& catalogue, bool opt = false) {
    // Kept for `plug`, which looks up camera versions in it. Cameras plugged in before this
    // assignment are compared with the previous list, or with an empty one.
    catalogue_ = catalogue;
    // An empty list writes no package at all, so the "empty catalogue" case launches with a
    // resource folder that has none.
    test::writeCatalogue(dir(), catalogue, opt);
    app = std::make_unique<test::HeadlessApp>();
    // The launch options have to be complete before `applicationDidFinishLaunching`, which starts
    // the program with them.
    app->delegate->launchOptions.catalogue.resourceDir = dir();
    app->delegate->launchOptions.stateFolder = std::filesystem::path(dir()) / "state";
    app->delegate->launchOptions.catalogue.passphrase = test::kTestPassphrase;
    app->delegate->applicationDidFinishLaunching();
    // Lets the start-up steps finish, so that a camera plugged in next meets a program that is
    // already watching.
    drainMainQueue();
  }

  // `options`: more options of a simulated serial-flash camera, comma first.
  std::shared_ptr<sim::SimCamera> plug(const Camera& c, const std::string& options = {}) {
    // The counter is raised before its first use, so the first camera of a test gets the number 1
    // and the product id 0x5001. The number also keeps the image files of several cameras apart.
    const std::string n = std::to_string(++cameraCount_);
    const std::string pid = QString::asprintf("0x%04x", 0x5000 + cameraCount_).toStdString();
    std::string description;
    if (c.hxm4) {
      SyntheticImageSpec image;
      image.firmwareVersion = c.version;
      image.product = c.product;
      // A camera at a catalogue image's version carries that image's content (its fill).
      for (std::size_t i = 0; i < catalogue_.size(); ++i) {
        // Repeats the seed rule of `writeCatalogue`, index plus one. With `kThree`, a camera at
        // 0x110 matches index 2 and gets seed 3, the same as the catalogue's image. A version not
        // in the list keeps the default seed. If the rule changes in one place, it must change in
        // the other.
        if (catalogue_[i].version == c.version) image.seed = static_cast<std::uint32_t>(i + 1);
      }
      // The same number as `pid` in the description, so the id inside the image agrees with the
      // one the simulated device is given.
      image.pid = static_cast<std::uint16_t>(0x5000 + cameraCount_);
      const std::filesystem::path file = dir() / ("camera" + n + ".img");
      test::writeFile(file, makeSyntheticImage(image));
      description = "hxm4,chip=" + std::to_string(c.chip) + ",pid=" + pid + ",image=" + file.string() + options;
    } else {
      const std::filesystem::path file = dir() / ("eeprom" + n + ".bin");
      test::writeFile(file, makeSyntheticEepromImage({}));
      description = "eeprom,pid=" + pid + ",eeprom=" + file.string();
    }
    std::string error;
    auto camera = sim::SimCamera::fromSpec(description, &error);
    EXPECT_TRUE(camera) << description << ": " << error;
    host->plug(camera);
    // With a program running, the arrival has been judged, ignored or deferred by the time this
    // returns.
    drainMainQueue();
    return camera;
  }

  std::vector<CatalogueImage> catalogue_;  // the catalogue of the last start

  void unplug(const std::shared_ptr<sim::SimCamera>& camera) {
    host->unplug(camera);
    drainMainQueue();
  }

  std::filesystem::path dir() const { return resources.path().toStdString(); }
  // Dereferences `app`, so it is valid only after `start` or after a test has created the app
  // itself.
  test::RecordingDelegate& d() { return *app->delegate; }

  QTemporaryDir resources;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<sim::SimHost> host = std::make_shared<sim::SimHost>();
  std::unique_ptr<test::HeadlessApp> app;
  // Not reset by `SetUp` or `TearDown`, so in tests that restart the program in a loop the ids and
  // file names go on rising.
  int cameraCount_ = 0;
};

// --- arrival ---------------------------------------------------------------------------------

struct ArrivalCase {
  const char* name;
  std::vector<CatalogueImage> catalogue;
  bool opt;
  std::vector<Camera> cameras;  // plugged in one after another
  bool unplugBetween;           // unplug each camera before the next arrives
  // What the last camera shows:
  std::optional<bool> offered;  // empty: no verdict at all (the waiting text stays)
  QString text;
  // Position in `catalogue` of the image chosen for the camera's chip, or -1 if none fits. It is
  // set even when the image is not offered: an up-to-date camera still expects 2 with `kThree`.
  std::int32_t binIndex;
  std::uint32_t binVersion;
  // Whether the last verdict was forced. It is compared with the verdict and not with the
  // delegate's own flag, which is expected to follow `opt`.
  bool forceUpdate;
  // Counted over all cameras of the case, not just the last one. Where a forced camera is followed
  // by an up-to-date one, the total is 1 although the final verdict offers nothing.
  int offers;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

// Only index 2 fits chip 0xB3. A camera of that chip at 0x200 is therefore up to date against
// 0x110, even though index 1 holds 0x300: the name decides which image is compared, and only then
// does the version count.
const std::vector<CatalogueImage> kThree = {
    {"cam_QT4061R_v200.bin", 0x200}, {"other_v300.bin", 0x300}, {"cam_QT40615_v110.bin", 0x110}};

// Several rows give the wrong answer a higher version, so that picking by version alone would
// fail. For chip 0xB0 the expected image is 0x120 at index 1, not 0x300 at index 0; the image that
// does not parse claims 0x999, yet 0x110 is expected.
const ArrivalCase kArrivals[] = {
    {"newer image is offered",
     kThree,
     false,
     {{true, 0xB3, 0x100}},
     false,
     true,
     offerText("Example Camera", 0x110, 0x100),
     2,
     0x110,
     false,
     1},
    {"equal version is up to date",
     kThree,
     false,
     {{true, 0xB3, 0x110}},
     false,
     false,
     upToDateText("Example Camera", 0x110),
     2,
     0x110,
     false,
     0},
    {"older image is up to date",
     kThree,
     false,
     {{true, 0xB3, 0x200}},
     false,
     false,
     upToDateText("Example Camera", 0x200),
     2,
     0x110,
     false,
     0},
    {"forced version 0x1721 takes even an older image",
     {{"fw_QT40615.bin", 0x0100}},
     false,
     {{true, 0xB3, 0x1721}},
     false,
     true,
     offerText("Example Camera", 0x100, 0x1721),
     0,
     0x100,
     true,
     1},
    {"the force stays with its camera: a later one is judged by its version",
     {{"fw_QT40615.bin", 0x0100}},
     false,
     {{true, 0xB3, 0x1721}, {true, 0xB3, 0x0300, "Later Cam"}},
     true,
     false,
     upToDateText("Later Cam", 0x300),
     0,
     0x100,
     false,
     1},
    {"last matching name wins",
     {{"a.bin", 0x101}, {"x_QT40615_1.bin", 0x111}, {"b.bin", 0x122}, {"c.bin", 0x133}, {"x_QT40615_4.bin", 0x144}},
     false,
     {{true, 0xB3, 0x100}},
     false,
     true,
     offerText("Example Camera", 0x144, 0x100),
     4,
     0x144,
     false,
     1},
    {"chip 0xB0 looks for QT4061R",
     {{"a_QT40615.bin", 0x300}, {"b_QT4061R.bin", 0x120}},
     false,
     {{true, 0xB0, 0x100}},
     false,
     true,
     offerText("Example Camera", 0x120, 0x100),
     1,
     0x120,
     false,
     1},
    {"the model test is case-sensitive",
     {{"cam_qt40615.bin", 0x300}},
     false,
     {{true, 0xB3, 0x100}},
     false,
     false,
     noImageText("Example Camera", 0x100),
     -1,
     0,
     false,
     0},
    {"unknown chip 0x42 has no image",
     kThree,
     false,
     {{true, 0x42, 0x100}},
     false,
     false,
     noImageText("Example Camera", 0x100),
     -1,
     0,
     false,
     0},
    {"empty catalogue",
     {},
     false,
     {{true, 0xB3, 0x100}},
     false,
     false,
     noImageText("Example Camera", 0x100),
     -1,
     0,
     false,
     0},
    {"an image whose header did not parse is never chosen",
     {{"good_QT40615.bin", 0x110}, {"bad_QT40615.bin", 0x999, false}},
     false,
     {{true, 0xB3, 0x100}},
     false,
     true,
     offerText("Example Camera", 0x110, 0x100),
     0,
     0x110,
     false,
     1},
    {"images from Opt are always offered",
     {{"fw_QT40615.bin", 0x110}},
     true,
     {{true, 0xB3, 0x110}},
     false,
     true,
     offerText("Example Camera", 0x110, 0x110),
     0,
     0x110,
     true,
     1},
    {"a device that does not answer the chip id stays silent",
     kThree,
     false,
     {{false}},
     false,
     std::nullopt,
     kWaiting,
     -1,
     0,
     false,
     0},
    {"a second camera while one is offered is ignored",
     kThree,
     false,
     {{true, 0xB3, 0x100, "First Cam"}, {true, 0xB3, 0x050, "Second Cam"}},
     false,
     true,
     offerText("First Cam", 0x110, 0x100),
     2,
     0x110,
     false,
     1},
    {"the product name loses Audio and trailing blanks",
     kThree,
     false,
     {{true, 0xB3, 0x110, "Cam Audio"}},
     false,
     false,
     upToDateText("Cam", 0x110),
     2,
     0x110,
     false,
     0},
    {"a product name that looks like a placeholder stays as it is",
     kThree,
     false,
     {{true, 0xB3, 0x110, "Cam %2 %3"}},
     false,
     false,
     upToDateText("Cam %2 %3", 0x110),
     2,
     0x110,
     false,
     0},
};

class ArrivalTest : public CameraTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, GivesTheVerdict) {
  const ArrivalCase& c = GetParam();
  start(c.catalogue, c.opt);
  std::shared_ptr<sim::SimCamera> previous;
  for (const Camera& camera : c.cameras) {
    // `previous` is null for the first camera, so nothing is unplugged then. Without the
    // unplugging, the earlier camera is still attached, and possibly still offered, when the next
    // one arrives.
    if (previous && c.unplugBetween) unplug(previous);
    previous = plug(camera);
  }

  EXPECT_EQ(app->text.stringValue(), c.text);
  EXPECT_EQ(d().binIndex, c.binIndex);
  EXPECT_EQ(d().binVersion, c.binVersion);
  // A missing verdict counts as not forced, which lets the silent case pass through this line
  // without dereferencing anything.
  EXPECT_EQ(d().lastVerdict && d().lastVerdict->forced, c.forceUpdate);
  // In the 0x1721 case the verdict is forced while this flag stays false; that is what keeps the
  // force from reaching the next camera.
  EXPECT_EQ(d().forceUpdate, c.opt) << "only the catalogue forces every camera's offer";
  EXPECT_EQ(d().offers, c.offers);
  // A silent device leaves no verdict to look into, so this branch has to return before the checks
  // below dereference it.
  if (!c.offered) {
    EXPECT_EQ(d().silent, 1);
    EXPECT_FALSE(d().lastVerdict);
    EXPECT_TRUE(app->button.isHidden());
    return;
  }
  ASSERT_TRUE(d().lastVerdict);
  EXPECT_EQ(d().lastVerdict->offered(), *c.offered);
  EXPECT_EQ(d().lastVerdict->text, c.text);
  // Set for an offer only. An up-to-date camera leaves it false, even though the delegate has read
  // that camera.
  EXPECT_EQ(d().deviceEstablished, *c.offered);
  EXPECT_EQ(app->button.isHidden(), !*c.offered);
  EXPECT_EQ(app->button.isEnabled(), *c.offered);
  EXPECT_EQ(app->window.frame().height, 160);
  EXPECT_EQ(app->text.frame().y, *c.offered ? 10 : -10) << "text raised above the button only for an offer";
}

INSTANTIATE_TEST_SUITE_P(Cameras, ArrivalTest, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<ArrivalCase>& param) { return testName(param.param.name); });

TEST_F(CameraTest, ACameraAttachedAtLaunchIsJudgedOnceTheEventLoopRunsAfterTheWaitingText) {
  test::writeCatalogue(dir(), kThree);
  // Launched by hand because `start` drains the queue after launching, and the checks for zero
  // offers and zero requests have to run before that.
  app = std::make_unique<test::HeadlessApp>();
  app->delegate->launchOptions.catalogue.resourceDir = dir();
  app->delegate->launchOptions.stateFolder = std::filesystem::path(dir()) / "state";
  app->delegate->launchOptions.catalogue.passphrase = test::kTestPassphrase;
  auto camera = plug({true, 0xB3, 0x100});  // attached before the program starts watching
  app->delegate->applicationDidFinishLaunching();
  // Start-up sends the camera nothing, so the window can be shown at once.
  EXPECT_EQ(d().offers, 0);
  EXPECT_EQ(camera->requestCount(), 0u) << "no camera traffic before the event loop runs";
  drainMainQueue();
  EXPECT_EQ(d().offers, 1);
  EXPECT_EQ(d().binIndex, 2) << "against the catalogue loaded before";
  EXPECT_EQ(app->text.stringValue(), offerText("Example Camera", 0x110, 0x100))
      << "the verdict replaces the waiting text";
}

// A camera the user chose among several: arrival opens that attachment alone, neither the
// others attached at the start nor one plugged in later, though they would be offered the update.
TEST_F(CameraTest, OnlyTheChosenAttachmentIsJudged) {
  // Set by hand since `start` is not used: `plug` needs the list to give the chosen camera at
  // 0x110 the content of the catalogue's own image.
  catalogue_ = kThree;
  test::writeCatalogue(dir(), kThree);
  app = std::make_unique<test::HeadlessApp>();
  app->delegate->launchOptions.catalogue.resourceDir = dir();
  app->delegate->launchOptions.stateFolder = std::filesystem::path(dir()) / "state";
  app->delegate->launchOptions.catalogue.passphrase = test::kTestPassphrase;
  auto first = plug({true, 0xB3, 0x100, "First Cam"});
  auto chosen = plug({true, 0xB3, 0x110, "Chosen Cam"});  // up to date: later arrivals are judged
  const std::vector<usb::DeviceInfo> attached = host->attachedDevices();
  ASSERT_EQ(attached.size(), 2u);
  // The second entry is taken to be the second camera plugged in; the "Chosen Cam" text below
  // would not match otherwise. The id has to be set before launch, when attached cameras are first
  // looked at.
  app->delegate->launchOptions.onlyDevice = attached[1].id;
  app->delegate->applicationDidFinishLaunching();
  drainMainQueue();
  EXPECT_EQ(app->text.stringValue(), upToDateText("Chosen Cam", 0x110));
  ASSERT_TRUE(d().connectedDevice);
  EXPECT_EQ(d().connectedDevice->id, attached[1].id);
  // No offer stands that could make the program ignore this camera, and at 0x100 it would be
  // offered 0x110. Zero offers afterwards therefore shows that the choice of device kept it out.
  plug({true, 0xB3, 0x100, "Later Cam"});
  EXPECT_EQ(d().offers, 0);
  EXPECT_EQ(d().silent, 0);
  EXPECT_EQ(first->requestCount(), 0u) << "the other camera was never opened";
  EXPECT_EQ(app->text.stringValue(), upToDateText("Chosen Cam", 0x110));
}

TEST_F(CameraTest, NothingIsJudgedAfterUnregistering) {
  start(kThree);
  d().applicationWillTerminate();
  plug({true, 0xB3, 0x100});
  // The counters only ever go up from zero, so a sum of zero means that none of the three outcomes
  // happened.
  EXPECT_EQ(d().offers + d().upToDate + d().silent, 0);
  EXPECT_EQ(app->text.stringValue(), kWaiting);
}

// --- removal ---------------------------------------------------------------------------------

struct RemovalCase {
  const char* name;
  std::uint16_t cameraVersion;  // below 0x110: offered; otherwise up to date
  // Written straight into the delegate together with `downloadCompleted`, to put it in the state
  // of an update under way or finished without running one.
  std::int8_t downloadInProgress;
  std::int8_t downloadCompleted;
  bool removeOtherDevice;  // unplug an unrelated device instead of the camera
  bool alert;
  QString text;  // status text afterwards; empty: the verdict's text stays
  // Whether the delegate's interface handle is null afterwards. In the table the image choice goes
  // with it: a dropped connection expects `binIndex` -1, a kept one expects 2.
  bool connectionDropped;
  std::int32_t binIndex;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

// Removing an up-to-date camera brings back the waiting text but keeps the handle and the image
// choice, unlike removing an offered one. During an update the verdict's text stays and the alert
// carries the message.
const RemovalCase kRemovals[] = {
    {"during an update", 0x100, 1, 0, false, true, {}, true, -1},
    {"after a completed update", 0x100, 0, 1, false, false, kWaiting, true, -1},
    {"while offered", 0x100, 0, 0, false, false, kWaiting, true, -1},
    {"after an up-to-date verdict", 0x110, 0, 0, false, false, kWaiting, false, 2},
    {"of another device while offered", 0x100, 0, 0, true, false, {}, false, 2},
    {"of another device during an update", 0x100, 1, 0, true, false, {}, false, 2},
    {"of another device after an up-to-date verdict", 0x110, 0, 0, true, false, {}, false, 2},
};

class RemovalTest : public CameraTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTest, HandlesTheRemoval) {
  const RemovalCase& c = GetParam();
  start(kThree);
  // Plugged in first on purpose: it stays silent, and the camera after it is still judged. The
  // other way round it would arrive while a camera is offered and be ignored.
  auto other = plug({false});  // a device that is not a camera of ours
  auto camera = plug({true, 0xB3, c.cameraVersion});
  const bool offered = c.cameraVersion < 0x110;
  ASSERT_EQ(d().deviceEstablished, offered);
  const QString verdictText = app->text.stringValue();
  // A value other than zero, so the checks below can tell a progress bar that was reset from one
  // that was left alone.
  app->progress.setProgress(37.0f);
  d().downloadInProgress = c.downloadInProgress;
  d().downloadCompleted = c.downloadCompleted;

  unplug(c.removeOtherDevice ? other : camera);

  EXPECT_EQ(app->text.stringValue(), c.text.isEmpty() ? verdictText : c.text);
  EXPECT_EQ(d().binIndex, c.binIndex);
  EXPECT_EQ(d().myHardware->GetUSBInterfaceInterfaceHandle() == nullptr, c.connectionDropped);
  if (c.removeOtherDevice) {
    // Nothing changes: the camera is still attached and keeps its offer or verdict.
    EXPECT_EQ(d().deviceEstablished, offered);
    EXPECT_EQ(app->button.isHidden(), !offered);
    EXPECT_EQ(app->text.frame().y, offered ? 10 : -10);
    EXPECT_FLOAT_EQ(app->progress.progress(), 37.0f);
    EXPECT_EQ(d().removals, 0);
  } else {
    EXPECT_FALSE(d().deviceEstablished);
    EXPECT_TRUE(app->button.isHidden());
    EXPECT_FALSE(app->button.isEnabled());
    EXPECT_EQ(app->window.frame().height, 160);
    EXPECT_EQ(app->text.frame().y, -10);
    // Follows the connection: cleared to 0 when it is dropped, otherwise still the 0x110 of the
    // image compared with the up-to-date camera.
    EXPECT_EQ(d().binVersion, c.connectionDropped ? 0u : 0x110u);
    EXPECT_EQ(d().percentage, 0.0);
    if (!c.alert) {
      EXPECT_FLOAT_EQ(app->progress.progress(), 0.0f);
    }
    EXPECT_EQ(d().removals, 1);
  }
  // An assertion that stops the test, because the block below reads the first alert by index.
  ASSERT_EQ(app->alerts.shown().size(), c.alert ? 1u : 0u);
  if (c.alert) {
    const auto& alert = app->alerts.shown()[0];
    EXPECT_EQ(alert.messageText, QStringLiteral("The camera was removed while it was being written."));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("It may not work until its firmware is written again. Plug it back in: the updater "
                             "will offer to write it again."));
    EXPECT_EQ(alert.buttons, std::vector<QString>{QStringLiteral("Close")});
    EXPECT_EQ(alert.style, ui::kAlertStyleCritical);
    EXPECT_EQ(alert.window, &app->window);
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, RemovalTest, ::testing::ValuesIn(kRemovals),
                         [](const ::testing::TestParamInfo<RemovalCase>& param) { return testName(param.param.name); });

// The alert's button closes it and nothing else: the program goes on waiting for cameras.
TEST_F(CameraTest, TheRemovalAlertsButtonLeavesTheProgramWaitingForTheCamera) {
  start(kThree);
  auto camera = plug({true, 0xB3, 0x100});
  d().downloadInProgress = 1;
  unplug(camera);
  ASSERT_EQ(app->alerts.shown().size(), 1u);
  app->alerts.answer(0, ui::kAlertFirstButtonReturn);
  d().downloadInProgress = 0;  // the run has failed for want of its camera
  plug({true, 0xB3, 0x100, "Back Again"});
  EXPECT_EQ(app->text.stringValue(), offerText("Back Again", 0x110, 0x100));
}

TEST_F(CameraTest, TheNextCameraAfterARemovalIsJudgedAfresh) {
  start(kThree);
  // The first camera is offered and then removed. Had its offer survived, the second camera would
  // be ignored, so the new text and the count of 2 show that the removal cleared it.
  unplug(plug({true, 0xB3, 0x100, "First Cam"}));
  plug({true, 0xB3, 0x105, "Second Cam"});
  EXPECT_EQ(app->text.stringValue(), offerText("Second Cam", 0x110, 0x105));
  EXPECT_EQ(d().offers, 2);
}

// --- what arrival may conclude from what it read ------------------------------------------------

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

TEST_F(CameraTest, ALostRequestAnywhereInTheArrivalGivesTheRightVerdictOrNone) {
  start(kThree);
  auto reference = plug({true, 0xB3, 0x100});
  // A clean arrival measures how many requests there are to lose. The loop then fails request 1, 2
  // and so on up to this count, one per pass, each time with a new program and a new camera.
  const std::uint64_t arrivalRequests = reference->requestCount();
  const QString offer = offerText("Example Camera", 0x110, 0x100);
  ASSERT_EQ(d().lastVerdict->text, offer);
  int unreadable = 0;
  for (std::uint64_t n = 1; n <= arrivalRequests; ++n) {
    SCOPED_TRACE(testing::Message() << "fail=" << n);
    TearDown();
    // Has to stand between the two calls: `TearDown` has let go of the old host, and `SetUp`
    // installs the one assigned here.
    host = std::make_shared<sim::SimHost>();  // no camera of an earlier pass
    SetUp();
    start(kThree);
    plug({true, 0xB3, 0x100}, ",fail=" + std::to_string(n));
    ASSERT_TRUE(d().lastVerdict);
    const ArrivalVerdict& v = *d().lastVerdict;
    if (v.kind == VerdictKind::Unreadable) {
      ++unreadable;
      EXPECT_EQ(app->text.stringValue(), L("Status_Msg_Camera_Unreadable"));
      EXPECT_TRUE(app->button.isHidden());
      EXPECT_FALSE(d().deviceEstablished);
    } else {
      // A lost piece of a read was read again: the verdict is the one of a clean arrival.
      EXPECT_EQ(static_cast<int>(v.kind), static_cast<int>(VerdictKind::Offered));
      EXPECT_EQ(v.text, offer);
    }
  }
  // Every exchange and every read is asked again when it is lost: no single lost request leaves
  // the camera unjudged.
  EXPECT_EQ(unreadable, 0);
}

TEST_F(CameraTest, FlashWithoutAUsableHeaderIsACameraWithoutFirmware) {
  struct Case {
    const char* name;
    // A half-open range: 0x2000 to 0x3000 fills 4096 bytes and leaves address 0x3000 untouched.
    std::size_t eraseFrom, eraseTo;  // flash addresses set to 0xFF
  };
  for (const Case& c : {Case{"BootHeaderErased", 0, 4096}, Case{"UserSpaceSectorErased", 0x2000, 0x3000},
                        Case{"AllErased", 0, 65536}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    host = std::make_shared<sim::SimHost>();
    SetUp();
    start(kThree);
    auto camera = plug({true, 0xB3, 0x100});
    // The first arrival is an ordinary offer. The same camera object is then changed while
    // detached and plugged in again, so the second arrival reads the erased flash.
    unplug(camera);
    camera->flash()->setMemory(c.eraseFrom, std::vector<std::uint8_t>(c.eraseTo - c.eraseFrom, 0xFF));
    host->plug(camera);
    drainMainQueue();
    ASSERT_TRUE(d().lastVerdict);
    EXPECT_EQ(static_cast<int>(d().lastVerdict->kind), static_cast<int>(VerdictKind::NoFirmware));
    // `offered()` is true for this kind too, not just for `Offered`, so code that asks whether an
    // update can start should use it and not compare kinds.
    EXPECT_TRUE(d().lastVerdict->offered());
    // The text names the version that would be written: 0x110, the image for chip 0xB3, shown as
    // "000110".
    EXPECT_EQ(app->text.stringValue(), L("Status_Msg_No_Firmware_On_Camera").arg(QStringLiteral("000110")));
    EXPECT_FALSE(app->button.isHidden());
  }
}

TEST_F(CameraTest, ACatalogueThatCouldNotBeOpenedIsNeverUpToDate) {
  test::writeCatalogue(dir(), kThree);
  app = std::make_unique<test::HeadlessApp>();
  app->delegate->launchOptions.catalogue.resourceDir = dir();
  app->delegate->launchOptions.stateFolder = dir() / "state";
  // `writeCatalogue` encrypted the package with `kTestPassphrase`, so the package is there but
  // cannot be opened with this one.
  app->delegate->launchOptions.catalogue.passphrase = std::string("not the passphrase");
  app->delegate->applicationDidFinishLaunching();
  drainMainQueue();
  EXPECT_EQ(app->text.stringValue(), L("Status_Msg_Catalogue_Unavailable")) << "said at start-up";
  plug({true, 0xB3, 0x100});
  ASSERT_TRUE(d().lastVerdict);
  EXPECT_EQ(static_cast<int>(d().lastVerdict->kind), static_cast<int>(VerdictKind::CatalogueUnavailable));
  EXPECT_EQ(app->text.stringValue(), L("Status_Msg_Catalogue_Unavailable"));
  EXPECT_EQ(d().offers + d().upToDate, 0);
}

// With a trusted key, an unsigned catalogue is refused: the window says so and why, at start-up
// and for every camera, and offers nothing.
TEST_F(CameraTest, AnUnsignedCatalogueWithATrustedKeyIsRefusedWithTheReason) {
  test::writeCatalogue(dir(), kThree);
  app = std::make_unique<test::HeadlessApp>();
  app->delegate->launchOptions.catalogue.resourceDir = dir();
  app->delegate->launchOptions.stateFolder = dir() / "state";
  app->delegate->launchOptions.catalogue.passphrase = test::kTestPassphrase;
  // A key in the list is what makes a signature required; the launch is otherwise the same as in
  // `start`, where the same package is accepted.
  app->delegate->launchOptions.catalogue.trust.keys.push_back(package::MinisignPublicKey{});
  app->delegate->applicationDidFinishLaunching();
  drainMainQueue();
  const QString refused = app->text.stringValue();
  // Filling the placeholder with an empty string leaves the fixed beginning of the message. The
  // reason after it is checked only for the file it names.
  EXPECT_TRUE(refused.startsWith(L("Status_Msg_Catalogue_Refused").arg(QString()))) << refused.toStdString();
  EXPECT_TRUE(refused.contains(QStringLiteral("catalogue.json"))) << refused.toStdString();
  plug({true, 0xB3, 0x100});
  ASSERT_TRUE(d().lastVerdict);
  EXPECT_EQ(static_cast<int>(d().lastVerdict->kind), static_cast<int>(VerdictKind::CatalogueUnavailable));
  EXPECT_EQ(app->text.stringValue(), refused);
  EXPECT_EQ(d().offers + d().upToDate, 0);
}

TEST_F(CameraTest, AnArrivalWhileARunWritesWaitsUntilTheRunHasEnded) {
  start(kThree);
  // `updateActive()` returns this flag, so the delegate believes a run is writing. It must be set
  // before the cameras arrive, or the first would be opened at once.
  d().busy = true;
  auto waiting = plug({true, 0xB3, 0x100});
  auto gone = plug({true, 0xB3, 0x100});
  EXPECT_EQ(waiting->requestCount(), 0u) << "not opened while a run writes through the connection";
  EXPECT_FALSE(d().lastVerdict);
  unplug(gone);  // unplugged before the run ended: never judged
  d().busy = false;
  // No real run exists here to end, so the test makes the call itself, after clearing `busy`, and
  // drains the queue before looking at the verdict.
  d().evaluateDeferredArrivals();
  drainMainQueue();
  ASSERT_TRUE(d().lastVerdict);
  // Product ids count up from 0x5001, so this is `waiting`; `gone` had 0x5002.
  EXPECT_EQ(d().lastVerdict->device.pid, 0x5001);
  EXPECT_EQ(gone->requestCount(), 0u);
  EXPECT_EQ(d().offers, 1);
}

}  // namespace
}  // namespace camfw
