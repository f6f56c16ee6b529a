/*
 * Builds simulated USB cameras from a text description and answers control requests as the device
 * would. fromSpec() parses the text, picks the family and fills the memory model from a file or
 * with synthetic content. A request then enters handleControl() in the shared core, which applies
 * the gate, bus time, injected faults, recording and self-unplugging, and hands what survives to
 * the family's process(), which translates it into operations on the flash or EEPROM model. The
 * core's mutex_ covers the request state; the gate, the bus-time sleep and the unplug listener run
 * outside it.
 */
#include "sim/SimCamera.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "package/FirmwareInfo.h"
#include "package/SyntheticImage.h"
#include "sim/EepromModel.h"
#include "sim/ReadFaults.h"
#include "sim/SpiFlashModel.h"
#include "sim/UsbDescriptors.h"
#include "usb/Clock.h"

namespace camfw::sim {

// --- recording, shared by both families -------------------------------------------------------

SimCamera::~SimCamera() = default;

// Hands out a copy, so a caller can walk the list while further requests are being recorded.
std::vector<RecordedRequest> SimCamera::requests() const {
  std::lock_guard<std::mutex> lock(recordMutex_);
  return requests_;
}

void SimCamera::clearRequests() {
  std::lock_guard<std::mutex> lock(recordMutex_);
  requests_.clear();
}

void SimCamera::setRecording(bool on) { recording_ = on; }
bool SimCamera::recording() const { return recording_; }

void SimCamera::record(RecordedRequest r) {
  if (!recording_) return;
  std::lock_guard<std::mutex> lock(recordMutex_);
  requests_.push_back(std::move(r));
}

// The gate sits behind a shared pointer so that passGate() can call it without holding gateMutex_.
// A gate that blocks therefore does not block this method, and a replaced gate lives on until the
// calls already inside it return.
void SimCamera::setRequestGate(std::function<void()> gate) {
  std::lock_guard<std::mutex> lock(gateMutex_);
  gated_ = static_cast<bool>(gate);
  gate_ = gate ? std::make_shared<const std::function<void()>>(std::move(gate)) : nullptr;
}

// With no gate set, a request gets past here without touching the mutex.
void SimCamera::passGate() {
  if (!gated_) return;
  std::shared_ptr<const std::function<void()>> gate;
  {
    std::lock_guard<std::mutex> lock(gateMutex_);
    gate = gate_;
  }
  if (gate) (*gate)();
}

namespace {

constexpr usb::IOReturn kStall = usb::kIOUSBPipeStalled;
constexpr std::size_t kImagePrefix = fwinfo::kImagePrefix;  // bytes in front of the flash content

// --- memory files ------------------------------------------------------------------------------

enum class Load { Loaded, Missing, Failed };

// Missing is kept apart from Failed because a memory file that does not exist yet is no error for
// some callers. The error text is written only for Failed, and out only for Loaded.
Load readFile(const std::string& path, std::vector<std::uint8_t>* out, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!file.exists()) return Load::Missing;
  if (!file.open(QIODevice::ReadOnly)) {
    *error = "cannot read " + path + ": " + file.errorString().toStdString();
    return Load::Failed;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    *error = "cannot read " + path + ": " + file.errorString().toStdString();
    return Load::Failed;
  }
  out->assign(bytes.begin(), bytes.end());
  return Load::Loaded;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  // Written aside and renamed over, so an interrupted save never leaves a half memory file.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  const auto n = static_cast<qint64>(bytes.size());
  // A short write returns before commit(), and a failed commit replaces nothing, so in both cases
  // the earlier file stays as it was.
  if (file.write(reinterpret_cast<const char*>(bytes.data()), n) != n || !file.commit()) {
    if (error) *error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  return true;
}

// Loads `option`=FILE into a memory of `size` bytes. A file larger than the memory is refused
// rather than cut, so a camera never starts with part of someone's firmware.
Load loadMemory(const std::string& option, const std::string& path, std::size_t skip, std::size_t size,
                std::vector<std::uint8_t>* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  const Load result = readFile(path, &bytes, &why);
  if (result == Load::Failed) *error = option + "=" + path + ": " + why;
  // Missing goes back without a message; the caller decides whether that is an error.
  if (result != Load::Loaded) return result;
  if (bytes.size() < skip) {
    *error = option + "=" + path + ": shorter than the " + std::to_string(skip) + "-byte image prefix";
    return Load::Failed;
  }
  // The prefix goes before the size check, so an image file may be longer than the memory by
  // exactly the prefix. Content shorter than the memory is accepted.
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(skip));
  if (bytes.size() > size) {
    *error = option + "=" + path + ": " + std::to_string(bytes.size()) + " bytes do not fit the " +
             std::to_string(size) + "-byte memory";
    return Load::Failed;
  }
  *out = std::move(bytes);
  return Load::Loaded;
}

// The synthetic content of a camera without a memory file, made once for each kind: tests and
// fuzz inputs make cameras by the thousand, and each would draw the same pattern again.
template <typename Key, typename Make>
std::vector<std::uint8_t> syntheticContent(const Key& key, Make make) {
  // These statics exist once per instantiation, and each call site passes its own lambda type, so
  // the flash and EEPROM contents never share a map. The lock is held while make() runs, so a
  // second caller waits for the content instead of making it again.
  static std::mutex mutex;
  static std::map<Key, std::vector<std::uint8_t>> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto at = made.find(key);
  if (at == made.end()) at = made.emplace(key, make()).first;
  return at->second;
}

// --- the memory models as a description sets them up --------------------------------------------

SpiFlashConfig flashConfig(const CameraOptions& options) {
  SpiFlashConfig config;
  config.jedec = options.jedec;
  // The JEDEC id settles the page and memory size; makeHxm4() measures files against this size.
  spiFlashGeometry(options.jedec, &config.pageSize, &config.size);
  // Options count microseconds and the model nanoseconds: the default 45'000 becomes 45'000'000.
  config.eraseNs = options.eraseUs * 1000;
  config.programNs = options.programUs * 1000;
  config.statusWriteNs = options.statusWriteUs * 1000;
  config.stuckBusy = options.stuckBusy;
  config.noLatch = options.noLatch;
  config.flipRate = options.flipRead;
  // Seeded alike, the two generators would draw the same numbers and the faults would be
  // correlated. The XOR separates them while one seed still fixes the whole run.
  config.flipSeed = options.seed ^ 0x9E3779B97F4A7C15ull;  // not the stream of fail-rate
  config.tornBytes = options.tornBytes;
  config.tornRandom = options.tornRandom;
  config.tornSeed = options.seed ^ 0xC2B2AE3D27D4EB4Full;  // neither fail-rate's nor flip-read's stream
  return config;
}

EepromConfig eepromConfig(const CameraOptions& options) {
  // Size and page size keep their defaults, 64 KiB and 64 bytes, as no option changes them.
  EepromConfig config;
  config.writeCycleNs = options.eepromWriteUs * 1000;
  config.stuckBusy = options.stuckBusy;
  config.flipRate = options.flipRead;
  config.flipSeed = options.seed ^ 0x9E3779B97F4A7C15ull;
  config.tornBytes = options.tornBytes;
  config.tornRandom = options.tornRandom;
  config.tornSeed = options.seed ^ 0xC2B2AE3D27D4EB4Full;  // neither fail-rate's nor flip-read's stream
  return config;
}

// --- the part both families share: faults, bus time, recording, plugging ----------------------

class CameraCore : public SimCamera {
 public:
  // The seed is read from options_ because the parameter has been moved from by then; this relies
  // on options_ being declared before failRng_.
  explicit CameraCore(CameraOptions options) : options_(std::move(options)), failRng_(options_.seed) {
    setRecording(options_.record);
  }

