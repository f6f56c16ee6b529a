// A simulated camera whose flash or EEPROM holds the input, read as arrival reads it: the
// connection with its chip-id exchange and flash header read, the chip id, the firmware version
// and the product, manufacturer and serial-number texts shown to the user. Then, if the input
// asks, a whole update of a small image through the stages the update engine runs, on the same
// connection: an update that says it finished must have left exactly the image in the camera,
// and one cut off on the way must not leave the finishing marks (the EEPROM's header, the
// flash's boot header) over anything else.
//
// Input: byte 0 bit 0 chooses the family (0 serial flash, 1 EEPROM), bits 1-3 a fault:
//   1 fail=N, 2 fail-rate=P, 3 flip-read=P, 4 unplug-after=N, else none;
// bit 4 an update after arrival; bits 5-7 how an unplug tears the write under way (an EEPROM
//   page write, a flash page program or sector erase): 0 not at all, 1 torn=random, else torn=N
//   with N from byte 3 (times 17 for the flash);
// bytes 1-2 the fault's N (or P: a flip rate in 1/65536, a loss rate in 1/2097152, at most one in
// 32: a run at that rate already spends its retries, and one that loses more only costs more
// requests to fail the same way; the fault script makes bursts), byte 3 its seed,
// byte 4 the chip id, byte 5 bits 0-3 the flash chip (a row of the chips the updater knows, so
// pages of 32 or 256 bytes and 64 or 128 KiB) and bits 4-7 the update's retry cap: 0 the
// engine's, else 4 times their value, so that a run of a small image reaches its cap too;
// the rest is the memory from address 0 (what it does not cover stays erased), after a part
// separator the image file to update with (cut to a sector and a page; without one or with an empty one, a
// small image of the project's own making), and after another the bus's faults, request by
// request (FaultScript.h): time-outs, stalls, I/O errors, short replies, requests the camera
// acted on before their status was lost, and the camera pulled out.
//
// Whatever the faults: the host sends nothing to a camera once it said it is gone, and a run
// ends within a bounded number of requests.
//
// One host and one camera of each family serve every input: each input starts its camera
// afresh (SimCamera::restart), so what an input costs is its camera traffic.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "CameraFuzzSupport.h"
#include "FaultScript.h"
#include "FuzzSupport.h"
#include "device/ConsoleLog.h"
#include "device/kvHardwareLib.h"
#include "discovery/CameraText.h"
#include "package/FirmwareInfo.h"
#include "package/SyntheticImage.h"
#include "sflash/HidTransport.h"
#include "sflash/Retry.h"
#include "sflash/SflashChip.h"
#include "sflash/SflashHeader.h"
#include "sflash/SystemLog.h"
#include "sim/CameraOptions.h"
#include "sim/EepromModel.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "sim/SpiFlashModel.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"

using namespace camfw;

