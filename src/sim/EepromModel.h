#pragma once
// A serial EEPROM with 16-bit memory addresses on the EEPROM camera's I2C bus, as the camera's
// USB-to-I2C bridge drives it. A write transfer begins with the memory address, high byte first,
// then the data, which is written when the stop condition comes, wrapping inside its page. A
// write of just the address followed by a read (repeated start) moves the address pointer;
// reads run on from the pointer and wrap at the end of the memory. During the write cycle the
// chip does not acknowledge its address.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace camfw::sim {

struct EepromConfig {
  std::uint32_t size = 64 * 1024;
  std::uint32_t pageSize = 64;
  std::uint64_t writeCycleNs = 3'000'000;  // within the host's 5 ms pause after each request
  bool stuckBusy = false;                  // the write cycle never ends after the first write
  double flipRate = 0.0;                   // share of bytes read back with one bit flipped
  std::uint64_t flipSeed = 1;
  // Power lost during a page's write cycle leaves the page part-way written, as a real part
  // does: `tornBytes` bytes of the write done (in the order they were sent), the rest as they
  // were; or, with `tornRandom`, a count drawn from `tornSeed` and the byte after them half
  // written. Neither: the write cycle completes whatever happens to the power.
  std::optional<std::uint32_t> tornBytes;
  bool tornRandom = false;
  std::uint64_t tornSeed = 1;
};

class EepromModel {
 public:
  struct Counters {
    std::uint64_t pageWrites = 0;  // write cycles started
    std::uint64_t nacks = 0;       // starts refused during a write cycle
    std::uint64_t tornWrites = 0;  // write cycles cut part-way by a power loss
  };

  // Erased memory (all 0xFF), pointer at 0.
  explicit EepromModel(EepromConfig config);
  // The EEPROM as a new one of this configuration would be, keeping its memory's allocation.
  void reset(EepromConfig config);

  // One piece of an I2C transfer to this chip. A piece continues the transfer when the previous
  // piece went the same way without a stop; otherwise it begins with a (repeated) start. `stop`
  // ends the transfer after this piece. Returns false when the chip did not acknowledge (write
  // cycle in progress): then nothing happened and the transfer has ended.
  bool write(const std::uint8_t* bytes, std::size_t n, bool stop);
  bool read(std::uint8_t* out, std::size_t n, bool stop);
  // Power lost: an unfinished transfer is dropped; its data is never written. A write cycle
  // still running is cut part-way when the configuration asks for torn writes.
  void powerOff();

  std::vector<std::uint8_t> memory() const;
  void setMemory(std::size_t offset, const std::vector<std::uint8_t>& bytes);  // clipped to the memory
  std::uint32_t pointer() const;
  bool busy() const;
  std::uint32_t size() const { return config_.size; }
  std::uint32_t pageSize() const { return config_.pageSize; }
  Counters counters() const;

  void setWriteCycleNs(std::uint64_t ns);
  void setStuckBusy(bool on);
  void setFlipRead(double rate, std::uint64_t seed);

 private:
  enum class Phase { Idle, Writing, Reading };
  bool start(Phase phase);  // under lock
  void stopLocked();
  bool busyLocked(std::uint64_t now) const;

  mutable std::mutex mutex_;
  EepromConfig config_;
  std::vector<std::uint8_t> memory_;
  std::uint32_t pointer_ = 0;
  Phase phase_ = Phase::Idle;
  std::vector<std::uint8_t> written_;  // bytes of the write phase: address, then data
  // The write cycle running: each byte's address and the value it had, in the order sent.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> cycleUndo_;
  std::uint64_t busyUntilNs_ = 0;
  bool stuck_ = false;
  Counters counters_;
  std::mt19937_64 flipRng_;
  std::mt19937_64 tornRng_;
};

}  // namespace camfw::sim
