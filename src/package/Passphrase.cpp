#include "package/Passphrase.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "io/RegularFile.h"

namespace camfw::package {

namespace {

// The process stays non-dumpable while any secret is held, and gets back what it was before
// the first one once the last is wiped.
std::mutex gHoldMutex;
int gHolds = 0;
int gDumpableBefore = -1;

void hold() {
  std::lock_guard<std::mutex> lock(gHoldMutex);
  if (gHolds++ == 0) {
    gDumpableBefore = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    if (gDumpableBefore != 0) (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  }
}

void release() {
  std::lock_guard<std::mutex> lock(gHoldMutex);
  // Only 0 and 1 can be set; a process that was something else stays non-dumpable.
  if (--gHolds == 0 && gDumpableBefore == 1) (void)::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

std::size_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

SecretBuffer::SecretBuffer(std::size_t capacity) : mCapacity(capacity) {
  const std::size_t page = pageSize();
  mMapped = (capacity == 0 ? 1 : (capacity + page - 1) / page) * page;
  void* p = ::mmap(nullptr, mMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  mData = static_cast<std::uint8_t*>(p);
  // Hints: kept out of core dumps and swap and forked children. Where the system refuses one
  // (a low limit on locked memory), the wipe still happens.
  (void)::madvise(p, mMapped, MADV_DONTDUMP);
  (void)::madvise(p, mMapped, MADV_WIPEONFORK);
  (void)::mlock(p, mMapped);
  hold();
}

SecretBuffer::~SecretBuffer() {
  wipe();
  (void)::munlock(mData, mMapped);
  ::munmap(mData, mMapped);
}

void SecretBuffer::setSize(std::size_t size) { mSize = size <= mCapacity ? size : mCapacity; }

void SecretBuffer::wipe() {
  if (mWiped) return;
  OPENSSL_cleanse(mData, mMapped);
  mSize = 0;
  mWiped = true;
  release();
}

bool secretsHeld() {
  std::lock_guard<std::mutex> lock(gHoldMutex);
  return gHolds > 0;
}

Passphrase::Passphrase(const char* text) {
  if (text) *this = Passphrase(std::string_view(text));
}

Passphrase::Passphrase(std::string_view text) : mBuffer(std::make_shared<SecretBuffer>(text.size())) {
  std::memcpy(mBuffer->data(), text.data(), text.size());
  mBuffer->setSize(text.size());
}

Passphrase::ReadStatus Passphrase::readFile(const std::filesystem::path& path, Passphrase* out, std::string* why) {
  // No limit here: the read below stops one byte past the longest setting, whatever the size.
  io::OpenedFile file;
  switch (io::openRegularFile(path, UINT64_MAX, &file, why)) {
    case io::Opened::Yes:
    case io::Opened::TooLarge:
      break;
    case io::Opened::CannotOpen:
      return ReadStatus::Missing;
    case io::Opened::CannotStat:
      return ReadStatus::Refused;
    case io::Opened::Folder:
      *why = "is a folder, not a file";
      return ReadStatus::Refused;
    case io::Opened::NotRegular:
      *why = "is not a regular file (a pipe or a device is never read)";
      return ReadStatus::Refused;
  }
  const int fd = file.fd();
  // One byte more than the longest setting tells a longer file without reading it all.
  auto buffer = std::make_shared<SecretBuffer>(kMaxBytes + 1);
  std::size_t got = 0;
  while (got < buffer->capacity()) {
    const ssize_t n = ::read(fd, buffer->data() + got, buffer->capacity() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot be read (") + std::strerror(errno) + ")";
      return ReadStatus::Refused;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxBytes) {
    *why = "holds more than " + std::to_string(kMaxBytes) + " bytes; the passphrase setting is one short line";
    return ReadStatus::Refused;
  }
  while (got > 0 && (buffer->data()[got - 1] == '\n' || buffer->data()[got - 1] == '\r')) --got;
  buffer->setSize(got);
  out->mBuffer = std::move(buffer);
  return ReadStatus::Read;
}

}  // namespace camfw::package
