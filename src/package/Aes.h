#pragma once
// AES-256 over whole byte buffers, the cipher of the encrypted firmware package.
//
// Every member ends in one core transform:
//   - a key of exactly 32 bytes is used as it is; any other length (empty included) is
//     replaced by its SHA-256 digest, so the cipher always runs with a 256-bit key;
//   - no IV gives 16 zero bytes, a 16-byte IV is used as it is, any other length (empty
//     included) is replaced by the leading 16 bytes of its SHA-1 digest;
//   - options: bit 1 (kPKCS7Padding) pads, bit 2 (kECBMode) selects ECB, else CBC; 0 is CBC
//     without padding, which needs a whole number of 16-byte blocks;
//   - the output is sized (n rounded down to 16) + 16 and cut to what the cipher wrote.
//
// Members are named after the selectors they stand for; the selector's further parts become
// overloads with the same arguments:
//   encrypt:                         encrypt(data, key)
//   encrypt:withInitial:             encrypt(data, key, iv)
//   encrypt:withPadding:             encrypt(data, key, padding)
//   encrypt:withInitial:andPadding:  encrypt(data, key, iv, padding)
//   encryptWithString:               encryptWithString(data, key)
//   encryptWithKey:[usingPadding:]   encryptWithKey(data, key[, padding])
//   encryptValue:[usingPadding:]     encryptValue(key, value[, padding])  (roles swapped: the
//                                    first argument is the key, the value is transformed)
//   encryptInPlace:[withPadding:]    encryptInPlace(data, key[, padding]) (returns the key)
// and the same for decrypt.
//
// std::nullopt is "no result": the cipher failed in a way none of the named exceptions
// describes. The named failures are thrown as CryptoException.
//
// Option bits other than kPKCS7Padding and kECBMode are refused with
// "IllegalParameterValueException" before the cipher runs. Inputs longer than the cipher
// accepts in one call (2^31 - 17 bytes) are refused the same way.
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camfw::aes {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;  // the data to transform; a Bytes converts to it

inline constexpr std::uint32_t kPKCS7Padding = 1;
inline constexpr std::uint32_t kECBMode = 2;

// A named failure with its reason, e.g. name() "DecryptionException.",
// reason() "Input data did not decode or decrypt properly.".
class CryptoException : public std::exception {
 public:
  CryptoException(std::string name, std::string reason);
  const std::string& name() const noexcept { return mName; }
  const std::string& reason() const noexcept { return mReason; }
  const char* what() const noexcept override { return mWhat.c_str(); }  // "name - reason"

 private:
  std::string mName;
  std::string mReason;
  std::string mWhat;
};

enum class Direction { Encrypt, Decrypt };

// The core transform. Throws CryptoException for the named failures.
std::optional<Bytes> coreTransform(const Bytes& key, ByteView data, const std::optional<Bytes>& iv,
                               Direction direction, std::uint32_t options);

// Large buffers (images, whole package files) are filled in one pass; asking the kernel for
// huge pages first spares hundreds of thousands of page faults. Call before the first touch;
// a hint only, harmless where huge pages are not available.
void adviseLargeBuffer(void* data, std::size_t size);

// Digests as the core transform uses them: the leading 16 bytes of SHA-1 (for IVs) and the
// whole SHA-256 (for keys). Throw "SHA1Exception" / "SHA256Exception" with reason "Unknown".
Bytes sha1Prefix16(const std::uint8_t* bytes, std::size_t size);
Bytes sha256(const std::uint8_t* bytes, std::size_t size);

// The immutable-buffer members: `data` is never changed.
std::optional<Bytes> encrypt(ByteView data, const Bytes& key);
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv);
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv,
                             std::uint32_t padding);
std::optional<Bytes> encryptWithString(ByteView data, std::string_view key);
std::optional<Bytes> encryptWithKey(ByteView data, const Bytes& key);
std::optional<Bytes> encryptWithKey(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> encryptValue(const Bytes& key, ByteView value);
std::optional<Bytes> encryptValue(const Bytes& key, ByteView value, std::uint32_t padding);

std::optional<Bytes> decrypt(ByteView data, const Bytes& key);
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv);
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv,
                             std::uint32_t padding);
std::optional<Bytes> decryptWithString(ByteView data, std::string_view key);
std::optional<Bytes> decryptWithKey(ByteView data, const Bytes& key);
std::optional<Bytes> decryptWithKey(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> decryptValue(const Bytes& key, ByteView value);
std::optional<Bytes> decryptValue(const Bytes& key, ByteView value, std::uint32_t padding);

// The in-place members: on success `data` holds the result, on "no result" it is emptied, and
// when an exception is thrown it is left untouched. They return the key they were given.
const Bytes& encryptInPlace(Bytes& data, const Bytes& key);
const Bytes& encryptInPlace(Bytes& data, const Bytes& key, std::uint32_t padding);
const Bytes& decryptInPlace(Bytes& data, const Bytes& key);
const Bytes& decryptInPlace(Bytes& data, const Bytes& key, std::uint32_t padding);

}  // namespace camfw::aes