  std::uint16_t vid() const override { return options_.vid; }
  std::uint16_t pid() const override { return options_.pid; }
  const CameraOptions& options() const override { return options_; }
  bool plugged() const override { return plugged_; }
  std::uint64_t attachment() const override { return attachment_; }
  // Counts requests that reached a plugged camera, including injected failures and stalls. Those
  // refused for a missing buffer or an absent camera are left out.
  std::uint64_t requestCount() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

  // Taking the lock lets a request in progress finish first. The listener is not called here; it
  // hears only of the camera unplugging itself.
  void unplug() override {
    std::lock_guard<std::mutex> lock(mutex_);
    plugged_ = false;
    powerOff();
  }

  // attachment_ starts at 1 and grows only on a real change from unplugged to plugged, so a
  // repeated call does not look like a new attachment. unplugPending_ is not armed again, so
  // unplug-after fires once until restart().
  void plugIn() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (plugged_) return;
    plugged_ = true;
    ++attachment_;
  }

  // Turns this object into a camera with other options. The family cannot change, because the
  // memory model is a member of the concrete class. Plug state, attachment number and listener
  // stay as they are, and no file or synthetic content is loaded here.
  bool restart(const CameraOptions& options) final {
    if ((options.family == CameraOptions::Family::Hxm4) != (family() == Family::Hxm4)) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      options_ = options;
      failRng_.seed(options_.seed);
      count_ = 0;
      unplugPending_ = options_.unplugAfter != 0;
      owedNs_ = 0;
      // Must follow the assignment of options_, from which the new memory configuration is built.
      resetMemoryLocked();
    }
    setRecording(options.record);
    clearRequests();
    return true;
  }

  void setUnplugListener(std::function<void()> listener) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
  }

  std::vector<std::uint8_t> descriptors() const override {
    std::vector<std::uint8_t> all = deviceDescriptor(options_.vid, options_.pid);
    const std::vector<std::uint8_t> config = configurationDescriptor(family() == Family::Hxm4);
    all.insert(all.end(), config.begin(), config.end());
    return all;
  }

  std::vector<usb::InterfaceDesc> interfaces() const override { return cameraInterfaces(family() == Family::Hxm4); }

  // Carries one control request from gate to record. The camera may vanish while the request waits
  // for its bus time, so plugged_ is tested before the sleep and again under the lock. A request
  // refused at either test is still recorded when recording is on.
  usb::IOReturn handleControl(usb::IOUSBDevRequestTO& req) final {
    passGate();
    // A camera that keeps no record makes none: benchmarks and fuzzing send millions.
    const bool keep = recording();
    RecordedRequest rec;
    if (keep) {
      rec.bmRequestType = req.bmRequestType;
      rec.bRequest = req.bRequest;
      rec.wValue = req.wValue;
      rec.wIndex = req.wIndex;
      rec.wLength = req.wLength;
      rec.noDataTimeout = req.noDataTimeout;
      rec.completionTimeout = req.completionTimeout;
      rec.atNs = clock().nowNs();
    }
    // Cleared first, so that every path that fails reports zero bytes moved.
    req.wLenDone = 0;
    const bool toHost = (req.bmRequestType & 0x80) != 0;
    auto* data = static_cast<std::uint8_t*>(req.pData);

    usb::IOReturn status = usb::kIOReturnSuccess;
    std::function<void()> gone;
    if (!plugged_) {
      // A request to an absent camera still costs bus time, but does not advance count_.
      chargeBusTime();
      status = usb::kIOReturnNoDevice;
    } else if (req.wLength > 0 && !data) {
      // Refused before it reaches the bus: no time is charged and nothing is counted.
      status = usb::kIOReturnBadArgument;
    } else {
      // Outgoing data is kept before the outcome is known, so the record shows it even when the
      // request is then lost or stalled.
      if (keep && !toHost && req.wLength > 0) rec.data.assign(data, data + req.wLength);
      // Sleeps without the lock, so unplug() and other callers are not held up for the length of
      // the request.
      chargeBusTime();
      std::lock_guard<std::mutex> lock(mutex_);
      if (!plugged_) {
        status = usb::kIOReturnNoDevice;
      } else {
        // Counted before the comparison, which makes fail=1 hit the very first request.
        ++count_;
        bool injected = options_.failAt != 0 && count_ == options_.failAt;
        // The draw happens even when fail=N has already hit, so each counted request uses one
        // number and adding fail=N does not shift the later random failures.
        if (options_.failRate > 0.0 && drawn(options_.failRate, failRng_)) injected = true;
        if (injected) {
          // The request is lost on the way: the camera sees nothing of it.
          status = usb::kIOReturnNotResponding;
        } else {
          // process() fills this zeroed buffer instead of the caller's, which therefore stays
          // untouched unless the request succeeds.
          reply_.assign(toHost ? req.wLength : 0, 0);
          std::uint32_t delivered = 0;
          status = process(req, data, reply_.data(), &delivered);
          if (toHost && status == usb::kIOReturnSuccess) {
            // The whole wLength is copied, zeros included, while wLenDone gives the part really
            // sent. A 40-byte answer to a 64-byte request leaves 24 zero bytes and reports 40.
            std::copy(reply_.begin(), reply_.end(), data);
            req.wLenDone = delivered;
            if (keep) rec.data.assign(reply_.begin(), reply_.begin() + delivered);
          } else if (!toHost && status == usb::kIOReturnSuccess) {
            req.wLenDone = req.wLength;
          }
        }
        // Checked after the request was served: with unplug-after=3 the third request still gets
        // its answer and the fourth finds no device. Injected failures count too.
        if (unplugPending_ && count_ >= options_.unplugAfter) {
          unplugPending_ = false;
          plugged_ = false;
          powerOff();
          gone = listener_;
        }
      }
    }
    if (keep) {
      rec.status = status;
      record(std::move(rec));
    }
    // Called from a copy, after the lock is released and the request recorded, so the listener may
    // call back into the camera, for instance plugIn(), without deadlock.
    if (gone) gone();
    return status;
  }

 protected:
  // One request that reached the camera, under the camera's lock. `in` has wLength zero bytes
  // for a device-to-host request; `delivered` says how many of them the camera sent.
  virtual usb::IOReturn process(const usb::IOUSBDevRequestTO& req, const std::uint8_t* out, std::uint8_t* in,
                                std::uint32_t* delivered) = 0;
  // Power is gone: an open flash transaction or I2C transfer is dropped without effect.
  virtual void powerOff() = 0;
  // The memory model and the request state as a new camera of options_ has them, under the lock.
  virtual void resetMemoryLocked() = 0;

  // GET_DESCRIPTOR for the device, the configuration and (serial-flash camera) the HID report.
  usb::IOReturn standardRequest(const usb::IOUSBDevRequestTO& req, std::uint8_t* in, std::uint32_t* delivered) {
    constexpr std::uint8_t kGetDescriptor = 0x06;
    std::vector<std::uint8_t> answer;
    const bool hid = family() == Family::Hxm4;
    // The high byte of wValue is the descriptor type and the low byte its index. The HID report
    // descriptor is asked of the interface, hence 0x81 and the wIndex test below.
    if (req.bmRequestType == 0x80 && req.bRequest == kGetDescriptor && req.wValue == 0x0100) {
      answer = deviceDescriptor(options_.vid, options_.pid);
    } else if (req.bmRequestType == 0x80 && req.bRequest == kGetDescriptor && req.wValue == 0x0200) {
      answer = configurationDescriptor(hid);
    } else if (hid && req.bmRequestType == 0x81 && req.bRequest == kGetDescriptor && req.wValue == 0x2200 &&
               req.wIndex == 2) {
      answer = hidReportDescriptor();
    } else {
      return kStall;
    }
    // A host may ask for just the first bytes to learn the full length, so a short wLength cuts
    // the answer and is no error.
    const std::size_t n = std::min<std::size_t>(answer.size(), req.wLength);
    std::copy_n(answer.begin(), n, in);
    *delivered = static_cast<std::uint32_t>(n);
    return usb::kIOReturnSuccess;
  }

  CameraOptions options_;
  mutable std::mutex mutex_;

 private:
  // Each request holds the bus for request-us. The sleeps keep to a schedule: what one sleep
  // overran is taken off the next request's, so the overshoots of real sleeps do not add up
  // over a run and a run takes the modelled time. Each request's deadline counts from its
  // arrival less what is still owed, so time the host spends between requests stays its own.
  // On the manual clock sleeps never overrun and every request sleeps request-us exactly.
  void chargeBusTime() {
    const std::uint64_t busNs = options_.requestUs * 1000;
    if (busNs == 0) return;
    // The exchange takes the whole debt in one step, so two requests at once cannot both subtract
    // it. With 1000 us per request and 1500 us owed, this request repays 1000 and sleeps 0, and
    // 500 stays owed; the next sleeps 500.
    const std::uint64_t owed = owedNs_.exchange(0);
    const std::uint64_t repaid = std::min(owed, busNs);
    const std::uint64_t overrun = clock().sleepNsOvershoot(busNs - repaid);
    owedNs_ += owed - repaid + overrun;
  }

  std::atomic<std::uint64_t> owedNs_{0};
  // Atomic because handleControl() and plugged() read it without the lock; changes are made under
  // mutex_.
  std::atomic<bool> plugged_{true};
  std::atomic<std::uint64_t> attachment_{1};
  std::uint64_t count_ = 0;
  // Armed from options_, which is declared earlier and so already set. It keeps unplug-after from
  // firing again on every request once the count has been passed.
  bool unplugPending_ = options_.unplugAfter != 0;
  std::mt19937_64 failRng_;
  std::function<void()> listener_;
  // A member, so its allocation is reused from one request to the next; used only under mutex_.
  std::vector<std::uint8_t> reply_;
};

