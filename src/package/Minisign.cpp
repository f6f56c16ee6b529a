/*
 * Parses minisign public keys and signatures from text, checks a message against them with
 * OpenSSL, and reads a small file into memory. Both parsers split the text into lines, require an
 * exact line count and decode fixed-size Base64 blobs into the caller's struct. Verification takes
 * those structs and checks two signatures with the same key: one over the message, one over the
 * first signature plus the trusted comment. Functions that take `why` write a reason through it
 * when they fail, so it must not be null.
 */
#include "package/Minisign.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "io/RegularFile.h"

namespace camfw::package {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// Splits the text into lines (LF, with an optional CR before it); a last line without an end
// counts, an empty last line does not.
std::vector<std::string_view> linesOf(std::string_view text) {
  // The returned views point into `text`, so its storage must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a further LF `end` is npos: substr then takes the whole rest, and the loop must stop
    // before npos + 1 is used as a length.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Standard Base64 of exactly `expected` bytes, nothing before or after it.
bool decodeBase64(std::string_view text, std::uint8_t* out, std::size_t expected) {
  // Padded length, 4 characters per started group of 3 bytes: 42 bytes give 56, 74 give 100, 64
  // give 88.
  const std::size_t encoded = 4 * ((expected + 2) / 3);
  if (text.size() != encoded) return false;
  // Characters that carry data are ceil(expected * 4 / 3), the rest must be '='. For 74 bytes that
  // is 99 and one '=', for 64 it is 86 and two, for 42 there are none.
  const std::size_t padding = encoded - (expected * 4 + 2) / 3;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // Checked here because EVP_DecodeBlock skips white space at the ends of its input, which would
    // let other text through.
    if (i >= text.size() - padding ? c != '=' : !alphabet) return false;
  }
  // EVP_DecodeBlock writes whole groups and counts padding as zero bytes: 64 expected bytes come
  // back as 66. The buffer needs room for them, and only `expected` bytes are copied out.
  std::vector<std::uint8_t> buffer(encoded / 4 * 3);
  const int n = EVP_DecodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<std::size_t>(n) < expected) return false;
  std::memcpy(out, buffer.data(), expected);
  return true;
}

// A trusted comment is printed and logged: UTF-8 text whose only control character is the TAB
// between minisign's fields, and no bidi control that could reorder what is shown around it.
bool printableComment(std::string_view text) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (decoder.hasError()) return false;
  for (const QChar c : decoded) {
    // Testing single UTF-16 units is enough, since every refused character lies below U+10000 and
    // surrogates fall in none of the ranges.
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != '\t') || (u >= 0x7F && u <= 0x9F)) return false;
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C) {
      return false;
    }
  }
  return true;
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// Pure Ed25519: no digest is named, the message goes to the verifier whole.
bool ed25519Verify(const std::array<std::uint8_t, 32>& publicKey, const std::uint8_t* signature,
                   const std::uint8_t* message, std::size_t size) {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // A mismatch gives 0 and other errors may give a negative value, so only 1 counts as success.
  // `signature` must point to 64 readable bytes.
  return EVP_DigestVerify(ctx.get(), signature, 64, message, size) == 1;
}

}  // namespace

std::string minisignKeyIdText(const MinisignKeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // The id is stored lowest byte first, so it is walked backwards: bytes 2A 01 followed by zeros
  // print as 12A.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text.push_back(kHex[*it >> 4]);
    text.push_back(kHex[*it & 0xF]);
  }
  // minisign prints the id as a number, without leading zeros.
  const std::size_t first = text.find_first_not_of('0');
  // An id of all zeros has no digit to start from and prints as a single 0.
  return first == std::string::npos ? "0" : text.substr(first);
}

bool parseMinisignPublicKey(std::string_view text, MinisignPublicKey* out, std::string* why) {
  const std::vector<std::string_view> lines = linesOf(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    *why = "not a minisign public key (two lines: an untrusted comment and the key)";
    return false;
  }
  // Two algorithm bytes, the key id from offset 2 and the 32-byte key from offset 10.
  std::array<std::uint8_t, 42> raw{};
  if (!decodeBase64(lines[1], raw.data(), raw.size())) {
    *why = "not a minisign public key (its second line is not the Base64 of 42 bytes)";
    return false;
  }
  if (raw[0] != 'E' || raw[1] != 'd') {
    *why = "not an Ed25519 minisign public key";
    return false;
  }
  std::memcpy(out->id.data(), raw.data() + 2, out->id.size());
  std::memcpy(out->key.data(), raw.data() + 10, out->key.size());
  return true;
}

