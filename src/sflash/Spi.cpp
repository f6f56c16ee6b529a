#include "sflash/Spi.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sflash/HidTransport.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"
#include "usb/StableRead.h"

namespace {

constexpr std::uint8_t kSpiWriteCommand = 0x0B;
constexpr std::uint8_t kSpiReadCommand = 0x0A;
constexpr std::uint8_t kEndOfTransaction = 1;
constexpr std::uint8_t kMoreFollows = 0;

// The status to assume when the first status read of a protection change fails: the value that
// makes the routine write the protection bits instead of skipping the change.
constexpr std::uint8_t kAssumedStatusForUnprotect = spi_status::kProtection;
constexpr std::uint8_t kAssumedStatusForProtect = 0x00;

bool sendCommandReport(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  const std::uint8_t payload[kCommandReportLength] = {b0, b1, b2, b3};
  return usbreq_setFeatureReport(kCommandReportId, payload, kCommandReportLength) == camfw::usb::kIOReturnSuccess;
}

bool sendOpcode(std::uint8_t opcode) { return spi_writeTransfer(kEndOfTransaction, 1, &opcode, 0, nullptr); }

std::array<std::uint8_t, 4> addressed(std::uint8_t opcode, std::uint32_t address) {
  // 24-bit flash address, most significant byte first; higher bits are not sent.
  return {opcode, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(address)};
}

// Elapsed time of a poll window. A clock that stepped back restarts the measurement from its new
// value; the previous elapsed time stands for that pass.
struct PollWindow {
  std::uint64_t start = spi_nowMs();
  std::uint64_t elapsed = 0;

  bool expired() {
    const std::uint64_t now = spi_nowMs();
    if (now >= start) {
      elapsed = now - start;
    } else {
      start = now;
    }
    return elapsed >= kSpiPollTimeoutMs;
  }
  void restart() {
    start = spi_nowMs();
    elapsed = 0;
  }
};

// A failed status read never meets the condition, so the poll goes on until its time-out.
// Whether the flash may still be in a transaction: after a transfer that should have ended it
// failed, and while one goes on (its pieces sent with more to follow).
void noteTransactionEnd(std::uint8_t endFlag, bool went) {
  camfw::usb::currentConnection().setSpiTransactionMayBeOpen(!(went && endFlag == kEndOfTransaction));
}

bool endOpenTransaction() { return !camfw::usb::currentConnection().spiTransactionMayBeOpen() || spi_endTransaction(); }

bool statusMatches(std::uint8_t mask, std::uint8_t value) {
  std::uint8_t status = 0;
  return spi_readStatus(&status) && (status & mask) == value;
}

}  // namespace

std::uint64_t spi_nowMs() { return camfw::clock().nowMs(); }

bool spi_writeTransfer(std::uint8_t endFlag, std::uint32_t headerCount, const std::uint8_t* header,
                       std::uint32_t dataCount, const std::uint8_t* data) {
  // One data report holds 37 SPI bytes; more would run past the frame.
  if (headerCount > kSpiMaxTransferBytes || dataCount > kSpiMaxTransferBytes - headerCount) return false;
  if ((headerCount != 0 && header == nullptr) || (dataCount != 0 && data == nullptr)) return false;
  // A header (opcode, address) begins a transaction: one a failed transfer left open ends first,
  // or the header would reach the flash as part of it.
  if (headerCount != 0 && !endOpenTransaction()) return false;

  // A lost command report sends nothing to the flash: its transaction stays as it was.
  if (!sendCommandReport(kSpiWriteCommand, 0, 0, 0)) return false;

  std::array<std::uint8_t, kDataReportLength> frame{};
  frame[1] = static_cast<std::uint8_t>(headerCount + dataCount);
  frame[2] = endFlag;
  if (headerCount != 0) std::memcpy(frame.data() + 3, header, headerCount);
  if (dataCount != 0) std::memcpy(frame.data() + 3 + headerCount, data, dataCount);
  const bool went = usbreq_setFeatureReport(kDataReportId, frame.data(), frame.size()) == camfw::usb::kIOReturnSuccess;
  noteTransactionEnd(endFlag, went);
  return went;
}

