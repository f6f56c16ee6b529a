/*
 * Emulates usbfs device nodes inside a umockdev testbed, so that libusb in the same process can
 * enumerate simulated USB devices and run control transfers on them. Adding a device publishes its
 * sysfs record and attaches an ioctl handler that a dedicated GLib thread serves. A submitted URB
 * becomes a call to the device's handler; its address then waits in one queue until it is reaped,
 * or in another until it is discarded. Test code inspects and steers the same per-device state
 * from its own thread, under that device's mutex, using the index returned when the device was
 * added.
 */
#include "UsbfsEmulator.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "sim/SimCamera.h"
#include "usb/HandOff.h"

namespace camfw::testing {

// The switch has no default label, so a compiler that checks enum switches can point at a missing
// enumerator; a value outside the enum falls through to "?".
const char* kindName(UsbfsOp::Kind kind) {
  switch (kind) {
    case UsbfsOp::Kind::GetCapabilities:
      return "GetCapabilities";
    case UsbfsOp::Kind::GetDriver:
      return "GetDriver";
    case UsbfsOp::Kind::DetachDriver:
      return "DetachDriver";
    case UsbfsOp::Kind::AttachDriver:
      return "AttachDriver";
    case UsbfsOp::Kind::DisconnectClaim:
      return "DisconnectClaim";
    case UsbfsOp::Kind::Claim:
      return "Claim";
    case UsbfsOp::Kind::Release:
      return "Release";
    case UsbfsOp::Kind::Control:
      return "Control";
    case UsbfsOp::Kind::Discard:
      return "Discard";
    case UsbfsOp::Kind::Other:
      return "Other";
  }
  return "?";
}

// State of one emulated device, shared by the test's thread and the ioctl thread. The mutex guards
// ops, drivers, done, pending and hold; the description and interfaces are filled before the ioctl
// handler is attached and only read afterwards.
struct UsbfsEmulator::Node {
  EmulatedDeviceSpec description;
  int devnum = 0;
  std::string syspath;
  std::string node;  // /dev/bus/usb/BBB/DDD
  UMockdevIoctlBase* handler = nullptr;
  bool removed = false;

  mutable std::mutex mutex;
  std::vector<UsbfsOp> ops;
  std::set<int> interfaces;            // interface numbers of the configuration
  // A missing entry and an empty string both mean that no driver is bound.
  std::map<int, std::string> drivers;  // bound kernel drivers; "usbfs" while claimed
  std::deque<gulong> done;             // URBs ready to be reaped (client addresses)
  std::vector<gulong> pending;         // URBs held until discarded
  bool hold = false;

  // Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold it.
  void log(UsbfsOp op) {
    std::lock_guard<std::mutex> lock(mutex);
    ops.push_back(op);
  }
};

struct UsbfsEmulator::Impl {
  UMockdevTestbed* testbed = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  // Held by pointer because each ioctl handler keeps the raw address of its Node, which must not
  // move when the vector grows.
  std::vector<std::unique_ptr<Node>> nodes;
  // Counts up across all buses and is never reused, so node paths stay unique even after a
  // removal.
  int nextDevnum = 2;
};

namespace {

// Resolves the pointer at `offset` of `data` into `len` bytes of the client's memory.
UMockdevIoctlData* resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t len) {
  GError* error = nullptr;
  UMockdevIoctlData* out = umockdev_ioctl_data_resolve(data, offset, len, &error);
  // The error text is dropped; callers see failure only as a null result. A non-null result is a
  // reference that the caller has to unref.
  if (error) g_error_free(error);
  return out;
}

// Copying with memcpy avoids any demand on the alignment of the byte buffer.
template <typename T>
T readAt(const guint8* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void writeAt(guint8* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// URB status is a negative errno, as in the kernel. A timeout does not get here from
// submitControl, which holds such an URB back instead.
int urbStatusFor(usb::IOReturn st) {
  switch (st) {
    case usb::kIOReturnSuccess:
      return 0;
    case usb::kIOUSBPipeStalled:
      return -EPIPE;
    case usb::kIOReturnNoDevice:
      return -ESHUTDOWN;
    default:
      return -EPROTO;
  }
}

// One control URB: the setup packet, then the data stage.
void submitControl(UsbfsEmulator::Node* n, UMockdevIoctlData* urbData, UsbfsOp* op, long* result, int* err) {
  auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
  // The client's address is the URB's identity: reaping hands it back and discarding looks it up.
  const gulong urbAddr = urbData->client_addr;
  // The buffer starts with the 8-byte setup packet, so anything shorter cannot be parsed. This and
  // the two failures below make the submit ioctl itself fail, and nothing is queued to reap.
  if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < 8) {
    *result = -1;
    *err = EINVAL;
    return;
  }
  // A device without a plugged callback counts as present.
  if (n->description.plugged && !n->description.plugged()) {
    *result = -1;
    *err = ENODEV;
    return;
  }
  UMockdevIoctlData* buf =
      resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb->buffer_length));
  if (!buf) {
    *result = -1;
    *err = EFAULT;
    return;
  }
  const guint8* setup = buf->data;
  usb::IOUSBDevRequestTO req;
  req.bmRequestType = setup[0];
  req.bRequest = setup[1];
  // Setup fields are little-endian: bytes 0x34 0x12 give 0x1234.
  req.wValue = static_cast<std::uint16_t>(setup[2] | (setup[3] << 8));
  req.wIndex = static_cast<std::uint16_t>(setup[4] | (setup[5] << 8));
  req.wLength = static_cast<std::uint16_t>(setup[6] | (setup[7] << 8));
  op->bmRequestType = req.bmRequestType;
  op->bRequest = req.bRequest;
  op->wValue = req.wValue;
  op->wIndex = req.wIndex;
  op->wLength = req.wLength;
  // Bounded by both the request and the buffer: wLength 64 with buffer_length 40 gives 32 bytes.
  // The check above keeps the subtraction from wrapping.
  std::size_t dataLen = std::min<std::size_t>(req.wLength, static_cast<std::size_t>(urb->buffer_length) - 8);
  // The handler works on a copy, so the client's buffer changes only after a successful
  // device-to-host transfer.
  std::vector<std::uint8_t> data(buf->data + 8, buf->data + 8 + dataLen);
  req.pData = data.empty() ? nullptr : data.data();
  // Called without the mutex, so a slow handler does not block readers of the log or driver state.
  // With no handler the request stalls, which the host sees as -EPIPE.
  usb::IOReturn st = n->description.handler ? n->description.handler(req) : usb::kIOUSBPipeStalled;

  bool held;
  {
    std::lock_guard<std::mutex> lock(n->mutex);
    // The handler has already run by now, so a held request still had its effect on the device;
    // only its completion is kept back.
    held = n->hold || st == usb::kIOReturnTimeout;
  }
  if (held) {
    // Written now, seen by the host only when it reaps the URB after discarding it.
    urb->status = -ENOENT;
    urb->actual_length = 0;
    // The status is written before the address is queued, because a discard moves the address to
    // done without touching the URB again.
    std::lock_guard<std::mutex> lock(n->mutex);
    n->pending.push_back(urbAddr);
  } else {
    urb->status = urbStatusFor(st);
    urb->actual_length = 0;
    if (st == usb::kIOReturnSuccess) {
      // A handler may deliver fewer bytes than asked for (a short transfer) by saying so.
      std::size_t actual = dataLen;
      // A wLenDone of 0 is taken as not reported. With 64 bytes asked for, 18 gives a transfer of
      // 18, while 0 or 64 gives the full 64.
      if ((req.bmRequestType & 0x80) && req.wLenDone > 0 && req.wLenDone < dataLen) actual = req.wLenDone;
      urb->actual_length = static_cast<int>(actual);
      dataLen = actual;
      if (req.bmRequestType & 0x80) std::memcpy(buf->data + 8, data.data(), dataLen);
    }
    std::lock_guard<std::mutex> lock(n->mutex);
    n->done.push_back(urbAddr);
  }
  g_object_unref(buf);
  *result = 0;
}

