#include "package/Aes.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/proverr.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace camfw::aes {

namespace {

// The six failures of the cipher, by meaning.
enum class Failure {
  FunctionNotImplemented,
  Decryption,
  InputAlignment,
  MemoryAllocation,
  InsufficientBuffer,
  IllegalParameter,
};

[[noreturn]] void raise(Failure failure) {
  switch (failure) {
    case Failure::FunctionNotImplemented:
      throw CryptoException("FunctionNotImplementedException", "Function not implemented for the current algorithm.");
    case Failure::Decryption:
      throw CryptoException("DecryptionException.", "Input data did not decode or decrypt properly.");
    case Failure::InputAlignment:
      throw CryptoException("InputAlignmentException", "Input size was not aligned properly. ");
    case Failure::MemoryAllocation:
      throw CryptoException("MemoryAllocationFailure.", "Memory allocation failure.");
    case Failure::InsufficientBuffer:
      throw CryptoException("InsufficentBufferException", "Insufficent buffer provided for specified operation.");
    case Failure::IllegalParameter:
      break;
  }
  throw CryptoException("IllegalParameterValueException", "Illegal parameter value.");
}

constexpr std::size_t kBlock = 16;
constexpr std::size_t kKeySize = 32;
// The cipher takes its input length as an int, and the output needs one more block.
constexpr std::size_t kMaxInput = static_cast<std::size_t>(INT_MAX) - kBlock;

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Turns the reason OpenSSL left on this thread's error queue into one of the named failures,
// or into "no result" when none of them fits. Clears the queue either way. OpenSSL 3 reports
// cipher failures from its provider, older paths from EVP itself; the reason numbers of the two
// libraries overlap, so each is read against its own.
std::optional<Failure> failureFromOpenSsl() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return std::nullopt;
  const int reason = ERR_GET_REASON(code);
  if (reason == ERR_R_MALLOC_FAILURE) return Failure::MemoryAllocation;
  switch (ERR_GET_LIB(code)) {
    case ERR_LIB_PROV:
      switch (reason) {
        case PROV_R_BAD_DECRYPT:
          return Failure::Decryption;
        case PROV_R_WRONG_FINAL_BLOCK_LENGTH:
          return Failure::InputAlignment;
        case PROV_R_OUTPUT_BUFFER_TOO_SMALL:
          return Failure::InsufficientBuffer;
        case PROV_R_INVALID_KEY_LENGTH:
        case PROV_R_INVALID_IV_LENGTH:
          return Failure::IllegalParameter;
        case PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE:
          return Failure::FunctionNotImplemented;
        default:
          return std::nullopt;
      }
    case ERR_LIB_EVP:
      switch (reason) {
        case EVP_R_BAD_DECRYPT:
          return Failure::Decryption;
        case EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH:
        case EVP_R_WRONG_FINAL_BLOCK_LENGTH:
          return Failure::InputAlignment;
        case EVP_R_INVALID_KEY_LENGTH:
        case EVP_R_INVALID_IV_LENGTH:
          return Failure::IllegalParameter;
        case EVP_R_UNSUPPORTED_CIPHER:
          return Failure::FunctionNotImplemented;
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

Bytes digest(const EVP_MD* md, const std::uint8_t* bytes, std::size_t size, std::size_t keep, const char* name) {
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int written = 0;
  static const std::uint8_t kNothing = 0;
  if (md == nullptr || EVP_Digest(size == 0 ? &kNothing : bytes, size, full, &written, md, nullptr) != 1 ||
      written < keep) {
    ERR_clear_error();
    throw CryptoException(name, "Unknown");
  }
  return Bytes(full, full + keep);
}

// One pass of the cipher from `in` into `out` (which may be `in` itself): the count written,
// "no result", or one of the named failures thrown.
std::optional<std::size_t> runCipher(const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
                                     std::size_t n, std::uint8_t* out, Direction direction, bool ecb, bool padding) {
  ERR_clear_error();
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) raise(Failure::MemoryAllocation);
  const EVP_CIPHER* cipher = ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
  const int enc = direction == Direction::Encrypt ? 1 : 0;
  int updateLen = 0;
  int finalLen = 0;
  const bool ok = EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, enc) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(ctx.get(), out, &updateLen, in, static_cast<int>(n)) == 1 &&
                  EVP_CipherFinal_ex(ctx.get(), out + updateLen, &finalLen) == 1;
  if (!ok) {
    if (const auto failure = failureFromOpenSsl()) raise(*failure);
    return std::nullopt;
  }
  return static_cast<std::size_t>(updateLen) + static_cast<std::size_t>(finalLen);
}

}  // namespace

