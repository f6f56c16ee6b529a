#pragma once
// An SPI NOR flash as it sits behind the serial-flash camera's controller. The controller
// clocks bytes out to it and back in while chip select is held; releasing chip select ends the
// transaction and starts whatever write operation it carried.
//
// Status register: bit 0 busy, bit 1 write-enable latch, bits 2-3 block protection (any set
// refuses program and erase everywhere), bit 7 status-register write disable (stored only).
// Opcodes: 0x06 write enable, 0x04 write disable, 0x05 read status, 0x01 write status,
// 0x20 4 KiB sector erase, 0x02 page program, 0x03 read data, 0x9F JEDEC id.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace camfw::sim {

struct SpiFlashConfig {
  std::array<std::uint8_t, 3> jedec{0xC2, 0x20, 0x10};
  std::uint32_t pageSize = 256;
  std::uint32_t size = 64 * 1024;
  std::uint64_t eraseNs = 45'000'000;       // 4 KiB sector erase
  std::uint64_t programNs = 700'000;        // one page program
  std::uint64_t statusWriteNs = 5'000'000;  // status register write
  bool stuckBusy = false;                   // busy never clears after the first write operation
  bool noLatch = false;                     // write enable never sets the latch
  double flipRate = 0.0;                    // share of data bytes read back with one bit flipped
  std::uint64_t flipSeed = 1;
  // Power lost while a page program or a sector erase runs leaves it part-way done, as a real
  // part does: `tornBytes` bytes of the unit done (a page in the order its bytes were sent, a
  // sector from its start), the rest as they were; or, with `tornRandom`, a count drawn from
  // `tornSeed` and the byte after them half done. Neither: the operation completes whatever
  // happens to the power. An operation counts as running until its busy time has passed, and
  // (with no busy time) until the flash sees its next transaction.
  std::optional<std::uint32_t> tornBytes;
  bool tornRandom = false;
  std::uint64_t tornSeed = 1;
};

// Page size and flash size of a JEDEC id: the chip's row when it is one of the chips the
// cameras are built with, else 256 bytes and 64 KiB.
void spiFlashGeometry(const std::array<std::uint8_t, 3>& jedec, std::uint32_t* pageSize, std::uint32_t* size);

class SpiFlashModel {
 public:
  static constexpr std::uint8_t kStatusBusy = 0x01;
  static constexpr std::uint8_t kStatusLatch = 0x02;
  static constexpr std::uint8_t kStatusProtect = 0x0C;
  static constexpr std::uint8_t kStatusWritable = 0x8C;  // what a status write may change

  // Work that reached the array or the status register (refused operations are not counted).
  struct Counters {
    std::uint64_t erases = 0;
    std::uint64_t programs = 0;
    std::uint64_t statusWrites = 0;
    std::uint64_t refused = 0;           // program/erase/status write dropped: no latch or protected
    std::uint64_t ignoredWhileBusy = 0;  // transactions other than status reads during busy
    std::uint64_t tornOperations = 0;    // programs and erases cut part-way by a power loss
  };

  // Erased flash (all 0xFF), status 0.
  explicit SpiFlashModel(SpiFlashConfig config);
  // The flash as a new one of this configuration would be, keeping its memory's allocation.
  void reset(SpiFlashConfig config);

  // The SPI bus. Chip select goes low with the first byte after a release and stays low until
  // `release`. `write` clocks bytes out to the flash (what comes back is dropped); `read`
  // clocks n bytes in (the flash sees don't-care bytes on its input).
  void write(const std::uint8_t* bytes, std::size_t n);
  void read(std::uint8_t* out, std::size_t n);
  void release();
  bool selected() const;
  // Power lost: an open transaction is dropped without effect and the latch resets.
  void powerOff();

  // Inspection and presets for tests and persistence.
  std::vector<std::uint8_t> memory() const;
  void setMemory(std::size_t offset, const std::vector<std::uint8_t>& bytes);  // clipped to the flash
  std::uint8_t status() const;                                                 // as a status read would see it now
  void setStatus(std::uint8_t value);  // sets latch, protection and bit 7 directly; never busy
  bool busy() const;
  std::uint64_t busyUntilNs() const;
  std::array<std::uint8_t, 3> jedec() const { return config_.jedec; }
  std::uint32_t pageSize() const { return config_.pageSize; }
  std::uint32_t size() const { return config_.size; }
  Counters counters() const;

  void setEraseTimeNs(std::uint64_t ns);
  void setProgramTimeNs(std::uint64_t ns);
  void setStatusWriteTimeNs(std::uint64_t ns);
  void setStuckBusy(bool on);
  void setNoLatch(bool on);
  void setFlipRead(double rate, std::uint64_t seed);

 private:
  void clockOut(std::uint8_t mosi);  // one byte from the host, under lock
  std::uint8_t clockIn();            // one byte to the host, under lock
  void finishTransaction();          // chip select released, under lock
  bool busyLocked(std::uint64_t now) const;
  void startBusy(std::uint64_t now, std::uint64_t ns);
  std::uint8_t statusLocked(std::uint64_t now) const;
  std::uint8_t storedBitsLocked(std::uint64_t now) const;
  void settleLocked(std::uint64_t now);

  mutable std::mutex mutex_;
  SpiFlashConfig config_;
  std::vector<std::uint8_t> memory_;
  bool latch_ = false;
  std::uint8_t storedBits_ = 0;  // bits 2, 3 and 7
  // A status write takes effect when its write cycle ends: until then the register keeps (and
  // reads back) its old protection bits.
  bool statusPending_ = false;
  std::uint8_t pendingBits_ = 0;
  std::uint64_t busyUntilNs_ = 0;
  bool stuck_ = false;
  Counters counters_;

  // The open transaction.
  bool selected_ = false;
  bool ignored_ = false;      // began while busy with an opcode other than read status
  std::size_t position_ = 0;  // bytes clocked so far, the opcode being byte 0
  std::uint8_t opcode_ = 0;
  std::uint32_t address_ = 0;
  std::uint8_t statusByte_ = 0;
  std::vector<std::uint8_t> pageData_;  // the page as programming will AND it in (0xFF = untouched)
  std::size_t programmed_ = 0;          // data bytes received for a page program
  std::mt19937_64 flipRng_;
  // The program or erase last started: each byte it changed, with its value before and after,
  // in the order the operation works through them; and whether the flash has seen a
  // transaction since.
  struct Change {
    std::uint32_t address;
    std::uint8_t before, after;
  };
  std::vector<Change> operation_;
  bool operationFresh_ = false;
  std::mt19937_64 tornRng_;
  void beginOperationLocked();
  void tearLocked();
  bool tears() const { return config_.tornBytes.has_value() || config_.tornRandom; }
};

}  // namespace camfw::sim