// Answers one ioctl on the handler thread. Each branch sets result and err, where -1 with an errno
// makes the client's call fail, and the request is completed once before returning TRUE to mark it
// handled. The user pointer is the Node that add() connected. Locks live inside the branches, so
// the mutex is free again when log() takes it at the end.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
  auto* n = static_cast<UsbfsEmulator::Node*>(user);
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  UsbfsOp op;
  op.request = request;
  long result = 0;
  int err = 0;

  if (request == USBDEVFS_GET_CAPABILITIES) {
    op.kind = UsbfsOp::Kind::GetCapabilities;
    if (UMockdevIoctlData* caps = resolve(arg, 0, sizeof(std::uint32_t))) {
      // Zero advertises no optional usbfs feature to libusb.
      writeAt<std::uint32_t>(caps->data, 0);
      g_object_unref(caps);
    }
  } else if (request == USBDEVFS_GETDRIVER) {
    op.kind = UsbfsOp::Kind::GetDriver;
    if (UMockdevIoctlData* gd = resolve(arg, 0, sizeof(usbdevfs_getdriver))) {
      auto* g = reinterpret_cast<usbdevfs_getdriver*>(gd->data);
      op.interface = static_cast<int>(g->interface);
      std::lock_guard<std::mutex> lock(n->mutex);
      auto it = n->drivers.find(op.interface);
      // A claimed interface is found here with the name "usbfs"; only an unbound one fails with
      // ENODATA.
      if (it == n->drivers.end() || it->second.empty()) {
        result = -1;
        err = ENODATA;
      } else {
        std::snprintf(g->driver, sizeof g->driver, "%s", it->second.c_str());
      }
      g_object_unref(gd);
    }
  } else if (request == USBDEVFS_IOCTL) {
    // This request wraps another command aimed at one interface: ifno selects the interface and
    // ioctl_code the action.
    if (UMockdevIoctlData* io = resolve(arg, 0, sizeof(usbdevfs_ioctl))) {
      auto* c = reinterpret_cast<usbdevfs_ioctl*>(io->data);
      op.interface = c->ifno;
      std::lock_guard<std::mutex> lock(n->mutex);
      // Indexing creates an empty entry for an interface not seen before, which reads as unbound.
      std::string& drv = n->drivers[c->ifno];
      if (static_cast<unsigned long>(c->ioctl_code) == USBDEVFS_DISCONNECT) {
        op.kind = UsbfsOp::Kind::DetachDriver;
        // A claim made through usbfs is not a kernel driver, so there is nothing to detach.
        if (drv.empty() || drv == "usbfs") {
          result = -1;
          err = ENODATA;
        } else {
          drv.clear();
        }
      } else if (static_cast<unsigned long>(c->ioctl_code) == USBDEVFS_CONNECT) {
        op.kind = UsbfsOp::Kind::AttachDriver;
        if (drv == "usbfs") {
          result = -1;
          err = EBUSY;
        } else {
          // Only an interface whose driver went away gets one back.
          auto orig = n->description.drivers.find(c->ifno);
          // The name comes from the original description, not from what was last detached. An
          // interface that started without a driver stays unbound, and the call still succeeds.
          if (orig != n->description.drivers.end()) drv = orig->second;
        }
      }
      g_object_unref(io);
    }
  } else if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE) {
    op.kind = request == USBDEVFS_CLAIMINTERFACE ? UsbfsOp::Kind::Claim : UsbfsOp::Kind::Release;
    if (UMockdevIoctlData* ifd = resolve(arg, 0, sizeof(unsigned int))) {
      op.interface = static_cast<int>(readAt<unsigned int>(ifd->data));
      // The number has been copied out, so the resolved data can go before the state is examined.
      g_object_unref(ifd);
      std::lock_guard<std::mutex> lock(n->mutex);
      std::string& drv = n->drivers[op.interface];
      if (!n->interfaces.count(op.interface)) {
        result = -1;
        err = ENOENT;  // the configuration has no such interface
      } else if (op.kind == UsbfsOp::Kind::Claim) {
        // With "uvcvideo" bound, a claim fails with EBUSY until the driver is detached. Claiming
        // an interface already marked "usbfs" succeeds again.
        if (!drv.empty() && drv != "usbfs") {
          result = -1;
          err = EBUSY;  // a kernel driver holds it
        } else {
          drv = "usbfs";
        }
      } else if (drv != "usbfs") {
        result = -1;
        err = EINVAL;
      } else {
        // Releasing leaves the interface unbound; the kernel driver returns only through a
        // separate connect request.
        drv.clear();
      }
    }
  } else if (request == USBDEVFS_DISCONNECT_CLAIM) {
    op.kind = UsbfsOp::Kind::DisconnectClaim;
    if (UMockdevIoctlData* dc = resolve(arg, 0, sizeof(usbdevfs_disconnect_claim))) {
      op.interface = static_cast<int>(reinterpret_cast<usbdevfs_disconnect_claim*>(dc->data)->interface);
      g_object_unref(dc);
      std::lock_guard<std::mutex> lock(n->mutex);
      // Detaches and claims in one step: whatever driver name was there is overwritten, so no
      // EBUSY arises here.
      n->drivers[op.interface] = "usbfs";
    }
  } else if (request == USBDEVFS_SUBMITURB) {
    op.kind = UsbfsOp::Kind::Control;
    if (UMockdevIoctlData* urb = resolve(arg, 0, sizeof(usbdevfs_urb))) {
      submitControl(n, urb, &op, &result, &err);
      g_object_unref(urb);
    } else {
      result = -1;
      err = EFAULT;
    }
  } else if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB) {
    // Not logged: libusb reaps until it finds nothing, many times per transfer.
    gulong addr = 0;
    {
      std::lock_guard<std::mutex> lock(n->mutex);
      // URBs come back in the order they were completed or discarded; an address of 0 stands for
      // an empty queue.
      if (!n->done.empty()) {
        addr = n->done.front();
        n->done.pop_front();
      }
    }
    // The blocking form of the request gets EAGAIN as well, instead of waiting for a completion.
    if (addr == 0) {
      result = -1;
      err = EAGAIN;
    } else if (UMockdevIoctlData* slot = resolve(arg, 0, sizeof(void*))) {
      // The argument points to a pointer slot, which receives the address the client submitted, so
      // it finds its own URB again.
      writeAt<gulong>(slot->data, addr);
      g_object_unref(slot);
    }
    umockdev_ioctl_client_complete(client, result, err);
    return TRUE;
  } else if (request == USBDEVFS_DISCARDURB) {
    op.kind = UsbfsOp::Kind::Discard;
    // Here the ioctl argument is itself the URB address, so it is read directly instead of being
    // followed with resolve(). A missing or short argument becomes 0, which matches no pending URB
    // and ends in EINVAL.
    gulong addr = arg && arg->data_len >= static_cast<gint>(sizeof(gulong)) ? readAt<gulong>(arg->data) : 0;
    std::lock_guard<std::mutex> lock(n->mutex);
    auto it = std::find(n->pending.begin(), n->pending.end(), addr);
    // An URB that has already completed is not in pending either, so discarding it too late gives
    // EINVAL.
    if (it == n->pending.end()) {
      result = -1;
      err = EINVAL;
    } else {
      n->pending.erase(it);
      // Discarding only makes the URB reapable; the -ENOENT written at submission then tells the
      // host that it was cancelled.
      n->done.push_back(addr);
    }
  } else {
    op.kind = UsbfsOp::Kind::Other;
    result = -1;
    err = ENOTTY;
  }
  // The log keeps a positive errno, or 0 for success.
  op.result = result < 0 ? err : 0;
  // Logged before the reply, so once the client's ioctl returns, its entry is already visible
  // through ops().
  n->log(op);
  umockdev_ioctl_client_complete(client, result, err);
  return TRUE;
}

