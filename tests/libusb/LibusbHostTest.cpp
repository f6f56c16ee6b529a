// The libusb host over emulated usbfs nodes: what the real libusb does to a camera when the
// host enumerates, opens, connects, sends requests and watches arrivals and removals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "UsbfsEmulator.h"
#include "usb/MainQueue.h"
#include "usb/libusb/LibusbHost.h"

using namespace camfw::usb;
using camfw::testing::EmulatedDeviceSpec;
using camfw::testing::UsbfsEmulator;
using camfw::testing::UsbfsOp;
using Kind = camfw::testing::UsbfsOp::Kind;
using ::testing::ElementsAre;

namespace {

// Fixture cameras share this vendor id and differ by product id: 0x5678 stands for the model with
// a HID interface, 0x5679 for the one without. cameraDescriptors stores it low byte first, so
// 0x1234 goes in as 0x34, 0x12.
constexpr std::uint16_t kVid = 0x1234;

// The object is made on the first call and never deleted, so the thread that calls first becomes
// Qt's main thread. argc and argv are static because QCoreApplication keeps references to them for
// as long as it lives.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "libusb_host_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

// A camera's descriptors: two video interfaces (0, 1) and, for the serial-flash family, the
// HID interface 2 that carries the feature reports.
std::vector<std::uint8_t> cameraDescriptors(std::uint16_t pid, bool withHid) {
  // The product id is split like the vendor id, low byte first: 0x5678 is stored as 0x78, 0x56.
  // Without this order the host would read swapped ids and openDevice would not find the camera.
  std::vector<std::uint8_t> d = {18,
                                 1,
                                 0x00,
                                 0x02,
                                 0xEF,
                                 0x02,
                                 0x01,
                                 64,
                                 static_cast<std::uint8_t>(kVid),
                                 static_cast<std::uint8_t>(kVid >> 8),
                                 static_cast<std::uint8_t>(pid),
                                 static_cast<std::uint8_t>(pid >> 8),
                                 0x00,
                                 0x01,
                                 0,
                                 0,
                                 0,
                                 1};
  // The two length bytes after the type start as zero, because the total is known only once the
  // optional HID interface has been appended. The interface count has to agree with what follows:
  // three with HID, two without.
  std::vector<std::uint8_t> cfg = {9, 2, 0,    0,    static_cast<std::uint8_t>(withHid ? 3 : 2),
                                   1, 0, 0x80, 250,  9,
                                   4, 0, 0,    0,    0x0E,
                                   1, 0, 0,    9,    4,
                                   1, 0, 0,    0x0E, 2,
                                   0, 0};
  if (withHid) cfg.insert(cfg.end(), {9, 4, 2, 0, 0, 0x03, 0, 0, 0});
  // The total is 27 bytes without the HID interface and 36 with it, so it fits the low length byte
  // and the high one stays zero. A set grown past 255 bytes would have to fill cfg[3] too.
  cfg[2] = static_cast<std::uint8_t>(cfg.size());
  d.insert(d.end(), cfg.begin(), cfg.end());
  return d;
}

// A device model that records what reached it and answers by a rule the test sets.
struct FixtureCamera {
  // One request as the camera received it. data is filled for host-to-device requests and stays
  // empty for reads, whose bytes come from the camera.
  struct Seen {
    std::uint8_t bmRequestType, bRequest;
    std::uint16_t wValue, wIndex, wLength;
    std::vector<std::uint8_t> data;
  };
  // Taken by both callbacks below, so a test that reads seen or changes answer or plugged while
  // the device is attached takes it too. It must not be held while a request is sent, since the
  // handler needs it to answer.
  std::mutex mutex;
  std::vector<Seen> seen;
  // With a status other than success the handler leaves the request's buffer alone, but the
  // request is still recorded in seen.
  IOReturn answer = kIOReturnSuccess;
  std::vector<std::uint8_t> reply;  // device-to-host data (repeated to wLength)
  // Must not exceed the request's wLength, or the unsigned subtraction in the handler wraps round.
  std::uint32_t shortBy = 0;        // a short transfer: deliver this many bytes fewer
  bool plugged = true;

