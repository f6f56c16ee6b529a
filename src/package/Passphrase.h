#pragma once
// The package passphrase setting and the key material made from it, each held in one buffer of
// its own: pages of their own, locked in memory where the system allows and left out of core
// dumps, wiped with OPENSSL_cleanse as soon as they are no longer needed. While any of them is
// held the process is not dumpable, so neither a crash dump nor another process of the same
// user reads the passphrase out of it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace camfw::package {

// A fixed-capacity buffer for secret bytes. Never copied or moved, so no second copy is ever
// left behind in memory that was given back.
class SecretBuffer {
 public:
  explicit SecretBuffer(std::size_t capacity);  // throws std::bad_alloc
  ~SecretBuffer();
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  std::uint8_t* data() { return mData; }
  const std::uint8_t* data() const { return mData; }
  std::size_t size() const { return mSize; }
  std::size_t capacity() const { return mCapacity; }
  void setSize(std::size_t size);  // at most capacity()
  std::string_view view() const { return {reinterpret_cast<const char*>(mData), mSize}; }
  // Wipes every byte of the buffer and lets the process be dumpable again once no other
  // secret is held. The buffer stays allocated (and zero) until it is destroyed.
  void wipe();
  bool wiped() const { return mWiped; }
  // The whole buffer, wiped bytes included: for the tests that check the wipe.
  std::span<const std::uint8_t> storage() const { return {mData, mCapacity}; }

 private:
  std::uint8_t* mData = nullptr;
  std::size_t mSize = 0;
  std::size_t mCapacity = 0;
  std::size_t mMapped = 0;
  bool mWiped = false;
};

// True while any secret buffer holds its bytes: the process is then not dumpable.
bool secretsHeld();

// The passphrase setting, or none. Copies share the one buffer: wiping through any of them
// wipes it for all, which is how the catalogue loader gets rid of it once the key is made even
// though the setting was handed on by value.
class Passphrase {
 public:
  // The longest passphrase file read: the shipped setting is 18 characters on one line.
  static constexpr std::size_t kMaxBytes = 1024;

  Passphrase() = default;  // no setting
  Passphrase(std::nullopt_t) {}
  // A setting from text the caller already holds (tests, tools); the caller's copy is its own.
  Passphrase(const char* text);
  Passphrase(std::string_view text);
  Passphrase(const std::string& text) : Passphrase(std::string_view(text)) {}

  enum class ReadStatus { Read, Missing, Refused };
  // Reads a passphrase file straight into the secret buffer, at most kMaxBytes (a longer file,
  // anything but a regular file, such as a FIFO or /dev/zero, is refused without waiting), and
  // drops its trailing line ends. Missing: the file does
  // not exist or cannot be opened; `why` says why in both that case and Refused.
  static ReadStatus readFile(const std::filesystem::path& path, Passphrase* out, std::string* why);

  bool has_value() const { return mBuffer != nullptr; }
  explicit operator bool() const { return has_value(); }
  bool wiped() const { return mBuffer && mBuffer->wiped(); }
  bool empty() const { return !mBuffer || mBuffer->size() == 0; }
  // The passphrase's UTF-8 bytes; empty once wiped.
  std::string_view view() const { return mBuffer ? mBuffer->view() : std::string_view(); }
  // Wipes the passphrase for every copy of this setting.
  void wipe() const {
    if (mBuffer) mBuffer->wipe();
  }
  // The buffer itself, for the tests that check the wipe.
  const SecretBuffer* buffer() const { return mBuffer.get(); }

 private:
  std::shared_ptr<SecretBuffer> mBuffer;
};

}  // namespace camfw::package