// Two lowercase digits per byte: 0x12 0x01 gives "1201".
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

}  // namespace

UsbfsEmulator::UsbfsEmulator() : impl_(std::make_unique<Impl>()) {
  // Checked before anything is created, because without the preloaded library ioctls would not
  // reach the testbed.
  const char* preload = std::getenv("LD_PRELOAD");
  if (!preload || !std::strstr(preload, "umockdev-preload")) {
    throw std::runtime_error("the test must run under umockdev-wrapper");
  }
  impl_->testbed = umockdev_testbed_new();
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  // The handlers answer on a thread of their own: the ioctls come from this process.
  impl_->thread = std::thread([loop = impl_->loop, ctx = impl_->context] {
    // Makes this context the default for GLib sources created on this thread, which add() relies
    // on when it attaches a handler from here.
    g_main_context_push_thread_default(ctx);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(ctx);
  });
}

UsbfsEmulator::~UsbfsEmulator() {
  for (auto& n : impl_->nodes) {
    if (n->handler) {
      umockdev_testbed_detach_ioctl(impl_->testbed, n->node.c_str(), nullptr);
      g_object_unref(n->handler);
    }
  }
  // The loop has to end before the join, or the join would wait forever. Loop and context are
  // released only after the thread has stopped using them.
  g_main_loop_quit(impl_->loop);
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
  g_object_unref(impl_->testbed);
}