  // Both callbacks keep a pointer to this object, so it must stay at its address and be alive
  // whenever the emulator calls them. Two cameras attached together need different ports, because
  // the location the host reports is built from the port.
  EmulatedDeviceSpec description(std::uint16_t pid, bool withHid, int port = 1) {
    EmulatedDeviceSpec s;
    s.descriptors = cameraDescriptors(pid, withHid);
    s.port = port;
    s.drivers = {{0, "uvcvideo"}, {1, "uvcvideo"}};
    // The driver table has to agree with the descriptors: usbhid is bound to interface 2 only when
    // cameraDescriptors was asked to declare that interface.
    if (withHid) s.drivers[2] = "usbhid";
    s.plugged = [this] {
      std::lock_guard<std::mutex> lock(mutex);
      return plugged;
    };
    s.handler = [this](IOUSBDevRequestTO& req) {
      std::lock_guard<std::mutex> lock(mutex);
      auto* p = static_cast<std::uint8_t*>(req.pData);
      Seen r{req.bmRequestType, req.bRequest, req.wValue, req.wIndex, req.wLength, {}};
      // The top bit of bmRequestType gives the direction. When it is clear the buffer holds what
      // the host sent, which is copied here because the pointer belongs to the request.
      if (!(req.bmRequestType & 0x80)) r.data.assign(p, p + req.wLength);
      seen.push_back(r);
      if (answer == kIOReturnSuccess && (req.bmRequestType & 0x80)) {
        // The reply is repeated to fill the whole length: with 0x11, 0x22, 0x33 byte 4 is reply[4
        // % 3], which is 0x22. An empty reply reads as zeros, and the test for it also keeps the
        // modulo from dividing by zero.
        for (std::uint16_t i = 0; i < req.wLength; ++i) p[i] = reply.empty() ? 0 : reply[i % reply.size()];
        // The buffer has been filled to its full length by now; only the reported count shrinks.
        // For 41 bytes and shortBy 10 it is 31, which lets a test see whether the host copies more
        // than was delivered.
        if (shortBy) req.wLenDone = req.wLength - shortBy;
      }
      return answer;
    };
    return s;
  }
};

// Keeps the order of the log and drops the kinds not asked for, so a test can compare a sequence
// without depending on other operations libusb performs in between.
std::vector<Kind> kindsOf(const std::vector<UsbfsOp>& ops, std::initializer_list<Kind> wanted) {
  std::vector<Kind> out;
  for (const UsbfsOp& op : ops) {
    if (std::find(wanted.begin(), wanted.end(), op.kind) != wanted.end()) out.push_back(op.kind);
  }
  return out;
}

// A negative interface means any interface; zero cannot serve for that, as it is the number of the
// first video interface.
int countOf(const std::vector<UsbfsOp>& ops, Kind kind, int interface = -1) {
  return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const UsbfsOp& op) {
    return op.kind == kind && (interface < 0 || op.interface == interface);
  }));
}

class LibusbHostTest : public ::testing::Test {
 protected:
  // The emulator is a member and so is already in place when libusb starts here. A failed
  // assertion in SetUp keeps the test body from running with an empty host.
  void SetUp() override {
    std::string error;
    host = makeLibusbHost(&error);
    ASSERT_TRUE(host) << error;
  }

  // A failure is reported with the host's own explanation but does not end the test: the caller
  // gets whatever pointer openDevice left and has to check it before use.
  std::shared_ptr<UsbDevice> open(std::uint16_t pid) {
    std::shared_ptr<UsbDevice> dev;
    std::string why;
    EXPECT_EQ(host->openDevice(kVid, pid, &dev, &why), kIOReturnSuccess) << why;
    return dev;
  }

  // The default InterfaceFind matches every interface, and the first one found is enough for all
  // requests: the target is chosen by the request's type and wIndex, not by the object it is sent
  // through. Creating this object is also the step that takes the HID driver off interface 2.
  std::shared_ptr<UsbInterface> firstInterface(const std::shared_ptr<UsbDevice>& dev) {
    std::vector<InterfaceDesc> all;
    EXPECT_EQ(dev->CreateInterfaceIterator(InterfaceFind{}, &all), kIOReturnSuccess);
    std::shared_ptr<UsbInterface> itf;
    if (!all.empty()) {
      EXPECT_EQ(dev->CreateInterface(all[0], &itf), kIOReturnSuccess);
    }
    return itf;
  }

  // A request as the HID transport sends it: open, request, close.
  static IOReturn request(UsbInterface& itf, std::uint8_t type, std::uint8_t req, std::uint16_t value,
                          std::uint16_t index, std::vector<std::uint8_t>* data, std::uint32_t timeoutMs = 500) {
    // The length comes from the vector's size, so callers size it before a read. A null or empty
    // vector gives a request without a data stage. The open and close around each call mean that
    // the interface is closed again afterwards, also when the request fails.
    IOUSBDevRequestTO r;
    r.bmRequestType = type;
    r.bRequest = req;
    r.wValue = value;
    r.wIndex = index;
    r.wLength = static_cast<std::uint16_t>(data ? data->size() : 0);
    r.pData = data && !data->empty() ? data->data() : nullptr;
    r.noDataTimeout = timeoutMs;
    r.completionTimeout = timeoutMs;
    // These are EXPECT checks because googletest's fatal assertions need a function that returns
    // void. The status handed back is that of the request itself, not of the open or close.
    EXPECT_EQ(itf.USBInterfaceOpen(), kIOReturnSuccess);
    IOReturn st = itf.ControlRequestTO(0, &r);
    EXPECT_EQ(itf.USBInterfaceClose(), kIOReturnSuccess);
    return st;
  }

  UsbfsEmulator emu;  // outlives the host: libusb closes its nodes before they go
  std::shared_ptr<UsbHost> host;
};

// --- Errors -----------------------------------------------------------------------------------

