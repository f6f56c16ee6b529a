#pragma once
// Hand-offs between threads through a library whose locks ThreadSanitizer cannot see (Qt's
// event queue, glib's main context): the sender marks what it built as released, the receiver
// marks it acquired before reading it, so that the order the library keeps is the order TSan
// sees. Outside a TSan build these do nothing.
#if defined(__SANITIZE_THREAD__)
#define CAMFW_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CAMFW_THREAD_SANITIZER 1
#endif
#endif

#ifdef CAMFW_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace camfw::usb {

// Everything this thread did before is ordered before what follows handedOver(what) elsewhere.
inline void handOver([[maybe_unused]] void* what) {
#ifdef CAMFW_THREAD_SANITIZER
  __tsan_release(what);
#endif
}
inline void handedOver([[maybe_unused]] void* what) {
#ifdef CAMFW_THREAD_SANITIZER
  __tsan_acquire(what);
#endif
}
// What the library itself does meanwhile is the library's to check, not ours.
inline void libraryBegin() {
#ifdef CAMFW_THREAD_SANITIZER
  __tsan_ignore_thread_begin();
#endif
}
inline void libraryEnd() {
#ifdef CAMFW_THREAD_SANITIZER
  __tsan_ignore_thread_end();
#endif
}

}  // namespace camfw::usb