CryptoException::CryptoException(std::string name, std::string reason)
    : mName(std::move(name)), mReason(std::move(reason)), mWhat(mName + " - " + mReason) {}

void adviseLargeBuffer(void* data, std::size_t size) {
  constexpr std::size_t kHugePage = 2u * 1024 * 1024;
  if (data == nullptr || size < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void prefaultLargeBuffer(void* data, std::size_t size) {
  constexpr std::size_t kPage = 4096;
  if (data == nullptr || size < 16 * kPage) return;
  // Only the pages wholly inside the buffer: the ones at its edges may hold the allocator's
  // own bookkeeping or a neighbour.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + size) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

Bytes sha1Prefix16(const std::uint8_t* bytes, std::size_t size) {
  return digest(EVP_sha1(), bytes, size, kBlock, "SHA1Exception");
}

Bytes sha256(const std::uint8_t* bytes, std::size_t size) {
  return digest(EVP_sha256(), bytes, size, kKeySize, "SHA256Exception");
}

std::optional<Bytes> coreTransform(const Bytes& key, ByteView data, const std::optional<Bytes>& iv, Direction direction,
                                   std::uint32_t options) {
  if ((options & ~(kPKCS7Padding | kECBMode)) != 0) raise(Failure::IllegalParameter);
  const bool padding = (options & kPKCS7Padding) != 0;
  const bool ecb = (options & kECBMode) != 0;
  const std::size_t n = data.size();
  if (n > kMaxInput) raise(Failure::IllegalParameter);

  const Bytes hashedKey = key.size() == kKeySize ? Bytes{} : sha256(key.data(), key.size());
  const std::uint8_t* keyBytes = key.size() == kKeySize ? key.data() : hashedKey.data();

  Bytes out;
  try {
    out.reserve((n / kBlock) * kBlock + kBlock);
    adviseLargeBuffer(out.data(), out.capacity());
    out.resize((n / kBlock) * kBlock + kBlock);
  } catch (const std::bad_alloc&) {
    raise(Failure::MemoryAllocation);
  }

  Bytes ivBytes(kBlock, 0);
  if (iv) ivBytes = iv->size() == kBlock ? *iv : sha1Prefix16(iv->data(), iv->size());

  // Without padding only whole blocks can be transformed, and a padded ciphertext is always
  // whole blocks too; OpenSSL would say so only after writing most of the output.
  if ((!padding || direction == Direction::Decrypt) && n % kBlock != 0) raise(Failure::InputAlignment);
  // A padded ciphertext holds at least the padding block.
  if (padding && direction == Direction::Decrypt && n == 0) raise(Failure::Decryption);

  const std::optional<std::size_t> written =
      runCipher(keyBytes, ecb ? nullptr : ivBytes.data(), data.data(), n, out.data(), direction, ecb, padding);
  if (!written) return std::nullopt;
  if (*written > out.size()) raise(Failure::InsufficientBuffer);  // cannot happen with the sizing above
  out.resize(*written);
  return out;
}

std::optional<std::size_t> decryptWithStringOverwriting(std::uint8_t* data, std::size_t size, std::string_view key) {
  const std::size_t n = size;
  if (n > kMaxInput) raise(Failure::IllegalParameter);
  const auto* keyData = reinterpret_cast<const std::uint8_t*>(key.data());
  const Bytes hashedKey = key.size() == kKeySize ? Bytes{} : sha256(keyData, key.size());
  const std::uint8_t* keyBytes = key.size() == kKeySize ? keyData : hashedKey.data();
  const std::uint8_t zeroIv[kBlock] = {};
  if (n % kBlock != 0) raise(Failure::InputAlignment);
  if (n == 0) raise(Failure::Decryption);
  // A padded decryption writes at most the input's length, behind the block it reads.
  return runCipher(keyBytes, zeroIv, data, n, data, Direction::Decrypt, false, true);
}

// --- ranges of a package file ----------------------------------------------------------------

struct CbcRangeDecryptor::Context {
  CtxPtr ctx;
  bool keyed = false;  // cipher and key are set: a new run needs only its IV
};

CbcRangeDecryptor::CbcRangeDecryptor(std::string_view key) : mContext(new Context{CtxPtr(EVP_CIPHER_CTX_new())}) {
  if (!mContext->ctx) {
    delete mContext;
    raise(Failure::MemoryAllocation);
  }
  const auto* keyData = reinterpret_cast<const std::uint8_t*>(key.data());
  if (key.size() == kKeySize) {
    std::memcpy(mKey, keyData, kKeySize);
    return;
  }
  // The digest is key material as well: it does not stay behind in freed memory.
  Bytes hashed = sha256(keyData, key.size());
  std::memcpy(mKey, hashed.data(), kKeySize);
  OPENSSL_cleanse(hashed.data(), hashed.size());
}

CbcRangeDecryptor::~CbcRangeDecryptor() {
  OPENSSL_cleanse(mKey, sizeof mKey);
  delete mContext;
}

void CbcRangeDecryptor::begin(const std::uint8_t* previous) {
  static const std::uint8_t kZeroIv[kBlock] = {};
  EVP_CIPHER_CTX* ctx = mContext->ctx.get();
  const std::uint8_t* iv = previous ? previous : kZeroIv;
  // The cipher and its key schedule are set up once per file. A later run of blocks, which a
  // catalogue of thousands of images starts once or twice per image, only needs the chain to go
  // on from `iv`: decrypting `iv` itself as a block leaves it as the chain's last ciphertext
  // block, at the cost of one block, where setting the IV anew goes through the cipher's
  // parameter lookup each time. What that block decrypts to is thrown away.
  if (mContext->keyed) {
    std::uint8_t discarded[kBlock];
    update(iv, kBlock, discarded);
    OPENSSL_cleanse(discarded, sizeof discarded);
    return;
  }
  ERR_clear_error();
  if (EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, mKey, iv) != 1 || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
    raise(failureFromOpenSsl().value_or(Failure::IllegalParameter));
  }
  mContext->keyed = true;
}

void CbcRangeDecryptor::update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  if (n % kBlock != 0) raise(Failure::InputAlignment);
  while (n > 0) {
    // The cipher takes an int length; a range is fed in pieces well below it.
    const std::size_t piece = std::min<std::size_t>(n, std::size_t{1} << 30);
    int written = 0;
    if (EVP_DecryptUpdate(mContext->ctx.get(), out, &written, in, static_cast<int>(piece)) != 1 ||
        static_cast<std::size_t>(written) != piece) {
      raise(failureFromOpenSsl().value_or(Failure::Decryption));
    }
    in += piece;
    out += piece;
    n -= piece;
  }
}

void CbcRangeDecryptor::checkCiphertextSize(std::uint64_t size) {
  if (size > kMaxInput) raise(Failure::IllegalParameter);
  if (size % kBlock != 0) raise(Failure::InputAlignment);
  if (size == 0) raise(Failure::Decryption);
}

std::size_t CbcRangeDecryptor::paddingLength(const std::uint8_t* lastBlock) {
  const std::size_t pad = lastBlock[kBlock - 1];
  if (pad == 0 || pad > kBlock) raise(Failure::Decryption);
  for (std::size_t i = kBlock - pad; i < kBlock; ++i) {
    if (lastBlock[i] != pad) raise(Failure::Decryption);
  }
  return pad;
}

// --- immutable buffers ---------------------------------------------------------------------

std::optional<Bytes> encrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv, std::uint32_t padding) {
  return coreTransform(key, data, iv, Direction::Encrypt, padding);
}
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv) {
  return encrypt(data, key, iv, kPKCS7Padding);
}
std::optional<Bytes> encrypt(ByteView data, const Bytes& key) { return encrypt(data, key, std::nullopt); }
std::optional<Bytes> encrypt(ByteView data, const Bytes& key, std::uint32_t padding) {
  return encrypt(data, key, std::nullopt, padding);
}
std::optional<Bytes> encryptWithString(ByteView data, std::string_view key) {
  return encrypt(data, Bytes(key.begin(), key.end()), std::nullopt);
}
std::optional<Bytes> encryptWithKey(ByteView data, const Bytes& key) { return encrypt(data, key, kPKCS7Padding); }
std::optional<Bytes> encryptWithKey(ByteView data, const Bytes& key, std::uint32_t padding) {
  return encrypt(data, key, padding);
}
std::optional<Bytes> encryptValue(const Bytes& key, ByteView value) { return encrypt(value, key, kPKCS7Padding); }
std::optional<Bytes> encryptValue(const Bytes& key, ByteView value, std::uint32_t padding) {
  return encrypt(value, key, padding);
}