// Publishes the device, attaches its ioctl handler and returns the index that the other methods
// take. The Node is stored last, so a failure throws without handing out an index.
int UsbfsEmulator::add(EmulatedDeviceSpec description) {
  auto n = std::make_unique<Node>();
  n->description = std::move(description);
  n->devnum = impl_->nextDevnum++;
  n->drivers = n->description.drivers;
  const auto& d = n->description.descriptors;
  // A USB device descriptor is 18 bytes long, and the vendor and product IDs are read from it
  // below.
  if (d.size() < 18) throw std::runtime_error("device descriptor too short");
  char node[64];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", n->description.bus, n->devnum);
  n->node = node;
  // Walks the descriptors by their own length byte; a zero length would never advance, so it ends
  // the walk. After the 18-byte device and 9-byte configuration descriptors, the next starts at
  // 27. Alternate settings repeat an interface number, which the set folds into one.
  for (std::size_t i = 0; i + 3 < d.size() && d[i] > 0; i += d[i]) {
    if (d[i + 1] == 4) n->interfaces.insert(d[i + 2]);  // interface descriptor: its number
  }
  const std::uint16_t vid = static_cast<std::uint16_t>(d[8] | (d[9] << 8));
  const std::uint16_t pid = static_cast<std::uint16_t>(d[10] | (d[11] << 8));
  // The configuration descriptor follows the device descriptor, with its value at offset 5, hence
  // index 23. Without a complete one the value defaults to 1.
  const int configValue = d.size() >= 18 + 9 ? d[18 + 5] : 1;

  // The sysfs node with everything libusb reads when it enumerates, the binary descriptors
  // included, added in one step so that an arrival is seen complete.
  char text[1024];
  // In umockdev's format P is the sysfs path, N the device node, E a uevent property and A a text
  // attribute. The minor number gives each bus 128 slots: bus 2 with device 3 yields 128 + 2 =
  // 130.
  std::snprintf(text, sizeof text,
                "P: /devices/usb%d/%d-%d\n"
                "N: bus/usb/%03d/%03d\n"
                "E: SUBSYSTEM=usb\n"
                "E: DEVTYPE=usb_device\n"
                "E: DEVNAME=%s\n"
                "E: BUSNUM=%03d\n"
                "E: DEVNUM=%03d\n"
                "E: PRODUCT=%x/%x/0\n"
                "A: busnum=%d\\n\n"
                "A: devnum=%d\\n\n"
                "A: idVendor=%04x\\n\n"
                "A: idProduct=%04x\\n\n"
                "A: speed=480\\n\n"
                "A: bConfigurationValue=%d\\n\n"
                "A: bNumConfigurations=1\\n\n"
                "A: dev=189:%d\\n\n",
                n->description.bus, n->description.bus, n->description.port, n->description.bus, n->devnum, node,
                n->description.bus, n->devnum, vid, pid, n->description.bus, n->devnum, vid, pid, configValue,
                (n->description.bus - 1) * 128 + (n->devnum - 1));
  std::string record = text;
  // Appended outside the fixed buffer because the descriptors have no set length; an H line
  // carries a binary attribute as hex.
  record += "H: descriptors=" + hexOf(d) + "\n";
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(impl_->testbed, record.c_str(), &error)) {
    std::string msg = error ? error->message : "?";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot add the emulated device: " + msg);
  }
  char sys[64];
  std::snprintf(sys, sizeof sys, "/sys/devices/usb%d/%d-%d", n->description.bus, n->description.bus,
                n->description.port);
  n->syspath = sys;

  n->handler = umockdev_ioctl_base_new();
  // The raw pointer stays valid after the unique_ptr is moved into nodes, since the Node itself
  // does not move.
  g_signal_connect(n->handler, "handle-ioctl", G_CALLBACK(onIoctl), n.get());
  // Attached from the handler thread, so that the node's socket joins that thread's context.
  struct Attach {
    UMockdevTestbed* testbed = nullptr;
    Node* node = nullptr;
    GError* error = nullptr;
    gboolean ok = FALSE;
    std::promise<void> done;
  } attach;
  attach.testbed = impl_->testbed;
  attach.node = n.get();
  // glib's main context carries `attach` to the handler thread and back under locks TSan cannot
  // see: the hand-off says so.
  usb::handOver(&attach);
  g_main_context_invoke(
      impl_->context,
      [](gpointer p) -> gboolean {
        auto* a = static_cast<Attach*>(p);
        usb::handedOver(a);
        a->ok = umockdev_testbed_attach_ioctl(a->testbed, a->node->node.c_str(), a->node->handler, &a->error);
        usb::handOver(a);
        // Comes last in the callback: once the promise is set, add() may return and `attach` is
        // gone.
        a->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &attach);
  attach.done.get_future().wait();
  usb::handedOver(&attach);
  error = attach.error;
  if (!attach.ok) {
    std::string msg = error ? error->message : "?";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot attach the ioctl handler: " + msg);
  }
  // Entries are never erased, not even by remove(), so an index stays valid for the emulator's
  // lifetime.
  impl_->nodes.push_back(std::move(n));
  return static_cast<int>(impl_->nodes.size() - 1);
}