TEST(LibusbErrorMap, EveryLibusbErrorHasItsStatusWithTheTopBitSet) {
  const struct {
    int error;
    IOReturn status;
  } cases[] = {
      {LIBUSB_SUCCESS, kIOReturnSuccess},
      {LIBUSB_ERROR_TIMEOUT, kIOReturnTimeout},
      {LIBUSB_ERROR_PIPE, kIOUSBPipeStalled},
      {LIBUSB_ERROR_NO_DEVICE, kIOReturnNoDevice},
      {LIBUSB_ERROR_ACCESS, kIOReturnNotPrivileged},
      {LIBUSB_ERROR_BUSY, kIOReturnExclusiveAccess},
      {LIBUSB_ERROR_OVERFLOW, kIOReturnOverrun},
      {LIBUSB_ERROR_IO, kIOReturnIOError},
      {LIBUSB_ERROR_INVALID_PARAM, kIOReturnBadArgument},
      {LIBUSB_ERROR_NOT_FOUND, kIOReturnNotFound},
      {LIBUSB_ERROR_NO_MEM, kIOReturnNoMemory},
      {LIBUSB_ERROR_NOT_SUPPORTED, kIOReturnUnsupported},
      {LIBUSB_ERROR_INTERRUPTED, kIOReturnAborted},
      {LIBUSB_ERROR_OTHER, kIOReturnError},
      {-77, kIOReturnError},  // a code this libusb does not know
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(mapLibusbError(c.error), c.status);
    if (c.error != LIBUSB_SUCCESS) {
      // Holds for each error in the table, including the unknown code, so that no failure can be
      // taken for success by code that looks at the top bit alone.
      EXPECT_NE(mapLibusbError(c.error) & 0x80000000u, 0u);
    }
  }
}

// --- Enumeration and open -----------------------------------------------------------------------

TEST_F(LibusbHostTest, ListsAttachedDevicesWithIdsLocationAndStableIds) {
  FixtureCamera a, b;
  emu.add(a.description(0x5678, true, 1));
  emu.add(b.description(0x5679, false, 3));
  std::vector<DeviceInfo> first = host->attachedDevices();
  ASSERT_EQ(first.size(), 2u);
  // The list is sorted by product id because the test does not rely on the order in which the host
  // reports devices.
  std::sort(first.begin(), first.end(), [](const DeviceInfo& x, const DeviceInfo& y) { return x.pid < y.pid; });
  EXPECT_EQ(first[0].vid, kVid);
  EXPECT_EQ(first[0].pid, 0x5678);
  EXPECT_EQ(first[0].location, "1-1");
  EXPECT_EQ(first[1].pid, 0x5679);
  EXPECT_EQ(first[1].location, "1-3");
  EXPECT_NE(first[0].id, first[1].id);

  // A second enumeration must give each attachment the id it had the first time. Callers depend on
  // this to recognise a camera: the watching tests pair a removal with its arrival by id.
  std::vector<DeviceInfo> again = host->attachedDevices();
  std::sort(again.begin(), again.end(), [](const DeviceInfo& x, const DeviceInfo& y) { return x.pid < y.pid; });
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].id, first[0].id);
  EXPECT_EQ(again[1].id, first[1].id);
}

TEST_F(LibusbHostTest, OpensTheDeviceWithTheIdsAndSaysWhenNoneIsAttached) {
  FixtureCamera cam;
  emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbDevice> dev = open(0x5678);
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->info().pid, 0x5678);
  EXPECT_EQ(dev->info().location, "1-1");

  // Starts empty and must still be empty after the failed open, while the message names the ids
  // that were looked for in hexadecimal.
  std::shared_ptr<UsbDevice> none;
  std::string why;
  EXPECT_EQ(host->openDevice(kVid, 0x9999, &none, &why), kIOReturnNoDevice);
  EXPECT_FALSE(none);
  EXPECT_THAT(why, ::testing::HasSubstr("1234:9999"));
}

TEST_F(LibusbHostTest, InterfaceIteratorMatchesTheFindRequest) {
  FixtureCamera cam;
  emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbDevice> dev = open(0x5678);
  ASSERT_TRUE(dev);
  // A field set to kUSBAnyValue places no condition, and the remaining fields must all match.
  // Class 0x0E alone finds interfaces 0 and 1; adding subclass 1 leaves interface 0.
  const struct {
    InterfaceFind find;
    std::vector<int> numbers;
  } cases[] = {
      {{}, {0, 1, 2}},
      {{0x0E, kUSBAnyValue, kUSBAnyValue, kUSBAnyValue}, {0, 1}},
      {{0x03, kUSBAnyValue, kUSBAnyValue, kUSBAnyValue}, {2}},
      {{kUSBAnyValue, 2, kUSBAnyValue, kUSBAnyValue}, {1}},
      {{0x0E, 1, 0, 0}, {0}},
      {{kUSBAnyValue, kUSBAnyValue, kUSBAnyValue, 1}, {}},
      {{0xFF, kUSBAnyValue, kUSBAnyValue, kUSBAnyValue}, {}},
  };
  for (const auto& c : cases) {
    std::vector<InterfaceDesc> found;
    // Finding nothing is a success with an empty list, as the last two cases show, so callers have
    // to test the list and not just the status.
    ASSERT_EQ(dev->CreateInterfaceIterator(c.find, &found), kIOReturnSuccess);
    std::vector<int> numbers;
    for (const InterfaceDesc& d : found) numbers.push_back(d.bInterfaceNumber);
    EXPECT_EQ(numbers, c.numbers) << "class " << c.find.bInterfaceClass << " subclass " << c.find.bInterfaceSubClass;
  }
  std::shared_ptr<UsbInterface> itf;
  // A description that fits none of the camera's interfaces is refused here, at creation, and the
  // output pointer stays empty.
  EXPECT_EQ(dev->CreateInterface(InterfaceDesc{7, 0, 0, 0, 0}, &itf), kIOReturnNotFound);
  EXPECT_FALSE(itf);
}

