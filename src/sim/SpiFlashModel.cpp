#include "sim/SpiFlashModel.h"

#include <algorithm>

#include "sim/ReadFaults.h"
#include "sim/TornCut.h"
#include "usb/Clock.h"

namespace camfw::sim {
namespace {

constexpr std::uint8_t kOpWriteEnable = 0x06;
constexpr std::uint8_t kOpWriteDisable = 0x04;
constexpr std::uint8_t kOpReadStatus = 0x05;
constexpr std::uint8_t kOpWriteStatus = 0x01;
constexpr std::uint8_t kOpSectorErase = 0x20;
constexpr std::uint8_t kOpPageProgram = 0x02;
constexpr std::uint8_t kOpReadData = 0x03;
constexpr std::uint8_t kOpJedecId = 0x9F;
constexpr std::uint32_t kSectorSize = 4096;
// The input line floats high when the host only clocks bytes in.
constexpr std::uint8_t kIdleByte = 0xFF;

// The chips the serial-flash cameras are built with: JEDEC id, page size, size.
struct ChipRow {
  std::uint8_t id[3];
  std::uint32_t pageSize;
  std::uint32_t size;
};
constexpr ChipRow kChips[] = {
    {{0xC2, 0x20, 0x10}, 256, 65536},  {{0xC2, 0x22, 0x10}, 32, 65536},   {{0xC2, 0x22, 0x11}, 256, 131072},
    {{0xC2, 0x20, 0x11}, 256, 131072}, {{0x7F, 0x9D, 0x20}, 256, 65536},  {{0xEF, 0x30, 0x11}, 256, 65536},
    {{0xEF, 0x30, 0x12}, 256, 131072}, {{0xEF, 0x30, 0x13}, 256, 131072}, {{0xEF, 0x30, 0x14}, 256, 131072},
};

}  // namespace

void spiFlashGeometry(const std::array<std::uint8_t, 3>& jedec, std::uint32_t* pageSize, std::uint32_t* size) {
  for (const ChipRow& row : kChips) {
    if (row.id[0] == jedec[0] && row.id[1] == jedec[1] && row.id[2] == jedec[2]) {
      *pageSize = row.pageSize;
      *size = row.size;
      return;
    }
  }
  *pageSize = 256;
  *size = 64 * 1024;
}

SpiFlashModel::SpiFlashModel(SpiFlashConfig config)
    : config_(config),
      memory_(config.size, 0xFF),
      pageData_(config.pageSize, 0xFF),
      flipRng_(config.flipSeed),
      tornRng_(config.tornSeed) {}

void SpiFlashModel::reset(SpiFlashConfig config) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_ = config;
  memory_.assign(config.size, 0xFF);
  latch_ = false;
  storedBits_ = 0;
  statusPending_ = false;
  pendingBits_ = 0;
  busyUntilNs_ = 0;
  stuck_ = false;
  counters_ = Counters{};
  selected_ = false;
  ignored_ = false;
  position_ = 0;
  opcode_ = 0;
  address_ = 0;
  statusByte_ = 0;
  pageData_.assign(config.pageSize, 0xFF);
  programmed_ = 0;
  flipRng_.seed(config.flipSeed);
  operation_.clear();
  operationFresh_ = false;
  tornRng_.seed(config.tornSeed);
}

void SpiFlashModel::write(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  operationFresh_ = false;
  settleLocked(clock().nowNs());
  for (std::size_t i = 0; i < n; ++i) clockOut(bytes[i]);
}

void SpiFlashModel::read(std::uint8_t* out, std::size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  operationFresh_ = false;
  settleLocked(clock().nowNs());
  for (std::size_t i = 0; i < n; ++i) out[i] = clockIn();
}

void SpiFlashModel::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (selected_) finishTransaction();
}

bool SpiFlashModel::selected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return selected_;
}

void SpiFlashModel::powerOff() {
  std::lock_guard<std::mutex> lock(mutex_);
  selected_ = false;
  latch_ = false;
  const bool running = !operation_.empty() && (operationFresh_ || busyLocked(clock().nowNs()));
  if (running && (config_.tornBytes || config_.tornRandom)) tearLocked();
  operation_.clear();
  operationFresh_ = false;
}

void SpiFlashModel::beginOperationLocked() {
  operation_.clear();
  operationFresh_ = true;
}

