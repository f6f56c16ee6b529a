#include "usb/libusb/LibusbHost.h"

#include <libusb.h>
#include <poll.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "usb/MainQueue.h"

namespace camfw::usb {
namespace {

constexpr std::uint8_t kHidInterfaceClass = 3;
// The interface of a serial-flash camera that carries the HID feature reports.
constexpr int kHidInterfaceNumber = 2;

std::string hex4(std::uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

std::string deviceNodePath(libusb_device* dev) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "/dev/bus/usb/%03u/%03u", static_cast<unsigned>(libusb_get_bus_number(dev)),
                static_cast<unsigned>(libusb_get_device_address(dev)));
  return buf;
}

std::string locationOf(libusb_device* dev) {
  std::string loc = std::to_string(libusb_get_bus_number(dev));
  std::uint8_t ports[8];
  int n = libusb_get_port_numbers(dev, ports, static_cast<int>(sizeof ports));
  for (int i = 0; i < n; ++i) {
    loc += (i == 0 ? "-" : ".");
    loc += std::to_string(ports[i]);
  }
  return loc;
}

// The serial-number text as the kernel read it at enumeration: no need to open the device, which
// this user may not be allowed to, nor to disturb a device that is no camera.
std::string serialOf(const std::string& location) {
  std::ifstream in("/sys/bus/usb/devices/" + location + "/serial");
  std::string serial;
  if (!in || !std::getline(in, serial)) return {};
  if (serial.size() > 126) serial.resize(126);  // a string descriptor holds at most 126 units
  return serial;
}

// The libusb context, shared by the host and every device and interface opened through it,
// so that libusb_exit runs only after the last of them is gone. It also owns the socket
// notifiers that bring libusb's file descriptors into the Qt event loop, the ids of the
// attached devices and the hotplug registration.
class Context : public std::enable_shared_from_this<Context> {
 public:
  explicit Context(libusb_context* ctx) : ctx_(ctx) {}
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  static std::shared_ptr<Context> create(std::string* error);

  libusb_context* raw() const { return ctx_; }

  // Devices known to the registry get one id per attachment; the registry holds a reference
  // on each libusb_device, so a pointer cannot be reused by a later attachment meanwhile.
  DeviceInfo infoFor(libusb_device* dev, bool markReported, bool* wasReported = nullptr);
  std::vector<DeviceInfo> listAttached(bool markReported, std::vector<libusb_device*>* devices);
  // Takes a device out of the registry; false when it was never reported to the watcher.
  bool forget(libusb_device* dev, DeviceInfo* info);

  // Event loop integration (main thread).
  void joinEventLoop();
  void resyncNotifiers();
  void addNotifier(int fd, short events);
  void removeNotifier(int fd);

  bool startWatching(UsbWatchCallbacks callbacks, std::vector<DeviceInfo>* alreadyAttached);
  void stopWatching();

 private:
  static void LIBUSB_CALL onPollfdAdded(int fd, short events, void* user);
  static void LIBUSB_CALL onPollfdRemoved(int fd, void* user);
  static int LIBUSB_CALL onHotplug(libusb_context* ctx, libusb_device* dev, libusb_hotplug_event event, void* user);
  void deliverHotplug(libusb_device* dev, libusb_hotplug_event event, std::uint64_t generation);

  libusb_context* ctx_;

  struct Known {
    libusb_device* dev;
    DeviceInfo info;
    bool reported;
  };
  std::mutex registryMutex_;
  std::vector<Known> known_;
  std::uint64_t nextId_ = 1;

  // Main thread only.
  bool joined_ = false;
  struct Watch {
    int fd;
    short events;
    QSocketNotifier* notifier;
  };
  std::vector<Watch> notifiers_;