bool spi_readTransfer(std::uint8_t endFlag, std::uint32_t writeCount, const std::uint8_t* writeBytes,
                      std::uint32_t readCount, std::uint8_t* out) {
  if (readCount > kSpiMaxReadBytes || (readCount != 0 && out == nullptr)) return false;

  // A header (opcode, address) that did not reach the flash leaves it reading the idle line: the
  // 0xFF that comes back is no status or id. The read is still sent, so that its end flag closes
  // whatever transaction the flash may have begun.
  const bool headerWent = writeCount == 0 || spi_writeTransfer(kMoreFollows, writeCount, writeBytes, 0, nullptr);

  std::array<std::uint8_t, kDataReportLength> reply{};
  // The flash's chip select rises with the answer to the read, so only an answer that came back
  // ends the transaction for sure.
  const bool went = sendCommandReport(kSpiReadCommand, 0, static_cast<std::uint8_t>(readCount), endFlag) &&
                    usbreq_getFeatureReport(kDataReportId, reply.data(), reply.size()) == camfw::usb::kIOReturnSuccess;
  noteTransactionEnd(endFlag, went);
  if (!went || !headerWent) return false;
  if (readCount != 0) std::memcpy(out, reply.data(), readCount);
  return true;
}

bool spi_readStatus(std::uint8_t* status) {
  const std::uint8_t opcode = spi_op::kReadStatus;
  return spi_readTransfer(kEndOfTransaction, 1, &opcode, 1, status);
}

bool spi_pollStatus(std::uint8_t mask, std::uint8_t value) {
  PollWindow window;
  for (;;) {
    // A camera that is gone never answers: no point in waiting out the window.
    if (camfw::usb::cameraGone() || window.expired()) return false;
    if (statusMatches(mask, value)) return true;
  }
}

bool spi_writeEnable() {
  // A write enable that did not go through is sent again at once: waiting out the window for a
  // latch that cannot come would cost 3 s per lost request. Each send is one of the attempts.
  int sent = 1;
  bool went = sendOpcode(spi_op::kWriteEnable);
  PollWindow window;
  for (;;) {
    if (camfw::usb::cameraGone()) return false;
    if (!went || window.expired()) {
      if (sent >= kSpiWriteEnableAttempts) return false;
      ++sent;
      went = sendOpcode(spi_op::kWriteEnable);
      window.restart();
      continue;
    }
    if (statusMatches(spi_status::kBusyAndLatch, spi_status::kWriteLatch)) return true;
  }
}

bool spi_writeDisable() {
  // Likewise a lost write disable: the latch it should clear would hold the poll for its window.
  bool went = sendOpcode(spi_op::kWriteDisable);
  for (int sent = 1; !went && sent < kSpiWriteEnableAttempts && !camfw::usb::cameraGone(); ++sent) {
    went = sendOpcode(spi_op::kWriteDisable);
  }
  return went && spi_pollStatus(spi_status::kBusyAndLatch, 0x00);
}

bool spi_endTransaction() {
  // One byte clocked in with the end flag: the flash sees a don't-care byte on its input (the
  // idle line, 0xFF, which programs nothing) and chip select rises. A transfer of no bytes
  // is no frame the controller takes.
  std::uint8_t ignored = 0;
  for (int sent = 0; sent < kSpiWriteEnableAttempts && !camfw::usb::cameraGone(); ++sent) {
    if (spi_readTransfer(kEndOfTransaction, 0, nullptr, 1, &ignored)) return true;
  }
  return false;
}

bool spi_unprotect() {
  std::uint8_t status = 0;
  if (!spi_readStatus(&status)) status = kAssumedStatusForUnprotect;
  if ((status & spi_status::kProtection) != 0) {
    // Write the status register back with only the protection bits cleared.
    const std::uint8_t write[2] = {spi_op::kWriteStatus,
                                   static_cast<std::uint8_t>(status & spi_status::kAllButProtection)};
    // Whether the status write went through is what the poll below finds out.
    (void)spi_writeTransfer(kEndOfTransaction, 2, write, 0, nullptr);
    // Until its write cycle has ended the flash ignores a write enable, so wait for the busy bit
    // too: protection bits that already read clear do not mean the cycle is over.
    if (!spi_pollStatus(spi_status::kBusy | spi_status::kProtection, 0x00)) return false;
  }
  // The status write cleared the latch; the erase or program that follows needs it again. Its
  // caller sees a latch that did not come back as the failure of that erase or program.
  (void)spi_writeEnable();
  return true;
}