bool parseMinisignSignature(std::string_view text, MinisignSignature* out, std::string* why) {
  const std::vector<std::string_view> lines = linesOf(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    *why = "not a minisign signature (four lines: untrusted comment, signature, trusted comment, global signature)";
    return false;
  }
  // Same layout as the public key, with a 64-byte signature in place of the key: 2 + 8 + 64.
  std::array<std::uint8_t, 74> raw{};
  if (!decodeBase64(lines[1], raw.data(), raw.size())) {
    *why = "not a minisign signature (its second line is not the Base64 of 74 bytes)";
    return false;
  }
  // The case of the second letter picks what was signed: 'D' the BLAKE2b-512 digest of the file,
  // 'd' the file itself. The public key carries 'Ed' for both.
  if (raw[0] == 'E' && raw[1] == 'D') {
    out->prehashed = true;
  } else if (raw[0] == 'E' && raw[1] == 'd') {
    out->prehashed = false;
  } else {
    *why = "not a minisign signature (unknown algorithm)";
    return false;
  }
  // `out` is filled step by step, so after a later failure it holds a partial result that callers
  // must not use.
  std::memcpy(out->keyId.data(), raw.data() + 2, out->keyId.size());
  std::memcpy(out->signature.data(), raw.data() + 10, out->signature.size());
  // The prefix is dropped because the global signature covers only the text after it.
  const std::string_view comment = lines[2].substr(kTrusted.size());
  if (!printableComment(comment)) {
    *why = "its trusted comment holds control characters or is not UTF-8 text";
    return false;
  }
  out->trustedComment.assign(comment);
  if (!decodeBase64(lines[3], out->globalSignature.data(), out->globalSignature.size())) {
    *why = "not a minisign signature (its fourth line is not the Base64 of 64 bytes)";
    return false;
  }
  return true;
}

bool verifyMinisignSignature(const MinisignSignature& signature, const MinisignPublicKey& key,
                             std::span<const std::uint8_t> message, std::string* why) {
  // Comparing ids first lets a wrong key be reported as such, rather than as a file that does not
  // match.
  if (signature.keyId != key.id) {
    *why = "signed by key " + minisignKeyIdText(signature.keyId) + ", not by key " + minisignKeyIdText(key.id);
    return false;
  }
  bool fileOk = false;
  if (signature.prehashed) {
    std::array<std::uint8_t, 64> digest{};
    unsigned int length = 0;
    if (EVP_Digest(message.data(), message.size(), digest.data(), &length, EVP_blake2b512(), nullptr) == 1 &&
        length == digest.size()) {
      fileOk = ed25519Verify(key.key, signature.signature.data(), digest.data(), digest.size());
    }
  } else {
    fileOk = ed25519Verify(key.key, signature.signature.data(), message.data(), message.size());
  }
  if (!fileOk) {
    *why = "the signature does not match the file";
    return false;
  }
  // The signed bytes are the 64 signature bytes directly followed by the comment, which ties the
  // comment to this one file signature: it cannot be moved to another.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (!ed25519Verify(key.key, signature.globalSignature.data(), global.data(), global.size())) {
    *why = "the trusted comment does not match its signature";
    return false;
  }
  return true;
}

bool readSmallFile(const std::filesystem::path& path, std::uintmax_t limit, std::string* out, std::string* why) {
  io::OpenedFile file;
  if (io::openRegularFile(path, limit, &file, why) != io::Opened::Yes) return false;
  const int fd = file.fd();
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before any data arrives; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot be read (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Counted again while reading, since the file can grow after it was opened. Exactly `limit`
    // bytes still pass, and `out` is left alone until the whole file is read.
    if (bytes.size() > limit) {
      *why = "too large: more than " + std::to_string(limit) + " bytes";
      return false;
    }
  }
  *out = std::move(bytes);
  return true;
}

}  // namespace camfw::package
