// Writes the seed corpora of the fuzz harnesses into FOLDER/NAME/: small synthetic images and
// packages of the project's own making, the keyed archives of tests/fixtures, and conversations
// with the simulated cameras recorded as reply scripts.
//
//   fuzz_seeds fuzz/corpus
#include <plist/plist.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CameraFuzzSupport.h"
#include "FuzzSupport.h"
#include "HidReplyScript.h"
#include "device/kvHardwareLib.h"
#include "package/EncryptedPackage.h"
#include "package/KeyedArchive.h"
#include "package/SyntheticImage.h"
#include "sflash/HidTransport.h"
#include "sflash/SflashChip.h"
#include "sflash/SflashHeader.h"
#include "sflash/Spi.h"
#include "sflash/SystemLog.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "sim/SpiFlashModel.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"

using namespace camfw;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string kPassphrase = "zqxjvkwpm_48151623";  // the harness's passphrase setting
fs::path gOut;

void write(const std::string& harness, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gOut / harness;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", (folder / name).c_str());
    std::exit(1);
  }
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes concat(std::initializer_list<Bytes> pieces) {
  Bytes out;
  for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An image file (with its 4-byte prefix) just long enough for its user-space sector.
Bytes image(std::uint32_t base, bool codeArea, std::uint16_t version, std::size_t flashLength) {
  SyntheticImageSpec params;
  params.base = base;
  params.codeArea = codeArea;
  params.firmwareVersion = version;
  params.flashLength = flashLength;
  return makeSyntheticImage(params);
}

Bytes withoutPrefix(Bytes file) {
  file.erase(file.begin(), file.begin() + 4);
  return file;
}

Bytes toXml(const Bytes& binary) {
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(binary.data()), static_cast<std::uint32_t>(binary.size()), &root);
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  plist_free(root);
  Bytes out(xml, xml + length);
  plist_to_xml_free(xml);
  return out;
}

Bytes toBinary(plist_t root) {
  char* bin = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  plist_free(root);
  Bytes out(bin, bin + length);
  plist_to_bin_free(bin);
  return out;
}

// A keyed archive whose root array lists the same image twice, once inline and once through
// an NSData object, as the archiver writes a shared object.
Bytes sharedDataArchive() {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$version", plist_new_uint(100000));
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(root, "$top", top);
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t array = plist_new_dict();
  plist_t refs = plist_new_array();
  for (std::uint64_t uid : {2u, 2u, 3u}) plist_array_append_item(refs, plist_new_uid(uid));
  plist_dict_set_item(array, "NS.objects", refs);
  plist_dict_set_item(array, "$class", plist_new_uid(5));
  plist_array_append_item(objects, array);
  const char bytes[] = "\x5A\xA5 shared image";
  plist_array_append_item(objects, plist_new_data(bytes, sizeof bytes - 1));
  plist_t wrapped = plist_new_dict();
  plist_dict_set_item(wrapped, "NS.data", plist_new_uid(2));
  plist_dict_set_item(wrapped, "$class", plist_new_uid(4));
  plist_array_append_item(objects, wrapped);
  for (const char* name : {"NSData", "NSMutableArray"}) {
    plist_t cls = plist_new_dict();
    plist_dict_set_item(cls, "$classname", plist_new_string(name));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string(name));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(cls, "$classes", classes);
    plist_array_append_item(objects, cls);
  }
  plist_dict_set_item(root, "$objects", objects);
  return toBinary(root);
}

// One object of `bytes` listed `times` over through its UID: each reference decodes to a copy,
// far more than the archive holds, which the readers refuse. With `byValue`, `times` equal
// strings in $objects, which the property-list writer stores once.
Bytes multipliedArchive(bool strings, bool byValue, std::size_t bytes, std::size_t times) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$version", plist_new_uint(100000));
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(root, "$top", top);
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t array = plist_new_dict();
  plist_t refs = plist_new_array();
  for (std::size_t i = 0; i < times; ++i) plist_array_append_item(refs, plist_new_uid(byValue ? 3 + i : 3));
  plist_dict_set_item(array, "NS.objects", refs);
  plist_dict_set_item(array, "$class", plist_new_uid(2));
  plist_array_append_item(objects, array);
  plist_t cls = plist_new_dict();
  plist_dict_set_item(cls, "$classname", plist_new_string("NSArray"));
  plist_array_append_item(objects, cls);
  const std::string value(bytes, 'x');
  for (std::size_t i = 0; i < (byValue ? times : 1); ++i) {
    plist_array_append_item(objects, strings ? plist_new_string(value.c_str()) : plist_new_data(value.data(), bytes));
  }
  plist_dict_set_item(root, "$objects", objects);
  return toBinary(root);
}