std::optional<Bytes> decrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv, std::uint32_t padding) {
  return coreTransform(key, data, iv, Direction::Decrypt, padding);
}
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, const std::optional<Bytes>& iv) {
  return decrypt(data, key, iv, kPKCS7Padding);
}
std::optional<Bytes> decrypt(ByteView data, const Bytes& key) { return decrypt(data, key, std::nullopt); }
std::optional<Bytes> decrypt(ByteView data, const Bytes& key, std::uint32_t padding) {
  return decrypt(data, key, std::nullopt, padding);
}
std::optional<Bytes> decryptWithString(ByteView data, std::string_view key) {
  return decrypt(data, Bytes(key.begin(), key.end()), std::nullopt);
}
std::optional<Bytes> decryptWithKey(ByteView data, const Bytes& key) { return decrypt(data, key, kPKCS7Padding); }
std::optional<Bytes> decryptWithKey(ByteView data, const Bytes& key, std::uint32_t padding) {
  return decrypt(data, key, padding);
}
std::optional<Bytes> decryptValue(const Bytes& key, ByteView value) { return decrypt(value, key, kPKCS7Padding); }
std::optional<Bytes> decryptValue(const Bytes& key, ByteView value, std::uint32_t padding) {
  return decrypt(value, key, padding);
}

// --- in place ------------------------------------------------------------------------------

namespace {
const Bytes& inPlace(Bytes& data, const Bytes& key, Direction direction, std::uint32_t padding) {
  // The transform throws before `data` is touched, so an exception leaves it as it was.
  std::optional<Bytes> result = coreTransform(key, data, std::nullopt, direction, padding);
  if (result) {
    data = std::move(*result);
  } else {
    data.clear();
  }
  return key;
}
}  // namespace

const Bytes& encryptInPlace(Bytes& data, const Bytes& key, std::uint32_t padding) {
  return inPlace(data, key, Direction::Encrypt, padding);
}
const Bytes& encryptInPlace(Bytes& data, const Bytes& key) { return encryptInPlace(data, key, kPKCS7Padding); }
const Bytes& decryptInPlace(Bytes& data, const Bytes& key, std::uint32_t padding) {
  return inPlace(data, key, Direction::Decrypt, padding);
}
const Bytes& decryptInPlace(Bytes& data, const Bytes& key) { return decryptInPlace(data, key, kPKCS7Padding); }

}  // namespace camfw::aes