namespace {

constexpr std::size_t kHeadBytes = 6;
// A sector and a page: an image reaches into a second sector, and a run still costs no more
// than a few thousand requests. Every sector is written and verified alike; more of them would
// only make each input dearer.
constexpr std::size_t kMaxImage = 4096 + 256 + fwinfo::kImagePrefix;
constexpr std::size_t kBootUnit = 32;  // the last write of a run: the boot header's transfer

// Small images made once, a few pages each: an update of one costs some hundred requests.
const std::vector<std::uint8_t>& defaultImage(bool eeprom) {
  static const std::vector<std::uint8_t> flash = [] {
    SyntheticImageSpec params;
    params.flashLength = 1024;
    params.firmwareVersion = 0x0203;
    return makeSyntheticImage(params);
  }();
  static const std::vector<std::uint8_t> eepromImage = [] {
    SyntheticEepromSpec params;
    params.length = 512;
    params.firmwareVersion = 0x00020300;
    return makeSyntheticEepromImage(params);
  }();
  return eeprom ? eepromImage : flash;
}

// Erased memory with an input's content laid over it from address 0, in a buffer kept from
// input to input.
const std::vector<std::uint8_t>& erasedWith(std::size_t size, const std::uint8_t* content, std::size_t n) {
  static std::vector<std::uint8_t> memory;
  memory.assign(size, 0xFF);
  std::memcpy(memory.data(), content, std::min(n, size));
  return memory;
}

// More requests than any run may take, arrival and update together, whatever it lost: a run
// that finds a camera answering goes through arrival's reads and each stage's units, retried at
// most the run's retry cap in all, a verification's sectors at most twice more, and a status
// poll ends with its time-out on the simulated clock. Far above what any input takes; a run past
// it does not end.
constexpr std::uint64_t kMaxRequests = 200'000;

// The one host of every input, with one camera of each family on it. A camera that went away
// during an input is plugged in again for the next.
struct Bench {
  std::shared_ptr<sim::SimHost> host = std::make_shared<sim::SimHost>();
  std::shared_ptr<sim::SimCamera> flash = sim::SimCamera::fromSpec("hxm4,record=0", nullptr);
  std::shared_ptr<sim::SimCamera> eeprom = sim::SimCamera::fromSpec("eeprom,record=0", nullptr);
};

Bench& bench() {
  static Bench* const made = new Bench;  // outlives every input; never torn down under a harness
  return *made;
}

bool updateFlash(std::span<const std::uint8_t> image, std::uint32_t retryCap) {
  UpdateOutcome outcome;
  return fuzz::updateFlashStages(image, outcome, retryCap);
}

bool updateEeprom(std::span<const std::uint8_t> image, kvHardwareLib& hardware, std::uint32_t retryCap) {
  startRetryAccount(retryCap);
  fuzz::QuietEvents events;
  UpdateOutcome outcome;
  std::atomic<bool> unverifiedPieceFailed{false};
  return procedure::writeEeprom(image, hardware, events, outcome, unverifiedPieceFailed) &&
         procedure::verifyEeprom(image, hardware, events, outcome, unverifiedPieceFailed) &&
         procedure::finishEeprom(hardware, events, outcome);
}

// The flash holds the image's content from address 0.
bool flashHoldsImage(const std::vector<std::uint8_t>& flash, std::span<const std::uint8_t> image) {
  if (image.size() < fwinfo::kImagePrefix) return false;
  const std::span<const std::uint8_t> content = image.subspan(fwinfo::kImagePrefix);
  return content.size() <= flash.size() && std::equal(content.begin(), content.end(), flash.begin());
}

// What a serial-flash run promises, finished or not: the boot header's own bytes, written last,
// are the image's only over the whole image, unless the flash carried them before.
void checkFlashRun(bool finished, const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                   std::span<const std::uint8_t> image) {
  if (finished) {
    CAMFW_FUZZ_CHECK(flashHoldsImage(after, image));
    return;
  }
  if (image.size() < fwinfo::kImagePrefix) return;  // refused before the camera was touched
  const std::span<const std::uint8_t> content = image.subspan(fwinfo::kImagePrefix);
  const std::size_t n = std::min<std::size_t>({content.size(), kBootUnit, after.size()});
  const auto bootHeader = [&](const std::vector<std::uint8_t>& flash) {
    return n > 0 && std::equal(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(n), flash.begin());
  };
  // An image whose boot unit is all erased gets it from the erase: nothing marks it finished.
  const bool erasedUnit = std::all_of(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(n),
                                      [](std::uint8_t b) { return b == 0xFF; });
  if (!erasedUnit && bootHeader(after) && !bootHeader(before)) CAMFW_FUZZ_CHECK(flashHoldsImage(after, image));
}

// The EEPROM holds the image, with the finishing header in front and the camera's own identity
// block kept.
bool eepromHoldsImage(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                      std::span<const std::uint8_t> image) {
  if (image.size() > after.size() ||
      !std::equal(eeprom::kImageHeader.begin(), eeprom::kImageHeader.end(), after.begin())) {
    return false;
  }
  for (std::size_t i = eeprom::kImageHeader.size(); i < image.size(); ++i) {
    const bool identity = i >= eeprom::kIdentityStart && i < eeprom::kAfterIdentity;
    if (after[i] != (identity ? before[i] : image[i])) return false;
  }
  return true;
}

// What an EEPROM run promises, finished or not: the finishing header is there only over the
// whole image, or over an EEPROM the run left as it was.
void checkEepromRun(bool finished, const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                    std::span<const std::uint8_t> image) {
  if (finished) {
    CAMFW_FUZZ_CHECK(eepromHoldsImage(before, after, image));
    return;
  }
  const bool header = std::equal(eeprom::kImageHeader.begin(), eeprom::kImageHeader.end(), after.begin());
  if (header) CAMFW_FUZZ_CHECK(after == before || eepromHoldsImage(before, after, image));
}

enum class Fault { None, FailAt, FailRate, FlipRead, UnplugAfter };

template <typename T>
bool allErased(const T& block) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
  return std::all_of(bytes, bytes + sizeof(T), [](std::uint8_t b) { return b == 0xFF; });
}