// --- Connection: the kernel's HID driver and the claims -----------------------------------------

TEST_F(LibusbHostTest, HidDriverIsDetachedOnceAtConnectionAndGivenBackWhenTheLastInterfaceGoes) {
  FixtureCamera cam;
  int node = emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbDevice> dev = open(0x5678);
  ASSERT_TRUE(dev);
  EXPECT_EQ(countOf(emu.ops(node), Kind::DetachDriver), 0) << "opening alone leaves the drivers";

  std::shared_ptr<UsbInterface> first = firstInterface(dev);
  ASSERT_TRUE(first);
  // The driver is gone as soon as the first interface object exists, before a request has been
  // sent.
  EXPECT_EQ(emu.driver(node, 2), "");
  // Creating a second object on the same connection must not detach again: the total is still one
  // detach at the end. From here two objects share the connection, and the driver may return only
  // when both are gone.
  std::shared_ptr<UsbInterface> second = firstInterface(dev);  // a later connection step
  std::vector<std::uint8_t> report(41);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(request(*first, 0xA1, 0x01, 0x0393, 2, &report), kIOReturnSuccess);
  // The device object goes first, then one of the two interfaces. The request that follows through
  // the remaining interface proves that the connection is kept alive by the interface objects
  // themselves.
  dev.reset();  // the connection keeps the interface, not the device object
  first.reset();
  EXPECT_EQ(countOf(emu.ops(node), Kind::AttachDriver), 0) << "an interface object is still held";
  ASSERT_EQ(request(*second, 0xA1, 0x01, 0x0393, 2, &report), kIOReturnSuccess);
  second.reset();

  std::vector<UsbfsOp> ops = emu.ops(node);
  EXPECT_EQ(countOf(ops, Kind::DetachDriver, 2), 1);
  EXPECT_EQ(countOf(ops, Kind::AttachDriver, 2), 1);
  EXPECT_EQ(countOf(ops, Kind::DetachDriver), 1) << "the video interfaces keep their driver";
  EXPECT_EQ(emu.driver(node, 0), "uvcvideo");
  EXPECT_EQ(emu.driver(node, 1), "uvcvideo");
  EXPECT_EQ(emu.driver(node, 2), "usbhid");
  // Detach before the first request, give back after the last.
  std::vector<Kind> order = kindsOf(ops, {Kind::DetachDriver, Kind::AttachDriver, Kind::Control});
  // Guards the front and back calls below, which are undefined on an empty vector. One detach,
  // four requests and one attach are expected, so six entries.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), Kind::DetachDriver);
  EXPECT_EQ(order.back(), Kind::AttachDriver);
}

TEST_F(LibusbHostTest, ClassRequestsClaimTheirInterfaceAroundEachRequestVendorRequestsDoNot) {
  FixtureCamera cam;
  cam.reply = {0x5A};
  int node = emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  // Drops the detach made while connecting, so the sequence compared below begins with the claim
  // for the first request.
  emu.clearOps(node);

  std::vector<std::uint8_t> command = {0x87, 0x08, 0x00, 0x00, 0x04};
  std::vector<std::uint8_t> reply(41);
  std::vector<std::uint8_t> i2c(8);
  // The low five bits of the type name the recipient: 0x21 and 0xA1 give 1, an interface, whose
  // number is in the low byte of wIndex and must be claimed. 0xC0 and 0x40 give 0, the device, so
  // their wIndex 0x0064 is no interface number and nothing is claimed.
  ASSERT_EQ(request(*itf, 0x21, 0x09, 0x0387, 2, &command), kIOReturnSuccess);   // SET_REPORT
  ASSERT_EQ(request(*itf, 0xA1, 0x01, 0x0393, 2, &reply), kIOReturnSuccess);     // GET_REPORT
  ASSERT_EQ(request(*itf, 0xC0, 0x04, 0x00A0, 0x0064, &i2c), kIOReturnSuccess);  // vendor, to the device
  ASSERT_EQ(request(*itf, 0x40, 0x04, 0x00A0, 0x0064, &i2c), kIOReturnSuccess);

  std::vector<UsbfsOp> ops = emu.ops(node);
  EXPECT_THAT(kindsOf(ops, {Kind::Claim, Kind::Release, Kind::Control, Kind::DetachDriver, Kind::AttachDriver}),
              ElementsAre(Kind::Claim, Kind::Control, Kind::Release, Kind::Claim, Kind::Control, Kind::Release,
                          Kind::Control, Kind::Control));
  for (const UsbfsOp& op : ops) {
    if (op.kind == Kind::Claim || op.kind == Kind::Release) {
      EXPECT_EQ(op.interface, 2);
    }
  }
}