// --- serial-flash camera -----------------------------------------------------------------------

class Hxm4Camera final : public CameraCore {
 public:
  Hxm4Camera(CameraOptions options, SpiFlashConfig config) : CameraCore(std::move(options)), flash_(config) {}

  Family family() const override { return Family::Hxm4; }
  SpiFlashModel* flash() override { return &flash_; }
  EepromModel* eeprom() override { return nullptr; }
  bool save(std::string* error) override {
    // Without a file name there is nothing to write, and that counts as success.
    if (options_.flashFile.empty()) return true;
    return writeFile(options_.flashFile, flash_.memory(), error);
  }

 protected:
  usb::IOReturn process(const usb::IOUSBDevRequestTO& req, const std::uint8_t* out, std::uint8_t* in,
                        std::uint32_t* delivered) override {
    // Bits 5 and 6 of bmRequestType give the kind of request, zero being standard. Below, 0x21 and
    // 0xA1 are class requests to an interface, out and in, with the HID codes 0x09 for SET_REPORT
    // and 0x01 for GET_REPORT.
    if ((req.bmRequestType & 0x60) == 0x00) return standardRequest(req, in, delivered);
    if (req.wIndex != kHidInterface) return kStall;  // no other interface takes class requests
    if (req.bmRequestType == 0x21 && req.bRequest == 0x09) return setReport(req, out);
    if (req.bmRequestType == 0xA1 && req.bRequest == 0x01) return getReport(req, in, delivered);
    return kStall;
  }

