#include "usb/InterfaceHandle.h"

#include <utility>

namespace camfw::usb {
namespace {
thread_local Connection* tBound = nullptr;
}  // namespace

std::shared_ptr<UsbInterface> Connection::interfaceHandle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_;
}

void Connection::setInterfaceHandle(std::shared_ptr<UsbInterface> handle) {
  std::shared_ptr<UsbInterface> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared under the lock, so a transfer never sees the new handle with the old camera's state.
    if (handle) {
      cameraGone_.store(false);
      spiTransactionMayBeOpen_.store(false);
    }
    old = std::exchange(handle_, std::move(handle));
  }
  // `old` is released here, outside the lock; a transfer still holding it keeps it alive.
}

bool Connection::setCameraGone(const UsbInterface* failed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_.get() != failed) return false;
  return !cameraGone_.exchange(true);
}

const std::shared_ptr<Connection>& processConnection() {
  static const std::shared_ptr<Connection> connection = std::make_shared<Connection>();
  return connection;
}

ConnectionScope::ConnectionScope(const std::shared_ptr<Connection>& connection)
    : previous_(tBound), bound_(connection != nullptr) {
  if (bound_) tBound = connection.get();
}

ConnectionScope::~ConnectionScope() {
  if (bound_) tBound = previous_;
}

Connection& currentConnection() { return tBound ? *tBound : *processConnection(); }

}  // namespace camfw::usb
