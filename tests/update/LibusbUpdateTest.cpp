// One full serial-flash update and one EEPROM update over the real libusb, against simulated
// cameras behind emulated usbfs nodes: the same pipeline as over the simulated host, ending with
// the camera holding the new image.
#include <algorithm>
#include <cerrno>

#include "UpdateFixture.h"
#include "UsbfsEmulator.h"
#include "discovery/RepairRecords.h"
#include "usb/libusb/LibusbHost.h"

namespace camfw::test {
namespace {

// Carries out complete updates through libusb while an emulator plays the part of the usbfs nodes.
// attach() joins the pieces: it builds a camera from its description, plugs it into the emulator
// and makes a libusb host the current one, so it has to come before the launch or the device
// set-up. The tests then compare the camera's memory with the image, or read the emulator's list
// of operations to see what was sent.
class LibusbUpdateTest : public UpdateTest {
 protected:
  std::shared_ptr<sim::SimCamera> attach(const std::string& description, int bus = 1, int port = 1) {
    std::string error;
    std::shared_ptr<sim::SimCamera> camera = sim::SimCamera::fromSpec(description, &error);
    EXPECT_TRUE(camera) << error;
    // A description that cannot be parsed gives null, which is why callers assert the result
    // before going on.
    if (!camera) return nullptr;
    node_ = emu_.addCamera(camera, bus, port);
    std::shared_ptr<usb::UsbHost> host = usb::makeLibusbHost(&error);
    EXPECT_TRUE(host) << error;
    usb::setHost(host);
    return camera;
  }

  camfw::testing::UsbfsEmulator emu_;
  // The node of the camera attached last, or -1 before the first; it selects the operations to
  // read from the emulator.
  int node_ = -1;
};

TEST_F(LibusbUpdateTest, SerialFlashCameraIsUpdatedOverLibusb) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  SyntheticImageSpec old;
  old.flashLength = 20000;
  old.seed = 99;
  writeBytes(file("old.bin"), makeSyntheticImage(old));
  auto camera = attach("hxm4,chip=0xb3,jedec=c22010,image=" + file("old.bin").string());
  ASSERT_TRUE(camera);
  launch();
  ASSERT_TRUE(delegate->deviceEstablished) << "offered through the arrival path";
  ASSERT_TRUE(delegate->lastVerdict && delegate->lastVerdict->offered());

  const UpdateOutcome outcome = update();
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();
  const Bytes image = selectedCatalogueImage();
  const Bytes flash = camera->flash()->memory();
  // The flash starts with byte 4 of the image; the four bytes before it are not looked for there.
  EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), flash.begin()));
  EXPECT_EQ(ctl->text.stringValue(),
            ui::localizedStringForKey(QStringLiteral("Status_Msg_Update_Completed")).arg(QStringLiteral("000200")));
}

TEST_F(LibusbUpdateTest, EepromCameraIsUpdatedOverLibusb) {
  SyntheticEepromSpec oldSpec;
  oldSpec.product = "Old EEPROM Camera";
  oldSpec.length = 16384;
  oldSpec.seed = 5;
  const Bytes old = makeSyntheticEepromImage(oldSpec);
  writeBytes(file("eeprom.bin"), old);
  SyntheticEepromSpec newSpec;
  newSpec.length = 4096;
  newSpec.seed = 9;
  const Bytes image = makeSyntheticEepromImage(newSpec);
  auto camera = attach("eeprom,eeprom=" + file("eeprom.bin").string());
  ASSERT_TRUE(camera);

  // There is no launch() here: the hardware object, the image and its index are set by hand, and
  // execute() starts the run.
  delegate->myHardware = std::make_shared<kvHardwareLib>();
  ASSERT_TRUE(delegate->myHardware->initDevice(camera->vid(), camera->pid(), usb::kUSBAnyValue));
  useImages(*delegate, {"eeprom-camera.bin"}, {image});
  delegate->binIndex = 0;
  delegate->execute();
  const UpdateOutcome outcome = waitForOutcome();
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();

  const Bytes memory = camera->eeprom()->memory();
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), (Bytes{0x26, 0x00, 0x03, 0x00}));
  // The images come from different seeds, 5 and 9, so these 256 bytes (100 to 355) can be
  // recognised as the old camera's. From byte 356 on, the new image is expected.
  EXPECT_TRUE(std::equal(old.begin() + 100, old.begin() + 356, memory.begin() + 100)) << "identity block kept";
  EXPECT_TRUE(std::equal(image.begin() + 356, image.end(), memory.begin() + 356));
  EXPECT_EQ(ctl->text.stringValue(), QStringLiteral("Firmware update completed. Please reconnect your device. "));
}

// A camera unplugged while it is programmed, over libusb: the run stops at once instead of polling
// a device that is gone, and its record names the port path libusb reports.
TEST_F(LibusbUpdateTest, AnUnpluggedCameraStopsTheRunAndLeavesARecordOfItsPort) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  SyntheticImageSpec old;
  old.flashLength = 20000;
  old.seed = 99;
  writeBytes(file("old.bin"), makeSyntheticImage(old));
  auto camera = attach("hxm4,chip=0xb3,jedec=c22010,unplug-after=3000,image=" + file("old.bin").string(), 2, 3);
  ASSERT_TRUE(camera);
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  // Noted before the run, while the camera is still attached, to be compared with the record
  // afterwards.
  const std::string port = delegate->connectedDevice->location;
  const UpdateOutcome outcome = update();
  EXPECT_FALSE(outcome.completed);
  const std::vector<camfw::testing::UsbfsOp> ops = emu_.ops(node_);
  // The request that meets the unplugged camera fails with ENODEV and counts as one; a run that
  // kept polling would add more.
  const auto afterUnplug = std::count_if(ops.begin(), ops.end(), [](const camfw::testing::UsbfsOp& op) {
    return op.kind == camfw::testing::UsbfsOp::Kind::Control && op.result == ENODEV;
  });
  EXPECT_EQ(afterUnplug, 1) << "no request follows the one that found the camera gone";

  const std::vector<RepairRecord> records = RepairStore(resources() / "state").all();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].port, port);
  // rfind with position 0 matches only at the very start: "2-3" passes, "12-3" does not.
  EXPECT_EQ(records[0].port.rfind("2-", 0), 0u) << "bus 2, as libusb numbers it: " << records[0].port;
}

}  // namespace
}  // namespace camfw::test
