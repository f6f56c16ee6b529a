// The device connection, the HID transport and `camfw list` over the real libusb, against the
// simulated cameras behind emulated usbfs nodes. The same code over the simulated host must
// send the camera the very same requests: the layers above cannot tell the two hosts apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <functional>

#include "UsbfsEmulator.h"
#include "device/kvHardwareLib.h"
#include "sflash/HidTransport.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"
#include "usb/libusb/LibusbHost.h"

using namespace camfw;
using namespace camfw::usb;
using camfw::sim::RecordedRequest;
using camfw::sim::SimCamera;
using camfw::testing::UsbfsEmulator;
using camfw::testing::UsbfsOp;
using Kind = camfw::testing::UsbfsOp::Kind;

namespace {

constexpr const char* kHxm4 = "hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678";
constexpr const char* kEeprom = "eeprom,vid=0x1234,pid=0x5679";

std::shared_ptr<SimCamera> camera(const std::string& description) {
  std::string error;
  std::shared_ptr<SimCamera> c = SimCamera::fromSpec(description, &error);
  EXPECT_TRUE(c) << error;
  return c;
}

int countOf(const std::vector<UsbfsOp>& ops, Kind kind, int interface = -1) {
  return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const UsbfsOp& op) {
    return op.kind == kind && (interface < 0 || op.interface == interface);
  }));
}

// What a camera saw, without what the bus does not carry (the host's time-outs) and the clock.
struct Seen {
  std::uint8_t bmRequestType, bRequest;
  std::uint16_t wValue, wIndex, wLength;
  std::vector<std::uint8_t> data;
  IOReturn status;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen(const SimCamera& cam) {
  std::vector<Seen> out;
  for (const RecordedRequest& r : cam.requests()) {
    out.push_back(Seen{r.bmRequestType, r.bRequest, r.wValue, r.wIndex, r.wLength, r.data, r.status});
  }
  return out;
}

class LibusbCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cameras' bus and busy times run on a clock that moves only when they sleep.
    setClock(std::make_shared<ManualClock>());
  }
  void TearDown() override {
    setInterfaceHandle(nullptr);
    setHost(nullptr);
    setClock(nullptr);
  }
  void useLibusb() {
    std::string error;
    std::shared_ptr<UsbHost> h = makeLibusbHost(&error);
    ASSERT_TRUE(h) << error;
    setHost(h);
  }
  void useSimHost(const std::shared_ptr<SimCamera>& cam) {
    auto h = std::make_shared<sim::SimHost>();
    h->plug(cam);
    setHost(h);
  }

  UsbfsEmulator emu;
};

// Connect, ask for the chip id, tear down: what the arrival evaluation does with a camera.
struct Outcome {
  bool connected = false;
  std::uint8_t hxm4 = 0;
  IOReturn chipStatus = 0;
  std::uint8_t chip = 0;
  std::uint32_t version = 0;
  bool operator==(const Outcome&) const = default;
};
Outcome connectAndIdentify(std::uint16_t pid) {
  Outcome o;
  kvHardwareLib hw;
  o.connected = hw.initDevice(0x1234, pid, kUSBAnyValue);
  o.hxm4 = hw.isHXM4Hardware();
  o.chipStatus = usbreq_getChipID(&o.chip);
  if (!o.hxm4) o.version = hw.GetFirmwareVersion();
  hw.custom_dealloc();
  return o;
}

