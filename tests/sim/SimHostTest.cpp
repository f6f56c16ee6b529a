// The simulated host: attachment, opening, interfaces, and arrivals and removals on the main
// thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <thread>

#include "SimTestSupport.h"
#include "sim/SimHost.h"
#include "usb/MainQueue.h"

namespace camfw::sim::test {
namespace {

// Plugs simulated cameras into a host and checks what a program using that host sees: the list of
// attachments, the device and interface objects it opens, and the added and removed notifications.
// Notifications travel through the Qt event queue, so a test must run processEvents() before it
// looks at added_ or removed_; both callbacks also check that they run on the main thread. A test
// that needs notifications calls watch(), and one that sends requests goes through openInterface()
// and chipIdCommand(). The manual clock from the base fixture is in place before the host is
// created.
class SimHostTest : public ManualClockTest {
 protected:
  // Posted notifications need an application object to be delivered. It is created once and kept
  // for the whole process, and one that already exists is used as it is. The argument count and
  // array are static too, because QCoreApplication keeps referring to them for as long as it
  // lives.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "camfw_sim_tests";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  void SetUp() override {
    ManualClockTest::SetUp();
    host_ = std::make_shared<SimHost>();
  }
  // The order matters. Watching stops first, so the callbacks, which hold a pointer to this
  // fixture, get no more calls; then the queue is emptied while the fixture still exists; the
  // system clock comes back last.
  void TearDown() override {
    host_->stopWatching();
    QCoreApplication::processEvents();
    ManualClockTest::TearDown();
  }

  // Starts watching and collects later arrivals and removals in added_ and removed_. Cameras
  // attached at the time of the call go to `already`, or are dropped when the caller passes none.
  // The assertion leaves this helper but not the test that called it.
  void watch(std::vector<usb::DeviceInfo>* already = nullptr) {
    usb::UsbWatchCallbacks callbacks;
    callbacks.added = [this](const std::vector<usb::DeviceInfo>& list) {
      EXPECT_TRUE(isMainThread());
      added_.insert(added_.end(), list.begin(), list.end());
    };
    callbacks.removed = [this](const std::vector<usb::DeviceInfo>& list) {
      EXPECT_TRUE(isMainThread());
      removed_.insert(removed_.end(), list.begin(), list.end());
    };
    std::vector<usb::DeviceInfo> ignored;
    ASSERT_TRUE(host_->startWatching(callbacks, already ? already : &ignored));
  }

  // Opens the camera and its interface `number`, ready for requests.
  std::shared_ptr<usb::UsbInterface> openInterface(std::uint16_t vid, std::uint16_t pid, std::uint8_t number) {
    std::shared_ptr<usb::UsbDevice> device;
    // Takes the first attached camera with these ids, so a test with two equal cameras cannot
    // choose between them here.
    if (host_->openDevice(vid, pid, &device, nullptr) != 0) return nullptr;
    std::vector<usb::InterfaceDesc> found;
    device->CreateInterfaceIterator({}, &found);
    for (const auto& d : found) {
      if (d.bInterfaceNumber != number) continue;
      std::shared_ptr<usb::UsbInterface> interface;
      if (device->CreateInterface(d, &interface) == 0) return interface;
    }
    // Null means that no interface has this number or that none could be created, so callers check
    // the pointer before using it. The interface returned above still has to be opened with
    // USBInterfaceOpen() before it takes requests.
    return nullptr;
  }

  // Sends the chip id command as a HID set-report: wValue 0x0387 is 0x0300 with report id 0x87,
  // and the five bytes are that id and four bytes of command. The tests use the status alone as a
  // sign of life and do not fetch the reply. wIndex stays 2 whichever interface object carries the
  // request.
  static usb::IOReturn chipIdCommand(usb::UsbInterface& interface) {
    Bytes buffer = {0x87, 0x08, 0x00, 0x00, 0x04};
    usb::IOUSBDevRequestTO req;
    req.bmRequestType = 0x21;
    req.bRequest = 0x09;
    req.wValue = 0x0387;
    req.wIndex = 2;
    req.wLength = 5;
    req.pData = buffer.data();
    return interface.ControlRequestTO(0, &req);
  }