void SpiFlashModel::tearLocked() {
  // The bytes after the done ones keep their old values; with a random cut, the first of them
  // has some of its bits changed and some not.
  const std::size_t count = operation_.size();
  const auto [done, half] = tornCut(count, config_.tornBytes, config_.tornRandom, tornRng_);
  for (std::size_t i = done; i < count; ++i) {
    const Change& c = operation_[i];
    if (i == half) {
      const auto mask = static_cast<std::uint8_t>(tornRng_());
      memory_[c.address] = static_cast<std::uint8_t>((c.after & mask) | (c.before & ~mask));
    } else {
      memory_[c.address] = c.before;
    }
  }
  ++counters_.tornOperations;
}

void SpiFlashModel::clockOut(std::uint8_t mosi) {
  if (!selected_) {
    selected_ = true;
    position_ = 0;
    opcode_ = mosi;
    address_ = 0;
    programmed_ = 0;
    // A busy flash answers status reads only; everything else in this transaction is lost.
    ignored_ = busyLocked(clock().nowNs()) && opcode_ != kOpReadStatus;
    if (opcode_ == kOpPageProgram) std::fill(pageData_.begin(), pageData_.end(), std::uint8_t{0xFF});
    position_ = 1;
    return;
  }
  const std::size_t at = position_++;
  if (ignored_) return;
  switch (opcode_) {
    case kOpReadData:
    case kOpSectorErase:
    case kOpPageProgram:
      if (at <= 3) {
        address_ = (address_ << 8) | mosi;
        if (at == 3) address_ %= config_.size;  // address bits above the flash size are not decoded
        return;
      }
      if (opcode_ == kOpPageProgram) {
        const std::uint32_t offset = address_ % config_.pageSize;
        // Bytes past the end of the page wrap to its start; the last byte sent for a place wins.
        pageData_[(offset + programmed_) % config_.pageSize] = mosi;
        ++programmed_;
      }
      return;
    case kOpWriteStatus:
      if (at == 1) statusByte_ = mosi;
      return;
    default:
      return;
  }
}

std::uint8_t SpiFlashModel::clockIn() {
  if (!selected_) {
    // The host clocks in without an opcode: the flash sees an idle line as its opcode.
    clockOut(kIdleByte);
    return kIdleByte;
  }
  const std::size_t at = position_;
  if (ignored_) {
    ++position_;
    return kIdleByte;
  }
  switch (opcode_) {
    case kOpReadStatus:
      ++position_;
      return statusLocked(clock().nowNs());
    case kOpJedecId:
      ++position_;
      return config_.jedec[(at - 1) % 3];
    case kOpReadData:
      if (at <= 3) {
        clockOut(kIdleByte);  // an address byte the host did not send
        return kIdleByte;
      }
      {
        ++position_;
        const std::uint8_t byte = memory_[address_];
        address_ = (address_ + 1) % config_.size;  // a read runs on past the end from address 0
        return flipReadByte(byte, config_.flipRate, flipRng_);
      }
    default:
      // Don't-care bytes on the input do not count as program data.
      ++position_;
      return kIdleByte;
  }
}

