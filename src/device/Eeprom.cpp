// EEPROM access with 16-bit memory addresses, and the camera's identity: firmware version and
// the product, manufacturer and serial-number texts.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/kvHardwareLib.h"

using camfw::usb::IOReturn;

namespace {

constexpr int kEepromAddress = 0xA0;
constexpr std::uint32_t kPiece = camfw::eeprom::kPiece;
constexpr std::uint32_t kIdentityBlockStart = camfw::eeprom::kIdentityStart;
constexpr std::size_t kIdentityBlockSize = camfw::eeprom::kIdentitySize;
constexpr std::uint32_t kVersionAddress = camfw::eeprom::kVersionAddress;

// Descriptor locations within the identity block: (offset, length) pairs.
constexpr std::size_t kProductPair = 12;
constexpr std::size_t kSerialPair = 14;
constexpr std::size_t kManufacturerPair = 16;

// Decoding works on a zero-filled 128-byte copy starting after the length and type bytes, so a
// descriptor may be at most 126 bytes and must end inside the block.
constexpr std::size_t kDecodeBufferSize = 128;
constexpr std::size_t kMaxDescriptorLength = kDecodeBufferSize - 2;

std::array<std::uint8_t, 2> addressBytes(std::uint32_t address) {
  const auto a = static_cast<std::uint16_t>(address);
  return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}

std::u16string decodeUtf16Le(const std::uint8_t* bytes, std::size_t count) {
  std::u16string text;
  text.reserve(count / 2);
  for (std::size_t i = 0; i + 1 < count; i += 2) {  // an odd last byte is dropped
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return text;
}

// The descriptor at (offset, length) of a camera's identity block, with its length clamped so
// that a broken or hostile camera cannot make us read outside the block or the buffer.
std::u16string descriptorText(const std::uint8_t* block, std::size_t pair) {
  const std::size_t offset = block[pair];
  if (offset == 0) return {};
  const std::size_t length =
      std::min({static_cast<std::size_t>(block[pair + 1]), kMaxDescriptorLength, kIdentityBlockSize - offset});
  std::array<std::uint8_t, kDecodeBufferSize> buffer{};
  std::memcpy(buffer.data(), block + offset, length);
  // The text starts after the length and type bytes and runs `length` bytes, so its last two
  // bytes come from the zero fill.
  return decodeUtf16Le(buffer.data() + 2, length);
}

void removeNuls(std::u16string& text) { text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end()); }

void removeAll(std::u16string& text, std::u16string_view word) {
  for (std::size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at))
    text.erase(at, word.size());
}

// Counts above 32 bytes: 32-byte pieces at A, A + 32, ..., then the last count mod 32 bytes,
// issued even when it is empty. The first failing piece's status is the result, so a partial
// transfer is never reported as a whole one.
template <typename Byte, typename Piece>
IOReturn inPieces(std::uint32_t address, std::uint32_t count, Byte* bytes, Piece piece) {
  const std::uint32_t pieces = count / kPiece;
  IOReturn firstFailure = camfw::usb::kIOReturnSuccess;
  for (std::uint32_t i = 0; i < pieces; ++i) {
    const IOReturn s = piece(address + i * kPiece, kPiece, bytes + i * kPiece);
    if (firstFailure == camfw::usb::kIOReturnSuccess) firstFailure = s;
  }
  const IOReturn last = piece(address + pieces * kPiece, count % kPiece, bytes + pieces * kPiece);
  return firstFailure != camfw::usb::kIOReturnSuccess ? firstFailure : last;
}

}  // namespace

// A read with a stop ends whatever transfer the bridge holds open without writing anything: the
// chip takes the pending address bytes, if any, as a random read. A write with a stop would
// instead store the pending bytes, at the pending address.
std::uint32_t kvHardwareLib::closeOpenTransfer() {
  if (!mTransferMayBeOpen) return camfw::usb::kIOReturnSuccess;
  std::uint8_t discarded = 0;
  const IOReturn status = usbreq_i2cRead(this, kEepromAddress, 1, &discarded);
  if (status == camfw::usb::kIOReturnSuccess) mTransferMayBeOpen = false;
  return status;
}