  // Watching: the callbacks and the registration are touched on the main thread only; the
  // generation is read by hotplug callbacks on any thread so that events of an earlier
  // registration are dropped.
  UsbWatchCallbacks callbacks_;
  std::atomic<bool> watching_{false};
  libusb_hotplug_callback_handle hotplugHandle_ = 0;
  std::atomic<std::uint64_t> generation_{0};
};

std::shared_ptr<Context> Context::create(std::string* error) {
  libusb_context* ctx = nullptr;
  int r = libusb_init(&ctx);
  if (r < 0) {
    if (error) *error = std::string("libusb could not start: ") + libusb_strerror(r);
    return nullptr;
  }
  // The notifiers belong to the main thread; a context released elsewhere (the last transfer
  // of a camera removed during an update) is torn down there.
  std::shared_ptr<Context> c(new Context(ctx), [](Context* p) {
    if (isMainThread() || !QCoreApplication::instance()) {
      delete p;
    } else {
      postToMain([p] { delete p; });
    }
  });
  return c;
}

Context::~Context() {
  if (watching_) libusb_hotplug_deregister_callback(ctx_, hotplugHandle_);
  libusb_set_pollfd_notifiers(ctx_, nullptr, nullptr, nullptr);
  for (Watch& w : notifiers_) delete w.notifier;
  notifiers_.clear();
  for (Known& k : known_) libusb_unref_device(k.dev);
  known_.clear();
  libusb_exit(ctx_);
}

DeviceInfo Context::infoFor(libusb_device* dev, bool markReported, bool* wasReported) {
  std::lock_guard<std::mutex> lock(registryMutex_);
  for (Known& k : known_) {
    if (k.dev == dev) {
      if (wasReported) *wasReported = k.reported;
      if (markReported) k.reported = true;
      return k.info;
    }
  }
  if (wasReported) *wasReported = false;
  libusb_device_descriptor desc{};
  libusb_get_device_descriptor(dev, &desc);
  DeviceInfo info;
  // The bus and address in the upper bits keep ids readable in logs; the counter makes them
  // unique when a camera comes back at the same address.
  info.id = (static_cast<std::uint64_t>(libusb_get_bus_number(dev)) << 48) |
            (static_cast<std::uint64_t>(libusb_get_device_address(dev)) << 40) | nextId_++;
  info.vid = desc.idVendor;
  info.pid = desc.idProduct;
  info.location = locationOf(dev);
  info.bus = libusb_get_bus_number(dev);
  info.address = libusb_get_device_address(dev);
  info.serial = serialOf(info.location);
  known_.push_back(Known{libusb_ref_device(dev), info, markReported});
  return info;
}

std::vector<DeviceInfo> Context::listAttached(bool markReported, std::vector<libusb_device*>* devices) {
  libusb_device** list = nullptr;
  ssize_t n = libusb_get_device_list(ctx_, &list);
  std::vector<DeviceInfo> out;
  if (n < 0) return out;
  std::vector<libusb_device*> present(list, list + n);
  for (libusb_device* dev : present) {
    out.push_back(infoFor(dev, markReported));
    if (devices) devices->push_back(libusb_ref_device(dev));
  }
  // Devices that went away while nobody watched leave the registry here; while watching,
  // their removal event does it, so that it can still name the id of their arrival.
  if (!watching_.load()) {
    std::lock_guard<std::mutex> lock(registryMutex_);
    auto gone = std::remove_if(known_.begin(), known_.end(), [&](const Known& k) {
      if (std::find(present.begin(), present.end(), k.dev) != present.end()) return false;
      libusb_unref_device(k.dev);
      return true;
    });
    known_.erase(gone, known_.end());
  }
  libusb_free_device_list(list, 1);
  return out;
}

bool Context::forget(libusb_device* dev, DeviceInfo* info) {
  std::lock_guard<std::mutex> lock(registryMutex_);
  for (auto it = known_.begin(); it != known_.end(); ++it) {
    if (it->dev == dev) {
      bool reported = it->reported;
      *info = it->info;
      libusb_unref_device(it->dev);
      known_.erase(it);
      return reported;
    }
  }
  return false;
}

// --- Event loop -----------------------------------------------------------------------------

void Context::joinEventLoop() {
  if (joined_ || !isMainThread()) return;
  joined_ = true;
  libusb_set_pollfd_notifiers(ctx_, &Context::onPollfdAdded, &Context::onPollfdRemoved, this);
  resyncNotifiers();
}

void Context::addNotifier(int fd, short events) {
  QObject* app = QCoreApplication::instance();
  if (!app) return;
  std::weak_ptr<Context> weak = weak_from_this();
  auto make = [&](QSocketNotifier::Type type) {
    auto* n = new QSocketNotifier(static_cast<qintptr>(fd), type);
    QObject::connect(n, &QSocketNotifier::activated, app, [weak] {
      if (std::shared_ptr<Context> self = weak.lock()) {
        timeval zero{0, 0};
        libusb_handle_events_timeout_completed(self->ctx_, &zero, nullptr);
      }
    });
    notifiers_.push_back(Watch{fd, events, n});
  };
  if (events & POLLIN) make(QSocketNotifier::Read);
  if (events & POLLOUT) make(QSocketNotifier::Write);
  if (events & POLLPRI) make(QSocketNotifier::Exception);
}

void Context::removeNotifier(int fd) {
  auto gone = std::remove_if(notifiers_.begin(), notifiers_.end(), [fd](const Watch& w) {
    if (w.fd != fd) return false;
    // It may be the notifier whose activation is running right now.
    w.notifier->setEnabled(false);
    w.notifier->deleteLater();
    return true;
  });
  notifiers_.erase(gone, notifiers_.end());
}

void Context::resyncNotifiers() {
  if (!joined_) return;
  const libusb_pollfd** fds = libusb_get_pollfds(ctx_);
  std::vector<std::pair<int, short>> wanted;
  for (const libusb_pollfd** p = fds; p && *p; ++p) wanted.emplace_back((*p)->fd, (*p)->events);
  libusb_free_pollfds(fds);
  std::vector<int> stale;
  for (const Watch& w : notifiers_) {
    if (std::find(wanted.begin(), wanted.end(), std::make_pair(w.fd, w.events)) == wanted.end()) {
      stale.push_back(w.fd);
    }
  }
  for (int fd : stale) removeNotifier(fd);
  for (const auto& [fd, events] : wanted) {
    bool have = std::any_of(notifiers_.begin(), notifiers_.end(), [fd = fd](const Watch& w) { return w.fd == fd; });
    if (!have) addNotifier(fd, events);
  }
}

void LIBUSB_CALL Context::onPollfdAdded(int fd, short events, void* user) {
  auto* self = static_cast<Context*>(user);
  if (isMainThread()) {
    self->removeNotifier(fd);
    self->addNotifier(fd, events);
    return;
  }
  // Notifiers live on the main thread; it reads the current set from libusb when it gets there.
  if (std::shared_ptr<Context> strong = self->weak_from_this().lock()) {
    postToMain([strong] { strong->resyncNotifiers(); });
  }
}

void LIBUSB_CALL Context::onPollfdRemoved(int fd, void* user) {
  auto* self = static_cast<Context*>(user);
  if (isMainThread()) {
    self->removeNotifier(fd);
    return;
  }
  if (std::shared_ptr<Context> strong = self->weak_from_this().lock()) {
    postToMain([strong] { strong->resyncNotifiers(); });
  }
}

// --- Watching -------------------------------------------------------------------------------

int LIBUSB_CALL Context::onHotplug(libusb_context*, libusb_device* dev, libusb_hotplug_event event, void* user) {
  // This runs inside libusb's event handling, on whichever thread handles events (possibly a
  // synchronous transfer on the update thread): take a reference and hand the rest to the
  // main thread.
  auto* self = static_cast<Context*>(user);
  std::shared_ptr<Context> strong = self->weak_from_this().lock();
  if (!strong) return 0;
  std::uint64_t generation = self->generation_.load();
  libusb_ref_device(dev);
  postToMain([strong, dev, event, generation] { strong->deliverHotplug(dev, event, generation); });
  return 0;
}

void Context::deliverHotplug(libusb_device* dev, libusb_hotplug_event event, std::uint64_t generation) {
  bool current = watching_ && generation == generation_.load();
  if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
    if (current) {
      bool wasReported = false;
      DeviceInfo info = infoFor(dev, true, &wasReported);
      // A camera that arrived while watching started is already in the list startWatching gave.
      if (!wasReported && callbacks_.added) {
        UsbWatchCallbacks cb = callbacks_;
        libusb_unref_device(dev);
        cb.added({info});
        return;
      }
    }
  } else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
    DeviceInfo info;
    bool reported = forget(dev, &info);
    if (current && reported && callbacks_.removed) {
      UsbWatchCallbacks cb = callbacks_;
      libusb_unref_device(dev);
      cb.removed({info});
      return;
    }
  }
  libusb_unref_device(dev);
}