std::u16string shownText(std::u16string text, bool product) {
  text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
  if (product) {
    for (std::size_t at = text.find(u"Audio"); at != std::u16string::npos; at = text.find(u"Audio", at)) {
      text.erase(at, 5);
    }
  }
  return text;
}

// What the header read must give for this flash when every request goes through.
void checkHeader(kvHardwareLib& hardware, const std::vector<std::uint8_t>& flash) {
  HXM4_FW_INFO expected{};
  std::memcpy(&expected.BootConfig, flash.data(), fwinfo::kHeaderSize);
  bool firmware = !allErased(expected.BootConfig) && fwinfo::deriveAddresses(expected);
  if (firmware) {
    fwinfo::copyBlocksFromSector(expected, std::span<const std::uint8_t, fwinfo::kSectorSize>(
                                               flash.data() + expected.SectorAddr, fwinfo::kSectorSize));
    firmware = !allErased(expected.UserSpaceData);
  }
  const SflashHeaderState state = hardware.firmwareHeaderState();
  CAMFW_FUZZ_CHECK(state == (firmware ? SflashHeaderState::Read : SflashHeaderState::NoFirmware));
  if (!firmware) return;
  const HXM4_FW_INFO& got = hardware.firmwareInfo();
  CAMFW_FUZZ_CHECK(std::memcmp(&got.UserSpaceData, &expected.UserSpaceData, sizeof got.UserSpaceData) == 0);
  CAMFW_FUZZ_CHECK(hardware.GetFirmwareVersion() == expected.UserSpaceData.FirmwareVersion);
  CAMFW_FUZZ_CHECK(hardware.GetProductString() ==
                   shownText(fwinfo::decodeUsbString(expected.UserSpaceData.ProductString), true));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietCameraLayers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeadBytes) return 0;
  fuzz::quietCameraLayers();
  startRetryAccount();  // the retries of arrival's reads count from this input on
  const bool eeprom = (data[0] & 1u) != 0;
  const unsigned faultBits = (data[0] >> 1) & 7u;
  const Fault fault = faultBits <= 4 ? static_cast<Fault>(faultBits) : Fault::None;
  const unsigned parameter = static_cast<unsigned>(data[1]) << 8 | data[2];
  const unsigned seed = data[3];
  const unsigned chip = data[4];
  const bool update = (data[0] & 0x10u) != 0;

  const SFLASH_CHIP_INFO_t& flashChip = sflashChipTable[(data[5] & 0x0Fu) % kSflashChipCount];
  const std::uint32_t retryCap = (data[5] >> 4) != 0 ? 4u * (data[5] >> 4) : kRunRetryCap;
  char jedec[16];
  std::snprintf(jedec, sizeof jedec, "%02x%02x%02x", flashChip.ManufacturerID, flashChip.MemoryType,
                flashChip.MemoryCapacity);
  std::string description = eeprom ? "eeprom" : "hxm4,chip=" + std::to_string(chip) + ",jedec=" + jedec;
  // Arrival needs no bus time; an update does, for its status polls to see the flash's busy
  // times run out, which are kept short.
  description += update ? ",request-us=1000,record=0" : ",request-us=0,record=0";
  if (update) description += eeprom ? ",write-us=1000" : ",erase-ms=2,program-us=700,wrsr-ms=1";
  // A write cut part-way when the camera goes: some bytes of the unit done, or a drawn count.
  const unsigned torn = data[0] >> 5;
  // An EEPROM page is a few dozen bytes; a flash unit a page program or a 4 KiB sector erase.
  if (torn == 1) description += ",torn=random";
  if (torn >= 2) description += ",torn=" + std::to_string(eeprom ? seed : std::min(seed * 17u, 4096u));
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.6f", parameter / 65536.0);
  char lossRate[32];
  std::snprintf(lossRate, sizeof lossRate, "%.8f", parameter / 2097152.0);
  switch (fault) {
    case Fault::FailAt:
      description += ",fail=" + std::to_string(parameter + 1);
      break;
    case Fault::FailRate:
      description += std::string(",fail-rate=") + lossRate + ",seed=" + std::to_string(seed);
      break;
    case Fault::FlipRead:
      description += std::string(",flip-read=") + rate + ",seed=" + std::to_string(seed);
      break;
    case Fault::UnplugAfter:
      description += ",unplug-after=" + std::to_string(parameter + 1);
      break;
    case Fault::None:
      break;
  }
  std::string error;
  const std::optional<sim::CameraOptions> options = sim::parseCameraOptions(description, &error);
  if (!options) {
    std::fprintf(stderr, "%s: %s\n", description.c_str(), error.c_str());
    CAMFW_FUZZ_CHECK(options.has_value());
  }
  Bench& on = bench();
  const std::shared_ptr<sim::SimCamera>& camera = eeprom ? on.eeprom : on.flash;
  CAMFW_FUZZ_CHECK(camera->restart(*options));
  on.host->plug(camera);  // back on the bus if the last input pulled it out
  // Erased memory, then the input's content over it; the image to update with after it.
  const std::vector<fuzz::Part> parts = fuzz::splitParts(data + kHeadBytes, size - kHeadBytes);
  const std::span<const std::uint8_t> image =
      parts.size() > 1 && !parts[1].empty()
          ? std::span<const std::uint8_t>(parts[1].data(), std::min(parts[1].size(), kMaxImage))
          : std::span<const std::uint8_t>(defaultImage(eeprom));
  const std::size_t memorySize = eeprom ? camera->eeprom()->size() : camera->flash()->size();
  const std::vector<std::uint8_t>& memory = erasedWith(memorySize, parts[0].data(), parts[0].size());
  if (eeprom) {
    camera->eeprom()->setMemory(0, memory);
  } else {
    camera->flash()->setMemory(0, memory);
  }
  fuzz::FaultScript faults(parts.size() > 2 ? parts[2].data() : nullptr, parts.size() > 2 ? parts[2].size() : 0,
                           kMaxRequests);

  usb::setHost(std::make_shared<fuzz::FaultyHost>(on.host, &faults, [&] { on.host->unplug(camera); }));
  usb::setInterfaceHandle(nullptr);

  {
    kvHardwareLib hardware;
    if (hardware.initDevice(camera->vid(), camera->pid(), usb::kUSBAnyValue)) {
      std::uint8_t chipId = 0;
      const bool answered = usbreq_getChipID(&chipId) == usb::kIOReturnSuccess;
      const std::u16string product = hardware.GetProductString();
      const std::u16string vendor = hardware.GetManufacturerString();
      const std::u16string serial = hardware.GetSerialNumberString();
      for (const std::u16string* text : {&product, &vendor, &serial}) (void)cameraText(*text);
      const std::uint32_t version = hardware.GetFirmwareVersion();
      const bool exact = fault == Fault::None && faults.empty();

      if (!eeprom) {
        CAMFW_FUZZ_CHECK(!answered || chipId == chip);
        if (exact) CAMFW_FUZZ_CHECK(hardware.isHXM4Hardware() != 0 && answered);
        // A lost request may leave the header unreadable, but never wrong.
        if (exact || hardware.firmwareHeaderState() != SflashHeaderState::Unreadable) {
          if (fault != Fault::FlipRead) checkHeader(hardware, memory);
        }
      } else {
        CAMFW_FUZZ_CHECK(hardware.isHXM4Hardware() == 0);
        std::uint8_t block[eeprom::kIdentitySize];
        const bool whole = hardware.CopyEeprom256Bytes(block);
        if (exact) {
          CAMFW_FUZZ_CHECK(whole);
          std::uint32_t expected = 0;
          for (std::uint32_t i = 0; i < 4; ++i) expected = (expected << 8) | memory[eeprom::kVersionAddress + i];
          CAMFW_FUZZ_CHECK(version == expected);
        }
        // The identity block is only handed out when two reads of every piece agreed.
        if (whole && fault != Fault::FlipRead) {
          CAMFW_FUZZ_CHECK(std::memcmp(block, memory.data() + eeprom::kIdentityStart, sizeof block) == 0);
        }
      }

      if (update) {
        // A camera that finished must hold the image, whatever was lost on the way; a read
        // that flips bits may let a difference of those very bits pass, as the stages accept.
        const bool finished = eeprom ? updateEeprom(image, hardware, retryCap) : updateFlash(image, retryCap);
        if (fault != Fault::FlipRead) {
          if (eeprom) {
            checkEepromRun(finished, memory, camera->eeprom()->memory(), image);
          } else {
            checkFlashRun(finished, memory, camera->flash()->memory(), image);
          }
        }
      }
    }
    hardware.custom_dealloc();
  }
  usb::setInterfaceHandle(nullptr);
  usb::setHost(nullptr);
  return 0;
}