std::uint32_t kvHardwareLib::fEEPROMRead(std::uint32_t address, std::uint32_t bytes_count, std::uint8_t* bytes) {
  if (bytes_count > kPiece) {
    return inPieces(address, bytes_count, bytes,
                    [this](std::uint32_t a, std::uint32_t n, std::uint8_t* b) { return fEEPROMRead(a, n, b); });
  }
  std::lock_guard<std::mutex> lock(mEepromAccess);
  // After a lost data phase, a new address would join the old transfer and the chip would read
  // from the old address: the bytes would come back shifted, and the read would look fine.
  if (const IOReturn closed = closeOpenTransfer(); closed != camfw::usb::kIOReturnSuccess) return closed;
  const auto memoryAddress = addressBytes(address);
  // The address phase without a stop, so the read continues the same I2C transfer. A failed one
  // may still have reached the chip, so the transfer counts as open until a data phase ends it.
  mTransferMayBeOpen = true;
  const IOReturn status = usbreq_i2cWrite(this, kEepromAddress, 2, memoryAddress.data(), true);
  if (status != camfw::usb::kIOReturnSuccess) return status;
  const IOReturn read = usbreq_i2cRead(this, kEepromAddress, static_cast<int>(bytes_count), bytes);
  // An empty read sends no request and leaves the address phase open.
  if (read == camfw::usb::kIOReturnSuccess && bytes_count != 0) mTransferMayBeOpen = false;
  return read;
}

std::uint32_t kvHardwareLib::fEEPROMWrite(std::uint32_t address, std::uint32_t bytes_count, const std::uint8_t* bytes) {
  if (bytes_count > kPiece) {
    return inPieces(address, bytes_count, bytes,
                    [this](std::uint32_t a, std::uint32_t n, const std::uint8_t* b) { return fEEPROMWrite(a, n, b); });
  }
  if (bytes_count != 0 && bytes == nullptr) return camfw::usb::kIOReturnBadArgument;
  std::lock_guard<std::mutex> lock(mEepromAccess);
  // Appended to a transfer left open, the data would be stored at that transfer's address.
  if (const IOReturn closed = closeOpenTransfer(); closed != camfw::usb::kIOReturnSuccess) return closed;
  // One transfer of at most 34 bytes: the memory address, high byte first, then the data.
  std::array<std::uint8_t, 2 + kPiece> frame{};
  const auto memoryAddress = addressBytes(address);
  frame[0] = memoryAddress[0];
  frame[1] = memoryAddress[1];
  if (bytes_count != 0) std::memcpy(frame.data() + 2, bytes, bytes_count);
  return usbreq_i2cWrite(this, kEepromAddress, static_cast<int>(bytes_count + 2), frame.data(), false);
}

const std::uint8_t* kvHardwareLib::GetEeprom256Bytes() {
  std::lock_guard<std::mutex> lock(mIdentityLock);
  if (my256ByteData && my256ByteDataComplete) return my256ByteData->data();
  if (!my256ByteData) my256ByteData = std::make_unique<std::array<std::uint8_t, kIdentityBlockSize>>();
  // Only a block whose every piece was read twice alike is kept as the camera's identity. Any
  // other block is handed out all zero, so that no half-read or shifted text is ever shown,
  // and read again on the next call.
  std::array<std::uint8_t, kIdentityBlockSize> block{};
  my256ByteDataComplete =
      eeprom_readStable(this, kIdentityBlockStart, kIdentityBlockSize, block.data()) == camfw::usb::kIOReturnSuccess;
  if (!my256ByteDataComplete) block.fill(0);
  *my256ByteData = block;
  return my256ByteData->data();
}