TEST_F(LibusbCameraTest, SerialFlashCameraConnectsAndAnswersTheChipIdExchangeOverLibusb) {
  std::shared_ptr<SimCamera> cam = camera(kHxm4);
  int node = emu.addCamera(cam);
  useLibusb();

  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5678, kUSBAnyValue));
  EXPECT_EQ(hw.isHXM4Hardware(), 1);
  EXPECT_EQ(interfaceNumber(), 2);
  cam->clearRequests();

  std::uint8_t chip = 0;
  ASSERT_EQ(usbreq_getChipID(&chip), kIOReturnSuccess);
  EXPECT_EQ(chip, 0xB3);

  // SET_REPORT and GET_REPORT reached the camera field for field and byte for byte.
  std::vector<RecordedRequest> r = cam->requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].bmRequestType, 0x21);
  EXPECT_EQ(r[0].bRequest, 0x09);
  EXPECT_EQ(r[0].wValue, 0x0387);
  EXPECT_EQ(r[0].wIndex, 2);
  EXPECT_EQ(r[0].wLength, 5);
  EXPECT_EQ(r[0].data, (std::vector<std::uint8_t>{0x87, 0x08, 0x00, 0x00, 0x04}));
  EXPECT_EQ(r[1].bmRequestType, 0xA1);
  EXPECT_EQ(r[1].bRequest, 0x01);
  EXPECT_EQ(r[1].wValue, 0x0393);
  EXPECT_EQ(r[1].wIndex, 2);
  EXPECT_EQ(r[1].wLength, 41);
  ASSERT_FALSE(r[1].data.empty());
  EXPECT_EQ(r[1].data[0], chip);
  // The whole data report as the camera sent it.
  const std::uint8_t query[kCommandReportLength] = {0x08, 0x00, 0x00, 0x04};
  std::array<std::uint8_t, kDataReportLength> report{};
  cam->clearRequests();
  ASSERT_EQ(usbreq_setFeatureReport(kCommandReportId, query, sizeof query), kIOReturnSuccess);
  ASSERT_EQ(usbreq_getFeatureReport(kDataReportId, report.data(), report.size()), kIOReturnSuccess);
  ASSERT_EQ(cam->requests().size(), 2u);
  const std::vector<std::uint8_t> answered = cam->requests()[1].data;
  ASSERT_GE(answered.size(), report.size());
  EXPECT_TRUE(std::equal(report.begin(), report.end(), answered.begin()));

  // The HID driver was taken off interface 2 once, for the whole connection, and every
  // request claimed the interface around itself.
  std::vector<UsbfsOp> ops = emu.ops(node);
  EXPECT_EQ(countOf(ops, Kind::DetachDriver, 2), 1);
  EXPECT_EQ(countOf(ops, Kind::DetachDriver), 1);
  EXPECT_EQ(countOf(ops, Kind::Claim, 2), countOf(ops, Kind::Control));
  EXPECT_EQ(countOf(ops, Kind::Release, 2), countOf(ops, Kind::Control));
  EXPECT_EQ(countOf(ops, Kind::AttachDriver), 0);

  hw.custom_dealloc();
  ops = emu.ops(node);
  EXPECT_EQ(countOf(ops, Kind::AttachDriver, 2), 1);
  EXPECT_EQ(emu.driver(node, 2), "usbhid");
  EXPECT_EQ(emu.driver(node, 0), "uvcvideo");
  EXPECT_EQ(emu.driver(node, 1), "uvcvideo");
}

TEST_F(LibusbCameraTest, EepromCameraConnectsUnmarkedAndItsI2cRequestsNeedNoClaim) {
  std::shared_ptr<SimCamera> cam = camera(kEeprom);
  int node = emu.addCamera(cam);
  useLibusb();

  Outcome o = connectAndIdentify(0x5679);
  EXPECT_TRUE(o.connected);
  EXPECT_EQ(o.hxm4, 0);
  EXPECT_NE(o.chipStatus, kIOReturnSuccess);
  std::vector<UsbfsOp> ops = emu.ops(node);
  EXPECT_GT(countOf(ops, Kind::Control), 0) << "the firmware version is read over I2C";
  // The chip-id command of the connection and of usbreq_getChipID, each refused by the kernel:
  // the camera has no interface 2.
  EXPECT_EQ(countOf(ops, Kind::Claim, 2), 2);
  EXPECT_EQ(countOf(ops, Kind::Claim) - countOf(ops, Kind::Claim, 2), 0);
  EXPECT_EQ(countOf(ops, Kind::DetachDriver) + countOf(ops, Kind::AttachDriver), 0);
}

TEST_F(LibusbCameraTest, BothHostsSendTheCameraTheSameRequests) {
  for (const char* description : {kHxm4, kEeprom}) {
    SCOPED_TRACE(description);
    std::shared_ptr<SimCamera> overSim = camera(description);
    std::shared_ptr<SimCamera> overUsb = camera(description);
    const std::uint16_t pid = overSim->pid();

    setClock(std::make_shared<ManualClock>());
    useSimHost(overSim);
    const Outcome viaSim = connectAndIdentify(pid);

    setClock(std::make_shared<ManualClock>());
    int node = emu.addCamera(overUsb);
    useLibusb();
    const Outcome viaUsb = connectAndIdentify(pid);
    setHost(nullptr);
    emu.remove(node);

    EXPECT_TRUE(viaUsb.connected);
    EXPECT_EQ(viaSim.connected, viaUsb.connected);
    EXPECT_EQ(viaSim.hxm4, viaUsb.hxm4);
    EXPECT_EQ(viaSim.chip, viaUsb.chip);
    EXPECT_EQ(viaSim.version, viaUsb.version);
    EXPECT_EQ(viaSim.chipStatus == kIOReturnSuccess, viaUsb.chipStatus == kIOReturnSuccess);

    // A camera without the HID interface never sees the HID requests over USB (the kernel
    // refuses the claim); over the simulated host it refuses them itself.
    std::vector<Seen> a = seen(*overSim), b = seen(*overUsb);
    auto hidRefused = [](const Seen& s) { return (s.bmRequestType & 0x1F) == 1 && s.status != kIOReturnSuccess; };
    if (overSim->family() == SimCamera::Family::Eeprom)
      a.erase(std::remove_if(a.begin(), a.end(), hidRefused), a.end());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
  }
}

