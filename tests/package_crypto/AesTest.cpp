/*
 * Tests AES-256 encryption and decryption from the cipher outwards. Published vectors pin down CBC
 * and ECB without padding, and the later tests build on that by comparing calls with each other:
 * round trips, hashed keys against keys hashed beforehand, and forwarding members against
 * coreTransform. Inputs are built from fixed values, so a failure repeats on the next run. Errors
 * are compared by exact exception name, and the tests share only constants, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "package/Aes.h"

namespace camfw::aes {
namespace {

// Takes two digits at a time, so "0a0b" gives the bytes 10 and 11. An odd last digit is dropped
// without notice, and a pair that does not start with a hex digit makes stoul throw.
Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. Two different seeds
// differ at every position, which makes pattern(32, 4) and pattern(32, 5) clearly distinct keys.
Bytes pattern(std::size_t n, std::uint8_t seed = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return out;
}

// Copies the characters without a terminating zero, so the byte count equals the string length
// that decides how a key is treated.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Runs `call` and returns the name of the CryptoException it throws, or "" when none.
std::string thrownName(const std::function<void()>& call) {
  // Only CryptoException is caught. An exception of another type passes through and fails the test
  // that called this.
  try {
    call();
  } catch (const CryptoException& e) {
    return e.name();
  }
  return "";
}

// --- NIST SP 800-38A, AES-256, four blocks, through the members without padding ----------

const Bytes kNistKey = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kNistIv = fromHex("000102030405060708090a0b0c0d0e0f");
// 64 bytes, exactly four blocks, so the calls without padding accept it and the ciphertext has the
// same length.
const Bytes kNistPlain = fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// iv is empty for ECB, which has no use for one, and options is passed on unchanged to both
// directions.
struct NistCase {
  const char* name;
  std::uint32_t options;
  std::optional<Bytes> iv;
  Bytes cipher;
};

class NistVectors : public ::testing::TestWithParam<NistCase> {};

// The results are optional, and comparing an empty optional with bytes is simply unequal, so a
// missing result fails the check instead of being dereferenced.
TEST_P(NistVectors, EncryptAndDecryptMatchTheReference) {
  const NistCase& c = GetParam();
  EXPECT_EQ(encrypt(kNistPlain, kNistKey, c.iv, c.options), c.cipher);  // F.x.5
  EXPECT_EQ(decrypt(c.cipher, kNistKey, c.iv, c.options), kNistPlain);  // F.x.6
}

INSTANTIATE_TEST_SUITE_P(
    Aes256, NistVectors,
    ::testing::Values(NistCase{"CBC", 0, kNistIv,
                               fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b")},
                      NistCase{"ECB", kECBMode, std::nullopt,
                               fromHex("f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
                                       "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7")}),
    [](const auto& param) { return std::string(param.param.name); });

// --- output sizing and options -----------------------------------------------------------

struct SizeCase {
  std::size_t inputLength;
  std::uint32_t options;
  // With padding the output is the next multiple of 16 above the input, a full extra block
  // included: 15 gives 16, 16 gives 32 and 0 gives 16. Without padding it equals the input, which
  // must already be whole blocks; an empty input then gives an empty output.
  std::size_t outputLength;  // when no exception is expected
  const char* exception;     // "" when the call succeeds
};

class Sizing : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizing, EncryptSizesTheOutputAndRoundTrips) {
  const SizeCase& c = GetParam();
  const Bytes key = pattern(32, 9);
  const Bytes data = pattern(c.inputLength);
  // A case that expects an exception has no ciphertext to measure or decrypt, so it ends here.
  if (*c.exception != '\0') {
    EXPECT_EQ(thrownName([&] { (void)encrypt(data, key, c.options); }), c.exception);
    return;
  }
  const auto cipher = encrypt(data, key, c.options);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(cipher->size(), c.outputLength);
  // Decryption must get the same options, since they decide both the mode and whether padding is
  // removed.
  EXPECT_EQ(decrypt(*cipher, key, c.options), data);
}

// Options 1 and 3 pad, 0 and 2 do not, so 20 bytes pass with 3 and are refused with 0 and 2. The
// two illegal values use an aligned input of 16 bytes, so alignment cannot be the cause;
// 0x80000001 also shows that an unknown high bit is refused even beside a valid low one.
INSTANTIATE_TEST_SUITE_P(Options, Sizing,
                         ::testing::Values(SizeCase{0, 1, 16, ""}, SizeCase{15, 1, 16, ""}, SizeCase{16, 1, 32, ""},
                                           SizeCase{17, 1, 32, ""}, SizeCase{32, 0, 32, ""},
                                           SizeCase{20, 0, 0, "InputAlignmentException"}, SizeCase{48, 2, 48, ""},
                                           SizeCase{20, 2, 0, "InputAlignmentException"}, SizeCase{20, 3, 32, ""},
                                           SizeCase{0, 0, 0, ""}, SizeCase{16, 4, 0, "IllegalParameterValueException"},
                                           SizeCase{16, 0x80000001u, 0, "IllegalParameterValueException"}),
                         [](const ::testing::TestParamInfo<SizeCase>& p) {
                           // GoogleTest needs unique names made of letters, digits and
                           // underscores. The longest possible one, with 20 digits and 8 hex
                           // digits, takes 38 characters and fits the buffer.
                           char name[48];
                           std::snprintf(name, sizeof name, "In%zu_Options%X", p.param.inputLength,
                                         static_cast<unsigned>(p.param.options));
                           return std::string(name);
                         });

// A wrong key shows only through the padding, and random bytes pass that check about once in 256
// tries. The fixed patterns give the same outcome on every run; changing a key or the data here
// could hit such a case.
TEST(AesDecrypt, RefusesCiphertextThatCannotBePadded) {
  const Bytes key = pattern(32, 3);
  const Bytes cipher = *encrypt(pattern(40), key);
  // 40 bytes encrypt to 48, so one byte less leaves 47, which is not a multiple of 16. An empty
  // input is a multiple of 16 but has no padding to remove, which is why it ends in the other
  // exception.
  Bytes truncated(cipher.begin(), cipher.end() - 1);
  const struct {
    const char* what;
    Bytes data;
    Bytes key;
    const char* exception;
  } cases[] = {
      {"wrong key", cipher, pattern(32, 4), "DecryptionException."},
      {"not whole blocks", truncated, key, "InputAlignmentException"},
      {"empty", Bytes{}, key, "DecryptionException."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrownName([&] { (void)decrypt(c.data, c.key); }), c.exception) << c.what;
  }
}

// The period at the end of "DecryptionException." and the space at the end of the alignment reason
// are part of the compared strings. Trimming either one would fail here.
TEST(AesExceptions, CarryTheirExactNamesAndReasons) {
  const struct {
    std::function<void()> call;
    const char* name;
    const char* reason;
  } cases[] = {
      {[] { (void)decrypt(pattern(32), pattern(32, 5)); }, "DecryptionException.",
       "Input data did not decode or decrypt properly."},
      {[] { (void)encrypt(pattern(20), pattern(32), 0u); }, "InputAlignmentException",
       "Input size was not aligned properly. "},
      {[] { (void)encrypt(pattern(16), pattern(32), 8u); }, "IllegalParameterValueException",
       "Illegal parameter value."},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << c.name << " was not thrown";
    } catch (const CryptoException& e) {
      EXPECT_EQ(e.name(), c.name);
      EXPECT_EQ(e.reason(), c.reason);
    }
  }
}

// --- key and IV normalisation ------------------------------------------------------------

TEST(AesKey, OnlyA32ByteKeyIsUsedUnhashed) {
  // AES itself also accepts 16-byte keys, but here such a key is hashed to 32 bytes like the other
  // odd lengths. The 31 and 33 byte keys sit on both sides of the one length that is used as it
  // stands.
  const Bytes data = pattern(48);
  const Bytes key32 = pattern(32, 11);
  const Bytes direct = *encrypt(data, key32);
  const struct {
    const char* what;
    Bytes key;
  } others[] = {
      {"empty", Bytes{}},
      {"16 bytes", Bytes(key32.begin(), key32.begin() + 16)},
      {"31 bytes", Bytes(key32.begin(), key32.end() - 1)},
      {"33 bytes",
       [&] {
         // The first 32 bytes equal the direct key, so a key merely cut to 32 bytes would give the
         // direct result and fail the test.
         Bytes k = key32;
         k.push_back(0);
         return k;
       }()},
  };
  for (const auto& o : others) {
    const Bytes hashed = *encrypt(data, o.key);
    EXPECT_NE(hashed, direct) << o.what;
    // A SHA-256 digest is 32 bytes long and is therefore used unhashed when passed as a key, which
    // makes it the reference for a key hashed inside the call.
    EXPECT_EQ(hashed, *encrypt(data, sha256(o.key.data(), o.key.size()))) << o.what;
  }
}

TEST(AesKey, StringKeysOf32CharactersAreUsedDirectly) {
  const Bytes data = pattern(64);
  // Base64 of a 24-byte passphrase is 32 characters: the key itself.
  const std::string key32 = "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4";
  // Base64 of an 18-character passphrase is 24 characters: hashed.
  const std::string key24 = "YWJjZGVmZ2hpXzEyMzQ1Njc4";
  // The characters themselves are the key bytes; nothing is decoded from Base64. The next check
  // rules out that a 32-character key is hashed as well.
  EXPECT_EQ(encryptWithString(data, key32), encrypt(data, text(key32)));
  EXPECT_NE(encryptWithString(data, key32), encrypt(data, sha256(text(key32).data(), 32)));
  EXPECT_EQ(encryptWithString(data, key24), encrypt(data, sha256(text(key24).data(), 24)));
  EXPECT_EQ(decryptWithString(*encryptWithString(data, key24), key24), data);
}

// A 16-byte IV is used as it stands, any other tested length is replaced by the first 16 bytes of
// its SHA-1, and an absent one counts as 16 zeros.
TEST(AesIv, IsNormalisedBeforeUse) {
  const Bytes data = pattern(40);
  const Bytes key = pattern(32, 2);
  const Bytes iv16 = pattern(16, 5);
  const Bytes zeroIv(16, 0);

  const Bytes withIv = *encrypt(data, key, iv16);
  EXPECT_EQ(decrypt(withIv, key, iv16), data);
  EXPECT_NE(withIv, *encrypt(data, key));
  EXPECT_EQ(*encrypt(data, key), *encrypt(data, key, zeroIv));

  const struct {
    const char* what;
    Bytes iv;
  } hashed[] = {{"15 bytes", pattern(15, 5)}, {"17 bytes", pattern(17, 5)}, {"empty", Bytes{}}};
  // 15 and 17 bytes lie on either side of the exact length, so neither filling up with zeros nor
  // cutting off would pass.
  for (const auto& h : hashed) {
    const Bytes expectedIv = sha1Prefix16(h.iv.data(), h.iv.size());
    EXPECT_EQ(*encrypt(data, key, h.iv), *encrypt(data, key, expectedIv)) << h.what;
  }
  // An empty IV is a present one: SHA-1 of nothing, not zeros.
  EXPECT_EQ(sha1Prefix16(nullptr, 0), fromHex("da39a3ee5e6b4b0d3255bfef95601890"));
  EXPECT_NE(*encrypt(data, key, Bytes{}), *encrypt(data, key));
}

// ECB encrypts each block on its own and mixes in no IV. The 7-byte IV also shows that an odd
// length is ignored here and not refused.
TEST(AesIv, HasNoEffectInEcbMode) {
  const Bytes data = pattern(64);
  const Bytes key = pattern(32, 2);
  const std::uint32_t ecb = kECBMode | kPKCS7Padding;
  const Bytes none = *encrypt(data, key, std::nullopt, ecb);
  EXPECT_EQ(*encrypt(data, key, pattern(16, 1), ecb), none);
  EXPECT_EQ(*encrypt(data, key, pattern(7, 1), ecb), none);
}

// --- the forwarding members --------------------------------------------------------------

TEST(AesMembers, ForwardWithTheirKeyIvAndOptions) {
  // 48 bytes are whole blocks, so the same data also serves the calls with options 0 and 2, which
  // do not pad.
  const Bytes data = pattern(48);
  const Bytes key = pattern(20, 6);  // hashed
  const Bytes iv = pattern(16, 8);
  const std::string keyText = "key text";
  const Bytes keyTextBytes = text(keyText);
  using Call = std::function<std::optional<Bytes>()>;
  // Each member is paired with the call it should amount to. encryptValue takes the key first, and
  // as both arguments are Bytes a swap would still compile; key and data differ in length and
  // content, so it would show in the result.
  const struct {
    const char* member;
    Call call;
    Call expected;
  } cases[] = {
      {"encrypt(data, key)", [&] { return encrypt(data, key); },
       [&] { return coreTransform(key, data, std::nullopt, Direction::Encrypt, 1); }},
      {"encrypt(data, key, iv)", [&] { return encrypt(data, key, iv); },
       [&] { return coreTransform(key, data, iv, Direction::Encrypt, 1); }},
      {"encrypt(data, key, padding)", [&] { return encrypt(data, key, 0u); },
       [&] { return coreTransform(key, data, std::nullopt, Direction::Encrypt, 0); }},
      {"encryptWithString", [&] { return encryptWithString(data, keyText); },
       [&] { return coreTransform(keyTextBytes, data, std::nullopt, Direction::Encrypt, 1); }},
      {"encryptWithKey(data, key)", [&] { return encryptWithKey(data, key); },
       [&] { return coreTransform(key, data, std::nullopt, Direction::Encrypt, 1); }},
      {"encryptWithKey(data, key, padding)", [&] { return encryptWithKey(data, key, 3u); },
       [&] { return coreTransform(key, data, std::nullopt, Direction::Encrypt, 3); }},
      {"encryptValue(key, value)", [&] { return encryptValue(key, data); }, [&] { return encrypt(data, key, 1u); }},
      {"encryptValue(key, value, padding)", [&] { return encryptValue(key, data, 2u); },
       [&] { return encrypt(data, key, 2u); }},
  };
  for (const auto& c : cases) {
    const auto got = c.call();
    // Two empty optionals compare equal, so without this check a member that returned nothing
    // could match an expected call that also returned nothing.
    ASSERT_TRUE(got) << c.member;
    EXPECT_EQ(got, c.expected()) << c.member;
  }
  // Each decrypt member undoes its encrypt member.
  const struct {
    // A round trip alone would also pass if both directions used the same wrong key or options.
    // The encrypting members are compared with their expected calls above, which closes that gap
    // for the pairs listed there.
    const char* member;
    Call call;
  } inverses[] = {
      {"decrypt(data, key)", [&] { return decrypt(*encrypt(data, key), key); }},
      {"decrypt(data, key, iv)", [&] { return decrypt(*encrypt(data, key, iv), key, iv); }},
      {"decrypt(data, key, iv, padding)", [&] { return decrypt(*encrypt(data, key, iv, 0), key, iv, 0); }},
      {"decrypt(data, key, padding)", [&] { return decrypt(*encrypt(data, key, 2u), key, 2u); }},
      {"decryptWithString", [&] { return decryptWithString(*encryptWithString(data, keyText), keyText); }},
      {"decryptWithKey(data, key)", [&] { return decryptWithKey(*encryptWithKey(data, key), key); }},
      {"decryptWithKey(data, key, padding)", [&] { return decryptWithKey(*encryptWithKey(data, key, 0u), key, 0u); }},
      {"decryptValue(key, value)", [&] { return decryptValue(key, *encryptValue(key, data)); }},
      {"decryptValue(key, value, padding)", [&] { return decryptValue(key, *encryptValue(key, data, 3u), 3u); }},
  };
  for (const auto& c : inverses) EXPECT_EQ(c.call(), data) << c.member;
}

// Comparing addresses shows that the returned reference is the caller's key and not a copy. The 33
// bytes grow to 48 when encrypted and shrink back to 33, so the receiver is resized in both
// directions.
TEST(AesInPlace, ReturnsTheKeyAndLeavesTheResultInTheReceiver) {
  const Bytes original = pattern(33);
  const Bytes key = pattern(32, 4);
  Bytes buffer = original;
  const Bytes& returned = encryptInPlace(buffer, key);
  EXPECT_EQ(&returned, &key);
  EXPECT_EQ(buffer, *encrypt(original, key));
  EXPECT_EQ(&decryptInPlace(buffer, key), &key);
  EXPECT_EQ(buffer, original);

  // Without padding, 32 bytes stay 32, and the same buffer can go through both calls with the mode
  // passed each time.
  Bytes ecb = pattern(32);
  encryptInPlace(ecb, key, kECBMode);
  EXPECT_EQ(ecb, *encrypt(pattern(32), key, kECBMode));
  decryptInPlace(ecb, key, kECBMode);
  EXPECT_EQ(ecb, pattern(32));
}

// The receiver may be replaced only after the transform has succeeded. Both failures are covered:
// one found in the padding after decrypting, the other in the input length.
TEST(AesInPlace, AnExceptionLeavesTheReceiverUntouched) {
  const Bytes key = pattern(32, 4);
  const Bytes cipher = *encrypt(pattern(50), key);
  Bytes buffer = cipher;
  EXPECT_EQ(thrownName([&] { decryptInPlace(buffer, pattern(32, 5)); }), "DecryptionException.");
  EXPECT_EQ(buffer, cipher);
  Bytes unaligned = pattern(20);
  EXPECT_EQ(thrownName([&] { encryptInPlace(unaligned, key, 0u); }), "InputAlignmentException");
  EXPECT_EQ(unaligned, pattern(20));
}

}  // namespace
}  // namespace camfw::aes