TEST_F(LibusbHostTest, ARequestToAVideoInterfaceFailsAsHeldAndItsDriverStays) {
  FixtureCamera cam;
  int node = emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  std::vector<std::uint8_t> data(2);
  // The low byte of wIndex 0x0100 is 0, a video interface held by uvcvideo. Unlike the HID
  // interface its driver is not taken away, so the claim fails as busy and the request stops
  // before any transfer.
  EXPECT_EQ(request(*itf, 0xA1, 0x81, 0x0200, 0x0100, &data), kIOReturnExclusiveAccess);
  EXPECT_EQ(emu.driver(node, 1), "uvcvideo");
  EXPECT_EQ(countOf(emu.ops(node), Kind::Control), 0);
  EXPECT_EQ(countOf(emu.ops(node), Kind::DetachDriver, 1), 0);
}

TEST_F(LibusbHostTest, ACameraWithoutAHidInterfaceKeepsEveryDriverAndRefusesHidRequests) {
  FixtureCamera cam;
  int node = emu.add(cam.description(0x5679, false));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5679));
  ASSERT_TRUE(itf);
  std::vector<std::uint8_t> i2c(4);
  ASSERT_EQ(request(*itf, 0xC0, 0x04, 0x00A0, 0x0060, &i2c), kIOReturnSuccess);
  // The fill value 0xEE differs from anything the model would return here, so a buffer still full
  // of it shows that the failed request wrote nothing.
  std::vector<std::uint8_t> report(41, 0xEE);
  EXPECT_EQ(request(*itf, 0xA1, 0x01, 0x0393, 2, &report), kIOReturnNotFound);
  EXPECT_EQ(std::count(report.begin(), report.end(), 0xEE), 41);
  // The connection is torn down before the log is read, so that an attach wrongly made at the end
  // would be counted as well.
  itf.reset();
  std::vector<UsbfsOp> ops = emu.ops(node);
  EXPECT_EQ(countOf(ops, Kind::DetachDriver) + countOf(ops, Kind::AttachDriver), 0);
  EXPECT_EQ(countOf(ops, Kind::Control), 1) << "only the vendor request reached the camera";
}

// --- Transfers ----------------------------------------------------------------------------------

TEST_F(LibusbHostTest, ControlRequestsCarryTheirBytesBothWays) {
  FixtureCamera cam;
  cam.reply = {0x11, 0x22, 0x33};
  emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);

  std::vector<std::uint8_t> out = {0x87, 0x0B, 0x00, 0x12, 0x34};
  // The request record is filled in order: type, request, value, index, length, buffer, bytes
  // done, and the two time-outs in milliseconds. The byte count starts at zero, so the 5 checked
  // below was set by the host.
  IOUSBDevRequestTO set{0x21, 0x09, 0x0387, 0x0002, 5, out.data(), 0, 500, 500};
  ASSERT_EQ(itf->ControlRequestTO(0, &set), kIOReturnSuccess);
  EXPECT_EQ(set.wLenDone, 5u);

  std::vector<std::uint8_t> in(41, 0xEE);
  IOUSBDevRequestTO get{0xA1, 0x01, 0x0393, 0x0002, 41, in.data(), 0, 500, 500};
  ASSERT_EQ(itf->ControlRequestTO(0, &get), kIOReturnSuccess);
  EXPECT_EQ(get.wLenDone, 41u);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(in[i], cam.reply[i % 3]) << i;

  // A null buffer is valid when the length is zero. The same null with a length of 41 is refused
  // as a bad argument in the test of bad records.
  IOUSBDevRequestTO none{0x40, 0x05, 0x0001, 0x0000, 0, nullptr, 0, 250, 250};
  ASSERT_EQ(itf->ControlRequestTO(0, &none), kIOReturnSuccess);

  // Locked only now that the last request has finished; holding the mutex earlier would block the
  // handler, which takes it for each request.
  std::lock_guard<std::mutex> lock(cam.mutex);
  ASSERT_EQ(cam.seen.size(), 3u);
  EXPECT_EQ(cam.seen[0].bmRequestType, 0x21);
  EXPECT_EQ(cam.seen[0].bRequest, 0x09);
  EXPECT_EQ(cam.seen[0].wValue, 0x0387);
  EXPECT_EQ(cam.seen[0].wIndex, 0x0002);
  EXPECT_EQ(cam.seen[0].data, out);
  EXPECT_EQ(cam.seen[1].wLength, 41);
  EXPECT_EQ(cam.seen[2].wLength, 0);
}