  // The announced step is forgotten too, so after a new plug-in the host has to begin with a
  // command report.
  void powerOff() override {
    pending_ = Pending::None;
    flash_.powerOff();
  }

  void resetMemoryLocked() override {
    flash_.reset(flashConfig(options_));
    pending_ = Pending::None;
    readCount_ = 0;
    readEnds_ = false;
  }

 private:
  static constexpr std::uint16_t kHidInterface = 2;
  static constexpr std::uint8_t kFeature = 0x03;
  static constexpr std::uint8_t kCommandReport = 0x87;
  static constexpr std::uint8_t kDataReport = 0x93;
  static constexpr std::size_t kDataReportSize = 40;
  static constexpr std::size_t kMaxFrameBytes = 37;
  static constexpr std::size_t kMaxReadBytes = 32;

  enum class Pending { None, WriteFrame, Read, ChipId };

  // First half of a two-step exchange: a command report sets pending_, and the report that follows
  // carries the data. A later command replaces an unanswered one, while a stalled report leaves
  // pending_ as it was.
  usb::IOReturn setReport(const usb::IOUSBDevRequestTO& req, const std::uint8_t* out) {
    if ((req.wValue >> 8) != kFeature || req.wLength < 1 || req.wLength > 65) return kStall;
    const auto id = static_cast<std::uint8_t>(req.wValue & 0xFF);
    if (out[0] != id) return kStall;  // numbered reports carry their id first
    const std::uint8_t* payload = out + 1;
    const std::size_t length = req.wLength - 1u;

    if (id == kCommandReport) {
      if (length < 4) return kStall;
      if (payload[0] == 0x0B && payload[1] == 0 && payload[2] == 0 && payload[3] == 0) {
        pending_ = Pending::WriteFrame;
      } else if (payload[0] == 0x0A && payload[1] == 0 && payload[2] >= 1 && payload[2] <= kMaxReadBytes &&
                 payload[3] <= 1) {
        // Only notes the length and the end flag; the flash is not read until getReport() fetches
        // the answer.
        pending_ = Pending::Read;
        readCount_ = payload[2];
        readEnds_ = payload[3] == 1;
      } else if (payload[0] == 0x08 && payload[1] == 0 && payload[2] == 0 && payload[3] == 0x04) {
        pending_ = Pending::ChipId;
      } else {
        return kStall;
      }
      return usb::kIOReturnSuccess;
    }
    if (id == kDataReport) {
      if (pending_ != Pending::WriteFrame || length < 3) return kStall;
      const std::size_t count = payload[1];
      const std::uint8_t end = payload[2];
      // The payload has three header bytes before the data, so 37 data bytes need a length of 40,
      // or a wLength of 41 with the report id. The sum is checked before the flash model is given
      // the pointer.
      if (count < 1 || count > kMaxFrameBytes || 3 + count > length || end > 1) return kStall;
      // One command admits one data report; the next frame has to be announced again.
      pending_ = Pending::None;
      flash_.write(payload + 3, count);
      // With end 0 the transaction stays open and the next frame or read carries it on.
      if (end == 1) flash_.release();
      return usb::kIOReturnSuccess;
    }
    return kStall;
  }