  std::shared_ptr<SimHost> host_;
  std::vector<usb::DeviceInfo> added_;
  std::vector<usb::DeviceInfo> removed_;
};

TEST_F(SimHostTest, EveryAttachmentHasItsOwnId) {
  auto a = makeCamera("hxm4");
  auto b = makeCamera("eeprom");
  host_->plug(a);
  host_->plug(b);
  host_->plug(a);  // already attached: no second entry
  const auto first = host_->attachedDevices();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].id, first[1].id);
  EXPECT_EQ(first[0].vid, 0x1234);
  EXPECT_EQ(first[0].pid, 0x5678);
  EXPECT_EQ(first[1].pid, 0x5679);
  // Each camera keeps its own port, as on a real hub.
  EXPECT_EQ(first[0].location, "sim-1");
  EXPECT_EQ(first[1].location, "sim-2");

  host_->unplug(a);
  EXPECT_FALSE(a->plugged());
  host_->plug(a);
  const auto second = host_->attachedDevices();
  ASSERT_EQ(second.size(), 2u);
  // Camera b stayed attached and moved up to index 0; a was plugged in last and so stands at the
  // end.
  EXPECT_EQ(second[1].pid, 0x5678);
  EXPECT_NE(second[1].id, first[0].id);
  EXPECT_EQ(second[1].location, "sim-1");  // plugged in again on the same port
  // Counts cameras, not attachments: a was attached twice but is one camera.
  EXPECT_EQ(host_->cameras().size(), 2u);
}

TEST_F(SimHostTest, PortOptionNamesThePortPath) {
  auto a = makeCamera("hxm4,port=3-1.4");
  host_->plug(a);
  const auto attached = host_->attachedDevices();
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].location, "3-1.4");
}

// Bus and address as a host hands them out: the next address on every plug-in unless the camera
// names its own; the serial text as the camera reports it. Of two cameras with the same ids,
// opening an attachment opens that one, and nothing once it has gone.
TEST_F(SimHostTest, EachAttachmentHasItsBusAddressAndSerial) {
  auto a = makeCamera("hxm4,serial=AB12");
  auto b = makeCamera("hxm4,bus=2,address=9");
  host_->plug(a);
  host_->plug(b);
  const auto first = host_->attachedDevices();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].bus, 1);
  EXPECT_EQ(first[0].address, 1);
  EXPECT_EQ(first[0].serial, "AB12");
  EXPECT_EQ(first[1].bus, 2);
  EXPECT_EQ(first[1].address, 9);
  EXPECT_EQ(first[1].serial, "");

  std::shared_ptr<usb::UsbDevice> device;
  // Both cameras have the same vendor and product ids, so opening by ids would give the first one.
  // The attachment record selects the second.
  ASSERT_EQ(host_->openAttached(first[1], &device, nullptr), 0u);
  EXPECT_EQ(device->info().id, first[1].id);

  host_->unplug(a);
  std::string why;
  std::shared_ptr<usb::UsbDevice> gone;
  // The record is from before the unplug, and its attachment no longer exists.
  EXPECT_EQ(host_->openAttached(first[0], &gone, &why), usb::kIOReturnNoDevice);
  EXPECT_FALSE(gone);
  EXPECT_FALSE(why.empty());
  host_->plug(a);
  const auto second = host_->attachedDevices();
  ASSERT_EQ(second.size(), 2u);
  // The count goes on from the 1 that a had before. The 9 that b chose for itself does not move
  // it.
  EXPECT_EQ(second[1].address, 2) << "plugged in again: a new address";
  EXPECT_EQ(second[0].address, 9);
}

TEST_F(SimHostTest, OpenDeviceTakesTheFirstMatch) {
  auto a = makeCamera("hxm4,chip=0xb0");
  auto b = makeCamera("hxm4,chip=0xb3");
  host_->plug(a);
  host_->plug(b);
  std::shared_ptr<usb::UsbDevice> device;
  ASSERT_EQ(host_->openDevice(0x1234, 0x5678, &device, nullptr), 0u);
  EXPECT_EQ(device->info().id, host_->attachedDevices()[0].id);

  std::string why;
  std::shared_ptr<usb::UsbDevice> none;
  EXPECT_EQ(host_->openDevice(0x1234, 0x9999, &none, &why), usb::kIOReturnNoDevice);
  EXPECT_FALSE(none);
  // The message names the ids that were asked for, as hexadecimal vendor:product.
  EXPECT_NE(why.find("1234:9999"), std::string::npos) << why;
}

