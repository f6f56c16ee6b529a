#pragma once
// The device access object: opens a camera by vendor and product id, holds what the transports
// need, recognises the serial-flash family, and gives EEPROM access and the camera's identity.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "package/FirmwareInfo.h"
#include "sflash/SflashHeader.h"
#include "usb/InterfaceHandle.h"
#include "usb/UsbHost.h"

// The layout of an EEPROM camera's memory, shared by the access object, the update and the
// commands that read it back.
namespace camfw::eeprom {
inline constexpr std::uint32_t kIdentityStart = 0x64;                            // the camera's own identity block ...
inline constexpr std::uint32_t kIdentitySize = 256;                              // ... which an update never replaces
inline constexpr std::uint32_t kAfterIdentity = kIdentityStart + kIdentitySize;  // 356
// The first four bytes, written last: they make the image whole.
inline constexpr std::array<std::uint8_t, 4> kImageHeader = {0x26, 0x00, 0x03, 0x00};
inline constexpr std::uint32_t kPiece = 32;             // bytes per EEPROM transfer: each fits one request
inline constexpr std::uint32_t kVersionAddress = 0x60;  // four bytes, most significant first

// The firmware version an EEPROM image carries; 0 for an image too short to hold one.
inline std::uint32_t imageVersion(const std::vector<std::uint8_t>& image) {
  if (image.size() < kVersionAddress + 4) return 0;
  std::uint32_t version = 0;
  for (std::uint32_t i = 0; i < 4; ++i) version = (version << 8) | image[kVersionAddress + i];
  return version;
}
}  // namespace camfw::eeprom

class kvHardwareLib {
 public:
  kvHardwareLib();  // init; talks through the process's connection
  // Talks through a connection of its own, for a program that works on several cameras at once.
  explicit kvHardwareLib(std::shared_ptr<camfw::usb::Connection> connection);
  ~kvHardwareLib();
  kvHardwareLib(const kvHardwareLib&) = delete;
  kvHardwareLib& operator=(const kvHardwareLib&) = delete;

  // Connection
  [[nodiscard]] bool initDevice(std::uint32_t VID, std::uint32_t PID, std::uint16_t interfaceClass);
  // The same for exactly this attachment: with several cameras of the same ids attached, the one
  // that arrived (or was chosen) is the one opened.
  [[nodiscard]] bool initDevice(const camfw::usb::DeviceInfo& device, std::uint16_t interfaceClass);
  std::shared_ptr<camfw::usb::UsbInterface> GetUSBInterfaceInterfaceHandle();
  // The connection the transports use for this camera; an update queue binds it to its thread.
  const std::shared_ptr<camfw::usb::Connection>& connection() const { return mConnection; }
  std::uint8_t isHXM4Hardware() const { return is_hxm4_hardware; }
  std::uint16_t GetVendorID() const { return mVid; }
  std::uint16_t GetProductID() const { return mPid; }
  void custom_dealloc();

  // The serial-flash family: the chip id byte, asked again; flash content read until two reads
  // agree (false when they never did or a request failed).
  [[nodiscard]] camfw::usb::IOReturn readChipID(std::uint8_t* chipID);
  [[nodiscard]] bool readFlash(std::uint32_t address, std::uint32_t length, std::uint8_t* out);

  // EEPROM and identity
  [[nodiscard]] std::uint32_t fEEPROMRead(std::uint32_t address, std::uint32_t bytes_count, std::uint8_t* bytes);
  [[nodiscard]] std::uint32_t fEEPROMWrite(std::uint32_t address, std::uint32_t bytes_count, const std::uint8_t* bytes);
  // The identity block, each 32-byte piece read until two reads agree (at most three reads that
  // go through, seven with the lost ones). A block that could not be read so is handed out all
  // zero, and read again on the next call.
  const std::uint8_t* GetEeprom256Bytes();
  // Copies the identity block (read as GetEeprom256Bytes reads it) into `out`, 256 bytes. False
  // when it could not be read with two agreeing reads of every piece: an update must never write
  // zeros, or bytes a lost request shifted, over the camera's own identity block. Safe against
  // a teardown on another thread.
  [[nodiscard]] bool CopyEeprom256Bytes(std::uint8_t* out);
  std::uint32_t GetFirmwareVersion();
  std::u16string GetProductString();
  std::u16string GetManufacturerString();
  std::u16string GetSerialNumberString();