  usb::IOReturn getReport(const usb::IOUSBDevRequestTO& req, std::uint8_t* in, std::uint32_t* delivered) {
    if (req.wValue != (kFeature << 8 | kDataReport)) return kStall;
    // Starts as zeros and always goes out as a full 40-byte report, wLength permitting: a 5-byte
    // read is followed by 35 zeros, and delivered says 40, not 5.
    std::array<std::uint8_t, kDataReportSize> answer{};
    if (pending_ == Pending::Read) {
      flash_.read(answer.data(), readCount_);
      if (readEnds_) flash_.release();
    } else if (pending_ == Pending::ChipId) {
      answer[0] = options_.chipId;
    } else {
      return kStall;  // nothing asked for: no answer waiting
    }
    // The answer can be fetched once; asking again without a new command stalls.
    pending_ = Pending::None;
    const std::size_t n = std::min<std::size_t>(answer.size(), req.wLength);
    std::copy_n(answer.begin(), n, in);
    *delivered = static_cast<std::uint32_t>(n);
    return usb::kIOReturnSuccess;
  }

  SpiFlashModel flash_;
  Pending pending_ = Pending::None;
  std::size_t readCount_ = 0;
  bool readEnds_ = false;
};

// --- EEPROM camera -----------------------------------------------------------------------------

