/*
 * Plays a paged serial EEPROM as a state machine with no thread or timer of its own. A read or
 * write piece first goes through start(), which continues the phase, opens a new one or refuses;
 * sent bytes gather in written_ and reach memory_ only when stopLocked() ends the transfer. A
 * write cycle is just a deadline against clock(). cycleUndo_ keeps the bytes a cycle overwrote, so
 * powerOff() can take part of it back. The private helpers expect mutex_ to be held.
 */
#include "sim/EepromModel.h"

#include <algorithm>

#include "sim/ReadFaults.h"
#include "sim/TornCut.h"
#include "usb/Clock.h"

namespace camfw::sim {

EepromModel::EepromModel(EepromConfig config)
    : config_(config), memory_(config.size, 0xFF), flipRng_(config.flipSeed), tornRng_(config.tornSeed) {}

// Sets again what the constructor and the member initializers set; a new member needs a line here
// too, or a reused model would carry state over from its last run.
void EepromModel::reset(EepromConfig config) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_ = config;
  memory_.assign(config.size, 0xFF);
  pointer_ = 0;
  phase_ = Phase::Idle;
  written_.clear();
  cycleUndo_.clear();
  busyUntilNs_ = 0;
  stuck_ = false;
  counters_ = Counters{};
  flipRng_.seed(config.flipSeed);
  tornRng_.seed(config.tornSeed);
}

bool EepromModel::start(Phase phase) {
  if (phase_ == phase) return true;  // the transfer goes on
  if (busyLocked(clock().nowNs())) {
    ++counters_.nacks;
    phase_ = Phase::Idle;
    written_.clear();
    return false;
  }
  // Bytes 0x01 0x20 put the pointer at 0x0120. With fewer than two bytes there is no full address
  // and the pointer stays put.
  if (phase_ == Phase::Writing && phase == Phase::Reading && written_.size() >= 2) {
    // Repeated start after the address: a random read. Data bytes of the aborted write are lost.
    pointer_ = ((std::uint32_t{written_[0]} << 8) | written_[1]) % config_.size;
  }
  written_.clear();
  phase_ = phase;
  return true;
}

void EepromModel::stopLocked() {
  const Phase was = phase_;
  phase_ = Phase::Idle;
  if (was != Phase::Writing || written_.size() < 2) {
    written_.clear();
    return;
  }
  const std::uint32_t address = ((std::uint32_t{written_[0]} << 8) | written_[1]) % config_.size;
  const std::size_t count = written_.size() - 2;
  pointer_ = address;
  // An address alone, ended by a stop, moves the pointer but starts no write cycle.
  if (count > 0) {
    const std::uint32_t base = address - address % config_.pageSize;
    std::uint32_t offset = address % config_.pageSize;
    cycleUndo_.clear();
    // With 64-byte pages and address 318, base is 256 and offset 62, so four bytes land at 318,
    // 319, 256 and 257 and the pointer ends at 258. memory_ changes at once; the busy time keeps
    // reads over the bus from seeing it early.
    for (std::size_t i = 0; i < count; ++i) {
      cycleUndo_.emplace_back(base + offset, memory_[base + offset]);
      memory_[base + offset] = written_[2 + i];
      offset = (offset + 1) % config_.pageSize;  // the write stays inside its page
    }
    pointer_ = base + offset;
    ++counters_.pageWrites;
    busyUntilNs_ = clock().nowNs() + config_.writeCycleNs;
    // stuck_ outlasts the deadline and is cleared only by reset() or setStuckBusy(false).
    if (config_.stuckBusy) stuck_ = true;
  }
  written_.clear();
}

bool EepromModel::write(const std::uint8_t* bytes, std::size_t n, bool stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!start(Phase::Writing)) return false;
  written_.insert(written_.end(), bytes, bytes + n);
  if (stop) stopLocked();
  return true;
}

bool EepromModel::read(std::uint8_t* out, std::size_t n, bool stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!start(Phase::Reading)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = flipReadByte(memory_[pointer_], config_.flipRate, flipRng_);
    pointer_ = (pointer_ + 1) % config_.size;
  }
  if (stop) stopLocked();
  return true;
}

void EepromModel::powerOff() {
  std::lock_guard<std::mutex> lock(mutex_);
  phase_ = Phase::Idle;
  written_.clear();
  const bool cycleRunning = !cycleUndo_.empty() && busyLocked(clock().nowNs());
  if (cycleRunning && (config_.tornBytes || config_.tornRandom)) {
    // The bytes after the done ones keep their old values; with a random cut, the first of them
    // has some of its bits written and some not.
    const std::size_t count = cycleUndo_.size();
    const auto [done, half] = tornCut(count, config_.tornBytes, config_.tornRandom, tornRng_);
    for (std::size_t i = done; i < count; ++i) {
      const auto [address, old] = cycleUndo_[i];
      if (i == half) {
        const auto mask = static_cast<std::uint8_t>(tornRng_());
        // Set mask bits take the new value, clear ones the old: new 0x5A over old 0xFF with mask
        // 0xF0 gives 0x5F.
        memory_[address] = static_cast<std::uint8_t>((memory_[address] & mask) | (old & ~mask));
      } else {
        memory_[address] = old;
      }
    }
    ++counters_.tornWrites;
  }
  cycleUndo_.clear();
}

bool EepromModel::busyLocked(std::uint64_t now) const { return stuck_ || now < busyUntilNs_; }

std::vector<std::uint8_t> EepromModel::memory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memory_;
}

void EepromModel::setMemory(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  presetMemory(memory_, offset, bytes);
}

std::uint32_t EepromModel::pointer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pointer_;
}

bool EepromModel::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busyLocked(clock().nowNs());
}

EepromModel::Counters EepromModel::counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

// A cycle already running keeps the deadline it was given.
void EepromModel::setWriteCycleNs(std::uint64_t ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.writeCycleNs = ns;
}

void EepromModel::setStuckBusy(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.stuckBusy = on;
  if (!on) stuck_ = false;
}

void EepromModel::setFlipRead(double rate, std::uint64_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_.flipRate = rate;
  flipRng_.seed(seed);
}

}  // namespace camfw::sim