// An empty find request matches every interface, and kUSBAnyValue leaves a single field open. In
// USB class codes 0x03 is HID and 0x0E is video, so the first camera has video interfaces 0 and 1
// and HID interface 2, while the EEPROM camera has no HID interface to find.
TEST_F(SimHostTest, InterfaceIteratorHonoursTheFindRequest) {
  host_->plug(makeCamera("hxm4"));
  host_->plug(makeCamera("eeprom"));
  struct Case {
    std::uint16_t pid;
    usb::InterfaceFind find;
    std::vector<std::uint8_t> numbers;
  } cases[] = {
      {0x5678, {}, {0, 1, 2}},
      {0x5678, {0x03, usb::kUSBAnyValue, usb::kUSBAnyValue, usb::kUSBAnyValue}, {2}},
      {0x5678, {0x0E, 0x02, usb::kUSBAnyValue, usb::kUSBAnyValue}, {1}},
      {0x5678, {0x0E, usb::kUSBAnyValue, usb::kUSBAnyValue, 0}, {0, 1}},
      {0x5678, {0x0E, usb::kUSBAnyValue, usb::kUSBAnyValue, 1}, {}},
      {0x5679, {}, {0, 1}},
      {0x5679, {0x03, usb::kUSBAnyValue, usb::kUSBAnyValue, usb::kUSBAnyValue}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pid << " class " << c.find.bInterfaceClass);
    std::shared_ptr<usb::UsbDevice> device;
    ASSERT_EQ(host_->openDevice(0x1234, c.pid, &device, nullptr), 0u);
    std::vector<usb::InterfaceDesc> found;
    ASSERT_EQ(device->CreateInterfaceIterator(c.find, &found), 0u);
    std::vector<std::uint8_t> numbers;
    for (const auto& d : found) numbers.push_back(d.bInterfaceNumber);
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST_F(SimHostTest, InterfaceMustBeOpenAndDiesWithTheAttachment) {
  auto camera = makeCamera("hxm4,request-us=0");
  host_->plug(camera);
  auto interface = openInterface(0x1234, 0x5678, 0);
  ASSERT_TRUE(interface);
  EXPECT_EQ(chipIdCommand(*interface), usb::kIOReturnNotOpen);
  ASSERT_EQ(interface->USBInterfaceOpen(), 0u);
  EXPECT_EQ(chipIdCommand(*interface), 0u);  // any interface object reaches the default pipe
  ASSERT_EQ(interface->USBInterfaceClose(), 0u);

  host_->unplug(camera);
  EXPECT_EQ(interface->USBInterfaceOpen(), usb::kIOReturnNoDevice);
  // The interface was closed before the unplug, yet the answer is "no device" and not "not open":
  // a lost attachment takes precedence.
  EXPECT_EQ(chipIdCommand(*interface), usb::kIOReturnNoDevice);
  std::shared_ptr<usb::UsbDevice> device;
  EXPECT_EQ(host_->openDevice(0x1234, 0x5678, &device, nullptr), usb::kIOReturnNoDevice);

  // Plugged in again, the camera is a new device: the old interface object stays dead.
  host_->plug(camera);
  EXPECT_EQ(interface->USBInterfaceOpen(), usb::kIOReturnNoDevice);
  // Looks the camera up by its ids again and so gets an object for the new attachment.
  auto fresh = openInterface(0x1234, 0x5678, 2);
  ASSERT_TRUE(fresh);
  ASSERT_EQ(fresh->USBInterfaceOpen(), 0u);
  EXPECT_EQ(chipIdCommand(*fresh), 0u);
}

TEST_F(SimHostTest, ArrivalsAndRemovalsArePostedToTheMainThread) {
  auto early = makeCamera("hxm4");
  host_->plug(early);
  std::vector<usb::DeviceInfo> already;
  watch(&already);
  // A camera attached before watching began is handed back by the call itself, and no added
  // notification follows for it.
  ASSERT_EQ(already.size(), 1u);
  QCoreApplication::processEvents();
  EXPECT_TRUE(added_.empty());  // the caller evaluates what was there itself

  auto late = makeCamera("eeprom");
  host_->plug(late);
  EXPECT_TRUE(added_.empty());  // posted, not called
  QCoreApplication::processEvents();
  ASSERT_EQ(added_.size(), 1u);
  EXPECT_EQ(added_[0].pid, 0x5679);

  host_->unplug(early);
  QCoreApplication::processEvents();
  ASSERT_EQ(removed_.size(), 1u);
  // The removal carries the id the camera had on arrival, which lets a program match the two.
  EXPECT_EQ(removed_[0].id, already[0].id);

  host_->stopWatching();
  host_->unplug(late);
  QCoreApplication::processEvents();
  // Still the one removal from before: the unplug after stopWatching() is not reported.
  EXPECT_EQ(removed_.size(), 1u);
}

// The arrival is already in the event queue when watching stops. It must not reach the callback
// when the queue runs afterwards, because the receiver may be gone by then.
TEST_F(SimHostTest, NotificationsPostedBeforeStopWatchingAreDropped) {
  watch();
  host_->plug(makeCamera("hxm4"));
  host_->stopWatching();
  QCoreApplication::processEvents();
  EXPECT_TRUE(added_.empty());
}

TEST_F(SimHostTest, CameraThatUnplugsItselfOnTheUpdateThreadIsRemovedOnTheMainThread) {
  auto camera = makeCamera("hxm4,request-us=0,unplug-after=2");
  host_->plug(camera);
  std::vector<usb::DeviceInfo> already;
  watch(&already);
  auto interface = openInterface(0x1234, 0x5678, 2);
  ASSERT_TRUE(interface);
  std::vector<usb::IOReturn> statuses;
  // Requests run on a second thread, as an update would. `statuses` belongs to that thread until
  // the join, so the main thread reads it without a lock.
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      interface->USBInterfaceOpen();
      statuses.push_back(chipIdCommand(*interface));
      interface->USBInterfaceClose();
    }
  });
  worker.join();
  // unplug-after=2 lets two requests through and the third finds no device.
  EXPECT_EQ(statuses, (std::vector<usb::IOReturn>{0, 0, usb::kIOReturnNoDevice}));
  EXPECT_TRUE(host_->attachedDevices().empty());
  // The attachment list changes at once, but the notification waits until the main thread runs its
  // events.
  EXPECT_TRUE(removed_.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(removed_.size(), 1u);
  EXPECT_EQ(removed_[0].id, already[0].id);
}