class EepromCamera final : public CameraCore {
 public:
  EepromCamera(CameraOptions options, EepromConfig config) : CameraCore(std::move(options)), eeprom_(config) {}

  Family family() const override { return Family::Eeprom; }
  SpiFlashModel* flash() override { return nullptr; }
  EepromModel* eeprom() override { return &eeprom_; }
  bool save(std::string* error) override {
    if (options_.eepromFile.empty()) return true;
    return writeFile(options_.eepromFile, eeprom_.memory(), error);
  }

 protected:
  usb::IOReturn process(const usb::IOUSBDevRequestTO& req, const std::uint8_t* out, std::uint8_t* in,
                        std::uint32_t* delivered) override {
    if ((req.bmRequestType & 0x60) == 0x00) return standardRequest(req, in, delivered);
    // Vendor requests to the device, out and in. Request 2 ends the transfer with a stop and
    // request 3 leaves it open, so a random read is a 0x40/3 with two address bytes followed by a
    // 0xC0/2.
    const bool write = req.bmRequestType == 0x40;
    const bool read = req.bmRequestType == 0xC0;
    if ((!write && !read) || (req.bRequest & 0xFE) != 0x02) return kStall;
    if (req.wValue != 0 || req.wLength > kMaxChunk) return kStall;
    if (req.wIndex != kEepromAddress) return kStall;  // nobody acknowledges other addresses
    const bool stop = (req.bRequest & 0x01) == 0;
    // A chip in its write cycle does not acknowledge, which the host sees as a stall; no byte has
    // been taken and the piece must be sent again.
    if (write) return eeprom_.write(out, req.wLength, stop) ? usb::kIOReturnSuccess : kStall;
    if (!eeprom_.read(in, req.wLength, stop)) return kStall;
    *delivered = req.wLength;
    return usb::kIOReturnSuccess;
  }