TEST_F(LibusbHostTest, AShortReadSucceedsAndLeavesTheBytesThatDidNotComeAsTheyWere) {
  FixtureCamera cam;
  cam.reply = {0x42};
  cam.shortBy = 10;
  emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);
  std::vector<std::uint8_t> in(41, 0xEE);
  IOUSBDevRequestTO get{0xA1, 0x01, 0x0393, 0x0002, 41, in.data(), 0, 500, 500};
  ASSERT_EQ(itf->ControlRequestTO(0, &get), kIOReturnSuccess);
  // The status is success although 10 of the 41 bytes are missing, so wLenDone is the one sign of
  // a short read. A caller that needs the full report has to compare it with what it asked for.
  EXPECT_EQ(get.wLenDone, 31u);
  EXPECT_EQ(std::count(in.begin(), in.begin() + 31, 0x42), 31);
  // The model wrote its reply over the full 41 bytes on its side, so these untouched 10 show that
  // the host copies just the 31 bytes that were delivered.
  EXPECT_EQ(std::count(in.begin() + 31, in.end(), 0xEE), 10);
}

TEST_F(LibusbHostTest, FailuresMapOntoStatusesAndLeaveTheReadBufferUntouched) {
  // The camera's generic error comes back as an I/O error, since it passes through the kernel's
  // and libusb's codes on the way. The last case leaves the answer at success and unplugs the
  // camera, so its failure comes from the missing device alone.
  const struct {
    const char* what;
    IOReturn answer;
    bool unplugged;
    IOReturn expected;
  } cases[] = {
      {"stall", kIOUSBPipeStalled, false, kIOUSBPipeStalled},
      {"protocol error", kIOReturnError, false, kIOReturnIOError},
      {"camera gone during the request", kIOReturnNoDevice, false, kIOReturnNoDevice},
      {"camera gone before the request", kIOReturnSuccess, true, kIOReturnNoDevice},
  };
  FixtureCamera cam;
  cam.reply = {0x42};
  emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);
  // All cases run on one open interface, so a stall or an error must not spoil the next request.
  // The case with the unplugged camera comes last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The lock lives in its own block, so it is released before the request below makes the
      // handler take the same mutex.
      std::lock_guard<std::mutex> lock(cam.mutex);
      cam.answer = c.answer;
      cam.plugged = !c.unplugged;
    }
    std::vector<std::uint8_t> in(41, 0xEE);
    IOUSBDevRequestTO get{0xA1, 0x01, 0x0393, 0x0002, 41, in.data(), 0, 500, 500};
    EXPECT_EQ(itf->ControlRequestTO(0, &get), c.expected);
    EXPECT_EQ(get.wLenDone, 0u);
    EXPECT_EQ(std::count(in.begin(), in.end(), 0xEE), 41);
  }
}

TEST_F(LibusbHostTest, ARequestTheCameraNeverAnswersTimesOutAndIsDiscarded) {
  FixtureCamera cam;
  int node = emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);
  // From here the emulator accepts transfers but does not complete them, so libusb's own time-out
  // has to end the request.
  emu.setHoldUrbs(node, true);
  std::vector<std::uint8_t> in(41, 0xEE);
  // The larger of the two time-outs applies; both are short, libusb counts them on its own timer.
  IOUSBDevRequestTO get{0xA1, 0x01, 0x0393, 0x0002, 41, in.data(), 0, 20, 5};
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(itf->ControlRequestTO(0, &get), kIOReturnTimeout);
  // The limit is max(20, 5) = 20 ms. One millisecond less is accepted because elapsed counts in
  // whole milliseconds; a host that used the smaller value would return after about 5 ms and fail
  // here.
  EXPECT_GE(t.elapsed(), 19);
  EXPECT_EQ(std::count(in.begin(), in.end(), 0xEE), 41);
  std::vector<UsbfsOp> ops = emu.ops(node);
  // The pending transfer must be withdrawn before the interface is released and the call returns,
  // because the caller's buffer may be gone soon afterwards.
  EXPECT_EQ(countOf(ops, Kind::Discard), 1);
  EXPECT_THAT(kindsOf(ops, {Kind::Claim, Kind::Control, Kind::Discard, Kind::Release}),
              ElementsAre(Kind::Claim, Kind::Control, Kind::Discard, Kind::Release));

  // The pipe works again afterwards.
  emu.setHoldUrbs(node, false);
  // The same record is sent again, which shows that the time-out left neither a claim nor a
  // pending transfer behind to block the next request.
  EXPECT_EQ(itf->ControlRequestTO(0, &get), kIOReturnSuccess);
}

