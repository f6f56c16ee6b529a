#pragma once
// The interface handle and interface number of a connected camera, and whether it is gone. The
// device connection sets them; the HID and I2C transports read them. Each camera's device access
// object has a connection of its own, and the transports on a thread talk through the one bound
// to that thread (the process's own when none is), so that cameras written side by side never
// see each other's interface or each other's removal. A transfer takes its own shared_ptr copy
// of the handle at its start, so a teardown on the main thread cannot free the interface object
// while a transfer on an update queue still uses it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "usb/UsbHost.h"

namespace camfw::usb {

class Connection {
 public:
  std::shared_ptr<UsbInterface> interfaceHandle();
  void setInterfaceHandle(std::shared_ptr<UsbInterface> handle);
  std::uint8_t interfaceNumber() const { return interfaceNumber_.load(); }
  void setInterfaceNumber(std::uint8_t number) { interfaceNumber_.store(number); }

  // The camera is gone: a request or an interface open said no-device, or a request found no
  // interface held. From then on the transports send nothing and fail at once, so that no poll
  // loop keeps knocking at a vanished camera until its time-outs. Setting a new (non-null)
  // interface handle clears it.
  bool cameraGone() const { return cameraGone_.load(); }
  // Marks the camera gone when `failed` is still the handle held (null: no handle held), so that a
  // late failure on an earlier camera's interface never stops the camera connected since. True for
  // the call that changed the state, so only that one logs it.
  bool setCameraGone(const UsbInterface* failed);
  // The serial flash may still be in an SPI transaction (chip select held) that a transfer meant
  // to end: a request of that transfer failed. The next transaction's bytes would reach the flash
  // as part of the old one (a read going on from the old address, a command byte programmed as
  // page data), so the SPI layer ends it first. Setting a new interface handle clears it.
  bool spiTransactionMayBeOpen() const { return spiTransactionMayBeOpen_.load(); }
  void setSpiTransactionMayBeOpen(bool open) { spiTransactionMayBeOpen_.store(open); }

 private:
  std::mutex mutex_;
  std::shared_ptr<UsbInterface> handle_;
  std::atomic<std::uint8_t> interfaceNumber_{0};
  std::atomic<bool> cameraGone_{false};
  std::atomic<bool> spiTransactionMayBeOpen_{false};
};

// The connection of the programs that talk to one camera at a time.
const std::shared_ptr<Connection>& processConnection();

// Binds a connection to the calling thread until the scope ends (then the one bound before comes
// back). A null connection leaves the binding as it is.
class ConnectionScope {
 public:
  explicit ConnectionScope(const std::shared_ptr<Connection>& connection);
  ~ConnectionScope();
  ConnectionScope(const ConnectionScope&) = delete;
  ConnectionScope& operator=(const ConnectionScope&) = delete;

 private:
  Connection* previous_;
  bool bound_;
};

// The connection the transports on this thread talk through.
Connection& currentConnection();

// The current connection's state, as the transports ask for it.
inline std::shared_ptr<UsbInterface> interfaceHandle() { return currentConnection().interfaceHandle(); }
inline void setInterfaceHandle(std::shared_ptr<UsbInterface> handle) {
  currentConnection().setInterfaceHandle(std::move(handle));
}
inline std::uint8_t interfaceNumber() { return currentConnection().interfaceNumber(); }
inline void setInterfaceNumber(std::uint8_t number) { currentConnection().setInterfaceNumber(number); }
inline bool cameraGone() { return currentConnection().cameraGone(); }
inline bool setCameraGone(const UsbInterface* failed) { return currentConnection().setCameraGone(failed); }

}  // namespace camfw::usb