  void powerOff() override { eeprom_.powerOff(); }
  void resetMemoryLocked() override { eeprom_.reset(eepromConfig(options_)); }

 private:
  static constexpr std::uint16_t kEepromAddress = 0xA0;
  static constexpr std::uint16_t kMaxChunk = 64;

  EepromModel eeprom_;
};

// Content comes from the flash file if it exists, then from the image file, then from the
// synthetic image. A missing flash file is no error, so save() can create it, but a missing image
// file is. The error pointer must not be null, which fromSpec() ensures by passing its own string.
std::shared_ptr<SimCamera> makeHxm4(const CameraOptions& options, std::string* error) {
  const SpiFlashConfig config = flashConfig(options);

  std::vector<std::uint8_t> content;
  Load loaded = Load::Missing;
  if (!options.flashFile.empty()) {
    loaded = loadMemory("flash", options.flashFile, 0, config.size, &content, error);
    if (loaded == Load::Failed) return nullptr;
  }
  if (!options.imageFile.empty()) {
    // Checked even when the flash file wins, so a wrong name never goes unnoticed.
    std::vector<std::uint8_t> image;
    const Load fromImage = loadMemory("image", options.imageFile, kImagePrefix, config.size, &image, error);
    if (fromImage == Load::Failed) return nullptr;
    if (fromImage == Load::Missing) {
      *error = "image=" + options.imageFile + ": no such file";
      return nullptr;
    }
    if (loaded != Load::Loaded) {
      content = std::move(image);
      loaded = Load::Loaded;
    }
  }
  if (loaded != Load::Loaded) {
    SyntheticImageSpec image;
    image.vid = options.vid;
    image.pid = options.pid;
    // A small chip gets a shorter image, as the content has to fit its memory.
    image.flashLength = std::min<std::size_t>(image.flashLength, config.size);
    // The key holds the fields set here, so cameras differing in vid, pid or length get separate
    // contents. A further field set on the spec must join the key.
    content = syntheticContent(std::tuple(image.vid, image.pid, image.flashLength), [&image] {
      std::vector<std::uint8_t> file = makeSyntheticImage(image);
      file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kImagePrefix));
      return file;
    });
  }
  auto camera = std::make_shared<Hxm4Camera>(options, config);
  camera->flash()->setMemory(0, content);
  return camera;
}

std::shared_ptr<SimCamera> makeEeprom(const CameraOptions& options, std::string* error) {
  const EepromConfig config = eepromConfig(options);

  std::vector<std::uint8_t> content;
  Load loaded = Load::Missing;
  if (!options.eepromFile.empty()) {
    loaded = loadMemory("eeprom", options.eepromFile, 0, config.size, &content, error);
    if (loaded == Load::Failed) return nullptr;
  }
  // As with the flash file, a named file that does not exist falls back to synthetic content, and
  // save() writes it later.
  if (loaded != Load::Loaded) {
    // The spec is left at its defaults, so there is a single content and a constant key will do.
    content = syntheticContent(0, [] { return makeSyntheticEepromImage(SyntheticEepromSpec{}); });
  }
  auto camera = std::make_shared<EepromCamera>(options, config);
  camera->eeprom()->setMemory(0, content);
  return camera;
}

}  // namespace

std::shared_ptr<SimCamera> SimCamera::fromSpec(const std::string& text, std::string* error) {
  std::string why;
  const std::optional<CameraOptions> options = parseCameraOptions(text, &why);
  std::shared_ptr<SimCamera> camera;
  if (options)
    camera = options->family == CameraOptions::Family::Hxm4 ? makeHxm4(*options, &why) : makeEeprom(*options, &why);
  // The message is gathered in why, so the helpers can write it freely although the caller may
  // pass a null error. On success the caller's string is left alone.
  if (!camera && error) *error = why;
  return camera;
}

}  // namespace camfw::sim