void SpiFlashModel::finishTransaction() {
  selected_ = false;
  if (ignored_) {
    ++counters_.ignoredWhileBusy;
    return;
  }
  const std::uint64_t now = clock().nowNs();
  settleLocked(now);
  const bool isProtected = (storedBits_ & kStatusProtect) != 0;
  switch (opcode_) {
    case kOpWriteEnable:
      if (position_ == 1 && !config_.noLatch) latch_ = true;
      return;
    case kOpWriteDisable:
      if (position_ == 1) latch_ = false;
      return;
    case kOpWriteStatus:
      if (position_ < 2) return;
      if (!latch_) {
        ++counters_.refused;
        return;
      }
      pendingBits_ = statusByte_ & kStatusWritable;
      statusPending_ = true;
      latch_ = false;
      ++counters_.statusWrites;
      startBusy(now, config_.statusWriteNs);
      return;
    case kOpSectorErase: {
      // The chip executes the erase only when chip select rises right after the address.
      if (position_ != 4) return;
      if (!latch_ || isProtected) {
        if (latch_) latch_ = false;  // a refused erase still resets the latch
        ++counters_.refused;
        return;
      }
      const std::uint32_t start = address_ - address_ % kSectorSize;
      const std::uint32_t end = std::min<std::uint32_t>(start + kSectorSize, config_.size);
      beginOperationLocked();
      // What a power loss could leave part-way, kept only when one may tear it.
      if (tears()) {
        operation_.resize(end - start);
        for (std::uint32_t a = start; a < end; ++a) operation_[a - start] = {a, memory_[a], 0xFF};
      }
      std::fill(memory_.begin() + start, memory_.begin() + end, std::uint8_t{0xFF});
      latch_ = false;
      ++counters_.erases;
      startBusy(now, config_.eraseNs);
      return;
    }
    case kOpPageProgram: {
      if (programmed_ == 0) return;
      if (!latch_ || isProtected) {
        if (latch_) latch_ = false;
        ++counters_.refused;
        return;
      }
      const std::uint32_t base = address_ - address_ % config_.pageSize;
      // The bytes in the order they were sent, from the address on, wrapping inside the page.
      beginOperationLocked();
      const std::uint32_t first = address_ % config_.pageSize;
      const std::size_t sent = std::min<std::size_t>(programmed_, config_.pageSize);
      for (std::size_t k = 0; k < sent && tears(); ++k) {
        const std::uint32_t at = base + static_cast<std::uint32_t>((first + k) % config_.pageSize);
        if (at < config_.size)
          operation_.push_back({at, memory_[at], static_cast<std::uint8_t>(memory_[at] & pageData_[at - base])});
      }
      // Programming only clears bits; setting them back takes an erase.
      for (std::uint32_t i = 0; i < config_.pageSize && base + i < config_.size; ++i) memory_[base + i] &= pageData_[i];
      latch_ = false;
      ++counters_.programs;
      startBusy(now, config_.programNs);
      return;
    }
    default:
      return;
  }
}

bool SpiFlashModel::busyLocked(std::uint64_t now) const { return stuck_ || now < busyUntilNs_; }

void SpiFlashModel::startBusy(std::uint64_t now, std::uint64_t ns) {
  busyUntilNs_ = now + ns;
  if (config_.stuckBusy) stuck_ = true;
}

std::uint8_t SpiFlashModel::storedBitsLocked(std::uint64_t now) const {
  return statusPending_ && !busyLocked(now) ? pendingBits_ : storedBits_;
}

void SpiFlashModel::settleLocked(std::uint64_t now) {
  storedBits_ = storedBitsLocked(now);
  if (!busyLocked(now)) statusPending_ = false;
}

std::uint8_t SpiFlashModel::statusLocked(std::uint64_t now) const {
  std::uint8_t s = storedBitsLocked(now);
  if (latch_) s |= kStatusLatch;
  // The latch reads as set until the write operation that consumed it has finished.
  if (busyLocked(now)) s |= kStatusBusy | kStatusLatch;
  return s;
}

std::vector<std::uint8_t> SpiFlashModel::memory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memory_;
}

void SpiFlashModel::setMemory(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  presetMemory(memory_, offset, bytes);
}

std::uint8_t SpiFlashModel::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statusLocked(clock().nowNs());
}

void SpiFlashModel::setStatus(std::uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  storedBits_ = value & kStatusWritable;
  statusPending_ = false;
  latch_ = (value & kStatusLatch) != 0;
}

bool SpiFlashModel::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busyLocked(clock().nowNs());
}

std::uint64_t SpiFlashModel::busyUntilNs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busyUntilNs_;
}

SpiFlashModel::Counters SpiFlashModel::counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

void SpiFlashModel::setEraseTimeNs(std::uint64_t ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.eraseNs = ns;
}

void SpiFlashModel::setProgramTimeNs(std::uint64_t ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.programNs = ns;
}

void SpiFlashModel::setStatusWriteTimeNs(std::uint64_t ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.statusWriteNs = ns;
}

void SpiFlashModel::setStuckBusy(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.stuckBusy = on;
  if (!on) stuck_ = false;
}

void SpiFlashModel::setNoLatch(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.noLatch = on;
}

void SpiFlashModel::setFlipRead(double rate, std::uint64_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.flipRate = rate;
  flipRng_.seed(seed);
}

}  // namespace camfw::sim
