#pragma once
// SPI transactions to the camera's flash chip, carried by the command and data reports, and the
// flash operations built on them. Every wait is a bounded busy poll of the status register.
#include <cstdint>

// Opcodes and status bits, in one place.
namespace spi_op {
inline constexpr std::uint8_t kWriteStatus = 0x01;
inline constexpr std::uint8_t kPageProgram = 0x02;
inline constexpr std::uint8_t kReadData = 0x03;
inline constexpr std::uint8_t kWriteDisable = 0x04;
inline constexpr std::uint8_t kReadStatus = 0x05;
inline constexpr std::uint8_t kWriteEnable = 0x06;
inline constexpr std::uint8_t kSectorErase = 0x20;
inline constexpr std::uint8_t kReadJedecId = 0x9F;
}  // namespace spi_op

namespace spi_status {
inline constexpr std::uint8_t kBusy = 0x01;
inline constexpr std::uint8_t kWriteLatch = 0x02;
inline constexpr std::uint8_t kBusyAndLatch = 0x03;
inline constexpr std::uint8_t kProtection = 0x0C;
inline constexpr std::uint8_t kAllButProtection = 0xF3;
}  // namespace spi_status

inline constexpr std::uint64_t kSpiPollTimeoutMs = 3000;
inline constexpr int kSpiWriteEnableAttempts = 5;
inline constexpr std::uint32_t kSpiMaxTransferBytes = 37;  // SPI bytes in one data report
inline constexpr std::uint32_t kSpiMaxReadBytes = 32;      // bytes fetched by one read transfer

std::uint64_t spi_nowMs();
[[nodiscard]] bool spi_writeTransfer(std::uint8_t endFlag, std::uint32_t headerCount, const std::uint8_t* header,
                                     std::uint32_t dataCount, const std::uint8_t* data);
[[nodiscard]] bool spi_readTransfer(std::uint8_t endFlag, std::uint32_t writeCount, const std::uint8_t* writeBytes,
                                    std::uint32_t readCount, std::uint8_t* out);
[[nodiscard]] bool spi_readStatus(std::uint8_t* status);
[[nodiscard]] bool spi_pollStatus(std::uint8_t mask, std::uint8_t value);
[[nodiscard]] bool spi_writeEnable();
[[nodiscard]] bool spi_writeDisable();
// Ends an SPI transaction left open by a lost transfer, without adding a byte to it.
[[nodiscard]] bool spi_endTransaction();
[[nodiscard]] bool spi_unprotect();
[[nodiscard]] bool spi_protect();
[[nodiscard]] bool spi_setProtection(std::int32_t on);
[[nodiscard]] bool spi_setWriteLatch(std::int32_t enable);
[[nodiscard]] bool spi_sectorErase(std::uint32_t address);
// Always true: a stretch whose transfer failed keeps what the buffer held (the checked reads
// below say whether every transfer went through).
bool spi_readData(std::uint32_t address, std::uint32_t length, std::uint8_t* out);
// The same read, framed the same way, that also says whether every transfer went through: a
// backup of the flash must not pass off a failed stretch as camera content.
[[nodiscard]] bool spi_readDataChecked(std::uint32_t address, std::uint32_t length, std::uint8_t* out);
// The checked read, repeated until every byte has come back the same in two reads (`attempts`
// reads at most), so that a bit flipped on the way is not taken for flash content. False when no
// two reads of some byte agreed or fewer than two reads went through; `out` is then as it was.
[[nodiscard]] bool spi_readDataStable(std::uint32_t address, std::uint32_t length, std::uint8_t* out, int attempts = 3);