// With arrive-after the camera is known to the host but not attached yet, so it appears neither in
// the list nor in `already`. It arrives later as an ordinary added notification.
TEST_F(SimHostTest, ArriveAfterWaitsForWatching) {
  auto camera = makeCamera("hxm4,arrive-after=1");
  host_->plug(camera);
  EXPECT_TRUE(host_->attachedDevices().empty());
  std::vector<usb::DeviceInfo> already;
  watch(&already);
  EXPECT_TRUE(already.empty());
  // A limit in real time, so a missing arrival fails the test instead of hanging it. Nothing here
  // advances the manual clock; the arrival has to come while events run.
  QDeadlineTimer deadline(10'000);
  while (added_.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(added_.size(), 1u);
  EXPECT_EQ(host_->attachedDevices().size(), 1u);
}

// A camera that unplugged itself comes back on its own port, with what was written kept.
TEST_F(SimHostTest, ReplugAfterPlugsThePulledCameraInAgainOnItsPort) {
  auto camera = makeCamera("hxm4,port=2-3,unplug-after=1,replug-after=1");
  host_->plug(camera);
  std::vector<usb::DeviceInfo> already;
  watch(&already);
  ASSERT_EQ(already.size(), 1u);
  auto interface = openInterface(0x1234, 0x5678, 2);
  ASSERT_TRUE(interface);
  interface->USBInterfaceOpen();
  EXPECT_EQ(chipIdCommand(*interface), 0);  // the one request before it goes
  // This second request finds the camera gone, and with that the wait for its return begins.
  EXPECT_EQ(chipIdCommand(*interface), usb::kIOReturnNoDevice);
  QDeadlineTimer deadline(10'000);
  while (added_.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The loop above waits for the arrival alone. The removal must have been delivered by then, as
  // the camera left before it came back.
  ASSERT_EQ(removed_.size(), 1u);
  ASSERT_EQ(added_.size(), 1u);
  EXPECT_EQ(added_[0].location, "2-3");
  EXPECT_NE(added_[0].id, already[0].id) << "a new attachment";
  EXPECT_EQ(host_->attachedDevices().size(), 1u);
}

TEST_F(SimHostTest, SaveAllWritesEveryCameraWithAFile) {
  QTemporaryDir dir;
  const std::string flash = dir.filePath("f.bin").toStdString();
  const std::string eeprom = dir.filePath("e.bin").toStdString();
  auto a = makeCamera("hxm4,flash=" + flash);
  auto b = makeCamera("eeprom,eeprom=" + eeprom);
  host_->plug(a);
  host_->plug(b);
  // saveAll() goes through the cameras the host knows, attached or not. No request wrote to either
  // memory, and both files are still created.
  host_->unplug(a);  // an unplugged camera keeps what was written to it
  host_->saveAll();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(flash)));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(eeprom)));
}

}  // namespace
}  // namespace camfw::sim::test