TEST_F(LibusbCameraTest, ACameraUnpluggedBetweenTwoRequestsFailsTheSecond) {
  std::shared_ptr<SimCamera> cam = camera(kHxm4);
  emu.addCamera(cam);
  useLibusb();
  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5678, kUSBAnyValue));
  std::uint8_t chip = 0;
  ASSERT_EQ(usbreq_getChipID(&chip), kIOReturnSuccess);
  cam->unplug();
  std::array<std::uint8_t, kDataReportLength> report;
  report.fill(0xEE);
  EXPECT_EQ(usbreq_getFeatureReport(kDataReportId, report.data(), report.size()), kIOReturnNoDevice);
  EXPECT_EQ(std::count(report.begin(), report.end(), 0xEE), static_cast<long>(report.size()));
  hw.custom_dealloc();
}

TEST_F(LibusbCameraTest, ARequestLostOnTheBusFailsTheChipIdExchangeAndTheNextOneGoesThrough) {
  // The camera's first request, the chip-id command of the connection, is lost: the connection
  // asks again and recognises the camera.
  std::shared_ptr<SimCamera> cam = camera(std::string(kHxm4) + ",fail=1");
  emu.addCamera(cam);
  useLibusb();
  kvHardwareLib hw;
  ASSERT_TRUE(hw.initDevice(0x1234, 0x5678, kUSBAnyValue));
  EXPECT_EQ(hw.isHXM4Hardware(), 1);
  ASSERT_GE(cam->requests().size(), 2u);
  EXPECT_NE(cam->requests()[0].status, kIOReturnSuccess);
  EXPECT_EQ(cam->requests()[1].status, kIOReturnSuccess);
  std::uint8_t chip = 0;
  EXPECT_EQ(usbreq_getChipID(&chip), kIOReturnSuccess);
  EXPECT_EQ(chip, 0xB3);
  hw.custom_dealloc();
}

// --- camfw list --------------------------------------------------------------------------------

struct CliRun {
  int exitCode = -1;
  QByteArray out, err;
};
CliRun camfwCli(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(CAMFW_CLI), args);  // inherits the test bed (environment and preload)
  CliRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

QJsonArray listWithoutLocations(const QByteArray& json) {
  QJsonArray in = QJsonDocument::fromJson(json).object()["cameras"].toArray(), out;
  std::vector<QJsonObject> items;
  for (const QJsonValue& v : in) {
    QJsonObject o = v.toObject();
    // Where a camera is plugged in is each host's own.
    QJsonObject device = o["device"].toObject();
    device.remove("port");
    device.remove("usb_address");
    o["device"] = device;
    items.push_back(o);
  }
  const auto pid = [](const QJsonObject& o) { return o["device"].toObject()["pid"].toString(); };
  std::sort(items.begin(), items.end(), [&](const QJsonObject& a, const QJsonObject& b) { return pid(a) < pid(b); });
  for (const QJsonObject& o : items) out.append(o);
  return out;
}

TEST_F(LibusbCameraTest, CamfwListShowsTheCamerasOverLibusbAsOverTheSimulatedHost) {
  static int argc = 1;
  static char name[] = "libusb_camera_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);

  const int flash = emu.addCamera(camera(kHxm4), 1, 1);
  emu.addCamera(camera(kEeprom), 1, 2);
  CliRun usb = camfwCli({"list", "--json"});
  ASSERT_EQ(usb.exitCode, 0) << usb.err.toStdString();
  CliRun sim = camfwCli({"list", "--json", "--simulate", kHxm4, "--simulate", kEeprom});
  ASSERT_EQ(sim.exitCode, 0) << sim.err.toStdString();

  QJsonArray listed = QJsonDocument::fromJson(usb.out).object()["cameras"].toArray();
  ASSERT_EQ(listed.size(), 2) << usb.out.toStdString();
  QStringList locations;
  for (const QJsonValue& v : listed) locations << v.toObject()["device"].toObject()["port"].toString();
  locations.sort();
  EXPECT_EQ(locations, (QStringList{"1-1", "1-2"}));
  // Bus and address are the ones of the device node, as lsusb shows them.
  for (const QJsonValue& v : listed) {
    const QJsonObject o = v.toObject()["device"].toObject();
    if (o["port"].toString() != QStringLiteral("1-1")) continue;
    EXPECT_EQ(emu.nodePath(flash),
              QString::asprintf("/dev/bus/usb/%03d/%03d", o["bus"].toInt(), o["usb_address"].toInt()).toStdString());
  }
  QJsonArray a = listWithoutLocations(usb.out);
  EXPECT_EQ(a[0].toObject()["family"].toString(), QStringLiteral("hxm4"));
  EXPECT_EQ(a[0].toObject()["chip_id"].toString(), QStringLiteral("b3"));
  EXPECT_EQ(a[1].toObject()["family"].toString(), QStringLiteral("eeprom"));
  EXPECT_EQ(a, listWithoutLocations(sim.out)) << usb.out.toStdString() << "\n" << sim.out.toStdString();
}

TEST_F(LibusbCameraTest, CamfwListWithNoCameraSaysSo) {
  CliRun r = camfwCli({"list"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), "No camera attached.\n");
}

}  // namespace