bool Context::startWatching(UsbWatchCallbacks callbacks, std::vector<DeviceInfo>* alreadyAttached) {
  if (alreadyAttached) alreadyAttached->clear();
  // Events are delivered through the main thread's event loop; without one nothing arrives.
  if (!QCoreApplication::instance() || !isMainThread()) return false;
  if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
    if (alreadyAttached) *alreadyAttached = listAttached(false, nullptr);
    return false;
  }
  stopWatching();
  joinEventLoop();
  callbacks_ = std::move(callbacks);
  ++generation_;
  // Register first and list afterwards: a camera plugged in between is in the list, and its
  // arrival event is then dropped as already reported.
  int r = libusb_hotplug_register_callback(
      ctx_, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
      static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
      &Context::onHotplug, this, &hotplugHandle_);
  if (r != LIBUSB_SUCCESS) {
    callbacks_ = {};
    if (alreadyAttached) *alreadyAttached = listAttached(false, nullptr);
    return false;
  }
  watching_ = true;
  std::vector<DeviceInfo> now = listAttached(true, nullptr);
  if (alreadyAttached) *alreadyAttached = std::move(now);
  return true;
}

void Context::stopWatching() {
  if (!watching_) return;
  libusb_hotplug_deregister_callback(ctx_, hotplugHandle_);
  watching_ = false;
  ++generation_;
  callbacks_ = {};
}