int UsbfsEmulator::addCamera(std::shared_ptr<sim::SimCamera> camera, int bus, int port) {
  EmulatedDeviceSpec description;
  description.descriptors = camera->descriptors();
  description.bus = bus;
  description.port = port;
  // HID (0x03) and video (0x0E) interfaces start out bound to the kernel driver that Linux would
  // give them; the rest start unbound.
  for (const usb::InterfaceDesc& i : camera->interfaces()) {
    if (i.bInterfaceClass == 0x03) description.drivers[i.bInterfaceNumber] = "usbhid";
    if (i.bInterfaceClass == 0x0E) description.drivers[i.bInterfaceNumber] = "uvcvideo";
  }
  // Both callbacks share ownership of the camera, keeping it alive as long as the Node. They run
  // on the ioctl thread, and once the camera reports itself unplugged, new submits fail with
  // ENODEV even though the node still exists.
  description.handler = [camera](usb::IOUSBDevRequestTO& req) { return camera->handleControl(req); };
  description.plugged = [camera] { return camera->plugged(); };
  return add(std::move(description));
}

// A second call does nothing. The Node stays behind, so its log and driver state can still be
// read.
void UsbfsEmulator::remove(int device) {
  Node& n = *impl_->nodes.at(static_cast<std::size_t>(device));
  if (n.removed) return;
  n.removed = true;
  // The event is sent first because it is raised through the sysfs entry that the next call
  // deletes.
  umockdev_testbed_uevent(impl_->testbed, n.syspath.c_str(), "remove");
  umockdev_testbed_remove_device(impl_->testbed, n.syspath.c_str());
}

std::string UsbfsEmulator::nodePath(int device) const {
  return impl_->nodes.at(static_cast<std::size_t>(device))->node;
}

std::string UsbfsEmulator::rootDir() const {
  // umockdev returns a newly allocated string, which is freed once copied.
  gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
  std::string s = root;
  g_free(root);
  return s;
}

void UsbfsEmulator::chmodNode(int device, unsigned mode) {
  // The node path is the one clients open; the file behind it lies under the testbed's root
  // directory.
  std::string path = rootDir() + nodePath(device);
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

// Returns a copy taken under the lock, so later ioctls do not change what the caller holds.
std::vector<UsbfsOp> UsbfsEmulator::ops(int device) const {
  const Node& n = *impl_->nodes.at(static_cast<std::size_t>(device));
  std::lock_guard<std::mutex> lock(n.mutex);
  return n.ops;
}

void UsbfsEmulator::clearOps(int device) {
  Node& n = *impl_->nodes.at(static_cast<std::size_t>(device));
  std::lock_guard<std::mutex> lock(n.mutex);
  n.ops.clear();
}

// An unbound interface and one that does not exist both give an empty string; a claimed one gives
// "usbfs".
std::string UsbfsEmulator::driver(int device, int interface) const {
  const Node& n = *impl_->nodes.at(static_cast<std::size_t>(device));
  std::lock_guard<std::mutex> lock(n.mutex);
  auto it = n.drivers.find(interface);
  return it == n.drivers.end() ? std::string() : it->second;
}

// Affects URBs submitted from now on. Turning it off does not complete those already held, which
// still need a discard.
void UsbfsEmulator::setHoldUrbs(int device, bool hold) {
  Node& n = *impl_->nodes.at(static_cast<std::size_t>(device));
  std::lock_guard<std::mutex> lock(n.mutex);
  n.hold = hold;
}

}  // namespace camfw::testing