bool spi_protect() {
  std::uint8_t status = 0;
  if (!spi_readStatus(&status)) status = kAssumedStatusForProtect;
  if ((status & spi_status::kProtection) == spi_status::kProtection) return true;
  const std::uint8_t write[2] = {spi_op::kWriteStatus, static_cast<std::uint8_t>(status | spi_status::kProtection)};
  // The poll tells whether the protection bits were written.
  (void)spi_writeTransfer(kEndOfTransaction, 2, write, 0, nullptr);
  return spi_pollStatus(spi_status::kBusy | spi_status::kProtection, spi_status::kProtection);
}

bool spi_setProtection(std::int32_t on) {
  if (!spi_writeEnable()) return false;
  if (!(on != 0 ? spi_protect() : spi_unprotect())) return false;
  return spi_writeDisable();
}

bool spi_setWriteLatch(std::int32_t enable) { return enable == 1 ? spi_writeEnable() : spi_writeDisable(); }

bool spi_sectorErase(std::uint32_t address) {
  // Two full passes over the same sector.
  for (int pass = 0; pass < 2; ++pass) {
    if (!spi_writeEnable()) return false;
    // A protection that stays set shows as an erase that leaves the sector unchanged, which the
    // erase check and the read-back find.
    (void)spi_unprotect();
    const auto erase = addressed(spi_op::kSectorErase, address);
    // An erase command that did not go through leaves the latch set: the poll would wait out its
    // window for an erase that never began. The caller issues the erase again.
    if (!spi_writeTransfer(kEndOfTransaction, static_cast<std::uint32_t>(erase.size()), erase.data(), 0, nullptr)) {
      (void)spi_writeDisable();  // best effort: the erase is issued again from its write enable
      return false;
    }
    if (!spi_pollStatus(spi_status::kBusyAndLatch, 0x00)) return false;
    (void)spi_writeDisable();  // the poll saw the latch clear already
  }
  return true;
}

bool spi_readDataChecked(std::uint32_t address, std::uint32_t length, std::uint8_t* out) {
  if (length != 0 && out == nullptr) return false;
  const auto header = addressed(spi_op::kReadData, address);
  const auto headerCount = static_cast<std::uint32_t>(header.size());
  if (length <= kSpiMaxReadBytes) {
    // The flash answers within the same transaction as the header. The same requests as one
    // read transfer with the header in front, but the header is checked too: without it the flash
    // never saw the read command, and the idle line (0xFF) would pass for flash content.
    const bool headerWent = spi_writeTransfer(kMoreFollows, headerCount, header.data(), 0, nullptr);
    const bool readWent = spi_readTransfer(kEndOfTransaction, 0, nullptr, length, out);
    return headerWent && readWent;
  }
  bool allWent = spi_writeTransfer(kMoreFollows, headerCount, header.data(), 0, nullptr);
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t remaining = length - done;
    const std::uint32_t n = std::min(remaining, kSpiMaxReadBytes);
    const std::uint8_t end = remaining <= kSpiMaxReadBytes ? kEndOfTransaction : kMoreFollows;
    // A failed stretch keeps what the out buffer held before.
    if (!spi_readTransfer(end, 0, nullptr, n, out + done)) allWent = false;
    done += n;
  }
  return allWent;
}

bool spi_readDataStable(std::uint32_t address, std::uint32_t length, std::uint8_t* out, int attempts) {
  return camfw::readUntilTwoAgree(
      length, out,
      [address, length](std::uint8_t* buffer) {
        // A camera that is gone answers nothing more: no further reads.
        return !camfw::usb::cameraGone() && spi_readDataChecked(address, length, buffer);
      },
      attempts);
}

bool spi_readData(std::uint32_t address, std::uint32_t length, std::uint8_t* out) {
  (void)spi_readDataChecked(address, length, out);
  return true;
}
