/*
 * Tests how a folder of three encrypted resource files is written from, and loaded back into,
 * three parallel lists: images, names and lengths. A fixture gives each test its own temporary
 * folder and a valid set of lists, which the tests write, damage on disk or spoil in memory before
 * calling the loader or writer again. Two tests bypass the loader and decrypt a file directly, so
 * a matching mistake in writer and loader cannot hide. The rest pin down which folders count as
 * absent, which as refused, and what the error text says.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "PackageTestSupport.h"
#include "package/Aes.h"
#include "package/EncryptedPackage.h"
#include "package/KeyedArchive.h"

namespace camfw::package {
namespace {

using test::kKeyText;
using test::kPassphrase;
using test::readFile;
using test::writeFile;
namespace fs = std::filesystem;

// Seals an archive as the package files are sealed, so a test can plant well-encrypted but wrong
// content. The optional parameter takes an archiver's result or plain Bytes alike; an empty
// optional throws from value() and fails the test.
Bytes seal(const std::optional<Bytes>& archive, const std::string& keyText = kKeyText) {
  return aes::encryptWithString(archive.value(), keyText).value();
}

class PackageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template must be a mutable string,
    // and dir is taken from it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "camfw-package-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    // The sizes cover a middling image, an empty one and one of 64 * 1024 + 3 = 65539 bytes, which
    // is no multiple of the 16-byte cipher block.
    lists.images = {Bytes(5000, 0x11), Bytes{}, Bytes(64 * 1024 + 3, 0x22)};
    // One odd byte in an otherwise uniform image makes a shifted copy compare unequal.
    lists.images[0][17] = 0x99;
    lists.names = {"HXM4-cam-a.bin", "empty.bin", "EEPROM-cam-b.bin"};
    lists.lengths = {5000, 0, 64 * 1024 + 3};
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // ASSERT_TRUE returns from this helper only: after a failed write the calling test is marked
  // failed but still runs on.
  void write() {
    std::string error;
    ASSERT_TRUE(writePackage(dir, lists, kPassphrase, &error)) << error;
  }

  // A null passphrase stands for a missing setting, and out may be null when a test needs only the
  // status.
  PackageStatus load(const std::string* passphrase, PackageLists* out, std::string* error) const {
    return loadPackage(dir, passphrase, out, error);
  }

  fs::path dir;
  // Parallel by index: entry i of each list describes the same image, so a test that changes one
  // list's size makes the set invalid.
  PackageLists lists;
};

TEST_F(PackageFolder, RoundTripsTheThreeLists) {
  write();
  for (const char* name : {"1-images.resource", "2-names.resource", "3-lengths.resource"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
  }
  PackageLists back;
  std::string error;
  ASSERT_EQ(load(&kPassphrase, &back, &error), PackageStatus::Loaded) << error;
  EXPECT_EQ(back.images, lists.images);
  EXPECT_EQ(back.names, lists.names);
  EXPECT_EQ(back.lengths, lists.lengths);
}

// The shipped packages are opened with SHA-256 of the passphrase's Base64 text as an
// AES-256-CBC key, zero IV, PKCS#7: check a written file against that directly.
TEST_F(PackageFolder, FilesAreAes256CbcUnderTheHashOfTheBase64Text) {
  write();
  const Bytes cipher = readFile(dir / "2-names.resource");
  // A SHA-256 digest is 32 bytes, exactly the size of an AES-256 key.
  unsigned char key[32];
  unsigned int keyLen = 0;
  ASSERT_EQ(EVP_Digest(kKeyText.data(), kKeyText.size(), key, &keyLen, EVP_sha256(), nullptr), 1);
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // OpenSSL may write up to one block more than the input length during an update, hence the 16
  // spare bytes.
  Bytes plain(cipher.size() + 16);
  int n1 = 0;
  int n2 = 0;
  ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv), 1);
  ASSERT_EQ(EVP_DecryptUpdate(ctx, plain.data(), &n1, cipher.data(), static_cast<int>(cipher.size())), 1);
  // The final call continues where the update stopped, at n1, and fails if the padding is wrong.
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx, plain.data() + n1, &n2), 1);
  EVP_CIPHER_CTX_free(ctx);
  // Cuts off padding and spare room. The exact length matters because a binary property list keeps
  // its trailer in its last 32 bytes.
  plain.resize(static_cast<std::size_t>(n1 + n2));
  std::vector<std::string> names;
  ASSERT_TRUE(unarchiveStringList(plain.data(), plain.size(), &names, nullptr));
  EXPECT_EQ(names, lists.names);
}

// Base64 turns 24 bytes into 24 / 3 * 4 = 32 characters without padding. That is already the
// length of an AES-256 key, so the text serves as the key itself.
TEST_F(PackageFolder, APassphraseOf24BytesGivesAKeyTextUsedUnhashed) {
  const std::string passphrase = "abcdefghijklmnopqrstuvwx";
  std::string error;
  ASSERT_TRUE(writePackage(dir, lists, passphrase, &error)) << error;
  const Bytes key = aes::Bytes{'Y', 'W', 'J', 'j', 'Z', 'G', 'V', 'm', 'Z', '2', 'h', 'p', 'a', 'm', 't', 's',
                               'b', 'W', '5', 'v', 'c', 'H', 'F', 'y', 'c', '3', 'R', '1', 'd', 'n', 'd', '4'};
  // Decrypts with the raw key bytes, without the string-based key step, so success shows that the
  // writer did not hash the text.
  const auto plain = aes::decrypt(readFile(dir / "3-lengths.resource"), key);
  ASSERT_TRUE(plain);
  std::vector<std::uint64_t> lengths;
  ASSERT_TRUE(unarchiveNumberList(plain->data(), plain->size(), &lengths, nullptr));
  EXPECT_EQ(lengths, lists.lengths);
}

TEST_F(PackageFolder, IsAbsentUnlessExactlyThreeResourceFilesLieAtTheTop) {
  write();
  fs::create_directory(dir / "nested.resource");  // a folder, not a file
  writeFile(dir / "notes.Resource", Bytes{1});    // not the type "resource"
  // Only the last suffix counts as the extension, here .bak.
  writeFile(dir / "old.resource.bak", Bytes{1});
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub" / "4-more.resource", Bytes{1});  // not at the top
  std::string error;
  ASSERT_EQ(load(&kPassphrase, nullptr, &error), PackageStatus::Loaded) << error;

  writeFile(dir / "4-extra.resource", Bytes{1});
  EXPECT_EQ(load(&kPassphrase, nullptr, &error), PackageStatus::Absent);
  fs::remove(dir / "4-extra.resource");
  // The extra file is gone too, so two resource files remain: too few is absent just as four was.
  fs::remove(dir / "3-lengths.resource");
  EXPECT_EQ(load(&kPassphrase, nullptr, &error), PackageStatus::Absent);
  EXPECT_EQ(loadPackage(dir / "missing", &kPassphrase, nullptr, &error), PackageStatus::Absent);
}

// Does not call write() first: its three files would bring the count to six and the package would
// be absent.
TEST_F(PackageFolder, ListsInSortedOrderWhateverTheNames) {
  // Any names that sort as images, names, lengths make a package.
  writeFile(dir / "a.resource", seal(archiveDataList(lists.images)));
  writeFile(dir / "b.resource", seal(archiveStringList(lists.names)));
  writeFile(dir / "c.resource", seal(archiveNumberList(lists.lengths)));
  PackageLists back;
  std::string error;
  ASSERT_EQ(load(&kPassphrase, &back, &error), PackageStatus::Loaded) << error;
  EXPECT_EQ(back.names, lists.names);
}

TEST_F(PackageFolder, WithoutAPassphraseSettingIsRefused) {
  write();
  std::string error;
  // The files are present, so this is a refusal and not an absence.
  EXPECT_EQ(load(nullptr, nullptr, &error), PackageStatus::Refused);
  EXPECT_NE(error.find("no passphrase setting"), std::string::npos) << error;
}

TEST_F(PackageFolder, RefusesACorruptPackageNamingTheFileAndTheReason) {
  const std::string wrongPassphrase = "wrongpass_00000000";
  const struct {
    const char* what;
    const char* file;
    // Receives the path of the row's file, or the package folder when file is an empty string.
    std::function<void(const fs::path&)> damage;
    // Used for loading only; write() seals with kPassphrase in every row.
    const std::string* passphrase;
    const char* reason;
  } cases[] = {
      {"truncated mid-block", "1-images.resource", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 5); },
       &kPassphrase, "does not decrypt (InputAlignmentException - Input size was not aligned properly. )"},
      {"truncated by whole blocks", "1-images.resource",
       [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 4096); }, &kPassphrase,
       "does not decrypt (DecryptionException."},
      {"empty", "2-names.resource", [](const fs::path& p) { fs::resize_file(p, 0); }, &kPassphrase,
       "does not decrypt (DecryptionException. - Input data did not decode or decrypt properly.)"},
      {"wrong passphrase", "1-images.resource", [](const fs::path&) {}, &wrongPassphrase,
       "does not decrypt (DecryptionException."},
      {"garbage", "2-names.resource", [](const fs::path& p) { writeFile(p, Bytes(4096, 0x5A)); }, &kPassphrase,
       "does not decrypt"},
      {"sealed garbage", "3-lengths.resource", [](const fs::path& p) { writeFile(p, seal(Bytes(100, 0x5A))); },
       &kPassphrase, "does not decode as a list of numbers: not a property list"},
      {"numbers where names belong", "2-names.resource",
       [](const fs::path& p) {
         // Sealed under the right key, so decryption succeeds and the refusal has to come from
         // decoding.
         writeFile(p, seal(archiveNumberList({1, 2, 3})));
       },
       &kPassphrase, "does not decode as a list of strings: element 0 is not a string (it is an integer)"},
      {"names where images belong", "1-images.resource",
       [](const fs::path& p) {
         writeFile(p, seal(archiveStringList({"a", "b", "c"})));
       },
       &kPassphrase, "does not decode as a list of data: element 0 is not data (it is a string)"},
      {"strings where lengths belong", "3-lengths.resource",
       [](const fs::path& p) {
         // The digits spell the correct lengths, yet text is not converted to numbers.
         writeFile(p, seal(archiveStringList({"5000", "0", "65539"})));
       },
       &kPassphrase, "element 0 is not a whole non-negative number (it is a string)"},
      {"a name missing", "",
       [](const fs::path& d) {
         // Each file decodes by itself; only comparing the three counts shows the fault, so the
         // message names the folder.
         writeFile(d / "2-names.resource", seal(archiveStringList({"a", "b"})));
       },
       &kPassphrase, "lists of unequal length (3 images, 2 names, 3 lengths)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewrites all three files, so one row's damage does not carry over into the next.
    write();
    c.damage(*c.file ? dir / c.file : dir);
    PackageLists back;
    // A marker value: a refused load must leave the caller's lists as they were.
    back.names = {"untouched"};
    std::string error;
    EXPECT_EQ(load(c.passphrase, &back, &error), PackageStatus::Refused);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(*c.file ? (dir / c.file).string() : dir.string()), std::string::npos) << error;
    EXPECT_EQ(back.names, std::vector<std::string>{"untouched"});
    // The message never carries the passphrase or the key text made from it.
    for (const std::string& secret : {*c.passphrase, kPassphrase, kKeyText}) {
      EXPECT_EQ(error.find(secret), std::string::npos) << error;
    }
  }
}

TEST_F(PackageFolder, WriterRefusesWhatWouldNotLoadBack) {
  std::string error;
  PackageLists uneven = lists;
  uneven.lengths.pop_back();
  EXPECT_FALSE(writePackage(dir, uneven, kPassphrase, &error));
  EXPECT_NE(error.find("lists of unequal length"), std::string::npos) << error;

  PackageLists badName = lists;
  // The explicit length of 11 keeps the NUL and what follows; built from the bare literal, the
  // string would end at "cut".
  badName.names[1] = std::string("cut\0off.bin", 11);
  EXPECT_FALSE(writePackage(dir, badName, kPassphrase, &error));
  EXPECT_NE(error.find("the image name cut"), std::string::npos) << error;  // the image is named
  EXPECT_NE(error.find("cannot be stored: it holds a NUL byte"), std::string::npos) << error;

  // A leftover resource file would make four with the new ones, and the loader would then report
  // the package absent.
  writeFile(dir / "0-stale.resource", Bytes{1});
  EXPECT_FALSE(writePackage(dir, lists, kPassphrase, &error));
  EXPECT_NE(error.find("0-stale.resource"), std::string::npos) << error;
  // Shows that none of the three refusals above got as far as writing the first file.
  EXPECT_FALSE(fs::exists(dir / "1-images.resource"));
}

// A refused package is refused before anything is made: no folder is left behind, and the
// message names the image that is the matter.
TEST_F(PackageFolder, RefusedWriteLeavesNoFolderBehind) {
  struct Case {
    const char* name;
    std::function<void(PackageLists&)> spoil;
    const char* why;
  };
  const Case cases[] = {
      {"two images of one name", [](PackageLists& l) { l.names[2] = l.names[0]; },
       "two images are named HXM4-cam-a.bin"},
      {"a name the list of names cannot keep", [](PackageLists& l) { l.names[1] = std::string("nul\0.bin", 8); },
       "the image name nul"},
      {"lists of unequal length", [](PackageLists& l) { l.names.pop_back(); }, "lists of unequal length"},
  };
  // Neither level exists yet, so checking for "new" alone catches a writer that creates even the
  // parent.
  const fs::path out = dir / "new" / "pkg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Spoils a copy, so each row starts from valid lists and fails for its own reason.
    PackageLists spoilt = lists;
    c.spoil(spoilt);
    std::string error;
    EXPECT_FALSE(writePackage(out, spoilt, kPassphrase, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "new"));
  }
}

TEST_F(PackageFolder, WriterReplacesAnEarlierPackage) {
  write();
  // Changes the content between the writes, so the reload can tell the second package from the
  // first.
  lists.names[0] = "HXM4-cam-a-v2.bin";
  write();
  PackageLists back;
  std::string error;
  ASSERT_EQ(load(&kPassphrase, &back, &error), PackageStatus::Loaded) << error;
  EXPECT_EQ(back.names, lists.names);
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

}  // namespace
}  // namespace camfw::package