// --- Devices and interfaces -----------------------------------------------------------------

// One open device handle. Interfaces of a device share it; it closes with the last of them.
class Handle {
 public:
  Handle(std::shared_ptr<Context> ctx, libusb_device_handle* h, DeviceInfo info)
      : ctx_(std::move(ctx)), h_(h), info_(std::move(info)) {}
  ~Handle() { libusb_close(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  libusb_device_handle* raw() const { return h_; }
  libusb_device* device() const { return libusb_get_device(h_); }
  const DeviceInfo& info() const { return info_; }

  // Claims are counted, so that a request on the main thread and one on the update queue to
  // the same interface do not release it under each other.
  int claim(int iface) {
    std::lock_guard<std::mutex> lock(claimMutex_);
    int& count = claims_[iface];
    if (count == 0) {
      int r = libusb_claim_interface(h_, iface);
      if (r < 0) return r;
    }
    ++count;
    return 0;
  }
  void release(int iface) {
    std::lock_guard<std::mutex> lock(claimMutex_);
    int& count = claims_[iface];
    if (count > 0 && --count == 0) libusb_release_interface(h_, iface);
  }

  // The connection of a camera: while any interface object of the device lives, the kernel's
  // HID driver is kept off interface 2 so that its feature reports can be claimed.
  class Connection {
   public:
    explicit Connection(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {
      if (handle_->hasHidInterface2() && libusb_kernel_driver_active(handle_->raw(), kHidInterfaceNumber) == 1) {
        detached_ = libusb_detach_kernel_driver(handle_->raw(), kHidInterfaceNumber) == 0;
      }
    }
    ~Connection() {
      if (detached_) libusb_attach_kernel_driver(handle_->raw(), kHidInterfaceNumber);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

   private:
    std::shared_ptr<Handle> handle_;
    bool detached_ = false;
  };

  std::shared_ptr<Connection> connect(const std::shared_ptr<Handle>& self) {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    std::shared_ptr<Connection> c = connection_.lock();
    if (!c) {
      c = std::make_shared<Connection>(self);
      connection_ = c;
    }
    return c;
  }

  bool hasHidInterface2() const {
    libusb_config_descriptor* cfg = nullptr;
    if (libusb_get_active_config_descriptor(device(), &cfg) != 0 || !cfg) return false;
    bool found = false;
    for (int i = 0; i < cfg->bNumInterfaces && !found; ++i) {
      const libusb_interface& itf = cfg->interface[i];
      for (int a = 0; a < itf.num_altsetting; ++a) {
        const libusb_interface_descriptor& d = itf.altsetting[a];
        if (d.bInterfaceNumber == kHidInterfaceNumber && d.bInterfaceClass == kHidInterfaceClass) found = true;
      }
    }
    libusb_free_config_descriptor(cfg);
    return found;
  }

 private:
  std::shared_ptr<Context> ctx_;  // outlives the handle: libusb_exit comes after libusb_close
  libusb_device_handle* h_;
  DeviceInfo info_;
  std::mutex claimMutex_;
  std::map<int, int> claims_;
  std::mutex connectionMutex_;
  std::weak_ptr<Connection> connection_;
};

class LibusbInterface final : public UsbInterface {
 public:
  LibusbInterface(std::shared_ptr<Handle> handle, std::shared_ptr<Handle::Connection> connection, InterfaceDesc desc)
      : handle_(std::move(handle)), connection_(std::move(connection)), desc_(desc) {}

  // Opening an interface is bookkeeping only: a request claims the interface it addresses.
  // Opens are counted, so that a request on the main thread and one on the update queue do not
  // close the interface under each other.
  IOReturn USBInterfaceOpen() override {
    opens_.fetch_add(1);
    return kIOReturnSuccess;
  }
  IOReturn USBInterfaceClose() override {
    int n = opens_.load();
    while (n > 0 && !opens_.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? kIOReturnSuccess : kIOReturnNotOpen;
  }

  IOReturn ControlRequestTO(std::uint8_t pipeRef, IOUSBDevRequestTO* req) override {
    if (!req || pipeRef != 0) return kIOReturnBadArgument;
    req->wLenDone = 0;
    // As on the other hosts, a request goes only through an opened interface.
    if (opens_.load() == 0) return kIOReturnNotOpen;
    if (req->wLength > 0 && !req->pData) return kIOReturnBadArgument;
    const bool toInterface = (req->bmRequestType & 0x1F) == LIBUSB_RECIPIENT_INTERFACE;
    const bool in = (req->bmRequestType & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
    const int iface = req->wIndex & 0xFF;
    // Linux lets a program send a request to an interface only while it has claimed it.
    if (toInterface) {
      int r = handle_->claim(iface);
      if (r < 0) return mapLibusbError(r);
    }
    // The transfer runs on a buffer of its own: a failed read leaves the caller's bytes as
    // they were, and a short one changes only the bytes that came.
    std::vector<unsigned char> buf(req->wLength);
    if (!in && req->wLength > 0) std::memcpy(buf.data(), req->pData, req->wLength);
    unsigned int timeout = std::max(req->completionTimeout, req->noDataTimeout);
    int r = libusb_control_transfer(handle_->raw(), req->bmRequestType, req->bRequest, req->wValue, req->wIndex,
                                    buf.data(), req->wLength, timeout);
    if (toInterface) handle_->release(iface);
    if (r < 0) return mapLibusbError(r);
    req->wLenDone = static_cast<std::uint32_t>(r);
    if (in && r > 0) std::memcpy(req->pData, buf.data(), static_cast<std::size_t>(r));
    return kIOReturnSuccess;
  }

  InterfaceDesc descriptor() const override { return desc_; }

 private:
  std::shared_ptr<Handle> handle_;
  std::shared_ptr<Handle::Connection> connection_;
  InterfaceDesc desc_;
  std::atomic<int> opens_{0};
};

bool matches(std::uint16_t want, std::uint8_t have) { return want == kUSBAnyValue || want == have; }

class LibusbDevice final : public UsbDevice {
 public:
  explicit LibusbDevice(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {}

  DeviceInfo info() const override { return handle_->info(); }

  IOReturn CreateInterfaceIterator(const InterfaceFind& find, std::vector<InterfaceDesc>* out) override {
    if (!out) return kIOReturnBadArgument;
    out->clear();
    libusb_config_descriptor* cfg = nullptr;
    int r = libusb_get_active_config_descriptor(handle_->device(), &cfg);
    if (r < 0) return mapLibusbError(r);
    for (int i = 0; i < cfg->bNumInterfaces; ++i) {
      const libusb_interface& itf = cfg->interface[i];
      if (itf.num_altsetting < 1) continue;
      // An interface is seen in its current setting, the first one after configuration.
      const libusb_interface_descriptor& d = itf.altsetting[0];
      if (matches(find.bInterfaceClass, d.bInterfaceClass) && matches(find.bInterfaceSubClass, d.bInterfaceSubClass) &&
          matches(find.bInterfaceProtocol, d.bInterfaceProtocol) &&
          matches(find.bAlternateSetting, d.bAlternateSetting)) {
        out->push_back(InterfaceDesc{d.bInterfaceNumber, d.bAlternateSetting, d.bInterfaceClass, d.bInterfaceSubClass,
                                     d.bInterfaceProtocol});
      }
    }
    libusb_free_config_descriptor(cfg);
    return kIOReturnSuccess;
  }

  IOReturn CreateInterface(const InterfaceDesc& desc, std::shared_ptr<UsbInterface>* out) override {
    if (!out) return kIOReturnBadArgument;
    out->reset();
    std::vector<InterfaceDesc> all;
    IOReturn st = CreateInterfaceIterator(InterfaceFind{}, &all);
    if (st != kIOReturnSuccess) return st;
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const InterfaceDesc& d) { return d.bInterfaceNumber == desc.bInterfaceNumber; });
    if (it == all.end()) return kIOReturnNotFound;
    *out = std::make_shared<LibusbInterface>(handle_, handle_->connect(handle_), *it);
    return kIOReturnSuccess;
  }

 private:
  std::shared_ptr<Handle> handle_;
};

class LibusbHost final : public UsbHost {
 public:
  explicit LibusbHost(std::shared_ptr<Context> ctx) : ctx_(std::move(ctx)) {
    if (QCoreApplication::instance() && isMainThread()) ctx_->joinEventLoop();
  }
  ~LibusbHost() override {
    if (isMainThread() || !QCoreApplication::instance()) ctx_->stopWatching();
  }
  LibusbHost(const LibusbHost&) = delete;
  LibusbHost& operator=(const LibusbHost&) = delete;

  std::vector<DeviceInfo> attachedDevices() override { return ctx_->listAttached(false, nullptr); }

  IOReturn openDevice(std::uint16_t vid, std::uint16_t pid, std::shared_ptr<UsbDevice>* out,
                      std::string* why) override {
    return openFirst([&](const DeviceInfo& info) { return info.vid == vid && info.pid == pid; },
                     "no USB device " + hex4(vid) + ":" + hex4(pid) + " is attached", out, why);
  }

  IOReturn openAttached(const DeviceInfo& device, std::shared_ptr<UsbDevice>* out, std::string* why) override {
    return openFirst([&](const DeviceInfo& info) { return info.id == device.id; },
                     "the USB device " + hex4(device.vid) + ":" + hex4(device.pid) + " at " + device.location +
                         " is no longer attached",
                     out, why);
  }

  bool startWatching(UsbWatchCallbacks callbacks, std::vector<DeviceInfo>* alreadyAttached) override {
    return ctx_->startWatching(std::move(callbacks), alreadyAttached);
  }
  void stopWatching() override { ctx_->stopWatching(); }

 private:
  // Opens the first attached device `wanted` accepts; `absent` says why when none is attached.
  template <typename Wanted>
  IOReturn openFirst(Wanted wanted, std::string absent, std::shared_ptr<UsbDevice>* out, std::string* why) {
    if (out) out->reset();
    std::vector<libusb_device*> devices;
    std::vector<DeviceInfo> infos = ctx_->listAttached(false, &devices);
    IOReturn status = kIOReturnNoDevice;
    std::string reason = std::move(absent);
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (!wanted(infos[i])) continue;
      const std::string ids = hex4(infos[i].vid) + ":" + hex4(infos[i].pid);
      libusb_device_handle* h = nullptr;
      int r = libusb_open(devices[i], &h);
      if (r == 0) {
        if (out)
          *out = std::make_shared<LibusbDevice>(std::make_shared<Handle>(ctx_, h, infos[i]));
        else
          libusb_close(h);
        status = kIOReturnSuccess;
      } else {
        status = mapLibusbError(r);
        if (r == LIBUSB_ERROR_ACCESS) {
          std::string node = deviceNodePath(devices[i]);
          reason = "permission denied: this user may not open " + node + " (USB device " + ids +
                   "). Install the udev rule 70-camfw.rules into /etc/udev/rules.d/, run "
                   "'udevadm control --reload' and re-plug the camera, or run as root.";
        } else {
          reason = "cannot open USB device " + ids + " at " + deviceNodePath(devices[i]) + ": " + libusb_strerror(r);
        }
      }
      break;
    }
    for (libusb_device* d : devices) libusb_unref_device(d);
    if (status != kIOReturnSuccess && why) *why = reason;
    return status;
  }

  std::shared_ptr<Context> ctx_;
};

}  // namespace

std::shared_ptr<UsbHost> makeLibusbHost(std::string* error) {
  std::shared_ptr<Context> ctx = Context::create(error);
  if (!ctx) return nullptr;
  return std::make_shared<LibusbHost>(std::move(ctx));
}

}  // namespace camfw::usb
