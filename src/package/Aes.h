#pragma once
// AES-256 over whole byte buffers, the cipher of the encrypted firmware package.
//
// Every member ends in one core transform:
//   - a key of exactly 32 bytes is used as it is; any other length (empty included) is
//     replaced by its SHA-256 digest, so the cipher always runs with a 256-bit key;
//   - no IV gives 16 zero bytes, a 16-byte IV is used as it is, any other length (empty
//     included) is replaced by the leading 16 bytes of its SHA-1 digest;
//   - options: 1 (kPKCS7Padding) pads, 2 (kECBMode) selects ECB, else CBC; 0 is CBC
//     without padding, which needs a whole number of 16-byte blocks;
//   - the output is sized (n rounded down to 16) + 16 and cut to what the cipher wrote.
//
// Each operation has one base name; its longer forms are overloads that take more arguments:
//   encrypt(data, key)               key, no IV, PKCS#7 padding
//   encrypt(data, key, iv)           with an IV
//   encrypt(data, key, padding)      with option bits
//   encrypt(data, key, iv, padding)  both
//   encryptWithString(data, key)     the UTF-8 bytes of a text as the key
//   encryptWithKey(data, key[, padding])
//   encryptValue(key, value[, padding])  the first argument is the key, the value is transformed
//   encryptInPlace(data, key[, padding]) transforms `data` itself and returns the key
// and the same for decrypt.
//
// std::nullopt is "no result": the cipher failed in a way none of the named exceptions
// describes. The named failures are thrown as CryptoException.
//
// Option bits other than kPKCS7Padding and kECBMode are refused with
// "IllegalParameterValueException" before the cipher runs, and so are inputs of 2^31 - 16
// bytes or more, which the cipher cannot take in one call.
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
std::optional<Bytes> coreTransform(const Bytes& key, ByteView data, const std::optional<Bytes>& iv, Direction direction,
                                   std::uint32_t options);

// Large buffers (images, whole package files) are filled in one pass; asking the kernel for
// huge pages first spares hundreds of thousands of page faults. Call before the first touch;
// a hint only, harmless where huge pages are not available.
void adviseLargeBuffer(void* data, std::size_t size);
// Maps a large buffer's pages in one call rather than one page fault each (after
// adviseLargeBuffer, so huge pages are used where they can be). A hint only: where the kernel
// cannot, the pages fault in as they are first written.
void prefaultLargeBuffer(void* data, std::size_t size);

// Digests as the core transform uses them: the leading 16 bytes of SHA-1 (for IVs) and the
// whole SHA-256 (for keys). Throw "SHA1Exception" / "SHA256Exception" with reason "Unknown".
Bytes sha1Prefix16(const std::uint8_t* bytes, std::size_t size);
Bytes sha256(const std::uint8_t* bytes, std::size_t size);

// decryptWithString for the package loader, without a second buffer of the file's size: the
// plaintext overwrites `data` from its start and its length is returned. Same key handling,
// zero IV, PKCS#7 padding and failures as decryptWithString; on "no result" or an exception
// the contents of `data` are undefined.
std::optional<std::size_t> decryptWithStringOverwriting(std::uint8_t* data, std::size_t size, std::string_view key);

// CBC decryption of a package file piece by piece, for a reader that wants only some ranges of
// a large file: any run of whole blocks decrypts on its own, with the ciphertext block before
// it as IV (the file's zero IV before its first block). Same key handling as
// decryptWithString; no padding is removed here.
class CbcRangeDecryptor {
 public:
  static constexpr std::size_t kBlock = 16;

  explicit CbcRangeDecryptor(std::string_view key);
  ~CbcRangeDecryptor();
  CbcRangeDecryptor(const CbcRangeDecryptor&) = delete;
  CbcRangeDecryptor& operator=(const CbcRangeDecryptor&) = delete;

  // Starts a run of blocks: `previous` is the ciphertext block before it, or null for the
  // file's first block.
  void begin(const std::uint8_t* previous);
  // Decrypts `n` bytes (whole blocks) of the run into `out`, which may be `in` itself.
  void update(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

  // What decryptWithString refuses before the cipher runs, for a file of `size` bytes:
  // "IllegalParameterValueException", "InputAlignmentException", "DecryptionException.".
  static void checkCiphertextSize(std::uint64_t size);
  // The length of the PKCS#7 padding that ends the decrypted last block; throws
  // "DecryptionException." when that block carries no valid padding.
  static std::size_t paddingLength(const std::uint8_t* lastBlock);

 private:
  struct Context;
  Context* mContext;
  std::uint8_t mKey[32];
};

// The immutable-buffer members: `data` is never changed.
std::optional<Bytes> encrypt(ByteView data, const Bytes& key);
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv);
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv, std::uint32_t padding);
std::optional<Bytes> encryptWithString(ByteView data, std::string_view key);
std::optional<Bytes> encryptWithKey(ByteView data, const Bytes& key);
std::optional<Bytes> encryptWithKey(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> encryptValue(const Bytes& key, ByteView value);
std::optional<Bytes> encryptValue(const Bytes& key, ByteView value, std::uint32_t padding);

std::optional<Bytes> decrypt(ByteView data, const Bytes& key);
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv);
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, std::uint32_t padding);
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv, std::uint32_t padding);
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
