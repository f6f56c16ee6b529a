#pragma once
// Checking minisign signatures: the public key files and detached signature files that a
// catalogue's vendor makes with the minisign tool. Only verification lives here, with OpenSSL:
// Ed25519, over the file itself ("Ed") or over its BLAKE2b-512 digest ("ED", minisign's
// prehashed form), and a global signature over the signature and the trusted comment.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace camfw::package {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature is over the BLAKE2b-512 digest of the file
  MinisignKeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // UTF-8 without control characters other than TAB
  std::array<std::uint8_t, 64> globalSignature{};
};

// The largest key and signature files read; minisign's own are a few hundred bytes.
inline constexpr std::uintmax_t kMaxPublicKeyFileSize = 4096;
inline constexpr std::uintmax_t kMaxSignatureFileSize = 16384;

// The key id as minisign prints it: its eight bytes in reverse order, as an upper-case hex
// number (no leading zeros).
std::string minisignKeyIdText(const MinisignKeyId& id);

// Parse the text of a public key file / signature file. False with `why` for anything that is
// not exactly minisign's layout.
bool parseMinisignPublicKey(std::string_view text, MinisignPublicKey* out, std::string* why);
bool parseMinisignSignature(std::string_view text, MinisignSignature* out, std::string* why);

// Reads and parses a public key file: a regular file of at most kMaxPublicKeyFileSize bytes.
bool readMinisignPublicKey(const std::filesystem::path& path, MinisignPublicKey* out, std::string* why);

// Checks that `signature` was made by `key` over `message`: the key ids, the signature over the
// message (or its digest) and the global signature over the trusted comment.
bool verifyMinisignSignature(const MinisignSignature& signature, const MinisignPublicKey& key,
                             std::span<const std::uint8_t> message, std::string* why);

// Reads a small regular file whole, refusing anything else or anything over `limit` bytes,
// without blocking on a FIFO. `why` reads "cannot be read (...)" or "too large: ...".
bool readSmallFile(const std::filesystem::path& path, std::uintmax_t limit, std::string* out, std::string* why);

}  // namespace camfw::package
