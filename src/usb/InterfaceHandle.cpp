#include "usb/InterfaceHandle.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace camfw::usb {
namespace {
std::mutex gHandleMutex;
std::shared_ptr<UsbInterface> gHandle;
std::atomic<std::uint8_t> gInterfaceNumber{0};
std::atomic<bool> gCameraGone{false};
}  // namespace

std::shared_ptr<UsbInterface> interfaceHandle() {
  std::lock_guard<std::mutex> lock(gHandleMutex);
  return gHandle;
}

void setInterfaceHandle(std::shared_ptr<UsbInterface> handle) {
  std::shared_ptr<UsbInterface> old;
  {
    std::lock_guard<std::mutex> lock(gHandleMutex);
    // Cleared under the lock, so a transfer never sees the new handle with the old camera's state.
    if (handle) gCameraGone.store(false);
    old = std::exchange(gHandle, std::move(handle));
  }
  // `old` is released here, outside the lock; a transfer still holding it keeps it alive.
}

std::uint8_t interfaceNumber() { return gInterfaceNumber.load(); }
void setInterfaceNumber(std::uint8_t number) { gInterfaceNumber.store(number); }

bool cameraGone() { return gCameraGone.load(); }
bool setCameraGone(const UsbInterface* failed) {
  std::lock_guard<std::mutex> lock(gHandleMutex);
  if (gHandle.get() != failed) return false;
  return !gCameraGone.exchange(true);
}

}  // namespace camfw::usb