TEST_F(LibusbHostTest, RequestsOnAClosedInterfaceOrWithABadRecordNeverReachTheCamera) {
  FixtureCamera cam;
  int node = emu.add(cam.description(0x5678, true));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);
  std::uint8_t report[41] = {};
  IOUSBDevRequestTO closed{0xA1, 0x01, 0x0393, 0x0002, 41, report, 0, 500, 500};
  EXPECT_EQ(itf->ControlRequestTO(0, &closed), kIOReturnNotOpen);
  // A close without an open is reported as an error and must not push the open count below zero:
  // the opens that follow still work.
  EXPECT_EQ(itf->USBInterfaceClose(), kIOReturnNotOpen);
  // Opened twice (two threads), closed once: still open.
  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);
  // Opens are counted. After two opens and one close the count is 1 and requests pass; the second
  // close brings it to 0 and they are refused again.
  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);
  ASSERT_EQ(itf->USBInterfaceClose(), kIOReturnSuccess);
  EXPECT_EQ(itf->ControlRequestTO(0, &closed), kIOReturnSuccess);
  ASSERT_EQ(itf->USBInterfaceClose(), kIOReturnSuccess);
  EXPECT_EQ(itf->ControlRequestTO(0, &closed), kIOReturnNotOpen);
  // The request accepted above is in the log; clearing it lets the final check demand that no
  // transfer at all came from the bad records.
  emu.clearOps(node);

  ASSERT_EQ(itf->USBInterfaceOpen(), kIOReturnSuccess);
  IOUSBDevRequestTO noBuffer{0xA1, 0x01, 0x0393, 0x0002, 41, nullptr, 0, 500, 500};
  EXPECT_EQ(itf->ControlRequestTO(0, &noBuffer), kIOReturnBadArgument);
  std::uint8_t b[4] = {};
  IOUSBDevRequestTO otherPipe{0xA1, 0x01, 0x0393, 0x0002, 4, b, 0, 500, 500};
  // Only the control pipe, number 0, is accepted here. The record itself is sound, so the refusal
  // is due to the pipe number.
  EXPECT_EQ(itf->ControlRequestTO(1, &otherPipe), kIOReturnBadArgument);
  EXPECT_EQ(itf->ControlRequestTO(0, nullptr), kIOReturnBadArgument);
  EXPECT_EQ(countOf(emu.ops(node), Kind::Control), 0);
}

// --- Watching -----------------------------------------------------------------------------------

// Runs the main thread's event loop until `done` or a generous deadline.
template <typename F>
bool runUntil(F done, int deadlineMs = 5000) {
  // Events are handled in slices of at most 20 ms, so done is checked often and is evaluated on
  // the calling thread, between callbacks. It may run many times and should have no side effects.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < deadlineMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more after the loop, so a condition that became true in the last slice before the
  // deadline still counts.
  return done();
}

// Collects what the watcher reports. The callbacks hold a pointer to this object, so it must not
// be moved or copied once they have been handed to the host. Batches are appended, so the vectors
// hold all reports in order of delivery.
struct Watched {
  std::vector<DeviceInfo> added, removed;
  // Set by the first callback that arrives on another thread and never cleared, so one check at
  // the end covers all deliveries.
  bool offMain = false;
  UsbWatchCallbacks callbacks() {
    return UsbWatchCallbacks{[this](const std::vector<DeviceInfo>& d) {
                               offMain |= !camfw::isMainThread();
                               added.insert(added.end(), d.begin(), d.end());
                             },
                             [this](const std::vector<DeviceInfo>& d) {
                               offMain |= !camfw::isMainThread();
                               removed.insert(removed.end(), d.begin(), d.end());
                             }};
  }
};

class LibusbWatchTest : public LibusbHostTest {
 protected:
  // The application object is made before the host, so that the main thread and its event queue
  // are known to Qt when watching starts and callbacks are posted to them.
  void SetUp() override {
    app();
    LibusbHostTest::SetUp();
  }
};

TEST_F(LibusbWatchTest, ArrivalAndRemovalReachTheMainThreadWithOneIdPerAttachment) {
  FixtureCamera before, later;
  int first = emu.add(before.description(0x5678, true, 1));
  Watched w;
  std::vector<DeviceInfo> already;
  ASSERT_TRUE(host->startWatching(w.callbacks(), &already));
  ASSERT_EQ(already.size(), 1u);
  EXPECT_EQ(already[0].pid, 0x5678);
  // Gives a mistaken second report of the camera already listed a chance to arrive before the
  // check that there is none.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.added.empty()) << "an attached camera is reported once, by startWatching";

  int second = emu.add(later.description(0x5679, false, 2));
  ASSERT_TRUE(runUntil([&] { return !w.added.empty(); }));
  ASSERT_EQ(w.added.size(), 1u);
  EXPECT_EQ(w.added[0].pid, 0x5679);
  EXPECT_EQ(w.added[0].location, "1-2");
  EXPECT_NE(w.added[0].id, already[0].id);

  emu.remove(second);
  ASSERT_TRUE(runUntil([&] { return !w.removed.empty(); }));
  ASSERT_EQ(w.removed.size(), 1u);
  EXPECT_EQ(w.removed[0].id, w.added[0].id);
  emu.remove(first);
  // The condition waits for the second entry, because the first removal is already in the vector
  // and a test for non-empty would return at once.
  ASSERT_TRUE(runUntil([&] { return w.removed.size() == 2; }));
  EXPECT_EQ(w.removed[1].id, already[0].id);
  EXPECT_FALSE(w.offMain);
  EXPECT_EQ(w.added.size(), 1u);
}