// --- recorded conversations with the simulated cameras -------------------------------------

// Hands out the simulated camera's interface wrapped so that every reply is written down.
class RecordingDevice final : public usb::UsbDevice {
 public:
  RecordingDevice(std::shared_ptr<usb::UsbDevice> inner, Bytes* script) : mInner(std::move(inner)), mScript(script) {}
  usb::DeviceInfo info() const override { return mInner->info(); }
  usb::IOReturn CreateInterfaceIterator(const usb::InterfaceFind& find, std::vector<usb::InterfaceDesc>* out) override {
    return mInner->CreateInterfaceIterator(find, out);
  }
  usb::IOReturn CreateInterface(const usb::InterfaceDesc& desc, std::shared_ptr<usb::UsbInterface>* out) override {
    std::shared_ptr<usb::UsbInterface> inner;
    const usb::IOReturn status = mInner->CreateInterface(desc, &inner);
    if (status == usb::kIOReturnSuccess) *out = std::make_shared<fuzz::RecordingInterface>(inner, mScript);
    return status;
  }

 private:
  std::shared_ptr<usb::UsbDevice> mInner;
  Bytes* mScript;
};

class RecordingHost final : public usb::UsbHost {
 public:
  RecordingHost(std::shared_ptr<sim::SimHost> inner, Bytes* script) : mInner(std::move(inner)), mScript(script) {}
  std::vector<usb::DeviceInfo> attachedDevices() override { return mInner->attachedDevices(); }
  usb::IOReturn openDevice(std::uint16_t vid, std::uint16_t pid, std::shared_ptr<usb::UsbDevice>* out,
                           std::string* why) override {
    std::shared_ptr<usb::UsbDevice> inner;
    const usb::IOReturn status = mInner->openDevice(vid, pid, &inner, why);
    if (status == usb::kIOReturnSuccess) *out = std::make_shared<RecordingDevice>(inner, mScript);
    return status;
  }
  usb::IOReturn openAttached(const usb::DeviceInfo& device, std::shared_ptr<usb::UsbDevice>* out,
                             std::string* why) override {
    std::shared_ptr<usb::UsbDevice> inner;
    const usb::IOReturn status = mInner->openAttached(device, &inner, why);
    if (status == usb::kIOReturnSuccess) *out = std::make_shared<RecordingDevice>(inner, mScript);
    return status;
  }
  bool startWatching(usb::UsbWatchCallbacks, std::vector<usb::DeviceInfo>*) override { return false; }
  void stopWatching() override {}

 private:
  std::shared_ptr<sim::SimHost> mInner;
  Bytes* mScript;
};

// Runs `talk` against a simulated camera with a synthetic 12 KiB image and returns the
// camera's replies as a script, after the two bytes that choose the harness's operation.
// `faults` are the simulated camera's own (fail=N counts the connection's requests too).
template <typename Talk>
Bytes recordConversation(std::uint8_t operation, std::uint8_t readLength, Talk talk, const std::string& faults = "") {
  std::string error;
  const auto camera = sim::SimCamera::fromSpec("hxm4,record=0" + faults, &error);
  camera->flash()->setMemory(0, withoutPrefix(image(0, false, 0x0120, 12 * 1024)));
  auto simHost = std::make_shared<sim::SimHost>();
  simHost->plug(camera);
  Bytes script = {operation, readLength};
  usb::setHost(std::make_shared<RecordingHost>(simHost, &script));
  if (operation == 0) {
    talk();
  } else {
    kvHardwareLib hardware;
    (void)hardware.initDevice(camera->vid(), camera->pid(), usb::kUSBAnyValue);
    script.resize(2);  // only what `talk` asks is recorded
    talk();
    hardware.custom_dealloc();
  }
  usb::setInterfaceHandle(nullptr);
  usb::setHost(nullptr);
  return script;
}