  const HXM4_FW_INFO& firmwareInfo() const { return myHXM4_FW_Info; }
  // What the serial-flash camera's header read gave when it was opened (Unreadable for a
  // device that is not a serial-flash camera).
  SflashHeaderState firmwareHeaderState() const { return myHeaderState; }
  // The flash's first bytes, the unit an update writes last, as the header read found them.
  const std::array<std::uint8_t, kSflashBootUnit>& bootUnit() const { return myBootUnit; }
  // The status of the chip-id exchange when the device was opened: a stall means the device
  // is no serial-flash camera, any other failure that the camera could not be asked.
  camfw::usb::IOReturn chipExchangeStatus() const { return myChipExchangeStatus; }
  // The exchange went out and was lost (timed out, not answered, an I/O error): the device may
  // well be a serial-flash camera that could not be asked. A refusal says it is none.
  bool chipExchangeLost() const {
    return myChipExchangeStatus == camfw::usb::kIOReturnTimeout ||
           myChipExchangeStatus == camfw::usb::kIOReturnNotResponding ||
           myChipExchangeStatus == camfw::usb::kIOReturnIOError;
  }

  std::mutex mLock;  // makes each I2C transfer whole

  // Times the chip-id exchange is asked while it is lost on the way (not while it is refused).
  static constexpr int kChipExchangeAttempts = 7;

 private:
  std::unique_ptr<std::array<std::uint8_t, 256>> my256ByteData;  // identity block, read once per camera
  bool my256ByteDataComplete = false;                            // every piece was read; a partial block is read again
  std::mutex mIdentityLock;  // guards the block between the update queue and a teardown
  // An EEPROM read is two I2C transfers: the address without a stop, then the data. Until the
  // data phase has ended the transfer, the bridge holds it open, and the next address would be
  // appended to it: the chip would take the old address. Set from the address phase on; cleared
  // once the data phase went through.
  std::atomic<bool> mTransferMayBeOpen{false};
  std::mutex mEepromAccess;                         // keeps the address and data phases of one access together
  [[nodiscard]] std::uint32_t closeOpenTransfer();  // under mEepromAccess
  [[nodiscard]] bool connect(camfw::usb::IOReturn opened, const std::shared_ptr<camfw::usb::UsbDevice>& device,
                             const std::string& why, std::uint16_t VID, std::uint16_t PID,
                             std::uint16_t interfaceClass);
  std::uint16_t mPid = 0;
  std::uint16_t mVid = 0;
  std::uint8_t is_hxm4_hardware = 0;
  HXM4_FW_INFO myHXM4_FW_Info{};
  SflashHeaderState myHeaderState = SflashHeaderState::Unreadable;
  std::array<std::uint8_t, kSflashBootUnit> myBootUnit{};
  camfw::usb::IOReturn myChipExchangeStatus = camfw::usb::kIOReturnNotOpen;
  std::shared_ptr<camfw::usb::UsbDevice> mDevice;  // the matched device, kept while connected
  std::shared_ptr<camfw::usb::Connection> mConnection;
};

// I2C over vendor control requests (the device object gives its lock and interface handle).
[[nodiscard]] std::uint32_t usbreq_i2cWrite(kvHardwareLib* device, int address, int count, const std::uint8_t* bytes,
                                            bool noStop);
[[nodiscard]] std::uint32_t usbreq_i2cRead(kvHardwareLib* device, int address, int count, std::uint8_t* buffer);

// Reads `count` bytes of the EEPROM from `address` in 32-byte pieces, each read until two reads
// agree: at most three reads that go through, seven with the lost ones, per piece. 0 when every
// piece was read so; otherwise the last failure's status, or kIOReturnIOError when the reads went
// through but never agreed. The buffer's content is then undefined.
[[nodiscard]] std::uint32_t eeprom_readStable(kvHardwareLib* device, std::uint32_t address, std::uint32_t count,
                                              std::uint8_t* bytes);