TEST_F(LibusbWatchTest, AnArrivalNoticedDuringATransferIsStillDeliveredOnTheMainThread) {
  FixtureCamera cam, other;
  emu.add(cam.description(0x5678, true, 1));
  Watched w;
  std::vector<DeviceInfo> already;
  ASSERT_TRUE(host->startWatching(w.callbacks(), &already));
  std::shared_ptr<UsbInterface> itf = firstInterface(open(0x5678));
  ASSERT_TRUE(itf);

  // A transfer on another thread handles libusb's events while the second camera arrives.
  emu.add(other.description(0x5679, false, 2));
  // A transfer drives libusb's event handling on the thread that waits for it, so the hotplug
  // event may be noticed on the worker. Fifty requests give it ample opportunity to be.
  QThread* worker = QThread::create([&] {
    std::vector<std::uint8_t> report(41);
    for (int i = 0; i < 50; ++i) request(*itf, 0xA1, 0x01, 0x0393, 2, &report);
  });
  worker->start();
  // The main thread is blocked here and runs no event loop, so an arrival noticed meanwhile has to
  // wait in its queue until runUntil handles events. A callback made directly on the worker would
  // set offMain.
  worker->wait();
  delete worker;
  ASSERT_TRUE(runUntil([&] { return !w.added.empty(); }));
  EXPECT_EQ(w.added[0].pid, 0x5679);
  EXPECT_FALSE(w.offMain);
}

TEST_F(LibusbWatchTest, NothingIsDeliveredAfterWatchingStops) {
  FixtureCamera cam;
  Watched w;
  std::vector<DeviceInfo> already;
  ASSERT_TRUE(host->startWatching(w.callbacks(), &already));
  EXPECT_TRUE(already.empty());
  int node = emu.add(cam.description(0x5678, true));
  // No events are processed between the arrival and this call, so a notice may already be queued
  // for the main thread. Stopping must drop it as well as end further reports.
  host->stopWatching();
  emu.remove(node);
  // The condition is never true, so this runs the event loop for the full 300 ms to let any late
  // delivery show itself.
  runUntil([] { return false; }, 300);
  EXPECT_TRUE(w.added.empty());
  EXPECT_TRUE(w.removed.empty());
}

// --- Permissions ----------------------------------------------------------------------------------

// A user without access to the node: run in a child process that gives up root, since root
// opens any node regardless of its mode.
TEST_F(LibusbHostTest, ANodeTheUserMayNotOpenFailsWithAMessageThatSaysHowToFixIt) {
  FixtureCamera cam;
  int node = emu.add(cam.description(0x5678, true));
  emu.chmodNode(node, 0);
  // Closed before the fork, because a child process gets just the calling thread and could not use
  // a libusb context whose event thread stayed in the parent. The child makes its own host
  // instead.
  host.reset();
  ::chmod(emu.rootDir().c_str(), 0755);  // the test bed itself stays readable
  // and so does the socket through which the test bed answers the node's ioctls.
  ::chmod((emu.rootDir() + "/ioctl" + emu.nodePath(node)).c_str(), 0777);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child sends its result through the pipe and leaves with _exit, so it neither runs the
  // parent's exit handlers nor flushes a second copy of buffered output. googletest failures
  // raised here would be lost, hence the plain text.
  if (child == 0) {
    ::close(fds[0]);
    std::string msg;
    // libusb starts as root (its event monitor needs the test bed's sockets), then the
    // process becomes an ordinary user before it opens the camera.
    std::string error;
    std::shared_ptr<UsbHost> h = makeLibusbHost(&error);
    // The group is changed first, since a process that has given up its root user id may no longer
    // change its group. When the test is not run as root nothing needs dropping: mode 0 already
    // shuts out the owner.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      msg = "cannot drop root";
    } else {
      std::shared_ptr<UsbDevice> dev;
      std::string why;
      IOReturn st = h ? h->openDevice(kVid, 0x5678, &dev, &why) : kIOReturnError;
      char head[16];
      // Eight hex digits, a space and the terminator take 10 of the 16 bytes. The fixed width lets
      // the parent compare the status as a prefix of the message.
      std::snprintf(head, sizeof head, "%08x ", st);
      msg = head + why + error;
    }
    ssize_t ignored = ::write(fds[1], msg.data(), msg.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its writing end by now; otherwise read would never report the end of the
  // data and the loop would not finish.
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x ", kIOReturnNotPrivileged);
  // A child that could not drop root sends a text without a status and so fails here, instead of
  // passing for the wrong reason.
  EXPECT_THAT(got, ::testing::StartsWith(expected));
  EXPECT_THAT(got, ::testing::HasSubstr(emu.nodePath(node)));
  EXPECT_THAT(got, ::testing::HasSubstr("70-camfw.rules"));
  EXPECT_THAT(got, ::testing::HasSubstr("re-plug"));
}

}  // namespace