bool kvHardwareLib::CopyEeprom256Bytes(std::uint8_t* out) {
  const std::uint8_t* block = GetEeprom256Bytes();
  std::lock_guard<std::mutex> lock(mIdentityLock);
  if (!my256ByteData || block != my256ByteData->data()) return false;  // torn down meanwhile
  std::memcpy(out, block, kIdentityBlockSize);
  return my256ByteDataComplete;
}

std::uint32_t kvHardwareLib::GetFirmwareVersion() {
  if (is_hxm4_hardware) return myHXM4_FW_Info.UserSpaceData.FirmwareVersion;
  std::array<std::uint8_t, 4> v{};
  if (fEEPROMRead(kVersionAddress, static_cast<std::uint32_t>(v.size()), v.data()) != camfw::usb::kIOReturnSuccess)
    return 0;
  return (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) | (std::uint32_t{v[2]} << 8) | v[3];
}

std::u16string kvHardwareLib::GetProductString() {
  std::u16string text = is_hxm4_hardware ? camfw::fwinfo::decodeUsbString(myHXM4_FW_Info.UserSpaceData.ProductString)
                                         : descriptorText(GetEeprom256Bytes(), kProductPair);
  removeNuls(text);
  removeAll(text, u"Audio");
  return text;
}

std::u16string kvHardwareLib::GetManufacturerString() {
  std::u16string text = is_hxm4_hardware ? camfw::fwinfo::decodeUsbString(myHXM4_FW_Info.UserSpaceData.VendorString)
                                         : descriptorText(GetEeprom256Bytes(), kManufacturerPair);
  removeNuls(text);
  return text;
}

std::u16string kvHardwareLib::GetSerialNumberString() {
  std::u16string text = is_hxm4_hardware ? camfw::fwinfo::decodeUsbString(myHXM4_FW_Info.UserSpaceData.SerialNumber)
                                         : descriptorText(GetEeprom256Bytes(), kSerialPair);
  removeNuls(text);
  return text;
}

std::uint32_t eeprom_readStable(kvHardwareLib* device, std::uint32_t address, std::uint32_t count,
                                std::uint8_t* bytes) {
  // Three reads that go through, to find two that agree: more would give two reads with the same
  // flipped bit more chances to agree. Reads lost on the way do not count among them, up to seven
  // reads in all: at 1 % lost requests a read fails about one time in forty, so a piece stays
  // unread about once in 10^9 and the identity block reads on a flaky bus.
  constexpr int kReads = 3;
  constexpr int kAttempts = 7;
  if (device == nullptr) return camfw::usb::kStatusNoInterfaceI2c;
  if (count != 0 && bytes == nullptr) return camfw::usb::kIOReturnBadArgument;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t n = std::min(count - done, kPiece);
    // A flipped bit or a shifted read is taken only if a second read returns the same bytes.
    std::array<std::array<std::uint8_t, kPiece>, kReads> reads{};
    int good = 0;
    bool agreed = false;
    IOReturn lastFailure = camfw::usb::kIOReturnIOError;  // reads that went through but disagreed
    for (int attempt = 0; attempt < kAttempts && good < kReads && !agreed; ++attempt) {
      std::array<std::uint8_t, kPiece>& piece = reads[static_cast<std::size_t>(good)];
      const IOReturn status = device->fEEPROMRead(address + done, n, piece.data());
      if (status != camfw::usb::kIOReturnSuccess) {
        lastFailure = status;
        continue;
      }
      for (int earlier = 0; earlier < good && !agreed; ++earlier) {
        agreed = std::memcmp(reads[static_cast<std::size_t>(earlier)].data(), piece.data(), n) == 0;
      }
      if (agreed) std::memcpy(bytes + done, piece.data(), n);
      ++good;
    }
    if (!agreed) return lastFailure;
    done += n;
  }
  return camfw::usb::kIOReturnSuccess;
}