// The seeds record what the camera answered; whether each operation succeeded does not matter.
void hidSeeds() {
  setClock(std::make_shared<ManualClock>());
  setSystemLogSink([](const std::string&) {});
  write("hid_replies", "arrival", recordConversation(0, 0, [] {
          kvHardwareLib hardware;
          (void)hardware.initDevice(0x1234, 0x5678, usb::kUSBAnyValue);
          std::uint8_t chip = 0;
          (void)usbreq_getChipID(&chip);
          hardware.custom_dealloc();
        }));
  write("hid_replies", "identify", recordConversation(1, 0, [] {
          const SFLASH_CHIP_INFO_t* row = nullptr;
          (void)spi_identifyChipRow(&row, nullptr);
          SFLASH_PARAM_t param{};
          (void)spi_identifyChip(&param);
        }));
  write("hid_replies", "status-and-protection", recordConversation(2, 0, [] {
          std::uint8_t status = 0;
          (void)spi_readStatus(&status);
          (void)spi_pollStatus(spi_status::kBusy, 0);
          (void)spi_setProtection(0);
          (void)spi_setProtection(1);
        }));
  write("hid_replies", "read-272-bytes", recordConversation(3, 16, [] {
          std::vector<std::uint8_t> out(16 * 17);
          (void)spi_readDataStable(0x2000, static_cast<std::uint32_t>(out.size()), out.data());
          HXM4_FW_INFO info{};
          (void)sflash_readFirmwareHeader(&info);
        }));
  write("hid_replies", "erase-and-program", recordConversation(4, 0, [] {
          std::vector<std::uint8_t> page(256, 0x5A);
          (void)spi_sectorErase(0x1000);
          (void)spi_pageProgram(0x1000, static_cast<std::uint32_t>(page.size()), page.data());
        }));
  const auto update = [](std::uint8_t length) {
    return [length] {
      UpdateOutcome outcome;
      fuzz::updateFlashStages(fuzz::patternImage(length), outcome);
    };
  };
  write("hid_replies", "update-100-bytes", recordConversation(5, 100, update(100)));
  // Lost requests (recorded as I/O errors) in the erase, a page and the read-back: the units
  // are retried. The connection takes the camera's first 586 requests.
  write("hid_replies", "update-250-bytes-lossy", recordConversation(5, 250, update(250), ",fail-rate=0.03,seed=5"));
  write("hid_replies", "update-250-bytes-lost-request", recordConversation(5, 250, update(250), ",fail=600"));
  write("hid_replies", "update-250-bytes-unplugged", recordConversation(5, 250, update(250), ",unplug-after=650"));
  setSystemLogSink({});
  setClock(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  gOut = argv[1];

  // The image header parser takes the image after its prefix.
  write("firmware_info", "boot-base-0", withoutPrefix(image(0, false, 0x0100, 12 * 1024)));
  write("firmware_info", "code-area-base-0x1000", withoutPrefix(image(0x1000, true, 0x0120, 16 * 1024)));
  write("firmware_info", "base-inside-sector", withoutPrefix(image(0x0100, false, 0x0100, 12 * 1024)));
  write("firmware_info", "header-only", withoutPrefix(image(0, false, 0x0100, 16)));
  write("firmware_info", "base-too-high", withoutPrefix(image(0xE000, false, 0x0100, 16)));
  write("firmware_info", "block-past-sector", withoutPrefix(image(0x0F00, false, 0x0100, 16)));

  // The keyed-archive reader: the three lists as the package writer makes them, in binary and
  // XML form, a shared object, and the archives of other programs from tests/fixtures.
  const Bytes small = withoutPrefix(image(0, false, 0x0100, 64));
  const Bytes images = *package::archiveDataList({small, {}, {0x26, 0x00, 0x03, 0x00}});
  const Bytes names = *package::archiveStringList({"HXM4_B3_v0120.bin", "", "Kamera \xC3\xA9 \xF0\x9F\x93\xB7.bin"});
  const Bytes lengths = *package::archiveNumberList({68, 0, 4, 1ull << 40});
  write("keyed_archive", "images.bplist", images);
  write("keyed_archive", "names.bplist", names);
  write("keyed_archive", "lengths.bplist", lengths);
  write("keyed_archive", "images.xml", toXml(images));
  write("keyed_archive", "names.xml", toXml(names));
  write("keyed_archive", "lengths.xml", toXml(lengths));
  write("keyed_archive", "shared-data.bplist", sharedDataArchive());
  write("keyed_archive", "multiplied-data.bplist", multipliedArchive(false, false, 4096, 64));
  write("keyed_archive", "multiplied-strings.bplist", multipliedArchive(true, false, 4096, 64));
  write("keyed_archive", "multiplied-equal-strings.bplist", multipliedArchive(true, true, 1024, 64));
  const fs::path fixtures = fs::path(CAMFW_SOURCE_DIR) / "tests" / "fixtures" / "keyed-archives";
  for (const fs::directory_entry& entry : fs::directory_iterator(fixtures)) {
    write("keyed_archive", "fixture-" + entry.path().filename().string(), readFile(entry.path()));
  }

  // The catalogue: a flags byte, then the files.
  const Bytes catalogueImage = image(0, false, 0x0120, 12 * 1024);
  const Bytes packageImages = *package::archiveDataList({catalogueImage});
  const Bytes packageNames = *package::archiveStringList({"HXM4_B3_v0120.bin"});
  const Bytes packageLengths = *package::archiveNumberList({catalogueImage.size()});
  write("catalogue", "package-sealed", concat({{0}, fuzz::joinParts({packageImages, packageNames, packageLengths})}));
  write("catalogue", "package-multiplied-images",
        concat({{0},
                fuzz::joinParts(
                    {multipliedArchive(false, false, catalogueImage.size(), 8),
                     *package::archiveStringList({"HXM4_B3_1.bin", "HXM4_B3_2.bin", "HXM4_B3_3.bin", "HXM4_B3_4.bin",
                                                  "HXM4_B3_5.bin", "HXM4_B3_6.bin", "HXM4_B3_7.bin", "HXM4_B3_8.bin"}),
                     *package::archiveNumberList(std::vector<std::uint64_t>(8, 12 * 1024))})}));
  write("catalogue", "package-no-passphrase",
        concat({{4}, fuzz::joinParts({packageImages, packageNames, packageLengths})}));
  write("catalogue", "package-xml-names",
        concat({{0}, fuzz::joinParts({packageImages, toXml(packageNames), packageLengths})}));
  {
    const fs::path folder = fs::temp_directory_path() / "camfw-fuzz-seeds";
    fs::remove_all(folder);
    package::PackageLists lists{{catalogueImage}, {"HXM4_B3_v0120.bin"}, {catalogueImage.size()}};
    std::string error;
    if (!package::writePackage(folder, lists, kPassphrase, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    write("catalogue", "package-as-written",
          concat({{1},
                  fuzz::joinParts({readFile(folder / "1-images.resource"), readFile(folder / "2-names.resource"),
                                   readFile(folder / "3-lengths.resource")})}));
    fs::remove_all(folder);
  }
  write("catalogue", "opt-images",
        concat({{2}, fuzz::joinParts({catalogueImage, image(0, false, 0x0100, 16), {0x26, 0x00}})}));
  write("catalogue", "package-and-opt",
        concat({{3}, fuzz::joinParts({packageImages, packageNames, packageLengths, catalogueImage})}));

  // The simulated camera: six bytes of family, fault, chip id and flash chip, then the memory.
  const Bytes flash = withoutPrefix(image(0, false, 0x0100, 12 * 1024));
  write("camera", "hxm4-synthetic", concat({{0, 0, 0, 1, 0xB3, 0}, flash}));
  write("camera", "hxm4-erased", {0, 0, 0, 1, 0xB3, 0});
  write("camera", "hxm4-lost-request", concat({{1 << 1, 0, 40, 1, 0xB3, 0}, flash}));
  write("camera", "hxm4-fail-rate", concat({{2 << 1, 0x50, 0x00, 7, 0xB3, 0}, flash}));
  write("camera", "hxm4-flip-read", concat({{3 << 1, 0x00, 0x40, 3, 0xB3, 0}, flash}));
  write("camera", "hxm4-unplugged", concat({{4 << 1, 0x01, 0x00, 1, 0xB3, 0}, flash}));
  SyntheticEepromSpec eeprom;
  eeprom.length = 512;
  const Bytes memory = makeSyntheticEepromImage(eeprom);
  write("camera", "eeprom-synthetic", concat({{1, 0, 0, 1, 0, 0}, memory}));
  write("camera", "eeprom-lost-request", concat({{1 | 1 << 1, 0, 9, 1, 0, 0}, memory}));
  write("camera", "eeprom-fail-rate", concat({{1 | 2 << 1, 0x20, 0x00, 5, 0, 0}, memory}));
  // With bit 4: an update after arrival, of the harness's own small image or of one after a
  // part separator; the faults then fall in the middle of the erasing, programming or writing.
  constexpr std::uint8_t kUpdate = 1 << 4;
  write("camera", "update-hxm4", concat({{kUpdate, 0, 0, 1, 0xB3, 0}, flash}));
  write("camera", "update-hxm4-erased", {kUpdate, 0, 0, 1, 0xB3, 0});
  write("camera", "update-hxm4-32-byte-pages", {kUpdate, 0, 0, 1, 0xB3, 1});
  write("camera", "update-hxm4-lost-request", concat({{kUpdate | 1 << 1, 0x03, 0x00, 1, 0xB3, 0}, flash}));
  write("camera", "update-hxm4-fail-rate", concat({{kUpdate | 2 << 1, 0x50, 0x00, 9, 0xB3, 0}, flash}));
  write("camera", "update-hxm4-unplugged", concat({{kUpdate | 4 << 1, 0x03, 0x80, 1, 0xB3, 0}, flash}));
  write("camera", "update-hxm4-torn-random", concat({{kUpdate | 4 << 1 | 1 << 5, 0x03, 0x80, 5, 0xB3, 0}, flash}));
  write("camera", "update-hxm4-torn-136", concat({{kUpdate | 4 << 1 | 2 << 5, 0x03, 0x80, 8, 0xB3, 0}, flash}));
  write("camera", "update-hxm4-small-image",
        concat({{kUpdate, 0, 0, 1, 0xB3, 0}, fuzz::joinParts({flash, image(0, false, 0x0200, 600)})}));
  write("camera", "update-eeprom", concat({{1 | kUpdate, 0, 0, 1, 0, 0}, memory}));
  write("camera", "update-eeprom-lost-request", concat({{1 | kUpdate | 1 << 1, 0, 60, 1, 0, 0}, memory}));
  write("camera", "update-eeprom-unplugged", concat({{1 | kUpdate | 4 << 1, 0, 50, 1, 0, 0}, memory}));
  // Bits 5-7: the unplug tears the page write under way, a drawn part of it or byte 3's count.
  write("camera", "update-eeprom-torn-random", concat({{1 | kUpdate | 4 << 1 | 1 << 5, 0, 50, 3, 0, 0}, memory}));
  write("camera", "update-eeprom-torn-9", concat({{1 | kUpdate | 4 << 1 | 2 << 5, 0, 50, 9, 0, 0}, memory}));
  // A third part: the bus's faults request by request (FaultScript.h), with the harness's own
  // image. Arrival of this flash takes 588 requests (a pause of 512 and then some reaches past
  // it), the chip check and the erase the next 60, the pages and their read-back the rest; the
  // EEPROM's arrival takes 36.
  const auto withFaults = [&](std::uint8_t head, const Bytes& content, const Bytes& script) {
    return concat(
        {{head, 0, 0, 1, static_cast<std::uint8_t>(head & 1 ? 0 : 0xB3), 0}, fuzz::joinParts({content, {}, script})});
  };
  constexpr std::uint8_t kPause512 = 7 | 1 << 4, kTimeOut = 0, kStall = 1, kIoError = 2, kShortReply = 4,
                         kPulledOut = 5, kActed = 8;
  write("camera", "update-hxm4-time-out-in-the-erase", withFaults(kUpdate, flash, {0, kPause512, 87, kTimeOut}));
  write("camera", "update-hxm4-stalls-in-a-page", withFaults(kUpdate, flash, {0, kPause512, 167, kStall | 2 << 4}));
  write("camera", "update-hxm4-acted-then-lost",
        withFaults(kUpdate, flash, {0, kPause512, 107, kIoError | kActed, 80, kTimeOut | kActed}));
  write("camera", "update-hxm4-time-out-then-pulled-out",
        withFaults(kUpdate, flash, {0, kPause512, 187, kTimeOut, 1, kPulledOut}));
  write("camera", "update-hxm4-short-reply-at-arrival", withFaults(kUpdate, flash, {0, kShortReply, 200, kShortReply}));
  write("camera", "update-hxm4-burst-past-the-retries",
        withFaults(kUpdate, flash, {0, kPause512, 187, kIoError | 15 << 4}));
  Bytes everywhere = {0, kPause512};
  for (int i = 0; i < 30; ++i) everywhere.insert(everywhere.end(), {11, static_cast<std::uint8_t>(i % 4)});
  write("camera", "update-hxm4-lossy-everywhere", withFaults(kUpdate, flash, everywhere));
  // A lost request every ten or so all through an update of 128 pages of 32 bytes onto an
  // erased flash: most pages are retried, and the run's retries (a cap of 60) run out.
  Bytes everyFew;
  for (int i = 0; i < 600; ++i) everyFew.insert(everyFew.end(), {static_cast<std::uint8_t>(9 + i % 3), kIoError});
  write(
      "camera", "update-hxm4-retries-up-to-the-cap",
      concat({{kUpdate, 0, 0, 1, 0xB3, 1 | 15 << 4}, fuzz::joinParts({{}, image(0, false, 0x0200, 4096), everyFew})}));
  write("camera", "update-eeprom-time-out", withFaults(1 | kUpdate, memory, {40, kTimeOut}));
  write("camera", "update-eeprom-pulled-out", withFaults(1 | kUpdate, memory, {50, kPulledOut}));
  write("camera", "update-eeprom-acted-then-lost",
        withFaults(1 | kUpdate, memory, {45, kTimeOut | kActed, 10, kIoError | kActed}));

  hidSeeds();
  return 0;
}
